#pragma once

// The hand-written product queries: the sale screen's search and the catalogue page's
// filtered, sorted pages, counts and statistics. Every caller value is a bound variable.

#include "core/database_sqlite/models/product_catalog_query.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/sql_values.h"
#include "core/database_sqlite/stream.h"

#include <QCoroTask>
#include <QSet>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tovix {

class TovixSqliteDatabase;

namespace sql {
class Session;
}

struct ProductCatalogPageSnapshot {
    QList<ProductSnapshot> products;
    qint64 total = 0;
    qint64 page = 1;
    bool operator==(const ProductCatalogPageSnapshot&) const = default;
};
TOVIX_VALUE(ProductCatalogPageSnapshot, products, total, page)

// What a spreadsheet export reads by: the matching products in the query's order, each id with
// the rowid it was found at. The stock rows a product needs in some shops (a row in one of each
// list's shops) are left out of the search and checked by the slice reads, which read every stock
// row of a product anyway: sought for every product, they were most of what the search cost.
struct ProductExportKeys {
    QStringList ids;
    std::vector<qint64> rowids;
    QList<QStringList> stockShops;
};

// A query argument that cannot be used: its name, why, and the value.
class CatalogArgumentError : public std::invalid_argument {
public:
    CatalogArgumentError(QString name, QString message, QString invalidValue);
    QString name;
    QString message;
    QString invalidValue;
};

// SQL text built piece by piece with its bound variables in placeholder order.
class SqlText {
public:
    SqlText& add(std::string_view piece) {
        text_ += piece;
        return *this;
    }
    SqlText& bind(sql::SqlValue value) {
        vars_.push_back(std::move(value));
        return *this;
    }
    SqlText& bindTexts(const QStringList& values);
    const std::string& sql() const { return text_; }
    const QList<sql::SqlValue>& variables() const { return vars_; }

private:
    std::string text_;
    QList<sql::SqlValue> vars_;
};

// How a search reads: the fast path narrows the rows by the search index and reads filters as
// sets, the plain path runs the plain conditions on every row. Both give the same rows in the
// same order.
enum class SearchPath { indexed,
                        tables };

class ProductSearchDao {
public:
    explicit ProductSearchDao(TovixSqliteDatabase& db) : db_(db) {}

    using SaleFilter = std::function<bool(const ProductSnapshot&)>;

    // (total, page): visible products containing every word of `text`, newest first. One word
    // equal to a barcode answers the filtered barcode matches instead, unpaged.
    QCoro::Task<std::pair<qint64, QList<ProductSnapshot>>> searchForSale(QString text, qint64 pageSize, qint64 page,
                                                                         std::optional<QString> shopId, bool includeOutOfStock,
                                                                         bool includeAdditionalBarcodes, SaleFilter filter);
    // A page of the sale search with its total; where the total was not counted (`counted`
    // false), with the matches met up to the page's end and one more instead.
    struct SaleSearchListing {
        qint64 total = 0;
        QList<ProductSnapshot> products;
        bool counted = true;
    };
    // As searchForSale, without counting every match where the page is met early along the sale
    // order: the list of a keystroke, whose count can follow.
    QCoro::Task<SaleSearchListing> listForSale(QString text, qint64 pageSize, qint64 page, std::optional<QString> shopId, bool includeOutOfStock,
                                               bool includeAdditionalBarcodes, SaleFilter filter);
    // The rule the sale applies to barcode matches: out-of-stock wanted, stock above 0 in the
    // shop, or a service or kit.
    static bool saleStockFilter(const ProductSnapshot& product, const std::optional<QString>& shopId, bool includeOutOfStock);

    QCoro::Task<ProductCatalogPageSnapshot> readCatalogPage(ProductCatalogQuery query, qint64 limit, qint64 page);
    QCoro::Task<QList<ProductSnapshot>> searchCatalog(ProductCatalogQuery query);
    QCoro::Task<QStringList> searchCatalogIds(ProductCatalogQuery query);
    QCoro::Task<ProductExportKeys> searchCatalogExportKeys(ProductCatalogQuery query);
    QCoro::Task<qint64> countCatalog(ProductCatalogQuery query);
    QCoro::Task<QList<ProductSnapshot>> hydrateIds(QStringList ids);
    QCoro::Task<ProductCatalogStatistics> readCatalogStatistics(ProductCatalogStatisticsQuery query);
    // The same figures where the totals kept per shop give them (no search, no filter), without
    // running the statement; none otherwise. Cheap enough to read ahead of a page.
    QCoro::Task<std::optional<ProductCatalogStatistics>> readKeptCatalogStatistics(ProductCatalogStatisticsQuery query);

    static const QSet<QString>& catalogTables();
    // The written tables among the fifteen behind a catalogue row, per commit.
    Stream<QSet<QString>> watchCatalogChanges();

    // ---- statement pieces (database thread) ----
    // Every term must be found; the indexed path first narrows the rows to those the index names.
    static void appendSearch(SqlText& q, const QStringList& terms, bool includeAdditionalBarcodes, SearchPath path);
    static void appendSearch(SqlText& q, const QString& term, bool includeAdditionalBarcodes = true, SearchPath path = SearchPath::tables);
    static SqlText catalogConditions(const ProductCatalogQuery& query, SearchPath path = SearchPath::tables);
    // The conditions of a page, its count and its ids: on the indexed path, over the narrow
    // product rows beside the search index where they hold every column the query reads.
    static SqlText pageConditions(const ProductCatalogQuery& query, SearchPath path);
    static SqlText catalogStatement(const ProductCatalogQuery& query, SearchPath path = SearchPath::tables);
    static SqlText statisticsStatement(const ProductCatalogStatisticsQuery& query, SearchPath path = SearchPath::tables);
    // The indexed path while the file holds the search index.
    static SearchPath pathFor(sql::Session& s);
    // Without a path, `pathFor(s)`.
    static QStringList ids(sql::Session& s, const ProductCatalogQuery& query, std::optional<SearchPath> path = std::nullopt);
    static qint64 count(sql::Session& s, const ProductCatalogQuery& query, std::optional<SearchPath> path = std::nullopt);
    // The ids as `ids` gives them, with their rowids, without the conditions on stock rows in shops.
    static ProductExportKeys exportKeys(sql::Session& s, const ProductCatalogQuery& query, std::optional<SearchPath> path = std::nullopt);
    // The page of readCatalogPage, read in the caller's session.
    static ProductCatalogPageSnapshot catalogPage(sql::Session& s, const ProductCatalogQuery& query, qint64 limit, qint64 page);
    // (total, ids of the page clamped to the last one) in one statement, on the indexed path for
    // orders by a key; nothing where the page is read by count and ids apart.
    static std::optional<std::pair<qint64, QStringList>> pageInOnePass(sql::Session& s, const ProductCatalogQuery& query, qint64 limit,
                                                                       qint64 page, SearchPath path);
    // The same for a page newest first over the narrow rows: counted, then read along the sale
    // order where the hits are many enough for the page's ones to come early in it.
    static std::optional<std::pair<qint64, QStringList>> newestPage(sql::Session& s, const ProductCatalogQuery& query, qint64 limit, qint64 page,
                                                                    SearchPath path);
    // The same for the catalogue's opening page (no search, no filter, newest first): counted by
    // the totals kept per shop and read along the sale order; nothing where the totals do not
    // give the count.
    static std::optional<std::pair<qint64, QStringList>> keptNewestPage(sql::Session& s, const ProductCatalogQuery& query, qint64 limit, qint64 page,
                                                                        SearchPath path);
    // On the indexed path, the totals kept per shop answer where no filter narrows the products.
    static ProductCatalogStatistics statistics(sql::Session& s, const ProductCatalogStatisticsQuery& query,
                                               std::optional<SearchPath> path = std::nullopt);
    // The sale search's (total, page) of the words of `text`, without the barcode answer.
    static std::pair<qint64, QList<ProductSnapshot>> saleSearch(sql::Session& s, const QStringList& words, qint64 pageSize, qint64 page,
                                                                const std::optional<QString>& shopId, bool includeOutOfStock,
                                                                bool includeAdditionalBarcodes, std::optional<SearchPath> path = std::nullopt);

    // The sale search's page as `listForSale` reads it, without the barcode answer.
    static SaleSearchListing saleListing(sql::Session& s, const QStringList& words, qint64 pageSize, qint64 page, const std::optional<QString>& shopId,
                                         bool includeOutOfStock, bool includeAdditionalBarcodes);

private:
    QCoro::Task<SaleSearchListing> findForSale(QString text, qint64 pageSize, qint64 page, std::optional<QString> shopId, bool includeOutOfStock,
                                               bool includeAdditionalBarcodes, SaleFilter filter, bool counted);
    static SqlText catalogConditions(const ProductCatalogQuery& query, SearchPath path, bool narrowRows);
    // With each row's product rowid after its id where `withRowids`.
    static SqlText catalogStatement(const ProductCatalogQuery& query, SearchPath path, bool withRowids);
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
