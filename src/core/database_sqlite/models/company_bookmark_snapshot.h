#pragma once

// A company's quick-access bookmark with its own sync state and the change still to send.

#include "core/value/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tovix {

enum class BookmarkSync { process,
                          success,
                          fail };
TOVIX_ENUM(BookmarkSync, process, success, fail)

enum class BookmarkOp { none,
                        create,
                        delete_,
                        reorder };
TOVIX_ENUM(BookmarkOp, none, create, delete_, reorder)

struct CompanyBookmarkSnapshot {
    QString localId;
    QString companyId;
    QString entityType;
    QString entityId;
    qint64 position = 0;
    std::optional<QString> serverId;
    std::optional<QString> entityName;
    std::optional<QString> entityImage;
    BookmarkSync syncStatus = BookmarkSync::process;
    BookmarkOp pendingOp = BookmarkOp::none;
    QDateTime updatedAt;
    QDateTime serverUpdatedAt;
    bool operator==(const CompanyBookmarkSnapshot&) const = default;
};
TOVIX_VALUE(CompanyBookmarkSnapshot, localId, companyId, entityType, entityId, position, serverId, entityName, entityImage,
            syncStatus, pendingOp, updatedAt, serverUpdatedAt)

}  // namespace tovix
