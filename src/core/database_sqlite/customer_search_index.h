#pragma once

// Beside the customers tables: a trigram index of each customer's searched texts (lower-cased
// name, external id, the digits of the phone numbers and card codes, one row a customer keyed by
// its rowid) and
// kept counts of the live customers per company by birthday (month and day) and by the day of
// the last purchase. Triggers keep both in step with every write of the four tables, in the
// writer's transaction. The index only narrows: the page runs the list's own conditions on
// what it finds, or lets the index decide a word only where a trigram phrase matches exactly
// what `instr` matches.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

namespace tovix::sql {

class Session;

namespace customer_index {

// The markers of the column `scope`: a customer the list never shows (not live, or a company id
// that is no text), and one whose texts hold a NUL (the index stops reading at a NUL) or whose
// phones hold more than digits and the usual separators; such a customer is always a candidate
// and the conditions decide.
QString hiddenMarker();
QString oddMarker();

// The MATCH term of a word, or nothing where the index cannot find every customer the word's
// conditions keep (a needle shorter than a trigram, a NUL or a line break).
std::optional<QString> termOf(const QString& word);
// The digits of a word, in order: what a word is compared with in the phones' digits.
QString digitsOf(const QString& word);
// The SQL function digits_of(text): the ASCII digits of a text in order (NULL stays NULL), so a
// phone stored as "+998 (90) 123-45-67" is compared as "998901234567".
void registerDigitsFunction(sqlite3* db);

// A customer's row of the texts' index, worked out from its values as the triggers work it out
// from its rows, for a bulk load that inserts the finished rows rather than reading every
// customer's children back (a row of rowid 0 stands for none). `phones` and `cards` (id and
// code) as a customer's child rows hold them.
struct TextRow {
    qint64 rowid = 0;
    QString name;
    std::optional<QString> external, phones, cards, scope;
    bool operator==(const TextRow&) const = default;
};
TextRow textRowOf(qint64 rowid, const QString& nameLower, const std::optional<QString>& externalId, const std::optional<QString>& companyId,
                  std::optional<qint64> deletedAt, QStringList phones, QList<std::pair<std::optional<QString>, std::optional<QString>>> cards);

// A customer's part in the kept counts, worked out as the triggers work it out from its row: its
// company, and the keys of its birthday and of its last purchase's day. Nothing for a customer
// the counts leave out (not live, no company). `exact` turns false where a text holds what
// SQLite's substr reads otherwise than by code points (a NUL, a surrogate).
struct DayRow {
    QString companyId, birthday, bought;
    bool operator==(const DayRow&) const = default;
};
std::optional<DayRow> dayRowOf(const std::optional<QString>& companyId, std::optional<qint64> deletedAt, const std::optional<QString>& dateOfBirth,
                               const std::optional<QString>& lastPurchaseDate, bool& exact);

// What a bulk load worked out for the customers it wrote, for a rebuild that takes it as it is
// instead of reading those customers back: every customer stored from `firstRowid` on has its
// texts in `texts` (in the order of their rowids; a rowid of 0 stands for none) and, beside
// them, its part in the counts (`days`, used only while `daysExact`).
struct Written {
    std::vector<TextRow> texts;
    std::vector<std::optional<DayRow>> days;
    qint64 firstRowid = 1;
    bool daysExact = true;
};

// Creates the index when missing and rebuilds it when damaged or out of step. Never throws for
// the index's own faults: the list then reads the tables. A rebuild takes what `written` holds
// (of customers still stored as they were written) as it is and reads only the others' rows.
void ensure(Session& s, const Written* written = nullptr);
bool ready(Session& s);
// Drops every object of the index; `ensure` builds it again.
void drop(Session& s);

// Bulk writers: while a batch is open the triggers leave the texts of the customers written to
// `finishBatch`, which writes them in one statement (a customer's texts once, instead of once
// for its row and again for each child row). Both run inside the writer's transaction.
bool beginBatch(Session& s);
void finishBatch(Session& s, const QStringList& customerIds);

// The live customers of `companyId`, and of every company, from the kept counts.
qint64 liveCount(Session& s, const QString& companyId);
qint64 liveCountAll(Session& s);
// The four list counters from the kept counts (see CustomerListDao::readCounters).
qint64 birthdayCount(Session& s, const QString& companyId, const QString& monthDay);
// Customers whose last purchase text is not empty and sorts before `cutoff`, without the ones
// whose text starts with the cutoff's first ten characters (the caller counts those rows).
qint64 boughtBeforeDayCount(Session& s, const QString& companyId, const QString& cutoff);

}  // namespace customer_index
}  // namespace tovix::sql
