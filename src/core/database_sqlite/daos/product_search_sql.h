#pragma once

// Running a built statement (not a public header).

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/session.h"

#include <vector>

namespace tovix::product_search_detail {

inline sql::Session::Use prepared(sql::Session& s, const SqlText& q) {
    auto stmt = s.prepare(q.sql());
    int i = 1;
    for (const auto& v : q.variables()) stmt->bind(i++, v);
    return stmt;
}

inline qint64 countOf(sql::Session& s, const SqlText& q) {
    auto stmt = prepared(s, q);
    return stmt->step() ? stmt->int64(0) : 0;
}

// The highest rowid of the sale order's rows: a bound on their count at the cost of one look-up.
inline qint64 highestRowid(sql::Session& s) { return countOf(s, SqlText().add("select coalesce(max(product_rowid), 0) from search_index_rows")); }

// Whether a page newest first of `total` hits is read sooner along the sale order than by
// sorting the hits: along the order, its hits are met after about (skip + pageSize) * rows /
// total rows; sorting the hits costs about as much as reading a few rows each.
inline bool walkPays(qint64 skip, qint64 pageSize, qint64 rowCount, qint64 total) {
    return total > 0 && double(skip + pageSize) * double(rowCount) / double(total) <= 4.0 * double(total) + 1000;
}

// Whether a few products at most are noted for the search index's catch-up (a write it has not
// reached yet): their markers may be stale, and up to so many are looked up one by one.
inline constexpr const char* kFewNoted = "(select count(*) from (select 1 from search_index_stock_noted limit 257)) <= 256";
inline constexpr const char* kFewNotedIds = "(select product_id from search_index_stock_noted limit 257)";

// The search words of `terms`. On the indexed path, `markers` (an SQL text expression with its
// variables) is added to the index's MATCH text, so that the index also narrows its rows by the
// markers it names; a few noted products are matched by their texts alone beside them.
void appendSearch(SqlText& q, const QStringList& terms, bool includeAdditionalBarcodes, SearchPath path, const SqlText& markers);

// A page of the rows `hits` selects (their id and sort key `k`, without the `with` around them),
// sorted by the key then the id, with their count; the page clamped to the last one.
std::pair<qint64, QStringList> pageOfHits(sql::Session& s, const SqlText& hits, bool descending, qint64 limit, qint64 page);

// The rows a page of `total` hits skips, the page clamped to the last one.
qint64 pageSkip(qint64 total, qint64 limit, qint64 page);
// The ids of a page newest first from the plain statement where walking the sale order would not
// pay; none where it would.
std::optional<QStringList> unlessWalked(sql::Session& s, const ProductCatalogQuery& q, qint64 limit, qint64 skip, qint64 total, SearchPath path);

// The MATCH text of one lowered search word over the product texts.
QString wordMatch(const QString& loweredWord);

// The rowids a statement of one column (named `rowid`) gives, as one list: a row stepped out
// costs more than the match found it.
std::vector<qint64> rowidsOf(sql::Session& s, const SqlText& rows);

// A page newest first (total, ids) of a search for one word the index decides, with no filter
// beside the shops, counted from the word's hits and the kept figures of each product; none
// for other queries, or while many products await the catch-up.
std::optional<std::pair<qint64, QStringList>> wordNewestPage(sql::Session& s, const ProductCatalogQuery& q, qint64 limit, qint64 page,
                                                             SearchPath path);
// The key a page is sorted by (before its tie-break on the id), or none for the orders by the
// names of linked rows.
std::optional<std::string> orderKey(ProductCatalogOrder order, bool descending);
// A page of a search for one word the index decides, in any order whose key reads only the id
// and creation time, with no filter beside the shops and categories: the hits the categories'
// markers leave, tested on their kept shops, the noted ones on their rows. Up to `fewFailing`
// products whose kept shops fail are left out by their rowids; past that many, every hit's kept
// shops are looked up. None for other queries, or while many products await the catch-up.
inline constexpr std::size_t kFewFailing = 2048;
std::optional<std::pair<qint64, QStringList>> wordOrderedPage(sql::Session& s, const ProductCatalogQuery& q, qint64 limit, qint64 page,
                                                              SearchPath path, std::size_t fewFailing = kFewFailing);
// The figures of such a search, also in categories (their markers narrow the hits), from the
// kept figures of its hits, where they equal the statement's; none otherwise.
std::optional<ProductCatalogStatistics> wordStatistics(sql::Session& s, const ProductCatalogStatisticsQuery& q);
// The statistics statement with `narrowing` added to its products' conditions.
SqlText statisticsStatementWith(const ProductCatalogStatisticsQuery& q, SearchPath path, const SqlText& narrowing);

// The figures from the totals kept per shop, where they equal the statement's; none otherwise.
std::optional<ProductCatalogStatistics> keptStatistics(sql::Session& s, const ProductCatalogStatisticsQuery& q);

// Fills the temporary status table for one read and empties it afterwards, in one transaction.
template <class F>
auto withSyncFilter(sql::Session& s, const std::optional<ProductCatalogSyncFilter>& filter, F action) {
    if (!filter || filter->matchesByProductId.isEmpty()) return action(s);
    return s.transaction([&](sql::Session& tx) {
        tx.exec("create temp table if not exists catalog_sync_statuses (product_id text not null primary key, matches integer not null) "
                "without rowid");
        tx.exec("delete from temp.catalog_sync_statuses");
        {
            // A map: a later entry of the same product replaces the earlier one.
            auto insert = tx.prepare(
                "insert into temp.catalog_sync_statuses (product_id, matches) values (?, ?) "
                "on conflict (product_id) do update set matches = excluded.matches");
            for (const auto& m : filter->matchesByProductId) {
                insert->bind(1, m.productId);
                insert->bind(2, qint64(m.matches ? 1 : 0));
                insert->run();
                insert->reset();
            }
        }
        auto result = action(tx);
        tx.exec("delete from temp.catalog_sync_statuses");
        return result;
    });
}

}  // namespace tovix::product_search_detail
