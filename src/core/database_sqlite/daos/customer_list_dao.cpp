#include "core/database_sqlite/daos/customer_list_dao.h"

#include "core/database_sqlite/customer_search_index.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/slice_reads.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/tables/customer_table.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace tovix {

namespace {

// A condition's SQL text with its bound values in placeholder order.
struct Where {
    std::string sql;
    QList<sql::SqlValue> values;

    void add(const std::string& condition) { sql += " AND " + condition; }
    template <class... V>
    void add(const std::string& condition, const V&... v) {
        add(condition);
        (values.push_back(sql::SqlValue(v)), ...);
    }
    void addList(const std::string& prefix, const QList<QString>& list, const std::string& suffix) {
        add(prefix + sqlPlaceholders(list.size()) + suffix);
        for (const auto& v : list) values.push_back(v);
    }
};

void bindAll(sql::Statement& stmt, const QList<sql::SqlValue>& values) {
    int i = 1;
    for (const auto& v : values) stmt.bind(i++, v);
}

// Partial on a condition that always holds (the column is NOT NULL), so that only queries that
// state it, the page's, can take the index: other readers of the customers keep their plans.
constexpr const char* kListIndexSql =
    "CREATE INDEX \"search_index_customer_list\" ON \"customers\" (\"company_id\", \"created_at\", \"id\", \"deleted_at\", \"name_lower\", "
    "\"external_id\", \"gender\", \"purchase_amount\", \"date_of_birth\", \"last_purchase_date\", \"registered_shop_id\") WHERE \"name_lower\" IS NOT NULL";

Where ofCompany(const QString& companyId) {
    Where w;
    w.sql = "\"company_id\" = ? AND \"name_lower\" IS NOT NULL AND (\"deleted_at\" IS NULL OR \"deleted_at\" = 0)";
    w.values.push_back(companyId);
    return w;
}

// The phone and card tests either build the list of every matching customer first (cheap per
// row tested: for counts) or seek the tested customer's own rows (cheap when few rows are tested:
// a page among dense matches).
enum class ChildTest { list,
                       perRow };

// `column` is read through `reading` (a SQL function's name, or none for the stored text).
std::string childHolds(ChildTest how, const char* table, const char* column, const char* reading = "") {
    const std::string test = std::string("instr(") + reading + "(\"c\".\"" + column + "\"), ?) > 0";
    if (how == ChildTest::list) return std::string(" OR \"id\" IN (SELECT \"c\".\"customer_id\" FROM \"") + table + "\" \"c\" WHERE " + test + ")";
    return std::string(" OR EXISTS (SELECT 1 FROM \"") + table + "\" \"c\" WHERE \"c\".\"customer_id\" = \"customers\".\"id\" AND " + test + ")";
}

void holdsWord(Where& w, const QString& word, ChildTest how) {
    const QString digits = sql::customer_index::digitsOf(word);
    std::string text = "(instr(\"name_lower\", ?) > 0 OR instr(\"external_id\", ?) > 0";
    w.values.push_back(word.toLower());
    w.values.push_back(word);
    if (!digits.isEmpty()) {
        // A phone is compared by its digits: "901234" finds "+998 (90) 123-45-67".
        text += childHolds(how, "customer_phone_numbers", "phone_number", "digits_of");
        w.values.push_back(digits);
    }
    text += childHolds(how, "customer_cards", "code") + ")";
    w.values.push_back(word);
    w.add(text);
}

// Whether the query is its words alone: then the count can count the company's rows beside.
bool onlyWords(const CustomerListQuery& q) {
    return q.groupIds.isEmpty() && q.registeredShopIds.isEmpty() && !q.gender && !q.purchaseAmountFrom && !q.purchaseAmountTo && !q.birthdayFrom &&
           !q.birthdayTo && !q.lastPurchaseFrom && !q.lastPurchaseTo && !q.registeredFrom && !q.registeredTo && !q.noPurchaseSince;
}

// Rows a page may test one by one before building the card and phone lists costs less.
constexpr qint64 kPerRowTests = 800;

void dayIn(Where& w, const char* column, const std::optional<QString>& from, const std::optional<QString>& to) {
    if (!from && !to) return;
    const std::string x = sql::quoteIdent(column);
    // A date text that is no "yyyy-MM-dd..." matches no range, rather than comparing as text.
    w.add("SUBSTR(" + x + ", 1, 10) GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'");
    if (from) w.add("SUBSTR(" + x + ", 1, 10) >= ?", *from);
    if (to) w.add("SUBSTR(" + x + ", 1, 10) <= ?", *to);
}

void birthdayIn(Where& w, const std::optional<QString>& from, const std::optional<QString>& to) {
    if (!from && !to) return;
    const std::string b = "SUBSTR(\"date_of_birth\", 6, 5)";
    w.add("LENGTH(\"date_of_birth\") >= 10 AND " + b + " GLOB '[0-9][0-9]-[0-9][0-9]'");
    if (!from || !to || *to >= *from) {
        if (from) w.add(b + " >= ?", *from);
        if (to) w.add(b + " <= ?", *to);
    } else {
        w.add("(" + b + " >= ? OR " + b + " <= ?)", *from, *to);
    }
}

Where matching(const CustomerListQuery& q, ChildTest how = ChildTest::list) {
    Where w = ofCompany(q.companyId);
    for (const auto& word : q.words) holdsWord(w, word, how);
    if (!q.groupIds.isEmpty()) {
        w.addList("\"id\" IN (SELECT \"customer_id\" FROM \"customer_groups\" WHERE \"group_id\" IN (", q.groupIds, "))");
    }
    if (!q.registeredShopIds.isEmpty()) w.addList("\"registered_shop_id\" IN (", q.registeredShopIds, ")");
    if (q.gender) {
        switch (*q.gender) {
        case CustomerListGender::male: w.add("\"gender\" = 'MALE'"); break;
        case CustomerListGender::female: w.add("\"gender\" = 'FEMALE'"); break;
        case CustomerListGender::unspecified: w.add("(\"gender\" IS NULL OR \"gender\" NOT IN ('MALE', 'FEMALE'))"); break;
        }
    }
    if (q.purchaseAmountFrom) w.add("COALESCE(\"purchase_amount\", 0.0) >= ?", *q.purchaseAmountFrom);
    if (q.purchaseAmountTo) w.add("COALESCE(\"purchase_amount\", 0.0) <= ?", *q.purchaseAmountTo);
    birthdayIn(w, q.birthdayFrom, q.birthdayTo);
    dayIn(w, "last_purchase_date", q.lastPurchaseFrom, q.lastPurchaseTo);
    dayIn(w, "created_at", q.registeredFrom, q.registeredTo);
    if (q.noPurchaseSince) {
        w.add("(\"last_purchase_date\" IS NULL OR \"last_purchase_date\" = '' OR \"last_purchase_date\" < ?)", *q.noPurchaseSince);
    }
    return w;
}

constexpr const char* kNewestFirst = " ORDER BY \"created_at\" DESC, \"id\" DESC";

qint64 countOf(const std::optional<sql::SqlValue>& v) {
    if (!v) return 0;
    if (const auto* n = std::get_if<qint64>(&*v)) return *n;
    return 0;
}

using slice_reads::realOrNone;
using slice_reads::textOrNone;

}  // namespace

namespace {

namespace index = sql::customer_index;

// The word conditions the index leaves to the rows it finds, read from the index's own copy of
// the texts (the columns in the order declared: name, external id, phones, cards).
// A word of digits alone is tested on the phones first, where it is most often found.
void holdsWordInIndexTexts(Where& w, const QString& word) {
    const QString digits = sql::customer_index::digitsOf(word);
    std::string text = "(";
    if (!digits.isEmpty() && digits == word) {
        text += "instr(\"t\".\"c2\", ?) > 0 OR ";
        w.values.push_back(digits);
    }
    text += "instr(\"t\".\"c0\", ?) > 0 OR instr(\"t\".\"c1\", ?) > 0";
    w.values.push_back(word.toLower());
    w.values.push_back(word);
    if (!digits.isEmpty() && digits != word) {
        text += " OR instr(\"t\".\"c2\", ?) > 0";
        w.values.push_back(digits);
    }
    text += " OR instr(\"t\".\"c3\", ?) > 0)";
    w.values.push_back(word);
    w.add(text);
}

constexpr const char* kCandidates =
    "FROM \"search_index_customers\" CROSS JOIN \"customers\" ON \"customers\".\"rowid\" = \"search_index_customers\".\"rowid\" WHERE "
    "\"search_index_customers\" MATCH ? AND ";

// A search whose words the index serves (one of three characters or more): the index finds the
// candidates, every customer the conditions keep among them. Where the query is its words alone
// and every live customer is the company's, the index decides the words it serves, those left
// are read from its own texts, and only customers whose texts hold a NUL are tested on their
// rows. Otherwise the list's conditions run on the candidates. Nothing where the index cannot
// serve the query.
std::optional<CustomerListPage> indexedSearch(sql::Session& tx, const CustomerListQuery& q, int pageSize, qint64 from, QStringList& ids) {
    if (q.words.isEmpty()) return std::nullopt;
    QStringList terms;
    QStringList unserved;
    for (const auto& word : q.words) {
        if (word.contains(QChar(0)) || word.contains(QLatin1Char('\n'))) return std::nullopt;
        if (auto term = index::termOf(word)) terms.push_back(*term);
        else unserved.push_back(word);
    }
    if (terms.isEmpty() || !index::ready(tx)) return std::nullopt;
    const QString words = terms.join(QStringLiteral(" AND "));
    const QString odd = QStringLiteral("scope : ") + sql::search_index::matchPhrase(index::oddMarker());
    const QString candidates = QLatin1Char('(') + words + QStringLiteral(") OR ") + odd;
    const Where rows = matching(q, ChildTest::perRow);
    const qint64 companyRows = index::liveCount(tx, q.companyId);
    CustomerListPage page;
    const auto count = [&](const std::string& sql, const QString& match, const QList<sql::SqlValue>& values) {
        auto stmt = tx.prepare(sql);
        stmt->bind(1, match);
        int i = 2;
        for (const auto& v : values) stmt->bind(i++, v);
        return stmt->step() && !stmt->isNull(0) ? stmt->int64(0) : qint64(0);
    };
    if (onlyWords(q) && companyRows == index::liveCountAll(tx)) {
        Where left;
        for (const auto& word : unserved) holdsWordInIndexTexts(left, word);
        const QString decided = QLatin1Char('(') + words + QStringLiteral(") NOT scope : (") + sql::search_index::matchPhrase(index::hiddenMarker()) +
                                QStringLiteral(" OR ") + sql::search_index::matchPhrase(index::oddMarker()) + QLatin1Char(')');
        std::string sql = "SELECT count(*) FROM \"search_index_customers\"";
        if (!unserved.isEmpty()) sql += " JOIN \"search_index_customers_content\" \"t\" ON \"t\".\"id\" = \"search_index_customers\".\"rowid\"";
        sql += " WHERE \"search_index_customers\" MATCH ?" + left.sql;
        page.total = count(sql, decided, left.values) + count("SELECT count(*) " + std::string(kCandidates) + rows.sql, odd, rows.values);
    } else {
        page.total = count("SELECT count(*) " + std::string(kCandidates) + rows.sql, candidates, rows.values);
    }
    if (pageSize <= 0 || from >= page.total) return page;
    // Along the page's order the page's end is met after about (from + pageSize) * rows / total
    // rows, each tested on its row; sorting the candidates costs about half a row each.
    const qint64 walked = (from + pageSize) * companyRows / page.total;
    std::string sql;
    QList<sql::SqlValue> values;
    if (walked <= std::max(kPerRowTests, page.total / 2)) {
        sql = "SELECT \"id\" FROM \"customers\" WHERE " + rows.sql + kNewestFirst + " LIMIT ? OFFSET ?";
        values = rows.values;
    } else {
        sql = "SELECT \"customers\".\"id\" " + std::string(kCandidates) + rows.sql + kNewestFirst + " LIMIT ? OFFSET ?";
        values.push_back(candidates);
        values += rows.values;
    }
    values.push_back(qint64(pageSize));
    values.push_back(from);
    auto stmt = tx.prepare(sql);
    bindAll(*stmt, values);
    while (stmt->step()) ids.push_back(stmt->text(0));
    return page;
}

}  // namespace

CustomerListPage CustomerListDao::searchPage(sql::Session& s, const CustomerListQuery& q, int pageSize, int offset) {
    return s.transaction([&](sql::Session& tx) {
        const Where w = matching(q);
        CustomerListPage page;
        QStringList ids;
        const qint64 from = std::max(offset, 0);
        if (auto indexed = indexedSearch(tx, q, pageSize, from, ids)) {
            page = std::move(*indexed);
        } else if (q.words.size() > 1) {
            // Each word's card and phone test reads all cards and phones once a statement: with
            // several words the matches are read once, then counted and their page taken. (One
            // word is faster as two statements: the page's walk stops at its end.)
            auto stmt = tx.prepare("WITH \"m\" AS MATERIALIZED (SELECT \"id\", \"created_at\" FROM \"customers\" WHERE " + w.sql +
                                   ") SELECT NULL, count(*) FROM \"m\" UNION ALL SELECT * FROM (SELECT \"id\", NULL FROM \"m\"" + kNewestFirst +
                                   " LIMIT ? OFFSET ?)");
            auto values = w.values;
            values.push_back(qint64(std::max(pageSize, 0)));
            values.push_back(from);
            bindAll(*stmt, values);
            while (stmt->step()) {
                if (stmt->isNull(0)) page.total = stmt->int64(1);
                else ids.push_back(stmt->text(0));
            }
        } else {
            // The count reads the narrow index alone; the page then walks it newest first and
            // stops at the page's end, where a count over the page's rows would sort every match.
            // With a word alone the company's rows are counted beside the matches: where the
            // page's end is near (dense matches), its walk tests cards and phones row by row
            // rather than building their lists first.
            bool perRow = false;
            if (q.words.size() == 1 && onlyWords(q)) {
                const Where company = ofCompany(q.companyId);
                auto stmt = tx.prepare("SELECT count(*) FILTER (WHERE 1" + w.sql.substr(company.sql.size()) + "), count(*) FROM \"customers\" WHERE " +
                                       company.sql);
                QList<sql::SqlValue> values = w.values.mid(company.values.size());
                values += company.values;
                bindAll(*stmt, values);
                if (stmt->step()) {
                    page.total = stmt->isNull(0) ? 0 : stmt->int64(0);
                    const qint64 rows = stmt->isNull(1) ? 0 : stmt->int64(1);
                    perRow = page.total > 0 && (from + std::max(pageSize, 0)) * rows / page.total <= kPerRowTests;
                }
            } else if (q.words.isEmpty() && onlyWords(q) && index::ready(tx)) {
                page.total = index::liveCount(tx, q.companyId);
            } else {
                auto stmt = tx.prepare("SELECT count(*) FROM \"customers\" WHERE " + w.sql);
                bindAll(*stmt, w.values);
                if (stmt->step() && !stmt->isNull(0)) page.total = stmt->int64(0);
            }
            if (pageSize > 0 && from < page.total) {
                const Where walk = perRow ? matching(q, ChildTest::perRow) : w;
                auto stmt = tx.prepare("SELECT \"id\" FROM \"customers\" WHERE " + walk.sql + kNewestFirst + " LIMIT ? OFFSET ?");
                auto values = walk.values;
                values.push_back(qint64(pageSize));
                values.push_back(from);
                bindAll(*stmt, values);
                while (stmt->step()) ids.push_back(stmt->text(0));
            }
        }
        if (ids.isEmpty()) return page;
        QHash<QString, qsizetype> position;
        for (qsizetype i = 0; i < ids.size(); ++i) position.insert(ids[i], i);
        page.customers = CustomerDao::getAll(tx, ids);
        std::sort(page.customers.begin(), page.customers.end(), [&](const CustomerSnapshot& a, const CustomerSnapshot& b) {
            return position.value(a.id.value_or(QString())) < position.value(b.id.value_or(QString()));
        });
        return page;
    });
}

QStringList CustomerListDao::searchIds(sql::Session& s, const CustomerListQuery& q) {
    return searchExportKeys(s, q).ids;
}

CustomerExportKeys CustomerListDao::searchExportKeys(sql::Session& s, const CustomerListQuery& q) {
    const Where w = matching(q);
    auto stmt = s.prepare("SELECT \"id\", rowid FROM \"customers\" WHERE " + w.sql + kNewestFirst);
    bindAll(*stmt, w.values);
    CustomerExportKeys keys;
    while (stmt->step()) {
        keys.ids.push_back(textOrNone(*stmt, 0).value_or(QString()));
        keys.rowids.push_back(stmt->int64(1));
    }
    return keys;
}

QList<CustomerSnapshot> CustomerListDao::searchAll(sql::Session& s, const CustomerListQuery& q) {
    const Where w = matching(q);
    return CustomerDao::selectHydrated(s, w.sql, kNewestFirst, [&w](sql::Statement& stmt) { bindAll(stmt, w.values); });
}

CustomerExportRows CustomerListDao::readExportRows(sql::Session& s, QStringList ids, const std::vector<qint64>& rowids) {
    const auto idOrder = slice_reads::keyOrderOf(ids);
    return readExportRows(s, std::move(ids), idOrder, slice_reads::rowidOrderOf(rowids));
}

namespace {

// The customers' columns the sheet shows, after the place: read by rowid with the stored id
// (to tell a row that is no longer the customer), or by id.
constexpr const char* kExportColumns =
    "c.\"external_id\", c.\"first_name\", c.\"last_name\", c.\"middle_name\", c.\"gender\", c.\"purchase_amount\", c.\"balance\", "
    "c.\"debt_amount\", c.\"first_purchase_date\", c.\"last_purchase_date\", c.\"date_of_birth\", c.\"created_at\", c.\"has_registered_shop\", "
    "c.\"registered_shop_name\", c.\"has_phone_numbers\", c.\"has_cards\", c.\"created_offline\", c.\"server_confirmed_at_ms\"";

// The columns above from `first` on.
void readExportCustomer(CustomerExportRows& rows, std::size_t place, const sql::Statement& r, int first) {
    auto& texts = rows.texts;
    CustomerExportRows::Customer& c = rows.customers.emplace_back();
    c.place = place;
    c.externalId = texts.add(r, first);
    c.firstName = texts.add(r, first + 1);
    c.lastName = texts.add(r, first + 2);
    c.middleName = texts.add(r, first + 3);
    c.gender = texts.add(r, first + 4);
    c.purchaseAmount = realOrNone(r, first + 5);
    c.balance = realOrNone(r, first + 6);
    c.debtAmount = realOrNone(r, first + 7);
    c.firstPurchaseDate = texts.add(r, first + 8);
    c.lastPurchaseDate = texts.add(r, first + 9);
    c.dateOfBirth = texts.add(r, first + 10);
    c.createdAt = texts.add(r, first + 11);
    c.hasRegisteredShop = r.int64(first + 12) != 0;
    c.registeredShopName = texts.add(r, first + 13);
    c.hasPhoneNumbers = r.int64(first + 14) != 0;
    c.hasCards = r.int64(first + 15) != 0;
    c.createdOffline = r.int64(first + 16) != 0;
    if (!r.isNull(first + 17)) c.serverConfirmedAtMs = r.int64(first + 17);
}

}  // namespace

CustomerExportRows CustomerListDao::readExportRows(sql::Session& s, QStringList ids, const slice_reads::KeyOrder& idOrder,
                                                   const slice_reads::KeyOrder& rowidOrder) {
    CustomerExportRows rows;
    rows.ids = std::move(ids);
    const QStringList& slice = rows.ids;
    if (slice.isEmpty()) return rows;
    // Room for a slice as a shop's customers mostly are (names, dates, a phone, a card, a group
    // or two), so the database thread does not grow the buffers row by row.
    const auto n = std::size_t(slice.size());
    rows.texts.reserve(n * 192);
    rows.customers.reserve(n);
    rows.phones.reserve(n);
    rows.cards.reserve(n);
    rows.groups.reserve(n * 2);
    return s.transaction([&](sql::Session& tx) {
        // Each id array goes in once per statement; a row names its customer by its place there.
        slice_reads::eachRowByRowidOrId(tx, kExportColumns, "customers", "id", slice, idOrder, rowidOrder,
                                        [&](std::size_t place, const sql::Statement& r, int first) { readExportCustomer(rows, place, r, first); });
        auto& texts = rows.texts;
        slice_reads::childRowsAsFound(tx, "c.\"phone_number\"", "customer_phone_numbers", "customer_id", idOrder, rows.phones,
                                      [&texts](CustomerExportRows::Phone& p, const sql::Statement& r) { p.number = texts.add(r, 2); });
        slice_reads::childRowsAsFound(tx, "c.\"name\", c.\"code\", c.\"is_active\"", "customer_cards", "customer_id", idOrder, rows.cards,
                                      [&texts](CustomerExportRows::Card& card, const sql::Statement& r) {
                                          card.name = texts.add(r, 2);
                                          card.code = texts.add(r, 3);
                                          if (!r.isNull(4)) card.isActive = r.int64(4) != 0;
                                      });
        slice_reads::childRowsAsFound(tx, "c.\"group_id\", c.\"name\", c.\"group_type\"", "customer_groups", "customer_id", idOrder, rows.groups,
                                      [&texts](CustomerExportRows::Group& g, const sql::Statement& r) {
                                          g.id = texts.add(r, 2);
                                          g.name = texts.add(r, 3);
                                          g.type = texts.add(r, 4);
                                      });
        return std::move(rows);
    });
}

QList<CustomerGroupRecord> CustomerListDao::readGroups(sql::Session& s, const QString& companyId) {
    const Where w = ofCompany(companyId);
    auto stmt = s.prepare("SELECT \"group_id\", MAX(\"name\"), MAX(\"group_type\") FROM \"customer_groups\" WHERE \"customer_id\" IN (SELECT \"id\" "
                          "FROM \"customers\" WHERE " +
                          w.sql + ") GROUP BY \"group_id\"");
    bindAll(*stmt, w.values);
    QList<CustomerGroupRecord> out;
    const auto opt = [&](int i) { return stmt->isNull(i) ? std::nullopt : std::optional<QString>(stmt->text(i)); };
    while (stmt->step()) out.push_back({stmt->text(0), opt(1), opt(2)});
    return out;
}

CustomerListCounters CustomerListDao::readCounters(sql::Session& s, const QString& monthDay, const QString& companyId, const QString& lastPurchaseCutoff,
                                                   const QString& registeredCutoff) {
    const Where w = ofCompany(companyId);
    if (index::ready(s)) {
        // Birthdays and the last purchases before the cutoff's day from the kept counts; the
        // cutoff's own day and the recent registrations are few rows along an index.
        CustomerListCounters out;
        out.birthdays = index::birthdayCount(s, companyId, monthDay);
        const auto count = [&](const std::string& condition, const QString& a, const std::optional<QString>& b) {
            auto stmt = s.prepare("SELECT count(*) FROM \"customers\" WHERE " + w.sql + " AND " + condition);
            QList<sql::SqlValue> values = w.values;
            values.push_back(a);
            if (b) values.push_back(*b);
            bindAll(*stmt, values);
            return stmt->step() ? countOf(stmt->value(0)) : qint64(0);
        };
        out.notReturned = index::boughtBeforeDayCount(s, companyId, lastPurchaseCutoff) +
                          count("\"last_purchase_date\" >= substr(?, 1, 10) AND \"last_purchase_date\" < ?", lastPurchaseCutoff, lastPurchaseCutoff);
        out.registeredRecently = count("\"created_at\" >= ?", registeredCutoff, std::nullopt);
        return out;
    }
    auto stmt = s.prepare(
        "SELECT count(*) FILTER (WHERE SUBSTR(\"date_of_birth\", 6, 5) = ?), count(*) FILTER (WHERE \"last_purchase_date\" IS NOT '' AND "
        "\"last_purchase_date\" < ?), count(*) FILTER (WHERE \"created_at\" >= ?) FROM \"customers\" WHERE " +
        w.sql);
    QList<sql::SqlValue> values{monthDay, lastPurchaseCutoff, registeredCutoff};
    values += w.values;
    bindAll(*stmt, values);
    CustomerListCounters out;
    if (stmt->step()) {
        out.birthdays = countOf(stmt->value(0));
        out.notReturned = countOf(stmt->value(1));
        out.registeredRecently = countOf(stmt->value(2));
    }
    return out;
}

void CustomerListDao::ensureListIndex(sql::Session& s, const sql::customer_index::Written* written) {
    try {
        const auto stored = s.scalar("SELECT \"sql\" FROM sqlite_master WHERE \"type\" = 'index' AND \"name\" = 'search_index_customer_list'");
        const auto* text = stored ? std::get_if<QString>(&*stored) : nullptr;
        if (!text || *text != QLatin1String(kListIndexSql)) {
            s.transaction([](sql::Session& tx) {
                tx.exec("DROP INDEX IF EXISTS \"search_index_customer_list\"");
                tx.exec(kListIndexSql);
            });
        }
    } catch (...) {
        auto error = std::current_exception();
        if (sql::describesUnusableDatabaseFile(error)) throw;
        Log::e(QStringLiteral("TovixSqliteDatabase: the customers list index could not be built, the list reads the table"), error);
    }
    index::ensure(s, written);
}

void CustomerListDao::dropListIndex(sql::Session& s) {
    s.transaction([](sql::Session& tx) {
        index::drop(tx);
        tx.exec("DROP INDEX IF EXISTS \"search_index_customer_list\"");
    });
}

QCoro::Task<CustomerListPage> CustomerListDao::searchPage(CustomerListQuery query, int pageSize, int offset) {
    return db_.run([query = std::move(query), pageSize, offset](sql::Session& s) { return searchPage(s, query, pageSize, offset); });
}

QCoro::Task<QStringList> CustomerListDao::searchIds(CustomerListQuery query) {
    return db_.run([query = std::move(query)](sql::Session& s) { return searchIds(s, query); });
}

QCoro::Task<QList<CustomerSnapshot>> CustomerListDao::searchAll(CustomerListQuery query) {
    return db_.run([query = std::move(query)](sql::Session& s) { return searchAll(s, query); });
}

QCoro::Task<CustomerExportRows> CustomerListDao::readExportRows(QStringList ids, std::vector<qint64> rowids) {
    // Sorted here, off the database thread, which is the export's slowest stage.
    auto idOrder = slice_reads::keyOrderOf(ids);
    auto rowidOrder = slice_reads::rowidOrderOf(rowids);
    return db_.run([ids = std::move(ids), idOrder = std::move(idOrder), rowidOrder = std::move(rowidOrder)](sql::Session& s) mutable {
        return readExportRows(s, std::move(ids), idOrder, rowidOrder);
    });
}

QCoro::Task<CustomerExportKeys> CustomerListDao::searchExportKeys(CustomerListQuery query) {
    return db_.run([query = std::move(query)](sql::Session& s) { return searchExportKeys(s, query); });
}

QCoro::Task<QList<CustomerGroupRecord>> CustomerListDao::readGroups(QString companyId) {
    return db_.run([companyId = std::move(companyId)](sql::Session& s) { return readGroups(s, companyId); });
}

QCoro::Task<CustomerListCounters> CustomerListDao::readCounters(QString monthDay, QString companyId, QString lastPurchaseCutoff,
                                                                QString registeredCutoff) {
    return db_.run([=](sql::Session& s) { return readCounters(s, monthDay, companyId, lastPurchaseCutoff, registeredCutoff); });
}

Stream<QSet<QString>> CustomerListDao::watchChanges() {
    TovixSqliteDatabase* db = &db_;
    const QSet<QString> watched{QStringLiteral("customers"), QStringLiteral("customer_phone_numbers"), QStringLiteral("customer_cards"),
                                QStringLiteral("customer_groups")};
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

QCoro::Task<void> CustomerListColumnDao::replaceAll(QString companyId, QList<CustomerListColumnRecord> columns) {
    return db_.transaction([companyId = std::move(companyId), columns = std::move(columns)](sql::Session& s) {
        CustomerListColumnTable::deleteWhere(s, "\"company_id\" = ?", companyId);
        QList<CustomerListColumnTableData> rows;
        for (const auto& c : columns) rows.push_back({companyId, c.columnName, c.isVisible});
        CustomerListColumnTable::insertAll(s, rows, sql::InsertMode::InsertOrReplace);
    });
}

QCoro::Task<QList<CustomerListColumnTableData>> CustomerListColumnDao::read(QString companyId) {
    return db_.run([companyId = std::move(companyId)](sql::Session& s) {
        return CustomerListColumnTable::select(s, "WHERE \"company_id\" = ? ORDER BY rowid ASC", companyId);
    });
}

}  // namespace tovix
