#pragma once

// The old store's sync marks of orders and customers: "PROCESS" and "FAIL" are unsent; settling
// turns them into "SUCCESS" and leaves every other value alone.

#include <QString>
#include <QStringList>

#include <optional>

namespace tovix::legacy {

inline const QStringList& legacyUnsentStatuses() {
    static const QStringList statuses{QStringLiteral("PROCESS"), QStringLiteral("FAIL")};
    return statuses;
}

inline bool isLegacyUnsent(const std::optional<QString>& status) { return status && legacyUnsentStatuses().contains(*status); }

inline const QString& legacySettledStatus() {
    static const QString settled = QStringLiteral("SUCCESS");
    return settled;
}

inline std::optional<QString> settledLegacyStatus(const std::optional<QString>& status) {
    return isLegacyUnsent(status) ? std::optional<QString>(legacySettledStatus()) : status;
}

}  // namespace tovix::legacy
