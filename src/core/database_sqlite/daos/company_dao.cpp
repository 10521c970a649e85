/*
 * Keeps company rows through an upsert that merges into what is stored, and reads them once or as
 * a stream. The asynchronous methods pass copies of their arguments to the static ones, which can
 * also be called directly within a larger piece of work on a session.
 */
#include "core/database_sqlite/daos/company_dao.h"

#include "core/database_sqlite/daos/company_store_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

using namespace company_store;

// Because null means "keep what is stored", a column cannot be emptied through this method.
void CompanyDao::add(sql::Session& s, const CompanyTableData& company) { upsertKeepingStored<CompanyTable>(s, company); }

void CompanyDao::replace(sql::Session& s, const CompanyTableData& company) {
    s.transaction([&](sql::Session& tx) {
        // Updating comes before deleting so that the company's own row is never removed, which
        // would take its shops and cash boxes with it. With A and B stored, replacing with A
        // updates A in place and deletes only B.
        add(tx, company);
        CompanyTable::deleteWhere(tx, "NOT (\"id\" = ?)", company.id);
    });
}

int CompanyDao::clear(sql::Session& s) { return CompanyTable::deleteAll(s); }

QCoro::Task<std::optional<CompanyTableData>> CompanyDao::get(QString id) {
    auto body = [id](sql::Session& s) { return CompanyTable::selectOne(s, "WHERE \"id\" = ?", id); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QList<CompanyTableData>> CompanyDao::getAll() {
    auto body = [](sql::Session& s) { return CompanyTable::select(s); };
    co_return co_await db_.run(std::move(body));
}

Stream<std::optional<CompanyTableData>> CompanyDao::watchCompany(QString id) {
    TovixSqliteDatabase* db = &db_;
    // A missing row is passed on as an empty value, so listeners also learn of a deletion.
    return watchReads<std::optional<CompanyTableData>>(db_, {QStringLiteral("company")}, [db, id]() {
        return db->run([id](sql::Session& s) { return CompanyTable::selectOne(s, "WHERE \"id\" = ?", id); });
    });
}

QCoro::Task<void> CompanyDao::add(CompanyTableData company) {
    auto body = [company](sql::Session& s) { add(s, company); };
    co_await db_.run(std::move(body));
}

QCoro::Task<void> CompanyDao::replace(CompanyTableData company) {
    auto body = [company](sql::Session& s) { replace(s, company); };
    // A plain run is enough, since the static replace() opens the transaction itself.
    co_await db_.run(std::move(body));
}

QCoro::Task<int> CompanyDao::clear() {
    auto body = [](sql::Session& s) { return clear(s); };
    co_return co_await db_.run(std::move(body));
}

}  // namespace tovix
