/*
 * Reads whole products out of the product tables and removes or marks them there. Reads take two
 * steps: the rows of the products table are fetched first, then hydrate() adds the child rows of
 * each, a chunk of ids at a time. The overloads that take a session do the SQL and can be combined
 * inside a transaction the caller already holds. The coroutine overloads hand such a body to the
 * database object and await it. The two watch methods turn the database's table-change notices
 * into streams, so they depend on writers noting the tables they touch.
 */
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/daos/product_dao_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

#include <QHash>

namespace tovix {

namespace {

// Whether the table holds any row: most catalogues leave several child tables empty, and one
// look at an empty table costs less than looking up every id of a page in its index.
template <class T>
bool holdsRows(sql::Session& s) {
    static const std::string sql = std::string("SELECT EXISTS (SELECT 1 FROM \"") + T::kName + "\")";
    auto stmt = s.prepare(sql);
    return stmt->step() && stmt->int64(0) != 0;
}

// Files one child table's rows under the id of the product that owns them. Rows are appended in
// rowid order, the default tail of selectIn, so each product's list keeps the order in which its
// rows were stored.
template <class T>
void group(sql::Session& s, const char* column, const QStringList& chunk, QHash<QString, QList<typename T::Row>>& into) {
    if (!holdsRows<T>(s)) return;
    for (auto& row : product_sql::selectIn<T>(s, column, chunk)) {
        // In a set row the owner is kit_id, while product_id names another product. This branch
        // must agree with the column name hydrate() passes for that table, or rows would be
        // selected by one id and filed under another.
        if constexpr (std::is_same_v<T, ProductSetProductTable>) into[row.kitId].push_back(std::move(row));
        else into[row.productId].push_back(std::move(row));
    }
}

}  // namespace

// Returns one snapshot per given row, in the same order. The number of statements grows with the
// chunks and not with the products: for a single chunk, 13 probes and at most 13 selects. Since
// these are separate statements, a caller that needs parent and children from the same moment runs
// this inside a transaction, as find() does.
QList<ProductSnapshot> ProductDao::hydrate(sql::Session& s, const QList<ProductTableData>& rows) {
    QList<ProductSnapshot> out;
    if (rows.isEmpty()) return out;
    QStringList ids;
    ids.reserve(rows.size());
    for (const auto& r : rows) ids.push_back(r.id);

    QHash<QString, QList<ProductBarcodeTableData>> barcodes;
    QHash<QString, QList<ProductShopStockTableData>> stocks;
    QHash<QString, QList<ProductShopPriceTableData>> prices;
    QHash<QString, QList<ProductCurrencyPriceTableData>> currencies;
    QHash<QString, QList<ProductPromoTableData>> promos;
    QHash<QString, QList<ProductPromoShopTableData>> promoShops;
    QHash<QString, QList<ProductCategoryLinkTableData>> links;
    QHash<QString, QList<ProductCategoryParentIdTableData>> parents;
    QHash<QString, QList<ProductSupplierTableData>> suppliers;
    QHash<QString, QList<ProductCustomFieldTableData>> customFields;
    QHash<QString, QList<ProductSetProductTableData>> setProducts;
    QHash<QString, QList<ProductAttributeTableData>> attributes;
    QHash<QString, QList<ProductSupplierStockTableData>> supplierStocks;
    for (const QStringList& chunk : splitIntoSqlChunks(ids)) {
        group<ProductBarcodeTable>(s, "product_id", chunk, barcodes);
        group<ProductShopStockTable>(s, "product_id", chunk, stocks);
        group<ProductShopPriceTable>(s, "product_id", chunk, prices);
        group<ProductCurrencyPriceTable>(s, "product_id", chunk, currencies);
        group<ProductPromoTable>(s, "product_id", chunk, promos);
        group<ProductPromoShopTable>(s, "product_id", chunk, promoShops);
        group<ProductCategoryLinkTable>(s, "product_id", chunk, links);
        group<ProductCategoryParentIdTable>(s, "product_id", chunk, parents);
        group<ProductSupplierTable>(s, "product_id", chunk, suppliers);
        group<ProductCustomFieldTable>(s, "product_id", chunk, customFields);
        group<ProductSetProductTable>(s, "kit_id", chunk, setProducts);
        group<ProductAttributeTable>(s, "product_id", chunk, attributes);
        group<ProductSupplierStockTable>(s, "product_id", chunk, supplierStocks);
    }
    out.reserve(rows.size());
    for (const auto& row : rows) {
        const QString& id = row.id;
        // The values are positional, so a new child table's list must stand where ProductSnapshot
        // expects it. An id without rows in a table gets an empty list from value().
        out.push_back(ProductSnapshot{row, barcodes.value(id), stocks.value(id), prices.value(id), currencies.value(id), promos.value(id),
                                      promoShops.value(id), links.value(id), parents.value(id), suppliers.value(id), customFields.value(id),
                                      setProducts.value(id), attributes.value(id), supplierStocks.value(id)});
    }
    return out;
}

// The empty tail drops selectIn's ORDER BY, so rows come back in no promised order, and ids that
// are not stored are simply absent. Callers that care about order must restore it themselves.
QList<ProductTableData> ProductDao::byIds(sql::Session& s, const QStringList& ids) {
    QList<ProductTableData> rows;
    for (const QStringList& chunk : splitIntoSqlChunks(ids)) rows.append(product_sql::selectIn<ProductTable>(s, "id", chunk, ""));
    return rows;
}

QList<ProductSnapshot> ProductDao::hydrateIds(sql::Session& s, const QStringList& ids) {
    if (ids.isEmpty()) return {};
    QHash<QString, ProductTableData> byId;
    for (auto& row : byIds(s, ids)) byId.insert(row.id, std::move(row));
    QList<ProductTableData> ordered;
    ordered.reserve(ids.size());
    // Walks the requested ids to restore their order: for ids c, x, a with only a and c stored,
    // the result is c, a. The result can therefore be shorter than the request and must not be
    // matched to it by position.
    for (const auto& id : ids) {
        if (auto it = byId.constFind(id); it != byId.constEnd()) ordered.push_back(*it);
    }
    return hydrate(s, ordered);
}

// The transaction keeps a write from landing between the product's row and its children, which
// would mix two states in one snapshot.
std::optional<ProductSnapshot> ProductDao::find(sql::Session& s, const QString& id) {
    return s.transaction([&](sql::Session& tx) -> std::optional<ProductSnapshot> {
        auto row = ProductTable::selectOne(tx, "WHERE \"id\" = ?", id);
        if (!row) return std::nullopt;
        // One row in gives exactly one snapshot out, so front() is valid here.
        return hydrate(tx, {*row}).front();
    });
}

QCoro::Task<std::optional<ProductSnapshot>> ProductDao::find(QString id) {
    auto body = [id](sql::Session& s) { return find(s, id); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

// A failed read is logged and looks the same as a product that is not stored. A caller that must
// tell them apart uses find(), which lets the exception through.
QCoro::Task<std::optional<ProductSnapshot>> ProductDao::get(QString id) {
    try {
        auto reading = find(id);
        co_return co_await std::move(reading);
    } catch (...) {
        Log::e(QStringLiteral("get product error"), std::current_exception());
    }
    co_return std::nullopt;
}

// Runs in a transaction because hydrateIds() issues many statements that should see one state.
QCoro::Task<QList<ProductSnapshot>> ProductDao::getAll(QStringList ids) {
    if (ids.isEmpty()) co_return QList<ProductSnapshot>{};
    auto body = [ids](sql::Session& s) { return hydrateIds(s, ids); };
    auto reading = db_.transaction(std::move(body));
    co_return co_await std::move(reading);
}

Stream<std::optional<ProductSnapshot>> ProductDao::watch(QString id) {
    // The closures capture the database and not this object, so the stream may outlive the DAO but
    // not the database.
    TovixSqliteDatabase* db = &db_;
    std::function<QCoro::Task<std::optional<ProductSnapshot>>()> read = [db, id]() {
        return db->run([id](sql::Session& s) { return find(s, id); });
    };
    // Only the products table is watched although a snapshot also holds child rows. A write
    // through putAll or mergeServerPage notes products even when just a child row changed, and
    // that is what triggers the new read.
    return watchReads<std::optional<ProductSnapshot>>(db_, {QString::fromLatin1(ProductTable::kName)}, read).distinct();
}

Stream<QSet<QString>> ProductDao::watchChanges() {
    TovixSqliteDatabase* db = &db_;
    const QSet<QString> watched{QStringLiteral("products"), QStringLiteral("product_barcodes"), QStringLiteral("product_shop_stocks")};
    return Stream<QSet<QString>>([db, watched](StreamHandlers<QSet<QString>> h) {
        auto onValue = h.onValue;
        auto changes = std::make_shared<Subscription>(db->onTablesChanged([onValue, watched](const QSet<QString>& tables) {
            // Passes on only the watched names: a change of products and product_promos emits
            // products alone, and a change of product_promos alone emits nothing.
            if (tables.intersects(watched) && onValue) onValue(tables & watched);
        }));
        auto onDone = h.onDone;
        auto closing = std::make_shared<Subscription>(db->onClosed([onDone] {
            if (onDone) onDone();
        }));
        return Subscription([changes, closing] {
            changes->cancel();
            closing->cancel();
        });
    });
}

// Counts every stored row, those marked deleted included. A missing or non-integer result gives 0.
QCoro::Task<qint64> ProductDao::count() {
    auto body = [](sql::Session& s) -> qint64 {
        const auto v = s.scalar("SELECT count(*) FROM \"products\"");
        return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : 0;
    };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QSet<QString> ProductDao::getIds(sql::Session& s) {
    QSet<QString> ids;
    auto stmt = s.prepare("SELECT \"id\" FROM \"products\"");
    while (stmt->step()) ids.insert(stmt->text(0));
    return ids;
}

QCoro::Task<QSet<QString>> ProductDao::getIds() {
    auto body = [](sql::Session& s) { return getIds(s); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

// Both steps share one transaction, so the search index's codes are not dropped if the delete is
// rolled back.
QCoro::Task<int> ProductDao::clear() {
    auto body = [](sql::Session& s) {
        const int removed = ProductTable::deleteAll(s);
        sql::search_index::dropCodesOfEmptyTables(s);
        return removed;
    };
    auto writing = db_.transaction(std::move(body));
    co_return co_await std::move(writing);
}

void ProductDao::clearExcept(sql::Session& s, const QSet<QString>& keep) {
    // An empty set means that nothing is kept, so the whole table is emptied. A caller must not
    // pass one to say that the ids are unknown.
    if (keep.isEmpty()) {
        ProductTable::deleteAll(s);
        sql::search_index::dropCodesOfEmptyTables(s);
        return;
    }
    QStringList gone;
    // With a, b, c stored and b, z kept, a and c go and z is ignored. The difference is worked out
    // here because a NOT IN list could not be split into chunks: each chunk would delete the rows
    // kept by the others.
    for (const auto& id : getIds(s)) {
        if (!keep.contains(id)) gone.push_back(id);
    }
    for (const QStringList& chunk : splitIntoSqlChunks(gone)) product_sql::deleteIn<ProductTable>(s, "id", chunk);
    // deleteIn() does not note its write, so it is done here, once for all chunks and not at all
    // when nothing had to go.
    if (!gone.isEmpty()) s.noteWrite(ProductTable::kName, true);
}

QCoro::Task<void> ProductDao::clearExcept(QSet<QString> keep) {
    auto writing = db_.transaction([keep](sql::Session& s) { clearExcept(s, keep); });
    co_await std::move(writing);
}

// Keeps the rows and hides them, setting is_visible to 0 as normalised() does for a deleted
// product. The result counts only rows newly marked: of three ids, one already deleted and one not
// stored, it returns 1. The NULL test is needed because a comparison of NULL with 0 would not
// match.
QCoro::Task<int> ProductDao::markDeleted(QStringList ids) {
    if (ids.isEmpty()) co_return 0;
    auto body = [ids](sql::Session& s) {
        int changed = 0;
        for (const QStringList& chunk : splitIntoSqlChunks(ids)) {
            auto stmt = s.prepare("UPDATE \"products\" SET \"deleted\" = 1, \"is_visible\" = 0 WHERE \"id\" IN (" + sqlPlaceholders(chunk.size()) +
                                  ") AND (\"deleted\" IS NULL OR \"deleted\" = 0)");
            bindEach(*stmt, chunk);
            changed += stmt->run();
        }
        s.noteWrite(ProductTable::kName);
        return changed;
    };
    auto writing = db_.transaction(std::move(body));
    co_return co_await std::move(writing);
}

namespace {
QStringList idColumn(sql::Session& s, const std::string& sql, const QString* arg = nullptr) {
    QStringList out;
    auto stmt = s.prepare(sql);
    if (arg) stmt->bind(1, *arg);
    while (stmt->step()) out.push_back(stmt->text(0));
    return out;
}
}  // namespace

QCoro::Task<QStringList> ProductDao::getReconcilableIds() {
    auto body = [](sql::Session& s) {
        return idColumn(s, "SELECT \"id\" FROM \"products\" WHERE (\"deleted\" IS NULL OR \"deleted\" = 0) AND \"id\" <> ''");
    };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

// Returns an empty list when the read fails, after logging it, whereas getReconcilableIds() lets
// the failure reach its caller.
QCoro::Task<QStringList> ProductDao::getCreatedOfflineIds(QString companyId) {
    auto body = [companyId](sql::Session& s) {
        return idColumn(s,
                        "SELECT \"id\" FROM \"products\" WHERE \"created_offline\" = 1 AND \"company_id\" = ? "
                        "AND (\"deleted\" IS NULL OR \"deleted\" = 0)",
                        &companyId);
    };
    try {
        auto reading = db_.run(std::move(body));
        co_return co_await std::move(reading);
    } catch (...) {
        Log::e(QStringLiteral("get offline product ids error"), std::current_exception());
    }
    co_return QStringList{};
}

int ProductDao::deleteById(sql::Session& s, const QString& id) { return ProductTable::deleteWhere(s, "\"id\" = ?", id); }

// A single DELETE is atomic by itself in SQLite, so run() is enough without an explicit
// transaction.
QCoro::Task<int> ProductDao::deleteById(QString id) {
    auto body = [id](sql::Session& s) { return deleteById(s, id); };
    auto writing = db_.run(std::move(body));
    co_return co_await std::move(writing);
}

}  // namespace tovix
