#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/dao_sql_helpers.h"
#include "core/database_sqlite/daos/product_dao_sql.h"
#include "core/database_sqlite/daos/product_stock_holds.h"
#include "core/database_sqlite/lowered_pragma.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovix {

namespace {

std::optional<QString> lowered(const std::optional<QString>& v) {
    if (!v) return std::nullopt;
    return v->toLower();
}

template <class T>
constexpr std::type_identity<T> table{};

// The child rows a snapshot writes, table by table, each table's in the order they are written:
// `visit(table<T>, source)` for each, the row written being `source` owned by the product
// (ownedRow, bindOwned).
template <class Visit>
void forEachChildRow(const ProductSnapshot& snap, const Visit& visit) {
    const auto all = [](const auto&) { return true; };
    const auto visitAs = [&visit](auto of) { return [&visit, of](const auto& row) { visit(of, row); }; };
    const auto promo = [&](const ProductPromoTableData& row) {
        visit(table<ProductPromoTable>, row);
        const auto ofPromo = [&row](const auto& r) { return r.shopId == row.shopId && r.promoId == row.promoId; };
        forEachFirstPerKey(snap.promoShops, false, ofPromo, &ProductPromoShopTableData::promoShopId, visitAs(table<ProductPromoShopTable>));
    };
    const auto price = [&](const ProductShopPriceTableData& row) {
        const auto ofShop = [&row](const auto& r) { return r.shopId == row.shopId; };
        forEachFirstPerKey(snap.currencyPrices, false, ofShop, &ProductCurrencyPriceTableData::currency, visitAs(table<ProductCurrencyPriceTable>));
        forEachFirstPerKey(snap.promos, true, ofShop, &ProductPromoTableData::promoId, promo);
        visit(table<ProductShopPriceTable>, row);
    };
    // A parent row of the link's category is the row written, its category the link's.
    const auto link = [&](const ProductCategoryLinkTableData& row) {
        const auto ofCategory = [&row](const auto& r) { return r.categoryId == row.categoryId; };
        forEachFirstPerKey(snap.categoryParentIds, false, ofCategory, &ProductCategoryParentIdTableData::parentId,
                           visitAs(table<ProductCategoryParentIdTable>));
        visit(table<ProductCategoryLinkTable>, row);
    };
    const auto supplierStockKey = [](const ProductSupplierStockTableData& r) -> std::optional<std::pair<QString, QString>> {
        if (!r.supplierId || !r.shopId) return std::nullopt;
        return std::pair{*r.supplierId, *r.shopId};
    };
    forEachFirstPerKey(snap.barcodes, false, all, &ProductBarcodeTableData::barcode, visitAs(table<ProductBarcodeTable>));
    forEachFirstPerKey(snap.shopStocks, false, all, &ProductShopStockTableData::shopId, visitAs(table<ProductShopStockTable>));
    forEachFirstPerKey(snap.shopPrices, true, all, &ProductShopPriceTableData::shopId, price);
    forEachFirstPerKey(snap.categories, true, all, &ProductCategoryLinkTableData::categoryId, link);
    forEachFirstPerKey(snap.suppliers, false, all, &ProductSupplierTableData::supplierId, visitAs(table<ProductSupplierTable>));
    forEachFirstPerKey(snap.customFields, false, all, &ProductCustomFieldTableData::customFieldId, visitAs(table<ProductCustomFieldTable>));
    forEachFirstPerKey(snap.setProducts, false, all, &ProductSetProductTableData::productId, visitAs(table<ProductSetProductTable>));
    forEachFirstPerKey(snap.productAttributes, false, all, &ProductAttributeTableData::productAttributeId, visitAs(table<ProductAttributeTable>));
    forEachFirstPerKey(snap.productSupplierStock, false, all, supplierStockKey, visitAs(table<ProductSupplierStockTable>));
}

// The column of a child row that names its product.
template <class T>
constexpr auto kOwner = &T::Row::productId;
template <>
constexpr auto kOwner<ProductSetProductTable> = &ProductSetProductTableData::kitId;

template <class T>
int columnAt(std::string_view name) {
    const auto& columns = T::info().columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == name) return int(i);
    }
    throw std::logic_error("no column " + std::string(name) + " in " + T::kName);
}

template <class T>
const char* ownerColumn() {
    return std::is_same_v<T, ProductSetProductTable> ? "kit_id" : "product_id";
}

// A child row of the snapshot as the product `id` writes it: its owner column the product's
// id, a barcode's lower-case copy beside it.
template <class T>
typename T::Row ownedRow(const typename T::Row& source, const QString& id) {
    typename T::Row row = source;
    row.*kOwner<T> = id;
    if constexpr (std::is_same_v<T, ProductBarcodeTable>) row.barcodeLower = row.barcode.toLower();
    return row;
}

// ownedRow(source, id) bound from `first` on, without the copy.
template <class T>
void bindOwned(sql::Statement& stmt, int first, const typename T::Row& source, const QString& id) {
    static const int owner = columnAt<T>(ownerColumn<T>());
    T::bindRow(stmt, source, first);
    stmt.bind(first + owner, id);
    if constexpr (std::is_same_v<T, ProductBarcodeTable>) {
        static const int lower = columnAt<T>("barcode_lower");
        stmt.bind(first + lower, source.barcode.toLower());
    }
}

// The child rows a snapshot writes, table by table, each list in the order it is written.
struct ChildRows {
    QList<ProductBarcodeTableData> barcodes;
    QList<ProductShopStockTableData> stocks;
    QList<ProductShopPriceTableData> prices;
    QList<ProductCurrencyPriceTableData> currencies;
    QList<ProductPromoTableData> promos;
    QList<ProductPromoShopTableData> promoShops;
    QList<ProductCategoryLinkTableData> links;
    QList<ProductCategoryParentIdTableData> parents;
    QList<ProductSupplierTableData> suppliers;
    QList<ProductCustomFieldTableData> customFields;
    QList<ProductSetProductTableData> setProducts;
    QList<ProductAttributeTableData> attributes;
    QList<ProductSupplierStockTableData> supplierStocks;

    template <class Row>
    QList<Row>& of() {
        return std::get<QList<Row>&>(std::tie(barcodes, stocks, prices, currencies, promos, promoShops, links, parents, suppliers, customFields,
                                              setProducts, attributes, supplierStocks));
    }
};

ChildRows childRowsOf(const ProductSnapshot& snap) {
    ChildRows out;
    forEachChildRow(snap, [&out, &id = snap.product.id](auto of, const auto& source) {
        using T = typename decltype(of)::type;
        out.of<typename T::Row>().push_back(ownedRow<T>(source, id));
    });
    return out;
}

// The places of a table's key columns.
template <class T>
const std::vector<std::size_t>& keyColumns() {
    static const std::vector<std::size_t> keys = [] {
        std::vector<std::size_t> out;
        const auto& columns = T::info().columns;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].primaryKey) out.push_back(i);
        }
        return out;
    }();
    return keys;
}

template <class T>
const std::string& keyCondition() {
    static const std::string where = [] {
        std::string out;
        for (const std::size_t i : keyColumns<T>()) {
            if (!out.empty()) out += " AND ";
            out += sql::quoteIdent(T::info().columns[i].name) + " = ?";
        }
        return out;
    }();
    return where;
}

// Whether the two lists hold rows of the same keys in the same order, none of them null: each
// stored row can then be updated where it is.
template <class T>
bool sameKeys(const QList<typename T::Row>& stored, const QList<typename T::Row>& rows) {
    if (stored.size() != rows.size()) return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto a = sql::Companion<T>::fromRow(stored[i]), b = sql::Companion<T>::fromRow(rows[i]);
        for (const std::size_t k : keyColumns<T>()) {
            if (std::holds_alternative<std::nullptr_t>(*a.valueAt(k)) || !(*a.valueAt(k) == *b.valueAt(k))) return false;
        }
    }
    return true;
}

// Writes the columns in which `row` differs from the stored row of the same key, in place: the
// row keeps its rowid, and only the triggers of those columns run (a replace would take the
// product's texts out of the search index and put them back).
template <class T>
void updateChanged(sql::Session& s, const typename T::Row& stored, const typename T::Row& row) {
    const auto before = sql::Companion<T>::fromRow(stored), after = sql::Companion<T>::fromRow(row);
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < T::columnCount(); ++i) {
        if (!(*before.valueAt(i) == *after.valueAt(i))) changed.push_back(i);
    }
    if (changed.empty()) return;
    auto stmt = s.prepare(sql::table_detail::updateSql(T::info(), changed, keyCondition<T>()));
    int p = 1;
    for (const std::size_t i : changed) stmt->bind(p++, *after.valueAt(i));
    for (const std::size_t k : keyColumns<T>()) stmt->bind(p++, *before.valueAt(k));
    stmt->run();
}

// One child table's rows of a product, made those of the snapshot with the fewest writes: none
// when they are stored already, updates in place when the keys stand in the same order, else
// the stored rows deleted and the snapshot's written (a rowid order of their own).
// A product row not stored before: a plain insert, which spares SQLite the replacing insert's
// search of every child table for rows of the product (the foreign keys are on). Should it
// conflict after all, the failed statement has changed nothing, and the row is written as the
// replacing insert writes it.
// A first load writes with the foreign keys unchecked, where the replace cascades to nothing: the
// stored product's children are then taken out first, as the cascade takes them.
void insertNewProduct(sql::Session& s, sql::Statement& insert, product_sql::Replacer<ProductTable>& replace, const ProductTableData& row) {
    ProductTable::bindRow(insert, row);
    try {
        insert.run();
    } catch (const sql::SqliteError& e) {
        insert.reset();
        if (e.primaryCode() != SQLITE_CONSTRAINT) throw;
        if (sql::pragmaInteger(s, "foreign_keys") == 0) {
            for (const QString& table : ProductDao::childTables()) {
                const char* owner = table == QLatin1String(ProductSetProductTable::kName) ? ownerColumn<ProductSetProductTable>() : "product_id";
                s.execute("DELETE FROM " + sql::quoteIdent(table.toStdString()) + " WHERE " + sql::quoteIdent(owner) + " = ?", row.id);
            }
        }
        replace(row);
        return;
    }
    insert.reset();
}

template <class T>
class ChildWriter {
public:
    using Row = typename T::Row;
    explicit ChildWriter(sql::Session& s)
        : s_(s), replace_(s),
          deleteSql_(std::string("DELETE FROM ") + sql::quoteIdent(T::kName) + " WHERE " + sql::quoteIdent(ownerColumn<T>()) + " = ?") {}

    // `rewrite`: the rows are written again even when stored, so that they follow the rows of the
    // products not written, as a replacing write leaves them.
    void operator()(const QString& id, const QList<Row>& stored, const QList<Row>& rows, bool rewrite = false) {
        if (stored.isEmpty() && rows.isEmpty()) return;
        if (!rewrite && stored == rows) return;
        if (!rewrite && sameKeys<T>(stored, rows)) {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (!(stored[i] == rows[i])) updateChanged<T>(s_, stored[i], rows[i]);
            }
            return;
        }
        if (!stored.isEmpty()) s_.execute(deleteSql_, id);
        for (const auto& row : rows) replace_(row);
    }

private:
    sql::Session& s_;
    product_sql::Replacer<T> replace_;
    std::string deleteSql_;
};

// Writes snapshots over what is stored of them: every products row of a call first (a replacing
// insert, should one be needed, cascades to the product's children), then each product's
// children. Stored rows that the snapshot repeats are not written again.
class Writer {
public:
    explicit Writer(sql::Session& s)
        : s_(s), insertProduct(s.prepare(product_sql::plainInsertSql<ProductTable>())), products(s), barcodes(s), stocks(s), prices(s),
          currencies(s), promos(s), promoShops(s), links(s), parents(s), suppliers(s), customFields(s), setProducts(s), attributes(s),
          supplierStocks(s) {}

    void product(const ProductTableData& row, const ProductSnapshot* stored) {
        if (!stored) return newProduct(row);
        if (!(stored->product == row)) updateChanged<ProductTable>(s_, stored->product, row);
    }

    void children(const QString& id, const ChildRows& rows, const ProductSnapshot* stored) {
        static const ProductSnapshot none;
        const ProductSnapshot& was = stored ? *stored : none;
        barcodes(id, was.barcodes, rows.barcodes);
        stocks(id, was.shopStocks, rows.stocks);
        prices(id, was.shopPrices, rows.prices);
        currencies(id, was.currencyPrices, rows.currencies);
        promos(id, was.promos, rows.promos);
        promoShops(id, was.promoShops, rows.promoShops);
        links(id, was.categories, rows.links);
        parents(id, was.categoryParentIds, rows.parents);
        suppliers(id, was.suppliers, rows.suppliers);
        // The characteristic values are read in the order of their rows across products.
        customFields(id, was.customFields, rows.customFields, true);
        setProducts(id, was.setProducts, rows.setProducts);
        attributes(id, was.productAttributes, rows.attributes);
        supplierStocks(id, was.productSupplierStock, rows.supplierStocks);
    }

private:
    void newProduct(const ProductTableData& row) { insertNewProduct(s_, *insertProduct, products, row); }

    sql::Session& s_;
    sql::Session::Use insertProduct;
    product_sql::Replacer<ProductTable> products;
    ChildWriter<ProductBarcodeTable> barcodes;
    ChildWriter<ProductShopStockTable> stocks;
    ChildWriter<ProductShopPriceTable> prices;
    ChildWriter<ProductCurrencyPriceTable> currencies;
    ChildWriter<ProductPromoTable> promos;
    ChildWriter<ProductPromoShopTable> promoShops;
    ChildWriter<ProductCategoryLinkTable> links;
    ChildWriter<ProductCategoryParentIdTable> parents;
    ChildWriter<ProductSupplierTable> suppliers;
    ChildWriter<ProductCustomFieldTable> customFields;
    ChildWriter<ProductSetProductTable> setProducts;
    ChildWriter<ProductAttributeTable> attributes;
    ChildWriter<ProductSupplierStockTable> supplierStocks;
};

// One table's rows of new products, gathered into statements of many rows each: a first load
// writes hundreds of thousands of child rows, and a statement of one row pays its start, its
// cursors and its reset for each. The rows are bound from the snapshots as they come, none
// copied; those of a statement not yet full are kept by address (the snapshots outlive the
// writer), for the rows left at the end to be written one by one. The table's rows keep their
// order; the order between tables is free, every child row names only its product.
template <class T>
class NewRows {
public:
    using Row = typename T::Row;
    using Many = product_sql::Gatherer<T, sql::InsertMode::InsertOrReplace>;

    explicit NewRows(sql::Session& s) : s_(s) { pending_.reserve(Many::kRows); }

    void add(const Row& source, const QString& id) {
        if (!many_) many_.emplace(s_.prepare(Many::sql()));
        sql::Statement& many = **many_;
        bindOwned<T>(many, 1 + int(pending_.size() * T::columnCount()), source, id);
        pending_.push_back({&source, &id});
        if (pending_.size() < Many::kRows) return;
        many.run();
        many.rewind();
        pending_.clear();
    }
    // The rows fewer than a statement holds, one by one.
    void flush() {
        if (pending_.empty()) return;
        auto one = s_.prepare(product_sql::replaceSql<T>());
        for (const auto& [source, id] : pending_) {
            bindOwned<T>(*one, 1, *source, *id);
            one->run();
            one->rewind();
        }
        pending_.clear();
    }

private:
    sql::Session& s_;
    std::optional<sql::Session::Use> many_;
    std::vector<std::pair<const Row*, const QString*>> pending_;
};

template <class... Tables>
struct NewChildRows {
    explicit NewChildRows(sql::Session& s) : tables(NewRows<Tables>(s)...) {}
    std::tuple<NewRows<Tables>...> tables;
};

// Writes a call whose products are all new (a first load's page): the products rows first, then
// the children, each many rows a statement.
class NewProductsWriter {
public:
    explicit NewProductsWriter(sql::Session& s)
        : s_(s), insertProduct(s.prepare(product_sql::plainInsertSql<ProductTable>())), products(s), newProducts(s), children_(s) {}

    void product(ProductTableData row) {
        try {
            newProducts.add(std::move(row));
        } catch (const sql::SqliteError& e) {
            // The statement of many rows changed nothing: its rows one by one.
            if (e.primaryCode() != SQLITE_CONSTRAINT) throw;
            for (const auto& r : newProducts.take()) insertNewProduct(s_, *insertProduct, products, r);
        }
    }
    void flushProducts() {
        for (const auto& r : newProducts.take()) insertNewProduct(s_, *insertProduct, products, r);
    }
    // The snapshot's child rows, owned by the product `id`; both outlive the writer.
    void children(const ProductSnapshot& snap, const QString& id) {
        forEachChildRow(snap, [this, &id](auto of, const auto& source) {
            using T = typename decltype(of)::type;
            std::get<NewRows<T>>(children_.tables).add(source, id);
        });
    }
    void flushChildren() {
        std::apply([](auto&... rows) { (rows.flush(), ...); }, children_.tables);
    }

private:
    sql::Session& s_;
    sql::Session::Use insertProduct;
    product_sql::Replacer<ProductTable> products;
    product_sql::Gatherer<ProductTable, sql::InsertMode::Insert> newProducts;
    NewChildRows<ProductBarcodeTable, ProductShopStockTable, ProductShopPriceTable, ProductCurrencyPriceTable, ProductPromoTable,
                 ProductPromoShopTable, ProductCategoryLinkTable, ProductCategoryParentIdTable, ProductSupplierTable, ProductCustomFieldTable,
                 ProductSetProductTable, ProductAttributeTable, ProductSupplierStockTable>
        children_;
};

// A bulk load's connection settings: the write-ahead log copied into the file every 512 MB
// rather than after each page (a page rewrites the key pages of the one before it; copied
// once for several pages), and room for the keys and the pages a page writes in the cache (up
// to 256 MB, taken only as the file grows). The file is not mapped meanwhile: the index builds
// at the end of a shop's load read all of it, and a mapped gigabyte stayed resident beside the
// cache; its pages were just written and come from the system's file cache. The load's
// commits are not synced one by one: its cursor moves only after the last, and that commit, in
// full, syncs the log with every frame before it; a power cut meanwhile loses rows the next run
// loads again.
const std::vector<std::pair<const char*, qint64>> kLoadSettings{
    {"synchronous", 1},
    {"wal_autocheckpoint", 131072},
    {"cache_size", -262144},
    {"mmap_size", 0},
};

// Index by id: first place, last content. A list without a repeated id is its own index (and
// shares its rows).
QList<ProductSnapshot> indexedById(const QList<ProductSnapshot>& snapshots) {
    QSet<QString> ids;
    ids.reserve(snapshots.size());
    for (const auto& snap : snapshots) ids.insert(snap.product.id);
    if (ids.size() == snapshots.size()) return snapshots;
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
    return index;
}

// The pages' products in one list ordered by id, when no id repeats among them (each then merges
// with the stored rows alone, as it would page by page); else none. The id-keyed indexes of the
// product tables then take the rows in their own order, each page of them read and written once,
// where the server's order sends every row to another page.
QList<ProductSnapshot> inKeyOrder(const QList<QList<ProductSnapshot>>& pages) {
    // Their places sorted, not the snapshots: a snapshot is wide, and moving each of a write's
    // many times over cost the database thread seconds in a shop's first load.
    std::vector<const ProductSnapshot*> order;
    for (const auto& page : pages) {
        for (const auto& snap : page) order.push_back(&snap);
    }
    std::stable_sort(order.begin(), order.end(), [](const ProductSnapshot* a, const ProductSnapshot* b) { return a->product.id < b->product.id; });
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (order[i]->product.id == order[i - 1]->product.id) return {};
    }
    QList<ProductSnapshot> all;
    all.reserve(qsizetype(order.size()));
    for (const auto* snap : order) all.push_back(*snap);
    return all;
}

// What is stored of the products, by id. A first load finds none, and reads no child table.
QHash<QString, ProductSnapshot> storedOf(sql::Session& s, const QList<ProductSnapshot>& index) {
    QStringList ids;
    ids.reserve(index.size());
    for (const auto& snap : index) ids.push_back(snap.product.id);
    QHash<QString, ProductSnapshot> stored;
    for (auto& snap : ProductDao::hydrate(s, ProductDao::byIds(s, ids))) stored.insert(snap.product.id, std::move(snap));
    return stored;
}

// Whether writing `row` and `rows` over a stored product changes what its share of the stock
// totals or its markers are made of (the columns and tables the search index's triggers watch).
bool changesShare(const ProductSnapshot& was, const ProductTableData& row, const ChildRows& rows) {
    const ProductTableData& p = was.product;
    const auto nullness = [](const std::optional<QString>& a, const std::optional<QString>& b) { return a.has_value() != b.has_value(); };
    return was.shopStocks != rows.stocks || was.shopPrices != rows.prices || was.categories != rows.links || was.barcodes != rows.barcodes ||
           p.isVisible != row.isVisible || p.productTypeId != row.productTypeId || p.isScalable != row.isScalable ||
           nullness(p.nameLower, row.nameLower) || nullness(p.baseNameLower, row.baseNameLower) || nullness(p.skuLower, row.skuLower) ||
           nullness(p.barcodeLower, row.barcodeLower);
}

void noteProductWrites(sql::Session& s) {
    s.noteWrite(ProductTable::kName, true);
    for (const auto& table : ProductDao::childTables()) s.noteWrite(table.toStdString());
}

// Snapshots of which none is stored (a first load's page): the products rows, then their
// children bound from the snapshots themselves.
void writeNew(sql::Session& s, QList<ProductSnapshot> index) {
    QStringList ids;
    ids.reserve(index.size());
    for (const auto& snap : index) ids.push_back(snap.product.id);
    // The products' shares taken out in one statement, not by the first write of each.
    sql::search_index::takeSharesOut(s, ids);
    NewProductsWriter writer(s);
    for (auto& snap : index) writer.product(ProductDao::normalised(std::move(snap.product)));
    writer.flushProducts();
    for (qsizetype i = 0; i < index.size(); ++i) writer.children(std::as_const(index)[i], ids[i]);
    writer.flushChildren();
    noteProductWrites(s);
}

// The snapshots written over what `stored` holds of them.
void writeOver(sql::Session& s, QList<ProductSnapshot> index, const QHash<QString, ProductSnapshot>& stored) {
    const auto storedOne = [&stored](const QString& id) -> const ProductSnapshot* {
        auto it = stored.constFind(id);
        return it == stored.constEnd() ? nullptr : &*it;
    };
    if (stored.isEmpty()) return writeNew(s, std::move(index));
    QList<ProductTableData> rows;
    QList<ChildRows> children;
    rows.reserve(index.size());
    children.reserve(index.size());
    QStringList noted;
    for (auto& snap : index) {
        const ProductSnapshot* was = storedOne(snap.product.id);
        // A stored confirmation survives a write that carries none.
        if (!snap.product.serverConfirmedAtMs && was) snap.product.serverConfirmedAtMs = was->product.serverConfirmedAtMs;
        children.push_back(childRowsOf(snap));
        rows.push_back(ProductDao::normalised(std::move(snap.product)));
        if (!was || changesShare(*was, rows.back(), children.back())) noted.push_back(rows.back().id);
    }
    // The products' shares taken out in one statement, not by the first write of each; the
    // triggers then find them noted (and still take out the share of any other).
    sql::search_index::takeSharesOut(s, noted);
    Writer writer(s);
    for (qsizetype i = 0; i < index.size(); ++i) writer.product(rows[i], storedOne(rows[i].id));
    for (qsizetype i = 0; i < index.size(); ++i) writer.children(rows[i].id, children[i], storedOne(rows[i].id));
    noteProductWrites(s);
}

// One slice of the search index's catch-up inside a slice of a server write: the products the
// slice noted are caught up by its own commit, so that a reader between two slices finds none
// of them noted (and takes the markers), and none are left after the last. What remains (a
// backlog noted before) is left to the database thread's own slices.
void catchUpWithin(sql::Session& s) {
    try {
        if (s.runFollowUp()) s.requestFollowUp();
    } catch (...) {
        // Its savepoint is rolled back; the readers do not rely on it.
        Log::w(QStringLiteral("ProductDao: the search index could not catch up"), std::current_exception());
        s.requestFollowUp();
    }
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
    QList<ProductSnapshot> index = indexedById(snapshots);
    if (index.isEmpty()) return;
    auto stored = storedOf(s, index);
    writeOver(s, std::move(index), stored);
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

std::vector<std::pair<std::string, qint64>> ProductDao::settingsOf(sql::Session& s) {
    // A mark still owed from a load before is the connection's own.
    const auto owed = s.takeAutocheckpointOwed();
    std::vector<std::pair<std::string, qint64>> out;
    for (const auto& [name, value] : kLoadSettings) {
        const bool mark = owed && std::string_view(name) == "wal_autocheckpoint";
        out.emplace_back(name, mark ? *owed : sql::pragmaInteger(s, name).value_or(0));
    }
    return out;
}

void ProductDao::applyLoadSettings(sql::Session& s) {
    for (const auto& [name, value] : kLoadSettings) s.exec(std::string("PRAGMA ") + name + " = " + std::to_string(value) + ";");
    s.holdQuietCheckpoints(true);
}

void ProductDao::restoreSettings(sql::Session& s, const std::vector<std::pair<std::string, qint64>>& settings) {
    for (const auto& [name, value] : settings) {
        // The log the load left is copied into the file once the database is quiet, not by the
        // next commit (the load's cursor) past the connection's own mark.
        if (name == "wal_autocheckpoint") s.restoreAutocheckpointWhenQuiet(value);
        else s.exec("PRAGMA " + name + " = " + std::to_string(value) + ";");
    }
}

QCoro::Task<void> ProductDao::suspendIndexesForLoad() {
    auto body = [this](sql::Session& s) {
        sql::search_index::suspend(s);
        s.transaction([](sql::Session& tx) {
            for (const auto* i : loadIndexes()) tx.exec("DROP INDEX IF EXISTS " + sql::quoteIdent(i->name) + ";");
        });
        if (settingsBeforeLoad_.empty()) settingsBeforeLoad_ = settingsOf(s);
        applyLoadSettings(s);
    };
    auto suspending = db_.run(std::move(body));
    co_await std::move(suspending);
}

QCoro::Task<void> ProductDao::restoreIndexesAfterLoad(std::function<void(int done, int total)> onParts) {
    auto report = sql::onApplicationThread(std::move(onParts));
    auto body = [this, report](sql::Session& s) {
        // The tables' indexes and their commit, then the search index's parts.
        sql::BuildParts parts(int(loadIndexes().size()) + 1 + sql::search_index::rebuildParts(), report);
        // The longest reads of the search index's build are made meanwhile.
        sql::search_index::BuildAhead ahead(s);
        s.transaction([&parts](sql::Session& tx) { createIndexes(tx, loadIndexes(), &parts); });
        parts.done();
        sql::search_index::ensure(s, &ahead, &parts);
        restoreSettings(s, std::exchange(settingsBeforeLoad_, {}));
        s.holdQuietCheckpoints(!settingsHeld_.empty());
    };
    auto building = db_.run(std::move(body));
    co_await std::move(building);
}

QCoro::Task<void> ProductDao::holdLoadSettings() {
    auto body = [this](sql::Session& s) {
        if (!settingsBeforeLoad_.empty() || !settingsHeld_.empty()) return;
        settingsHeld_ = settingsOf(s);
        applyLoadSettings(s);
    };
    auto holding = db_.run(std::move(body));
    co_await std::move(holding);
}

QCoro::Task<void> ProductDao::releaseLoadSettings() {
    auto body = [this](sql::Session& s) {
        restoreSettings(s, std::exchange(settingsHeld_, {}));
        s.holdQuietCheckpoints(!settingsBeforeLoad_.empty());
    };
    auto releasing = db_.run(std::move(body));
    co_await std::move(releasing);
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

void ProductDao::mergeServerPage(sql::Session& s, const QList<ProductSnapshot>& page, qint64 askedAtMs) const {
    // A repeated id keeps its first place with the last content, as the write would keep it.
    const QList<ProductSnapshot> index = indexedById(page);
    const QHash<QString, ProductSnapshot> stored = storedOf(s, index);
    QStringList storedIds;  // in page order
    for (const auto& snap : index) {
        if (stored.contains(snap.product.id)) storedIds.push_back(snap.product.id);
    }
    const QSet<QString> pending = storedIds.isEmpty() ? QSet<QString>{} : pendingMutationsAmong(s, storedIds);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<ProductSnapshot> merged;
    merged.reserve(index.size());
    QSet<QString> keptStored;  // stored products with pending work keep their own stock
    for (const auto& incoming : index) {
        const QString& id = incoming.product.id;
        auto it = stored.constFind(id);
        if (it != stored.constEnd() && pending.contains(id)) keptStored.insert(id);
        merged.push_back(mergeFromServer(pending.contains(id), it == stored.constEnd() ? std::nullopt : std::optional(*it), incoming, now));
    }
    // The page's stock without this till's sales it does not count yet would undo them.
    stock_holds::applyOverServerPage(s, merged, keptStored, askedAtMs);
    writeOver(s, std::move(merged), stored);
}

QCoro::Task<bool> ProductDao::addBulk(QList<ProductSnapshot> page, qint64 askedAtMs) {
    auto writing = addBulkPages({std::move(page)}, askedAtMs);
    co_return co_await std::move(writing);
}

QCoro::Task<bool> ProductDao::addBulkPages(QList<QList<ProductSnapshot>> pages, qint64 askedAtMs, std::function<void()> onLogCopy) {
    pages.removeIf([](const QList<ProductSnapshot>& page) { return page.isEmpty(); });
    if (pages.isEmpty()) co_return true;
    // Each page merged with what the ones before it wrote, as separate writes would; a page
    // written in slices of a few milliseconds, a transaction each, so that a scan or a search
    // waits for one slice at most. Each slice merges its products with what is stored when it
    // runs, the pending local work included. A failure or a stop between two slices leaves the
    // page's first products written: the caller keeps its cursor, and the next run writes the
    // page again, which writes them as they are.
    struct Slices {
        QList<QList<ProductSnapshot>> pages;
        qsizetype page = 0, at = 0;
        double size = 32;  // products a slice, from the time the last ones took
        qint64 askedAtMs = 0;
        std::function<void()> onLogCopy;
    };
    auto state = std::make_shared<Slices>();
    state->askedAtMs = askedAtMs;
    state->onLogCopy = sql::onApplicationThread(std::move(onLogCopy));
    for (const auto& page : pages) state->pages.push_back(indexedById(page));
    std::function<bool(sql::Session&)> slice = [this, state](sql::Session& s) {
        auto& st = *state;
        if (!settingsBeforeLoad_.empty()) {
            // A first load writes its pages whole: nothing is there to read yet, and its
            // settings are for few large transactions. Every child row it writes names a
            // product of the same write, so the check of each against the products is left out.
            const sql::LoweredPragma unchecked(s, "foreign_keys", 0);
            s.noticingLogCopies(st.onLogCopy, [this, &s, &st] {
                s.transaction([this, &st](sql::Session& tx) {
                    if (QList<ProductSnapshot> all = inKeyOrder(st.pages); !all.isEmpty()) {
                        mergeServerPage(tx, all, st.askedAtMs);
                        st.page = st.pages.size();
                    }
                    for (; st.page < st.pages.size(); ++st.page, st.at = 0) mergeServerPage(tx, st.at == 0 ? st.pages[st.page] : st.pages[st.page].mid(st.at), st.askedAtMs);
                });
            });
            return false;
        }
        constexpr double kSliceMs = 4.0;
        const QList<ProductSnapshot>& current = st.pages[st.page];
        const qsizetype n = std::min(qsizetype(st.size), current.size() - st.at);
        QElapsedTimer clock;
        clock.start();
        {
            // A slice's commit leaves the log unsynced: the next commit in full (the caller's
            // cursor after the last page, a sale) syncs it with its own, and a loss of power
            // before then loses slices of a page whose cursor has not moved.
            const sql::LoweredPragma relaxed(s, "synchronous", 1);
            // Smaller copies of the log, each a short wait for the reads queued behind the slice.
            const sql::LoweredPragma smallerCopies(s, "wal_autocheckpoint", 200);
            s.transaction([this, &current, &st, n](sql::Session& tx) {
                mergeServerPage(tx, current.mid(st.at, n), st.askedAtMs);
                catchUpWithin(tx);
            });
        }
        const double took = std::max(0.05, double(clock.nsecsElapsed()) / 1e6);
        st.size = std::clamp(std::clamp(kSliceMs * double(n) / took, st.size * 0.5, st.size * 2.0), 4.0, 2000.0);
        st.at += n;
        if (st.at == current.size()) {
            ++st.page;
            st.at = 0;
        }
        return st.page < st.pages.size();
    };
    try {
        auto writing = db_.runInSlices(std::move(slice));
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        Log::e(QStringLiteral("add product error"), std::current_exception());
    }
    co_return false;
}

}  // namespace tovix
