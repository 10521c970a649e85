// The rules of the sync statuses that several readers share: the queue's unresolved group (the
// product and order checks of pending work), the status of an entity without queue entries,
// and the old store's unsent marks.

#include "database_fixture.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_pending_work.h"
#include "core/value/legacy_sync_status.h"
#include "shared/domain/models/outbound_entity_status.h"

namespace tovix::test {
namespace {

using St = OutboundOperationStatus;

// Only the queue test needs a database file. The other two tests call plain functions and use TEST
// without a fixture.
class SyncStatusRulesTest : public DatabaseTest {};

// An operation of every status, for a product and for an order: the checks of pending work find
// those of the unresolved group and no other.
TEST_F(SyncStatusRulesTest, ThePendingWorkChecksFollowTheUnresolvedGroup) {
    auto db = openDb();
    // The list is written out by hand, so a status added to the enum is covered only once it is
    // added here as well.
    const St all[] = {St::pending, St::running, St::blocked, St::retryWait, St::succeeded, St::failedPermanent, St::cancelled};
    QStringList ids;
    onDb(*db, [&](sql::Session& s) {
        for (const St status : all) {
            // The stored status name doubles as the entity id. The running operation, for
            // instance, belongs to entity "running" under the key "product:create:running", so an
            // id returned by a check tells directly which status was matched.
            const QString name = sql::FieldTraits<St>::name(status);
            ids << name;
            s.execute("INSERT INTO outbound_operations (deduplication_key, kind, entity_id, status) VALUES (?, 'productCreate', ?, ?)",
                      QStringLiteral("product:create:") + name, name, name);
            s.execute("INSERT INTO outbound_operations (deduplication_key, kind, entity_id, status) VALUES (?, 'orderEdit', ?, ?)",
                      QStringLiteral("order:edit:") + name, name, name);
        }
    });
    // Both checks receive the ids of every status and return the subset that still has pending
    // work.
    const auto products = onDb(*db, [&](sql::Session& s) { return queuedProductCreatesAmong(s, ids); });
    const auto orders = onDb(*db, [&](sql::Session& s) { return OrderDao::unresolvedMutationsAmong(s, ids); });
    for (const St status : all) {
        const QString name = sql::FieldTraits<St>::name(status);
        // The expectation comes from unresolvedStatuses() itself. Changing the group moves it
        // along, and a check that followed a different list of statuses would fail here.
        const bool unresolved = OutboundOperationDao::unresolvedStatuses().contains(status);
        EXPECT_EQ(products.contains(name), unresolved) << name.toStdString();
        EXPECT_EQ(orders.contains(name), unresolved) << name.toStdString();
    }
    runTask(db->close());
}

TEST(SyncStatusRules, AnEntityWithoutQueueEntriesIsSyncedOnlyWhenMadeHereAndConfirmed) {
    // Confirmation alone is not enough: an entity with createdOffline false stays notQueued even
    // with a confirmation time. Orders and customers go through separate functions that must agree
    // on all four combinations.
    const struct {
        bool createdOffline;
        std::optional<qint64> confirmedAtMs;
        OutboundEntityStatus status;
    } cases[] = {
        {true, 1'700'000'000'000, OutboundEntityStatus::synced},
        {true, std::nullopt, OutboundEntityStatus::notQueued},
        {false, 1'700'000'000'000, OutboundEntityStatus::notQueued},
        {false, std::nullopt, OutboundEntityStatus::notQueued},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outboundStatusFromOrderOrigin(c.createdOffline, c.confirmedAtMs), c.status) << c.createdOffline;
        EXPECT_EQ(outboundStatusFromCustomerOrigin(c.createdOffline, c.confirmedAtMs), c.status) << c.createdOffline;
    }
}

TEST(SyncStatusRules, TheOldStoresUnsentMarksSettleToSuccessAndNothingElseChanges) {
    // The marks are matched by exact case: "PROCESS" counts as unsent and becomes "SUCCESS", while
    // "process" passes through untouched. FAIL also settles to SUCCESS. An absent mark stays
    // absent and does not turn into a string.
    const struct {
        std::optional<QString> mark;
        bool unsent;
        std::optional<QString> settled;
    } cases[] = {
        {QStringLiteral("PROCESS"), true, QStringLiteral("SUCCESS")},
        {QStringLiteral("FAIL"), true, QStringLiteral("SUCCESS")},
        {QStringLiteral("SUCCESS"), false, QStringLiteral("SUCCESS")},
        {QStringLiteral("process"), false, QStringLiteral("process")},
        {QString(), false, QString()},
        {std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string shown = c.mark ? c.mark->toStdString() : "none";
        EXPECT_EQ(legacy::isLegacyUnsent(c.mark), c.unsent) << shown;
        EXPECT_EQ(legacy::settledLegacyStatus(c.mark), c.settled) << shown;
    }
}

}  // namespace
}  // namespace tovix::test
