#pragma once

// The classifier snapshot's bookkeeping: what is installed, what is being downloaded, what was
// refused and when the server was last asked. Shared by the DAO, the sync service, the import
// and the debug dialog.

#include "core/value/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tovix {

struct VevizaSnapshotState {
    std::optional<qint64> installedVersion;
    std::optional<QString> installedSha256;
    std::optional<qint64> installedRecords;
    std::optional<qint64> installedRows;
    std::optional<QDateTime> installedCreatedAt;
    std::optional<QDateTime> installedAt;
    std::optional<QString> environment;
    std::optional<qint64> pendingVersion;
    std::optional<QString> pendingSha256;
    std::optional<qint64> pendingSize;
    std::optional<qint64> pendingRecords;
    std::optional<QDateTime> pendingCreatedAt;
    std::optional<qint64> rejectedVersion;
    std::optional<QString> rejectedReason;
    std::optional<QDateTime> lastCheckedAt;
    std::optional<QDateTime> lastAttemptAt;
    std::optional<QString> lastError;

    // The state with the five pending fields cleared.
    VevizaSnapshotState withoutPending() const {
        VevizaSnapshotState s = *this;
        s.pendingVersion.reset();
        s.pendingSha256.reset();
        s.pendingSize.reset();
        s.pendingRecords.reset();
        s.pendingCreatedAt.reset();
        return s;
    }

    bool operator==(const VevizaSnapshotState&) const = default;
};
TOVIX_VALUE(VevizaSnapshotState, installedVersion, installedSha256, installedRecords, installedRows, installedCreatedAt, installedAt,
            environment, pendingVersion, pendingSha256, pendingSize, pendingRecords, pendingCreatedAt, rejectedVersion, rejectedReason,
            lastCheckedAt, lastAttemptAt, lastError)
TOVIX_VALUE_EXTERN(VevizaSnapshotState);

}  // namespace tovix
