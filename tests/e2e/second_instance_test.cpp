// Two instances of the program on one data folder: the second starts while the server is away
// and both sync once it is back; the server gets the sale once.

#include "main_road_fixture.h"

#include "app/di/sale_bloc_factory.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/network/api_urls.h"
#include "core/services/session_scope_controller.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

namespace tovix::e2e {
namespace {

using test::runTask;
using test::waitUntil;
namespace Keys = OutboundDeduplicationKeys;

class SecondInstance : public MainRoadTest {
protected:
    void TearDown() override {
        if (other) {
            while (other->scopeCount() > 0) runTask(other->dropScope(other->topScopeName()), 30s);
            other.reset();
        }
        MainRoadTest::TearDown();
    }

    // The same composition as the first instance's, over the same home.
    void startOther() {
        other = std::make_unique<di::Container>();
        openRoot(*other);
        // No credential store on the test machine outlives an instance, so it signs in itself.
        ASSERT_NO_FATAL_FAILURE(signInOn(*other));
    }

    std::optional<OutboundOperationRecord> queued(di::Container& in, const QString& key) {
        auto body = [key](sql::Session& s) { return OutboundOperationDao::getByDeduplicationKey(s, key); };
        return runTask(in.get<TovixSqliteDatabase>()->run(std::move(body)));
    }

    static std::string describe(const std::optional<OutboundOperationRecord>& op) {
        if (!op) return "no operation";
        return QStringLiteral("status %1, attempts %2, lease %3 until %4, error %5 %6")
            .arg(op->status ? int(*op->status) : -1)
            .arg(op->attemptCount)
            .arg(op->leaseOwner.value_or(QString()))
            .arg(op->leaseUntilMs.value_or(0))
            .arg(op->lastErrorCode.value_or(QString()), op->lastErrorMessage.value_or(QString()))
            .toStdString();
    }

    std::unique_ptr<di::Container> other;
};

TEST_F(SecondInstance, BothInstancesSyncAfterReconnectingAndTheServerHoldsTheSaleOnce) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QList<Scan> scans = chooseScans(0);
    ASSERT_EQ(scans.size(), 3);

    // The second instance opens the same files and signs in; then both lose the server.
    ASSERT_NO_FATAL_FAILURE(startOther());
    auto bloc = app::makeSaleBloc(c);
    bloc->add(sale::GetUserSelfEvent{true});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getUserSelfStatus == SubmissionStatus::success; }, 30s));
    server->suspend();
    const QString orderId = sell(*bloc, scans);
    ASSERT_FALSE(orderId.isEmpty());
    const double total = bloc->state().order.totalPrice.value_or(0).toDouble();
    ASSERT_NO_FATAL_FAILURE(pay(*bloc, std::floor(total / 2), false));
    bloc->close();
    ASSERT_TRUE(queued(c, Keys::orderCreate(orderId)));

    ASSERT_TRUE(queued(*other, Keys::orderCreate(orderId))) << "the second instance sees the sale the first queued";

    ASSERT_TRUE(server->resume());
    auto first = c.get<OutboundSyncEngine>();
    auto second = other->get<OutboundSyncEngine>();
    ASSERT_TRUE(waitUntil(
        [&] {
            first->wake(QStringLiteral("e2e"));
            second->wake(QStringLiteral("e2e"));
            const auto op = queued(c, Keys::orderCreate(orderId));
            return op && op->status == OutboundOperationStatus::succeeded;
        },
        90s))
        << "one of the instances uploads the sale; " << describe(queued(c, Keys::orderCreate(orderId))) << "; held "
        << uploadedOrders(orderId).size() << "\n"
        << log.all().filter(QStringLiteral("utbound")).mid(0, 60).join(QStringLiteral("\n")).toStdString();
    // More passes of both, each to its end (a pass waits for the one under way): none sends it again.
    for (int i = 0; i < 3; ++i) {
        runTask(first->runPass(QStringLiteral("e2e")), 60s);
        runTask(second->runPass(QStringLiteral("e2e")), 60s);
    }
    EXPECT_EQ(uploadedOrders(orderId).size(), 1) << "the server keeps the order once";
    EXPECT_EQ(demoState().value("uploaded_orders", Json::array()).size(), 1u);
}

}  // namespace
}  // namespace tovix::e2e
