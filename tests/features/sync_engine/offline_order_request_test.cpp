/*
 * Checks the JSON that an order snapshot becomes before it is sent as an offline order request.
 * Each test builds an order with the fixture helpers, changes the fields it cares about and passes
 * it through offlineOrderRequest and then serializeOfflineOrderRequest. The assertions read the
 * serialized keys, so they cover both the mapping and which keys are left out. No database or
 * network is involved.
 */
#include "features/sync_engine/data/mappers/offline_order_request.h"
#include "outbound_fixture.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

// Returns the single entry of "orders". The envelope is checked on each call, so the tests only
// look at the order itself.
Json orderJsonOf(const OrderSnapshot& o, bool skipOfd = true) {
    const Json body = api::orders::serializeOfflineOrderRequest(offlineOrderRequest(o, skipOfd, "dev-9"));
    EXPECT_EQ(body["mac_address"], "dev-9");
    EXPECT_EQ(body["orders"].size(), 1u);
    return body["orders"][0];
}

// The expected delta is the line total minus quantity times the discounted unit price. For the
// rounding case that is 180.5 - 2 * 90 = 0.5. A line with quantity 0 adds the returned part at
// full price: 10 + 1.5 * 100 = 160. The kept line has a stored return of 1 but sends 0, while a
// sale sends null.
TEST(OfflineOrderRequestTest, ItemDeltasReturnedQuantitiesAndFlags) {
    struct Case {
        const char* name;
        const char* type;
        std::optional<double> price, discount, quantity, returned, total;
        std::optional<QString> unit;
        Json returnedSent;
        double delta;
        bool isReturned;
    } cases[] = {
        {"percentage discount, exact", "SALE", 100, 10, 2, {}, 180, QString("PERCENTAGE"), nullptr, 0, false},
        {"percentage discount, rounding", "SALE", 100, 10, 2, {}, 180.5, QString("PERCENTAGE"), nullptr, 0.5, false},
        {"currency discount is the unit price", "SALE", 100, 90, 2, {}, 180, QString("CURRENCY"), nullptr, 0, false},
        {"return line", "RETURN", 100, 0, 0, 1.5, 10, {}, 1.5, 10 + 150, true},
        {"kept line of a return", "RETURN", 100, 0, 3, 1, 300, {}, 0, 0, false},
        {"missing numbers count as 0", "SALE", {}, {}, {}, {}, {}, {}, nullptr, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderItemRecord item;
        item.id = "i1";
        item.price = c.price;
        item.discountValue = c.discount;
        item.discountUnit = c.unit;
        item.measurementValue = c.quantity;
        item.returnedMeasurementValue = c.returned;
        item.totalPrice = c.total;
        OrderSnapshot o = order("o1", {item});
        o.orderType = QString::fromLatin1(c.type);
        const Json sent = orderJsonOf(o)["order_items"][0];
        EXPECT_EQ(sent["returned_measurement_value"], c.returnedSent);
        EXPECT_DOUBLE_EQ(sent["delta"].get<double>(), c.delta);
        EXPECT_EQ(sent["is_returned"], c.isReturned);
    }
}

TEST(OfflineOrderRequestTest, OrderKeysComeFromTheOrderAndItsDetail) {
    OrderSnapshot o = order("o1", {line("i1", "p1")}, QString("cust-1"));
    o.parentId = QString("parent");
    o.skipFields = OrderSkipFieldsRecord{};
    o.skipFields->deletedCustomer = true;
    OrderPaymentRecord pay;
    pay.id = "pay-1";
    pay.companyPaymentTypeId = "cpt";
    pay.paidAmount = 100;
    o.orderDetail->orderPayments = QList<OrderPaymentRecord>{pay};
    const Json sent = orderJsonOf(o, false);
    EXPECT_EQ(sent["order_id"], "o1");
    EXPECT_EQ(sent["created_at"], "2024-05-01T07:00:00Z");  // UTC, not the shop-local time
    EXPECT_EQ(sent["sold_at"], "2024-05-01T07:01:00Z");
    EXPECT_EQ(sent["return_order_id"], "parent");
    // One parentId fills both return_order_id and parent_id.
    EXPECT_EQ(sent["parent_id"], "parent");
    EXPECT_EQ(sent["customer_id"], "cust-1");
    EXPECT_EQ(sent["cashbox_history_id"], "shift-1");
    EXPECT_EQ(sent["skip_ofd"], false);
    EXPECT_EQ(sent["skip_fields_validation"]["deleted_customer"], true);
    EXPECT_EQ(sent["order_payments"][0]["id"], "pay-1");
    // The key is absent rather than null when the order has no debt.
    EXPECT_FALSE(sent.contains("debt"));
}

TEST(OfflineOrderRequestTest, ADebtNeedsACustomerAndCarriesItsAuthor) {
    OrderSnapshot o = order("o1", {line("i1", "p1")});
    o.debt = OrderDebtRecord{};
    o.debt->amount = 50;
    EXPECT_THROW(offlineOrderRequest(o, true, "dev"), net::OrderDebtWithoutCustomer);

    // A debt record without an amount counts as no debt, so the missing customer no longer matters
    // and the mapping does not throw.
    o.debt->amount.reset();
    EXPECT_FALSE(orderJsonOf(o).contains("debt"));

    o.orderDetail->customerId = QString("cust-1");
    o.debt->amount = 50;
    o.debt->id = QString("debt-1");
    const Json sent = orderJsonOf(o);
    ASSERT_TRUE(sent.contains("debt"));
    EXPECT_EQ(sent["debt"]["id"], "debt-1");
    // The author is not set on the debt here; the mapping has to supply it.
    EXPECT_EQ(sent["debt"]["created_by"]["id"], "user-1");
}

// An unset list and an empty one mean different things: the first leaves order_items out, the
// second sends an empty array.
TEST(OfflineOrderRequestTest, AnOrderWithoutALineListSendsNoLinesKey) {
    OrderSnapshot o = order("o1");
    o.orderDetail->orderItems.reset();
    EXPECT_FALSE(orderJsonOf(o).contains("order_items"));
    o.orderDetail->orderItems = QList<OrderItemRecord>{};
    EXPECT_TRUE(orderJsonOf(o)["order_items"].is_array());
}

}  // namespace
}  // namespace tovix::test
