#pragma once

// Turning user and server text into numbers and times, printing times, and a few recurring
// questions (is a permission active, is a list non-empty, a shop's opening hours today).
//
// Times: shop-local texts read "yyyy-MM-dd HH:mm:ss" as local time; a text with a "T" or a "Z"
// is a server time and reads "yyyy-MM-ddTHH:mm:ssZ" as UTC.

#include "core/utils/extensions/date_format.h"
#include "core/utils/extensions/num.h"
#include "core/utils/functions/shop_clock.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tovix {

inline const QString kLocalDateTimePattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
inline const QString kUtcDateTimePattern = QStringLiteral("yyyy-MM-ddTHH:mm:ssZ");
inline const QString kDatePattern = QStringLiteral("yyyy-MM-dd");
inline const QString kShownDatePattern = QStringLiteral("dd.MM.yyyy");

// Numbers: white space (also the formatters' grouping spaces) is removed first; a decimal comma
// does not read.
std::optional<Num> toNumNull(const std::optional<QString>& text);
Num stringToNum(const QString& text);
double toDoubleParse(const QString& text);

// Lenient reading with the pattern (default by "T"/"Z" as above), ignoring what follows it; a
// failure is logged as "date parse error" and gives none.
std::optional<QDateTime> getDateTime(const std::optional<QString>& text,
                                     const std::optional<QString>& pattern = std::nullopt);
std::optional<QDateTime> getDateTimeUsing(const std::optional<QString>& text, const DateFormat& format);
// ISO 8601; none when it does not read.
std::optional<QDateTime> parseDateTime(const std::optional<QString>& text);
// Always a UTC time: the server pattern with a "T", "yyyy-MM-dd" for ten characters, else the
// local pattern. Nothing is logged.
std::optional<QDateTime> parseDateTimeUtc(const std::optional<QString>& text);

namespace StringDateFormat {
// "" for no text; a server time is shown on the shop's clock (ShopClock). Throws DateParseError.
QString getFormattedDateTime(const std::optional<QString>& text, const QString& pattern,
                             const QString& incomingFormat = kLocalDateTimePattern);
}  // namespace StringDateFormat

// A stored time as the shop reads it, written with the pattern: a text without a zone is the
// shop's wall clock already, one with a zone (a server time) moves to the shop's zone. "" for no
// text; a text that does not read is shown as it is. Every screen, receipt and export that shows
// a stored time goes through here, so one event reads the same wherever it appears.
QString shopTimeText(const std::optional<QString>& stored, const QString& pattern);
// A server time kept as the orders made here keep theirs: a text with a zone becomes the shop's
// wall clock "yyyy-MM-dd HH:mm:ss"; a text without one (already the shop's) and a text that does
// not read stay as they are. So the lists' day groups and period bounds, which compare the stored
// texts, treat an order the same whether it was made here or downloaded.
std::optional<QString> shopWallClockText(const std::optional<QString>& server);

// ISO text shown as "dd.MM.yyyy". Throws DateParseError.
QString formatDDMMYYYY(const std::optional<QString>& text);

namespace DateFormatting {
std::optional<QString> getFormattedDateTime(const std::optional<QDateTime>& time, const QString& pattern);
}  // namespace DateFormatting

// The times' own calendar fields, no zone conversion.
bool isTheSameDay(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);
QString getFormettedDate(const QDateTime& time);
// Both ends included.
bool isBetweenDateTime(const QDateTime& time, const QDateTime& start, const QDateTime& end);
// Local midnight of the time's own date (where a clock skips midnight, the first moment of the day).
QDateTime onlyDate(const QDateTime& time);

// 5.0 becomes the integer 5; every other number stays as it is.
Num toNumber(Num value);

// True only when the map has the slug and its entry is active.
template <class PermissionMap, class Key>
bool isActive(const PermissionMap& permissions, const Key& slug) {
    const auto it = permissions.find(slug);
    if (it == permissions.end()) return false;
    if constexpr (requires { it->second; }) {
        return it->second.isActive == true;
    } else {
        return it->isActive == true;
    }
}

template <class List>
bool notEmpty(const std::optional<List>& list) {
    return list && !list->isEmpty();
}
template <class List>
bool notEmpty(const List* list) {
    return list && !list->isEmpty();
}

namespace detail {
inline const QString kDefaultWorkingHours = QStringLiteral("09:00 - 18:00");

// Works for fields that are optional and for fields that are not.
template <class T>
const auto* presentOrNull(const T& value) {
    if constexpr (requires { value.has_value(); }) {
        return value ? &*value : nullptr;
    } else {
        return &value;
    }
}
}  // namespace detail

// The first opening-hours line of today's weekday (1 Monday ... 7 Sunday), "09:00 - 18:00"
// without one. The line's isActive is not consulted.
template <class Shop>
QString getTodayWorkingHours(const Shop* shop, int todayWeekDay = ShopClock::today().dayOfWeek()) {
    if (!shop) return detail::kDefaultWorkingHours;
    const auto* hoursList = detail::presentOrNull(shop->workingHours);
    if (!hoursList) return detail::kDefaultWorkingHours;
    for (const auto& hours : *hoursList) {
        const auto* day = detail::presentOrNull(hours.weekDay);
        if (!day || *day != todayWeekDay) continue;
        const auto* start = detail::presentOrNull(hours.startTime);
        const auto* end = detail::presentOrNull(hours.endTime);
        return (start ? QString(*start) : QString()) + QStringLiteral(" - ") + (end ? QString(*end) : QString());
    }
    return detail::kDefaultWorkingHours;
}

}  // namespace tovix
