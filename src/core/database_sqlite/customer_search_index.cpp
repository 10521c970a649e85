#include "core/database_sqlite/customer_search_index.h"

#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/index_objects.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/debugging/log.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <map>
#include <tuple>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace tovix::sql::customer_index {

namespace {

constexpr const char* kTexts = "search_index_customers";
constexpr const char* kBatch = "search_index_customer_batch";

// What the list shows: the live rows (the list's own company condition, less the company).
std::string live(const std::string& r) {
    return "(" + r + ".name_lower IS NOT NULL AND (" + r + ".deleted_at IS NULL OR " + r + ".deleted_at = 0))";
}
std::string counted(const std::string& r) { return "(" + live(r) + " AND typeof(" + r + ".company_id) = 'text')"; }

// The kept counts' keys: a text keeps its type apart from NULL and blobs, which no text
// condition of the counters matches.
std::string keyOf(const std::string& column, const char* start, const char* length) {
    return "(CASE typeof(" + column + ") WHEN 'text' THEN 't' || substr(" + column + ", " + start + ", " + length +
           ") WHEN 'null' THEN 'n' ELSE 'x' END)";
}
std::string birthdayKey(const std::string& r) { return keyOf(r + ".date_of_birth", "6", "5"); }
std::string boughtKey(const std::string& r) { return keyOf(r + ".last_purchase_date", "1", "10"); }

std::string addCounts(const std::string& r) {
    std::string out;
    int kind = 0;
    for (const std::string& key : {birthdayKey(r), boughtKey(r)}) {
        out += "INSERT INTO search_index_customer_days (company_id, kind, day, n) SELECT " + r + ".company_id, " + std::to_string(kind++) + ", " +
               key + ", 1 WHERE " + counted(r) + " ON CONFLICT (company_id, kind, day) DO UPDATE SET n = n + 1;";
    }
    return out;
}
std::string takeCounts(const std::string& r) {
    std::string out;
    int kind = 0;
    for (const std::string& key : {birthdayKey(r), boughtKey(r)}) {
        out += "UPDATE search_index_customer_days SET n = n - 1 WHERE " + counted(r) + " AND company_id = " + r + ".company_id AND kind = " +
               std::to_string(kind++) + " AND day = " + key + ";";
    }
    return out;
}
// The counts of the stored row that a replacing insert of `new.id` removes.
std::string takeReplacedCounts() {
    std::string out;
    int kind = 0;
    for (const std::string& key : {birthdayKey("o"), boughtKey("o")}) {
        out += "UPDATE search_index_customer_days SET n = n - 1 FROM (SELECT * FROM customers WHERE id = new.id) o WHERE " + counted("o") +
               " AND search_index_customer_days.company_id = o.company_id AND search_index_customer_days.kind = " + std::to_string(kind++) +
               " AND search_index_customer_days.day = " + key + ";";
    }
    return out;
}
std::string recount(const std::string& where = "1") {
    return "SELECT company_id, kind, day, count(*) AS n FROM (SELECT c.company_id AS company_id, 0 AS kind, " + birthdayKey("c") +
           " AS day FROM customers c WHERE " + counted("c") + " AND " + where + " UNION ALL SELECT c.company_id, 1, " + boughtKey("c") +
           " FROM customers c WHERE " + counted("c") + " AND " + where + ") GROUP BY company_id, kind, day";
}

// A phone number without the separators people write in one. The triggers use no function of
// the app's own connection, so any connection may write the tables; a phone with any other
// character than digits left marks its customer odd, and the conditions decide for it.
std::string phoneDigits(const std::string& column) {
    std::string out = column;
    for (const char* separator : {" ", "(", ")", "-", "+", ".", "/"}) out = "replace(" + out + ", '" + separator + "', '')";
    return out;
}

// The texts of the customers `where` selects (a customers row `c`), as index rows. Phones and
// card codes stand one a line: no word holds a line break, so none matches across two. `once`
// keeps the inner select whole (an OFFSET is never flattened into the outer one), so that a
// bulk write reads a customer's phones and cards once rather than again for each mention below.
std::string textRows(const std::string& where, bool once) {
    const std::string hidden = "char(1, 100, 1)";
    const std::string odd = "char(1, 111, 1)";
    return "SELECT r, n, e, p, k, CASE WHEN NOT " + live("x") + " OR typeof(x.company_id) <> 'text' THEN " + hidden +
           " WHEN typeof(n) <> 'text' OR typeof(e) NOT IN ('text', 'null') OR instr(n, char(0)) > 0 OR instr(e, char(0)) > 0 OR instr(p, char(0)) > "
           "0 OR p GLOB ('*[^0-9' || char(10) || ']*') OR instr(k, char(0)) > 0 THEN " +
           odd +
           " END FROM (SELECT c.rowid AS r, c.name_lower AS n, c.external_id AS e, c.name_lower AS name_lower, c.deleted_at AS deleted_at, "
           "c.company_id AS company_id, (SELECT group_concat(" +
           phoneDigits("phone_number") +
           ", char(10)) FROM customer_phone_numbers WHERE customer_id = c.id) AS p, "
           "(SELECT group_concat(code, char(10)) FROM customer_cards WHERE customer_id = c.id) AS k FROM customers c WHERE " +
           where + (once ? " LIMIT -1 OFFSET 0" : "") + ") x";
}
// The triggers keep the plain form: it is the text the stored files' triggers hold.
std::string insertTexts(const std::string& where, const char* verb = "INSERT", bool once = false) {
    return std::string(verb) + " INTO search_index_customers (rowid, name, external, phones, cards, scope) " + textRows(where, once) + ";";
}
const std::string kUnbatched = "NOT EXISTS (SELECT 1 FROM search_index_customer_batch)";

// A child row's write: its customer's texts again. While a batch is open the trigger does not
// run at all; the batch writes the texts at its end.
std::string refreshTexts(const std::string& customerId) {
    return "DELETE FROM search_index_customers WHERE rowid = (SELECT rowid FROM customers WHERE id = " + customerId + ");" +
           insertTexts("c.id = " + customerId);
}

void addChildTriggers(std::vector<SchemaObject>& into, const std::string& table, const std::string& name, const std::string& column) {
    const std::string prefix = "search_index_customer_" + name + "_";
    const std::string when = " WHEN " + kUnbatched + " BEGIN ";
    into.push_back({prefix + "after_insert", "trigger",
                    "CREATE TRIGGER " + prefix + "after_insert AFTER INSERT ON " + table + when + refreshTexts("new.customer_id") + " END"});
    into.push_back({prefix + "after_update", "trigger",
                    "CREATE TRIGGER " + prefix + "after_update AFTER UPDATE OF customer_id, " + column + " ON " + table + when +
                        refreshTexts("old.customer_id") + " " + refreshTexts("new.customer_id") + " END"});
    into.push_back({prefix + "after_delete", "trigger",
                    "CREATE TRIGGER " + prefix + "after_delete AFTER DELETE ON " + table + when + refreshTexts("old.customer_id") + " END"});
}

// Tables first: created first, dropped last. A replacing insert removes the stored row without
// delete triggers, so the row it replaces is taken out before the insert.
const std::vector<SchemaObject>& indexObjects() {
    static const std::vector<SchemaObject> all = [] {
        std::vector<SchemaObject> out{
            {kTexts, "table",
             "CREATE VIRTUAL TABLE search_index_customers USING fts5(name, external, phones, cards, scope, tokenize = 'trigram case_sensitive 1', "
             "columnsize = 0)"},
            {"search_index_customer_days", "table",
             "CREATE TABLE search_index_customer_days (company_id TEXT NOT NULL, kind INTEGER NOT NULL, day TEXT NOT NULL, n INTEGER NOT NULL, "
             "PRIMARY KEY (company_id, kind, day)) WITHOUT ROWID"},
            {kBatch, "table", "CREATE TABLE search_index_customer_batch (open INTEGER NOT NULL)"},
            // The not-returned counter counts the rows of the cutoff's own day through it.
            {"search_index_customer_bought", "index",
             "CREATE INDEX search_index_customer_bought ON customers (company_id, last_purchase_date) WHERE name_lower IS NOT NULL AND "
             "(deleted_at IS NULL OR deleted_at = 0)"},
            {"search_index_customers_before_insert", "trigger",
             "CREATE TRIGGER search_index_customers_before_insert BEFORE INSERT ON customers WHEN EXISTS (SELECT 1 FROM customers WHERE id = new.id) "
             "BEGIN DELETE FROM search_index_customers WHERE rowid = (SELECT rowid FROM customers WHERE id = new.id); " +
                 takeReplacedCounts() + " END"},
            {"search_index_customers_after_insert", "trigger",
             "CREATE TRIGGER search_index_customers_after_insert AFTER INSERT ON customers WHEN " + kUnbatched + " BEGIN " +
                 insertTexts("c.rowid = new.rowid") + " END"},
            {"search_index_customer_days_after_insert", "trigger",
             "CREATE TRIGGER search_index_customer_days_after_insert AFTER INSERT ON customers BEGIN " + addCounts("new") + " END"},
            {"search_index_customers_after_update", "trigger",
             "CREATE TRIGGER search_index_customers_after_update AFTER UPDATE OF id, name_lower, external_id, company_id, deleted_at ON customers "
             "BEGIN DELETE FROM search_index_customers WHERE rowid = old.rowid; " +
                 insertTexts("c.rowid = new.rowid") + " END"},
            {"search_index_customer_days_after_update", "trigger",
             "CREATE TRIGGER search_index_customer_days_after_update AFTER UPDATE OF name_lower, company_id, deleted_at, date_of_birth, "
             "last_purchase_date ON customers BEGIN " +
                 takeCounts("old") + " " + addCounts("new") + " END"},
            {"search_index_customers_after_delete", "trigger",
             "CREATE TRIGGER search_index_customers_after_delete AFTER DELETE ON customers BEGIN DELETE FROM search_index_customers WHERE rowid = "
             "old.rowid; " +
                 takeCounts("old") + " END"},
        };
        addChildTriggers(out, "customer_phone_numbers", "phones", "phone_number");
        addChildTriggers(out, "customer_cards", "cards", "code");
        return out;
    }();
    return all;
}

bool isTable(const std::string& type) { return type == "table"; }

qint64 countOf(Session& s, std::string_view sql) {
    const auto v = s.scalar(sql);
    return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : -1;
}

template <class... Args>
qint64 countOf(Session& s, std::string_view sql, const Args&... args) {
    const auto v = s.scalar(sql, args...);
    return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : 0;
}

bool hasTables(Session& s) {
    return countOf(s, "SELECT count(*) FROM sqlite_master WHERE name IN ('customers', 'customer_phone_numbers', 'customer_cards') AND type = "
                      "'table'") == 3;
}

std::string namesIn() { return quotedNamesOf(indexObjects()); }

std::string phraseOf(const QString& text) { return search_index::matchPhrase(text).toStdString(); }

// Every object as this build writes it, a row of texts per customer, the markers of the rows
// the list never shows, kept counts that add up to each company's live customers, no batch
// left open, and a lookup that reads the index itself.
bool sound(Session& s) {
    if (!standAsWritten(s, indexObjects())) return false;
    try {
        if (countOf(s, "SELECT count(*) FROM search_index_customer_batch") != 0) return false;
        if (countOf(s, "SELECT count(*) FROM search_index_customers") != countOf(s, "SELECT count(*) FROM customers")) return false;
        if (countOf(s, "SELECT count(*) FROM search_index_customers WHERE search_index_customers MATCH ?", QString::fromStdString("scope : " + phraseOf(hiddenMarker()))) !=
            countOf(s, "SELECT count(*) FROM customers x WHERE NOT " + live("x") + " OR typeof(x.company_id) <> 'text'")) {
            return false;
        }
        // Each company's live customers, as both kinds of kept counts add them up (a full recount
        // by day would sort every row at each open).
        QHash<QString, qint64> live;
        {
            auto stmt = s.prepare("SELECT c.company_id, count(*) FROM customers c WHERE " + counted("c") + " GROUP BY c.company_id");
            while (stmt->step()) live.insert(stmt->text(0), stmt->int64(1));
        }
        for (const char* kind : {"0", "1"}) {
            QHash<QString, qint64> kept;
            auto stmt = s.prepare(std::string("SELECT company_id, sum(n) FROM search_index_customer_days WHERE kind = ") + kind +
                                  " GROUP BY company_id HAVING sum(n) <> 0");
            while (stmt->step()) kept.insert(stmt->text(0), stmt->int64(1));
            if (kept != live) return false;
        }
        if (countOf(s, "SELECT count(*) FROM search_index_customer_days WHERE n < 0") != 0) return false;
        countOf(s, "SELECT count(*) FROM (SELECT rowid FROM search_index_customers WHERE search_index_customers MATCH '\"000\"' LIMIT 1)");
    } catch (...) {
        Log::w(QStringLiteral("TovixSqliteDatabase: the customers search index cannot be read"), std::current_exception());
        return false;
    }
    return true;
}

// Only the texts' table is a full-text one that may need dropping by hand.
void dropTable(Session& s, const std::string& name) {
    if (name == kTexts) search_index::dropFullTextTable(s, name, &hasTables);
    else s.exec("DROP TABLE IF EXISTS " + name + ";");
}

void dropAll(Session& s) {
    for (auto it = indexObjects().rbegin(); it != indexObjects().rend(); ++it) {
        if (isTable(it->type)) dropTable(s, it->name);
        else s.exec(std::string(it->type == "index" ? "DROP INDEX" : "DROP TRIGGER") + " IF EXISTS " + it->name + ";");
    }
}

// The kept counts of what a load wrote, added up: a few thousand rows for tens of thousands of
// customers, where the recount from the table sorts all of them.
void addDays(Session& tx, const Written& written) {
    std::map<std::tuple<QString, int, QString>, qint64> days;
    for (std::size_t i = 0; i < written.texts.size() && i < written.days.size(); ++i) {
        const auto& d = written.days[i];
        if (written.texts[i].rowid == 0 || !d) continue;
        ++days[{d->companyId, 0, d->birthday}];
        ++days[{d->companyId, 1, d->bought}];
    }
    auto stmt = tx.prepare(
        "INSERT INTO search_index_customer_days (company_id, kind, day, n) VALUES (?, ?, ?, ?) ON CONFLICT (company_id, kind, day) DO UPDATE SET "
        "n = n + excluded.n");
    for (const auto& [key, n] : days) {
        stmt->bindAll(std::get<0>(key), qint64(std::get<1>(key)), std::get<2>(key), n);
        stmt->run();
        stmt->reset();
    }
}

void rebuild(Session& s, const Written* written) {
    s.transaction([written](Session& tx) {
        dropAll(tx);
        for (const auto& o : indexObjects()) {
            if (isTable(o.type)) tx.exec(o.sql + ";");
        }
        if (written) {
            // One row a statement: a statement that may write several rows opens a savepoint of
            // its own, at which the index writes out what it holds in memory.
            auto stmt = tx.prepare("INSERT INTO search_index_customers (rowid, name, external, phones, cards, scope) VALUES (?, ?, ?, ?, ?, ?)");
            for (const auto& row : written->texts) {
                if (row.rowid == 0) continue;
                stmt->bindAll(row.rowid, row.name, row.external, row.phones, row.cards, row.scope);
                stmt->run();
                stmt->reset();
            }
            // The customers stored before the load.
            const std::string before = "c.rowid < " + std::to_string(written->firstRowid);
            tx.exec(insertTexts(before, "INSERT", true));
            if (written->daysExact) {
                tx.exec("INSERT INTO search_index_customer_days (company_id, kind, day, n) " + recount(before) + ";");
                addDays(tx, *written);
            } else {
                tx.exec("INSERT INTO search_index_customer_days (company_id, kind, day, n) " + recount() + ";");
            }
        } else {
            tx.exec(insertTexts("1", "INSERT", true));
            tx.exec("INSERT INTO search_index_customer_days (company_id, kind, day, n) " + recount() + ";");
        }
        for (const auto& o : indexObjects()) {
            if (!isTable(o.type)) tx.exec(o.sql + ";");
        }
    });
}

QString markerOf(char kind) {
    QString out;
    out += QChar(1);
    out += QLatin1Char(kind);
    out += QChar(1);
    return out;
}

}  // namespace

QString digitsOf(const QString& word) {
    QString out;
    for (QChar ch : word) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) out += ch;
    }
    return out;
}

namespace {

void digitsFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    const auto* text = sqlite3_value_text(argv[0]);
    const int size = sqlite3_value_bytes(argv[0]);
    std::string out;
    out.reserve(std::size_t(size));
    for (int i = 0; i < size; ++i) {
        if (text[i] >= '0' && text[i] <= '9') out += char(text[i]);
    }
    sqlite3_result_text(context, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

}  // namespace

void registerDigitsFunction(sqlite3* db) {
    const int rc = sqlite3_create_function_v2(db, "digits_of", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &digitsFunction, nullptr, nullptr,
                                              nullptr);
    if (rc != SQLITE_OK) throw SqliteError(rc, "registering the function digits_of failed");
}

namespace {

// The phone as phoneDigits() leaves it.
QString withoutSeparators(const QString& phone) {
    QString out;
    out.reserve(phone.size());
    for (QChar ch : phone) {
        if (!QStringView(u" ()-+./").contains(ch)) out += ch;
    }
    return out;
}

// The order of a key column's values in its index: NULL first, texts by their bytes.
bool keyBefore(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a || !b) return !a && b;
    return a->toUtf8() < b->toUtf8();
}

}  // namespace

TextRow textRowOf(qint64 rowid, const QString& nameLower, const std::optional<QString>& externalId, const std::optional<QString>& companyId,
                  std::optional<qint64> deletedAt, QStringList phones, QList<std::pair<std::optional<QString>, std::optional<QString>>> cards) {
    TextRow row{rowid, nameLower, externalId, std::nullopt, std::nullopt, std::nullopt};
    const QChar nul(0);
    bool odd = nameLower.contains(nul) || (externalId && externalId->contains(nul));
    if (!phones.isEmpty()) {
        std::stable_sort(phones.begin(), phones.end(), [](const QString& a, const QString& b) { return keyBefore(a, b); });
        QStringList digits;
        for (const auto& p : phones) {
            digits.push_back(withoutSeparators(p));
            for (QChar ch : digits.back()) odd = odd || !(ch >= QLatin1Char('0') && ch <= QLatin1Char('9'));
        }
        row.phones = digits.join(QLatin1Char('\n'));
    }
    std::stable_sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) { return keyBefore(a.first, b.first); });
    QStringList codes;
    for (const auto& [id, code] : cards) {
        if (code) codes.push_back(*code);
    }
    if (!codes.isEmpty()) {
        row.cards = codes.join(QLatin1Char('\n'));
        odd = odd || row.cards->contains(nul);
    }
    if ((deletedAt && *deletedAt != 0) || !companyId) row.scope = hiddenMarker();
    else if (odd) row.scope = oddMarker();
    return row;
}

namespace {

// SQLite's substr of a text as the file holds it: `length` code points from `start` (0-based),
// read up to the first NUL. Not exact for a NUL or a surrogate (a lone one is stored converted).
QString codePointsOf(const QString& text, qsizetype start, qsizetype length, bool& exact) {
    for (QChar ch : text) {
        if (ch.isNull() || ch.isSurrogate()) exact = false;
    }
    return text.mid(start, length);
}

}  // namespace

std::optional<DayRow> dayRowOf(const std::optional<QString>& companyId, std::optional<qint64> deletedAt, const std::optional<QString>& dateOfBirth,
                               const std::optional<QString>& lastPurchaseDate, bool& exact) {
    // A load's row always holds a name (the lower-cased name is never NULL).
    if ((deletedAt && *deletedAt != 0) || !companyId) return std::nullopt;
    const auto key = [&exact](const std::optional<QString>& text, qsizetype start, qsizetype length) {
        return text ? QLatin1Char('t') + codePointsOf(*text, start, length, exact) : QStringLiteral("n");
    };
    return DayRow{*companyId, key(dateOfBirth, 5, 5), key(lastPurchaseDate, 0, 10)};
}

QString hiddenMarker() { return markerOf('d'); }
QString oddMarker() { return markerOf('o'); }

std::optional<QString> termOf(const QString& word) {
    if (word.contains(QChar(0)) || word.contains(QLatin1Char('\n'))) return std::nullopt;
    const QString lower = word.toLower();
    const QString digits = digitsOf(word);
    if (!search_index::canServe(lower) || !search_index::canServe(word) || (!digits.isEmpty() && !search_index::canServe(digits))) {
        return std::nullopt;
    }
    QString term = lower == word ? QStringLiteral("{name external cards} : ") + search_index::matchPhrase(word)
                                 : QStringLiteral("name : ") + search_index::matchPhrase(lower) + QStringLiteral(" OR {external cards} : ") +
                                       search_index::matchPhrase(word);
    if (!digits.isEmpty()) term += QStringLiteral(" OR phones : ") + search_index::matchPhrase(digits);
    return QLatin1Char('(') + term + QLatin1Char(')');
}

bool ready(Session& s) { return countOf(s, "SELECT count(*) FROM sqlite_master WHERE name IN (" + namesIn() + ")") == qint64(indexObjects().size()); }

void ensure(Session& s, const Written* written) {
    if (!hasTables(s)) return;
    const bool wasThere = countOf(s, "SELECT count(*) FROM sqlite_master WHERE name IN (" + namesIn() + ")") > 0;
    if (sound(s)) return;
    search_index::rebuildOrDrop(s, wasThere, [written](Session& tx) { rebuild(tx, written); }, &dropAll,
                                {"TovixSqliteDatabase: the customers search index was damaged and has been built again",
                                 "TovixSqliteDatabase: the customers search index could not be built, the list reads the tables",
                                 "TovixSqliteDatabase: the customers search index could not be dropped"});
}

void drop(Session& s) {
    s.transaction([](Session& tx) { dropAll(tx); });
}

bool beginBatch(Session& s) {
    if (!ready(s)) return false;
    s.exec("INSERT INTO search_index_customer_batch (open) VALUES (1);");
    return true;
}

void finishBatch(Session& s, const QStringList& customerIds) {
    s.exec("DELETE FROM search_index_customer_batch;");
    for (qsizetype at = 0; at < customerIds.size(); at += 500) {
        const QStringList chunk = customerIds.mid(at, 500);
        std::string places;
        for (qsizetype i = 0; i < chunk.size(); ++i) places += i ? ", ?" : "?";
        auto stmt = s.prepare(insertTexts("c.id IN (" + places + ")", "INSERT OR REPLACE", true));
        int i = 1;
        for (const auto& id : chunk) stmt->bind(i++, id);
        stmt->run();
    }
}

qint64 liveCount(Session& s, const QString& companyId) {
    return countOf(s, "SELECT coalesce(sum(n), 0) FROM search_index_customer_days WHERE company_id = ? AND kind = 0", companyId);
}

qint64 liveCountAll(Session& s) { return countOf(s, "SELECT coalesce(sum(n), 0) FROM search_index_customer_days WHERE kind = 0"); }

qint64 birthdayCount(Session& s, const QString& companyId, const QString& monthDay) {
    return countOf(s, "SELECT coalesce(sum(n), 0) FROM search_index_customer_days WHERE company_id = ? AND kind = 0 AND day = 't' || ?", companyId,
                   monthDay);
}

qint64 boughtBeforeDayCount(Session& s, const QString& companyId, const QString& cutoff) {
    return countOf(s,
                   "SELECT coalesce(sum(n), 0) FROM search_index_customer_days WHERE company_id = ? AND kind = 1 AND day > 't' AND day < 't' || "
                   "substr(?, 1, 10)",
                   companyId, cutoff);
}

}  // namespace tovix::sql::customer_index
