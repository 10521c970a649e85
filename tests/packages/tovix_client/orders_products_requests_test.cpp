/*
 * Checks the order and product clients from both sides: the exact requests they send and what they
 * make of the answers. A table pairs each call with the method, target and body it must produce,
 * and one loop runs the table against the fixture's recording server. The other tests cover empty
 * ids, decoding into records, and the split between HTTP errors and logged decode errors. Recorded
 * requests pile up on the server, so they are cleared before each table entry, and `answer` must
 * be set before the call that reads it.
 */
#include "api_fixture.h"

#include "log_capture.h"

#include <functional>

namespace tovix::test {
namespace {

using namespace tovix::api;

// Each entry holds a name, the call, the method, the target without its "/api" prefix, and the
// body, where nullptr means that the request must have none. Bodies are compared byte for byte, so
// key order, nulls and number format all count. The table is static, so the returned reference
// stays valid.
const std::vector<RequestCase>& ordersProductsRequestCases() {
    static const std::vector<RequestCase> cases = {
        {"orderOffline",
         [](ApiClients& c) -> QCoro::Task<void> {
             // Fields left unset are still sent, as null, and skip_fields_validation goes out as a
             // whole object of nulls. Adding or reordering a field in the record therefore changes
             // the expected text.
             orders::OfflineOrderDto order;
             order.orderId = "o1";
             order.customerId = "c1";
             // The user id shows up twice in the body: as user_id and as the id in the debt's
             // created_by, which is not set here.
             order.userId = "u1";
             // The amount is floating point and keeps its decimal part in the text, 5000.0 and not
             // 5000.
             order.debt.amount = 5000.0;
             // Set explicitly to an empty list, which is written as [] and not as null.
             order.orderItems = QList<orders::OfflineOrderItemDto>{};
             orders::OfflineOrderRequest r;
             r.orders.push_back(order);
             r.macAddress = "dev1";
             // The first argument becomes the value of the Tovix-Response-Channel query parameter.
             co_await c.orders->orderOffline("HTTP", r);
         },
         "POST", "/v2/order-offline?Tovix-Response-Channel=HTTP",
         R"({"orders":[{"order_id":"o1","order_number":null,"order_type":null,"created_at":null,"customer_id":"c1","deleted":null,)"
         R"("return_order_id":null,"cashbox_id":null,"order_items":[],"total_price":null,"shop_id":null,"user_id":"u1",)"
         R"("with_cashback":null,"sold_at":null,"skip_fields_validation":{"measurement_value":null,"price":null,"archive":null,)"
         R"("seller_access_to_shop":null,"deleted_user":null,"deleted_customer":null,"deleted_company_payment_type":null,)"
         R"("finished_draft":null},"future_time":null,"park_status":null,"comment":null,"parent_id":null,"cashbox_history_id":null,)"
         R"("skip_ofd":null,"debt":{"order_id":null,"amount":5000.0,"comment":null,"repayment_date":null,"id":null,)"
         R"("created_by":{"id":"u1"}}}],"mac_address":"dev1"})"},
        {"editOrder",
         [](ApiClients& c) -> QCoro::Task<void> {
             // This call takes free-form JSON and sends it as given, so no null fields are filled
             // in around the comment.
             Json body = Json::object();
             body["comment"] = "x";
             // In a path a space becomes %20, not the "+" used in queries, and the slash becomes
             // %2F so that the id stays one segment.
             co_await c.orders->editOrder("o 1/2", body);
         },
         "PUT",
         "/v2/order/o%201%2F2", R"({"comment":"x"})"},
        {"deleteOrder", [](ApiClients& c) -> QCoro::Task<void> { co_await c.orders->deleteOrder("o1"); }, "DELETE", "/v2/order/o1",
         nullptr},
        {"orderPrecheck",
         [](ApiClients& c) -> QCoro::Task<void> {
             orders::OrderPrecheckPaymentRequest p;
             p.companyPaymentTypeId = "cash";
             // A negative amount is passed on with its sign and fraction unchanged.
             p.paidAmount = -1500.5;
             p.returnedAmount = 0.0;
             orders::OrderPrecheckRequest r;
             r.params.payments.push_back(p);
             // Zero and false are real values and are sent as 0.0 and false. The comment, which is
             // never set, is the one field that goes out as null.
             r.params.withCashback = 0.0;
             r.params.skipOfd = false;
             r.params.withoutCashback = true;
             co_await c.orders->orderPrecheck("o1", r);
         },
         "POST", "/v1/order-precheck/o1",
         R"({"params":{"payments":[{"company_payment_type_id":"cash","paid_amount":-1500.5,"returned_amount":0.0}],)"
         R"("with_cashback":0.0,"skip_ofd":false,"without_cashback":true,"comment":null}})"},
        {"searchOrders without dates",
         [](ApiClients& c) -> QCoro::Task<void> {
             // The three absent dates vanish from the query, names included, so with_deleted
             // follows limit directly.
             co_await c.orders->searchOrders("c1", 2, 100, std::nullopt, std::nullopt, std::nullopt, "true");
         },
         "GET", "/v3/order-search?company_id=c1&page=2&limit=100&with_deleted=true", nullptr},
        {"searchOrders",
         [](ApiClients& c) -> QCoro::Task<void> {
             // With the dates present, they sit between limit and with_deleted. The time in the
             // last one is encoded as 10%3A00%3A00, after a "+" for the space.
             co_await c.orders->searchOrders("c1", 1, 50, "2024-01-01", "2024-01-31", "2024-01-02 10:00:00", "true");
         },
         "GET",
         "/v3/order-search?company_id=c1&page=1&limit=50&start_date=2024-01-01&end_date=2024-01-31&last_update=2024-01-02+10%3A00%3A00"
         "&with_deleted=true",
         nullptr},
        {"getOrdersCache", [](ApiClients& c) -> QCoro::Task<void> { co_await c.orders->getOrdersCache(); }, "GET",
         "/v2/order-by-date-with-items/cache", nullptr},
        {"getOrderPrefix", [](ApiClients& c) -> QCoro::Task<void> { co_await c.orders->getOrderPrefix("dev 1"); }, "GET",
         "/v1/order-number-prefix/dev%201", nullptr},
        {"getGs1Snapshot", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getGs1Snapshot(std::nullopt); }, "GET",
         "/v2/gs1-snapshot", nullptr},
        {"getGs1Snapshot of a version", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getGs1Snapshot(7); }, "GET",
         "/v2/gs1-snapshot?version=7", nullptr},
        {"getProducts", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getProducts(1, 1, std::nullopt); }, "GET",
         "/v2/product-search?page=1&limit=1&with_archived=true&with_deleted=false", nullptr},
        {"getProducts delta",
         [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getProducts(3, 500, "2024-01-02 10:00:00", true); }, "GET",
         "/v2/product-search?page=3&limit=500&with_archived=true&last_update_date=2024-01-02+10%3A00%3A00&with_deleted=true", nullptr},
        {"getProductsByIds",
         [](ApiClients& c) -> QCoro::Task<void> {
             // Just the ids and the limit are set. Page 1 and the two true flags in the body are
             // the record's own defaults.
             products::ProductsByIdsRequest r;
             r.productIds = {"p1", "p2"};
             r.limit = 500;
             co_await c.products->getProductsByIds(r);
         },
         "POST", "/v2/product-search-with-filters",
         R"({"product_ids":["p1","p2"],"page":1,"limit":500,"with_deleted":true,"with_archived":true})"},
        {"getProductsCache", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getProductsCache(); }, "GET",
         "/v2/product-search/cache", nullptr},
        {"createProduct",
         [](ApiClients& c) -> QCoro::Task<void> {
             // The fields not set here show the defaults for a new product, which come in several
             // kinds: null, an empty string as for tax_tariff_id, an empty list as for images,
             // fixed flags, and a preset product_type_id. Changing one of them changes what is
             // sent for each product that leaves the field out.
             products::CreateProductRequest r;
             r.name = "Tea";
             // A Number made from an integer is written without a decimal part, 12000, unlike the
             // debt amount in the offline order.
             r.supplyPrice = Number(12000);
             r.isScalable = true;
             r.scalePlu = 7;
             co_await c.products->createProduct(r);
         },
         "POST", "/v2/product?Tovix-Response-Channel=HTTP",
         R"({"name":"Tea","sku":null,"barcode":null,"company_id":null,"measurement_unit_id":null,"measurement_type":"",)"
         R"("product_type_id":"69e939aa-9b8f-46a9-b605-8b2675475b7b","supply_price":12000,"retail_price":null,"profit_margin":null,)"
         R"("free_price":null,"is_marked":false,"is_auto_delivery":true,"is_auto_tax":true,"is_divisible":false,"is_variative":false,)"
         R"("is_scalable":true,"has_expiration_date":false,"max_modificators_count":0,"required_modificators_count":0,"brand_id":null,)"
         R"("supplier_ids":null,"category_ids":null,"description":null,"tax_tariff_id":"","stocktaking_id":"","delivery_tariff_id":null,)"
         R"("scale_plu":7,"additional_barcodes":[],"images":[],"packages":[],"product_modificators":[],"related_product_ids":[],)"
         R"("selected_attributes":[],"variants":[],"product_custom_fields":[],"shop_prices":[],"shop_free_prices":[],"shipments":[],)"
         R"("shop_measurement_values":[]})"},
        {"updateProduct",
         [](ApiClients& c) -> QCoro::Task<void> {
             // The defaults differ from those for creating a product: is_marked, is_variative and
             // has_expiration_date are null here instead of false, and profit_margin is 0 instead
             // of null. The two records cannot stand in for each other.
             products::UpdateProductRequest r;
             r.id = "p/1";
             // The id is sent twice: encoded in the path as p%2F1 and unchanged in the body as
             // p/1.
             co_await c.products->updateProduct("p/1", r);
         },
         "PUT", "/v2/product/p%2F1",
         R"({"id":"p/1","stocktaking_id":null,"barcode":null,"brand_id":null,"category_ids":null,"company_id":null,)"
         R"("delivery_tariff_id":null,"description":null,"has_expiration_date":null,"is_auto_delivery":true,"is_auto_tax":true,)"
         R"("is_marked":null,"is_divisible":false,"is_variative":null,"free_price":null,"max_modificators_count":0,)"
         R"("measurement_type":null,"measurement_unit_id":null,"name":null,"product_type_id":null,"profit_margin":0,)"
         R"("required_modificators_count":0,"retail_price":null,"shipments":[],"sku":null,"supplier_ids":null,"supply_price":null,)"
         R"("tax_tariff_id":null})"},
        {"generatePluCodes", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->generatePluCodes(); }, "GET",
         "/v2/plu-codes/generate?count=1", nullptr},
        {"addAdditionalBarcode",
         [](ApiClients& c) -> QCoro::Task<void> {
             products::AddAdditionalBarcodeRequest r;
             r.productId = "p1";
             // The barcode is text and stays quoted in the body, although it consists of digits.
             r.barcode = "4780000000017";
             co_await c.products->addAdditionalBarcode(r);
         },
         "POST", "/v2/product/additional-barcode?Tovix-Response-Channel=HTTP", R"({"product_id":"p1","barcode":"4780000000017"})"},
        {"createBrand",
         [](ApiClients& c) -> QCoro::Task<void> {
             products::CreateOptionRequest r;
             // The ampersand needs no escaping in a JSON body, while in a query it would become
             // %26.
             r.name = "Acme & Sons";
             co_await c.products->createBrand(r);
         },
         "POST", "/v2/brand?Tovix-Response-Channel=HTTP", R"({"name":"Acme & Sons"})"},
        {"createSupplier",
         [](ApiClients& c) -> QCoro::Task<void> {
             // Suppliers use the same record as brands but another API version: they are created
             // under v1, while getSuppliers reads them from v2.
             products::CreateOptionRequest r;
             r.name = "North";
             co_await c.products->createSupplier(r);
         },
         "POST", "/v1/supplier?Tovix-Response-Channel=HTTP", R"({"name":"North"})"},
        {"getBrands", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getBrands(); }, "GET", "/v2/brand?limit=3000",
         nullptr},
        {"getSuppliers", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getSuppliers(); }, "GET",
         "/v2/supplier?page=1&limit=1000", nullptr},
        {"getProductCharacteristics", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getProductCharacteristics(); },
         "GET", "/v2/product-characteristic?limit=1000", nullptr},
        {"getProductCharacteristics with deleted",
         [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getProductCharacteristics(true); }, "GET",
         "/v2/product-characteristic?limit=1000&show_visible_when_deleted=true", nullptr},
        {"createProductCharacteristic",
         [](ApiClients& c) -> QCoro::Task<void> {
             products::CreateCharacteristicRequest r;
             // An empty string is sent as "" and not turned into null. The two true flags in the
             // body come from the record's defaults.
             r.companyId = "";
             r.name = "Colour";
             co_await c.products->createProductCharacteristic(r);
         },
         "POST", "/v2/product-characteristic?Tovix-Response-Channel=HTTP",
         R"({"company_id":"","name":"Colour","is_editable":true,"is_dynamic":true})"},
        {"getProductCustomFieldValues", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getProductCustomFieldValues("f 1"); },
         "GET", "/v2/product-custom-field-value?custom_field_id=f+1&limit=100", nullptr},
        {"getCategoryTree", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getCategoryTree("c1", 3); }, "GET",
         "/v2/category?limit=500&company_id=c1&page=3", nullptr},
        {"getMeasurementUnits", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getMeasurementUnits(); }, "GET",
         "/v2/measurement-unit", nullptr},
        {"getProductSetting", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->getProductSetting(); }, "GET",
         "/v2/product-setting", nullptr},
    };
    return cases;
}

using OrdersProductsRequestTest = ApiFixture;

TEST_F(OrdersProductsRequestTest, EveryOperationSendsItsExactRequest) {
    for (const auto& c : ordersProductsRequestCases()) {
        SCOPED_TRACE(c.name);
        // Drops the requests of the previous entry, so that the count below covers this call
        // alone.
        server.clearRequests();
        // The prepared answer need not suit each call's record type; failureOf catches the
        // resulting exception, so the loop goes on.
        failureOf(c.call(*clients));  // only the request matters here
        const auto sent = server.requests();
        // Has to be an ASSERT, because first() must not be called on an empty list. It also
        // rejects a call that sends a second request.
        ASSERT_EQ(sent.size(), 1);
        // Refers into `sent`, which therefore has to stay alive until the end of this pass.
        const RecordedRequest& r = sent.first();
        EXPECT_EQ(r.method, QString::fromLatin1(c.method));
        // The prefix belongs to the base address, so the table leaves it out.
        EXPECT_EQ(targetOf(r), QByteArray("/api") + c.target);
        // Entries without a body must send nothing at all, not even an empty object.
        if (c.body) {
            EXPECT_EQ(r.body, QByteArray(c.body));
            EXPECT_EQ(r.header("Content-Type"), "application/json");
        } else {
            EXPECT_TRUE(r.body.isEmpty());
        }
    }
}

TEST_F(OrdersProductsRequestTest, AnEmptyIdIsRefusedBeforeAnyRequest) {
    // These calls put the id into the path. With an empty one, deleteOrder would otherwise address
    // "/v2/order/" instead of a single order.
    const std::vector<std::pair<const char*, std::function<QCoro::Task<void>(ApiClients&)>>> calls = {
        {"editOrder", [](ApiClients& c) -> QCoro::Task<void> { co_await c.orders->editOrder("", Json::object()); }},
        {"deleteOrder", [](ApiClients& c) -> QCoro::Task<void> { co_await c.orders->deleteOrder(""); }},
        {"orderPrecheck", [](ApiClients& c) -> QCoro::Task<void> { co_await c.orders->orderPrecheck("", {}); }},
        {"getOrderPrefix", [](ApiClients& c) -> QCoro::Task<void> { co_await c.orders->getOrderPrefix(""); }},
        {"updateProduct", [](ApiClients& c) -> QCoro::Task<void> { co_await c.products->updateProduct("", {}); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        auto failure = failureOf(call(*clients));
        ASSERT_TRUE(failure);
        EXPECT_THROW(std::rethrow_exception(failure), ApiArgumentError);
    }
    // Gives a request that was started by mistake 50 ms to reach the server. Without this wait,
    // the check below could pass simply because it ran too early.
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(OrdersProductsRequestTest, AnswersAreDecodedIntoTheirRecords) {
    // The whole-number fields get fractions here on purpose. They are cut off and not rounded:
    // 12.9 becomes 12 and 3.7 becomes 3.
    answer = FakeResponse::json(Json::parse(R"({"count":12.9,"orders_sorted_by_date_list":[
        {"date":"2024-01-01","orders":[{"id":"o1","order_detail":{"id":"d1","shift_id":3.7}},{"id":"o2"}]},
        {"date":"2024-01-02","orders":[{"id":"o3"}]}]})"));
    const auto page = runTask(clients->orders->searchOrders("c1", 1, 100, std::nullopt, std::nullopt, std::nullopt, "true"));
    EXPECT_EQ(page.count, 12);
    // The list is optional, so it is checked before it is dereferenced; ASSERT ends the test here
    // if it is absent.
    ASSERT_TRUE(page.ordersSortedByDateList);
    ASSERT_EQ(page.ordersSortedByDateList->size(), 2);
    const auto& day = page.ordersSortedByDateList->first();
    ASSERT_TRUE(day.orders);
    ASSERT_EQ(day.orders->size(), 2);
    EXPECT_EQ(day.orders->first().orderDetail->shiftId, 3);
    EXPECT_EQ(page.ordersSortedByDateList->last().orders->first().id, QStringLiteral("o3"));

    // A missing list is no decode error: the field stays unset, which callers can tell apart from
    // an empty list.
    answer = FakeResponse::json(Json{{"count", 2}});
    EXPECT_FALSE(runTask(clients->orders->searchOrders("c1", 1, 100, std::nullopt, std::nullopt, std::nullopt, "true"))
                     .ordersSortedByDateList);

    // The sequence is cut in the same way, so 41.9 gives 41 and never the next number, 42.
    answer = FakeResponse::json(Json::parse(R"({"prefix":"AB","sequence":41.9,"mac_address":"dev1"})"));
    const auto prefix = runTask(clients->orders->getOrderPrefix("dev1"));
    EXPECT_EQ(prefix.prefix, QStringLiteral("AB"));
    EXPECT_EQ(prefix.sequence, 41);

    // The cache call decodes an object with a message, not a list of orders.
    answer = FakeResponse::json(Json::parse(R"({"message":"corr-7"})"));
    EXPECT_EQ(runTask(clients->orders->getOrdersCache()).message, QStringLiteral("corr-7"));

    // Truncation also holds inside list elements: 17.9 is read as PLU 17.
    answer = FakeResponse::json(Json::parse(R"({"products":[{"id":"p1","scale_plu":17.9}],"count":1})"));
    const auto products = runTask(clients->products->getProducts(1, 10, std::nullopt));
    ASSERT_TRUE(products.products);
    EXPECT_EQ(products.products->first().scalePlu, 17);
    EXPECT_EQ(products.count, 1);
}

TEST_F(OrdersProductsRequestTest, APrecheckAcceptsAnyAnswerBodyAndADecodeFailureIsLoggedAndRaised) {
    // The precheck does not decode its answer, so with status 200 even plain text counts as
    // success, and failureOf returns an empty pointer.
    answer = FakeResponse::text("not json at all", 200);
    EXPECT_FALSE(failureOf(clients->orders->orderPrecheck("o1", {})));

    // Starts after the precheck and lasts to the end of the test, so both counts below are totals
    // over the same log.
    LogCapture log;
    // The id is a number where text is expected. It is not converted, and the call fails with a
    // decode error.
    answer = FakeResponse::json(Json::parse(R"({"company_id":5})"));
    auto failure = failureOf(clients->orders->getOrderPrefix("dev1"));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), JsonReadError);
    EXPECT_EQ(log.count(QString::fromLatin1(kApiParseErrorMessage)), 1);

    // A refusal status reaches the caller as the HTTP client's error, unlogged.
    answer = FakeResponse::json(Json{{"message", "discount limit"}}, 422);
    // Ignoring the body does not mean ignoring the status: the call that accepted plain text above
    // fails on 422.
    failure = failureOf(clients->orders->orderPrecheck("o1", {}));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), net::HttpError);
    // Still one, the entry from the decode failure, so the refusal added none.
    EXPECT_EQ(log.count(QString::fromLatin1(kApiParseErrorMessage)), 1);
}

}  // namespace
}  // namespace tovix::test
