/*
 * Keeps the `applications` table as a copy of a list the caller supplies: `replaceAll` swaps the
 * whole content, and the readers return one row, all rows or a stream of all rows. The static
 * helpers take an open session, so `replaceAll` can run them inside its own transaction.
 * `isActive` works on a list already read and touches no database.
 */
#include "core/database_sqlite/daos/application/application_dao.h"

#include "core/database_sqlite/daos/company_store_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

using namespace company_store;

void ApplicationDao::deleteAll(sql::Session& s) { ApplicationTable::deleteAll(s); }

qint64 ApplicationDao::countAll(sql::Session& s) { return countRows<ApplicationTable>(s); }

bool ApplicationDao::isActive(const QList<ApplicationTableData>& applications, const QString& id) {
    // The first row with the id decides; an id that is not in the list counts as not active, as
    // does any status other than 1.
    for (const auto& a : applications) {
        if (a.id == id) return a.appCompanyStatus == 1;
    }
    return false;
}

QCoro::Task<std::optional<ApplicationTableData>> ApplicationDao::get() {
    auto body = [](sql::Session& s) {
        return ApplicationTable::selectOne(s, "WHERE \"id\" = ?", QString::fromLatin1(kLabelScaleApplicationId));
    };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QList<ApplicationTableData>> ApplicationDao::getAll() {
    auto body = [](sql::Session& s) { return ApplicationTable::select(s); };
    co_return co_await db_.run(std::move(body));
}

Stream<QList<ApplicationTableData>> ApplicationDao::watchAll() {
    TovixSqliteDatabase* db = &db_;
    return watchReads<QList<ApplicationTableData>>(db_, {QStringLiteral("applications")},
                                                   [db]() { return db->run([](sql::Session& s) { return ApplicationTable::select(s); }); });
}

QCoro::Task<bool> ApplicationDao::replaceAll(QList<ApplicationTableData> applications) {
    auto body = [applications](sql::Session& s) {
        deleteAll(s);
        for (const auto& a : applications) ApplicationTable::insert(s, ApplicationTable::toCompanion(a));
        // Counted in the same transaction, after the inserts. Three given rows must leave a count
        // of 3; an empty list leaves an empty table and gives true, since 0 equals 0.
        return countAll(s) == applications.size();
    };
    co_return co_await db_.transaction(std::move(body));
}

QCoro::Task<void> ApplicationDao::clear() {
    auto body = [](sql::Session& s) { deleteAll(s); };
    co_await db_.run(std::move(body));
}

}  // namespace tovix
