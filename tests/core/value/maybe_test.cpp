/*
 * Holds Maybe and MaybeBoxed to the behaviour of std::optional: presence, comparison in both
 * directions, conversion, copying, text and JSON. PlainRow uses std::optional and LeanTwin has the
 * same fields as Maybe, so the same values can be passed through both and the outputs compared.
 * LeanRow adds a boxed object to check that copies are deep and that nested values survive a JSON
 * round trip.
 */
#include "core/value/maybe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovix {
namespace {

struct PlainRow {
    std::optional<QString> name;
    std::optional<double> price;
    std::optional<QString> note;
    bool operator==(const PlainRow&) const = default;
};
TOVIX_VALUE(PlainRow, name, price, note)

struct LeanRow {
    Maybe<QString> name;
    Maybe<double> price;
    // Holds a whole object where the other two fields hold a plain text and a number.
    MaybeBoxed<PlainRow> note;
    bool operator==(const LeanRow&) const = default;
};
TOVIX_VALUE(LeanRow, name, price, note)

// The same fields as PlainRow: text form, hash and JSON must not tell the two apart.
struct LeanTwin {
    Maybe<QString> name;
    Maybe<double> price;
    Maybe<QString> note;
    bool operator==(const LeanTwin&) const = default;
};
TOVIX_VALUE(LeanTwin, name, price, note)

TEST(Maybe, TextKeepsAbsentApartFromEmptyAndComparesWithOptionalBothWays) {
    Maybe<QString> text;
    std::optional<QString> none;
    EXPECT_FALSE(text.has_value());
    EXPECT_TRUE(text == none);
    EXPECT_TRUE(none == text);  // std::optional's own comparison would call two absent values different
    EXPECT_TRUE(text == std::nullopt);

    // A null text given as a value is present, as std::optional keeps it.
    text = QString();
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->isEmpty());
    // This is where Maybe differs from std::optional, which would hand back the null string
    // unchanged: the text comes back empty but not null.
    EXPECT_FALSE(text->isNull());
    EXPECT_FALSE(text == none);
    EXPECT_FALSE(none == text);
    EXPECT_TRUE(text == std::optional<QString>(QString()));
    EXPECT_EQ(Maybe<QString>(std::optional<QString>(QString())), text);

    text = QStringLiteral("milk");
    EXPECT_TRUE(text == QStringLiteral("milk"));
    EXPECT_TRUE(QStringLiteral("milk") == text);
    EXPECT_FALSE(text == QStringLiteral("bread"));
    const std::optional<QString> copied = text;
    EXPECT_EQ(copied, std::optional<QString>(QStringLiteral("milk")));
    EXPECT_EQ(text.value_or(QStringLiteral("x")), QStringLiteral("milk"));

    text.reset();
    EXPECT_FALSE(text);
    EXPECT_EQ(text.value_or(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_THROW(text.value(), std::bad_optional_access);
    // With no arguments emplace makes a present, empty text, not an absent one.
    EXPECT_EQ(text.emplace(), QString());
    EXPECT_TRUE(text.has_value());
}

TEST(Maybe, NumberTakesEveryValueButItsOwnAbsentMark) {
    Maybe<double> number;
    EXPECT_FALSE(number);
    for (const double v : {0.0, -0.0, 1.5, std::nan(""), -std::numeric_limits<double>::infinity()}) {
        number = v;
        ASSERT_TRUE(number.has_value()) << v;
        // Compares bits because == cannot do it: NaN is unequal to itself, and 0.0 == -0.0 would
        // hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*number), std::bit_cast<std::uint64_t>(v));
    }
    // Only the mark itself reads as absent; given as a value it is kept as a NaN.
    number = MaybeRepr<double>::absent();
    ASSERT_TRUE(number.has_value());
    EXPECT_TRUE(std::isnan(*number));
    EXPECT_FALSE(number == number);  // NaN, as with std::optional
    EXPECT_EQ(Maybe<double>(std::optional<double>()), Maybe<double>());
}

TEST(Maybe, BoxedObjectCopiesItsValueAndComparesByIt) {
    LeanRow a;
    EXPECT_FALSE(a.note);
    a.note = PlainRow{QStringLiteral("n"), 2.0, std::nullopt};
    LeanRow b = a;
    ASSERT_TRUE(b.note);
    EXPECT_EQ(b, a);
    // Writing through b's box must leave a at 2.0; a shared box would change both rows.
    b.note->price = 3.0;
    EXPECT_NE(b, a);
    EXPECT_EQ(a.note->price, 2.0);
    const std::optional<PlainRow> plain = a.note;
    EXPECT_TRUE(plain == a.note);
    b.note = std::nullopt;
    EXPECT_FALSE(b.note);
    b.note = plain;
    EXPECT_EQ(b.note, a.note);
}

TEST(Maybe, ValueFacilityTreatsFieldsAsOptionalOnes) {
    const std::vector<PlainRow> rows = {
        {},
        {QStringLiteral("tea"), 12.5, QString()},
        {QString(), std::nullopt, QStringLiteral("x")},
    };
    for (const PlainRow& plain : rows) {
        const LeanTwin lean{plain.name, plain.price, plain.note};
        // "PlainRow" and "LeanTwin" both have eight letters, so what is left starts at the opening
        // bracket.
        EXPECT_EQ(toText(lean).mid(8), toText(plain).mid(8));  // past the class names
        EXPECT_EQ(toJson(lean), toJson(plain));
        EXPECT_EQ(toJson(lean, {.includeNulls = false}), toJson(plain, {.includeNulls = false}));
        EXPECT_EQ(fromJson<LeanTwin>(toJson(plain)), lean);
    }
    LeanRow boxed{QStringLiteral("a"), std::nullopt, PlainRow{QStringLiteral("b"), 1.0, std::nullopt}};
    EXPECT_EQ(fromJson<LeanRow>(toJson(boxed)), boxed);
    EXPECT_EQ(toText(boxed), QStringLiteral("LeanRow(name: a, price: null, note: PlainRow(name: b, price: 1.0, note: null))"));
    // Differs only in the boxed note, so the hash has to look inside the box.
    EXPECT_NE(hashOf(boxed), hashOf(LeanRow{QStringLiteral("a"), std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace tovix
