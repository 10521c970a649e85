/*
 * Checks how order records turn JSON into typed fields and back, and how an upload's error body is
 * turned into a verdict on one order. Most tests follow one path: literal text goes through parse
 * and a fromJson, the fields are inspected, then toJson is compared by key, key count or dumped
 * text. The upload, edit and precheck tests start from structs filled in code and go straight to
 * toJson. The tests share no state and can run in any order; orderWithDebt is the one builder used
 * inside a test and its case table.
 */
#include "tovix_client/orders/offline_order_records.h"
#include "tovix_client/orders/order_edit_records.h"
#include "tovix_client/orders/orders_records.h"
#include "record_test_helpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovix::test {
namespace {

using namespace tovix::api::orders;

// One answer each that breaks a type rule somewhere inside: the whole read fails.
TEST(OrderRecordsTest, ABrokenTypeRuleAnywhereFailsTheWholeRead) {
    // Each read is wrapped in a function so that it runs inside EXPECT_THROW. Called while the
    // table is being built, the first throw would end the test before any case was checked.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a number as the prefix's company", [] { PrefixResponse::fromJson(parse(R"({"company_id":5})")); }},
        {"a text element among a day's orders",
         [] { OrderSearchResponse::fromJson(parse(R"({"orders_sorted_by_date_list":[{"orders":[{"id":"o1"},"o2"]}]})")); }},
        {"a number as a fiscal log's shift", [] { OrderDto::fromJson(parse(R"({"epos_logs":[{"shift_id":12}]})")); }},
        {"a text as a debt payment's amount", [] { OrderDto::fromJson(parse(R"({"order_debt_payments":[{"amount":"100"}]})")); }},
        {"a null phone number",
         [] { OrderDto::fromJson(parse(R"({"order_detail":{"customer":{"phone_numbers":[null]}}})")); }},
        {"a text gift card id",
         [] { OrderDto::fromJson(parse(R"({"order_detail":{"order_payments":[{"gift_card_id":"g1"}]}})")); }},
        {"a number in a set component list",
         [] { OrderDto::fromJson(parse(R"({"order_detail":{"order_items":[{"product":{"set_products":[7]}}]}})")); }},
        {"a number as a unit's precision",
         [] { ProductDto::fromJson(parse(R"({"measurement_unit":{"precision":2}})")); }},
        {"a list as the product's unit", [] { ProductDto::fromJson(parse(R"({"measurement_unit":[]})")); }},
        {"an object as a product's stock list", [] { ProductDto::fromJson(parse(R"({"shop_measurement_values":{}})")); }},
        {"a text price", [] { ProductDto::fromJson(parse(R"({"retail_price":"12000"})")); }},
        {"a text error code",
         [] { CreateOfflineOrdersResponse::fromJson(parse(R"({"data":{"orders":[{"Errors":[{"error_code":"20048"}]}]}})")); }},
        {"a text cache chunk id", [] { OrderCacheResponse::fromJson(parse(R"({"order_cache":[{"id":"7"}]})")); }},
    };
    for (const auto& [name, read] : cases) {
        // All cases share one EXPECT_THROW line, so without the trace a failure would not say
        // which body was accepted.
        SCOPED_TRACE(name);
        // Only JsonReadError or a type derived from it passes; another exception fails the case.
        // EXPECT rather than ASSERT lets the remaining cases still run.
        EXPECT_THROW(read(), JsonReadError);
    }
}

// Three kinds of numeric field appear here. Some keep the received form (2.0 stays 2.0, 15000
// stays 15000), integer fields drop the fraction (12.9 becomes 12), and a plain double gains one
// on writing (100 becomes 100.0).
TEST(OrderRecordsTest, NumbersKeepTheirFormOrTruncateWhereTheFieldIsAnInteger) {
    const auto order = OrderDto::fromJson(parse(R"({"webkassa_log_qty":2.0,"epos_log_qty":3,
        "order_detail":{"shift_id":12.9,"total_price":15000,"version_number":2.0},
        "order_debt_payments":[{"id":"d1"},{"id":"d2","amount":100}]})"));
    EXPECT_FALSE(order.webkassaLogQty->isInteger());
    EXPECT_EQ(*order.webkassaLogQty, 2.0);
    EXPECT_TRUE(order.eposLogQty->isInteger());
    EXPECT_EQ(order.orderDetail->shiftId, 12);
    // The dumped text is compared because Json equality treats 2 and 2.0 as equal, which would
    // hide a lost or added fraction.
    EXPECT_EQ(order.orderDetail->toJson()["total_price"].dump(), "15000");
    EXPECT_EQ(order.orderDetail->toJson()["version_number"].dump(), "2.0");
    // ASSERT stops the test here on a wrong size, since at(0) and at(1) below would otherwise go
    // out of range.
    ASSERT_EQ(order.orderDebtPayments->size(), 2);
    // A payment without an amount reads as 0.0, while a text amount fails the whole read in the
    // test above.
    EXPECT_EQ(order.orderDebtPayments->at(0).amount, 0.0);
    EXPECT_EQ(order.orderDebtPayments->at(1).toJson().dump(), R"({"id":"d2","amount":100.0})");

    const auto cache = OrderCacheResponse::fromJson(parse(R"({"order_cache":[{"current_records":5.0,"id":7,"url":"u"}]})"));
    const OrderCacheDto& chunk = cache.orderCache->first();
    EXPECT_EQ(chunk.toJson()["current_records"].dump(), "5.0");
    EXPECT_EQ(chunk.toJson()["id"].dump(), "7");
    // Three keys were received but nine are written: the six absent ones come out as null, as the
    // toString check below also shows.
    EXPECT_EQ(keysOf(chunk.toJson()).size(), 9u);
    EXPECT_EQ(chunk.toString(), QStringLiteral("OrderCache{companyId: null, createdAt: null, currentRecords: 5.0, id: 7, method: null, "
                                               "totalRecords: null, unionId: null, updatedAt: null, url: u}"));

    const auto search = OrderSearchResponse::fromJson(parse(R"({"count":12.9})"));
    EXPECT_EQ(search.count, 12);
    // A missing list leaves the optional unset, which callers can tell apart from a list that was
    // received empty.
    EXPECT_FALSE(search.ordersSortedByDateList);
}

// Absent data is written in two ways, and both are checked: some keys are left out entirely,
// others are written as null. Moving a field from one group to the other changes the body even
// though the record holds the same data.
TEST(OrderRecordsTest, AnOrderDetailWritesItsOptionalPartsOnlyWhenPresent) {
    const auto bare = OrderDto::fromJson(parse(R"({"order_detail":{"id":"d1","cashbox_name":"Till 1"}})")).orderDetail->toJson();
    // cashbox_name is in this list although the input carries "Till 1": the key is accepted on
    // reading but is not written back.
    for (const char* key : {"customer", "user", "shop", "order_items", "order_payments", "cashbox_name"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(bare.contains(key));
    }
    // A key added to or dropped from the detail's toJson changes this count.
    EXPECT_EQ(keysOf(bare).size(), 33u);  // the other keys, nulls included
    EXPECT_TRUE(bare.at("comment").is_null());

    const auto full = OrderDto::fromJson(parse(R"({"order_detail":{"customer":{"name":"Ann"},"user":{"id":"u1"},"shop":{"id":"s1"},
        "order_items":[{"id":"l1","promo_ids":{"a":[1]},"sellers":[{"id":"s","seller":{"name":"Bo","roles":["cashier"]}}]},
                       {"id":"l2","promo_ids":5}],
        "order_payments":[{"id":"p1","gift_card_id":17}]}})"));
    const Json detail = full.orderDetail->toJson();
    // The customer came with a name only, so its missing phone list is written as an empty array,
    // not as null.
    EXPECT_EQ(detail.at("customer").at("phone_numbers"), Json::array());
    const Json first = detail.at("order_items").at(0);
    // promo_ids is passed through as raw JSON: an object here and the bare number 5 on the second
    // line both survive unchanged.
    EXPECT_EQ(first.at("promo_ids"), parse(R"({"a":[1]})"));
    // A seller's roles can be read but do not come back out, so a detail that is written and read
    // again loses them.
    EXPECT_EQ(full.orderDetail->orderItems->at(0).sellers->first().seller->roles, QList<QString>{"cashier"});
    EXPECT_FALSE(first.at("sellers").at(0).at("seller").contains("roles"));
    // On the same order line, an absent marking_code_infos is written as null while an absent
    // product is omitted.
    EXPECT_TRUE(first.at("marking_code_infos").is_null());
    EXPECT_FALSE(first.contains("product"));
    const Json second = detail.at("order_items").at(1);
    EXPECT_EQ(second.at("promo_ids"), Json(5));
    EXPECT_FALSE(second.contains("sellers"));
    EXPECT_EQ(detail.at("order_payments").at(0).at("gift_card_id").dump(), "17");
    EXPECT_FALSE(detail.at("order_payments").at(0).contains("company_payment_type"));
}

// Prices keep the form they came in, but stock figures are written as integers when they hold a
// whole number that fits. So gift_card_id 3.0 stays "3.0", while a stock figure of -12.0 becomes
// "-12".
TEST(OrderRecordsTest, TheLineProductSkipsNullElementsAndWritesStockByTheWholeNumberRule) {
    const auto product = ProductDto::fromJson(parse(R"({"id":"p1","retail_price":12000,"supply_price":12.5,"gift_card_id":3.0,
        "shop_prices":[null,{"shop_id":"s1","retail_price":9}],"set_products":[null],"custom_fields":[],
        "shop_measurement_values":[{"total_measurement_value":4,"total_supply_sum":4.25,"total_retail_sum":1e21,
                                    "total_active_supply_sum":-12.0}],
        "parent_id":"not kept","supplier_ids":["x"]})"));
    // Two elements were sent; the null one is dropped, leaving the s1 price. The assertion also
    // guards first() below.
    ASSERT_EQ(product.shopPrices->size(), 1);
    EXPECT_EQ(product.shopPrices->first().shopId, QStringLiteral("s1"));
    // A list holding nothing but null ends up present and empty, not unset, so set_products is
    // still written as [] further down.
    EXPECT_TRUE(product.setProducts->isEmpty());
    EXPECT_TRUE(product.customFields->isEmpty());
    EXPECT_EQ(*product.shopMeasurementValues->first().totalMeasurementValue, 4.0);

    const Json out = product.toJson();
    EXPECT_EQ(out.at("retail_price").dump(), "12000");
    EXPECT_EQ(out.at("supply_price").dump(), "12.5");
    EXPECT_EQ(out.at("gift_card_id").dump(), "3.0");
    EXPECT_EQ(out.at("custom_fields"), Json::array());
    EXPECT_EQ(out.at("set_products"), Json::array());
    EXPECT_FALSE(out.contains("measurement_unit"));
    // Keys the record has no place for, here parent_id and supplier_ids, do not fail the read and
    // are gone on writing.
    EXPECT_FALSE(out.contains("parent_id"));
    EXPECT_FALSE(out.contains("supplier_ids"));
    const Json stock = out.at("shop_measurement_values").at(0);
    EXPECT_EQ(stock.at("total_measurement_value").dump(), "4");
    EXPECT_EQ(stock.at("total_supply_sum").dump(), "4.25");
    EXPECT_EQ(stock.at("total_active_supply_sum").dump(), "-12");
    // 1e21 is a whole number but exceeds the 64-bit integer range (about 1.8e19 even unsigned), so
    // it has to stay a float.
    EXPECT_TRUE(stock.at("total_retail_sum").is_number_float());
    EXPECT_TRUE(stock.at("total_sold_measurement_value").is_null());
    EXPECT_EQ(keysOf(stock).size(), 25u);

    // An empty product writes 20 keys, all null, and leaves out the five structured ones listed
    // below.
    const Json empty = ProductDto::fromJson(Json::object()).toJson();
    EXPECT_EQ(keysOf(empty).size(), 20u);
    for (const auto& [key, value] : empty.items()) EXPECT_TRUE(value.is_null()) << key;
    for (const char* key : {"measurement_unit", "shop_measurement_values", "shop_prices", "set_products", "custom_fields"}) {
        EXPECT_FALSE(empty.contains(key)) << key;
    }

    // An empty object still counts as a unit and writes its six keys in this order, whereas null
    // counts as no unit and drops the key.
    const Json unit = ProductDto::fromJson(parse(R"({"measurement_unit":{}})")).toJson().at("measurement_unit");
    EXPECT_EQ(keysOf(unit), (std::vector<std::string>{"id", "name", "company_id", "short_name", "precision", "is_default"}));
    EXPECT_FALSE(ProductDto::fromJson(parse(R"({"measurement_unit":null})")).toJson().contains("measurement_unit"));
}

// Builds an upload order whose debt always has its ids filled in. Only the customer and the amount
// vary, so a missing debt in the output can be traced to one of those two.
OfflineOrderDto orderWithDebt(std::optional<QString> customer, std::optional<double> amount) {
    OfflineOrderDto o;
    o.orderId = "o1";
    o.customerId = std::move(customer);
    o.userId = "u1";
    o.debt.orderId = "o1";
    o.debt.amount = amount;
    o.debt.id = "debt1";
    return o;
}

// The debt is written when the order has a non-empty customer and the debt has an amount; if
// either is missing the key is left out, not written as null.
TEST(OrderRecordsTest, TheUploadWritesTheDebtLastAndOnlyForACustomerWithAnAmount) {
    const Json with = orderWithDebt("c1", 5000.0).toJson();
    EXPECT_EQ(keysOf(with).back(), "debt");
    // created_by takes its id from the order's userId, "u1", which the debt itself does not hold.
    EXPECT_EQ(with.at("debt").dump(),
              R"({"order_id":"o1","amount":5000.0,"comment":null,"repayment_date":null,"id":"debt1","created_by":{"id":"u1"}})");
    // QString() gives an optional that is set but holds an empty text, so checking has_value()
    // alone would not cover the second case.
    const std::vector<std::pair<const char*, OfflineOrderDto>> without = {
        {"no customer", orderWithDebt(std::nullopt, 5000.0)},
        {"an empty customer", orderWithDebt(QString(), 5000.0)},
        {"no amount", orderWithDebt("c1", std::nullopt)},
    };
    for (const auto& [name, order] : without) {
        SCOPED_TRACE(name);
        const Json j = order.toJson();
        EXPECT_FALSE(j.contains("debt"));
        EXPECT_FALSE(j.contains("order_items"));
        EXPECT_FALSE(j.contains("order_payments"));
        // skip_fields_validation was not filled in by the builder, yet the object is still written
        // with its eight keys.
        EXPECT_EQ(keysOf(j.at("skip_fields_validation")).size(), 8u);
    }

    OfflineOrderItemDto line;
    line.id = "l1";
    const Json l = line.toJson();
    EXPECT_FALSE(l.contains("sellers"));
    EXPECT_TRUE(l.at("marking_codes").is_null());
    // The braces fill the members in declaration order, seller id and then name; swapping those
    // two members would still compile and exchange the values.
    line.sellers = QList<OfflineOrderSellerDto>{OfflineOrderSellerDto{"s1", "Bo"}};
    EXPECT_EQ(line.toJson().at("sellers").dump(), R"([{"seller_id":"s1","name":"Bo"}])");
}

// An unknown type, even a number, reads as no type instead of failing the answer, unlike the
// strict fields in the first test. Matching is exact, so "FAIL" does not count as fail.
TEST(OrderRecordsTest, TheUploadVerdictReadsOnlyTheKnownTypesAndTheCapitalErrorsKey) {
    const std::vector<std::pair<const char*, std::optional<CreateOfflineOrderType>>> types = {
        {R"("success")", CreateOfflineOrderType::success},
        {R"("fail")", CreateOfflineOrderType::fail},
        {R"("FAIL")", std::nullopt},
        {R"(5)", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto& [text, expected] : types) {
        SCOPED_TRACE(text);
        // The text already holds its own JSON quotes and is pasted in raw, so "fail" in quotes
        // ends the body as "type":"fail"}]}}, while 5 and null go in bare.
        const std::string body = std::string(R"({"data":{"orders":[{"order_id":"o1","type":)") + text + "}]}}";
        EXPECT_EQ(CreateOfflineOrdersResponse::fromJson(Json::parse(body)).data->orders->first().type, expected);
    }
    // The order carries both "errors" and "Errors". The single error found below has code 20048,
    // not 1, which shows that the lower-case list is ignored.
    const auto answer = CreateOfflineOrdersResponse::fromJson(parse(R"({"status_code":200.7,"data":{"orders":[
        {"errors":[{"error_code":1}],"Errors":[{"error_code":20048.0,"message":"shift closed","data":[{"product_id":"p1"}]}]}]}})"));
    EXPECT_EQ(answer.statusCode, 200);
    const auto& errors = *answer.data->orders->first().errors;
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().errorCode, 20048);
    // An error's data stays raw JSON, so its structure is not checked on reading.
    EXPECT_EQ(errors.first().data, parse(R"([{"product_id":"p1"}])"));
    EXPECT_EQ(answer.toJson().at("data").at("orders").at(0).at("type"), Json(nullptr));
    EXPECT_FALSE(CreateOfflineOrdersResponse::fromJson(parse(R"({"message":"ok"})")).data);
    EXPECT_EQ(value_detail::textOf(CreateOfflineOrderType::fail), QStringLiteral("CreateOfflineOrderType.fail"));
}

// Each body goes through two functions: one gives the whole answer, the other the verdict for
// order o1. Neither may throw on a bad body; both report it as an empty optional.
TEST(OrderRecordsTest, AnErrorBodyGivesAVerdictOnlyWhenItNamesTheUploadedOrder) {
    const QByteArray object = R"({"data":{"orders":[{"order_id":"o1","type":"fail"}]}})";
    // Dumping a Json string adds outer quotes and escapes the inner ones, giving a body that is a
    // JSON text which itself contains the JSON object.
    const QByteArray quoted = QByteArray::fromStdString(Json(object.toStdString()).dump());
    struct Case {
        const char* name;
        QByteArray body;
        // Whether the body can be read as an answer at all. "[]" is valid JSON but not an object,
        // so it is false there.
        bool reads;
        // Whether a verdict for o1 comes out. It needs a readable answer, a matching order id and
        // a known type, so it can be false while reads is true.
        bool verdict;
    };
    const std::vector<Case> cases = {
        {"an object", object, true, true},
        {"a text holding the object", quoted, true, true},
        {"another order", R"({"data":{"orders":[{"order_id":"o2","type":"fail"}]}})", true, false},
        {"no type", R"({"data":{"orders":[{"order_id":"o1"}]}})", true, false},
        {"no orders", R"({"message":"bad"})", true, false},
        {"a broken field", R"({"data":{"orders":[{"order_id":1,"type":"fail"}]}})", false, false},
        {"plain text", "Internal Server Error", false, false},
        {"a list", "[]", false, false},
        {"empty", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(offlineOrdersAnswerFromErrorBody(c.body).has_value(), c.reads);
        EXPECT_EQ(offlineOrderVerdictFromErrorBody(c.body, "o1").has_value(), c.verdict);
    }
}

// Unset fields are written as null instead of being left out, and comparing whole dumps pins both
// the key order and the spelling, such as isGiftCard among snake-case keys.
TEST(OrderRecordsTest, EditAndPrecheckBodiesWriteEveryKeyInOrder) {
    EditOrderPaymentsDto payment;
    payment.companyPaymentTypeId = "cash";
    payment.id = "pay1";
    payment.isGiftCard = false;
    payment.paidAmount = 100.0;
    payment.returnedAmount = 0.0;
    EditOrderRequest edit;
    // A seller given as an empty text stays in the list and is written as "".
    edit.sellers = QList<QString>{QString()};
    edit.orderPayments.push_back(payment);
    edit.withCashback = 0.0;
    EXPECT_EQ(edit.toJson().dump(),
              R"({"cashbox_id":null,"comment":null,"created_at":null,"customer_id":null,"sellers":[""],"order_payments":[)"
              R"({"company_payment_type_id":"cash","id":"pay1","isGiftCard":false,"paid_amount":100.0,"returned_amount":0.0,)"
              R"("name":null,"company_payment_type":{"name":null}}],"user_id":null,"with_cashback":0.0,"last_update":null})");
    edit.orderPayments.clear();
    // A default QString is null in Qt's terms, but once set it is written as "", not as null.
    edit.lastUpdate = QString();
    EXPECT_EQ(edit.toJson().at("order_payments"), Json::array());
    EXPECT_EQ(edit.toJson().at("last_update"), Json(""));

    OrderPrecheckRequest precheck;
    precheck.params.withCashback = 2500.0;
    EXPECT_EQ(precheck.toJson().dump(),
              R"({"params":{"payments":[],"with_cashback":2500.0,"skip_ofd":null,"without_cashback":null,"comment":null}})");
}

}  // namespace
}  // namespace tovix::test
