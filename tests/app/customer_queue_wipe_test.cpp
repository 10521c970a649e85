/*
 * Checks which rows outlive a wipe of customers and queued operations, across three tables:
 * outbound operations, customers and client debts. SetUp fills them with rows that refer to one
 * another by id. Each test then calls app::wipeCustomersAndQueue with one retention policy, two of
 * them after company_store::clearForLogout, and reads back the ids that remain.
 */
#include "core/database/database_fixture.h"

#include "app/di/customer_queue_stores.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_store_logout.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"

namespace tovix::test {
namespace {

class CustomerQueueWipeTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        OutboundOperationDao queue(*db);
        // The tests' getKeys() expectations use the deduplication key, so they name "sale" and not
        // "op-sale".
        auto make = [](const char* key, OutboundOperationKind kind, const char* entity, OutboundOperationStatus status) {
            OutboundOperationRecord r;
            r.operationId = QStringLiteral("op-") + key;
            r.deduplicationKey = key;
            r.companyId = "c1";
            r.kind = kind;
            r.entityId = entity;
            r.status = status;
            return r;
        };
        auto sale = make("sale", OutboundOperationKind::orderCreate, "o1", OutboundOperationStatus::retryWait);
        // The sale's entity is the order o1; its buyer is named only by this dependency, which is
        // therefore what must keep that customer. The customer "new" is instead the entity of its
        // own pending sign-up.
        sale.dependencies = {OutboundDependencyRecord::entity(OutboundEntityType::customer, "buyer")};
        runTask(queue.saveAll({sale, make("signup", OutboundOperationKind::customerCreate, "new", OutboundOperationStatus::pending),
                               make("sent", OutboundOperationKind::customerCreate, "old", OutboundOperationStatus::succeeded)}));
        CustomerDao customers(*db);
        QList<CustomerSnapshot> all;
        // One customer for each situation: needed by a queued sale, being signed up, sign-up
        // already succeeded, and no operation at all.
        for (const char* id : {"buyer", "new", "old", "other"}) {
            CustomerSnapshot c;
            c.id = id;
            all.push_back(c);
        }
        ASSERT_TRUE(runTask(customers.importAll(all)));
        ClientDebtSnapshot debt;
        debt.id = "d1";
        debt.companyId = "c1";
        debt.customer = ClientDebtCustomerRecord{"buyer", {}, {}, {}};
        // The debt of the queued sale, which the server has not heard of yet.
        ClientDebtSnapshot owed = debt;
        owed.id = "d2";
        // Ties the debt to the queued sale through that operation's entity id, o1. The debt d1 has
        // no order and so nothing in the queue to keep it.
        owed.orderId = "o1";
        ASSERT_TRUE(runTask(ClientDebtDao(*db).addBulk({debt, owed})));
    }
    void TearDown() override { closeDb(db); }
    std::shared_ptr<TovixSqliteDatabase> db;
};

TEST_F(CustomerQueueWipeTest, KeepingUnresolvedWorkKeepsTheCustomersItNeeds) {
    onDb(*db, [](sql::Session& s) { app::wipeCustomersAndQueue(s, OutboundRetentionPolicy::keepUnresolved); });
    EXPECT_EQ(runTask(OutboundOperationDao(*db).getKeys()), (QSet<QString>{"sale", "signup"}));
    EXPECT_EQ(runTask(CustomerDao(*db).getIds()), (QSet<QString>{"buyer", "new"}));
    // Debts go, the server holds them; but not that of a sale still owed to it.
    EXPECT_EQ(runTask(ClientDebtDao(*db).getIds()), (QSet<QString>{"d2"}));
}

// The sign-out's cache clearing runs before the queue's wipe: it leaves the queued sale's debt
// for that wipe to judge by its policy.
TEST_F(CustomerQueueWipeTest, TheCacheClearingLeavesTheQueuedSalesDebtToTheQueuesWipe) {
    runTask(company_store::clearForLogout(db));
    EXPECT_EQ(runTask(ClientDebtDao(*db).getIds()), (QSet<QString>{"d2"}));
    onDb(*db, [](sql::Session& s) { app::wipeCustomersAndQueue(s, OutboundRetentionPolicy::keepUnresolved); });
    EXPECT_EQ(runTask(ClientDebtDao(*db).getIds()), (QSet<QString>{"d2"}));
}

// Under this policy unresolved work protects nothing: d2, which the cache clearing leaves behind,
// goes together with the sale it belongs to.
TEST_F(CustomerQueueWipeTest, DiscardingEverythingEmptiesBoth) {
    runTask(company_store::clearForLogout(db));
    onDb(*db, [](sql::Session& s) { app::wipeCustomersAndQueue(s, OutboundRetentionPolicy::discardEverything); });
    EXPECT_TRUE(runTask(OutboundOperationDao(*db).getKeys()).isEmpty());
    EXPECT_EQ(runTask(CustomerDao(*db).count()), 0);
    EXPECT_TRUE(runTask(ClientDebtDao(*db).getIds()).isEmpty());
}

}  // namespace
}  // namespace tovix::test
