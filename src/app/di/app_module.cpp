/*
 * Opens and closes the main database and assembles the logout wipe from separate steps.
 * localDataWiper fills a Steps object with closures that run later, when the wipe does, so the
 * state they ask for is read at that time. The order of assembly matters, because later
 * assignments wrap or replace the database step set before them.
 */
#include "app/di/app_module.h"

#include "app/di/customer_queue_stores.h"
#include "app/session/local_data_wiper.h"
#include "app/session/session_scope_controller_impl.h"
#include "app/session/unpaid_work_names.h"
#include "core/database_sqlite/daos/company_store_logout.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/di/container.h"
#include "database/app_db.h"

namespace tovix::app {

QCoro::Task<std::shared_ptr<TovixSqliteDatabase>> AppModule::tovixSqliteDatabase() const {
    // The distribution given to the constructor decides here whether an unusable file is kept in
    // place.
    auto opening = TovixSqliteDatabase::open(switchesOf(distribution_).keepsUnusableDatabaseFile);
    co_return co_await std::move(opening);
}

std::shared_ptr<SessionScopeController> AppModule::sessionScopeController(di::Container& container,
                                                                          std::shared_ptr<LocalDataWiper> wiper) const {
    return std::make_shared<SessionScopeControllerImpl>(container, std::move(wiper));
}

namespace {

// The facade stays alive until its clearing has finished. A wipe that keeps the drafts keeps the
// orders behind the quick sale's kept cheques too.
QCoro::Task<void> clearBothStores(std::shared_ptr<legacy::AppDB> app, OutboundRetentionPolicy policy, bool wholesale) {
    // Stays empty under every policy but keepUnresolvedAndDrafts, so no rows are then held back
    // for kept cheques.
    legacy::NamedRows open;
    if (policy == OutboundRetentionPolicy::keepUnresolvedAndDrafts) open = rowsOfKeptGroceryCheques(persistedGroceryState(), wholesale);
    auto clearing = app->clear(policy, std::move(open));
    co_await std::move(clearing);
}

}  // namespace

std::shared_ptr<LocalDataWiper> AppModule::localDataWiper(std::shared_ptr<LocalStorage> storage,
                                                          std::shared_ptr<TovixSqliteDatabase> database,
                                                          di::Container* container) const {
    LocalDataWiper::Steps steps;
    steps.clearKeyValueStorage = [storage] { return storage->clear(); };
    // Asks for the wholesale setting when the step runs, not now; without a settings store it
    // counts as false.
    steps.statesKeptWithDrafts = [storage] { return persistedStatesKeptByAWipe(storage && storage->wholesale()); };
    // The policy is ignored: this step clears the company store in the same way whichever one is
    // given.
    if (database) steps.clearLocalDatabase = [database](OutboundRetentionPolicy) { return company_store::clearForLogout(database); };
    // Must come after the step above. It wraps whatever clearLocalDatabase already holds, so in
    // the reverse order the assignment above would throw the customer and queue clearing away.
    if (container) addCustomerAndQueueWipeSteps(steps, *container);
    // With the legacy facade, one step clears both stores, keeping what unfinished work needs in
    // each (and the work the legacy store still owes while its migration is unfinished).
    if (container && container->isRegistered<legacy::AppDB>()) {
        // Replaces the database step rather than chaining to it; the sync cursor step added above
        // stays. The facade is fetched from the container when the wipe runs, so the container
        // must outlive the wiper.
        steps.clearLocalDatabase = [container, storage](OutboundRetentionPolicy policy) {
            return clearBothStores(container->get<legacy::AppDB>(), policy, storage && storage->wholesale());
        };
    }
    return std::make_shared<LocalDataWiper>(std::move(steps));
}

// Taking the pointer by value keeps the database alive in the coroutine until the close has
// finished.
QCoro::Task<void> closeTovixSqliteDatabase(std::shared_ptr<TovixSqliteDatabase> database) {
    std::exception_ptr failure;
    try {
        auto closing = database->close();
        co_await std::move(closing);
    } catch (...) {
        // Held so that logging happens after the handler has ended; the task then completes
        // normally.
        failure = std::current_exception();
    }
    if (failure) Log::e(QStringLiteral("Closing tovix.sqlite failed"), LogError(failure));
}

}  // namespace tovix::app
