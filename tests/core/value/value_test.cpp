/*
 * Checks the generic facility that the TOVIX_ macros attach to plain structs and enums: toText,
 * hashOf, toJson and fromJson. Small local types are registered first and then passed through
 * these functions, with the expected text or JSON written out in full, so field order and key
 * names count as part of the result. Later sections cover boxed and identity fields, then options
 * for a type or a field such as omitted keys, converters, brace text and a custom hash. Two rules
 * recur: equal values must hash alike, and a strict read throws where a lenient one falls back to
 * the default.
 */
#include "core/value/value.h"
#include "shared/domain/entities/custom_field_entity.h"
#include "shared/domain/entities/option.h"
#include "shared/domain/entities/permission_entity.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

enum class Colour { RED,
                    GREEN };
TOVIX_ENUM(Colour, RED, GREEN)

struct Inner {
    std::optional<double> amount;
    bool operator==(const Inner&) const = default;
};
TOVIX_VALUE(Inner, amount)

struct Sample {
    // Mixes the kinds of field the facility must handle: optional and plain scalars, lists of
    // texts and of structs, a nested struct, an enum and free-form JSON.
    std::optional<QString> id;
    int count = 0;
    std::optional<double> price;
    std::optional<QList<QString>> tags;
    QList<Inner> inners;
    std::optional<Inner> inner;
    std::optional<Colour> colour;
    std::optional<Json> data;
    bool operator==(const Sample&) const = default;
};
TOVIX_VALUE(Sample, id, count, price, tags, inners, inner, colour, data)

struct SnakeRecord {
    std::optional<QString> orderNumber;
    std::optional<qint64> createdAtMs;
    std::optional<QString> special;
    // Has three states where a plain optional has two: not set, set to null, and set to a text.
    // The outer level decides whether the key is written at all.
    Nullable<QString> note;
    bool operator==(const SnakeRecord&) const = default;
};
TOVIX_VALUE(SnakeRecord, orderNumber, createdAtMs, special, note)
TOVIX_JSON_STYLE(SnakeRecord, Snake)
TOVIX_JSON_RENAME(SnakeRecord, {"special", "SpecialKey"})

TEST(ValueText, NamesClassAndEveryFieldInOrderWithAbsentAsNull) {
    Sample s;
    s.id = QStringLiteral("a1");
    s.count = 3;
    // An integer is assigned, but the field is a double, so it prints as 15000.0.
    s.price = 15000;
    s.tags = QList<QString>{QStringLiteral("x"), QStringLiteral("y")};
    s.inners = {Inner{0.5}, Inner{}};
    s.colour = Colour::GREEN;
    // Inside free-form JSON the integer 1 stays "1", while texts and keys print without quotes.
    s.data = Json::parse(R"({"k": [1, 2.5, "t", null]})");
    EXPECT_EQ(toText(s),
              QStringLiteral("Sample(id: a1, count: 3, price: 15000.0, tags: [x, y], "
                             "inners: [Inner(amount: 0.5), Inner(amount: null)], inner: null, colour: Colour.GREEN, "
                             "data: {k: [1, 2.5, t, null]})"));
}

// Option prints with braces through its own text form, whereas PermissionEntity gets the general
// form with round brackets.
TEST(ValueText, OwnTextFormWinsAndEntitiesOfTheSharedModelPrint) {
    Option o{QStringLiteral("a"), QStringLiteral("A"), std::nullopt};
    EXPECT_EQ(toText(o), QStringLiteral("Option{key: a, name: A, subtitle: null}"));
    PermissionEntity p{QStringLiteral("1"), QStringLiteral("Debt"), true, QStringLiteral("order-debt")};
    EXPECT_EQ(toText(p), QStringLiteral("PermissionEntity(id: 1, name: Debt, isActive: true, slug: order-debt)"));
}

TEST(ValueText, DoublesPrintShortestRoundTrip) {
    struct Case {
        double v;
        const char* text;
    };
    // Whole numbers gain ".0" so that they still read as doubles. Plain digits are used up to 1e20
    // here, while 1e21 switches to an exponent. 1.0 / 3 prints sixteen digits, enough to read back
    // the same double.
    for (const Case& c : {Case{0, "0.0"}, Case{-2, "-2.0"}, Case{0.1, "0.1"}, Case{1.0 / 3, "0.3333333333333333"},
                          Case{123456.789, "123456.789"}, Case{1e21, "1e+21"}, Case{1.5e-7, "1.5e-7"},
                          Case{100000000000000000000.0, "100000000000000000000.0"}}) {
        EXPECT_EQ(value_detail::doubleText(c.v), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(ValueHash, EqualValuesHashEqualAndFieldsMatter) {
    Sample a;
    a.id = QStringLiteral("x");
    a.price = 1;
    Sample b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashOf(a), hashOf(b));
    b.price = 2;
    EXPECT_NE(a, b);
    EXPECT_NE(hashOf(a), hashOf(b));

    // Numbers by value: the JSON integer 1 and the real 1.0 are equal and hash alike.
    Sample c = a, d = a;
    // The two differ only in the JSON number type, so a hash taken from the stored type or its
    // text would tell them apart.
    c.data = Json(1);
    d.data = Json(1.0);
    EXPECT_EQ(c, d);
    EXPECT_EQ(hashOf(c), hashOf(d));

    // -0.0 == 0.0
    Sample z1 = a, z2 = a;
    // The two zeros have different bits but compare equal, so hashing the raw bits would break the
    // rule that equal values hash alike.
    z1.price = 0.0;
    z2.price = -0.0;
    EXPECT_EQ(hashOf(z1), hashOf(z2));
}

TEST(ValueHash, ListOrderAndClassMatter) {
    Sample a, b;
    a.tags = QList<QString>{QStringLiteral("1"), QStringLiteral("2")};
    b.tags = QList<QString>{QStringLiteral("2"), QStringLiteral("1")};
    EXPECT_NE(a, b);
    EXPECT_NE(hashOf(a), hashOf(b));
    // Same field values, different class.
    CustomFieldEntity cf{QStringLiteral("1"), QStringLiteral("n"), std::nullopt, QStringLiteral("s")};
    // Both objects carry the values 1, n, null and s in the same order, so only the class can make
    // the hashes differ.
    PermissionEntity pe{QStringLiteral("1"), QStringLiteral("n"), std::nullopt, QStringLiteral("s")};
    EXPECT_NE(hashOf(cf), hashOf(pe));
}

TEST(ValueJson, RoundTripsWithCamelKeysInDeclarationOrder) {
    Sample s;
    s.id = QStringLiteral("a1");
    s.count = 7;
    s.price = 2.5;
    s.tags = QList<QString>{QStringLiteral("x")};
    s.inners = {Inner{1}};
    s.inner = Inner{};
    s.colour = Colour::RED;
    s.data = Json::parse(R"({"z": 1, "a": [true]})");
    const Json j = toJson(s);
    // The "data" object keeps "z" before "a", so JSON maps hold insertion order and are not
    // sorted. The amount given as 1 is written as 1.0 because the field is a double.
    EXPECT_EQ(j.dump(),
              R"({"id":"a1","count":7,"price":2.5,"tags":["x"],"inners":[{"amount":1.0}],"inner":{"amount":null},)"
              R"("colour":"RED","data":{"z":1,"a":[true]}})");
    EXPECT_EQ(fromJson<Sample>(j), s);
}

TEST(ValueJson, SnakeKeysRenamesAndAbsentVersusNull) {
    SnakeRecord r;
    r.orderNumber = QStringLiteral("N1");
    r.special = QStringLiteral("s");
    // note absent: key left out; createdAtMs absent: null
    EXPECT_EQ(toJson(r).dump(), R"({"order_number":"N1","created_at_ms":null,"SpecialKey":"s"})");
    // Sets the outer level with an empty inner one, which means "write null", unlike the untouched
    // note above.
    r.note = std::optional<QString>{};  // set to null
    EXPECT_EQ(toJson(r).dump(), R"({"order_number":"N1","created_at_ms":null,"SpecialKey":"s","note":null})");
    // Leaving out nulls drops created_at_ms, which is merely absent, but keeps note, where null
    // was set as a value.
    EXPECT_EQ(toJson(r, {.includeNulls = false}).dump(), R"({"order_number":"N1","SpecialKey":"s","note":null})");

    const auto back = fromJson<SnakeRecord>(Json::parse(R"({"note": null, "order_number": "N2"})"));
    // The outer level is present because the key was in the input; the inner one is empty because
    // its value was null. The empty object below leaves the outer level unset.
    ASSERT_TRUE(back.note.has_value());
    EXPECT_FALSE(back.note->has_value());
    EXPECT_FALSE(fromJson<SnakeRecord>(Json::parse(R"({})")).note.has_value());
}

TEST(ValueJson, StrictAndLenientReadsOfWrongTypes) {
    struct Case {
        const char* json;
        bool strictFails;
    };
    // A real with no fraction is accepted for an int, so 5.0 reads and 5.5 does not. An unknown
    // key is ignored, null is accepted for the plain int, and an integer is accepted for a double.
    // One wrong element inside a list fails the whole strict read.
    for (const Case& c : {Case{R"({"id": 5})", true}, Case{R"({"count": "5"})", true}, Case{R"({"count": 5.5})", true},
                          Case{R"({"count": 5.0})", false}, Case{R"({"tags": "x"})", true},
                          Case{R"({"tags": ["x", 1]})", true}, Case{R"({"inners": [3]})", true},
                          Case{R"({"colour": "BLUE"})", true}, Case{R"({"price": 3})", false},
                          Case{R"({"unknown": {}})", false}, Case{R"({"count": null})", false}}) {
        const Json j = Json::parse(c.json);
        if (c.strictFails) {
            EXPECT_THROW(fromJson<Sample>(j), JsonReadError) << c.json;
            // The same input must read without error in lenient mode, so no wrong type here is
            // fatal in both modes.
            EXPECT_NO_THROW(fromJson<Sample>(j, {.strict = false})) << c.json;
        } else {
            EXPECT_NO_THROW(fromJson<Sample>(j)) << c.json;
        }
    }
    // Lenient: the wrong value reads as absent, the rest stays.
    auto lenient = fromJson<Sample>(Json::parse(R"({"id": 5, "count": 2, "tags": ["a", 1, "b"]})"), {.strict = false});
    EXPECT_FALSE(lenient.id.has_value());
    EXPECT_EQ(lenient.count, 2);
    // Only the wrong element is dropped; the list keeps its other entries in order and does not
    // become absent.
    EXPECT_EQ(*lenient.tags, (QList<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    // Nulls in lists can be skipped.
    auto skipped = fromJson<Sample>(Json::parse(R"({"tags": ["a", null]})"), {.skipNullsInLists = true});
    // The option works with strict reading left on: the null entry is passed over instead of being
    // taken as a wrong type.
    EXPECT_EQ(skipped.tags->size(), 1);
    // The input for a struct must be a JSON object; an empty array is not read as an object
    // without keys.
    EXPECT_THROW(fromJson<Sample>(Json::parse("[]")), JsonReadError);
}

TEST(ValueJson, CustomFieldEntityReadsMissingKeysAsAbsent) {
    auto cf = fromJson<CustomFieldEntity>(Json::parse(R"({"customFieldName": "Colour", "customFieldValue": "red"})"));
    EXPECT_EQ(cf.customFieldName, QStringLiteral("Colour"));
    EXPECT_FALSE(cf.customFieldId.has_value());
    // Missing keys were read as absent, and absent fields are written as null by default, so the
    // output has more keys than the input.
    EXPECT_EQ(toJson(cf).dump(),
              R"({"customFieldName":"Colour","customFieldSystemName":null,"customFieldId":null,"customFieldValue":"red"})");
}

// Declared ahead because the two types contain each other: Holder boxes a Node, and Node holds a
// list of Holders.
struct Node;
struct Holder {
    std::optional<Boxed<Node>> child;
    // Compared by which object it points to, not by that object's contents.
    Identity<Inner> shared;
    bool operator==(const Holder&) const = default;
};
struct Node {
    std::optional<QString> name;
    QList<Holder> holders;
    bool operator==(const Node&) const = default;
};
// Both registrations follow both definitions, since handling a Holder leads into Node and handling
// a Node leads back into Holder.
TOVIX_VALUE(Holder, child, shared)
TOVIX_VALUE(Node, name, holders)

TEST(ValueBoxedAndIdentity, BoxedComparesByValueIdentityBySameObject) {
    Holder a, b;
    a.child = Boxed<Node>(Node{QStringLiteral("n"), {}});
    b.child = Boxed<Node>(Node{QStringLiteral("n"), {}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashOf(a), hashOf(b));
    EXPECT_EQ(toText(a), QStringLiteral("Holder(child: Node(name: n, holders: []), shared: null)"));

    a.shared = std::make_shared<const Inner>(Inner{1});
    b.shared = std::make_shared<const Inner>(Inner{1});
    // The defaulted operator== of Holder picks up the identity comparison from this one field,
    // although both children are equal.
    EXPECT_NE(a, b);  // equal contents, different objects
    b.shared = a.shared;
    EXPECT_EQ(a, b);

    const Json j = toJson(a);
    const Holder back = fromJson<Holder>(j);
    // The fields are compared one by one because reading makes a new Inner: back == a would be
    // false even though the contents match.
    EXPECT_EQ(back.child, a.child);
    ASSERT_TRUE(back.shared);
    EXPECT_EQ(*back.shared, *a.shared);
}

// ---- per-type and per-field options ----

enum class Flag { on,
                  off };
TOVIX_ENUM(Flag, on, off)

// Reads "Y" as on, everything else as off; refuses numbers so that strictness shows.
struct YesNo {
    static Flag fromJson(const Json& j) {
        // A converter reports a bad value by throwing; the caller sees the message with the
        // field's name in front, as in "flag: ".
        if (j.is_number()) throw JsonReadError("expected Y or N");
        return j.is_string() && j.get<std::string>() == "Y" ? Flag::on : Flag::off;
    }
    static Json toJson(Flag f) { return Json(f == Flag::on ? "Y" : "N"); }
};

// flag defaults to on while the converter turns null into off, so the tests can tell a key that
// was missing from one that was null.
struct Options {
    std::optional<QString> id;
    std::optional<QString> localOnly;
    Flag flag = Flag::on;
    // Read through the truncating converter and so accepts fractions, unlike small, which follows
    // the plain integer rules.
    std::optional<qint64> card;
    std::optional<int> small;
    bool operator==(const Options&) const = default;
};
TOVIX_VALUE(Options, id, localOnly, flag, card, small)
TOVIX_JSON_OMIT(Options, localOnly)
TOVIX_JSON_CONVERTER(Options, flag, YesNo)
TOVIX_JSON_CONVERTER(Options, card, TruncatingIntConverter<qint64>)
TOVIX_TEXT_STYLE(Options, Braces)

// An enumerator named after a keyword carries a trailing underscore only in C++.
enum class Step { none,
                  delete_ };
TOVIX_ENUM(Step, none, delete_)

TEST(ValueOptions, KeywordEnumeratorsAreNamedWithoutTheirUnderscore) {
    // The underscore is dropped when writing, and reading accepts only the form without it:
    // "delete" is found, "delete_" is not.
    EXPECT_EQ(enumName(Step::delete_), "delete");
    EXPECT_EQ(toText(Step::delete_), QStringLiteral("Step.delete"));
    EXPECT_EQ(enumFromName<Step>("delete"), Step::delete_);
    EXPECT_EQ(enumFromName<Step>("delete_"), std::nullopt);
    EXPECT_EQ(enumFromName<Step>("none"), Step::none);
}

TEST(ValueOptions, OmittedFieldsConvertersAndBraceText) {
    Options o;
    o.id = QStringLiteral("1");
    o.localOnly = QStringLiteral("kept here");
    o.flag = Flag::off;
    o.card = 12;
    EXPECT_EQ(toJson(o).dump(), R"({"id":"1","flag":"N","card":12,"small":null})");
    EXPECT_EQ(toJson(o, {.includeNulls = false}).dump(), R"({"id":"1","flag":"N","card":12})");
    // The omitted field is left out of JSON only; the text form still shows it.
    EXPECT_EQ(toText(o), QStringLiteral("Options{id: 1, localOnly: kept here, flag: Flag.off, card: 12, small: null}"));
    EXPECT_EQ(toText(Flag::on), QStringLiteral("Flag.on"));

    const auto back = fromJson<Options>(Json::parse(R"({"id": "1", "localOnly": "x", "flag": "Y", "card": -12.7})"));
    EXPECT_FALSE(back.localOnly.has_value());  // neither written nor read
    EXPECT_EQ(back.flag, Flag::on);
    // Truncation goes towards zero: -12.7 gives -12, where rounding down would give -13.
    EXPECT_EQ(back.card, -12);
    // The converter sees null; a missing key keeps the default.
    EXPECT_EQ(fromJson<Options>(Json::parse(R"({"flag": null})")).flag, Flag::off);
    EXPECT_EQ(fromJson<Options>(Json::parse(R"({})")).flag, Flag::on);

    struct Case {
        const char* json;
        const char* error;  // start of the strict error text
    };
    // The number cases overflow their fields: 1e30 is beyond 64 bits, and 3000000000 is above the
    // int maximum of 2147483647. 18446744073709551615 is the largest unsigned 64-bit value, so it
    // must not wrap to -1 on its way to an int.
    for (const Case& c : {Case{R"({"flag": 1})", "flag: "}, Case{R"({"card": "12"})", "card: "},
                          Case{R"({"card": 1e30})", "card: "}, Case{R"({"small": 3000000000})", "small: "},
                          Case{R"({"small": -3000000000.0})", "small: "}, Case{R"({"small": 18446744073709551615})", "small: "}}) {
        try {
            fromJson<Options>(Json::parse(c.json));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.json << " read without error";
        } catch (const JsonReadError& e) {
            // rfind with start 0 can match only at the beginning, which makes this a "starts with"
            // check.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << c.json << ": " << e.what();
        }
        // Lenient reads keep the default.
        const auto lenient = fromJson<Options>(Json::parse(c.json), {.strict = false});
        // Each input has a single bad key and lacks the others, so the whole object must come out
        // with its defaults.
        EXPECT_EQ(lenient.flag, Flag::on) << c.json;
        EXPECT_FALSE(lenient.card.has_value()) << c.json;
        EXPECT_FALSE(lenient.small.has_value()) << c.json;
    }
    // The lowest int value is still in range, so the limit itself is accepted.
    EXPECT_EQ(fromJson<Options>(Json::parse(R"({"small": -2147483648})")).small, -2147483648LL);
}

struct ById {
    std::optional<QString> id;
    std::optional<double> amount;
    // Equality looks at the id alone. A hash over both fields would give equal objects different
    // hashes, which is why a custom one is registered below.
    bool operator==(const ById& o) const { return id == o.id; }
};
TOVIX_VALUE(ById, id, amount)
inline std::size_t byIdHash(const ById& v) { return hashOfMembers(v, &ById::id); }
// Replaces the general hash for ById, also where a ById sits inside another value.
TOVIX_HASH(ById, byIdHash)

struct HoldsById {
    QList<ById> items;
    bool operator==(const HoldsById&) const = default;
};
TOVIX_VALUE(HoldsById, items)

TEST(ValueOptions, OwnHashIsUsedDirectlyAndInsideOtherValues) {
    const ById a{QStringLiteral("x"), 1}, b{QStringLiteral("x"), 2}, c{QStringLiteral("y"), 1};
    EXPECT_EQ(hashOf(a), hashOf(b));
    EXPECT_NE(hashOf(a), hashOf(c));
    // The amounts differ, so this holds only if the list asks each element for its own hash.
    EXPECT_EQ(hashOf(HoldsById{{a}}), hashOf(HoldsById{{b}}));
    EXPECT_EQ(HoldsById{{a}}, HoldsById{{b}});
}

TEST(ValueJsonEquals, MapsIgnoreKeyOrderNumbersCompareByValue) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // A key with null is not the same as a missing key, list order counts while key order does
    // not, and the number 1 equals neither true nor the text "1".
    for (const Case& c : {Case{R"({"a":1,"b":{"c":[1,2]}})", R"({"b":{"c":[1.0,2]},"a":1})", true},
                          Case{"[1,2]", "[2,1]", false}, Case{R"({"a":1})", R"({"a":1,"b":null})", false},
                          Case{R"({"a":1})", R"({"b":1})", false}, Case{"1", "true", false}, Case{R"("1")", "1", false},
                          Case{"null", "null", true}, Case{"-0.0", "0", true}}) {
        const Json a = Json::parse(c.a), b = Json::parse(c.b);
        EXPECT_EQ(jsonEquals(a, b), c.equal) << c.a << " vs " << c.b;
        // Run both ways round, since a comparison that walks only the first map's keys could miss
        // an extra key in the second.
        EXPECT_EQ(jsonEquals(b, a), c.equal) << c.b << " vs " << c.a;
        if (c.equal) {
            // Checked for equal pairs only; unequal values are allowed to share a hash.
            EXPECT_EQ(value_detail::hashJson(a), value_detail::hashJson(b)) << c.a;
        }
    }
}

}  // namespace
}  // namespace tovix
