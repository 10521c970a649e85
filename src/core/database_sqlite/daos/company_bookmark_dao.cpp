/*
 * Converts bookmarks between snapshots and table rows, and runs the reads and replacements as
 * closures handed to the database. Reads turn their rows back through snapshot(). Both
 * replacements delete first and then store through putAll() inside one database transaction, so a
 * failed write undoes the delete as well.
 */
#include "core/database_sqlite/daos/company_bookmark_dao.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

// Fields are filled by position, so this list must follow the declaration order of the table row.
// Two swapped fields of the same type would still compile. A change here needs its mirror in
// snapshot().
CompanyBookmarkTableData CompanyBookmarkDao::row(const CompanyBookmarkSnapshot& b) {
    return CompanyBookmarkTableData{b.localId, b.companyId, b.entityType, b.entityId, b.position, b.serverId,
                                    b.entityName, b.entityImage, b.syncStatus, b.pendingOp, b.updatedAt, b.serverUpdatedAt};
}

CompanyBookmarkSnapshot CompanyBookmarkDao::snapshot(const CompanyBookmarkTableData& r) {
    return CompanyBookmarkSnapshot{r.localId, r.companyId, r.entityType, r.entityId, r.bookmarkPosition, r.serverId,
                                   r.cachedEntityName, r.entityImage, r.syncStatus, r.pendingOp, r.updatedAt, r.serverUpdatedAt};
}

void CompanyBookmarkDao::putAll(sql::Session& s, const QList<CompanyBookmarkSnapshot>& bookmarks) {
    const auto unique = keepFirstPerKey(bookmarks, [](const CompanyBookmarkSnapshot& b) { return std::optional<QString>(b.localId); });
    // An empty list opens no transaction. After the delete in either replace method it simply
    // means that nothing is put back.
    if (unique.isEmpty()) return;
    s.transaction([&](sql::Session& tx) {
        for (const auto& b : unique) CompanyBookmarkTable::upsert(tx, CompanyBookmarkTable::toCompanion(row(b)));
    });
}

namespace {
QList<CompanyBookmarkSnapshot> snapshots(const QList<CompanyBookmarkTableData>& rows) {
    QList<CompanyBookmarkSnapshot> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(CompanyBookmarkDao::snapshot(r));
    return out;
}
}  // namespace

QCoro::Task<QList<CompanyBookmarkSnapshot>> CompanyBookmarkDao::getForCompany(QString companyId) {
    auto body = [companyId](sql::Session& s) {
        // The rowid settles equal positions: bookmarks stored with positions 1, 0, 1 come back as
        // second, first, third.
        return snapshots(CompanyBookmarkTable::select(s, "WHERE \"company_id\" = ? ORDER BY \"bookmark_position\", rowid", companyId));
    };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<void> CompanyBookmarkDao::replaceForCompany(QString companyId, QList<CompanyBookmarkSnapshot> bookmarks) {
    auto body = [companyId, bookmarks](sql::Session& s) {
        CompanyBookmarkTable::deleteWhere(s, "\"company_id\" = ?", companyId);
        putAll(s, bookmarks);
    };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<QList<CompanyBookmarkSnapshot>> CompanyBookmarkDao::getAll() {
    // Storage order across all companies; the display position plays no part.
    auto body = [](sql::Session& s) { return snapshots(CompanyBookmarkTable::select(s, "ORDER BY rowid")); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<void> CompanyBookmarkDao::replaceAll(QList<CompanyBookmarkSnapshot> bookmarks) {
    auto body = [bookmarks](sql::Session& s) {
        CompanyBookmarkTable::deleteAll(s);
        putAll(s, bookmarks);
    };
    co_await db_.transaction(std::move(body));
}

}  // namespace tovix
