#pragma once

// The company's time zone as offsets. The zone is stored as text such as "+05:00"; the
// device's own offset is written as a duration text such as "5:00:00.000000".

#include <QDateTime>
#include <QString>

namespace tovix::AppFunctions {

// Minutes east of UTC of "+05:00" / "-03:30". Read by position: under 4 characters is 0, the
// hour is characters 1-2 and the minutes characters 4 onward (each 0 when unreadable), and a
// text that does not start with "+" is west.
int calculateTimezoneOffsetInMinutes(const QString& zone);

// Minutes by which the first offset exceeds the second; each is a zone text or a duration text.
int calculateTimezoneDifference(const QString& first, const QString& second);

// The instant shown on the company's wall clock: a UTC time whose fields read as the company's
// local time. An empty zone returns the time unchanged.
QDateTime getCompanyWallClock(const QDateTime& time, const QString& zone);

}  // namespace tovix::AppFunctions
