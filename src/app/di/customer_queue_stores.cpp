/*
 * Gives the container its customer and outbound queue DAOs and extends the logout wipe to their
 * tables. The wipe first collects what unfinished queue entries refer to, then clears the tables
 * around those ids within one transaction. The added steps run after the ones already present
 * instead of replacing them.
 */
#include "app/di/customer_queue_stores.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"

namespace tovix::app {

namespace {

// A DAO of its own over the scope's database; the handle keeps the database alive.
template <class Dao>
std::shared_ptr<Dao> daoOver(di::Container& c) {
    // Members are destroyed in reverse order, so dao goes before the db it works over.
    struct Holder {
        std::shared_ptr<TovixSqliteDatabase> db;
        Dao dao;
    };
    auto db = c.get<TovixSqliteDatabase>();
    auto holder = std::make_shared<Holder>(Holder{db, Dao(*db)});
    // Points at the dao inside the holder but owns the whole holder, and through it the database.
    return std::shared_ptr<Dao>(holder, &holder->dao);
}

// Runs the two steps strictly in turn; if previous throws, next does not run. Both are taken by
// value so they live as long as the coroutine.
QCoro::Task<void> afterPrevious(std::function<QCoro::Task<void>()> previous, std::function<QCoro::Task<void>()> next) {
    if (previous) {
        auto running = previous();
        co_await std::move(running);
    }
    auto running = next();
    co_await std::move(running);
}

}  // namespace

void registerCustomerAndQueueStores(di::Container& c) {
    c.lazy<OutboundOperationDao>(&daoOver<OutboundOperationDao>);
    c.lazy<SyncMetadataDao>(&daoOver<SyncMetadataDao>);
    c.lazy<LoyaltyProgramDao>(&daoOver<LoyaltyProgramDao>);
    c.lazy<ClientDebtDao>(&daoOver<ClientDebtDao>);
    c.lazy<CustomerListDao>(&daoOver<CustomerListDao>);
    c.lazy<CustomerListColumnDao>(&daoOver<CustomerListColumnDao>);
    c.lazy<CustomerDao>([](di::Container& c) {
        auto dao = daoOver<CustomerDao>(c);
        // The hook is set on this instance, so a CustomerDao built elsewhere does not get it from
        // here.
        dao->pendingMutationsAmong = CustomerDao::queuedCreates();
        return dao;
    });
}

// With a queued customerCreate for c1 and an orderCreate for o9 that depends on customer c2, both
// queue entries stay, customers becomes c1 and c2, and the debts of o9 are kept. Under
// discardEverything all three sets stay empty.
void wipeCustomersAndQueue(sql::Session& s, OutboundRetentionPolicy policy) {
    s.transaction([policy](sql::Session& tx) {
        QSet<QString> keys;
        QSet<QString> customers;
        QSet<QString> sales;
        if (policy != OutboundRetentionPolicy::discardEverything) {
            for (const auto& r : OutboundOperationDao::getByStatusesInEveryCompany(tx)) {
                keys.insert(r.deduplicationKey);
                if (r.kind == OutboundOperationKind::customerCreate) customers.insert(r.entityId);
                if (r.kind == OutboundOperationKind::orderCreate) sales.insert(r.entityId);
                for (const auto& d : r.dependencies) {
                    // A queued operation can depend on a customer who has no create of their own
                    // in the queue; that customer must survive too.
                    if (const auto* e = d.asEntity(); e && e->entityType == OutboundEntityType::customer) customers.insert(e->entityId);
                }
            }
        }
        // Nothing to keep means a full clear, whether the policy discards everything or the queue
        // held no matching entries.
        if (keys.isEmpty()) OutboundOperationDao::clear(tx);
        else OutboundOperationDao::clearExcept(tx, keys);
        CustomerDao::clearExcept(tx, customers);
        // Loyalty programs are cleared under every policy, as no kept id refers to them.
        LoyaltyProgramDao::clear(tx);
        // The server holds the debts, but not yet those of the sales still owed to it: without
        // them the customer's debt would read short until the sale is sent and the debts read again.
        ClientDebtDao::clearExceptOrders(tx, sales);
    });
}

void addCustomerAndQueueWipeSteps(LocalDataWiper::Steps& steps, di::Container& c) {
    // The steps hold a plain pointer, so the container has to outlive them.
    di::Container* container = &c;
    // Copied before the assignment below overwrites it; the new step calls this copy.
    auto previousDatabase = steps.clearLocalDatabase;
    steps.clearLocalDatabase = [container, previousDatabase](OutboundRetentionPolicy policy) {
        std::function<QCoro::Task<void>()> previous;
        // Left empty when there was no earlier step, and afterPrevious then goes straight to the
        // customer wipe.
        if (previousDatabase) previous = [previousDatabase, policy] { return previousDatabase(policy); };
        return afterPrevious(previous, [container, policy] {
            auto db = container->get<TovixSqliteDatabase>();
            return db->run([policy](sql::Session& s) { wipeCustomersAndQueue(s, policy); });
        });
    };
    // The capture copies the old step before the assignment takes effect, so the new step does not
    // call itself.
    steps.clearSyncCursors = [container, previous = steps.clearSyncCursors] {
        return afterPrevious(previous, [container] { return container->get<SyncMetadataDao>()->clearForLogout(); });
    };
}

}  // namespace tovix::app
