#pragma once

// The clock of both sync engines: the machine clock in UTC, never corrected by the server's time
// difference, and replaced by a fixed clock in tests.

#include <QDateTime>

namespace tovix::sync {

class SyncClock {
public:
    virtual ~SyncClock() = default;
    virtual QDateTime nowUtc() const = 0;
};

class SystemSyncClock : public SyncClock {
public:
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

}  // namespace tovix::sync
