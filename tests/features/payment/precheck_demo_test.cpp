// The QR payment's precheck against the demo server: a sale made here is registered on the
// server before it is prechecked, an order missing from the store sends nothing, a debt
// without a customer is refused before anything goes out, and a server that does not answer
// in time makes the precheck unavailable.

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
        tovixPay.paymentTypeId = payment::kTovixPayTypeId;
    }
    void TearDown() override {
        OutboundDbTest::TearDown();
        server.reset();
    }

    std::unique_ptr<payment::MakePaymentRepositoryImpl> repository(std::chrono::milliseconds limit = payment::kPrecheckTimeLimit) {
        return std::make_unique<payment::MakePaymentRepositoryImpl>(payments, nullptr, ordersApi, settings, nullptr, limit);
    }
    // A new sale of one demo product, kept only in the local store as the sale page leaves it.
    OrderSnapshot freshSale(const QString& id) {
        auto sale = order(id, {line(id + "-1", QString::fromStdString(server->store().products.front()["id"].get<std::string>()), 1, 15000)});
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
