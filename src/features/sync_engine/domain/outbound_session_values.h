#pragma once

// What the enqueue side and the senders read from the session at each call: the company, the
// device and user of the settings, and the last time the device was online. Empty text when a
// value is unset. Plain providers, so the session scope binds them to its own stores.

#include <QDateTime>
#include <QString>

#include <functional>

namespace tovix {

struct OutboundSessionValues {
    std::function<QString()> companyId;
    std::function<QString()> deviceId;
    std::function<QString()> userId;
    std::function<QString()> lastDateTimeOnline;

    QString company() const { return companyId ? companyId() : QString(); }
    QString device() const { return deviceId ? deviceId() : QString(); }
    QString user() const { return userId ? userId() : QString(); }
    QString lastOnline() const { return lastDateTimeOnline ? lastDateTimeOnline() : QString(); }
};

// The clock of the queue (UTC, no server offset) and the id source of new operations.
using OutboundClock = std::function<QDateTime()>;
using OutboundIdGenerator = std::function<QString()>;

// A random version-4 UUID without braces.
QString newOutboundOperationId();

}  // namespace tovix
