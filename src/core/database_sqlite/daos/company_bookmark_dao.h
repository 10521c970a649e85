#pragma once

// Each company's bookmarks in display order, replaced a company at a time.

#include "core/database_sqlite/models/company_bookmark_snapshot.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class CompanyBookmarkDao {
public:
    explicit CompanyBookmarkDao(TovixSqliteDatabase& db) : db_(db) {}

    // Ordered by position, then insertion.
    QCoro::Task<QList<CompanyBookmarkSnapshot>> getForCompany(QString companyId);
    // In one transaction: the company's rows go, the snapshots are stored (each under its own
    // company id; a repeated local id keeps its first snapshot).
    QCoro::Task<void> replaceForCompany(QString companyId, QList<CompanyBookmarkSnapshot> bookmarks);
    QCoro::Task<QList<CompanyBookmarkSnapshot>> getAll();
    QCoro::Task<void> replaceAll(QList<CompanyBookmarkSnapshot> bookmarks);

    static void putAll(sql::Session& s, const QList<CompanyBookmarkSnapshot>& bookmarks);
    static CompanyBookmarkTableData row(const CompanyBookmarkSnapshot& b);
    static CompanyBookmarkSnapshot snapshot(const CompanyBookmarkTableData& r);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
