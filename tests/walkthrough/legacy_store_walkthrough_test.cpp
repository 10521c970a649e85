// A till that an earlier release left with its legacy store: the start migrates it, and after
// the sign-in its unsent sales and customers reach the demo server, each sale exactly once.

#include "walkthrough_fixture.h"

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "database/app_db.h"
#include "demo_legacy_store.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class LegacyStoreWalkthrough : public ShellWalkthrough {
protected:
    void SetUp() override {
        // Written where the program looks for it before the start (USERPROFILE is the temp folder).
        legacy_ = legacy::writeDemoLegacyStore(legacy::AppDB::storeFolder(), 12, 20);
        ASSERT_EQ(legacy_.unsentOrderIds.size(), 4);
        ASSERT_EQ(legacy_.queuedOrderIds.size(), 2);
        ShellWalkthrough::SetUp();
    }

    int uploadsOf(const QString& orderId) { return server_->store().orderUploadCounts.value(orderId, 0); }
    bool customerUploaded(const QString& id) {
        for (const auto& c : server_->store().uploadedCustomers) {
            if (c.value("id", std::string()) == id.toStdString()) return true;
        }
        return false;
    }
    qsizetype unresolvedOperations() {
        return test::runTask(getIt().get<TovixSqliteDatabase>()->run(
                                 [](sql::Session& s) { return OutboundOperationDao::getByStatusesInEveryCompany(s); }))
            .size();
    }

    legacy::DemoLegacyStore legacy_;
};

TEST_F(LegacyStoreWalkthrough, TheMigratedSalesReachTheServerOnceAfterTheSignIn) {
    EXPECT_FALSE(getIt().get<legacy::AppDB>()->migrationInProgress()) << "the start-up migration finished";
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("legacy"));

    auto allSent = [&] {
        for (const auto& id : legacy_.unsentOrderIds) {
            if (uploadsOf(id) == 0) return false;
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
            return allSent() && unresolvedOperations() == 0;
        },
        60s))
        << "every unsent legacy sale, queued there or only marked, is uploaded";
    shot(QStringLiteral("legacy_uploaded"));
    // Once more with nothing left: still one upload each, and none of the sales sent long ago.
    getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
    pumpEvents(300ms);
    for (const auto& id : legacy_.unsentOrderIds) EXPECT_EQ(uploadsOf(id), 1) << id.toStdString();
    EXPECT_EQ(uploadsOf(QStringLiteral("legacy-order-0001")), 0) << "a sale the earlier release sent stays as it was";
    for (const auto& id : legacy_.unsentCustomerIds) EXPECT_TRUE(customerUploaded(id)) << id.toStdString();
}

}  // namespace
}  // namespace tovix::app
