#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_search_sql.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include <algorithm>
#include <cstring>

namespace tovix {

using namespace product_search_detail;

CatalogArgumentError::CatalogArgumentError(QString n, QString m, QString v)
    : std::invalid_argument((QStringLiteral("Invalid argument (") + n + QStringLiteral("): ") + m + QStringLiteral(": ") + v).toStdString()),
      name(std::move(n)),
      message(std::move(m)),
      invalidValue(std::move(v)) {}

SqlText& SqlText::bindTexts(const QStringList& values) {
    for (const auto& v : values) vars_.push_back(v);
    return *this;
}

namespace {

// The index's text columns a search word is looked up in: never its markers. Every trigram of
// the markers holds one of the characters 1 to 5, so a word without them needs no column
// filter to miss the markers, and goes without where it may stand in every text.
QString textColumns(const QString& word, bool includeAdditionalBarcodes) {
    if (!includeAdditionalBarcodes) return QStringLiteral("{name base_name sku barcode} : ");
    const bool markerLike = std::any_of(word.begin(), word.end(), [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 5; });
    return markerLike ? QStringLiteral("{name base_name sku barcode barcodes} : ") : QString();
}

}  // namespace

QString product_search_detail::wordMatch(const QString& loweredWord) {
    return textColumns(loweredWord, true) + sql::search_index::matchPhrase(loweredWord);
}

std::vector<qint64> product_search_detail::rowidsOf(sql::Session& s, const SqlText& rows) {
    std::vector<qint64> found;
    SqlText listed;
    listed.add("select rowid_list(rowid) from (").add(rows.sql()).add(")");
    for (const auto& v : rows.variables()) listed.bind(v);
    auto stmt = prepared(s, listed);
    if (stmt->step() && !stmt->isNull(0)) {
        const QByteArray list = stmt->blob(0);
        found.resize(std::size_t(list.size()) / sizeof(qint64));
        std::memcpy(found.data(), list.constData(), found.size() * sizeof(qint64));
    }
    return found;
}

void ProductSearchDao::appendSearch(SqlText& q, const QStringList& terms, bool includeAdditionalBarcodes, SearchPath path) {
    product_search_detail::appendSearch(q, terms, includeAdditionalBarcodes, path, SqlText());
}

void product_search_detail::appendSearch(SqlText& q, const QStringList& terms, bool includeAdditionalBarcodes, SearchPath path,
                                         const SqlText& markers) {
    QStringList lowered;
    for (const auto& term : terms) lowered.push_back(term.toLower());
    if (path == SearchPath::indexed) {
        // The rows of every word at once. A word the index serves is decided by it: a phrase of
        // trigrams matches exactly where the word stands inside a text. Only the shorter words
        // are looked up in each candidate's texts.
        QStringList phrases, unserved;
        for (const auto& v : lowered) {
            if (!sql::search_index::canDecide(v)) unserved.push_back(v);
            if (!sql::search_index::canServe(v)) continue;
            phrases.push_back(textColumns(v, includeAdditionalBarcodes) + sql::search_index::matchPhrase(v));
        }
        if (!phrases.isEmpty()) {
            const QString match = phrases.join(QStringLiteral(" AND "));
            q.add(" and p.rowid in (select rowid from search_index_products where search_index_products match ?").bind(match);
            if (!markers.sql().empty()) {
                q.add(markers.sql());
                for (const auto& v : markers.variables()) q.bind(v);
                // The markers of a product the catch-up has still to write may be those of before
                // the write: a few such products are matched by their texts alone.
                q.add(" union all select n.rowid from (select p2.rowid as rowid from ").add(kFewNotedIds).add(" m join products p2 on p2.id = m.product_id where ");
                q.add(kFewNoted).add(") n where exists (select 1 from search_index_products where rowid = n.rowid and search_index_products match ?)").bind(match);
            }
            q.add(")");
        }
        lowered = unserved;
    }
    for (const auto& v : lowered) {
        q.add(" and (instr(p.name_lower, ?) > 0 or instr(p.base_name_lower, ?) > 0 or instr(p.sku_lower, ?) > 0 or instr(p.barcode_lower, ?) > 0");
        if (includeAdditionalBarcodes) q.add(" or exists (select 1 from product_barcodes b where b.product_id = p.id and instr(b.barcode_lower, ?) > 0)");
        q.add(")");
        for (int i = 0; i < (includeAdditionalBarcodes ? 5 : 4); ++i) q.bind(v);
    }
}

void ProductSearchDao::appendSearch(SqlText& q, const QString& term, bool includeAdditionalBarcodes, SearchPath path) {
    appendSearch(q, QStringList{term}, includeAdditionalBarcodes, path);
}

namespace {

void appendShopIdMatch(SqlText& q, const std::optional<QString>& shopId) {
    if (shopId) q.add("s.shop_id = ?").bind(*shopId);
    else q.add("s.shop_id is null");
}

QList<ProductSnapshot> readProducts(sql::Session& s, const SqlText& q) {
    QList<ProductTableData> rows;
    {
        auto stmt = prepared(s, q);
        while (stmt->step()) rows.push_back(ProductTable::map(*stmt));
    }
    return ProductDao::hydrate(s, rows);
}

// The sale's stock condition on the narrow product row `row`: stock on sale in the shop, or a
// service or kit.
void appendSoldCondition(SqlText& q, const std::string& row, const std::optional<QString>& shopId) {
    q.add(" and (exists (select 1 from product_shop_stocks s indexed by search_index_stock_values where s.product_id = ").add(row).add(".id and ");
    appendShopIdMatch(q, shopId);
    q.add(" and s.total_active_measurement_value > 0) or ").add(row).add(".product_type_id = ? or ").add(row).add(".product_type_id = ?)");
    q.bind(QString::fromLatin1(kProductTypeService)).bind(QString::fromLatin1(kProductTypeKit));
}

// Every word in the index's own copy of the texts `c` (its content table: name, base name, SKU,
// barcode, additional barcodes a line each), one call a word for all its columns.
void appendWordsInCopy(SqlText& q, const QStringList& words, bool includeAdditionalBarcodes) {
    for (const auto& v : words) q.add(includeAdditionalBarcodes ? " and texts_hold(?, c.c0, c.c1, c.c2, c.c3, c.c4)" : " and texts_hold(?, c.c0, c.c1, c.c2, c.c3)").bind(v);
}

// The markers any one of which a product holds that the sale search keeps (visible, and unless
// out-of-stock products are wanted, a service or kit or on sale in the shop); nothing where the
// shop's code has no marker, so that the markers cannot answer.
std::optional<QStringList> soldMarkers(sql::Session& s, const std::optional<QString>& shopId, bool includeOutOfStock) {
    namespace index = sql::search_index;
    if (includeOutOfStock) return QStringList{index::visibleMarker()};
    const auto shop = index::shopMarker(s, shopId);
    if (!shop.known) return std::nullopt;
    QStringList sold{index::alwaysSoldMarker()};
    if (shop.marker) sold.push_back(*shop.marker);
    return sold;
}

// Any one of the markers `sold` in the index's copy of the texts `c`. A marker stands in the
// column only where it was written, since markers hold no space and one space parts two.
void appendMarkersInCopy(SqlText& q, const QStringList& sold) {
    q.add(" and (");
    for (qsizetype i = 0; i < sold.size(); ++i) q.add(i ? " or instr(c.c5, ?) > 0" : "instr(c.c5, ?) > 0").bind(sold[i]);
    q.add(")");
}

// Which products a set of hits takes, by whether the catch-up has still to write their markers.
enum class Noted { ignored,
                   outside,
                   inside };

// The index's hits of the sale search: the rows its MATCH `terms` name, and of them those whose
// own copy of the texts (its content table, the columns in the order declared, read as a plain
// table) holds the words `inCopy`. The visibility and stock condition is read from the markers
// `sold` (any one of them) for products the catch-up has written; for the noted ones
// (`inside`), from the narrow rows and the stock rows.
SqlText saleHits(const QStringList& terms, const QStringList& inCopy, const QStringList& sold, bool includeAdditionalBarcodes, Noted which,
                 const std::optional<QString>& shopId, bool includeOutOfStock) {
    namespace index = sql::search_index;
    const bool markers = which != Noted::inside;
    QStringList match = terms;
    if (markers && inCopy.isEmpty()) {
        QStringList any;
        for (const auto& m : sold) any.push_back(QStringLiteral("flags : ") + index::matchPhrase(m));
        match.push_back(QStringLiteral("(") + any.join(QStringLiteral(" OR ")) + QStringLiteral(")"));
    }
    SqlText hits;
    hits.add("select f.rowid as rowid from search_index_products f");
    if (!inCopy.isEmpty()) hits.add(" join search_index_products_content c on c.id = f.rowid");
    if (which != Noted::ignored) hits.add(" join search_index_rows r on r.product_rowid = f.rowid");
    hits.add(" where search_index_products match ?").bind(match.join(QStringLiteral(" AND ")));
    if (markers && !inCopy.isEmpty()) appendMarkersInCopy(hits, sold);
    appendWordsInCopy(hits, inCopy, includeAdditionalBarcodes);
    if (which == Noted::outside) hits.add(" and not exists (select 1 from search_index_stock_noted n where n.product_id = r.id)");
    if (which == Noted::inside) {
        hits.add(" and exists (select 1 from search_index_stock_noted n where n.product_id = r.id) and r.is_visible = 1");
        if (!includeOutOfStock) appendSoldCondition(hits, "r", shopId);
    }
    return hits;
}

QList<ProductSnapshot> productsAt(sql::Session& s, const std::vector<qint64>& rows) {
    QList<ProductTableData> products;
    {
        // Every column named, so that each is read by its place rather than looked up by name.
        auto read = s.prepare(ProductTable::selectSql() + " WHERE rowid = ?");
        for (const qint64 r : rows) {
            read->bind(1, r);
            if (read->step()) products.push_back(ProductTable::read(*read));
            read->reset();
        }
    }
    return ProductDao::hydrate(s, products);
}

// A page of hits met along the sale order.
struct Walked {
    QList<ProductSnapshot> products;
    qint64 total = 0;       // the hits met: the page's end and one more, or all of them
    bool complete = false;  // every hit met, so `total` is exact
};
Walked walkedPage(sql::Session& s, const std::vector<qint64>& met, qint64 pageSize, qint64 page, bool complete) {
    const qint64 skip = (page - 1) * pageSize;
    std::vector<qint64> onPage;
    for (qint64 i = skip; i < qint64(met.size()) && i < skip + pageSize; ++i) onPage.push_back(met[std::size_t(i)]);
    return {productsAt(s, onPage), qint64(met.size()), complete};
}

// A page the sale order yields early: the rows along the order are tested one by one (the
// words in the index's copy of the texts, the stock condition by the markers there or on the
// stock rows) until the page and one more hit are met. For words most products hold, that
// reads a few rows where a count reads all of them. Nothing where the walk would read many rows
// for few hits; the total is then the exact one of another path.
std::optional<Walked> walkedSalePage(sql::Session& s, const QStringList& words, qint64 pageSize, qint64 page,
                                     const std::optional<QString>& shopId, bool includeOutOfStock, bool includeAdditionalBarcodes) {
    if (pageSize < 1 || page < 1 || words.isEmpty()) return std::nullopt;
    QStringList lowered;
    for (const auto& w : words) {
        lowered.push_back(w.toLower());
        if (lowered.back().contains(QLatin1Char('\n'))) return std::nullopt;
    }
    const qint64 wanted = (page - 1) * pageSize + pageSize + 1;
    // Once the catch-up is through, the markers in the row of texts read already answer the
    // visibility and stock condition, and the order is read from its index alone; else the
    // narrow rows and the stock rows do, two look-ups for every row of the order the words keep.
    const auto sold = sql::search_index::pending(s) ? std::nullopt : soldMarkers(s, shopId, includeOutOfStock);
    SqlText tests;
    tests.add(" where true");
    appendWordsInCopy(tests, lowered, includeAdditionalBarcodes);
    if (sold) {
        appendMarkersInCopy(tests, *sold);
    } else {
        tests.add(" and w.is_visible = 1");
        if (!includeOutOfStock) appendSoldCondition(tests, "w", shopId);
    }
    const char* columns = sold ? "product_rowid, id, created_at" : "product_rowid, id, is_visible, product_type_id, created_at";
    // The highest rowid bounds the rows of the order at the cost of one look-up; they are
    // counted only where the budget ran out short of the page.
    const qint64 bound = highestRowid(s);
    std::vector<qint64> met;
    qint64 walked = 0;
    // Growing stretches of the order; after the first, the hits met so far tell whether the
    // rest of the budget is likely to fill the page.
    constexpr qint64 kBudget = 12288;
    for (qint64 stretch = 512; walked < kBudget; stretch *= 4) {
        SqlText q;
        q.add("select w.product_rowid from (select ").add(columns).add(" from search_index_rows indexed by search_index_rows_sale_order order by created_at desc, id limit ? offset ?) w join search_index_products_content c on c.id = w.product_rowid");
        q.bind(stretch).bind(walked);
        q.add(tests.sql()).add(" order by w.created_at desc, w.id");
        for (const auto& v : tests.variables()) q.bind(v);
        {
            auto stmt = prepared(s, q);
            while (stmt->step() && qint64(met.size()) < wanted) met.push_back(stmt->int64(0));
        }
        walked += stretch;
        if (qint64(met.size()) >= wanted || walked >= bound) break;
        // Where the rate so far would not fill the page within the budget, another path reads
        // the hits at once.
        const double rate = double(met.size()) / double(walked);
        if (rate * double(kBudget - walked) + double(met.size()) < double(wanted)) return std::nullopt;
    }
    const bool complete = qint64(met.size()) < wanted;
    // The budget ran out before the end.
    if (complete && walked < bound && walked < countOf(s, SqlText().add("select count(*) from search_index_rows"))) return std::nullopt;
    return walkedPage(s, met, pageSize, page, complete);
}

// Rowids as a JSON array, for `json_each`.
QString jsonList(const std::vector<qint64>& rowids) {
    QByteArray list = "[";
    for (const qint64 r : rowids) list.append(QByteArray::number(r)).append(',');
    if (rowids.empty()) list.append(']');
    else list.back() = ']';
    return QString::fromLatin1(list);
}

// The total and the page of a search's hits (product rowids, in any order), newest first: along
// the sale order where the page's hits are met early, else the hits sorted.
std::pair<qint64, QList<ProductSnapshot>> pageOfHits(sql::Session& s, std::vector<qint64> found, qint64 pageSize, qint64 page) {
    // The index hands its rows in rowid order already.
    if (!std::is_sorted(found.begin(), found.end())) std::sort(found.begin(), found.end());
    const qint64 total = qint64(found.size());
    const qint64 skip = (page - 1) * pageSize;
    std::vector<qint64> rows;
    if (skip < total) {
        const double budget = 4.0 * double(total) + 1000;
        bool walked = walkPays(skip, pageSize, highestRowid(s), total);
        if (walked) {
            auto walk = s.prepare("select product_rowid from search_index_rows indexed by search_index_rows_sale_order order by created_at desc, id");
            qint64 read = 0, met = 0;
            while (walk->step()) {
                if (++read > 2 * budget) {
                    walked = false;
                    break;
                }
                const qint64 r = walk->int64(0);
                if (!std::binary_search(found.begin(), found.end(), r)) continue;
                if (met++ >= skip) rows.push_back(r);
                if (qint64(rows.size()) == pageSize || met == total) break;
            }
        }
        if (!walked) {
            rows.clear();
            SqlText sorted;
            sorted.add("select product_rowid from search_index_rows where product_rowid in (select value from json_each(?)) order by created_at "
                       "desc, id limit ? offset ?");
            sorted.bind(jsonList(found)).bind(pageSize).bind(skip);
            auto stmt = prepared(s, sorted);
            while (stmt->step()) rows.push_back(stmt->int64(0));
        }
    }
    return std::pair<qint64, QList<ProductSnapshot>>{total, productsAt(s, rows)};
}

// The first and the last trigram of a word the index serves (one for a word of three
// characters), as MATCH phrases: a text holding the word holds both. Two common words cost the
// index a pass over every trigram's rows, so a word's middle trigrams are left to the test of
// the candidates' texts.
QStringList endTrigrams(const QString& word, bool includeAdditionalBarcodes) {
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (!word[i].isLowSurrogate()) starts.push_back(i);
    }
    const std::size_t n = starts.size();
    QStringList pieces{word.left(n > 3 ? starts[3] : word.size())};
    if (n > 3) pieces.push_back(word.mid(starts[n - 3]));
    QStringList phrases;
    for (const auto& t : pieces) phrases.push_back(textColumns(t, includeAdditionalBarcodes) + sql::search_index::matchPhrase(t));
    return phrases;
}

// A page of a search the index serves a word of, met along the sale order among the products
// the index names for the words' end trigrams: each one met is tested (every word in its
// texts, the stock condition by its markers) until the page and one more hit are met, so that
// two common words and a short one test the candidates up to the page's end where the count
// tests thousands. Where the walk would read far more of the order than there are candidates,
// they are all tested and their hits sorted. Nothing while the catch-up has products to write,
// or where the markers cannot answer.
std::optional<Walked> candidatesAlongOrder(sql::Session& s, const QStringList& words, qint64 pageSize, qint64 page,
                                           const std::optional<QString>& shopId, bool includeOutOfStock, bool includeAdditionalBarcodes) {
    namespace index = sql::search_index;
    if (pageSize < 1 || page < 1 || words.isEmpty() || index::pending(s)) return std::nullopt;
    QStringList lowered, match;
    for (const auto& w : words) {
        lowered.push_back(w.toLower());
        if (lowered.back().contains(QLatin1Char('\n'))) return std::nullopt;
        if (index::canServe(lowered.back())) match += endTrigrams(lowered.back(), includeAdditionalBarcodes);
    }
    if (match.isEmpty()) return std::nullopt;
    const auto sold = soldMarkers(s, shopId, includeOutOfStock);
    if (!sold) return std::nullopt;
    std::vector<qint64> candidates =
        rowidsOf(s, SqlText().add("select rowid from search_index_products where search_index_products match ?").bind(match.join(QStringLiteral(" AND "))));
    if (!std::is_sorted(candidates.begin(), candidates.end())) std::sort(candidates.begin(), candidates.end());
    // A candidate's texts and markers.
    SqlText holding;
    appendWordsInCopy(holding, lowered, includeAdditionalBarcodes);
    appendMarkersInCopy(holding, *sold);
    const auto testOf = [&](const char* head, const sql::SqlValue& value) {
        SqlText q;
        q.add(head).bind(value).add(holding.sql());
        for (const auto& v : holding.variables()) q.bind(v);
        return q;
    };
    const SqlText tests = testOf("select 1 from search_index_products_content c where c.id = ?", qint64(0));
    auto statement = prepared(s, tests);
    // Each candidate's answer, once asked: not yet, no, yes.
    std::vector<signed char> answers(candidates.size(), -1);
    const auto holds = [&](std::size_t i) {
        if (answers[i] < 0) {
            statement->bind(1, candidates[i]);
            for (qsizetype v = 1; v < tests.variables().size(); ++v) statement->bind(int(v) + 1, tests.variables()[v]);
            answers[i] = statement->step() ? 1 : 0;
            statement->reset();
        }
        return answers[i] == 1;
    };
    const qint64 wanted = (page - 1) * pageSize + pageSize + 1;
    const double count = double(candidates.size());
    // A sample spread over the candidates tells about how many are hits. A row of the order's
    // index costs about a twelfth of a test: the walk pays where the stretch of the order that
    // likely holds the page, and the tests met in it, cost less than testing every candidate.
    constexpr double kTestsARow = 12;
    const std::size_t sample = std::min<std::size_t>(candidates.size(), 64);
    std::size_t sampled = 0;
    for (std::size_t k = 0; k < sample; ++k) sampled += holds(k * candidates.size() / sample);
    const double share = sample ? double(sampled) / double(sample) : 0;
    const qint64 rows = highestRowid(s);
    bool walked = sampled > 0 && double(wanted) * double(rows) / (share * count) < kTestsARow * (count - double(wanted) / share);
    std::vector<qint64> met;
    if (walked) {
        // Given up where it has read as many rows as would cost testing every candidate.
        const qint64 budget = qint64(kTestsARow * count) + 4096;
        auto walk = s.prepare("select product_rowid from search_index_rows indexed by search_index_rows_sale_order order by created_at desc, id");
        qint64 read = 0, seen = 0;
        while (walk->step()) {
            if (++read > budget) {
                walked = false;
                break;
            }
            const auto at = std::lower_bound(candidates.begin(), candidates.end(), walk->int64(0));
            if (at == candidates.end() || *at != walk->int64(0)) continue;
            ++seen;
            if (holds(std::size_t(at - candidates.begin()))) met.push_back(*at);
            if (qint64(met.size()) == wanted || seen == qint64(candidates.size())) break;
        }
    }
    if (!walked) {
        // The hits among the candidates answered already, and of the others in one pass; sorted.
        met.clear();
        std::vector<qint64> unasked;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (answers[i] == 1) met.push_back(candidates[i]);
            if (answers[i] < 0) unasked.push_back(candidates[i]);
        }
        if (!unasked.empty()) {
            const auto found =
                rowidsOf(s, testOf("select c.id as rowid from search_index_products_content c where c.id in (select value from json_each(?))", jsonList(unasked)));
            met.insert(met.end(), found.begin(), found.end());
        }
        auto [total, products] = pageOfHits(s, std::move(met), pageSize, page);
        return Walked{std::move(products), total, true};
    }
    return walkedPage(s, met, pageSize, page, qint64(met.size()) < wanted);
}

// Where the index decides the whole sale search: the words it serves by their trigrams, the
// visibility and stock condition by the markers, and the shorter words in the index's own copy
// of the texts. One pass over the hits counts them. A page of a common word is the first hits
// met along the sale order; where the walk would read many rows for few hits, the hits are
// sorted instead. Nothing where the markers cannot answer.
std::optional<std::pair<qint64, QList<ProductSnapshot>>> markedSaleSearch(sql::Session& s, const QStringList& words, qint64 pageSize, qint64 page,
                                                                          const std::optional<QString>& shopId, bool includeOutOfStock,
                                                                          bool includeAdditionalBarcodes) {
    namespace index = sql::search_index;
    if (pageSize < 1 || page < 1) return std::nullopt;
    QStringList lowered, served, unserved;
    for (const auto& w : words) {
        lowered.push_back(w.toLower());
        if (lowered.back().contains(QLatin1Char('\n'))) return std::nullopt;
        (index::canServe(lowered.back()) ? served : unserved).push_back(lowered.back());
    }
    if (served.isEmpty()) return std::nullopt;
    // Where a shorter word has the copy of the texts read for every hit anyway, the longer ones
    // are tested there too, and the index asked only for their end trigrams.
    QStringList terms;
    for (const auto& v : served) {
        if (unserved.isEmpty()) terms.push_back(textColumns(v, includeAdditionalBarcodes) + index::matchPhrase(v));
        else terms += endTrigrams(v, includeAdditionalBarcodes);
    }
    const QStringList& inCopy = unserved.isEmpty() ? unserved : lowered;
    return s.transaction([&](sql::Session& tx) -> std::optional<std::pair<qint64, QList<ProductSnapshot>>> {
        // The markers the hits need: any one of them.
        const auto marked = soldMarkers(tx, shopId, includeOutOfStock);
        if (!marked) return std::nullopt;
        const QStringList& sold = *marked;
        std::vector<qint64> found;
        if (!index::pending(tx)) {
            found = rowidsOf(tx, saleHits(terms, inCopy, sold, includeAdditionalBarcodes, Noted::ignored, shopId, includeOutOfStock));
        } else {
            // The products the catch-up has still to write are tested on their rows; the
            // others by their markers. The catch-up itself is left to the database thread.
            tx.requestFollowUp();
            found = rowidsOf(tx, saleHits(terms, inCopy, sold, includeAdditionalBarcodes, Noted::outside, shopId, includeOutOfStock));
            const auto noted = rowidsOf(tx, saleHits(terms, inCopy, sold, includeAdditionalBarcodes, Noted::inside, shopId, includeOutOfStock));
            found.insert(found.end(), noted.begin(), noted.end());
        }
        return pageOfHits(tx, std::move(found), pageSize, page);
    });
}

// Where the index serves none of the words (each shorter than its trigrams): one pass over its
// copy of the texts, the narrow rows and the stock rows decide the hits, and they are counted and
// put in the sale order as the index's hits are. Reading the plain conditions instead takes the
// wide product rows and a barcode lookup per product.
std::optional<std::pair<qint64, QList<ProductSnapshot>>> scannedSaleSearch(sql::Session& s, const QStringList& words, qint64 pageSize, qint64 page,
                                                                           const std::optional<QString>& shopId, bool includeOutOfStock,
                                                                           bool includeAdditionalBarcodes) {
    if (pageSize < 1 || page < 1 || words.isEmpty()) return std::nullopt;
    QStringList lowered;
    for (const auto& w : words) {
        lowered.push_back(w.toLower());
        if (lowered.back().contains(QLatin1Char('\n'))) return std::nullopt;
    }
    SqlText hits;
    // The texts first: they decide most rows, and the copy is read in the order it is stored.
    hits.add("select c.id as rowid from search_index_products_content c cross join search_index_rows w on w.product_rowid = c.id where true");
    appendWordsInCopy(hits, lowered, includeAdditionalBarcodes);
    hits.add(" and w.is_visible = 1");
    if (!includeOutOfStock) appendSoldCondition(hits, "w", shopId);
    return s.transaction([&](sql::Session& tx) { return pageOfHits(tx, rowidsOf(tx, hits), pageSize, page); });
}

}  // namespace

SearchPath ProductSearchDao::pathFor(sql::Session& s) { return sql::search_index::ready(s) ? SearchPath::indexed : SearchPath::tables; }

std::pair<qint64, QList<ProductSnapshot>> ProductSearchDao::saleSearch(sql::Session& s, const QStringList& words, qint64 pageSize, qint64 page,
                                                                       const std::optional<QString>& shopId, bool includeOutOfStock,
                                                                       bool includeAdditionalBarcodes, std::optional<SearchPath> path) {
    const SearchPath reading = path.value_or(pathFor(s));
    if (reading == SearchPath::indexed) {
        if (auto marked = markedSaleSearch(s, words, pageSize, page, shopId, includeOutOfStock, includeAdditionalBarcodes)) return *std::move(marked);
        const bool anyServed = std::any_of(words.begin(), words.end(), [](const QString& w) { return sql::search_index::canServe(w.toLower()); });
        if (!anyServed) {
            if (auto scanned = scannedSaleSearch(s, words, pageSize, page, shopId, includeOutOfStock, includeAdditionalBarcodes)) return *std::move(scanned);
        }
    }
    // Where the index decides every word, the candidates' other conditions read the narrow
    // rows beside it, which hold the same values under the same names.
    const bool narrow = reading == SearchPath::indexed &&
                        std::all_of(words.begin(), words.end(), [](const QString& w) { return sql::search_index::canDecide(w.toLower()); });
    SqlText where;
    where.add(narrow ? "from search_index_rows p where p.is_visible = 1" : "from products p where p.is_visible = 1");
    if (!includeOutOfStock) {
        // The stock index holds the value read here; the planner would rather take the key's own
        // index and read every stock row beside it.
        where.add(reading == SearchPath::indexed ? " and (exists (select 1 from product_shop_stocks s indexed by search_index_stock_values where "
                                                   "s.product_id = p.id and "
                                                 : " and (exists (select 1 from product_shop_stocks s where s.product_id = p.id and ");
        appendShopIdMatch(where, shopId);
        where.add(" and s.total_active_measurement_value > 0) or p.product_type_id = ?");
        where.bind(QString::fromLatin1(kProductTypeService));
        where.add(" or p.product_type_id = ?").bind(QString::fromLatin1(kProductTypeKit));
        where.add(")");
    }
    appendSearch(where, words, includeAdditionalBarcodes, reading);

    SqlText total;
    total.add("select count(*) as c ").add(where.sql());
    for (const auto& v : where.variables()) total.bind(v);
    if (reading == SearchPath::indexed) {
        // One pass over the candidates gives both the total and the page, newest first.
        SqlText rows;
        rows.add("with hits as materialized (select p.rowid as hit, p.created_at as created, p.id as id ").add(where.sql());
        for (const auto& v : where.variables()) rows.bind(v);
        rows.add(") select p.*, (select count(*) from hits) as search_total from (select hit, created, id from hits order by created desc, id "
                 "limit ? offset ?) h join products p on p.rowid = h.hit order by h.created desc, h.id");
        rows.bind(pageSize).bind((page - 1) * pageSize);
        return s.transaction([&](sql::Session& tx) {
            std::optional<qint64> counted;
            QList<ProductTableData> found;
            {
                auto stmt = prepared(tx, rows);
                const int last = stmt->columnCount() - 1;
                while (stmt->step()) {
                    counted = stmt->int64(last);
                    found.push_back(ProductTable::map(*stmt));
                }
            }
            // An empty first page means no hits; another empty page may lie past the end.
            const bool firstPage = pageSize != 0 && (page - 1) * pageSize <= 0;
            const qint64 all = counted ? *counted : (firstPage ? 0 : countOf(tx, total));
            return std::pair<qint64, QList<ProductSnapshot>>{all, ProductDao::hydrate(tx, found)};
        });
    }
    SqlText rows;
    rows.add("select p.* ").add(where.sql()).add(" order by p.created_at desc, p.id limit ? offset ?");
    for (const auto& v : where.variables()) rows.bind(v);
    rows.bind(pageSize).bind((page - 1) * pageSize);
    return s.transaction([&](sql::Session& tx) { return std::pair<qint64, QList<ProductSnapshot>>{countOf(tx, total), readProducts(tx, rows)}; });
}

bool ProductSearchDao::saleStockFilter(const ProductSnapshot& product, const std::optional<QString>& shopId, bool includeOutOfStock) {
    if (includeOutOfStock) return true;
    const auto& type = product.product.productTypeId;
    if (type == QLatin1String(kProductTypeService) || type == QLatin1String(kProductTypeKit)) return true;
    for (const auto& stock : product.shopStocks) {
        if (stock.shopId == shopId && stock.totalActiveMeasurementValue.value_or(0) > 0) return true;
    }
    return false;
}

ProductSearchDao::SaleSearchListing ProductSearchDao::saleListing(sql::Session& s, const QStringList& words, qint64 pageSize, qint64 page,
                                                                  const std::optional<QString>& shopId, bool includeOutOfStock,
                                                                  bool includeAdditionalBarcodes) {
    if (pathFor(s) == SearchPath::indexed) {
        auto walked = s.transaction(
            [&](sql::Session& tx) { return walkedSalePage(tx, words, pageSize, page, shopId, includeOutOfStock, includeAdditionalBarcodes); });
        if (walked) return {walked->total, std::move(walked->products), walked->complete};
        auto listed = s.transaction(
            [&](sql::Session& tx) { return candidatesAlongOrder(tx, words, pageSize, page, shopId, includeOutOfStock, includeAdditionalBarcodes); });
        if (listed) return {listed->total, std::move(listed->products), listed->complete};
    }
    auto [total, products] = saleSearch(s, words, pageSize, page, shopId, includeOutOfStock, includeAdditionalBarcodes);
    return {total, std::move(products), true};
}

QCoro::Task<std::pair<qint64, QList<ProductSnapshot>>> ProductSearchDao::searchForSale(QString text, qint64 pageSize, qint64 page,
                                                                                       std::optional<QString> shopId, bool includeOutOfStock,
                                                                                       bool includeAdditionalBarcodes, SaleFilter filter) {
    auto searching = findForSale(std::move(text), pageSize, page, std::move(shopId), includeOutOfStock, includeAdditionalBarcodes, std::move(filter), true);
    SaleSearchListing found = co_await std::move(searching);
    co_return std::pair<qint64, QList<ProductSnapshot>>{found.total, std::move(found.products)};
}

QCoro::Task<ProductSearchDao::SaleSearchListing> ProductSearchDao::listForSale(QString text, qint64 pageSize, qint64 page, std::optional<QString> shopId,
                                                                               bool includeOutOfStock, bool includeAdditionalBarcodes, SaleFilter filter) {
    return findForSale(std::move(text), pageSize, page, std::move(shopId), includeOutOfStock, includeAdditionalBarcodes, std::move(filter), false);
}

QCoro::Task<ProductSearchDao::SaleSearchListing> ProductSearchDao::findForSale(QString text, qint64 pageSize, qint64 page, std::optional<QString> shopId,
                                                                               bool includeOutOfStock, bool includeAdditionalBarcodes, SaleFilter filter,
                                                                               bool counted) {
    const QString t = text.toLower().trimmed();
    QStringList terms;
    for (const auto& piece : t.split(QLatin1Char(' '))) {
        if (!piece.isEmpty()) terms.push_back(piece);
    }
    const auto search = [terms, pageSize, page, shopId, includeOutOfStock, includeAdditionalBarcodes, counted](sql::Session& s) {
        if (!counted) return saleListing(s, terms, pageSize, page, shopId, includeOutOfStock, includeAdditionalBarcodes);
        auto [total, products] = saleSearch(s, terms, pageSize, page, shopId, includeOutOfStock, includeAdditionalBarcodes);
        return SaleSearchListing{total, std::move(products), true};
    };
    if (terms.size() == 1) {
        // A whole barcode answers its products, unpaged, when the filter keeps any. Where no
        // barcode matches, the search runs in the same turn of the database thread.
        SqlText exact;
        exact.add(includeAdditionalBarcodes ? "select p.* from products p where p.is_visible = 1 and (p.barcode_lower = ?1 or p.id in "
                                              "(select b.product_id from product_barcodes b where b.barcode_lower = ?1)) order by p.id"
                                            : "select p.* from products p where p.is_visible = 1 and p.barcode_lower = ?1 order by p.id");
        exact.bind(t);
        using Found = std::pair<QList<ProductSnapshot>, std::optional<SaleSearchListing>>;
        auto body = [exact, search](sql::Session& s) {
            Found found{s.transaction([&](sql::Session& tx) { return readProducts(tx, exact); }), std::nullopt};
            if (found.first.isEmpty()) found.second = search(s);
            return found;
        };
        auto reading = db_.run(std::move(body));
        Found found = co_await std::move(reading);
        if (found.second) co_return *std::move(found.second);
        QList<ProductSnapshot> kept;
        for (const auto& m : found.first) {
            if (!filter || filter(m)) kept.push_back(m);
        }
        if (!kept.isEmpty()) co_return SaleSearchListing{kept.size(), kept, true};
    }
    auto body = [search](sql::Session& s) { return search(s); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

}  // namespace tovix
