// The QR payment's precheck against the demo server: a sale made here is registered on the
// server before it is prechecked, an order missing from the store sends nothing, a debt
// without a customer is refused before anything goes out, and a server that does not answer
// in time makes the precheck unavailable, and a sale paid otherwise before the late answer of its
// registration takes its goods once.

#include "app/di/outbound_payment_gateway.h"
#include "features/sync_engine/demo_server_client.h"
#include "features/sync_engine/outbound_fixture.h"

#include "coro_test.h"
#include "stock_holds_probe.h"
#include "core/local_source/key_value_backend.h"
#include "core/network/error/error_model.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "features/payment/data/make_payment_repositories.h"
#include "features/sale/data/datasources/sale_db_client.h"
#include "features/sync_engine/data/mappers/offline_order_request.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "tovix_client/orders/orders_api_client.h"

#include <gtest/gtest.h>

#include <map>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;

class PrecheckDemoTest : public OutboundDbTest {
protected:
    void SetUp() override {
        OutboundDbTest::SetUp();
        server = startDemoServer();
        ordersApi = std::make_shared<api::orders::OrdersApiClientImpl>(demoHttpClient(demoAccessToken(*server), 20s), server->baseUrl() + "/api",
                                                                       api::apiParseErrorLogger());
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{{"deviceID", "desk-7"}});
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        settings = runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        payments = std::make_shared<payment::MakePaymentDbClient>(db, settings, nullptr, std::make_shared<sale::SystemSaleClock>());
        tovixPay.id = QString::fromStdString(server->store().paymentTypes.front().value("id", std::string()));
        tovixPay.paymentTypeId = kTovixPayPaymentTypeId;
    }
    void TearDown() override {
        OutboundDbTest::TearDown();
        server.reset();
    }

    std::unique_ptr<payment::MakePaymentRepositoryImpl> repository(std::chrono::milliseconds limit = payment::kPrecheckTimeLimit) {
        return std::make_unique<payment::MakePaymentRepositoryImpl>(payments, nullptr, ordersApi, settings, nullptr, limit);
    }
    // A new sale of one demo product, kept only in the local store as the sale page leaves it.
    OrderSnapshot freshSale(const QString& id, QString productId = {}, QString shopId = {}) {
        if (productId.isEmpty()) productId = QString::fromStdString(server->store().products.front()["id"].get<std::string>());
        auto sale = order(id, {line(id + "-1", productId, 1, 15000)});
        if (!shopId.isEmpty()) sale.orderDetail->shopId = shopId;
        sale.isPaid = false;
        sale.orderDetail->totalPrice = 15000;
        runTask(orders->put(sale));
        return sale;
    }
    payment::PrecheckRequest qrPayment(const QString& orderId, double amount) {
        payment::PrecheckRequest r;
        r.orderId = orderId;
        r.payments.put(tovixPay, amount);
        r.skipOfd = true;
        return r;
    }
    int uploadsOf(const QString& id) { return server->store().orderUploadCounts.value(id); }
    // What the order holds over the server's pages, all its products together.
    double heldFor(const QString& orderId) { return test::stockHeldFor(*db, orderId); }

    std::unique_ptr<demo::DemoServer> server;
    std::shared_ptr<api::orders::OrdersApiClient> ordersApi;
    std::shared_ptr<LocalStorage> settings;
    std::shared_ptr<payment::MakePaymentDbClient> payments;
    PaymentTypeEntity tovixPay;
};

// The precheck ran out of time before the registration's answer came, and the cashier took cash;
// then the answer comes. The server counts its copy, then the paid upload in its place; the till's
// stock of the product shows the sale taken once over every page the server sends meanwhile.
TEST_F(PrecheckDemoTest, ASalePaidInCashBeforeItsLateRegistrationAnswerTakesItsGoodsOnce) {
    std::string productId, shopId;
    for (const auto& p : server->store().products) {
        const auto& stocks = p.value("shop_measurement_values", demo::Json::array());
        if (p.value("product_type_id", std::string()) == kProductTypeProduct && stocks.is_array() && !stocks.empty()) {
            productId = p["id"].get<std::string>();
            shopId = stocks.front()["shop_id"].get<std::string>();
            break;
        }
    }
    ASSERT_FALSE(productId.empty());
    const QString product = QString::fromStdString(productId), shop = QString::fromStdString(shopId);
    const auto onServer = [&] {
        for (const auto& p : server->store().products) {
            if (p["id"] != productId) continue;
            for (const auto& st : p["shop_measurement_values"]) {
                if (st["shop_id"] == shopId) return st["total_active_measurement_value"].get<double>();
            }
        }
        return -1.0;
    };
    // A page of the product as the server has it now.
    const auto serverPage = [&] {
        ProductSnapshot p = test::product(product, true);
        p.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
        ProductShopStockTableData stock;
        stock.productId = product;
        stock.shopId = shop;
        stock.totalActiveMeasurementValue = onServer();
        p.shopStocks = {stock};
        ASSERT_TRUE(runTask(products->addBulk({p}, QDateTime::currentMSecsSinceEpoch())));
    };
    const auto onTill = [&] {
        const auto p = runTask(products->get(product));
        return p && !p->shopStocks.isEmpty() ? p->shopStocks.front().totalActiveMeasurementValue.value_or(-1) : -1;
    };
    serverPage();
    const double before = onTill();
    ASSERT_GT(before, 1);

    freshSale("late-cash", product, shop);
    server->faults().addDelay({QStringLiteral("/api/v2/order-offline"), 1s, 1});
    EXPECT_THROW(runTask(repository(200ms)->precheckOrder(qrPayment("late-cash", 15000)), 30s), payment::OrderPrecheckUnavailable);

    auto intents = std::make_shared<app::OutboundPaymentIntentGateway>(factory, sessionValues());
    payment::MakePaymentDbClient paying(db, settings, intents, std::make_shared<sale::SystemSaleClock>());
    payment::MakePaymentRequest cash;
    cash.orderId = QStringLiteral("late-cash");
    cash.orderType = QStringLiteral("SALE");
    PaymentTypeEntity cashType;
    cashType.id = QStringLiteral("cash");
    cashType.isCashPaymentType = true;
    cash.payments.put(cashType, 15000);
    ASSERT_TRUE(runTask(paying.makePayment(cash)));
    ASSERT_EQ(onTill(), before - 1);

    ASSERT_TRUE(waitUntil([&] { return uploadsOf("late-cash") == 1; }, 10s));
    ASSERT_EQ(onServer(), before - 1) << "the server counts its copy";
    // The payment's hold goes once the late answer is in: the copy has the goods off already.
    EXPECT_TRUE(waitUntil([&] { return heldFor("late-cash") == 0; }, 10s));
    serverPage();
    EXPECT_EQ(onTill(), before - 1) << "over a page that counts the copy";

    // The paid upload replaces the copy; its acknowledgement lets the page's figure stand.
    const auto paid = runTask(orders->get(QStringLiteral("late-cash")));
    ASSERT_TRUE(paid);
    runTask(ordersApi->orderOffline(QStringLiteral("HTTP"), offlineOrderRequest(*paid, true, QStringLiteral("desk-7"))), 30s);
    ASSERT_EQ(onServer(), before - 1);
    serverPage();
    EXPECT_EQ(onTill(), before - 1) << "over a page asked before the acknowledgement";
    auto op = byKey(OutboundDeduplicationKeys::orderCreate(QStringLiteral("late-cash")));
    ASSERT_TRUE(op);
    op->status = OutboundOperationStatus::succeeded;
    op->completedAtMs = QDateTime::currentMSecsSinceEpoch() - 1;
    saveOp(*op);
    serverPage();
    EXPECT_EQ(onTill(), before - 1) << "over a page asked after it";
    EXPECT_EQ(heldFor("late-cash"), 0);
}

TEST_F(PrecheckDemoTest, AFreshSaleIsRegisteredAndPassesItsPrecheck) {
    freshSale("qr-1");
    ASSERT_EQ(uploadsOf("qr-1"), 0);
    const auto answer = runTask(repository()->precheckOrder(qrPayment("qr-1", 15000)), 30s);
    EXPECT_EQ(answer, std::nullopt) << "the server prechecked the order it was given";
    EXPECT_EQ(uploadsOf("qr-1"), 1);
    bool held = false;
    for (const auto& o : server->store().orders) held = held || o.value("id", std::string()) == "qr-1";
    EXPECT_TRUE(held);
    // The server counts the unpaid copy's line in its stock; the till's pages give it back.
    EXPECT_EQ(heldFor("qr-1"), 1);
}

TEST_F(PrecheckDemoTest, NothingIsSentForAMissingOrderOrADebtWithoutACustomer) {
    const int before = server->requestCount();
    EXPECT_THROW(runTask(repository()->precheckOrder(qrPayment("absent", 15000)), 30s), payment::OrderPrecheckUnavailable);

    auto owing = freshSale("debt-1");
    owing.debt = OrderDebtRecord{};
    owing.debt->amount = 5000;
    runTask(orders->put(owing));
    EXPECT_THROW(runTask(repository()->precheckOrder(qrPayment("debt-1", 10000)), 30s), net::OrderDebtWithoutCustomer);
    EXPECT_EQ(server->requestCount(), before);
}

TEST_F(PrecheckDemoTest, AServerThatDoesNotAnswerInTimeMakesThePrecheckUnavailable) {
    freshSale("slow-1");
    server->faults().addDelay({QStringLiteral("/api/v1/order-precheck/*"), 1s, 1});
    EXPECT_THROW(runTask(repository(200ms)->precheckOrder(qrPayment("slow-1", 15000)), 30s), payment::OrderPrecheckUnavailable);
    EXPECT_EQ(uploadsOf("slow-1"), 1) << "the registration went through before the precheck ran out";
    EXPECT_EQ(heldFor("slow-1"), 1);

    freshSale("slow-2");
    server->faults().addDelay({QStringLiteral("/api/v2/order-offline"), 1s, 1});
    EXPECT_THROW(runTask(repository(200ms)->precheckOrder(qrPayment("slow-2", 15000)), 30s), payment::OrderPrecheckUnavailable);
    // The late answers still come; the requests end before the clients go. The server took the
    // copy it answered for late: its lines are held over the server's pages as the timely one's.
    pumpEvents(1500ms);
    EXPECT_EQ(uploadsOf("slow-2"), 1);
    EXPECT_TRUE(waitUntil([&] { return heldFor("slow-2") == 1; }, 5s)) << "a late registration is noted too";
}

}  // namespace
}  // namespace tovix::test
