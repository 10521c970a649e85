#include "core/utils/functions/app_functions.h"

#include <QStringList>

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
int durationMinutes(const QString& text) {
    if (text.isEmpty()) return 0;
    const QStringList parts = text.split(QLatin1Char(':'));
    const int hours = std::abs(readInt(parts[0]));
    const int minutes = parts.size() >= 2 ? readInt(parts[1]) : 0;
    const int total = hours * 60 + minutes;
    return parts[0].startsWith(QLatin1Char('-')) ? -total : total;
}

}  // namespace

int calculateTimezoneOffsetInMinutes(const QString& zone) {
    if (zone.size() < 4) return 0;
    const int hours = readInt(QStringView(zone).mid(1, 2));
    const int minutes = readInt(QStringView(zone).mid(4));
    const int sign = zone.startsWith(QLatin1Char('+')) ? 1 : -1;
    return sign * (hours * 60 + minutes);
}

int calculateTimezoneDifference(const QString& first, const QString& second) {
    return durationMinutes(first) - durationMinutes(second);
}

QDateTime getCompanyWallClock(const QDateTime& time, const QString& zone) {
    if (zone.isEmpty()) return time;
    return time.toUTC().addSecs(qint64(calculateTimezoneOffsetInMinutes(zone)) * 60);
}

}  // namespace tovix::AppFunctions
