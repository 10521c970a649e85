/*
 * Reads numbers and times from stored or typed text and writes times back as text. Numbers lose
 * their white space and go to decimal::parseNumber; times go to a DateFormat whose pattern is
 * mostly chosen by the look of the text, or to parseIso8601. Callers must know how each reader
 * fails: getDateTime and getDateTimeUsing log and return none, parseDateTimeUtc returns none
 * silently, and StringDateFormat::getFormattedDateTime and formatDDMMYYYY throw, which
 * shopTimeText catches.
 */
#include "core/utils/extensions/parse_extensions.h"

#include "core/debugging/log.h"
#include "core/utils/extensions/decimal.h"
#include "core/utils/functions/shop_clock.h"

#include <cmath>

namespace tovix {

namespace {

QString withoutSpaces(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // isSpace also covers the non-breaking space, so "1 250" reads as 1250 with either kind.
        if (!c.isSpace()) out.append(c);
    }
    return out;
}

bool isServerTime(const QString& text) {
    return text.contains(QLatin1Char('T')) || text.contains(QLatin1Char('Z'));
}

std::optional<QDateTime> readLogged(const QString& text, const DateFormat& format) {
    try {
        // Lenient: what follows the pattern (a fraction of a second, say) is not read.
        return format.parse(text, isServerTime(text), true);
    } catch (const DateParseError& e) {
        Log::e(QStringLiteral("date parse error"), e);
        return std::nullopt;
    }
}

}  // namespace

std::optional<Num> toNumNull(const std::optional<QString>& text) {
    const auto parsed = decimal::parseNumber(withoutSpaces(text.value_or(QString())));
    if (!parsed) return std::nullopt;
    // Keeps whole numbers as integers, so large ones don't lose digits in a double.
    if (parsed->isInt) return Num(parsed->integer);
    return Num(parsed->real);
}

Num stringToNum(const QString& text) { return toNumNull(text).value_or(Num(0)); }

double toDoubleParse(const QString& text) {
    const auto parsed = decimal::parseNumber(withoutSpaces(text));
    return parsed ? parsed->real : 0.0;
}

std::optional<QDateTime> getDateTime(const std::optional<QString>& text, const std::optional<QString>& pattern) {
    // Blank text counts as no time rather than as an error, so it leaves no log entry.
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    // Builds the format on each call; for many rows with one pattern, getDateTimeUsing takes a
    // format built once.
    if (pattern) return readLogged(*text, DateFormat(*pattern));
    // The two default patterns are read once: lists read a time for every row.
    static const DateFormat utc(kUtcDateTimePattern), local(kLocalDateTimePattern);
    return readLogged(*text, isServerTime(*text) ? utc : local);
}

std::optional<QDateTime> getDateTimeUsing(const std::optional<QString>& text, const DateFormat& format) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return readLogged(*text, format);
}

std::optional<QDateTime> parseDateTime(const std::optional<QString>& text) {
    return parseIso8601(text.value_or(QString()));
}

std::optional<QDateTime> parseDateTimeUtc(const std::optional<QString>& text) {
    const QString t = text.value_or(QString());
    // Only a "T" selects the server pattern here; a "Z" alone does not, unlike in isServerTime.
    const QString pattern = t.contains(QLatin1Char('T')) ? kUtcDateTimePattern
                            : t.trimmed().size() == 10   ? kDatePattern
                                                         : kLocalDateTimePattern;
    try {
        return DateFormat(pattern).parse(t, true);
    } catch (const DateParseError&) {
        return std::nullopt;
    }
}

namespace StringDateFormat {
QString getFormattedDateTime(const std::optional<QString>& text, const QString& pattern,
                             const QString& incomingFormat) {
    if (!text || text->isEmpty()) return {};
    QDateTime time;
    if (isServerTime(*text)) {
        // Read as UTC, then moved to the shop's clock, which can change the date: 20:00Z on 1 May
        // is 01:00 on 2 May in a shop five hours ahead.
        time = ShopClock::wallClock(DateFormat(kUtcDateTimePattern).parse(*text, true));
    } else {
        // Already the shop's time, so no zone conversion. Ten characters mean a date alone, and
        // incomingFormat is then ignored.
        time = DateFormat(text->size() == 10 ? kDatePattern : incomingFormat).parse(*text, false);
    }
    return DateFormat(pattern).format(time);
}
}  // namespace StringDateFormat

QString shopTimeText(const std::optional<QString>& stored, const QString& pattern) {
    try {
        return StringDateFormat::getFormattedDateTime(stored, pattern);
    } catch (const DateParseError&) {
        return stored.value_or(QString());
    }
}

std::optional<QString> shopWallClockText(const std::optional<QString>& server) {
    if (!server || !isServerTime(*server)) return server;
    const QString shown = shopTimeText(server, kLocalDateTimePattern);
    // A text that does not read comes back from shopTimeText unchanged, so it is kept as it was.
    return shown.isEmpty() ? server : std::optional<QString>(shown);
}

QString formatDDMMYYYY(const std::optional<QString>& text) {
    const auto time = parseIso8601(text.value_or(QString()));
    if (!time) throw DateParseError("Invalid date format " + text.value_or(QString()).toStdString());
    return DateFormat(kShownDatePattern).format(*time);
}

namespace DateFormatting {
std::optional<QString> getFormattedDateTime(const std::optional<QDateTime>& time, const QString& pattern) {
    if (!time) return std::nullopt;
    return DateFormat(pattern).format(*time);
}
}  // namespace DateFormatting

bool isTheSameDay(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    // Two missing times are not the same day.
    if (!a || !b) return false;
    // Each time uses its own zone's date, so one instant held in two zones can count as two days.
    return a->date() == b->date();
}

QString getFormettedDate(const QDateTime& time) { return DateFormat(kShownDatePattern).format(time); }

bool isBetweenDateTime(const QDateTime& time, const QDateTime& start, const QDateTime& end) {
    return (time > start && time < end) || time == start || time == end;
}

QDateTime onlyDate(const QDateTime& time) { return localDateTime(time.date(), QTime(0, 0)); }

Num toNumber(Num value) {
    if (value.isInt()) return value;
    // The bound lies just under the qint64 limit of about 9.223e18, which keeps the cast defined;
    // 1e19 stays a double.
    const double v = value.toDouble();
    // A whole double prints with ".0"; it becomes the integer.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.2e18) return Num(qint64(v));
    return value;
}

}  // namespace tovix
