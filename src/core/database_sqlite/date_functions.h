#pragma once

// Readings of stored date texts for SQL, so lists can filter and order by them in the query and
// still read every text exactly as the app reads it elsewhere. Each gives NULL for a text that
// does not read.
//   utc_time_ms(text)   the instant of parseDateTimeUtc, in ms since the epoch
//   iso_time_ms(text)   the instant of parseDateTime (ISO 8601), in ms
//   iso_time_at_most(text, ms)   iso_time_ms(text) <= ms, cheaper over many rows
//   iso_day(text)       the date of parseDateTime, "yyyy-MM-dd"
//   shown_date(text)    the date as lists show it, "dd.MM.yyyy" ("" for no text)

#include <QString>

#include <optional>
#include <string_view>

struct sqlite3;

namespace tovix {

// A server time ("T" or "Z") in this machine's local time, a date, or a local time, written
// "dd.MM.yyyy"; "" for no text, none when it does not read.
std::optional<QString> shownDateOf(const std::optional<QString>& text);

// utc_time_ms and iso_time_at_most for callers that read the texts themselves (UTF-8, as stored).
std::optional<qint64> utcTimeMsOf(std::string_view text);
class IsoTimeAtMost {
public:
    explicit IsoTimeAtMost(qint64 limitMs);
    // none for a text that does not read
    std::optional<bool> operator()(std::string_view text) const;

private:
    qint64 limit_;
    qint64 limitWall_;
};

namespace sql {

void registerDateFunctions(sqlite3* db);

}  // namespace sql
}  // namespace tovix
