// The stored order as the sale entity: which lines enter the cart, numbers as integers where
// whole, the customer always present, and order lines restored into the cart.

#include "features/sale/data/mappers/sale_order_mapper.h"

#include <gtest/gtest.h>

namespace tovix::sale {
namespace {

// A null product id leaves the field unset, which is not the same as an empty string. The id
// itself must not be null. The default price and total are whole numbers stored as doubles, as the
// integer checks need.
OrderItemRecord stored(const char* id, const char* productId, std::optional<double> quantity, std::optional<double> price = 1500.0,
                       std::optional<double> total = 3000.0) {
    OrderItemRecord r;
    r.id = QString::fromLatin1(id);
    if (productId) r.productId = QString::fromLatin1(productId);
    r.measurementValue = quantity;
    r.price = price;
    r.totalPrice = total;
    return r;
}

OrderSnapshot orderOf(QList<OrderItemRecord> lines) {
    OrderSnapshot o;
    o.id = QStringLiteral("o1");
    o.orderNumber = QStringLiteral("1000000002");
    o.orderType = QStringLiteral("SALE");
    OrderDetailRecord d;
    // The order totals are fixed and do not follow from the lines passed in, so they test only how
    // the numbers are converted.
    d.totalPrice = 4500.0;
    d.discountValue = 2.5;
    d.orderItems = lines;
    o.orderDetail = d;
    return o;
}

TEST(ParseOrderResponse, PositiveLinesEnterTheCartAndASecondLineMovesTheFirstAside) {
    auto withSeller = stored("l3", "p", 0.25, 10.0, -4500.0);
    OrderSellersRecord seller;
    seller.sellerId = QStringLiteral("u7");
    seller.seller = OrderSellerRecord{QStringLiteral("Bo Li"), QStringLiteral("Bo"), QStringLiteral("Li"), std::nullopt, std::nullopt};
    withSeller.sellers = QList<OrderSellersRecord>{seller};
    // Product p comes three times. l2 moves l1 aside, then l3 moves l2 aside, and since the set of
    // duplicates is keyed by product too, l2 replaces l1 there. The lines with a negative, zero or
    // missing quantity are dropped, and t enters without a price.
    const auto order = orderOf({stored("l1", "p", 2.0), stored("neg", "q", -3.0), stored("l2", "p", 1.0), stored("zero", "r", 0.0),
                                stored("none", "s", std::nullopt), withSeller, stored("np", "t", 2.0, std::nullopt)});
    const AvailableQuantities available{{QStringLiteral("p"), Number(7)}};
    const auto e = parseOrderResponse(order, available);
    EXPECT_EQ(e.items.keys(), QStringList({"p", "t"}));
    EXPECT_EQ(e.duplicateItems.keys(), QStringList({"p"}));
    EXPECT_EQ(e.duplicateItems.find("p")->id, QStringLiteral("l2"));
    const auto& p = *e.items.find("p");
    EXPECT_EQ(p.id, QStringLiteral("l3"));
    EXPECT_EQ(*p.measurementValue, 0.25);
    // The stored total is -4500; the cart takes its size without the sign.
    EXPECT_EQ(*p.totalPrice, 4500);
    // The seller's id is the one on the outer record, and the names are the separate first and
    // last name, not the joined one.
    EXPECT_EQ(p.seller, (SaleSellerEntity{QStringLiteral("u7"), QStringLiteral("Bo"), QStringLiteral("Li"), std::nullopt}));
    EXPECT_EQ(p.availableMeasurementValue, Number(7));
    EXPECT_TRUE(p.product->measurementUnit);
    const auto& t = *e.items.find("t");
    EXPECT_TRUE(t.measurementValue->isInteger());
    // A missing price becomes 0, while a product absent from the available quantities stays
    // without one.
    EXPECT_EQ(*t.price, 0);
    EXPECT_FALSE(t.availableMeasurementValue);
    EXPECT_EQ(e.totalPrice, Number(4500));
    // 4500.0 is whole and becomes an integer; 2.5 keeps its fraction.
    EXPECT_TRUE(e.totalPrice->isInteger());
    EXPECT_FALSE(e.discountValue->isInteger());
    ASSERT_TRUE(e.customer);
    // The order has no customer, yet the entity gets one with empty fields.
    EXPECT_FALSE(e.customer->id);
    EXPECT_FALSE(e.comment);

    const auto whole = parseOrderResponse(orderOf({stored("l1", "p", 2.0)}), std::nullopt);
    EXPECT_TRUE(whole.items.find("p")->price->isInteger());
    EXPECT_EQ(*whole.items.find("p")->price, 1500);

    EXPECT_THROW(parseOrderResponse(orderOf({stored("x", nullptr, 1.0)}), std::nullopt), std::invalid_argument);
    // The quantity is checked before the product id, so a line that would be dropped anyway cannot
    // throw.
    EXPECT_NO_THROW(parseOrderResponse(orderOf({stored("x", nullptr, 0.0)}), std::nullopt));
}

TEST(MapOrderItemToEntity, KeysByProductIdAndPicksTheImageByTheReturnFlag) {
    OrderItemEntity a;
    a.productId = QStringLiteral("p");
    a.price = 40.0;
    a.productTypeId = QStringLiteral("line-type");
    ProductEntity pa;
    pa.id = QStringLiteral("p");
    pa.mainImage = QStringLiteral("local.png");
    pa.mainImageUrl = QStringLiteral("https://img/p.png");
    pa.productTypeId = QStringLiteral("product-type");
    a.product = pa;
    // Same product id as the first line, so it replaces that line in the result instead of
    // standing beside it.
    OrderItemEntity b = a;
    b.id = QStringLiteral("second");
    OrderItemEntity c = a;
    // The product still has its id, but the key comes from the line alone, so this one is stored
    // under an empty key.
    c.productId.reset();
    const auto lines = mapOrderItemToEntity({a, b, c}, {}, true);
    EXPECT_EQ(lines.keys(), QStringList({"p", ""}));
    const auto& p = *lines.find("p");
    EXPECT_EQ(p.id, QStringLiteral("second"));
    EXPECT_EQ(p.product->image, QStringLiteral("https://img/p.png"));
    // The type on the line wins over the type on the product.
    EXPECT_EQ(p.product->productTypeId, QStringLiteral("line-type"));
    // The line's price also becomes its free price value, and the unset quantity becomes 0.
    EXPECT_EQ(*p.freePriceValue, 40);
    EXPECT_EQ(*p.measurementValue, 0);
    EXPECT_EQ(mapOrderItemToEntity({a}, {}, false).find("p")->product->image, QStringLiteral("local.png"));
    OrderItemEntity bare;
    // The line above without its own product id was accepted; one with no data at all is refused.
    EXPECT_THROW(mapOrderItemToEntity({bare}, {}), std::invalid_argument);
}

}  // namespace
}  // namespace tovix::sale
