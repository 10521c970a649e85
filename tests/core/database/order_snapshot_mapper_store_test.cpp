// A server order and an order entity, each mapped to the order store's snapshot, are written
// and read back equal: the mappers give what the store keeps.

#include "order_fixtures.h"
#include "shared/data/mappers/order_entity_table_mapper.h"
#include "shared/data/mappers/order_table_mapper.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

// The arrays in this order each hold at least one entry, so the nested lists give the mapper
// something to turn into rows instead of passing trivially as empty. The explicit nulls, such as
// parent_id and promo_id, and the fractions, such as a supply_price of 5000.5, are values that a
// careless column type or default would change. The top-level id "o1" is the key the test reads
// back by, so the two must change together.
const char* kServerOrder = R"({"id":"o1","parent_id":null,"company_id":"c1","order_number":"AB-41","order_status":"done",
  "order_type":"SALE","created_at":"2024-01-02 10:00:00","created_at_utc":"2024-01-02 05:00:00","deleted":false,
  "webkassa_log_qty":0,"epos_log_qty":1,"sold_at":"2024-01-02 10:00:00","park_status":"completed","exchange_disabled":false,
  "order_detail":{"id":"d1","order_id":"o1","customer_id":"cu1",
    "customer":{"name":"Ann","first_name":"Ann","last_name":"Lee","customer_type":"person","phone_numbers":["998901112233"],"balance":12.5},
    "user_id":"u1","user":{"id":"u1","name":"Bo","first_name":"Bo","last_name":"Ray","phone_number":"998"},
    "cashbox_name":"Till 1","cashbox_id":"cb1","cashbox_history_id":"h1","cheque_id":"ch1","shift_id":9,"shop_id":"s1",
    "shop":{"id":"s1","name":"Main"},"total_price":15000,"discount_value":0,"discount_unit":"CURRENCY","has_discount":false,
    "total_products_measurement_value":2,"total_sets_measurement_value":0,"total_services_measurement_value":0,
    "total_returned_measurement_value":0,"version_number":1,"comment":"note","created_at":"2024-01-02 10:00:00",
    "order_items":[{"id":"l1","product_id":"p1","name":"Tea","sku":"T1","barcode":"478","retail_price":7500,"supply_price":5000.5,
      "total_price":15000,"price":7500,"sale_price":7500,"rounding_price":0,"discount_value":0,"discount_unit":"CURRENCY",
      "discount_amount":0,"discount_percent":0,"measurement_value":2,"returned_measurement_value":0,"measurement_type":"piece",
      "sequence_number":1,"is_returned":false,"has_manual_discount":false,"promo_id":null,"used_wholesale_price":false,
      "return_days_with_discount":0,"free_price":false,"marking_codes":["m1"],
      "marking_code_infos":[{"marking_code":"m1","returned_by_order_id":null}],
      "sellers":[{"id":"sl1","seller_id":"u2","seller":{"name":"Cy","first_name":"Cy","last_name":"Day","phone_number":"997","roles":["seller"]}}],
      "product":{"id":"p1","name":"Tea","barcode":"478","sku":"T1","retail_price":7500,"supply_price":5000.5,
        "measurement_unit":{"id":"mu1","name":"piece","company_id":"c1","short_name":"pc","precision":"1","is_default":true},
        "product_type_id":"pt1","free_price":false,"is_marked":true,"amount":1,"gift_card_id":0,"status":"active",
        "shop_measurement_values":[{"shop_id":"s1","has_trigger":true,"total_measurement_value":40,"small_left_measurement_value":5,
          "is_small_left":false,"total_retail_sum":300000}],
        "shop_prices":[{"shop_id":"s1","retail_price":7500,"supply_price":5000.5,"wholesale_price":7000,"min_price":7000,
          "max_price":8000,"min_supply_price":5000,"max_supply_price":5001}],
        "set_products":[{"product_id":"k1","measurement_value":2}],
        "custom_fields":[{"custom_field_name":"Colour","custom_field_system_name":"colour","custom_field_id":"f1","custom_field_value":"red"}]}}],
    "order_payments":[{"id":"pay1","company_payment_type_id":"t1","company_payment_type":{"id":"t1","name":"Cash","payment_type_id":"cash"},
      "paid_amount":15000,"returned_amount":0,"gift_card_id":0,"is_certificate":false,"is_voucher":false}],
    "with_cashback":0,"returned_cashback":0,"loyalty_balance_income":150,"loyalty_balance_outcome":0,"loyalty_payment":0,
    "not_loyalty_payment":15000,"gift_card_payment":0,"is_authorized":true,"has_certificate":false,"has_voucher":false,
    "promo_codes":["SPRING"],"without_cashback":false,"user_has_auth_role":true},
  "debt":{"id":"debt1","order_id":"o1","order_number":"AB-41","amount":500,"comment":"later","repayment_date":"2024-02-01",
    "created_by":{"id":"u1","name":"Bo","first_name":"Bo","last_name":"Ray"},"created_at":"2024-01-02","status":"unpaid",
    "paid_amount":0,"updated_at":"2024-01-02","created_at_tz":"2024-01-02","repayment_at_tz":"2024-02-01"},
  "order_debt_payments":[{"id":"dp1","amount":100}],
  "epos_logs":[{"qr_code":"https://ofd.example/q","fiscal_sign":"fs","terminal_id":"T1","receipt_seq":"12","created_at":"2024-01-02"}]})";

using OrderSnapshotMapperStoreTest = OrderStoreTest;

// The expected value is the mapper's own snapshot, not the JSON. The test therefore shows that the
// store returns what the mapper gave it, and says nothing about a JSON key the mapper does not
// take up.
TEST_F(OrderSnapshotMapperStoreTest, AMappedServerOrderReadsBackFromTheStoreEqual) {
    const auto snapshot = OrderTableMapper::toSqliteSnapshot(api::orders::OrderDto::fromJson(Json::parse(kServerOrder)));
    write({snapshot});
    // The read gives an optional, and an empty optional is unequal to a snapshot, so an order that
    // was not stored fails here without a separate check.
    EXPECT_EQ(read(QStringLiteral("o1")), snapshot);
}

TEST_F(OrderSnapshotMapperStoreTest, AMappedOrderEntityReadsBackFromTheStoreEqual) {
    // The entity covers what the server JSON above has no keys for: the offline flag, the local
    // revision, the confirmation time and the skip fields. Members not set here keep their
    // defaults and must survive the round trip as well.
    OrderEntity e;
    e.id = "o2";
    e.createdOffline = true;
    e.localRevision = 7;
    // This value does not fit in 32 bits, so a narrower integer anywhere between entity and column
    // would alter it and break the equality.
    e.serverConfirmedAtMs = 1700000000000;
    e.orderType = "SALE";
    e.isPaid = true;
    // One list and one flag are set and the rest is left alone, so both kinds of skip field pass
    // through the store next to unset ones.
    auto skip = std::make_shared<SkipFieldsEntity>();
    skip->price = QList<QString>{"p1"};
    skip->deletedCustomer = true;
    e.skipFields = skip;
    // The values are given by position, so they depend on the order in which EposInfoEntity takes
    // them. The five differ from each other, so two of them swapped between writing and reading
    // would show.
    e.eposInfo = EposInfoEntity{QString("q"), QString("f"), QString("T"), QString("7"), QString("2024-01-01")};
    OrderDetailEntity detail;
    detail.id = "d2";
    detail.orderId = "o2";
    detail.totalPrice = 100.0;
    OrderItemEntity line;
    line.id = "l1";
    line.productId = "p1";
    // The only line carries sequence number 2, so a number worked out from its place in the list,
    // 0 or 1, would not match. The quantity of 1.5 likewise fails if it is rounded to a whole
    // number.
    line.sequenceNumber = 2;
    line.measurementValue = 1.5;
    ProductEntity product;
    product.id = "p1";
    // The set component goes in through a shared pointer and has an image address, which the set
    // product in the server JSON lacks.
    auto component = std::make_shared<SetProductEntity>();
    component->productId = "k1";
    component->measurementValue = 2.0;
    component->imageUrl = "https://cdn.example/k1.png";
    product.setProducts = QList<Identity<SetProductEntity>>{component};
    line.product = product;
    detail.orderItems = QList<OrderItemEntity>{line};
    // This list is present but empty. A child table without rows cannot by itself tell an empty
    // list from an absent one, so the store has to return whichever of the two the mapper put in
    // the snapshot.
    detail.orderPayments = QList<OrderPaymentEntity>{};
    e.orderDetail = detail;

    const auto snapshot = OrderEntityTableMapper::toSqliteSnapshot(e);
    write({snapshot});
    EXPECT_EQ(read(QStringLiteral("o2")), snapshot);
}

}  // namespace
}  // namespace tovix::test
