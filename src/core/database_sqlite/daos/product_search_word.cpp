// A catalogue search for one word the index decides, with no filter beside the shops (and for the
// figures, categories): its page newest first and its figures, read from the texts' hits and
// each product's kept figures rather than from every hit's stock rows. A common word has tens of
// thousands of hits.

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_search_sql.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/search_index.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovix {

using namespace product_search_detail;
namespace index = sql::search_index;

namespace {

std::string wordMarks(qsizetype n) {
    std::string out;
    for (qsizetype i = 0; i < n; ++i) out += i ? ", ?" : "?";
    return out;
}

// How a page's conditions on the narrow rows beside the search index begin.
constexpr std::string_view kNarrowRowsFrom = "from search_index_rows p where ";

bool rangeOpen(const std::optional<ProductPriceRange>& r) { return !r || (!r->minPrice && !r->maxPrice); }

// The bits of the shops `ids` by their codes; a shop without a code adds none (no stock row of a
// product the catch-up has written names it). None where a code has no bit.
std::optional<qint64> wordShopBits(sql::Session& s, const QStringList& ids) {
    if (ids.isEmpty()) return 0;
    SqlText q;
    q.add("select code from search_index_shops where shop_id in (").add(wordMarks(ids.size())).add(")").bindTexts(ids);
    qint64 bits = 0;
    auto stmt = prepared(s, q);
    while (stmt->step()) {
        const qint64 code = stmt->int64(0);
        if (code < 1 || code > index::kShopBits) return std::nullopt;
        bits |= qint64(1) << (code - 1);
    }
    return bits;
}

// The rowids of the products whose figures the catch-up has still to write, where they are few.
std::optional<std::vector<qint64>> wordNotedRowids(sql::Session& s) {
    if (countOf(s, SqlText().add("select ").add(kFewNoted)) != 1) return std::nullopt;
    std::vector<qint64> out;
    auto stmt = s.prepare("select p.rowid from search_index_stock_noted n cross join products p on p.id = n.product_id");
    while (stmt->step()) out.push_back(stmt->int64(0));
    std::sort(out.begin(), out.end());
    if (!out.empty()) s.requestFollowUp();
    return out;
}

std::vector<qint64> wordRowids(sql::Session& s, const SqlText& q) {
    std::vector<qint64> out = rowidsOf(s, q);
    if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
    return out;
}

bool wordHolds(const std::vector<qint64>& sorted, qint64 rowid) { return std::binary_search(sorted.begin(), sorted.end(), rowid); }

QString wordRowidList(const std::vector<qint64>& rowids) {
    QString out = QStringLiteral("[");
    for (std::size_t i = 0; i < rowids.size(); ++i) out += (i ? QStringLiteral(",") : QString()) + QString::number(rowids[i]);
    return out + QStringLiteral("]");
}

// The shops' conditions of a page on the narrow row `p`, as the page's conditions state them.
void wordStockShops(SqlText& q, const QStringList& stockShopIds, const std::optional<QString>& currentShopId) {
    if (!stockShopIds.isEmpty()) {
        q.add(" and exists (select 1 from product_shop_stocks s where s.product_id = p.id and s.shop_id in (").add(wordMarks(stockShopIds.size())).add("))");
        q.bindTexts(stockShopIds);
    }
    if (currentShopId && !currentShopId->isEmpty()) {
        q.add(" and exists (select 1 from product_shop_stocks s where s.product_id = p.id and s.shop_id = ?)").bind(*currentShopId);
    }
}

// Whether a product's kept shops (NULL: not visible) meet the page's shops.
struct WordShopTest {
    bool anyListed = false;  // a stock row in one of the listed shops is asked for
    qint64 listed = 0;
    bool inCurrent = false;
    qint64 current = 0;
    bool meets(const std::optional<qint64>& shops) const {
        if (!shops) return false;
        if (anyListed && (*shops & listed) == 0) return false;
        return !inCurrent || (*shops & current) != 0;
    }
};

// The hits the kept figures leave out: the rowids of products whose kept shops fail the test,
// read value by value of the shops along their index (a shop's products mostly share one).
// None where they are too many to be worth reading apart.
std::optional<std::vector<qint64>> wordFailing(sql::Session& s, const WordShopTest& test, std::size_t most) {
    std::vector<std::optional<qint64>> values;
    if (countOf(s, SqlText().add("select exists (select 1 from search_index_product_figures where shops is null)")) == 1) values.push_back(std::nullopt);
    auto next = s.prepare("select min(shops) from search_index_product_figures where shops > ?");
    for (qint64 after = -1;;) {
        next->bind(1, after);
        if (!next->step() || next->isNull(0)) break;
        after = next->int64(0);
        next->reset();
        values.push_back(after);
        if (values.size() > 4096) return std::nullopt;
    }
    std::vector<qint64> out;
    auto nulls = s.prepare("select product_rowid from search_index_product_figures where shops is null");
    auto byValue = s.prepare("select product_rowid from search_index_product_figures where shops = ?");
    for (const auto& v : values) {
        if (test.meets(v)) continue;
        auto& stmt = v ? byValue : nulls;
        if (v) stmt->bind(1, *v);
        while (stmt->step()) {
            out.push_back(stmt->int64(0));
            if (out.size() > most) return std::nullopt;
        }
        stmt->reset();
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The MATCH text of a word's hits, in the categories `categoryIds` where they are given: the hits
// that also hold the marker of one of their links. Empty where no category has a code (no kept
// product is linked to it); none where the markers cannot tell.
std::optional<QString> wordMatchIn(sql::Session& s, const QString& lowered, const QStringList& categoryIds) {
    if (categoryIds.isEmpty()) return wordMatch(lowered);
    const auto markers = index::categoryMarkers(s, categoryIds);
    if (!markers) return std::nullopt;
    if (markers->isEmpty()) return QString();
    QStringList any;
    for (const QString& m : *markers) any.push_back(QStringLiteral("flags : ") + index::matchPhrase(m));
    return wordMatch(lowered) + QStringLiteral(" AND (") + any.join(QStringLiteral(" OR ")) + QStringLiteral(")");
}

// What a word's page or figures read beside its hits: the shops' bits, the noted products and
// the MATCH text in the categories. None where the kept figures cannot answer.
struct WordReading {
    bool byShop = false;
    qint64 listed = 0;
    qint64 current = 0;
    std::vector<qint64> noted;
    QString match;
};

std::optional<WordReading> wordReading(sql::Session& s, const QString& lowered, const QStringList& stockShopIds,
                                       const std::optional<QString>& currentShopId, const QStringList& categoryIds) {
    WordReading out;
    out.byShop = currentShopId && !currentShopId->isEmpty();
    const auto listed = wordShopBits(s, stockShopIds);
    const auto current = wordShopBits(s, out.byShop ? QStringList{*currentShopId} : QStringList{});
    auto noted = wordNotedRowids(s);
    auto match = wordMatchIn(s, lowered, categoryIds);
    if (!listed || !current || !noted || !match) return std::nullopt;
    out.listed = *listed;
    out.current = *current;
    out.noted = std::move(*noted);
    out.match = std::move(*match);
    return out;
}

SqlText wordHits(const QString& lowered) {
    SqlText q;
    q.add("select rowid from search_index_products where search_index_products match ?").bind(wordMatch(lowered));
    return q;
}

}  // namespace

std::optional<std::pair<qint64, QStringList>> product_search_detail::wordNewestPage(sql::Session& s, const ProductCatalogQuery& q, qint64 limit,
                                                                                    qint64 page, SearchPath path) {
    const QString lowered = q.search.toLower();
    if (path != SearchPath::indexed || q.order != ProductCatalogOrder::createdAt || !q.descending || !index::canDecide(lowered) ||
        !rangeOpen(q.supplyPrice) || !rangeOpen(q.retailPrice) || !rangeOpen(q.wholesalePrice) || !q.brandIds.isEmpty() || !q.categoryIds.isEmpty() ||
        !q.supplierIds.isEmpty() || !q.skuIds.isEmpty() || !q.measurementUnitIds.isEmpty() || (q.lineInImportId && !q.lineInImportId->isEmpty()) ||
        !q.excludedProductTypeIds.isEmpty() || q.showFreePrice || q.syncFilter || q.stockCondition != ProductStockCondition::any || q.scalableOnly) {
        return std::nullopt;
    }
    WordShopTest test;
    test.anyListed = !q.stockShopIds.isEmpty();
    test.inCurrent = q.currentShopId && !q.currentShopId->isEmpty();
    const auto listed = wordShopBits(s, q.stockShopIds);
    const auto current = wordShopBits(s, test.inCurrent ? QStringList{*q.currentShopId} : QStringList{});
    const auto noted = wordNotedRowids(s);
    if (!listed || !current || !noted) return std::nullopt;
    test.listed = *listed;
    test.current = *current;

    const std::vector<qint64> hits = wordRowids(s, wordHits(lowered));
    const auto left = wordFailing(s, test, hits.size());
    if (!left) return std::nullopt;
    qint64 total = 0;
    std::vector<qint64> notedHits;
    for (const qint64 hit : hits) {
        if (wordHolds(*noted, hit)) notedHits.push_back(hit);
        else if (!wordHolds(*left, hit)) ++total;
    }
    if (!notedHits.empty()) {
        // Their kept figures may be those of before a write: they are tested on their rows.
        SqlText live;
        live.add("select count(*) from search_index_rows p where p.product_rowid in (select value from json_each(?)) and p.is_visible = 1");
        live.bind(wordRowidList(notedHits));
        wordStockShops(live, q.stockShopIds, q.currentShopId);
        total += countOf(s, live);
    }

    std::pair<qint64, QStringList> out{total, {}};
    if (total == 0) return out;
    const qint64 skip = pageSkip(total, limit, page);
    if (auto plain = unlessWalked(s, q, limit, skip, total, path)) {
        out.second = std::move(*plain);
        return out;
    }
    // Along the sale order, the hits met first, tested as they were counted: a kept product by
    // its kept shops, a noted one on its stock rows.
    auto walk = s.prepare("select p.product_rowid, p.id from search_index_rows p indexed by search_index_rows_sale_order where p.is_visible = 1 "
                          "order by p.created_at desc, p.id");
    SqlText liveShops;
    liveShops.add("select count(*) from search_index_rows p where p.product_rowid = ?").bind(qint64(0));
    wordStockShops(liveShops, q.stockShopIds, q.currentShopId);
    std::optional<sql::Session::Use> live;
    const auto meets = [&](qint64 rowid) {
        if (!wordHolds(hits, rowid)) return false;
        if (!wordHolds(*noted, rowid)) return !wordHolds(*left, rowid);
        if (!live) live.emplace(prepared(s, liveShops));
        (*live)->bind(1, rowid);
        const bool kept = (*live)->step() && (*live)->int64(0) > 0;
        (*live)->rewind();
        return kept;
    };
    for (qint64 met = 0; met < skip + limit && walk->step();) {
        if (!meets(walk->int64(0))) continue;
        if (met++ >= skip) out.second.push_back(walk->text(1));
    }
    return out;
}

std::optional<std::pair<qint64, QStringList>> product_search_detail::wordOrderedPage(sql::Session& s, const ProductCatalogQuery& q, qint64 limit,
                                                                                     qint64 page, SearchPath path, std::size_t fewFailing) {
    const QString lowered = q.search.toLower();
    const auto key = orderKey(q.order, q.descending);
    const bool narrowKey = q.order == ProductCatalogOrder::createdAt || q.order == ProductCatalogOrder::quantity ||
                           q.order == ProductCatalogOrder::supplyPrice || q.order == ProductCatalogOrder::retailPrice ||
                           q.order == ProductCatalogOrder::wholesalePrice || q.order == ProductCatalogOrder::promoPrice;
    if (path != SearchPath::indexed || !key || !narrowKey || limit < 1 || !index::canDecide(lowered) || !rangeOpen(q.supplyPrice) ||
        !rangeOpen(q.retailPrice) || !rangeOpen(q.wholesalePrice) || !q.brandIds.isEmpty() || !q.supplierIds.isEmpty() || !q.skuIds.isEmpty() ||
        !q.measurementUnitIds.isEmpty() || (q.lineInImportId && !q.lineInImportId->isEmpty()) || !q.excludedProductTypeIds.isEmpty() ||
        q.showFreePrice || q.syncFilter || q.stockCondition != ProductStockCondition::any || q.scalableOnly) {
        return std::nullopt;
    }
    const auto reading = wordReading(s, lowered, q.stockShopIds, q.currentShopId, q.categoryIds);
    if (!reading) return std::nullopt;
    const bool byShop = reading->byShop;
    const SqlText conditions = ProductSearchDao::pageConditions(q, path);
    if (!conditions.sql().starts_with(kNarrowRowsFrom)) return std::nullopt;

    // The kept hits by their markers and kept shops; the noted ones by the page's conditions on
    // their own rows.
    SqlText sql;
    if (!reading->match.isEmpty()) {
        sql.add("select p.id as id, ").add(*key).add(" as k from search_index_products h join search_index_rows p on p.product_rowid = h.rowid ");
        // Where few products' kept shops fail the page's, they are left out by their rowids
        // beside the noted ones, rather than every hit's kept figures looked up.
        const WordShopTest test{.anyListed = !q.stockShopIds.isEmpty(), .listed = reading->listed, .inCurrent = byShop, .current = reading->current};
        if (const auto failing = wordFailing(s, test, fewFailing)) {
            std::vector<qint64> out;
            std::set_union(failing->begin(), failing->end(), reading->noted.begin(), reading->noted.end(), std::back_inserter(out));
            sql.add("where h.search_index_products match ? and p.is_visible = 1").bind(reading->match);
            if (!out.empty()) sql.add(" and h.rowid not in (select value from json_each(?))").bind(wordRowidList(out));
        } else {
            sql.add("join search_index_product_figures f on f.product_rowid = h.rowid where h.search_index_products match ? and p.is_visible = 1 and ");
            sql.add("f.shops is not null").bind(reading->match);
            if (!q.stockShopIds.isEmpty()) sql.add(" and f.shops & ? <> 0").bind(reading->listed);
            if (byShop) sql.add(" and f.shops & ? <> 0").bind(reading->current);
            if (!reading->noted.empty()) sql.add(" and h.rowid not in (select value from json_each(?))").bind(wordRowidList(reading->noted));
        }
        if (!reading->noted.empty()) sql.add(" union all ");
    }
    if (!reading->noted.empty()) {
        sql.add("select p.id as id, ").add(*key).add(" as k ").add(conditions.sql());
        for (const auto& v : conditions.variables()) sql.bind(v);
        sql.add(" and p.rowid in (select value from json_each(?))").bind(wordRowidList(reading->noted));
    }
    if (reading->match.isEmpty() && reading->noted.empty()) return std::pair<qint64, QStringList>{0, {}};
    return pageOfHits(s, sql, q.descending, limit, page);
}

std::optional<ProductCatalogStatistics> product_search_detail::wordStatistics(sql::Session& s, const ProductCatalogStatisticsQuery& q) {
    const QString lowered = q.search.toLower();
    if (!index::canDecide(lowered) || !rangeOpen(q.supplyPrice) || !rangeOpen(q.retailPrice) || !rangeOpen(q.wholesalePrice) || !q.brandIds.isEmpty() ||
        !q.supplierIds.isEmpty() || !q.skuIds.isEmpty() || !q.measurementUnitIds.isEmpty() || q.showFreePrice ||
        q.syncFilter || !q.valueShopIds.isEmpty() || q.supplyFromCurrencyPrice || q.tabShopIds.isEmpty() ||
        q.simpleProductTypeId != QLatin1String(kProductTypeProduct) || !index::ready(s)) {
        return std::nullopt;
    }
    // The kept tab flags are over all of a product's stock rows with a shop: the tabs must count
    // every shop a stock row names.
    {
        auto shops = s.prepare("select shop_id from search_index_shops");
        while (shops->step()) {
            if (!q.tabShopIds.contains(shops->text(0))) return std::nullopt;
        }
    }
    const auto reading = wordReading(s, lowered, q.stockShopIds, q.currentShopId, q.categoryIds);
    if (!reading) return std::nullopt;
    const bool byShop = reading->byShop;

    ProductCatalogStatistics out;
    if (!reading->match.isEmpty()) {
        // Summed here, hit by hit in the order the statement would sum them: tens of thousands of
        // hits cost a few column reads each rather than ten aggregates.
        SqlText kept;
        kept.add("select f.shops, f.quantity, f.retail, f.supply, f.all_quantity, f.active_quantity, f.inactive_quantity, f.negative_quantity, "
                 "f.tabs from search_index_products h join search_index_product_figures f on "
                 "f.product_rowid = h.rowid where h.search_index_products match ? and f.shops is not null")
            .bind(reading->match);
        if (!q.stockShopIds.isEmpty()) kept.add(" and f.shops & ? <> 0").bind(reading->listed);
        if (!reading->noted.empty()) kept.add(" and h.rowid not in (select value from json_each(?))").bind(wordRowidList(reading->noted));
        auto stmt = prepared(s, kept);
        while (stmt->step()) {
            if (!byShop || (stmt->int64(0) & reading->current) != 0) {
                ++out.totalCount;
                out.totalQuantity += stmt->real(1);
                out.totalRetailPrice += stmt->real(2);
                out.totalSupplyPrice += stmt->real(3);
            }
            out.allQuantity += stmt->real(4);
            out.activeQuantity += stmt->real(5);
            out.inactiveQuantity += stmt->real(6);
            out.negativeQuantity += stmt->real(7);
            const qint64 tabs = stmt->int64(8);
            out.smallLeftCount += (tabs & index::kTabSmallLeft) != 0;
            out.zeroLeftCount += (tabs & index::kTabZeroLeft) != 0;
            out.scalableCount += (tabs & index::kTabScalable) != 0;
        }
    }
    if (reading->noted.empty()) return out;
    // The products the catch-up has still to write, by the statement over their own rows.
    SqlText only;
    only.add(" and p.rowid in (select value from json_each(?))").bind(wordRowidList(reading->noted));
    auto stmt = prepared(s, statisticsStatementWith(q, SearchPath::tables, only));
    if (!stmt->step()) return out;
    const ProductCatalogStatistics live = index::statisticsAt(*stmt, 0);
    out.totalCount += live.totalCount;
    out.totalQuantity += live.totalQuantity;
    out.totalRetailPrice += live.totalRetailPrice;
    out.totalSupplyPrice += live.totalSupplyPrice;
    out.allQuantity += live.allQuantity;
    out.activeQuantity += live.activeQuantity;
    out.inactiveQuantity += live.inactiveQuantity;
    out.negativeQuantity += live.negativeQuantity;
    out.smallLeftCount += live.smallLeftCount;
    out.zeroLeftCount += live.zeroLeftCount;
    out.scalableCount += live.scalableCount;
    return out;
}

}  // namespace tovix
