#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_search_sql.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include <QStringDecoder>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tovix {

using namespace product_search_detail;

namespace {

std::string placeholders(qsizetype n) {
    std::string out;
    for (qsizetype i = 0; i < n; ++i) out += i ? ", ?" : "?";
    return out;
}

void appendPriceRange(SqlText& q, const char* column, const std::optional<ProductPriceRange>& range, bool positive,
                      const QStringList& priceShopIds) {
    if (!range || (!range->minPrice && !range->maxPrice)) return;
    q.add(" and exists (select 1 from product_shop_prices r where r.product_id = p.id");
    if (!priceShopIds.isEmpty()) q.add(" and r.shop_id in (").add(placeholders(priceShopIds.size())).add(")").bindTexts(priceShopIds);
    q.add(" and coalesce(r.").add(column).add(", 0) >= ?").bind(range->minPrice.value_or(0.0));
    if (range->maxPrice) q.add(" and coalesce(r.").add(column).add(", 0) <= ?").bind(*range->maxPrice);
    if (positive) q.add(" and coalesce(r.").add(column).add(", 0) > 0");
    q.add(")");
}

void appendIn(SqlText& q, const char* head, const QStringList& values, const char* tail = ")") {
    if (values.isEmpty()) return;
    q.add(head).add(placeholders(values.size())).add(tail).bindTexts(values);
}

const char* stockPredicate(ProductStockCondition c) {
    switch (c) {
    case ProductStockCondition::any: return nullptr;
    case ProductStockCondition::active: return "coalesce(s.total_active_measurement_value, 0) > 0";
    case ProductStockCondition::inactive: return "coalesce(s.total_inactive_measurement_value, 0) > 0";
    case ProductStockCondition::smallLeft:
        return "coalesce(s.small_left_measurement_value, 0) > 0 and coalesce(s.total_measurement_value, 0) <= "
               "coalesce(s.small_left_measurement_value, 0)";
    case ProductStockCondition::zeroActive: return "coalesce(s.total_active_measurement_value, 0) = 0";
    case ProductStockCondition::negativeActive: return "coalesce(s.total_active_measurement_value, 0) < 0";
    }
    return nullptr;
}

std::string priceKey(const char* column, bool descending) {
    std::string key = descending ? "(select coalesce(max(coalesce(r." : "(select coalesce(min(coalesce(r.";
    key += column;
    key += ", 0)), 0) from product_shop_prices r where r.product_id = p.id)";
    return key;
}

void append(SqlText& into, const SqlText& from) {
    into.add(from.sql());
    for (const auto& v : from.variables()) into.bind(v);
}

constexpr std::string_view kNarrowTable = "from search_index_rows p";
constexpr const char* kNarrowRows = "from search_index_rows p where p.is_visible = 1";
constexpr std::string_view kProductRows = "from products p where ";

// Whether a page's conditions and order read no product column beyond the narrow rows beside
// the search index (id, visibility, type, creation time), once the index decides the search.
bool readsNarrowRows(const ProductCatalogQuery& q, SearchPath path) {
    if (path != SearchPath::indexed || !sql::search_index::canDecide(q.search.toLower())) return false;
    if (!q.brandIds.isEmpty() || !q.skuIds.isEmpty() || !q.measurementUnitIds.isEmpty() || q.showFreePrice || q.scalableOnly || q.syncFilter) {
        return false;
    }
    switch (q.order) {
    case ProductCatalogOrder::name:
    case ProductCatalogOrder::sku:
    case ProductCatalogOrder::barcode:
    case ProductCatalogOrder::brandName:
    case ProductCatalogOrder::description: return false;
    default: return true;
    }
}

// The markers tell of a product only once the catch-up has written them: the noted products'
// links are looked up instead. While a few are noted (a write the catch-up has not reached yet)
// the markers still narrow the others; past that many, the catch-up of a bulk write is under way
// and the links of every hit are looked up.

// The index rows of products that may meet a condition naming any of `ids`: those with the
// marker of one of their codes. None where an id's code has no marker; an id without a code is
// named by no row, and none of them leaves the conditions to decide.
void appendMarkerChoice(SqlText& markers, int kind, const char* codes, const char* column, const QStringList& ids) {
    namespace index = sql::search_index;
    if (ids.isEmpty()) return;
    markers.add(" || coalesce((select case when max(code) <= ").add(std::to_string(index::kLastCode)).add(" and ").add(kFewNoted);
    markers.add(" then ' AND (' || group_concat('flags : \"' || char(1, ").add(std::to_string(kind)).add(", ");
    markers.add(std::to_string(index::kFirstCode)).add(" + code) || '\"', ' OR ') || ')' end from ").add(codes).add(" where ").add(column);
    markers.add(" in (").add(placeholders(ids.size())).add(")), '')").bindTexts(ids);
}

// Whether the markers of `ids` decide the condition for the product `p`: they narrowed the MATCH
// (the condition of `appendMarkerChoice`, an uncorrelated value worked out once per statement)
// and the product is not noted, so that its markers are up to date.
void appendMarkersDecide(SqlText& q, const char* codes, const char* column, const QStringList& ids) {
    q.add("(coalesce((select max(code) <= ").add(std::to_string(sql::search_index::kLastCode)).add(" and ").add(kFewNoted).add(" from ").add(codes).add(" where ");
    q.add(column).add(" in (").add(placeholders(ids.size())).add(")), 0) and not exists (select 1 from search_index_stock_noted n where n.product_id = p.id))");
    q.bindTexts(ids);
}

// What the markers can tell of a page's conditions: in the categories. Visibility and a stock
// row in a shop would narrow little (most products are visible and have one in every shop) and
// their long lists of rows cost the match more than the few rows they leave out. The
// conditions themselves still run on the rows the index keeps.
SqlText catalogMarkers(const ProductCatalogQuery& q) {
    namespace index = sql::search_index;
    SqlText markers;
    appendMarkerChoice(markers, index::kInCategory, "search_index_categories", "category_id", q.categoryIds);
    return markers;
}

}  // namespace

const QSet<QString>& ProductSearchDao::catalogTables() {
    static const QSet<QString> tables{QStringLiteral("products"), QStringLiteral("product_barcodes"),
                                      QStringLiteral("product_shop_stocks"), QStringLiteral("product_shop_prices"),
                                      QStringLiteral("product_category_link"), QStringLiteral("product_suppliers"),
                                      QStringLiteral("product_import_items")};
    return tables;
}

Stream<QSet<QString>> ProductSearchDao::watchCatalogChanges() {
    TovixSqliteDatabase* db = &db_;
    QSet<QString> watched{QStringLiteral("shops")};
    watched.insert(QStringLiteral("products"));
    for (const auto& t : ProductDao::childTables()) watched.insert(t);
    return Stream<QSet<QString>>([db, watched](StreamHandlers<QSet<QString>> h) {
        auto onValue = h.onValue;
        auto changes = std::make_shared<Subscription>(db->onTablesChanged([onValue, watched](const QSet<QString>& tables) {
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

std::optional<std::string> product_search_detail::orderKey(ProductCatalogOrder order, bool descending) {
    switch (order) {
    case ProductCatalogOrder::createdAt: return "p.created_at";
    case ProductCatalogOrder::name: return "p.name";
    case ProductCatalogOrder::sku: return "p.sku";
    case ProductCatalogOrder::barcode: return "p.barcode";
    case ProductCatalogOrder::brandName: return "p.brand_name";
    case ProductCatalogOrder::description: return "p.description";
    case ProductCatalogOrder::quantity: return "(select total(s.total_measurement_value) from product_shop_stocks s where s.product_id = p.id)";
    case ProductCatalogOrder::supplyPrice: return priceKey("supply_price", descending);
    case ProductCatalogOrder::retailPrice: return priceKey("retail_price", descending);
    case ProductCatalogOrder::wholesalePrice: return priceKey("wholesale_price", descending);
    case ProductCatalogOrder::promoPrice: return priceKey("promo_price", descending);
    case ProductCatalogOrder::supplierNames:
    case ProductCatalogOrder::categoryNames: return std::nullopt;
    }
    return std::nullopt;
}

SqlText ProductSearchDao::catalogConditions(const ProductCatalogQuery& q, SearchPath path) { return catalogConditions(q, path, false); }

SqlText ProductSearchDao::pageConditions(const ProductCatalogQuery& q, SearchPath path) {
    return catalogConditions(q, path, readsNarrowRows(q, path));
}

SqlText ProductSearchDao::catalogConditions(const ProductCatalogQuery& q, SearchPath path, bool narrowRows) {
    SqlText sql;
    // The narrow rows hold the columns read here under the products' own names.
    sql.add(narrowRows ? kNarrowRows : std::string(kProductRows) + "p.is_visible = 1");
    // Where the index serves the search, its markers leave few rows, and each is looked up;
    // without, the linked products are read as one set, built once.
    const bool marked = path == SearchPath::indexed && tovix::sql::search_index::canServe(q.search.toLower());
    product_search_detail::appendSearch(sql, {q.search}, true, path, marked ? catalogMarkers(q) : SqlText());
    appendIn(sql, " and exists (select 1 from product_shop_stocks s where s.product_id = p.id and s.shop_id in (", q.stockShopIds, "))");
    if (q.currentShopId && !q.currentShopId->isEmpty()) {
        sql.add(" and exists (select 1 from product_shop_stocks s where s.product_id = p.id and s.shop_id = ?)").bind(*q.currentShopId);
    }
    appendPriceRange(sql, "supply_price", q.supplyPrice, true, q.priceShopIds);
    appendPriceRange(sql, "retail_price", q.retailPrice, false, q.priceShopIds);
    appendPriceRange(sql, "wholesale_price", q.wholesalePrice, false, q.priceShopIds);
    appendIn(sql, " and p.brand_id in (", q.brandIds);
    if (path == SearchPath::indexed && !marked) {
        appendIn(sql, " and p.id in (select l.product_id from product_category_link l where l.category_id in (", q.categoryIds, "))");
        appendIn(sql, " and p.id in (select u.product_id from product_suppliers u where u.supplier_id in (", q.supplierIds, "))");
    } else {
        if (marked && !q.categoryIds.isEmpty()) {
            // The categories' markers in the MATCH have kept only the products linked to one of
            // them; the links are looked up only where the markers could not narrow, and for the
            // noted products.
            sql.add(" and (");
            appendMarkersDecide(sql, "search_index_categories", "category_id", q.categoryIds);
            appendIn(sql, " or exists (select 1 from product_category_link l where l.product_id = p.id and l.category_id in (", q.categoryIds, ")))");
        } else {
            appendIn(sql, " and exists (select 1 from product_category_link l where l.product_id = p.id and l.category_id in (", q.categoryIds, "))");
        }
        appendIn(sql, " and exists (select 1 from product_suppliers u where u.product_id = p.id and u.supplier_id in (", q.supplierIds, "))");
    }
    appendIn(sql, " and p.sku in (", q.skuIds);
    appendIn(sql, " and coalesce(p.measurement_unit_id, '') in (", q.measurementUnitIds);
    if (q.showFreePrice) sql.add(*q.showFreePrice ? " and p.free_price = 1" : " and (p.free_price = 0 or p.free_price is null)");
    if (q.scalableOnly) sql.add(" and p.is_scalable = 1");
    if (q.lineInImportId && !q.lineInImportId->isEmpty()) {
        sql.add(" and p.id in (select i.product_id from product_import_items i where i.import_id = ?)").bind(*q.lineInImportId);
    }
    appendIn(sql, " and coalesce(p.product_type_id, '') not in (", q.excludedProductTypeIds);
    if (q.syncFilter) {
        QStringList alternatives;
        const bool hasMap = !q.syncFilter->matchesByProductId.isEmpty();
        if (hasMap) alternatives.push_back(QStringLiteral("p.id in (select o.product_id from temp.catalog_sync_statuses o where o.matches = 1)"));
        if (q.syncFilter->matchesConfirmedCreatedHere) {
            QString created = QStringLiteral("(p.created_offline = 1 and p.server_confirmed_at_ms is not null");
            if (hasMap) created += QStringLiteral(" and p.id not in (select o.product_id from temp.catalog_sync_statuses o)");
            alternatives.push_back(created + QStringLiteral(")"));
        }
        if (alternatives.isEmpty()) sql.add(" and 0");
        else sql.add(" and (").add(alternatives.join(QStringLiteral(" or ")).toStdString()).add(")");
    }
    if (const char* predicate = stockPredicate(q.stockCondition)) {
        if (q.stockCondition == ProductStockCondition::zeroActive || q.stockCondition == ProductStockCondition::negativeActive) {
            if (!q.simpleProductTypeId) {
                throw CatalogArgumentError(QStringLiteral("stockCondition"), QStringLiteral("asks for simple products, and names no simple type"),
                                           QString::fromUtf8(enumName(q.stockCondition).data()));
            }
            sql.add(" and p.product_type_id = ?").bind(*q.simpleProductTypeId);
        }
        sql.add(" and exists (select 1 from product_shop_stocks s where s.product_id = p.id and ").add(predicate).add(")");
    }
    return sql;
}

SqlText ProductSearchDao::catalogStatement(const ProductCatalogQuery& q, SearchPath path) { return catalogStatement(q, path, false); }

// The narrow rows beside the search index are keyed by their product's rowid.
SqlText ProductSearchDao::catalogStatement(const ProductCatalogQuery& q, SearchPath path, bool withRowids) {
    const SqlText conditions = pageConditions(q, path);
    const char* d = q.descending ? "desc" : "asc";
    SqlText sql;
    if (const auto key = orderKey(q.order, q.descending)) {
        sql.add(withRowids ? "select p.id, p.rowid " : "select p.id ");
        append(sql, conditions);
        sql.add(" order by ").add(*key).add(" ").add(d).add(", p.id");
    } else {
        const char* table = q.order == ProductCatalogOrder::supplierNames ? "product_suppliers" : "product_category_link";
        sql.add("with keyed as materialized (select p.id as id, ")
            .add(withRowids ? "p.rowid as product_rowid, " : "")
            .add("coalesce((select ordered_concat(coalesce(n.name, 'null'), ',', n.rowid) from ")
            .add(table)
            .add(" n where n.product_id = p.id), '') as names ");
        append(sql, conditions);
        sql.add("), ranked as (select names, row_number() over (order by names collate code_unit_order) as position from "
                "(select distinct names from keyed where names <> '')) select k.id as id")
            .add(withRowids ? ", k.product_rowid" : "")
            .add(" from keyed k left join ranked r on r.names = k.names "
                 "order by k.names = '' ")
            .add(d)
            .add(", r.position ")
            .add(d)
            .add(", k.id");
    }
    if (q.limit) sql.add(" limit ?").bind(*q.limit).add(" offset ?").bind(q.offset.value_or(0));
    return sql;
}

namespace {

// The path a read takes; a catch-up the indexed path finds pending is left to the database
// thread, after this read.
SearchPath caughtUp(sql::Session& s, std::optional<SearchPath> path) {
    const SearchPath reading = path.value_or(ProductSearchDao::pathFor(s));
    if (reading == SearchPath::indexed) s.requestFollowUp();
    return reading;
}

}  // namespace

QStringList ProductSearchDao::ids(sql::Session& s, const ProductCatalogQuery& query, std::optional<SearchPath> path) {
    QStringList out;
    auto stmt = prepared(s, catalogStatement(query, caughtUp(s, path)));
    while (stmt->step()) out.push_back(stmt->text(0));
    return out;
}

qint64 ProductSearchDao::count(sql::Session& s, const ProductCatalogQuery& query, std::optional<SearchPath> path) {
    SqlText sql;
    sql.add("select count(*) as c ");
    append(sql, pageConditions(query, caughtUp(s, path)));
    return countOf(s, sql);
}

ProductExportKeys ProductSearchDao::exportKeys(sql::Session& s, const ProductCatalogQuery& query, std::optional<SearchPath> path) {
    ProductExportKeys keys;
    ProductCatalogQuery q = query;
    if (!q.stockShopIds.isEmpty()) keys.stockShops.push_back(std::exchange(q.stockShopIds, {}));
    if (q.currentShopId && !q.currentShopId->isEmpty()) keys.stockShops.push_back({*q.currentShopId});
    q.currentShopId.reset();
    auto stmt = prepared(s, catalogStatement(q, caughtUp(s, path), true));
    while (stmt->step()) {
        keys.ids.push_back(stmt->text(0));
        keys.rowids.push_back(stmt->int64(1));
    }
    return keys;
}

QCoro::Task<qint64> ProductSearchDao::countCatalog(ProductCatalogQuery query) {
    auto body = [query](sql::Session& s) { return withSyncFilter(s, query.syncFilter, [&](sql::Session& tx) { return count(tx, query); }); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<QStringList> ProductSearchDao::searchCatalogIds(ProductCatalogQuery query) {
    auto body = [query](sql::Session& s) { return withSyncFilter(s, query.syncFilter, [&](sql::Session& tx) { return ids(tx, query); }); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<ProductExportKeys> ProductSearchDao::searchCatalogExportKeys(ProductCatalogQuery query) {
    auto body = [query](sql::Session& s) { return withSyncFilter(s, query.syncFilter, [&](sql::Session& tx) { return exportKeys(tx, query); }); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<QList<ProductSnapshot>> ProductSearchDao::searchCatalog(ProductCatalogQuery query) {
    auto body = [query](sql::Session& s) {
        return s.transaction([&](sql::Session& t) {
            return withSyncFilter(t, query.syncFilter, [&](sql::Session& tx) { return ProductDao::hydrateIds(tx, ids(tx, query)); });
        });
    };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<QList<ProductSnapshot>> ProductSearchDao::hydrateIds(QStringList ids) {
    auto body = [ids](sql::Session& s) { return ProductDao::hydrateIds(s, ids); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

std::optional<std::pair<qint64, QStringList>> ProductSearchDao::pageInOnePass(sql::Session& s, const ProductCatalogQuery& q, qint64 limit,
                                                                              qint64 page, SearchPath path) {
    const auto key = orderKey(q.order, q.descending);
    if (path != SearchPath::indexed || !key) return std::nullopt;
    caughtUp(s, path);
    if (auto word = wordOrderedPage(s, q, limit, page, path)) return word;
    // The rows are read once for both the total and the page; the page is clamped to the last
    // one as the total makes it.
    SqlText hits;
    hits.add("select p.id as id, ").add(*key).add(" as k ");
    append(hits, pageConditions(q, path));
    return pageOfHits(s, hits, q.descending, limit, page);
}

namespace {

// The storage class of a value, as the statement's order ranks them.
enum class KeyType { null,
                     integer,
                     real,
                     text,
                     blob };

KeyType keyTypeOf(const sql::Statement& stmt, int column) {
    switch (sqlite3_column_type(stmt.handle(), column)) {
    case SQLITE_NULL: return KeyType::null;
    case SQLITE_INTEGER: return KeyType::integer;
    case SQLITE_FLOAT: return KeyType::real;
    case SQLITE_BLOB: return KeyType::blob;
    default: return KeyType::text;
    }
}

// A hit's sort key as the statement compares it, without a collation: NULL first, then numbers
// by value (an integer against a real exactly), then texts by their bytes.
struct HitKey {
    KeyType type = KeyType::null;
    qint64 integer = 0;
    double real = 0;
    std::string text;
};

int keyRank(KeyType t) {
    switch (t) {
    case KeyType::null: return 0;
    case KeyType::integer:
    case KeyType::real: return 1;
    case KeyType::text: return 2;
    case KeyType::blob: return 3;
    }
    return 3;
}

int compareIntReal(qint64 i, double r) {
    if (r < -9223372036854775808.0) return 1;
    if (r >= 9223372036854775808.0) return -1;
    const auto y = static_cast<qint64>(r);
    if (i != y) return i < y ? -1 : 1;
    const auto x = static_cast<double>(i);
    return x < r ? -1 : (x > r ? 1 : 0);
}

int compareKeys(const HitKey& a, const HitKey& b) {
    using T = KeyType;
    if (keyRank(a.type) != keyRank(b.type)) return keyRank(a.type) < keyRank(b.type) ? -1 : 1;
    switch (a.type) {
    case T::null: return 0;
    case T::integer:
        if (b.type == T::integer) return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        return compareIntReal(a.integer, b.real);
    case T::real:
        if (b.type == T::integer) return -compareIntReal(b.integer, a.real);
        return a.real < b.real ? -1 : (a.real > b.real ? 1 : 0);
    default: {
        const int byBytes = a.text.compare(b.text);
        return byBytes < 0 ? -1 : (byBytes > 0 ? 1 : 0);
    }
    }
}

struct Hit {
    HitKey key;
    std::string id;  // its UTF-8 bytes, as the statement orders them
};

// The page as the statement below would sort it, from the hits stepped out once: a sorter over
// every hit in the statement costs more than reading its rows. None where a key is a blob or an
// id of the page is no valid UTF-8 (which the statement's reading decodes by its own rules).
std::optional<std::pair<qint64, QStringList>> pageOfHitsRead(sql::Session& s, const SqlText& hits, bool descending, qint64 limit, qint64 page) {
    std::vector<Hit> rows;
    auto stmt = prepared(s, hits);
    while (stmt->step()) {
        Hit h;
        h.key.type = keyTypeOf(*stmt, 1);
        switch (h.key.type) {
        case KeyType::null: break;
        case KeyType::integer: h.key.integer = stmt->int64(1); break;
        case KeyType::real: h.key.real = stmt->real(1); break;
        case KeyType::text: h.key.text = std::string(stmt->utf8(1)); break;
        case KeyType::blob: return std::nullopt;
        }
        h.id = std::string(stmt->utf8(0));
        rows.push_back(std::move(h));
    }
    std::pair<qint64, QStringList> out{qint64(rows.size()), {}};
    if (rows.empty()) return out;
    const qint64 skip = pageSkip(out.first, limit, page);
    const auto end = rows.begin() + std::min<qint64>(qint64(rows.size()), skip + limit);
    std::partial_sort(rows.begin(), end, rows.end(), [descending](const Hit& a, const Hit& b) {
        const int byKey = compareKeys(a.key, b.key);
        if (byKey != 0) return descending ? byKey > 0 : byKey < 0;
        return a.id < b.id;
    });
    out.second.reserve(end - (rows.begin() + skip));
    for (auto it = rows.begin() + skip; it != end; ++it) {
        // Decoded as the statement's text reads it; bytes that are no valid UTF-8 leave the page
        // to the statement, which reads them as SQLite converts them.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        QString id = decoder.decode(QByteArrayView(it->id.data(), qsizetype(it->id.size())));
        if (decoder.hasError()) return std::nullopt;
        out.second.push_back(id.isNull() ? QString(QLatin1String("")) : std::move(id));
    }
    return out;
}

}  // namespace

std::pair<qint64, QStringList> product_search_detail::pageOfHits(sql::Session& s, const SqlText& hits, bool descending, qint64 limit, qint64 page) {
    if (auto read = pageOfHitsRead(s, hits, descending, limit, page)) return *std::move(read);
    SqlText sql;
    sql.add("with hits as materialized (");
    append(sql, hits);
    sql.add(") select id, (select count(*) from hits) as total from hits order by k ").add(descending ? "desc" : "asc");
    sql.add(", id limit ? offset ((min(max(?, 1), max(1, ((select count(*) from hits) + ? - 1) / ?)) - 1) * ?)");
    sql.bind(limit).bind(page).bind(limit).bind(limit).bind(limit);
    std::pair<qint64, QStringList> out{0, {}};
    auto stmt = prepared(s, sql);
    // No row: no hits (the offset is clamped to the last page).
    while (stmt->step()) {
        out.second.push_back(stmt->text(0));
        out.first = stmt->int64(1);
    }
    return out;
}

qint64 product_search_detail::pageSkip(qint64 total, qint64 limit, qint64 page) {
    return (std::clamp<qint64>(page, 1, (total + limit - 1) / limit) - 1) * limit;
}

std::optional<QStringList> product_search_detail::unlessWalked(sql::Session& s, const ProductCatalogQuery& q, qint64 limit, qint64 skip, qint64 total,
                                                               SearchPath path) {
    if (walkPays(skip, limit, highestRowid(s), total)) return std::nullopt;
    ProductCatalogQuery window = q;
    window.offset = skip;
    window.limit = limit;
    return ProductSearchDao::ids(s, window, path);
}

namespace {

// A page newest first of `total` hits: by the plain statement where walking the sale order
// would not pay, else the page's conditions (after their `from`) read along that index until the
// page is full. Nothing where the conditions do not begin with `from`.
std::optional<std::pair<qint64, QStringList>> pageOfCounted(sql::Session& s, const ProductCatalogQuery& q, qint64 limit, qint64 page, SearchPath path,
                                                            qint64 total, std::string_view from, std::string_view select, std::string_view order) {
    std::pair<qint64, QStringList> out{total, {}};
    if (total == 0) return out;
    const qint64 skip = pageSkip(total, limit, page);
    if (auto plain = unlessWalked(s, q, limit, skip, total, path)) {
        out.second = std::move(*plain);
        return out;
    }
    const SqlText conditions = ProductSearchDao::pageConditions(q, path);
    if (!conditions.sql().starts_with(from)) return std::nullopt;
    SqlText sql;
    sql.add(select).add(conditions.sql().substr(from.size()));
    for (const auto& v : conditions.variables()) sql.bind(v);
    sql.add(std::string(order) + " limit ? offset ?").bind(limit).bind(skip);
    auto stmt = prepared(s, sql);
    while (stmt->step()) out.second.push_back(stmt->text(0));
    return out;
}

}  // namespace

std::optional<std::pair<qint64, QStringList>> ProductSearchDao::newestPage(sql::Session& s, const ProductCatalogQuery& q, qint64 limit, qint64 page,
                                                                           SearchPath path) {
    if (q.order != ProductCatalogOrder::createdAt || !q.descending || !readsNarrowRows(q, path)) return std::nullopt;
    if (auto word = wordNewestPage(s, q, limit, page, path)) return word;
    return pageOfCounted(s, q, limit, page, path, count(s, q, path), kNarrowTable, "select p.id from search_index_rows p indexed by search_index_rows_sale_order",
                         " order by p.created_at desc, p.id");
}

std::optional<std::pair<qint64, QStringList>> ProductSearchDao::keptNewestPage(sql::Session& s, const ProductCatalogQuery& q, qint64 limit,
                                                                               qint64 page, SearchPath path) {
    if (path != SearchPath::indexed || q.order != ProductCatalogOrder::createdAt || !q.descending || q.stockCondition != ProductStockCondition::any ||
        q.scalableOnly || (q.lineInImportId && !q.lineInImportId->isEmpty()) || !q.excludedProductTypeIds.isEmpty()) {
        return std::nullopt;
    }
    ProductCatalogStatisticsQuery figures;
    figures.search = q.search;
    figures.stockShopIds = q.stockShopIds;
    figures.tabShopIds = q.stockShopIds;
    figures.priceShopIds = q.priceShopIds;
    figures.supplyPrice = q.supplyPrice;
    figures.retailPrice = q.retailPrice;
    figures.wholesalePrice = q.wholesalePrice;
    figures.brandIds = q.brandIds;
    figures.categoryIds = q.categoryIds;
    figures.supplierIds = q.supplierIds;
    figures.skuIds = q.skuIds;
    figures.measurementUnitIds = q.measurementUnitIds;
    figures.showFreePrice = q.showFreePrice;
    figures.syncFilter = q.syncFilter;
    figures.currentShopId = q.currentShopId;
    // The count does not depend on the simple type; the totals are kept for this one.
    figures.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
    const auto kept = keptStatistics(s, figures);
    if (!kept) return std::nullopt;
    return pageOfCounted(s, q, limit, page, path, kept->totalCount, kProductRows,
                         "select r.id from search_index_rows r indexed by search_index_rows_sale_order join products p on p.rowid = r.product_rowid where ",
                         " order by r.created_at desc, r.id");
}

ProductCatalogPageSnapshot ProductSearchDao::catalogPage(sql::Session& s, const ProductCatalogQuery& query, qint64 limit, qint64 page) {
    if (limit < 1) throw CatalogArgumentError(QStringLiteral("limit"), QStringLiteral("a page holds at least one card"), QString::number(limit));
    return s.transaction([&](sql::Session& t) {
        return withSyncFilter(t, query.syncFilter, [&](sql::Session& tx) {
            const SearchPath path = pathFor(tx);
            auto counted = keptNewestPage(tx, query, limit, page, path);
            if (!counted) counted = newestPage(tx, query, limit, page, path);
            if (!counted) counted = pageInOnePass(tx, query, limit, page, path);
            if (const auto& onePass = counted) {
                const auto& [total, ids] = *onePass;
                const qint64 last = total == 0 ? 1 : (total + limit - 1) / limit;
                return ProductCatalogPageSnapshot{ProductDao::hydrateIds(tx, ids), total, std::clamp<qint64>(page, 1, last)};
            }
            const qint64 total = count(tx, query);
            const qint64 last = total == 0 ? 1 : (total + limit - 1) / limit;
            const qint64 read = std::clamp<qint64>(page, 1, last);
            ProductCatalogQuery window = query;
            window.offset = (read - 1) * limit;
            window.limit = limit;
            return ProductCatalogPageSnapshot{ProductDao::hydrateIds(tx, ids(tx, window)), total, read};
        });
    });
}

QCoro::Task<ProductCatalogPageSnapshot> ProductSearchDao::readCatalogPage(ProductCatalogQuery query, qint64 limit, qint64 page) {
    if (limit < 1) throw CatalogArgumentError(QStringLiteral("limit"), QStringLiteral("a page holds at least one card"), QString::number(limit));
    auto body = [query, limit, page](sql::Session& s) { return catalogPage(s, query, limit, page); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

}  // namespace tovix
