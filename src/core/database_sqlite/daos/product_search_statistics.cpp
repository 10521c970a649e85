#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_search_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

using namespace product_search_detail;

namespace {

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
    base.stockCondition = ProductStockCondition::any;
    base.order = ProductCatalogOrder::createdAt;
    base.descending = true;
    return base;
}

void appendShopIn(SqlText& sql, const QStringList& shopIds) {
    if (shopIds.isEmpty()) return;
    std::string marks;
    for (qsizetype i = 0; i < shopIds.size(); ++i) marks += i ? ", ?" : "?";
    sql.add(" and s.shop_id in (").add(marks).add(")").bindTexts(shopIds);
}

double realOrZero(const sql::Statement& s, int i) { return s.isNull(i) ? 0.0 : s.real(i); }

}  // namespace

SqlText ProductSearchDao::statisticsStatement(const ProductCatalogStatisticsQuery& q, SearchPath path) {
    SqlText sql;
    sql.add("with b as materialized (select p.id as id, coalesce(p.product_type_id = ?, 0) as simple, ").bind(q.simpleProductTypeId);
    sql.add("coalesce(p.is_scalable = 1, 0) as scalable, ");
    if (q.currentShopId && !q.currentShopId->isEmpty()) {
        sql.add("exists (select 1 from product_shop_stocks s where s.product_id = p.id and s.shop_id = ?)").bind(*q.currentShopId);
    } else {
        sql.add("1");
    }
    sql.add(" as listed ");
    const SqlText conditions = catalogConditions(baseOf(q), path);
    sql.add(conditions.sql());
    for (const auto& v : conditions.variables()) sql.bind(v);
    sql.add("), listed as (select count(*) as total_count from b where b.listed), quantities as (select total(s.total_measurement_value) as "
            "total_quantity from b join product_shop_stocks s on s.product_id = b.id where b.listed and b.simple), valued as (select "
            "coalesce(s.total_measurement_value, 0) as quantity, (select r.rowid from product_shop_prices r where r.product_id = s.product_id "
            "and r.shop_id is s.shop_id order by r.rowid limit 1) as price from b join product_shop_stocks s on s.product_id = b.id where b.listed");
    appendShopIn(sql, q.valueShopIds);
    sql.add("), sums as (select total(v.quantity * coalesce(r.retail_price, 0)) as total_retail_price, total(v.quantity * coalesce(");
    sql.add(q.supplyFromCurrencyPrice ? "(select cp.supply_price from product_currency_prices cp where cp.product_id = r.product_id and "
                                        "cp.shop_id is r.shop_id order by cp.rowid limit 1)"
                                      : "r.supply_price");
    sql.add(", 0)) as total_supply_price from valued v join product_shop_prices r on r.rowid = v.price), ");
    sql.add("counted as (select b.id as id, b.simple as simple, b.scalable as scalable, coalesce(s.total_measurement_value, 0) as total, "
            "coalesce(s.total_active_measurement_value, 0) as active, coalesce(s.total_inactive_measurement_value, 0) as inactive, "
            "coalesce(s.small_left_measurement_value, 0) as small_left from b join product_shop_stocks s on s.product_id = b.id where 1");
    appendShopIn(sql, q.tabShopIds);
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
    auto stmt = prepared(s, statisticsStatement(query, path.value_or(pathFor(s))));
    ProductCatalogStatistics out;
    if (!stmt->step()) return out;
    out.totalCount = stmt->int64(0);
    out.totalQuantity = realOrZero(*stmt, 1);
    out.totalRetailPrice = realOrZero(*stmt, 2);
    out.totalSupplyPrice = realOrZero(*stmt, 3);
    out.allQuantity = realOrZero(*stmt, 4);
    out.activeQuantity = realOrZero(*stmt, 5);
    out.inactiveQuantity = realOrZero(*stmt, 6);
    out.negativeQuantity = realOrZero(*stmt, 7);
    out.smallLeftCount = stmt->int64(8);
    out.zeroLeftCount = stmt->int64(9);
    out.scalableCount = stmt->int64(10);
    return out;
}

QCoro::Task<ProductCatalogStatistics> ProductSearchDao::readCatalogStatistics(ProductCatalogStatisticsQuery query) {
    auto body = [query](sql::Session& s) {
        return s.transaction([&](sql::Session& t) { return withSyncFilter(t, query.syncFilter, [&](sql::Session& tx) { return statistics(tx, query); }); });
    };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

}  // namespace tovix
