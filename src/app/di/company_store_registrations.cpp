/*
 * Registers company, shop and staff DAOs that live inside the shared database, and tells the
 * permission DAO whose tree to read. The DAO entries are resolved lazily, but the permission hook
 * is set during registration itself.
 */
#include "app/di/company_store_registrations.h"

#include "core/database_sqlite/daos/company_store_daos.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"

namespace tovix::app {

using di::Container;

namespace {

// Takes a pointer to the database's accessor method and calls it on first resolution. The handle
// points at the DAO and shares ownership of the database, so the DAO cannot outlive it.
template <class Dao>
di::Factory<Dao> heldBy(Dao& (TovixSqliteDatabase::*field)()) {
    return [field](Container& c) {
        auto db = c.get<TovixSqliteDatabase>();
        Dao& dao = ((*db).*field)();
        return std::shared_ptr<Dao>(std::move(db), &dao);
    };
}

}  // namespace

// The payment-type, receipt-template and bookmark DAOs are reached through the database itself.
void registerCompanyStores(Container& c) {
    c.lazy<ApplicationDao>(heldBy(&TovixSqliteDatabase::applicationDao));
    c.lazy<CompanyDao>(heldBy(&TovixSqliteDatabase::companyDao));
    c.lazy<ShopDao>(heldBy(&TovixSqliteDatabase::shopDao));
    c.lazy<CashboxDao>(heldBy(&TovixSqliteDatabase::cashboxDao));
    c.lazy<UserDao>(heldBy(&TovixSqliteDatabase::userDao));
    c.lazy<CompanyCurrencyDao>(heldBy(&TovixSqliteDatabase::companyCurrencyDao));

    // Weak: the settings store holds the database through its backend.
    std::weak_ptr<LocalStorage> storage = c.get<LocalStorage>();
    // The user id is looked up at each call, so a change of user needs no new hook. Once the
    // settings store is gone the id is empty.
    c.get<TovixSqliteDatabase>()->userPermissionsDao().setSignedInUser([storage] {
        auto s = storage.lock();
        return s ? s->userId() : QString();
    });
}

}  // namespace tovix::app
