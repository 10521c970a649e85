#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_dao_sql.h"
#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

#include <QDateTime>
#include <QHash>

#include <sqlite3.h>

#include <string>

namespace tovix {

namespace {

std::optional<QString> lowered(const std::optional<QString>& v) {
    if (!v) return std::nullopt;
    return v->toLower();
}

template <class T>
std::optional<T> some(const T& v) {
    return v;
}

// All the products rows of a call go in first: replacing a stored row cascades to its
// children, which would take child rows written before it with them.
class Batch {
public:
    explicit Batch(sql::Session& s)
        : products(s), insertProduct(s.prepare(product_sql::plainInsertSql<ProductTable>())), barcodes(s), stocks(s), prices(s), currencies(s), promos(s), promoShops(s), links(s), parents(s),
          suppliers(s), customFields(s), setProducts(s), attributes(s), supplierStocks(s) {}

    void writeChildren(const ProductSnapshot& snap) {
        const QString& id = snap.product.id;
        for (auto row : keepFirstPerKey(snap.barcodes, [](const auto& r) { return some(r.barcode); })) {
            row.productId = id;
            row.barcodeLower = row.barcode.toLower();
            barcodes(row);
        }
        for (auto row : keepFirstPerKey(snap.shopStocks, [](const auto& r) { return r.shopId; })) {
            row.productId = id;
            stocks(row);
        }
        for (auto price : keepFirstPerKeyOrMissing(snap.shopPrices, [](const auto& r) { return r.shopId; })) {
            price.productId = id;
            prices(price);
            for (auto c : keepFirstPerKey(snap.currencyPricesOf(price), [](const auto& r) { return r.currency; })) {
                c.productId = id;
                currencies(c);
            }
            for (auto promo : keepFirstPerKeyOrMissing(snap.promosOf(price), [](const auto& r) { return r.promoId; })) {
                const auto shops = snap.promoShopsOf(promo);
                promo.productId = id;
                promos(promo);
                for (auto ps : keepFirstPerKey(shops, [](const auto& r) { return some(r.promoShopId); })) {
                    ps.productId = id;
                    promoShops(ps);
                }
            }
        }
        for (auto link : keepFirstPerKeyOrMissing(snap.categories, [](const auto& r) { return r.categoryId; })) {
            const auto parentIds = snap.allParentIdsOf(link);
            link.productId = id;
            links(link);
            for (const auto& parentId : keepFirstPerKey(parentIds, [](const QString& p) { return some(p); })) {
                parents(ProductCategoryParentIdTableData{id, link.categoryId, parentId});
            }
        }
        for (auto row : keepFirstPerKey(snap.suppliers, [](const auto& r) { return some(r.supplierId); })) {
            row.productId = id;
            suppliers(row);
        }
        for (auto row : keepFirstPerKey(snap.customFields, [](const auto& r) { return r.customFieldId; })) {
            row.productId = id;
            customFields(row);
        }
        for (auto row : keepFirstPerKey(snap.setProducts, [](const auto& r) { return r.productId; })) {
            row.kitId = id;
            setProducts(row);
        }
        for (auto row : keepFirstPerKey(snap.productAttributes, [](const auto& r) { return r.productAttributeId; })) {
            row.productId = id;
            attributes(row);
        }
        const auto supplierStockKey = [](const ProductSupplierStockTableData& r) -> std::optional<std::pair<QString, QString>> {
            if (!r.supplierId || !r.shopId) return std::nullopt;
            return std::pair{*r.supplierId, *r.shopId};
        };
        for (auto row : keepFirstPerKey(snap.productSupplierStock, supplierStockKey)) {
            row.productId = id;
            supplierStocks(row);
        }
    }

    // A product row not stored before: a plain insert, which spares SQLite the replacing
    // insert's search of every child table for rows of the product (the foreign keys are on).
    // Should it conflict after all, the failed statement has changed nothing, and the row is
    // written as the replacing insert writes it.
    void newProduct(const ProductTableData& row) {
        ProductTable::bindRow(*insertProduct, row);
        try {
            insertProduct->run();
        } catch (const sql::SqliteError& e) {
            insertProduct->reset();
            if (e.primaryCode() != SQLITE_CONSTRAINT) throw;
            products(row);
            return;
        }
        insertProduct->reset();
    }

    product_sql::Replacer<ProductTable> products;
    sql::Session::Use insertProduct;
    product_sql::Replacer<ProductBarcodeTable> barcodes;
    product_sql::Replacer<ProductShopStockTable> stocks;
    product_sql::Replacer<ProductShopPriceTable> prices;
    product_sql::Replacer<ProductCurrencyPriceTable> currencies;
    product_sql::Replacer<ProductPromoTable> promos;
    product_sql::Replacer<ProductPromoShopTable> promoShops;
    product_sql::Replacer<ProductCategoryLinkTable> links;
    product_sql::Replacer<ProductCategoryParentIdTable> parents;
    product_sql::Replacer<ProductSupplierTable> suppliers;
    product_sql::Replacer<ProductCustomFieldTable> customFields;
    product_sql::Replacer<ProductSetProductTable> setProducts;
    product_sql::Replacer<ProductAttributeTable> attributes;
    product_sql::Replacer<ProductSupplierStockTable> supplierStocks;
};

void deleteProductChildren(sql::Session& s, const QStringList& chunk) {
    product_sql::deleteIn<ProductBarcodeTable>(s, "product_id", chunk);
    product_sql::deleteIn<ProductShopStockTable>(s, "product_id", chunk);
    product_sql::deleteIn<ProductShopPriceTable>(s, "product_id", chunk);
    product_sql::deleteIn<ProductCurrencyPriceTable>(s, "product_id", chunk);
    product_sql::deleteIn<ProductPromoTable>(s, "product_id", chunk);
    product_sql::deleteIn<ProductPromoShopTable>(s, "product_id", chunk);
    product_sql::deleteIn<ProductCategoryLinkTable>(s, "product_id", chunk);
    product_sql::deleteIn<ProductCategoryParentIdTable>(s, "product_id", chunk);
    product_sql::deleteIn<ProductSupplierTable>(s, "product_id", chunk);
    product_sql::deleteIn<ProductCustomFieldTable>(s, "product_id", chunk);
    product_sql::deleteIn<ProductSetProductTable>(s, "kit_id", chunk);
    product_sql::deleteIn<ProductAttributeTable>(s, "product_id", chunk);
    product_sql::deleteIn<ProductSupplierStockTable>(s, "product_id", chunk);
}

// A bulk load's connection settings: the write-ahead log copied into the file every 128 MB
// rather than after each page (a page rewrites the key pages of the one before it; copied
// once for several pages), and room for the keys and the pages a page writes in the cache and
// the mapped file, which a shop's catalogue outgrows otherwise.
const std::vector<std::pair<const char*, qint64>> kLoadSettings{
    {"wal_autocheckpoint", 32768},
    {"cache_size", -262144},
    {"mmap_size", 1073741824},
};

qint64 pragmaValue(sql::Session& s, const char* name) {
    const auto v = s.scalar(std::string("PRAGMA ") + name + ";");
    return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : 0;
}

}  // namespace

ProductDao::ProductDao(TovixSqliteDatabase& db) : db_(db) {}

const QStringList& ProductDao::childTables() {
    static const QStringList tables{
        QStringLiteral("product_barcodes"), QStringLiteral("product_shop_stocks"), QStringLiteral("product_shop_prices"),
        QStringLiteral("product_currency_prices"), QStringLiteral("product_promos"), QStringLiteral("product_promo_shops"),
        QStringLiteral("product_category_link"), QStringLiteral("product_category_parent_ids"), QStringLiteral("product_suppliers"),
        QStringLiteral("product_custom_fields"), QStringLiteral("product_set_products"), QStringLiteral("product_attributes"),
        QStringLiteral("product_supplier_stocks")};
    return tables;
}

ProductTableData ProductDao::normalised(ProductTableData row) {
    row.nameLower = lowered(row.name);
    row.baseNameLower = lowered(row.baseName);
    row.skuLower = lowered(row.sku);
    row.barcodeLower = lowered(row.barcode);
    row.isVisible = !row.isArchived.value_or(false) && !row.deleted.value_or(false);
    return row;
}

void ProductDao::putAll(sql::Session& s, const QList<ProductSnapshot>& snapshots) {
    // Index by id: first place, last content.
    QList<ProductSnapshot> index;
    QHash<QString, qsizetype> position;
    index.reserve(snapshots.size());
    for (const auto& snap : snapshots) {
        if (auto it = position.constFind(snap.product.id); it != position.constEnd()) {
            index[*it] = snap;
        } else {
            position.insert(snap.product.id, index.size());
            index.push_back(snap);
        }
    }
    if (index.isEmpty()) return;

    // A stored confirmation survives a write that carries none.
    QStringList unconfirmed;
    for (const auto& snap : index) {
        if (!snap.product.serverConfirmedAtMs) unconfirmed.push_back(snap.product.id);
    }
    for (const QStringList& chunk : splitIntoSqlChunks(unconfirmed)) {
        auto stmt = s.prepare("SELECT \"id\", \"server_confirmed_at_ms\" FROM \"products\" WHERE \"id\" IN (" + sqlPlaceholders(chunk.size()) +
                              ") AND \"server_confirmed_at_ms\" IS NOT NULL");
        bindEach(*stmt, chunk);
        while (stmt->step()) index[position.value(stmt->text(0))].product.serverConfirmedAtMs = stmt->int64(1);
    }

    // Child rows only exist for stored products (the foreign keys are on), so a first load,
    // which stores none, deletes nothing.
    QStringList ids;
    ids.reserve(index.size());
    for (const auto& snap : index) ids.push_back(snap.product.id);
    QSet<QString> storedIds;
    for (const QStringList& chunk : splitIntoSqlChunks(ids)) {
        QStringList stored;
        auto stmt = s.prepare("SELECT \"id\" FROM \"products\" WHERE \"id\" IN (" + sqlPlaceholders(chunk.size()) + ")");
        bindEach(*stmt, chunk);
        while (stmt->step()) stored.push_back(stmt->text(0));
        if (!stored.isEmpty()) deleteProductChildren(s, stored);
        for (const auto& id : stored) storedIds.insert(id);
    }

    Batch batch(s);
    for (const auto& snap : index) {
        if (storedIds.contains(snap.product.id)) batch.products(normalised(snap.product));
        else batch.newProduct(normalised(snap.product));
    }
    for (const auto& snap : index) batch.writeChildren(snap);
    s.noteWrite(ProductTable::kName, true);
    for (const auto& table : childTables()) s.noteWrite(table.toStdString());
}

QCoro::Task<bool> ProductDao::addUpdate(ProductSnapshot snapshot) {
    auto body = [snapshot](sql::Session& s) { put(s, snapshot); };
    try {
        auto writing = db_.transaction(std::move(body));
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        Log::e(QStringLiteral("add update product error"), std::current_exception());
    }
    co_return false;
}

const std::vector<std::pair<const char*, qint64>>& ProductDao::loadSettings() { return kLoadSettings; }

int ProductDao::loadPagesPerTransaction() { return 2; }

const std::vector<const sql::IndexInfo*>& ProductDao::loadIndexes() {
    // Those whose first column spreads a page's rows over the whole index (names, codes, times,
    // stock values). The others (category, brand, unit, type, shop, supplier, mostly empty
    // codes) gather a page's rows in a few places and cost a load little; building them again
    // would cost more.
    static const std::vector<const sql::IndexInfo*> indexes = [] {
        std::vector<const sql::IndexInfo*> out;
        for (const char* name : {"product_company_sku_barcode", "product_created_at", "product_barcode_lower", "product_name_order",
                                 "product_barcode_value_lower", "product_shop_stock_shop_active"}) {
            const auto* i = sql::SchemaCatalogue::main().index(name);
            if (i && !i->unique) out.push_back(i);
        }
        return out;
    }();
    return indexes;
}

QCoro::Task<void> ProductDao::suspendIndexesForLoad() {
    auto body = [this](sql::Session& s) {
        sql::search_index::suspend(s);
        s.transaction([](sql::Session& tx) {
            for (const auto* i : loadIndexes()) tx.exec("DROP INDEX IF EXISTS " + sql::quoteIdent(i->name) + ";");
        });
        if (settingsBeforeLoad_.empty()) {
            for (const auto& [name, value] : kLoadSettings) settingsBeforeLoad_.emplace_back(name, pragmaValue(s, name));
        }
        for (const auto& [name, value] : kLoadSettings) s.exec(std::string("PRAGMA ") + name + " = " + std::to_string(value) + ";");
    };
    auto suspending = db_.run(std::move(body));
    co_await std::move(suspending);
}

QCoro::Task<void> ProductDao::restoreIndexesAfterLoad() {
    auto body = [this](sql::Session& s) {
        s.transaction([](sql::Session& tx) {
            for (const auto* i : loadIndexes()) tx.exec(i->createSql(true) + ";");
        });
        sql::search_index::ensure(s);
        for (const auto& [name, value] : settingsBeforeLoad_) s.exec("PRAGMA " + name + " = " + std::to_string(value) + ";");
        settingsBeforeLoad_.clear();
    };
    auto building = db_.run(std::move(body));
    co_await std::move(building);
}

QCoro::Task<bool> ProductDao::importAll(QList<ProductSnapshot> snapshots) {
    if (snapshots.isEmpty()) co_return true;
    auto body = [snapshots](sql::Session& s) { putAll(s, snapshots); };
    try {
        auto writing = db_.transaction(std::move(body));
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        Log::e(QStringLiteral("import product error"), std::current_exception());
    }
    co_return false;
}

ProductSnapshot ProductDao::mergeFromServer(bool pending, const std::optional<ProductSnapshot>& stored, const ProductSnapshot& incoming,
                                            qint64 nowMs) {
    qint64 confirmedAt = nowMs;
    if (stored && stored->product.serverConfirmedAtMs) confirmedAt = *stored->product.serverConfirmedAtMs;
    else if (incoming.product.serverConfirmedAtMs) confirmedAt = *incoming.product.serverConfirmedAtMs;

    if (!stored) {
        ProductSnapshot out = incoming;
        out.product.serverConfirmedAtMs = confirmedAt;
        return out;
    }
    if (pending) {
        ProductSnapshot out = *stored;
        auto& p = out.product;
        const auto& in = incoming.product;
        p.serverConfirmedAtMs = confirmedAt;
        const auto take = [](auto& field, const auto& value) {
            if (value) field = value;
        };
        take(p.createdAt, in.createdAt);
        take(p.updatedAt, in.updatedAt);
        take(p.totalSupplyPrice, in.totalSupplyPrice);
        take(p.totalRetailPrice, in.totalRetailPrice);
        take(p.totalActiveSupplyPrice, in.totalActiveSupplyPrice);
        take(p.totalActiveRetailPrice, in.totalActiveRetailPrice);
        take(p.totalInactiveSupplyPrice, in.totalInactiveSupplyPrice);
        take(p.totalInactiveRetailPrice, in.totalInactiveRetailPrice);
        take(p.scaleCode, in.scaleCode);
        if (!incoming.productSupplierStock.isEmpty()) out.productSupplierStock = incoming.productSupplierStock;
        return out;
    }
    ProductSnapshot out = incoming;
    out.product.serverConfirmedAtMs = confirmedAt;
    out.product.createdOffline = stored->product.createdOffline;
    out.product.outboundShopId = stored->product.outboundShopId;
    out.product.localRevision = stored->product.localRevision;
    return out;
}

void ProductDao::mergeServerPage(sql::Session& s, const QList<ProductSnapshot>& page) const {
    QStringList ids;
    ids.reserve(page.size());
    for (const auto& snap : page) ids.push_back(snap.product.id);
    QHash<QString, ProductSnapshot> stored;
    QStringList storedIds;
    for (const auto& snap : hydrate(s, byIds(s, ids))) stored.insert(snap.product.id, snap);
    for (const auto& id : ids) {  // in page order
        if (stored.contains(id) && !storedIds.contains(id)) storedIds.push_back(id);
    }
    const QSet<QString> pending = storedIds.isEmpty() ? QSet<QString>{} : pendingMutationsAmong(s, storedIds);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<ProductSnapshot> merged;
    merged.reserve(page.size());
    for (const auto& incoming : page) {
        const QString& id = incoming.product.id;
        auto it = stored.constFind(id);
        merged.push_back(mergeFromServer(pending.contains(id), it == stored.constEnd() ? std::nullopt : std::optional(*it), incoming, now));
    }
    putAll(s, merged);
}

QCoro::Task<bool> ProductDao::addBulk(QList<ProductSnapshot> page) {
    auto writing = addBulkPages({std::move(page)});
    co_return co_await std::move(writing);
}

QCoro::Task<bool> ProductDao::addBulkPages(QList<QList<ProductSnapshot>> pages) {
    pages.removeIf([](const QList<ProductSnapshot>& page) { return page.isEmpty(); });
    if (pages.isEmpty()) co_return true;
    // Each page merged with what the ones before it wrote, as separate writes would.
    auto body = [this, pages](sql::Session& s) {
        for (const auto& page : pages) mergeServerPage(s, page);
    };
    try {
        auto writing = db_.transaction(std::move(body));
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        Log::e(QStringLiteral("add product error"), std::current_exception());
    }
    co_return false;
}

std::optional<ProductSnapshot> ProductDao::adjustShopStock(sql::Session& s, const QString& productId, const QString& shopId,
                                                           const StockTransform& transform) {
    return s.transaction([&](sql::Session& tx) -> std::optional<ProductSnapshot> {
        auto stored = find(tx, productId);
        if (!stored) return std::nullopt;
        ProductSnapshot changed = stored->mapShopStock(shopId, transform);
        put(tx, changed);
        return changed;
    });
}

}  // namespace tovix
