/*
 * Reads goods receipts: a page of one draft, a page of the document list, and the summed figures
 * of a document's lines. Draft reads meet in draftPageIn, which runs one transaction and picks the
 * receiving tab when the query names an import, the catalogue tab otherwise. Two caches spare
 * repeated work there: a memo belonging to one watch, and counts with name-order anchors shared
 * between a DAO's draft reads. Both are checked against the session's write stamp before use and
 * emptied once a catalogue table has changed. The list read shares one filter between count and
 * rows.
 */
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/product_search_sql.h"
#include "core/database_sqlite/models/product_catalog_query.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/sql_values.h"
#include "core/database_sqlite/tables/company_currency_tables.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include <QHash>

#include <algorithm>

// The two page reads of the goods-receipt screens.

namespace tovix {

namespace {

using Item = ProductImportItemTable;
using ItemRow = ProductImportItemTableData;
using product_search_detail::prepared;
using product_search_detail::withSyncFilter;

// The page's products, each beside the document's line of it when it has one.
ProductImportDraftPageRecord catalogueRows(sql::Session& s, const QString& importId, ProductImportDraftPageRecord page,
                                           const QList<ProductSnapshot>& products) {
    // The lines of all the page's products are fetched in one call and matched by product id. The
    // products keep their order, with or without a line.
    QStringList ids;
    for (const auto& p : products) ids.push_back(p.product.id);
    QHash<QString, ItemRow> lines;
    for (auto& line : ProductImportDao::readLinesOf(s, importId, ids)) lines.insert(line.productId, std::move(line));
    for (const auto& p : products) {
        const auto found = lines.constFind(p.product.id);
        page.rows.push_back({found == lines.cend() ? std::nullopt : std::optional<ItemRow>(*found), p});
    }
    return page;
}

// The catalogue's own tables among those a draft page reads.
const QSet<QString>& catalogueOnly() {
    // Built once, on the first call. The line table is taken out because a scan writes to it; left
    // in, it would make the stamp differ after each scan and empty the caches.
    static const QSet<QString> tables = [] {
        auto t = ProductSearchDao::catalogTables();
        t.remove(QString::fromLatin1(Item::kName));
        return t;
    }();
    return tables;
}

// Whether what was kept of the catalogue tables still holds: no write of them committed since.
struct CatalogueStamp {
    const sql::Session* session = nullptr;
    quint64 stamp = 0;
    // Records the new stamp even when the answer is false, so a change is reported once: the
    // caller must drop what it kept right then. The first call fails because the session is still
    // null, and a different session counts as a change too.
    bool holds(sql::Session& s) {
        const quint64 now = s.writeStamp(catalogueOnly());
        const bool same = session == &s && stamp == now;
        session = &s;
        stamp = now;
        return same;
    }
};

// What a watched draft page keeps between its reads of what the catalogue tables alone decide.
// A scan or a line edit writes only the document's tables, so its read does the line queries
// alone.
struct DraftPageMemo {
    CatalogueStamp stamp;
    std::optional<qint64> catalogueTotal;
    // The catalogue tab's page of products, in order.
    std::optional<QList<ProductSnapshot>> pageProducts;
    // The lines tab: the products of the lines shown last.
    QHash<QString, ProductSnapshot> lineProducts;

    // Has to run before the memo's values are used. All three go together, because the stamp
    // covers the catalogue tables as a whole and can't tell which product changed.
    void follow(sql::Session& s) {
        if (stamp.holds(s)) return;
        catalogueTotal.reset();
        pageProducts.reset();
        lineProducts.clear();
    }
};

// A deep name-ordered catalogue page is read from the nearest of these keys instead of skipping
// its whole offset: the key of every kAnchorStep-th product of the query in its order, after the
// nameless ones (they sort first, and a key comparison leaves them out). The one walk that takes
// them counts the query as well. Pages before kWalkFrom skip their offset, which costs less.
constexpr qint64 kAnchorStep = 256;
// 16 * 256 = 4096: with pages of 50, offset 4050 is still skipped to row by row, while 4100 starts
// from an anchor.
constexpr qint64 kWalkFrom = 16 * kAnchorStep;

struct NameOrderAnchors {
    qint64 nameless = 0;
    qint64 total = 0;
    // (name, id) of the products at nameless + i * kAnchorStep.
    QList<std::pair<QString, QString>> keys;
};

ProductCatalogQuery unpaged(ProductCatalogQuery q) {
    q.offset.reset();
    q.limit.reset();
    return q;
}

}  // namespace

// The catalogue counts of one DAO's draft pages, and the anchors of their name order, shared:
// turning a page does not count or walk again.
struct ProductImportCatalogueCounts {
    CatalogueStamp stamp;
    QList<std::pair<ProductCatalogQuery, qint64>> counts;
    QList<std::pair<ProductCatalogQuery, NameOrderAnchors>> anchors;

    // Page, order and direction can't change how many products match, so clearing them lets all
    // pages and sortings of one search share an entry.
    static ProductCatalogQuery keyOf(ProductCatalogQuery q) {
        q = unpaged(std::move(q));
        q.order = {};
        q.descending = false;
        return q;
    }
    void follow(sql::Session& s) {
        if (stamp.holds(s)) return;
        counts.clear();
        anchors.clear();
    }
    std::optional<qint64> find(sql::Session& s, const ProductCatalogQuery& q) {
        follow(s);
        const auto key = keyOf(q);
        for (const auto& [query, total] : counts) {
            if (query == key) return total;
        }
        return std::nullopt;
    }
    // Does no lookup or stamp check of its own: callers come here right after find has missed. A
    // 17th query pushes out the oldest entry.
    void keep(const ProductCatalogQuery& q, qint64 total) {
        if (counts.size() >= 16) counts.removeFirst();
        counts.push_back({keyOf(q), total});
    }
    // Only name-ordered queries keep anchors: the key needs no order.
    const NameOrderAnchors* findAnchors(sql::Session& s, const ProductCatalogQuery& q) {
        // The returned pointer leads into the list itself, so it lasts only until the anchors are
        // next cleared or added to.
        follow(s);
        const auto key = keyOf(q);
        for (const auto& [query, kept] : anchors) {
            if (query == key) return &kept;
        }
        return nullptr;
    }
    // Each walk holds one key per 256 named products, so 100000 of them make 391 keys. The
    // reference returned has the same short life as the pointer from findAnchors.
    const NameOrderAnchors& keepAnchors(const ProductCatalogQuery& q, NameOrderAnchors walked) {
        if (anchors.size() >= 4) anchors.removeFirst();
        anchors.push_back({keyOf(q), std::move(walked)});
        return anchors.back().second;
    }
};

namespace {

// Looks in the memo, then in the shared counts, and only then runs the count. A query with a sync
// filter bypasses the shared counts both ways, since changes of sync status send no notice.
qint64 catalogueCount(sql::Session& s, const ProductCatalogQuery& query, DraftPageMemo* memo, ProductImportCatalogueCounts* counts) {
    if (memo && memo->catalogueTotal) return *memo->catalogueTotal;
    std::optional<qint64> total = counts && !query.syncFilter ? counts->find(s, query) : std::nullopt;
    if (!total) {
        total = withSyncFilter(s, query.syncFilter, [&](sql::Session& tx) { return ProductSearchDao::count(tx, query); });
        if (counts && !query.syncFilter) counts->keep(query, *total);
    }
    if (memo) memo->catalogueTotal = total;
    return *total;
}

// Whether a page of `q` is read from anchors: pages in name order whose rows the search index
// does not pick (no search text, or one too short for it). Those walk the products by name, so a
// deep page skips its whole offset row by row; the index's matches are sorted whole instead, at
// a cost a walk would not lower.
bool seeksByName(const ProductCatalogQuery& q, SearchPath path) {
    // The keys ascend by name and idsFromAnchor reads the limit without checking it, so a
    // descending query or one without a limit must be turned away here.
    if (q.order != ProductCatalogOrder::name || q.descending || q.syncFilter || !q.limit || q.lineInImportId) return false;
    return path != SearchPath::indexed || !sql::search_index::canServe(q.search.toLower());
}

// `head` and then the catalogue's conditions of the query, unpaged.
SqlText onConditions(const char* head, const ProductCatalogQuery& q, SearchPath path) {
    // The seek adds a further "and" right behind this text, so the conditions must end inside a
    // where clause. Values are bound in the order of their placeholders, before those of the
    // caller.
    SqlText sql;
    sql.add(head);
    const SqlText conditions = ProductSearchDao::catalogConditions(unpaged(q), path);
    sql.add(conditions.sql());
    for (const auto& v : conditions.variables()) sql.bind(v);
    return sql;
}

// total - nameless is the number of named products already passed, so with 3 nameless ones keys
// are taken at rows 3, 259 and 515. SQLite sorts nulls first in ascending order, which lets
// nameless serve as an offset.
NameOrderAnchors walkNameOrder(sql::Session& s, const ProductCatalogQuery& q, SearchPath path) {
    SqlText sql = onConditions("select p.name, p.id ", q, path);
    sql.add(" order by p.name asc, p.id");
    NameOrderAnchors out;
    auto stmt = prepared(s, sql);
    while (stmt->step()) {
        if (stmt->isNull(0)) ++out.nameless;
        else if ((out.total - out.nameless) % kAnchorStep == 0) out.keys.push_back({stmt->text(0), stmt->text(1)});
        ++out.total;
    }
    return out;
}

// The ids of the page from its nearest anchor: the rows the catalogue's own statement gives.
QStringList idsFromAnchor(sql::Session& s, const ProductCatalogQuery& q, const NameOrderAnchors& anchors, SearchPath path) {
    const qint64 offset = q.offset.value_or(0);
    // A page that begins among the nameless products has no key to start from, nor does a result
    // where none has a name; both are read with a plain offset.
    if (offset < anchors.nameless || anchors.keys.isEmpty()) return ProductSearchDao::ids(s, q, path);
    // With 3 nameless products and offset 5000, (5000 - 3) / 256 gives key 19, which stands at row
    // 3 + 19 * 256 = 4867 and leaves 133 rows to skip. The cap at the last key covers an offset
    // past the end: the seek then skips beyond the remaining rows and returns none.
    const qsizetype at = qsizetype(std::min<qint64>((offset - anchors.nameless) / kAnchorStep, anchors.keys.size() - 1));
    const auto& [name, id] = anchors.keys[at];
    SqlText sql = onConditions("select p.id ", q, path);
    // The comparison pairs name with id because names can repeat: by name alone the seek could
    // start at an earlier product of that name and the remaining skip would land on the wrong row.
    sql.add(" and (p.name, p.id) >= (?, ?)").bind(name).bind(id);
    sql.add(" order by p.name asc, p.id limit ?").bind(*q.limit);
    sql.add(" offset ?").bind(offset - anchors.nameless - qint64(at) * kAnchorStep);
    QStringList out;
    auto stmt = prepared(s, sql);
    while (stmt->step()) out.push_back(stmt->text(0));
    return out;
}

QStringList catalogueIds(sql::Session& s, const ProductCatalogQuery& query, ProductImportCatalogueCounts* counts) {
    const SearchPath path = ProductSearchDao::pathFor(s);
    if (!counts || query.offset.value_or(0) < kWalkFrom || !seeksByName(query, path)) return ProductSearchDao::ids(s, query, path);
    const NameOrderAnchors* anchors = counts->findAnchors(s, query);
    if (!anchors) {
        NameOrderAnchors walked = walkNameOrder(s, query, path);
        // The walk has already counted the query, so its total is stored for catalogueCount,
        // unless an earlier page left one.
        if (!counts->find(s, query)) counts->keep(query, walked.total);
        anchors = &counts->keepAnchors(query, std::move(walked));
    }
    return idsFromAnchor(s, query, *anchors, path);
}

// The products come from the memo while it still has them, so after a scan only the document's
// lines are read again. Freshly read products are moved into the memo and used from there.
ProductImportDraftPageRecord catalogueTab(sql::Session& s, const QString& importId, const ProductCatalogQuery& query, DraftPageMemo* memo,
                                          ProductImportCatalogueCounts* counts) {
    ProductImportDraftPageRecord page;
    std::optional<QList<ProductSnapshot>> read;
    if (!memo || !memo->pageProducts) {
        // Before the count: a walk for the page's anchors counts the query too.
        read = withSyncFilter(s, query.syncFilter, [&](sql::Session& tx) { return ProductDao::hydrateIds(tx, catalogueIds(tx, query, counts)); });
    }
    page.catalogueTotal = catalogueCount(s, query, memo, counts);
    page.total = page.catalogueTotal;
    if (!memo) return catalogueRows(s, importId, std::move(page), *read);
    if (read) memo->pageProducts = std::move(read);
    return catalogueRows(s, importId, std::move(page), *memo->pageProducts);
}

// Lists the document's lines with a quantity above zero, each beside its product. The where text
// and args grow side by side, one value per placeholder, and serve both the count and the page.
ProductImportDraftPageRecord receivingTab(sql::Session& s, const QString& importId, const ProductCatalogQuery& query, DraftPageMemo* memo,
                                          ProductImportCatalogueCounts* counts) {
    std::string where = " WHERE \"import_id\" = ? AND \"measurement_value\" > 0.0";
    QList<sql::SqlValue> args{importId};
    const QString text = query.search.trimmed().toLower();
    if (!text.isEmpty()) {
        // A plain substring test: the user's % and _ are letters here.
        where += " AND instr(\"search_text_lower\", ?) > 0";
        args.push_back(text);
    }
    if (query.lineSupplyPrice && query.lineSupplyPrice->minPrice) {
        where += " AND \"supply_price\" >= ?";
        args.push_back(double(*query.lineSupplyPrice->minPrice));
    }
    if (query.lineSupplyPrice && query.lineSupplyPrice->maxPrice) {
        where += " AND \"supply_price\" <= ?";
        args.push_back(double(*query.lineSupplyPrice->maxPrice));
    }
    auto bound = [&](sql::Session::Use& stmt) {
        // Returns the next free parameter number, from which the page statement goes on to bind
        // its limit and offset.
        int i = 1;
        for (const auto& v : args) stmt->bind(i++, v);
        return i;
    };

    ProductImportDraftPageRecord page;
    {
        auto stmt = s.prepare("SELECT COUNT(*) FROM \"product_import_items\"" + where);
        bound(stmt);
        page.total = stmt->step() ? stmt->int64(0) : 0;
    }
    QList<ItemRow> lines;
    {
        std::string sql = Item::selectSql() + where + " ORDER BY \"product_name\" ASC, \"id\" ASC";
        if (query.limit) sql += " LIMIT ? OFFSET ?";
        auto stmt = s.prepare(sql);
        int i = bound(stmt);
        if (query.limit) {
            stmt->bind(i++, *query.limit);
            stmt->bind(i++, query.offset.value_or(0));
        }
        while (stmt->step()) lines.push_back(Item::read(*stmt));
    }
    // Takes the products shown last time out of the memo, so only those new to the page are
    // loaded: if 20 lines were shown and a scan adds a 21st, one product is fetched.
    QHash<QString, ProductSnapshot> known = memo ? std::move(memo->lineProducts) : QHash<QString, ProductSnapshot>();
    QStringList missing;
    for (const auto& l : lines) {
        if (!known.contains(l.productId)) missing.push_back(l.productId);
    }
    for (auto& p : ProductDao::hydrateIds(s, missing)) known.insert(p.product.id, std::move(p));
    // Collects just the products of this page. This set replaces the memo's, which therefore
    // doesn't grow as lines come and go.
    QHash<QString, ProductSnapshot> shown;
    for (const auto& l : lines) {
        const auto found = known.constFind(l.productId);
        page.rows.push_back({l, found == known.cend() ? std::nullopt : std::optional<ProductSnapshot>(*found)});
        if (found != known.cend()) shown.insert(l.productId, *found);
    }
    if (memo) memo->lineProducts = std::move(shown);
    // The catalogue total must not depend on the line conditions. With them removed, the key can
    // equal that of the catalogue tab's query, and both tabs then share one kept count.
    ProductCatalogQuery catalogue = query;
    catalogue.lineInImportId.reset();
    catalogue.lineSupplyPrice.reset();
    page.catalogueTotal = catalogueCount(s, catalogue, memo, counts);
    return page;
}

ProductImportDraftPageRecord draftPageIn(sql::Session& s, const QString& importId, const ProductCatalogQuery& query, DraftPageMemo* memo,
                                         ProductImportCatalogueCounts* counts) {
    // One transaction makes the totals, rows and currency rates describe the same state. The memo
    // is checked inside it too: checked earlier, it could miss a write that the reads then see.
    return s.transaction([&](sql::Session& tx) {
        if (memo) memo->follow(tx);
        auto page = query.lineInImportId ? receivingTab(tx, importId, query, memo, counts) : catalogueTab(tx, importId, query, memo, counts);
        if (const auto currency = CompanyCurrencyDao::first(tx)) page.rates = currency->currencyRates;
        return page;
    });
}

// A decimal integer with an optional sign, or 0x hexadecimal.
std::optional<qint64> searchNumber(const QString& text) {
    // "-12" gives -12 and "+0x1f" gives 31. Text such as "12a", a lone sign, "0x" or a number
    // beyond 64 bits gives nothing, and so do decimal digits outside ASCII, which isDigit alone
    // would let through.
    bool ok = false;
    qint64 n = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = (negative || text.startsWith(QLatin1Char('+'))) ? text.mid(1) : text;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) n = digits.mid(2).toLongLong(&ok, 16);
    else if (!digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        n = digits.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return negative ? -n : n;
}

// Appends one value to args for each placeholder, in text order; a new filter has to add both
// together. Callers bind args from parameter 1 on and put their own values after them.
std::string matching(const ProductImportListFilter& f, QList<sql::SqlValue>& args) {
    std::string where = "\"product_imports\".\"company_id\" = ?";
    args.push_back(f.companyId);
    if (!f.shopId.isEmpty()) {
        where += " AND \"product_imports\".\"shop_id\" = ?";
        args.push_back(f.shopId);
    }
    if (f.status) {
        where += " AND \"product_imports\".\"status\" = ?";
        args.push_back(*f.status);
    }
    // The range includes its start and excludes its end, so adjoining ranges don't show a document
    // twice. julianday turns both sides into numbers, so the comparison isn't one of text.
    if (f.createdFrom) {
        where += " AND julianday(\"product_imports\".\"created_at\") >= julianday(?)";
        args.push_back(sql::dateTimeToSql(*f.createdFrom));
    }
    if (f.createdTo) {
        where += " AND julianday(\"product_imports\".\"created_at\") < julianday(?)";
        args.push_back(sql::dateTimeToSql(*f.createdTo));
    }
    // COALESCE turns the missing sum of a document without lines into 0, so it passes a lower
    // bound of 0; a null would fail the comparison.
    if (f.supplySumFrom || f.supplySumTo) {
        const std::string supplySum =
            "COALESCE((SELECT SUM(\"filtered_lines\".\"measurement_value\" * \"filtered_lines\".\"supply_price\") FROM "
            "\"product_import_items\" AS \"filtered_lines\" WHERE \"filtered_lines\".\"import_id\" = \"product_imports\".\"id\"), 0.0)";
        if (f.supplySumFrom) {
            where += " AND " + supplySum + " >= ?";
            args.push_back(*f.supplySumFrom);
        }
        if (f.supplySumTo) {
            where += " AND " + supplySum + " <= ?";
            args.push_back(*f.supplySumTo);
        }
    }
    const QString search = f.search.trimmed().toLower();
    // The ways to match are joined by OR inside one pair of parentheses; without them an OR would
    // let in documents of other companies.
    if (!search.isEmpty()) {
        where += " AND (instr(\"product_imports\".\"name_lower\", ?) > 0";
        args.push_back(search);
        if (const auto n = searchNumber(search)) {
            where += " OR \"product_imports\".\"number\" = ?";
            args.push_back(*n);
        }
        if (!f.matchingShopIds.isEmpty()) {
            where += " OR \"product_imports\".\"shop_id\" IN (" + sqlPlaceholders(f.matchingShopIds.size()) + ")";
            QStringList ids(f.matchingShopIds.begin(), f.matchingShopIds.end());
            ids.sort();
            for (const auto& id : ids) args.push_back(id);
        }
        where += ")";
    }
    return where;
}

double sumOrZero(const sql::Statement& stmt, int column) {
    return stmt.isNull(column) ? 0.0 : stmt.real(column);
}

// The four figures of the lines joined as "product_import_items", read back by figuresAt.
const std::string kLineFigures =
    "COUNT(\"product_import_items\".\"id\") FILTER (WHERE \"product_import_items\".\"measurement_value\" > 0.0)"
    ", SUM(\"product_import_items\".\"measurement_value\")"
    ", SUM(\"product_import_items\".\"measurement_value\" * \"product_import_items\".\"supply_price\")"
    ", SUM(\"product_import_items\".\"measurement_value\" * \"product_import_items\".\"retail_price\")";

// Reads four columns from first on, in the order kLineFigures lists them, so the two must change
// together. The count takes only lines with a quantity above zero, while the sums take in the
// others too. A sum over no lines is null in SQL and becomes 0.
ProductImportTotalsRecord figuresAt(const sql::Statement& stmt, int first) {
    return {stmt.isNull(first) ? 0 : stmt.int64(first), sumOrZero(stmt, first + 1), sumOrZero(stmt, first + 2), sumOrZero(stmt, first + 3)};
}

}  // namespace

ProductImportDraftPageRecord ProductImportDao::readDraftPage(sql::Session& s, const QString& importId, const ProductCatalogQuery& query) {
    return draftPageIn(s, importId, query, nullptr, nullptr);
}

// The left join keeps documents without lines, with zeros for figures. The inner select is named
// like the table, which lets the same column and order text work outside it.
ProductImportPageRecord ProductImportDao::readPage(sql::Session& s, const ProductImportListFilter& filter, qint64 limit, qint64 page) {
    QList<sql::SqlValue> args;
    const std::string where = matching(filter, args);
    ProductImportPageRecord out;
    {
        auto stmt = s.prepare("SELECT COUNT(*) FROM \"product_imports\" WHERE " + where);
        int i = 1;
        for (const auto& v : args) stmt->bind(i++, v);
        out.total = stmt->step() ? stmt->int64(0) : 0;
    }
    // The id settles ties between equal times, so the order is fixed from page to page. It is
    // stated twice: inside to choose the page, outside because grouping promises no order.
    const std::string order = "\"product_imports\".\"created_at\" DESC, \"product_imports\".\"id\" DESC";
    const std::string sql = "SELECT " + ProductImportTable::columnList("product_imports") + ", " + kLineFigures +
                            // The page's documents first: only their lines are summed.
                            " FROM (SELECT * FROM \"product_imports\" WHERE " + where + " ORDER BY " + order +
                            " LIMIT ? OFFSET ?) AS \"product_imports\" LEFT OUTER JOIN \"product_import_items\" ON "
                            "\"product_import_items\".\"import_id\" = \"product_imports\".\"id\""
                            " GROUP BY \"product_imports\".\"id\" ORDER BY " +
                            order;
    auto stmt = s.prepare(sql);
    int i = 1;
    for (const auto& v : args) stmt->bind(i++, v);
    stmt->bind(i++, limit);
    // Pages count from 1: with a limit of 20, page 3 starts at 40. Zero and negative pages read
    // the first one.
    stmt->bind(i++, page > 1 ? limit * (page - 1) : qint64(0));
    const int first = int(ProductImportTable::columnCount());
    while (stmt->step()) {
        ProductImportSummaryRecord r;
        r.document = ProductImportTable::read(*stmt);
        const auto figures = figuresAt(*stmt, first);
        r.lineCount = figures.lineCount;
        r.totalQuantity = figures.totalQuantity;
        r.totalSupplySum = figures.totalSupplySum;
        r.totalRetailSum = figures.totalRetailSum;
        out.rows.push_back(std::move(r));
    }
    return out;
}

ProductImportTotalsRecord ProductImportDao::readTotals(sql::Session& s, const QString& importId) {
    auto stmt = s.prepare("SELECT " + kLineFigures + " FROM \"product_import_items\" WHERE \"product_import_items\".\"import_id\" = ?");
    stmt->bind(1, importId);
    // An aggregate without grouping yields a row even for an unknown import, with a count of 0 and
    // null sums.
    return stmt->step() ? figuresAt(*stmt, 0) : ProductImportTotalsRecord{};
}

Stream<ProductImportTotalsRecord> ProductImportDao::watchTotals(QString id) {
    TovixSqliteDatabase* db = &db_;
    std::function<QCoro::Task<ProductImportTotalsRecord>()> read = [db, id] { return db->run([id](sql::Session& s) { return readTotals(s, id); }); };
    return watchReads<ProductImportTotalsRecord>(db_, {Item::kName}, read);
}

QCoro::Task<ProductImportDraftPageRecord> ProductImportDao::readDraftPage(QString importId, ProductCatalogQuery query) {
    // Created on first use and then reused. The lambda holds its own reference, so the counts last
    // as long as a pending read needs them.
    if (!catalogueCounts_) catalogueCounts_ = std::make_shared<ProductImportCatalogueCounts>();
    return db_.run([importId = std::move(importId), query = std::move(query), counts = catalogueCounts_](sql::Session& s) {
        return draftPageIn(s, importId, query, nullptr, counts.get());
    });
}

Stream<ProductImportDraftPageRecord> ProductImportDao::watchDraftPage(QString importId, ProductCatalogQuery query) {
    if (!catalogueCounts_) catalogueCounts_ = std::make_shared<ProductImportCatalogueCounts>();
    TovixSqliteDatabase* db = &db_;
    QStringList tables{QString::fromLatin1(ProductImportTable::kName), QString::fromLatin1(Item::kName),
                       QString::fromLatin1(CompanyCurrencyRateTable::kName)};
    WatchPacing pacing{catalogueOnly(), catalogueSettling_.quiet, catalogueSettling_.deadline, catalogueSettling_.longest};
    for (const auto& t : catalogueOnly()) tables.push_back(t);
    // Only the database thread touches the memo and the counts, one read of this page at a time.
    auto memo = std::make_shared<DraftPageMemo>();
    // Captured by value because it runs after this call has returned. Repeated reads of this watch
    // share one memo, while the counts are shared with the DAO's other draft reads.
    std::function<QCoro::Task<ProductImportDraftPageRecord>()> read = [db, importId, query, memo, counts = catalogueCounts_] {
        return db->run([importId, query, memo, counts](sql::Session& s) {
            // The sync statuses live in a temporary table that sends no notice: read whole.
            if (query.syncFilter) return draftPageIn(s, importId, query, nullptr, nullptr);
            return draftPageIn(s, importId, query, memo.get(), counts.get());
        });
    };
    return watchReads<ProductImportDraftPageRecord>(db_, tables, read, pacing);
}

QCoro::Task<ProductImportPageRecord> ProductImportDao::readPage(ProductImportListFilter filter, qint64 limit, qint64 page) {
    return db_.run([filter = std::move(filter), limit, page](sql::Session& s) { return readPage(s, filter, limit, page); });
}

Stream<ProductImportPageRecord> ProductImportDao::watchPage(ProductImportListFilter filter, qint64 limit, qint64 page) {
    TovixSqliteDatabase* db = &db_;
    std::function<QCoro::Task<ProductImportPageRecord>()> read = [db, filter, limit, page] {
        return db->run([filter, limit, page](sql::Session& s) { return readPage(s, filter, limit, page); });
    };
    // Lines are watched too, because their sums are part of the rows and can decide whether a
    // document passes the filter.
    return watchReads<ProductImportPageRecord>(db_, {ProductImportTable::kName, Item::kName}, read);
}

}  // namespace tovix
