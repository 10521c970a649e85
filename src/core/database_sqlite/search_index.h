#pragma once

// A trigram index of the product search texts beside the declared tables: the products'
// lower-cased name, base name, SKU, barcode and additional barcodes, one row a product.
// Beside it, one of the orders' lower-cased number, customer name and cashier name, one row an
// order. Triggers keep both in step with every write of those tables, in the writer's
// transaction. The products' index decides the words it can serve (three characters or more);
// the search conditions decide the rest, and every order search condition. Beside them, a narrow
// copy of the product columns the sale search tests on every candidate, an index that holds
// the stock values the catalogue reads, and one of the parked orders' times.

#include "core/database_sqlite/models/product_catalog_query.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovix::sql {

class BuildParts;
class Session;
class Statement;

namespace search_index {

// Every object of the search index is named with this prefix (tables, their shadow tables,
// indexes and triggers), so schema checks can leave them out.
inline constexpr std::string_view kPrefix = "search_index_";
inline bool isIndexObject(std::string_view name) { return name.substr(0, kPrefix.size()) == kPrefix; }

// Drops a full-text table, its schema row and shadow tables by hand where the ordinary drop
// fails on lost or broken shadow tables; a file that is damaged as a whole (and no longer holds
// the tables `tablesPresent` looks for) still fails.
void dropFullTextTable(Session& s, const std::string& name, bool (*tablesPresent)(Session&));

// What an index says in the log when it is built again or given up.
struct RebuildTexts {
    const char* rebuilt;     // after a damaged index was built again
    const char* notBuilt;    // when building failed and the readers fall back to the tables
    const char* notDropped;  // when even the drop after that failed
};
// Builds an index again; where that fails (unless the whole file is unusable, which is rethrown)
// the fault is logged and the index dropped, so readers fall back to the tables.
void rebuildOrDrop(Session& s, bool wasThere, const std::function<void(Session&)>& rebuild, void (*drop)(Session&), const RebuildTexts& texts);

// The shortest text the index can answer; shorter search words take the plain conditions.
inline constexpr int kShortestText = 3;
bool canServe(const QString& loweredText);
// Whether a match of the index alone answers whether `loweredText` stands in a product's texts:
// long enough, and free of the line break that joins the additional barcodes in one column.
bool canDecide(const QString& loweredText);
// The MATCH argument that finds `loweredText` anywhere in an indexed text.
QString matchPhrase(const QString& loweredText);

// Each product's texts carry, in the column `flags`, markers of conditions the searches test,
// three characters each (a first character 1, the kind, a code), so that one trigram of the
// index finds a marker. A visible product has the marker `kVisible`, and further: a service or
// kit `kAlwaysSold`; stock on sale (an active quantity above 0) in a shop `kSoldInShop` with the
// shop's code, or with `kNoShopCode` for a stock row without a shop; a category link
// `kInCategory` with the category's code. Shops and categories get their codes in the tables
// `search_index_shops` and `search_index_categories`; a code past `kLastCode` has no marker.
// A write of a product's row writes its markers at once; a write of its stock rows or category
// links notes the product (as for the stock totals), and `catchUp` writes the noted products'
// markers again before a read that tests them.
inline constexpr int kVisible = 1, kSoldInShop = 2, kAlwaysSold = 3, kInCategory = 4;
inline constexpr int kNoShopCode = 255;
inline constexpr int kFirstCode = 256;  // the third character of code 0
inline constexpr int kLastCode = 50000;
QString visibleMarker();
QString alwaysSoldMarker();
// The marker of stock on sale in `shopId` (none: rows without a shop).
struct ShopMarker {
    bool known = true;              // false: the shop's code has no marker, the markers cannot answer
    std::optional<QString> marker;  // none: no stock row names the shop
};
ShopMarker shopMarker(Session& s, const std::optional<QString>& shopId);
// The markers of links to the categories `categoryIds`; a category without a code adds none (no
// product is linked to it but those the catch-up has still to write). None where a code has no
// marker.
std::optional<QStringList> categoryMarkers(Session& s, const QStringList& categoryIds);

// The longest reads of the index's build (the products' texts, each product's figures, the stock
// totals) made from the committed file on connections and threads of their own, while the
// database thread builds the rest: the end of a bulk load, whose writes are all committed,
// starts them before it builds the tables' indexes. The same statements as the fill, on the
// same rows, give the same rows bit for bit. Only for a file in write-ahead-log mode (a reader
// there never holds up the writer); otherwise, or when a read fails, the fill reads them itself.
class BuildAhead {
public:
    explicit BuildAhead(Session& s);
    ~BuildAhead();  // stops the reads whose rows were not taken
    BuildAhead(const BuildAhead&) = delete;
    BuildAhead& operator=(const BuildAhead&) = delete;
    // Writes the rows read for the index's table `table` into it, empty; false when no read of
    // it gave its rows (none was made, or it failed).
    bool writeInto(Session& s, std::string_view table);

private:
    struct Read;
    std::vector<std::unique_ptr<Read>> reads_;
};

// Creates the index when missing and rebuilds it when it is damaged or out of step with the
// tables. Never throws for the index's own faults: the search then takes the plain conditions.
// A rebuild takes the rows `ahead` read where it has them. `parts`, when given, hears
// `rebuildParts` parts of it, each object of the index and the commit, all at once when there
// was nothing to build.
void ensure(Session& s, BuildAhead* ahead = nullptr, BuildParts* parts = nullptr);
// Drops the index objects and builds them again from the tables.
void rebuild(Session& s, BuildAhead* ahead = nullptr, BuildParts* parts = nullptr);
int rebuildParts();
// The stock figures per shop kept for the unfiltered catalogue statistics: over the visible
// products that an empty search keeps, their stock rows and those rows' first price rows, with
// products of the type `kProductTypeProduct` as the simple ones. Only rows that count stock.
struct StockTotals {
    enum Kind { allShops = 0,
                oneShop = 1,
                noShop = 2 };
    int kind = allShops;
    QString shopId;  // of `oneShop`
    qint64 stockRows = 0;
    // The count and the first three sums are those of the products with a stock row there, over
    // all their stock rows; the tab figures are over the stock rows there.
    ProductCatalogStatistics figures;
};
QList<StockTotals> stockTotals(Session& s);
// A price row's supply price in its retail currency, the currency the statistics sum in: a
// supply price kept in another currency at the company's rate of that pair (the rate the goods
// receipt took it back at), as `supplyPriceInRetailCurrency` reads it in memory. `price` is the
// alias of a product_shop_prices row. The rate alone: 1 for a price kept in the retail currency.
std::string supplyInRetailCurrency(const std::string& price);
std::string supplyRateToRetailCurrency(const std::string& price);
// Beside them, each product's figures in `search_index_product_figures`, keyed by its rowid: the
// shops of its stock rows as bits of their codes (up to `kShopBits`; NULL for a product not
// visible), its stock rows' sums, tab quantities and tab flags as the statistics count them. The catch-up writes
// them again for the noted products, whose rows readers do not trust meanwhile.
inline constexpr int kShopBits = 62;
// The bits of a product's tab flags in its kept figures.
inline constexpr int kTabSmallLeft = 1, kTabZeroLeft = 2, kTabScalable = 4;
// Brings the markers and the stock totals up to the writes noted since the last catch-up, in
// one transaction; cheap when nothing is noted. The open does it; after a write the database
// thread does it in slices (`catchUpInSlices`), and readers meanwhile trust the markers and
// kept totals only of the products not noted.
void catchUp(Session& s);
// Takes the shares of the products not noted yet out of the kept totals and notes them, in one
// statement for all, as the triggers do one product at a time on its first write: for a writer
// about to change the stock or prices of many products.
void takeSharesOut(Session& s, const QStringList& productIds);
// One slice: the markers and shares of at most `products` noted products, in one transaction.
// Whether noted products remain.
struct SliceDone {
    int products = 0;   // taken from the noted ones
    int rewritten = 0;  // texts whose markers were written again
};
bool catchUpSlice(Session& s, int products, SliceDone* done = nullptr);
// The database thread's follow-up after a write: slices of a few milliseconds each, sized by the
// time the last ones took.
std::function<bool(Session&)> catchUpInSlices();
// Whether products are noted whose markers and shares the catch-up has still to write.
bool pending(Session& s);
// Drops the shop and category codes once no stock or category row is left (a cleared
// catalogue), which otherwise waits for the next catch-up.
void dropCodesOfEmptyTables(Session& s);
// The eleven statistics figures of a row from column `first` on, in the record's order; NULL
// reads as 0.
ProductCatalogStatistics statisticsAt(const Statement& row, int first);
// Whether the index is in the file, as `ensure` left it.
bool ready(Session& s);
// Drops the index for a bulk load, which writes faster without its triggers; `ensure` builds
// it again once from the tables, and so does the next open after a load that did not finish.
void suspend(Session& s);
// The same for a bulk load of the orders alone: only the orders' triggers go, and `resumeOrders`
// writes the orders' texts again from the table in one statement and puts the triggers back.
// Meanwhile `ready` is false and the order searches take the plain conditions; the next open
// after a load that did not finish builds the whole index again. An index that was not whole
// before is left to `ensure`.
void suspendOrders(Session& s);
void resumeOrders(Session& s);

}  // namespace search_index
}  // namespace tovix::sql
