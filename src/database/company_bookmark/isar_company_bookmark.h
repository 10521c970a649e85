#pragma once

// A company's bookmarks (favourites) as earlier releases kept them, keyed by their local id.
// The bookmark store mirrors each saved list of a company here.

#include "database/legacy_collection.h"

#include <chrono>

namespace tovix::legacy {

struct IsarCompanyBookmark {
    QString localId;
    QString companyId;
    QString entityType;
    QString entityId;
    // Read as stored: a missing slot gives the null marker itself, not a position.
    qint64 position = kNullLong;
    std::optional<QString> serverId;
    std::optional<QString> entityName;
    std::optional<QString> entityImage;
    QString syncStatus = QStringLiteral("SUCCESS");
    QString pendingOp = QStringLiteral("none");
    qint64 updatedAtMs = 0;
    qint64 serverUpdatedAtMs = 0;

    qint64 isarId() const { return fastHash(localId); }
    bool operator==(const IsarCompanyBookmark&) const = default;
};
TOVIX_LEGACY_VALUE(IsarCompanyBookmark, localId, companyId, entityType, entityId, position, serverId, entityName, entityImage,
                   syncStatus, pendingOp, updatedAtMs, serverUpdatedAtMs)

namespace IsarCompanyBookmarkQueryFilter {
inline LegacyFilter companyIdEqualTo(const QString& value) { return LegacyFilter::equalTo("companyId", value); }
// Stored exactly as "SUCCESS".
inline LegacyFilter syncStatusEqualTo() { return LegacyFilter::equalTo("syncStatus", QStringLiteral("SUCCESS")); }
// What reads as "SUCCESS": the stored text or none at all (the store clear removes both).
inline LegacyFilter readsAsSynced() { return syncStatusEqualTo() || LegacyFilter::isNull("syncStatus"); }
}  // namespace IsarCompanyBookmarkQueryFilter

inline LegacyCollection<IsarCompanyBookmark> isarCompanyBookmarks(LegacyObjectStore& store) {
    return LegacyCollection<IsarCompanyBookmark>(store);
}

// Bookmark times as stored: whole milliseconds since the epoch, rounded down.
template <class Clock, class Duration>
qint64 bookmarkTimeMs(std::chrono::time_point<Clock, Duration> time) {
    return std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// Replaces the company's bookmarks with the list in one write, so no reader sees half of it.
void mirrorCompanyBookmarks(LegacyObjectStore& store, const QString& companyId, const QList<IsarCompanyBookmark>& bookmarks);

}  // namespace tovix::legacy
