#include "core/database/database_fixture.h"

#include "app/di/customer_queue_stores.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"

namespace tovix::test {
namespace {

class CustomerQueueWipeTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        OutboundOperationDao queue(*db);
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
        sale.dependencies = {OutboundDependencyRecord::entity(OutboundEntityType::customer, "buyer")};
        runTask(queue.saveAll({sale, make("signup", OutboundOperationKind::customerCreate, "new", OutboundOperationStatus::pending),
                               make("sent", OutboundOperationKind::customerCreate, "old", OutboundOperationStatus::succeeded)}));
        CustomerDao customers(*db);
        QList<CustomerSnapshot> all;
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
        ASSERT_TRUE(runTask(ClientDebtDao(*db).addBulk({debt})));
    }
    void TearDown() override { closeDb(db); }
    std::shared_ptr<TovixSqliteDatabase> db;
};

TEST_F(CustomerQueueWipeTest, KeepingUnresolvedWorkKeepsTheCustomersItNeeds) {
    onDb(*db, [](sql::Session& s) { app::wipeCustomersAndQueue(s, OutboundRetentionPolicy::keepUnresolved); });
    EXPECT_EQ(runTask(OutboundOperationDao(*db).getKeys()), (QSet<QString>{"sale", "signup"}));
    EXPECT_EQ(runTask(CustomerDao(*db).getIds()), (QSet<QString>{"buyer", "new"}));
    // Debts go whatever the queue keeps: the server holds them.
    EXPECT_TRUE(runTask(ClientDebtDao(*db).getIds()).isEmpty());
}

TEST_F(CustomerQueueWipeTest, DiscardingEverythingEmptiesBoth) {
    onDb(*db, [](sql::Session& s) { app::wipeCustomersAndQueue(s, OutboundRetentionPolicy::discardEverything); });
    EXPECT_TRUE(runTask(OutboundOperationDao(*db).getKeys()).isEmpty());
    EXPECT_EQ(runTask(CustomerDao(*db).count()), 0);
    EXPECT_TRUE(runTask(ClientDebtDao(*db).getIds()).isEmpty());
}

}  // namespace
}  // namespace tovix::test
