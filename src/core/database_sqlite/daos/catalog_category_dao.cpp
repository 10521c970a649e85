/*
 * Stores catalog categories in one table and their full lists of parent ids in a second one, and
 * joins the two again on reading. `hydrate` is the shared second half of `getAll`, `find` and
 * `search`; `putAll` is its counterpart and splits snapshots into rows of both tables. Categories
 * can be marked deleted instead of removed: `search` skips marked ones, while `getAll` and `find`
 * still return them. The static functions do the work in a transaction on a given session, and the
 * coroutines of the same names pass copies of their arguments to them.
 */
#include "core/database_sqlite/daos/catalog_category_dao.h"

#include "core/database_sqlite/daos/product_dao_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

#include <QHash>

namespace tovix {

// A live category: never deleted, or deleted_at 0.
#define TOVIX_LIVE "(\"deleted_at\" IS NULL OR \"deleted_at\" = 0)"

// `allParentIds` has no column here and is left out; `putAll` writes it to the parents' table. The
// values follow the field order of the struct.
CatalogCategoryTableData CatalogCategoryDao::row(const CatalogCategorySnapshot& c) {
    return CatalogCategoryTableData{c.id, c.name, c.parentId, c.productCount, c.companyId,
                                    c.isOpen, c.levelNumber, c.fromParent, c.superParentId, c.deletedAt};
}

QList<CatalogCategorySnapshot> CatalogCategoryDao::hydrate(sql::Session& s, const QList<CatalogCategoryTableData>& rows, bool wholeTable) {
    QList<CatalogCategorySnapshot> out;
    if (rows.isEmpty()) return out;
    QList<CatalogCategoryParentIdTableData> parentRows;
    // With `wholeTable` a single select reads all parent rows, instead of one query per chunk of
    // ids. Pass true only when `rows` holds the full category table, otherwise rows are read that
    // nobody uses.
    if (wholeTable) {
        parentRows = CatalogCategoryParentIdTable::select(s, "ORDER BY rowid");
    } else {
        QStringList ids;
        ids.reserve(rows.size());
        for (const auto& r : rows) ids.push_back(r.id);
        for (const QStringList& chunk : splitIntoSqlChunks(ids)) parentRows.append(product_sql::selectIn<CatalogCategoryParentIdTable>(s, "category_id", chunk));
    }
    QHash<QString, QList<QString>> parents;
    // Grouping by category once spares a search through all parent rows for each category, and
    // keeps the parents in the order they were read.
    for (const auto& p : parentRows) parents[p.categoryId].push_back(p.parentId);
    out.reserve(rows.size());
    for (const auto& r : rows) {
        // `value` gives an empty list for a category without parent rows and, unlike `[]`, adds no
        // entry to the hash.
        out.push_back(CatalogCategorySnapshot{r.id, r.name, r.parentId, parents.value(r.id), r.productCount, r.companyId, r.isOpen,
                                              r.levelNumber, r.fromParent, r.superParentId, r.deletedAt});
    }
    return out;
}

QList<CatalogCategorySnapshot> CatalogCategoryDao::getAll(sql::Session& s) {
    return s.transaction([](sql::Session& tx) { return hydrate(tx, CatalogCategoryTable::select(tx, "ORDER BY rowid"), true); });
}

std::optional<CatalogCategorySnapshot> CatalogCategoryDao::find(sql::Session& s, const QString& id) {
    return s.transaction([&id](sql::Session& tx) -> std::optional<CatalogCategorySnapshot> {
        auto r = CatalogCategoryTable::selectOne(tx, "WHERE \"id\" = ?", id);
        if (!r) return std::nullopt;
        return hydrate(tx, {*r}, false).front();
    });
}

QList<CatalogCategorySnapshot> CatalogCategoryDao::search(sql::Session& s, const QString& text) {
    return s.transaction([&text](sql::Session& tx) {
        // `instr` gives the position counted from 1, or 0 when the text is absent, so `> 0` means
        // "contains". It is case-sensitive, and `%` and `_` in the text are ordinary characters,
        // unlike in LIKE.
        return hydrate(tx, CatalogCategoryTable::select(tx, "WHERE instr(\"name\", ?) > 0 AND " TOVIX_LIVE " ORDER BY rowid", text), false);
    });
}

void CatalogCategoryDao::putAll(sql::Session& s, const QList<CatalogCategorySnapshot>& given) {
    // Reduced to one snapshot per id, so that a repeated category does not get its parents from
    // two snapshots.
    const auto categories = keepFirstPerKey(given, [](const CatalogCategorySnapshot& c) { return std::optional<QString>(c.id); });
    if (categories.isEmpty()) return;
    s.transaction([&categories](sql::Session& tx) {
        QStringList ids;
        ids.reserve(categories.size());
        for (const auto& c : categories) ids.push_back(c.id);
        // The old parent rows go first; without this, a parent missing from the new snapshot would
        // stay attached to the category.
        for (const QStringList& chunk : splitIntoSqlChunks(ids)) product_sql::deleteIn<CatalogCategoryParentIdTable>(tx, "category_id", chunk);
        // Noted explicitly, since a batch of categories without parents inserts no parent row
        // although old ones may just have been deleted.
        tx.noteWrite(CatalogCategoryParentIdTable::kName);

        QList<CatalogCategoryTableData> rows;
        QList<CatalogCategoryParentIdTableData> parentRows;
        rows.reserve(categories.size());
        for (const auto& c : categories) {
            rows.push_back(row(c));
            // A fresh set for each category: the parents A, B, A are stored as A, B, while another
            // category may still name A.
            QSet<QString> seen;
            for (const auto& parent : c.allParentIds) {
                if (!seen.contains(parent)) {
                    seen.insert(parent);
                    parentRows.push_back({c.id, parent});
                }
            }
        }
        // Updated in place: a category keeps its rowid, hence its place in getAll.
        CatalogCategoryTable::insertAll(tx, rows, sql::InsertMode::Upsert);
        // The parent rows follow the categories, so the category a row belongs to is already
        // stored.
        CatalogCategoryParentIdTable::insertAll(tx, parentRows, sql::InsertMode::InsertOrReplace);
    });
}

// Marks the live categories whose id is not in `keep`; an empty `keep` marks all of them. Those
// already marked are not selected and keep their earlier time. `deletedAtMs` must not be 0,
// because 0 reads as live.
void CatalogCategoryDao::markDeletedExcept(sql::Session& s, const QSet<QString>& keep, qint64 deletedAtMs) {
    s.transaction([&keep, deletedAtMs](sql::Session& tx) {
        QStringList gone;
        {
            // The inner block ends the select before the updates below change the same table. The
            // ids are compared here in memory, so the size of `keep` does not touch the number of
            // SQL parameters.
            auto stmt = tx.prepare("SELECT \"id\" FROM \"catalog_categories\" WHERE " TOVIX_LIVE);
            while (stmt->step()) {
                QString id = stmt->text(0);
                if (!keep.contains(id)) gone.push_back(std::move(id));
            }
        }
        // Leaving here also skips `noteWrite`, so a call that changes nothing reports no change of
        // the table.
        if (gone.isEmpty()) return;
        for (const QStringList& chunk : splitIntoSqlChunks(gone)) {
            auto stmt = tx.prepare("UPDATE \"catalog_categories\" SET \"deleted_at\" = ? WHERE \"id\" IN (" + sqlPlaceholders(chunk.size()) + ")");
            stmt->bind(1, deletedAtMs);
            // The time takes parameter 1, so the ids start at 2: a chunk of three ids fills the
            // parameters 2, 3 and 4.
            bindEach(*stmt, chunk, 2);
            stmt->run();
        }
        // The updates are hand-written statements, so the table is reported here, once after all
        // chunks.
        tx.noteWrite(CatalogCategoryTable::kName);
    });
}

void CatalogCategoryDao::clear(sql::Session& s) {
    s.transaction([](sql::Session& tx) {
        // The parent rows go before the categories they belong to, and one transaction keeps a
        // reader from seeing only half of it done.
        CatalogCategoryParentIdTable::deleteAll(tx);
        CatalogCategoryTable::deleteAll(tx);
    });
}

QCoro::Task<QList<CatalogCategorySnapshot>> CatalogCategoryDao::getAll() {
    auto body = [](sql::Session& s) { return getAll(s); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<CatalogCategorySnapshot>> CatalogCategoryDao::find(QString id) {
    auto body = [id](sql::Session& s) { return find(s, id); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<QList<CatalogCategorySnapshot>> CatalogCategoryDao::search(QString text) {
    auto body = [text](sql::Session& s) { return search(s, text); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<void> CatalogCategoryDao::putAll(QList<CatalogCategorySnapshot> categories) {
    auto body = [categories](sql::Session& s) { putAll(s, categories); };
    // The exception is kept past the handler, logged, and then thrown on unchanged, so the caller
    // still has to deal with the failed write.
    std::exception_ptr failure;
    try {
        auto writing = db_.run(std::move(body));
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    Log::e(QStringLiteral("add product category error"), LogError(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<void> CatalogCategoryDao::markDeletedExcept(QSet<QString> keep, qint64 deletedAtMs) {
    auto body = [keep, deletedAtMs](sql::Session& s) { markDeletedExcept(s, keep, deletedAtMs); };
    // As in `putAll`, logging does not swallow the failure: the caller receives the same
    // exception.
    std::exception_ptr failure;
    try {
        auto writing = db_.run(std::move(body));
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    Log::e(QStringLiteral("mark deleted product categories error"), LogError(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<void> CatalogCategoryDao::clear() {
    auto body = [](sql::Session& s) { clear(s); };
    auto clearing = db_.run(std::move(body));
    co_await std::move(clearing);
}

#undef TOVIX_LIVE

}  // namespace tovix
