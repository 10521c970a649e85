#include "core/value/value.h"
#include "shared/domain/entities/custom_field_entity.h"
#include "shared/domain/entities/option.h"
#include "shared/domain/entities/permission_entity.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

enum class Colour { RED, GREEN };
TOVIX_ENUM(Colour, RED, GREEN)

struct Inner {
    std::optional<double> amount;
    bool operator==(const Inner&) const = default;
};
TOVIX_VALUE(Inner, amount)

struct Sample {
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
    s.price = 15000;
    s.tags = QList<QString>{QStringLiteral("x"), QStringLiteral("y")};
    s.inners = {Inner{0.5}, Inner{}};
    s.colour = Colour::GREEN;
    s.data = Json::parse(R"({"k": [1, 2.5, "t", null]})");
    EXPECT_EQ(toText(s),
              QStringLiteral("Sample(id: a1, count: 3, price: 15000.0, tags: [x, y], "
                             "inners: [Inner(amount: 0.5), Inner(amount: null)], inner: null, colour: Colour.GREEN, "
                             "data: {k: [1, 2.5, t, null]})"));
}

TEST(ValueText, OwnTextFormWinsAndEntitiesOfTheSharedModelPrint) {
    Option o{QStringLiteral("a"), QStringLiteral("A"), std::nullopt};
    EXPECT_EQ(toText(o), QStringLiteral("Option{key: a, name: A, subtitle: null}"));
    PermissionEntity p{QStringLiteral("1"), QStringLiteral("Debt"), true, QStringLiteral("order-debt")};
    EXPECT_EQ(toText(p), QStringLiteral("PermissionEntity(id: 1, name: Debt, isActive: true, slug: order-debt)"));
}

TEST(ValueText, DoublesPrintShortestRoundTrip) {
    struct Case { double v; const char* text; };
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
    c.data = Json(1);
    d.data = Json(1.0);
    EXPECT_EQ(c, d);
    EXPECT_EQ(hashOf(c), hashOf(d));

    // -0.0 == 0.0
    Sample z1 = a, z2 = a;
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
    r.note = std::optional<QString>{};  // set to null
    EXPECT_EQ(toJson(r).dump(), R"({"order_number":"N1","created_at_ms":null,"SpecialKey":"s","note":null})");
    EXPECT_EQ(toJson(r, {.includeNulls = false}).dump(), R"({"order_number":"N1","SpecialKey":"s","note":null})");

    const auto back = fromJson<SnakeRecord>(Json::parse(R"({"note": null, "order_number": "N2"})"));
    ASSERT_TRUE(back.note.has_value());
    EXPECT_FALSE(back.note->has_value());
    EXPECT_FALSE(fromJson<SnakeRecord>(Json::parse(R"({})")).note.has_value());
}

TEST(ValueJson, StrictAndLenientReadsOfWrongTypes) {
    struct Case {
        const char* json;
        bool strictFails;
    };
    for (const Case& c : {Case{R"({"id": 5})", true}, Case{R"({"count": "5"})", true}, Case{R"({"count": 5.5})", true},
                          Case{R"({"count": 5.0})", false}, Case{R"({"tags": "x"})", true},
                          Case{R"({"tags": ["x", 1]})", true}, Case{R"({"inners": [3]})", true},
                          Case{R"({"colour": "BLUE"})", true}, Case{R"({"price": 3})", false},
                          Case{R"({"unknown": {}})", false}, Case{R"({"count": null})", false}}) {
        const Json j = Json::parse(c.json);
        if (c.strictFails) {
            EXPECT_THROW(fromJson<Sample>(j), JsonReadError) << c.json;
            EXPECT_NO_THROW(fromJson<Sample>(j, {.strict = false})) << c.json;
        } else {
            EXPECT_NO_THROW(fromJson<Sample>(j)) << c.json;
        }
    }
    // Lenient: the wrong value reads as absent, the rest stays.
    auto lenient = fromJson<Sample>(Json::parse(R"({"id": 5, "count": 2, "tags": ["a", 1, "b"]})"), {.strict = false});
    EXPECT_FALSE(lenient.id.has_value());
    EXPECT_EQ(lenient.count, 2);
    EXPECT_EQ(*lenient.tags, (QList<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    // Nulls in lists can be skipped.
    auto skipped = fromJson<Sample>(Json::parse(R"({"tags": ["a", null]})"), {.skipNullsInLists = true});
    EXPECT_EQ(skipped.tags->size(), 1);
    EXPECT_THROW(fromJson<Sample>(Json::parse("[]")), JsonReadError);
}

TEST(ValueJson, CustomFieldEntityReadsMissingKeysAsAbsent) {
    auto cf = fromJson<CustomFieldEntity>(Json::parse(R"({"customFieldName": "Colour", "customFieldValue": "red"})"));
    EXPECT_EQ(cf.customFieldName, QStringLiteral("Colour"));
    EXPECT_FALSE(cf.customFieldId.has_value());
    EXPECT_EQ(toJson(cf).dump(),
              R"({"customFieldName":"Colour","customFieldSystemName":null,"customFieldId":null,"customFieldValue":"red"})");
}

struct Node;
struct Holder {
    std::optional<Boxed<Node>> child;
    Identity<Inner> shared;
    bool operator==(const Holder&) const = default;
};
struct Node {
    std::optional<QString> name;
    QList<Holder> holders;
    bool operator==(const Node&) const = default;
};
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
    EXPECT_NE(a, b);  // equal contents, different objects
    b.shared = a.shared;
    EXPECT_EQ(a, b);

    const Json j = toJson(a);
    const Holder back = fromJson<Holder>(j);
    EXPECT_EQ(back.child, a.child);
    ASSERT_TRUE(back.shared);
    EXPECT_EQ(*back.shared, *a.shared);
}

}  // namespace
}  // namespace tovix
