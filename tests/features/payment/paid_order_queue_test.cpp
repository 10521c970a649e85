// The paid-order write through the outbound intents against a real database file: the paid
// order lands with its order-create operation (and the fiscal-log upload of a fiscalised order)
// or, when any later step of the write fails, with neither.

#include "app/di/outbound_payment_gateway.h"
#include "features/payment/data/make_payment_db_client.h"
#include "features/sale/sale_store_fixture.h"
#include "payment_fakes.h"

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/network/error/error_model.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::payment::test {
namespace {

using tovix::test::runTask;
namespace Keys = OutboundDeduplicationKeys;

class PaidOrderQueueTest : public sale::test::SaleStoreTest {
protected:
    void SetUp() override {
        SaleStoreTest::SetUp();
        auto factory = std::make_shared<OutboundIntentFactory>([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC); },
                                                               [this] { return QStringLiteral("op-%1").arg(++ids); });
        OutboundSessionValues session;
        session.deviceId = [] { return QStringLiteral("dev-1"); };
        payments = std::make_shared<MakePaymentDbClient>(db, storage, std::make_shared<app::OutboundPaymentIntentGateway>(factory, session), clock);
    }
    void TearDown() override {
        payments.reset();
        SaleStoreTest::TearDown();
    }
    std::optional<OutboundOperationRecord> queued(const QString& key) {
        auto body = [key](sql::Session& s) { return OutboundOperationDao::getByDeduplicationKey(s, key); };
        return runTask(db->run(std::move(body)));
    }
    MakePaymentRequest paidInCash(const QString& orderId, double amount) {
        MakePaymentRequest r;
        r.orderId = orderId;
        r.orderType = QStringLiteral("SALE");
        r.payments.put(cash(), amount);
        return r;
    }

    std::shared_ptr<MakePaymentDbClient> payments;
    int ids = 0;
};

TEST_F(PaidOrderQueueTest, APaidOrderIsQueuedWithItsFiscalLogInTheSameWrite) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    write(openOrder(QStringLiteral("plain"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 2)}));
    write(openOrder(QStringLiteral("fiscal"), {line(QStringLiteral("l2"), QStringLiteral("p1"), 100, 1)}));

    ASSERT_TRUE(runTask(payments->makePayment(paidInCash(QStringLiteral("plain"), 200))));
    auto fiscal = paidInCash(QStringLiteral("fiscal"), 100);
    fiscal.eposInfo = EposInfoEntity{QStringLiteral("https://qr/1"), QStringLiteral("FS1"), QStringLiteral("T1"), QStringLiteral("7"),
                                     QStringLiteral("2026-03-01 10:00:00")};
    ASSERT_TRUE(runTask(payments->makePayment(fiscal)));

    const auto plain = queued(Keys::orderCreate(QStringLiteral("plain")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind, OutboundOperationKind::orderCreate);
    EXPECT_EQ(plain->companyId, QStringLiteral("c1"));
    EXPECT_EQ(plain->deviceId, QStringLiteral("dev-1"));
    EXPECT_EQ(plain->status, OutboundOperationStatus::pending);
    EXPECT_EQ(plain->flags.skipOfd, true);
    EXPECT_FALSE(queued(Keys::eposLogUpload(QStringLiteral("plain"))));

    const auto create = queued(Keys::orderCreate(QStringLiteral("fiscal")));
    const auto log = queued(Keys::eposLogUpload(QStringLiteral("fiscal")));
    ASSERT_TRUE(create);
    ASSERT_TRUE(log);
    EXPECT_EQ(create->flags.skipOfd, false);
    const bool createWaitsForLog = std::any_of(create->dependencies.begin(), create->dependencies.end(),
                                               [&](const OutboundDependencyRecord& d) { return d.asOperation() && d.asOperation()->operationId == log->operationId; });
    EXPECT_TRUE(createWaitsForLog);

    EXPECT_EQ(read(QStringLiteral("plain"))->isPaid, true);
    EXPECT_EQ(read(QStringLiteral("plain"))->createdOffline, true);
    // A second payment of the paid order queues nothing more.
    EXPECT_FALSE(runTask(payments->makePayment(paidInCash(QStringLiteral("plain"), 200))));
    EXPECT_EQ(queued(Keys::orderCreate(QStringLiteral("plain")))->operationId, plain->operationId);
}

TEST_F(PaidOrderQueueTest, AFailedStockWriteQueuesNothing) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    write(openOrder(QStringLiteral("o1"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 2)}));
    auto trigger = [](sql::Session& s) {
        s.exec("CREATE TRIGGER fail_stock BEFORE INSERT ON product_shop_stocks BEGIN SELECT RAISE(ABORT, 'disk'); END; "
               "CREATE TRIGGER fail_stock_update BEFORE UPDATE ON product_shop_stocks BEGIN SELECT RAISE(ABORT, 'disk'); END");
    };
    runTask(db->run(std::move(trigger)));

    EXPECT_THROW(runTask(payments->makePayment(paidInCash(QStringLiteral("o1"), 200))), net::DbException);
    EXPECT_FALSE(queued(Keys::orderCreate(QStringLiteral("o1"))));
    EXPECT_NE(read(QStringLiteral("o1"))->isPaid, true);
}

}  // namespace
}  // namespace tovix::payment::test
