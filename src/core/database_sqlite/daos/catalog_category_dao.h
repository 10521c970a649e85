#pragma once

// The company's category tree. Each category is one catalog_categories row; its ancestors sit
// beside it in catalog_category_parent_ids, so a category reads back with its whole path.
// Deleted categories stay (deleted_at set) until a later write revives them.

#include "core/database_sqlite/models/catalog_category_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tables/catalog_category_tables.h"

#include <QCoroTask>
#include <QSet>

#include <optional>

namespace tovix {

class TovixSqliteDatabase;

class CatalogCategoryDao {
public:
    explicit CatalogCategoryDao(TovixSqliteDatabase& db) : db_(db) {}

    // Every category, deleted ones included, in the order of first insertion.
    QCoro::Task<QList<CatalogCategorySnapshot>> getAll();
    QCoro::Task<std::optional<CatalogCategorySnapshot>> find(QString id);
    // Live categories whose name contains `text` (case-sensitive, no wildcards).
    QCoro::Task<QList<CatalogCategorySnapshot>> search(QString text);
    // The first snapshot of each id wins; a failure is logged and rethrown, nothing written.
    QCoro::Task<void> putAll(QList<CatalogCategorySnapshot> categories);
    // Every live category outside `keep` gets `deletedAtMs`. A failure is logged and rethrown,
    // so the caller does not take the reconciliation for done.
    QCoro::Task<void> markDeletedExcept(QSet<QString> keep, qint64 deletedAtMs);
    QCoro::Task<void> clear();

    static QList<CatalogCategorySnapshot> getAll(sql::Session& s);
    static std::optional<CatalogCategorySnapshot> find(sql::Session& s, const QString& id);
    static QList<CatalogCategorySnapshot> search(sql::Session& s, const QString& text);
    static void putAll(sql::Session& s, const QList<CatalogCategorySnapshot>& categories);
    static void markDeletedExcept(sql::Session& s, const QSet<QString>& keep, qint64 deletedAtMs);
    static void clear(sql::Session& s);

    static CatalogCategoryTableData row(const CatalogCategorySnapshot& category);

private:
    static QList<CatalogCategorySnapshot> hydrate(sql::Session& s, const QList<CatalogCategoryTableData>& rows, bool wholeTable);

    TovixSqliteDatabase& db_;
};

}  // namespace tovix
