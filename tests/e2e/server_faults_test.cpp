// The main road when the server fails the first uploads: the engine backs off on its own clock,
// which the test moves forward instead of waiting, and the sale reaches the server once.

#include "main_road_fixture.h"

#include "app/di/injection.h"
#include "app/di/sale_bloc_factory.h"
#include "app/session/local_data_wiper.h"
#include "app/session/session_scope_controller_impl.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/network/api_urls.h"
#include "core/network/clients/api_dio_factory.h"
#include "core/network/contracts/network_contracts.h"
#include "core/services/session_scope_controller.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"
#include "features/shared/first_load_progress.h"
#include "features/sync_engine/domain/sync_clock.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <atomic>

namespace tovix::e2e {
namespace {

using test::runTask;
using test::waitUntil;
namespace Keys = OutboundDeduplicationKeys;

const QString kUploadPath = QStringLiteral("/api/v2/order-offline");

// The machine clock moved ahead by what the test advanced it.
class AdvancedClock : public sync::SyncClock {
public:
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc().addMSecs(aheadMs_.load()); }
    void advance(std::chrono::milliseconds by) { aheadMs_ += by.count(); }

private:
    std::atomic<qint64> aheadMs_{0};
};

class ServerFaults : public MainRoadTest {
protected:
    void SetUp() override {
        MainRoadTest::SetUp();
        if (HasFatalFailure()) return;
        // Sessions begun from here carry the test's clock in a scope over their own.
        auto clock = clock_;
        auto pushing = c.pushScope(QStringLiteral("test-session"), [clock](di::Container& s) {
            s.lazy<SessionScopeController>([clock](di::Container& c) {
                auto steps = app::SessionScopeControllerImpl::defaultSteps();
                steps.initScope = [clock](di::Container& c) -> QCoro::Task<void> {
                    auto session = app::initSessionScope(c);
                    co_await std::move(session);
                    auto clocking = c.pushScope(QStringLiteral("test-clock"), [clock](di::Container& s) {
                        s.lazy<sync::SyncClock>([clock](di::Container&) { return clock; });
                    });
                    co_await std::move(clocking);
                };
                return std::make_shared<app::SessionScopeControllerImpl>(c, c.get<app::LocalDataWiper>(), std::move(steps));
            });
        });
        runTask(std::move(pushing));
    }

    std::optional<OutboundOperationRecord> queued(const QString& key) {
        auto body = [key](sql::Session& s) { return OutboundOperationDao::getByDeduplicationKey(s, key); };
        return runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
    }

    // Every queued order operation has its order, and every such order has its lines.
    void expectLocalStoreConsistent() {
        auto body = [](sql::Session& s) {
            QStringList faults;
            const auto ids = OutboundOperationDao::getEntityIds(
                s, {OutboundOperationKind::orderCreate, OutboundOperationKind::eposLogUpload, OutboundOperationKind::orderEdit});
            for (const auto& id : ids) {
                const auto order = OrderDao::get(s, id);
                if (!order) faults << QStringLiteral("queued without its order: ") + id;
                else if (!order->orderDetail || order->orderDetail->orderItems.value_or(QList<OrderItemRecord>()).isEmpty())
                    faults << QStringLiteral("order without lines: ") + id;
            }
            return faults;
        };
        const QStringList faults = runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
    }

    // Runs a pass, then moves the engine's clock past any backoff, until the order is held or
    // the steps run out; answers whether the server holds it.
    bool uploadThroughBackoff(const QString& orderId, int steps) {
        for (int i = 0; i < steps; ++i) {
            runOutboundPass();
            if (!uploadedOrders(orderId).isEmpty()) return true;
            clock_->advance(std::chrono::hours(1));
        }
        return awaitUpload(orderId, 10s);
    }

    // Moves the engine's clock past any backoff and runs a pass until the operation settles.
    bool settleThroughBackoff(const QString& key, int steps) {
        for (int i = 0; i < steps; ++i) {
            clock_->advance(std::chrono::hours(1));
            runOutboundPass();
            if (queued(key)->status == OutboundOperationStatus::succeeded) return true;
        }
        return false;
    }

    int uploadFailuresLeft() {
        int left = 0;
        for (const auto& f : server->faults().toJson().value("failures", Json::array())) left += f.value("remaining", 0);
        return left;
    }

    QString paidSale(double cashShare) {
        const QList<Scan> scans = chooseScans(0);
        EXPECT_EQ(scans.size(), 3);
        auto bloc = app::makeSaleBloc(c);
        const QString orderId = sell(*bloc, scans);
        EXPECT_FALSE(orderId.isEmpty());
        const double total = bloc->state().order.totalPrice.value_or(0).toDouble();
        pay(*bloc, std::floor(total * cashShare), false);
        bloc->close();
        return orderId;
    }

    std::shared_ptr<AdvancedClock> clock_ = std::make_shared<AdvancedClock>();
};

TEST_F(ServerFaults, UploadsRefusedWithServerErrorsAreRetriedAfterTheBackoffAndKeptOnce) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());

    for (const int status : {500, 503}) {
        SCOPED_TRACE(status);
        server->faults().addFailure({kUploadPath, QStringLiteral("POST"), status, 3, QStringLiteral("the server is overloaded")});
        QString orderId;
        ASSERT_NO_FATAL_FAILURE(orderId = paidSale(0.5));
        // The first sends meet the error; the operation waits for its next attempt, not done.
        c.get<OutboundSyncEngine>()->wake(QStringLiteral("e2e"));
        ASSERT_TRUE(waitUntil([&] { return uploadFailuresLeft() < 3; }, 20s)) << "the engine sent the order";
        EXPECT_NE(queued(Keys::orderCreate(orderId))->status, OutboundOperationStatus::succeeded);
        EXPECT_TRUE(uploadedOrders(orderId).isEmpty());

        ASSERT_TRUE(uploadThroughBackoff(orderId, 8)) << "the order is uploaded once the server answers again";
        EXPECT_EQ(uploadFailuresLeft(), 0);
        EXPECT_TRUE(waitUntil([&] { return queued(Keys::orderCreate(orderId))->status == OutboundOperationStatus::succeeded; }, 20s));
        // Later passes send nothing again.
        clock_->advance(std::chrono::hours(1));
        runOutboundPass();
        EXPECT_EQ(uploadedOrders(orderId).size(), 1);
        server->faults().clear();
    }
    expectLocalStoreConsistent();
}

// The orders' search fails while the first download reads the orders' changes after their cache:
// the download ends on that failure, not as done, and its retry reads them and completes it.
TEST_F(ServerFaults, AFirstDownloadWhoseOrdersSearchFailsEndsOnTheFailureAndItsRetryCompletesIt) {
    server->faults().addFailure({QStringLiteral("/api/v3/order-search"), QStringLiteral("GET"), 503, 1000, QStringLiteral("the server is overloaded")});
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(startFirstDownloadToItsEnd());
    auto progress = c.get<FirstLoadProgress>();
    const auto failed = progress->status();
    EXPECT_FALSE(failed.isCompleted);
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.errorMessage, QStringLiteral("SYNC_OP_ORDERS_DELTA"));
    EXPECT_TRUE(failed.failureText.value_or(QString()).contains(QStringLiteral("503"))) << failed.failureText.value_or(QString()).toStdString();
    EXPECT_FALSE(runTask(c.get<sync::InboundSyncEngine>()->readInitialSyncCompleted()));

    server->faults().clear();
    progress->retry();
    EXPECT_TRUE(waitUntil([&] { return progress->status().isCompleted; }, 120s)) << progress->status().errorMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(runTask(c.get<sync::InboundSyncEngine>()->readInitialSyncCompleted()));
}

TEST_F(ServerFaults, AnUploadWhoseAnswerIsLateIsNotDuplicatedByTheRetries) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());

    // The server takes its time over the first sends while the engine is woken again and again.
    server->faults().addDelay({kUploadPath, 2500ms, 2});
    QString orderId;
    ASSERT_NO_FATAL_FAILURE(orderId = paidSale(0.25));
    for (int i = 0; i < 6; ++i) {
        clock_->advance(std::chrono::minutes(2));
        c.get<OutboundSyncEngine>()->wake(QStringLiteral("e2e"));
        // The wakes come at a pace while the server holds its answers: the time is the case.
        test::pumpEvents(500ms);
    }
    ASSERT_TRUE(uploadThroughBackoff(orderId, 8));
    EXPECT_TRUE(waitUntil([&] { return queued(Keys::orderCreate(orderId))->status == OutboundOperationStatus::succeeded; }, 30s));
    clock_->advance(std::chrono::hours(1));
    runOutboundPass();
    EXPECT_EQ(uploadedOrders(orderId).size(), 1) << "the server keeps the order once";
    expectLocalStoreConsistent();
}

TEST_F(ServerFaults, AnUploadTheClientGaveUpOnIsSentAgainAndKeptOnce) {
    // The upload client waits 2 s for an answer; the server holds its first answer three times
    // as long, after it has already taken the order in.
    ASSERT_NO_FATAL_FAILURE(shortenApiTimeouts(2s));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());

    server->faults().addDelay({kUploadPath, 6s, 1});
    QString orderId;
    ASSERT_NO_FATAL_FAILURE(orderId = paidSale(0.5));
    const QString key = Keys::orderCreate(orderId);
    c.get<OutboundSyncEngine>()->wake(QStringLiteral("e2e"));
    ASSERT_TRUE(waitUntil([&] { return server->store().orderUploadCounts.value(orderId) == 1; }, 15s)) << "the engine sent the order";

    // The client gave up before the answer came: the outcome is unknown, so the sale waits for
    // another send rather than being taken as delivered or refused.
    ASSERT_TRUE(waitUntil([&] { return queued(key)->lastErrorCode == QStringLiteral("timeout"); }, 10s))
        << "the send ended on the client's time-out";
    const auto waiting = queued(key);
    EXPECT_NE(waiting->status, OutboundOperationStatus::succeeded);
    EXPECT_NE(waiting->status, OutboundOperationStatus::failedPermanent);
    EXPECT_NE(waiting->status, OutboundOperationStatus::running);
    EXPECT_EQ(server->store().orderUploadCounts.value(orderId), 1) << "the time-out itself sends nothing again";

    ASSERT_TRUE(settleThroughBackoff(key, 6)) << "the order is sent again and the server's answer settles it";
    EXPECT_GE(server->store().orderUploadCounts.value(orderId), 2);
    const auto settled = queued(key);
    EXPECT_FALSE(settled->leaseOwner.has_value());
    EXPECT_GE(settled->attemptCount, 1);

    // The held answer of the first send comes too late for anyone; later passes send nothing.
    ASSERT_TRUE(waitUntil([&] { return server->heldAnswers(kUploadPath) == 0; }, 15s)) << "the first send's answer goes out";
    runOutboundPass();
    const int sends = server->store().orderUploadCounts.value(orderId);
    clock_->advance(std::chrono::hours(1));
    runOutboundPass();
    EXPECT_EQ(server->store().orderUploadCounts.value(orderId), sends);
    const QList<Json> held = uploadedOrders(orderId);
    ASSERT_EQ(held.size(), 1) << "the server keeps the order once";
    expectLocalStoreConsistent();
}

}  // namespace
}  // namespace tovix::e2e
