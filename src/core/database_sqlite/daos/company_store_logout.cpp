/*
 * Empties the company store at logout in two stages with different failure rules. The session
 * caches are cleared one by one, each on its own, while the reference books go together or not at
 * all. clearForLogout() runs the stages in that order and logs failures instead of passing them
 * on.
 */
#include "core/database_sqlite/daos/company_store_logout.h"

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalogue_reference_daos.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/company_store_daos.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/price_tag_template_dao.h"
#include "core/database_sqlite/daos/product_settings_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

#include <functional>

namespace tovix::company_store {

// The shared pointer is taken by value so that the database stays alive while the coroutine is
// suspended between clears.
QCoro::Task<void> clearSessionCaches(std::shared_ptr<TovixSqliteDatabase> db) {
    const std::pair<const char*, std::function<void(sql::Session&)>> caches[] = {
        {"price-tag template", [](sql::Session& s) { PriceTagTemplateDao::clear(s); }},
        {"application", &ApplicationDao::deleteAll},
        {"cashbox", [](sql::Session& s) { CashboxDao::clear(s); }},
        {"product settings", [](sql::Session& s) { ProductSettingsDao::clear(s); }},
        {"company", [](sql::Session& s) { CompanyDao::clear(s); }},
        // The debts of sales still owed to the server stay for the queue's own wipe to judge.
        {"client debt",
         [](sql::Session& s) { ClientDebtDao::clearExceptOrders(s, OutboundOperationDao::getEntityIds(s, {OutboundOperationKind::orderCreate})); }},
    };
    for (const auto& [label, clear] : caches) {
        // Declared inside the loop so that each cache starts without a failure and an earlier one
        // is not logged again.
        std::exception_ptr failure;
        try {
            auto clearing = db->run(clear);
            co_await std::move(clearing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) Log::e(QStringLiteral("AppDB: clearing the %1 SQLite cache failed").arg(QLatin1String(label)), failure);
    }
}

void clearReferenceBooks(sql::Session& s) {
    s.transaction([](sql::Session& tx) {
        UserDao::deleteAll(tx);
        UserPermissionsDao::deleteAll(tx);
        CompanyPaymentTypeDao::clear(tx);
        CompanyCurrencyDao::deleteAll(tx);
        ChequeDao::deleteAll(tx);
        LoyaltyProgramDao::clear(tx);
        CatalogCategoryDao::clear(tx);
        BrandDao::clear(tx);
        SupplierDao::clear(tx);
        ProductCharacteristicDao::clear(tx);
        MeasurementUnitDao::clear(tx);
        // Bookmarks not yet synced are set aside before the table is emptied and then stored
        // again. Reading by rowid keeps their relative order, which settles equal positions on
        // reading: of rows 1 (synced), 2 and 3 (unsent), 2 and 3 return in that order.
        QList<CompanyBookmarkSnapshot> unsent;
        for (const auto& row : CompanyBookmarkTable::select(tx, "ORDER BY rowid")) {
            if (row.syncStatus != BookmarkSync::success) unsent.push_back(CompanyBookmarkDao::snapshot(row));
        }
        CompanyBookmarkTable::deleteAll(tx);
        CompanyBookmarkDao::putAll(tx, unsent);
    });
}

QCoro::Task<void> clearForLogout(std::shared_ptr<TovixSqliteDatabase> db) {
    auto caches = clearSessionCaches(db);
    co_await std::move(caches);
    std::exception_ptr failure;
    try {
        // A plain run suffices because clearReferenceBooks() opens its own transaction; an error
        // in any book rolls all of them back, bookmarks included.
        auto clearing = db->run([](sql::Session& s) { clearReferenceBooks(s); });
        co_await std::move(clearing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Log::e(QStringLiteral("AppDB: clearing the reference books failed"), failure);
}

}  // namespace tovix::company_store
