/*
 * Computes the summary figures of a product catalog query: counts, quantities and money sums. The
 * synchronous read tries the cheapest source first: totals kept per shop, then kept figures of a
 * one-word search, then one SQL statement over the matching products. The first two return nothing
 * when they can't answer, and control falls through to the next. The asynchronous readers run the
 * same steps on the database inside one transaction, so the readiness check, the kept totals and
 * the statement see the same data.
 */
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_search_sql.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

using namespace product_search_detail;

namespace {

// Carries over only what decides which products match. The current, tab and value shops stay out,
// because they choose stock rows or flag products later in the statement.
ProductCatalogQuery baseOf(const ProductCatalogStatisticsQuery& q) {
    ProductCatalogQuery base;
    base.search = q.search;
    base.stockShopIds = q.stockShopIds;
    base.priceShopIds = q.priceShopIds;
    base.supplyPrice = q.supplyPrice;
    base.retailPrice = q.retailPrice;
    base.wholesalePrice = q.wholesalePrice;
    base.brandIds = q.brandIds;
    base.categoryIds = q.categoryIds;
    base.supplierIds = q.supplierIds;
    base.skuIds = q.skuIds;
    base.measurementUnitIds = q.measurementUnitIds;
    base.showFreePrice = q.showFreePrice;
    base.syncFilter = q.syncFilter;
    // The tabs split the products by stock themselves, so no stock condition may drop any
    // beforehand.
    base.stockCondition = ProductStockCondition::any;
    base.order = ProductCatalogOrder::createdAt;
    base.descending = true;
    return base;
}

// Expects a stock table aliased `s` and a `where` already open. Two ids add " and s.shop_id in (?,
// ?)"; an empty list adds nothing, so every shop counts. The ids are bound together with their
// marks, which keeps later variables in position.
void appendShopIn(SqlText& sql, const QStringList& shopIds) {
    if (shopIds.isEmpty()) return;
    std::string marks;
    for (qsizetype i = 0; i < shopIds.size(); ++i) marks += i ? ", ?" : "?";
    sql.add(" and s.shop_id in (").add(marks).add(")").bindTexts(shopIds);
}


// Whether the statement's products are those the kept totals count: no search, no filter and
// the totals' simple type; the rest is checked against the totals' shops.
bool countsAsKept(const ProductCatalogStatisticsQuery& q) {
    // A range without either bound narrows nothing, as the statement reads it.
    const auto open = [](const std::optional<ProductPriceRange>& r) { return !r || (!r->minPrice && !r->maxPrice); };
    // An empty stock shop list is declined too, since the shops of the totals are compared with
    // it.
    return q.search.isEmpty() && open(q.supplyPrice) && open(q.retailPrice) && open(q.wholesalePrice) && q.brandIds.isEmpty() && q.categoryIds.isEmpty() &&
           q.supplierIds.isEmpty() && q.skuIds.isEmpty() && q.measurementUnitIds.isEmpty() && !q.showFreePrice && !q.syncFilter &&
           q.valueShopIds.isEmpty() && !q.supplyFromCurrencyPrice && !q.stockShopIds.isEmpty() &&
           q.simpleProductTypeId == QLatin1String(kProductTypeProduct);
}

// The figures from the totals kept per shop, where they equal the statement's: every stock row
// lies in a shop the query counts (then "a stock row in the listed shops" is "a stock row", and
// the tab shops hold every row). Otherwise nothing, and the statement runs.
}  // namespace

std::optional<ProductCatalogStatistics> product_search_detail::keptStatistics(sql::Session& s, const ProductCatalogStatisticsQuery& q) {
    if (!countsAsKept(q) || !sql::search_index::ready(s)) return std::nullopt;
    using Totals = sql::search_index::StockTotals;
    const QList<Totals> totals = sql::search_index::stockTotals(s);
    // Stands in where no total matches, for example a current shop that has no totals of its own.
    const Totals none;
    const Totals* all = &none;
    const Totals* listed = &none;
    const bool byShop = q.currentShopId && !q.currentShopId->isEmpty();
    for (const auto& t : totals) {
        // A row without a shop is in no listed shop, yet the totals over all shops would include
        // it.
        if (t.kind == Totals::noShop) return std::nullopt;
        if (t.kind == Totals::allShops) {
            all = &t;
            continue;
        }
        // One shop outside either list makes the overall totals too wide. With totals for shops A
        // and B and only A in the stock shops, the answer is none.
        if (!q.stockShopIds.contains(t.shopId) || (!q.tabShopIds.isEmpty() && !q.tabShopIds.contains(t.shopId))) return std::nullopt;
        if (byShop && t.shopId == *q.currentShopId) listed = &t;
    }
    if (!byShop) listed = all;
    // The tab figures stay those of all shops; only the four below follow the current shop.
    ProductCatalogStatistics out = all->figures;
    out.totalCount = listed->figures.totalCount;
    out.totalQuantity = listed->figures.totalQuantity;
    out.totalRetailPrice = listed->figures.totalRetailPrice;
    out.totalSupplyPrice = listed->figures.totalSupplyPrice;
    return out;
}

SqlText ProductSearchDao::statisticsStatement(const ProductCatalogStatisticsQuery& q, SearchPath path) {
    return statisticsStatementWith(q, path, SqlText());
}

// Variables are positional, so each piece of text must be added in the same order as its values.
// `narrowing` directly follows the catalog conditions and has to continue them.
SqlText product_search_detail::statisticsStatementWith(const ProductCatalogStatisticsQuery& q, SearchPath path, const SqlText& narrowing) {
    SqlText sql;
    // A null type compares to null, which coalesce turns into "not simple".
    sql.add("with b as materialized (select p.id as id, coalesce(p.product_type_id = ?, 0) as simple, ").bind(q.simpleProductTypeId);
    sql.add("coalesce(p.is_scalable = 1, 0) as scalable, ");
    if (q.currentShopId && !q.currentShopId->isEmpty()) {
        // This flags the product, not the row: with 3 in shop A and 5 in shop B, current shop A
        // still gives a total quantity of 8.
        sql.add("exists (select 1 from product_shop_stocks s where s.product_id = p.id and s.shop_id = ?)").bind(*q.currentShopId);
    } else {
        sql.add("1");
    }
    sql.add(" as listed ");
    const SqlText conditions = ProductSearchDao::catalogConditions(baseOf(q), path);
    sql.add(conditions.sql());
    for (const auto& v : conditions.variables()) sql.bind(v);
    sql.add(narrowing.sql());
    for (const auto& v : narrowing.variables()) sql.bind(v);
    // Picking one price rowid per stock row keeps duplicate prices from multiplying a quantity;
    // `is` also pairs null shops. A stock row without a price row drops out of the money sums.
    sql.add("), listed as (select count(*) as total_count from b where b.listed), quantities as (select total(s.total_measurement_value) as "
            "total_quantity from b join product_shop_stocks s on s.product_id = b.id where b.listed and b.simple), valued as (select "
            "coalesce(s.total_measurement_value, 0) as quantity, (select r.rowid from product_shop_prices r where r.product_id = s.product_id "
            "and r.shop_id is s.shop_id order by r.rowid limit 1) as price from b join product_shop_stocks s on s.product_id = b.id where b.listed");
    // Narrows the money sums only; the total quantity above ignores these shops.
    appendShopIn(sql, q.valueShopIds);
    sql.add("), sums as (select total(v.quantity * coalesce(r.retail_price, 0)) as total_retail_price, total(v.quantity * coalesce(");
    // In the retail currency the sums are shown in, whatever currency a supply price is kept in.
    sql.add(q.supplyFromCurrencyPrice ? std::string("(select cp.supply_price from product_currency_prices cp where cp.product_id = r.product_id and "
                                                    "cp.shop_id is r.shop_id order by cp.rowid limit 1)")
                                      : sql::search_index::supplyInRetailCurrency("r"));
    sql.add(", 0)) as total_supply_price from valued v join product_shop_prices r on r.rowid = v.price), ");
    // Yields one row per stock row, so a product in two shops appears twice; `where 1` lets the
    // shop condition be appended.
    sql.add("counted as (select b.id as id, b.simple as simple, b.scalable as scalable, coalesce(s.total_measurement_value, 0) as total, "
            "coalesce(s.total_active_measurement_value, 0) as active, coalesce(s.total_inactive_measurement_value, 0) as inactive, "
            "coalesce(s.small_left_measurement_value, 0) as small_left from b join product_shop_stocks s on s.product_id = b.id where 1");
    appendShopIn(sql, q.tabShopIds);
    // Quantities are split per row before summing: active 5 in one shop and -2 in another give 5
    // active and 2 negative, not 3. The counts use distinct ids because products repeat. Each
    // joined part has exactly one row, so the result does too, and its column order must match
    // what statisticsAt reads.
    sql.add("), tabs as (select total(case when c.simple and c.total > 0 then c.total end) as all_quantity, total(case when c.simple and "
            "c.active > 0 then c.active end) as active_quantity, total(case when c.simple and c.inactive > 0 then c.inactive end) as "
            "inactive_quantity, total(case when c.simple and c.active < 0 then -c.active end) as negative_quantity, count(distinct case when "
            "c.small_left > 0 and c.total <= c.small_left then c.id end) as small_left_count, count(distinct case when c.simple and c.active = 0 "
            "then c.id end) as zero_left_count, count(distinct case when c.scalable then c.id end) as scalable_count from counted c) select * "
            "from listed, quantities, sums, tabs");
    return sql;
}

ProductCatalogStatistics ProductSearchDao::statistics(sql::Session& s, const ProductCatalogStatisticsQuery& query,
                                                      std::optional<SearchPath> path) {
    // Asking for any other path skips both shortcuts and runs the statement itself.
    if (path.value_or(SearchPath::indexed) == SearchPath::indexed) {
        if (auto kept = keptStatistics(s, query)) return *kept;
        // Checked even when the caller asked for the indexed path, as the session may not support
        // it at the moment.
        if (pathFor(s) == SearchPath::indexed) {
            if (auto word = wordStatistics(s, query)) return *word;
        }
    }
    const SearchPath reading = path.value_or(pathFor(s));
    auto stmt = prepared(s, statisticsStatement(query, reading));
    if (!stmt->step()) return {};
    return sql::search_index::statisticsAt(*stmt, 0);
}

QCoro::Task<ProductCatalogStatistics> ProductSearchDao::readCatalogStatistics(ProductCatalogStatisticsQuery query) {
    auto body = [query](sql::Session& s) {
        // The sync statuses must be in their temporary table before the statement reads them, and
        // both happen within this transaction.
        return s.transaction([&](sql::Session& t) { return withSyncFilter(t, query.syncFilter, [&](sql::Session& tx) { return statistics(tx, query); }); });
    };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<ProductCatalogStatistics>> ProductSearchDao::readKeptCatalogStatistics(ProductCatalogStatisticsQuery query) {
    // Declines without a database run when the query alone rules the totals out; none may also
    // come later, from the totals' shops.
    if (!countsAsKept(query)) co_return std::nullopt;
    auto body = [query](sql::Session& s) { return s.transaction([&](sql::Session& tx) { return keptStatistics(tx, query); }); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

}  // namespace tovix
