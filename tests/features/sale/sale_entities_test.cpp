// The cart-line merge of a re-read order, the money value of a returned quantity and the JSON
// forms the grocery cheques store.

#include "features/sale/domain/entities/sale_entities.h"

#include <gtest/gtest.h>

namespace tovix::sale {
namespace {

// Sets just the product id and the quantity. The other fields keep their defaults, so two lines
// differ only in what a case changes.
SaleOrderItemEntity line(const QString& productId, double quantity) {
    SaleOrderItemEntity l;
    l.productId = productId;
    l.measurementValue = Number(quantity);
    return l;
}

// Each line is stored under its own product id, the key by which the merge matches lines. The
// order of the list becomes the order of the cart.
SaleItems itemsOf(std::initializer_list<std::pair<const char*, double>> lines) {
    SaleItems out;
    for (const auto& [id, q] : lines) out.put(QString::fromLatin1(id), line(QString::fromLatin1(id), q));
    return out;
}

// Writes the lines in iteration order, so one string comparison checks membership, quantities and
// places together: a=1,b=2 differs from b=2,a=1. The quantity is dereferenced unchecked, so each
// line passed in must have one.
QString describe(const SaleItems& items) {
    QStringList parts;
    for (const auto& [key, l] : items) parts.push_back(key + QLatin1Char('=') + QString::number(l.measurementValue->toDouble()));
    return parts.join(QLatin1Char(','));
}

TEST(SaleOrderNewItems, AtMostOneLineIsAddedOrRemovedAndTheRestKeepTheirPlaces) {
    // The cart is const and shared by the cases, so each one starts from a=1,b=2,c=3 whatever ran
    // before it.
    const SaleOrderEntity current{.items = itemsOf({{"a", 1}, {"b", 2}, {"c", 3}})};
    struct Case {
        const char* name;
        // An empty optional and an empty list mean different things: the first says nothing was
        // re-read and keeps the cart, the second is a re-read order without lines and clears it.
        std::optional<SaleItems> reread;
        // The product id that may move to the front. It matters only together with the sort flag:
        // with the flag off, a changed b stays in second place although it is named here.
        const char* touched;
        bool sortByLastAdd;
        const char* expected;
    };
    // The outcome depends on how the line counts compare. With one line fewer, only the missing
    // line goes: a re-read as 9 still shows 1. With more lines, the last new one is added, so of d
    // and e only e arrives. With equal counts, the changed line is taken over, and the order of
    // the re-read list is ignored.
    const Case cases[] = {
        {"absent keeps the cart", std::nullopt, "c", true, "a=1,b=2,c=3"},
        {"empty clears the cart", SaleItems{}, "a", true, ""},
        {"same lines in another order", itemsOf({{"c", 3}, {"a", 1}, {"b", 2}}), "", false, "a=1,b=2,c=3"},
        {"one more line goes last", itemsOf({{"d", 4}, {"a", 1}, {"b", 2}, {"c", 3}}), "d", false, "a=1,b=2,c=3,d=4"},
        {"one more line goes first when sorted", itemsOf({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}), "d", true, "d=4,a=1,b=2,c=3"},
        {"a changed line is replaced in place", itemsOf({{"a", 1}, {"b", 5}, {"c", 3}}), "b", false, "a=1,b=5,c=3"},
        {"a changed line moves to the front when sorted", itemsOf({{"a", 1}, {"b", 5}, {"c", 3}}), "b", true, "b=5,a=1,c=3"},
        {"two new lines: only the later is added", itemsOf({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}}), "", false,
         "a=1,b=2,c=3,e=5"},
        {"one line fewer removes it and takes no other change", itemsOf({{"a", 9}, {"c", 3}}), "", false, "a=1,c=3"},
        {"sorting by an unknown id changes nothing", itemsOf({{"a", 1}, {"b", 2}, {"c", 3}}), "zz", true, "a=1,b=2,c=3"},
    };
    for (const auto& c : cases) {
        // The whole cart is compared as text, so a line in the wrong place fails as surely as a
        // wrong quantity.
        EXPECT_EQ(describe(current.newItems(c.reread, QString::fromLatin1(c.touched), c.sortByLastAdd)), QString::fromLatin1(c.expected))
            << c.name;
    }
}

TEST(SaleOrderCopyWithItems, KeepsEveryFieldNotGivenAndNeverClearsOne) {
    SaleOrderEntity order;
    order.orderId = QStringLiteral("o1");
    order.orderNumber = QStringLiteral("1000000002");
    order.comment = QStringLiteral("note");
    order.items = itemsOf({{"a", 1}});
    // A change set with nothing in it must give back an equal order. An unset field means "keep",
    // so this call has no way to blank one.
    EXPECT_EQ(order.copyWithItems({}), order);

    SaleOrderChanges changes;
    changes.orderType = QStringLiteral("EXCHANGE");
    changes.items = itemsOf({{"a", 1}, {"b", 2}});
    changes.productId = QStringLiteral("b");
    // With the product id b this moves the added line to the front, which is why the result below
    // reads b=2,a=1 and not a=1,b=2.
    changes.sortByLastAdd = true;
    const auto next = order.copyWithItems(changes);
    EXPECT_EQ(next.orderType, QStringLiteral("EXCHANGE"));
    // The comment was not part of the changes, so it has to survive the copy.
    EXPECT_EQ(next.comment, QStringLiteral("note"));
    EXPECT_EQ(next.orderNumber, QStringLiteral("1000000002"));
    EXPECT_EQ(describe(next.items), QStringLiteral("b=2,a=1"));
}

TEST(SaleOrderItemReturnedValue, FollowsTheUnitAndFallsBackToTheFreePrice) {
    struct Case {
        const char* name;
        std::optional<QString> unit;
        double price;
        // Its meaning follows the unit: a percentage for the percent spellings, but the discounted
        // price of one unit for an amount. 10 percent off 100 gives 90, while an amount of 70 is
        // itself the unit price.
        std::optional<double> discount;
        std::optional<double> total;
        bool freePrice;
        std::optional<double> freePriceValue;
        double returned;
        double expectedTotal;
        double expectedUnit;
    };
    // For percent and amount units a stored total wins over the computed one: 150 for 2 returned
    // gives 75 each, where 10 percent off 100 would give 90. A total of -140 keeps its sign, yet
    // the unit price is 70. Without a known unit the stored total of 999 is ignored, and the free
    // price or the plain price is multiplied instead.
    const Case cases[] = {
        {"percent without total", QStringLiteral("PERCENTAGE"), 100, 10, std::nullopt, false, std::nullopt, 2, 180, 90},
        {"percent with total", QStringLiteral("PERCENTAGE"), 100, 10, 150, false, std::nullopt, 2, 150, 75},
        {"lower-case percent", QStringLiteral("percent"), 100, 10, std::nullopt, false, std::nullopt, 1, 90, 90},
        {"amount holds the unit price", QStringLiteral("amount"), 100, 70, std::nullopt, false, std::nullopt, 3, 210, 70},
        {"negative total counts by its size", QStringLiteral("CURRENCY"), 100, 70, -140, false, std::nullopt, 2, -140, 70},
        {"no unit, free price", std::nullopt, 10, std::nullopt, 999, true, 40, 3, 120, 40},
        {"no unit, free price, nothing returned", std::nullopt, 10, std::nullopt, std::nullopt, true, 40, 0, 0, 0},
        {"no unit, free price without a value", std::nullopt, 10, std::nullopt, std::nullopt, true, std::nullopt, 2, 0, 0},
        {"unknown unit uses the price", QStringLiteral("other"), 25, 50, 999, false, std::nullopt, 2, 50, 25},
    };
    for (const auto& c : cases) {
        SaleOrderItemEntity l;
        l.discountUnit = c.unit;
        l.price = Number(c.price);
        // Optional inputs are set only when the case has them, so an absent value reaches the
        // entity as absent and not as 0.
        if (c.discount) l.discountPercent = Number(*c.discount);
        if (c.total) l.totalPrice = Number(*c.total);
        l.freePrice = c.freePrice;
        if (c.freePriceValue) l.freePriceValue = Number(*c.freePriceValue);
        l.returnedMeasurementValue = Number(c.returned);
        EXPECT_DOUBLE_EQ(l.returnedTotalPrice(), c.expectedTotal) << c.name;
        // With nothing returned the unit price is 0 even though the free price is 40, so that case
        // also covers a zero quantity as divisor.
        EXPECT_DOUBLE_EQ(l.returnedUnitPrice(), c.expectedUnit) << c.name;
    }
}

TEST(SaleEntitiesJson, ReadsMissingKeysAsTheirDefaultsAndKeepsNumberForms) {
    const auto item = SaleOrderItemEntity::fromJson(Json::parse(R"({"productId": "p1", "measurementValue": 2, "price": 1500.5})"));
    EXPECT_FALSE(item.isGiftCard);
    // A missing free price value reads as 0, while a missing product stays empty.
    ASSERT_TRUE(item.freePriceValue);
    EXPECT_EQ(*item.freePriceValue, 0);
    // The number keeps the form it had in the JSON: 2 stays an integer and 1500.5 does not become
    // one.
    EXPECT_TRUE(item.measurementValue->isInteger());
    EXPECT_FALSE(item.price->isInteger());
    EXPECT_FALSE(item.product);

    const auto product = SaleProductEntity::fromJson(Json::parse(R"({"is_scalable": true, "scalePlu": 12.7, "retailPrice": 5})"));
    EXPECT_EQ(product.isScalable, true);
    // The fraction is cut off, not rounded: 12.7 gives 12.
    EXPECT_EQ(product.scalePlu, 12);
    EXPECT_EQ(product.retailPrice, 5.0);
    // The camel-case key wins over the alternative one.
    EXPECT_EQ(SaleProductEntity::fromJson(Json::parse(R"({"isScalable": false, "is_scalable": true})")).isScalable, false);

    // A value of the wrong type is an error and does not fall back to the default as a missing key
    // does.
    EXPECT_THROW(SaleOrderItemEntity::fromJson(Json::parse(R"({"price": "ten"})")), JsonReadError);
    // One element that is not a string rejects the whole list.
    EXPECT_THROW(SaleOrderItemEntity::fromJson(Json::parse(R"({"markingCodes": ["a", 1]})")), JsonReadError);
}

TEST(SaleEntitiesJson, AWrittenLineReadsBackEqualAndWritesEveryKey) {
    SaleOrderItemEntity l;
    l.id = QStringLiteral("l1");
    l.productId = QStringLiteral("p1");
    l.measurementValue = Number(2);
    l.price = Number(10.5);
    l.discountUnit = QStringLiteral("PERCENTAGE");
    // Zero is also what a missing key reads as, so this field compares equal after the round trip.
    l.freePriceValue = Number(0);
    l.markingCodes = QList<QString>{QStringLiteral("c1"), QStringLiteral("c2")};
    SaleProductEntity p;
    p.id = QStringLiteral("p1");
    p.retailPrice = 10.5;
    p.measurementUnit = SaleMeasurementUnitEntity{QStringLiteral("kg"), QStringLiteral("0.001")};
    p.scalePlu = 7;
    l.product = p;
    l.seller = SaleSellerEntity{QStringLiteral("u1"), QStringLiteral("Ann"), QStringLiteral("Lee"), std::nullopt};
    const Json j = l.toJson();
    EXPECT_TRUE(j.contains("enteredSum"));
    // The entered sum was never set. It is written as an explicit null, not left out, so a stored
    // line shows its full set of keys.
    EXPECT_TRUE(j["enteredSum"].is_null());
    EXPECT_TRUE(j["measurementValue"].is_number_integer());
    // Compares whole entities, so the nested product, its unit, the seller and the order of the
    // marking codes must all survive.
    EXPECT_EQ(SaleOrderItemEntity::fromJson(j), l);
}

}  // namespace
}  // namespace tovix::sale
