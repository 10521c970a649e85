/*
 * Stores each bookmark together with its synchronisation state. The local id is required and the
 * server id optional, so a bookmark can be kept before the server has given it one. The pending
 * operation goes through its own converter and is stored as text, while the other columns name no
 * converter.
 */
#pragma once

// The bookmarks of several companies side by side, keyed by a local id.

#include "core/database_sqlite/models/company_bookmark_snapshot.h"
#include "core/database_sqlite/table.h"

namespace tovix {

// "delete" is a keyword here; the stored name stays "delete".
struct BookmarkOpConverter {
    using Stored = QString;
    // Has to stay the inverse of fromSql: stored rows hold this text, so a changed spelling would
    // no longer match what is already in the database.
    static QString toSql(BookmarkOp op);
    static BookmarkOp fromSql(const QString& text);
};

struct CompanyBookmarkTableData {
    QString localId;
    QString companyId;
    QString entityType;
    QString entityId;
    qint64 bookmarkPosition = 0;
    std::optional<QString> serverId;
    std::optional<QString> cachedEntityName;
    std::optional<QString> entityImage;
    BookmarkSync syncStatus = BookmarkSync::process;
    BookmarkOp pendingOp = BookmarkOp::none;
    // A row built without a time holds an invalid QDateTime here, not the current time, so the
    // writer has to set it.
    QDateTime updatedAt;
    QDateTime serverUpdatedAt;
    bool operator==(const CompanyBookmarkTableData&) const = default;
};
TOVIX_VALUE(CompanyBookmarkTableData, localId, companyId, entityType, entityId, bookmarkPosition, serverId, cachedEntityName,
            entityImage, syncStatus, pendingOp, updatedAt, serverUpdatedAt)

struct CompanyBookmarkTable : sql::Table<CompanyBookmarkTable, CompanyBookmarkTableData> {
    static constexpr const char* kName = "company_bookmarks";
    // Only local_id is the key, so the key does not prevent two rows for the same company and
    // entity. cachedEntityName is stored as entity_name, the one column here whose name does not
    // follow its field.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::localId>("local_id").primaryKey(),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::entityType>("entity_type"),
        sql::col<&Row::entityId>("entity_id"),
        sql::col<&Row::bookmarkPosition>("bookmark_position"),
        sql::col<&Row::serverId>("server_id"),
        sql::col<&Row::cachedEntityName>("entity_name"),
        sql::col<&Row::entityImage>("entity_image"),
        sql::col<&Row::syncStatus>("sync_status"),
        sql::col<&Row::pendingOp, BookmarkOpConverter>("pending_op"),
        sql::col<&Row::updatedAt>("updated_at"),
        sql::col<&Row::serverUpdatedAt>("server_updated_at"));
};
TOVIX_TABLE_EXTERN(CompanyBookmarkTable);
using CompanyBookmarkTableCompanion = sql::Companion<CompanyBookmarkTable>;

}  // namespace tovix
