#pragma once

// The signed-in company's own record. Shops, cash boxes and product settings hang off it:
// deleting a company row deletes theirs.

#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/company_table.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class CompanyDao {
public:
    explicit CompanyDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<std::optional<CompanyTableData>> get(QString id);
    QCoro::Task<QList<CompanyTableData>> getAll();
    // The row (or nothing) now and after every write of the table.
    Stream<std::optional<CompanyTableData>> watchCompany(QString id);
    // Inserts, or updates the stored row in place: a column the row leaves empty keeps its value.
    QCoro::Task<void> add(CompanyTableData company);
    // add(), then every other company goes with its shops, cash boxes and product settings.
    QCoro::Task<void> replace(CompanyTableData company);
    // Deletes every company row and, through the references, what hangs off them.
    QCoro::Task<int> clear();

    static void add(sql::Session& s, const CompanyTableData& company);
    static void replace(sql::Session& s, const CompanyTableData& company);
    static int clear(sql::Session& s);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
