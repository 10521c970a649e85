#include "core/utils/functions/app_functions.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tovix::AppFunctions {

namespace {

// An integer with an optional sign, nothing else; 0 when it does not read.
int readInt(QStringView text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok) return 0;
    // toInt accepts surrounding spaces; the positional reading does not.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return 0;
    return v;
}

// Minutes of "5:00:00.000000", "-3:30:00.000000" or "+05:00": hours and minutes, negative as a
// whole when the first part starts with "-".
// Wide enough that no text read as ints overflows; the results go back to int at the end.
qint64 durationMinutes(const QString& text) {
    if (text.isEmpty()) return 0;
    const QStringList parts = text.split(QLatin1Char(':'));
    const qint64 hours = std::abs(qint64(readInt(parts[0])));
    const qint64 minutes = parts.size() >= 2 ? readInt(parts[1]) : 0;
    const qint64 total = hours * 60 + minutes;
    return parts[0].startsWith(QLatin1Char('-')) ? -total : total;
}

int clampedToInt(qint64 minutes) {
    return int(std::clamp<qint64>(minutes, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

int calculateTimezoneOffsetInMinutes(const QString& zone) {
    if (zone.size() < 4) return 0;
    const qint64 hours = readInt(QStringView(zone).mid(1, 2));
    const qint64 minutes = readInt(QStringView(zone).mid(4));
    const qint64 sign = zone.startsWith(QLatin1Char('+')) ? 1 : -1;
    return clampedToInt(sign * (hours * 60 + minutes));
}

int calculateTimezoneDifference(const QString& first, const QString& second) {
    return clampedToInt(durationMinutes(first) - durationMinutes(second));
}

QDateTime getCompanyWallClock(const QDateTime& time, const QString& zone) {
    if (zone.isEmpty()) return time;
    return time.toUTC().addSecs(qint64(calculateTimezoneOffsetInMinutes(zone)) * 60);
}

}  // namespace tovix::AppFunctions
