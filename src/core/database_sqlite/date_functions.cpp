#include "core/database_sqlite/date_functions.h"

#include "core/database_sqlite/sql_errors.h"
#include "core/utils/extensions/date_format.h"
#include "core/utils/extensions/parse_extensions.h"

#include <sqlite3.h>

#include <string_view>

namespace tovix {

namespace {

// The common stored forms "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss" read without the general
// parsers, which cost microseconds a row; anything else, or a date that does not exist, takes
// the general path and so reads exactly as before.
bool digitsAt(std::string_view t, std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = t[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

struct PlainFields {
    QDate date;
    QTime time;
};

std::optional<PlainFields> plainFieldsOf(std::string_view t) {
    if (t.size() != 10 && t.size() != 19) return std::nullopt;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digitsAt(t, 0, 4, y) || t[4] != '-' || !digitsAt(t, 5, 2, mo) || t[7] != '-' || !digitsAt(t, 8, 2, d)) return std::nullopt;
    if (t.size() == 19 && (t[10] != ' ' || !digitsAt(t, 11, 2, h) || t[13] != ':' || !digitsAt(t, 14, 2, mi) || t[16] != ':' ||
                           !digitsAt(t, 17, 2, s))) {
        return std::nullopt;
    }
    PlainFields f{QDate(y, mo, d), QTime(h, mi, s)};
    if (!f.date.isValid() || !f.time.isValid()) return std::nullopt;
    return f;
}

// The fields' wall-clock time counted as if it were UTC, in ms since the epoch.
qint64 wallMs(QDate date, QTime time) {
    constexpr qint64 kEpochJulianDay = 2440588;
    return (date.toJulianDay() - kEpochJulianDay) * 86400000 + time.msecsSinceStartOfDay();
}

// ms since the epoch; for the plain forms by arithmetic, as a UTC reading needs no zone.
std::optional<qint64> utcReadingMs(std::string_view t) {
    if (const auto f = plainFieldsOf(t)) return wallMs(f->date, f->time);
    const auto at = parseDateTimeUtc(QString::fromUtf8(t.data(), qsizetype(t.size())));
    if (!at) return std::nullopt;
    return at->toMSecsSinceEpoch();
}

std::optional<QDateTime> isoReading(std::string_view t) {
    if (const auto f = plainFieldsOf(t)) return localDateTime(f->date, f->time);
    return parseDateTime(QString::fromUtf8(t.data(), qsizetype(t.size())));
}

std::optional<std::string_view> textArg(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string_view(text ? text : "", std::size_t(sqlite3_value_bytes(v)));
}

void resultText(sqlite3_context* ctx, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    sqlite3_result_text64(ctx, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void utcTimeMs(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto t = textArg(argv[0]);
    const auto ms = utcReadingMs(t.value_or(std::string_view()));
    if (!ms) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, *ms);
}

void isoTimeMs(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto t = textArg(argv[0]);
    const auto at = t ? isoReading(*t) : std::nullopt;
    if (!at) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, at->toMSecsSinceEpoch());
}

// iso_time_ms(text) <= ms without reading the local zone for most rows. A plain text is a local
// wall-clock time; its instant lies within a zone offset (under a day) plus a skipped hour of the
// same wall time read as UTC, and so does the limit's. Wall times more than three days apart
// therefore compare as their instants do; only those nearer take the exact local reading.
std::optional<bool> isoTimeAtMostWith(std::string_view t, qint64 limit, const qint64* limitWall) {
    if (limitWall) {
        if (const auto f = plainFieldsOf(t)) {
            constexpr qint64 kBand = 3 * qint64(86400000);
            const qint64 wall = wallMs(f->date, f->time);
            if (wall < *limitWall - kBand) return true;
            if (wall > *limitWall + kBand) return false;
        }
    }
    const auto at = isoReading(t);
    if (!at) return std::nullopt;
    return at->toMSecsSinceEpoch() <= limit;
}

qint64 localWallMs(qint64 ms) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    return wallMs(local.date(), local.time());
}

void isoTimeAtMost(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto t = textArg(argv[0]);
    if (!t || sqlite3_value_type(argv[1]) != SQLITE_INTEGER) {
        // NULL compares as NULL; a limit that is no integer compares as a number, without the shortcut.
        const auto at = t ? isoReading(*t) : std::nullopt;
        if (!at || sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
        return sqlite3_result_int(ctx, double(at->toMSecsSinceEpoch()) <= sqlite3_value_double(argv[1]) ? 1 : 0);
    }
    const qint64 limit = sqlite3_value_int64(argv[1]);
    // The limit's wall time, read once a statement: the limit is the same bound value for every row.
    auto* limitWall = static_cast<qint64*>(sqlite3_get_auxdata(ctx, 1));
    if (!limitWall && plainFieldsOf(*t)) {
        sqlite3_set_auxdata(ctx, 1, new qint64(localWallMs(limit)), [](void* p) { delete static_cast<qint64*>(p); });
        limitWall = static_cast<qint64*>(sqlite3_get_auxdata(ctx, 1));
    }
    const auto atMost = isoTimeAtMostWith(*t, limit, limitWall);
    if (!atMost) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, *atMost ? 1 : 0);
}

void isoDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto t = textArg(argv[0]);
    const auto at = t ? isoReading(*t) : std::nullopt;
    if (!at) return sqlite3_result_null(ctx);
    resultText(ctx, at->date().toString(Qt::ISODate));
}

void shownDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto t = textArg(argv[0]);
    const auto shown = shownDateOf(t ? std::optional<QString>(QString::fromUtf8(t->data(), qsizetype(t->size()))) : std::nullopt);
    if (!shown) return sqlite3_result_null(ctx);
    resultText(ctx, *shown);
}

}  // namespace

std::optional<qint64> utcTimeMsOf(std::string_view text) { return utcReadingMs(text); }

IsoTimeAtMost::IsoTimeAtMost(qint64 limitMs) : limit_(limitMs), limitWall_(localWallMs(limitMs)) {}

std::optional<bool> IsoTimeAtMost::operator()(std::string_view text) const { return isoTimeAtMostWith(text, limit_, &limitWall_); }

std::optional<QString> shownDateOf(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return QString();
    try {
        QDateTime time;
        if (text->contains(QLatin1Char('T')) || text->contains(QLatin1Char('Z'))) {
            time = DateFormat(kUtcDateTimePattern).parse(*text, true).toLocalTime();
        } else if (text->size() == 10) {
            time = DateFormat(kDatePattern).parse(*text, false);
        } else {
            time = DateFormat(kLocalDateTimePattern).parse(*text, false);
        }
        return DateFormat(kShownDatePattern).format(time);
    } catch (const DateParseError&) {
        return std::nullopt;
    }
}

namespace sql {

void registerDateFunctions(sqlite3* db) {
    using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);
    struct Function {
        const char* name;
        int arguments;
        Fn fn;
    };
    const Function functions[] = {{"utc_time_ms", 1, &utcTimeMs},
                                  {"iso_time_ms", 1, &isoTimeMs},
                                  {"iso_time_at_most", 2, &isoTimeAtMost},
                                  {"iso_day", 1, &isoDay},
                                  {"shown_date", 1, &shownDate}};
    for (const auto& f : functions) {
        // Not deterministic: local readings follow the machine's time zone.
        const int rc = sqlite3_create_function_v2(db, f.name, f.arguments, SQLITE_UTF8, nullptr, f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) throw SqliteError(rc, std::string("registering the function ") + f.name + " failed");
    }
}

}  // namespace sql
}  // namespace tovix
