/*
 * Maps one user's permissions to three tables: an anchor row for the user, the sections, and the
 * permission nodes. Sections and nodes both reference the anchor, so it is written first, and
 * deleting it clears the whole tree. The links from node to section and from node to parent are
 * plain ids, which the reader joins itself.
 */
#pragma once

// A user's permission tree stored flat: sections and nodes, each node naming its parent.

#include "core/database_sqlite/table.h"

namespace tovix {

struct UserPermissionsTableData {
    // The only column: the row's existence can tell a user whose stored tree is empty from one
    // with no stored tree at all.
    QString userId;
    bool operator==(const UserPermissionsTableData&) const = default;
};
TOVIX_VALUE(UserPermissionsTableData, userId)

struct UserPermissionsTable : sql::Table<UserPermissionsTable, UserPermissionsTableData> {
    static constexpr const char* kName = "user_permissions";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::userId>("user_id").primaryKey());
};
TOVIX_TABLE_EXTERN(UserPermissionsTable);

struct PermissionSectionTableData {
    QString userId;
    // Part of the key yet optional. SQLite treats nulls in a key as distinct, so two rows of one
    // user with a null section do not collide; delete the old rows before rewriting them.
    std::optional<QString> sectionId;
    std::optional<QString> key;
    std::optional<qint64> sequenceNumber;
    bool operator==(const PermissionSectionTableData&) const = default;
};
TOVIX_VALUE(PermissionSectionTableData, userId, sectionId, key, sequenceNumber)

struct PermissionSectionTable : sql::Table<PermissionSectionTable, PermissionSectionTableData> {
    static constexpr const char* kName = "permission_sections";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::userId>("user_id").primaryKey().references("user_permissions", "user_id", sql::FkAction::Cascade),
        sql::col<&Row::sectionId>("section_id").primaryKey(),
        sql::col<&Row::key>("key"),
        sql::col<&Row::sequenceNumber>("sequence_number"));
};
TOVIX_TABLE_EXTERN(PermissionSectionTable);

struct PermissionTableData {
    QString userId;
    std::optional<QString> sectionId;
    // Names the parent node without a foreign key, so removing a parent leaves its children
    // behind. It is also outside the key: a permission can appear once per user and section, not
    // under two parents there.
    std::optional<QString> nestedUnderId;
    std::optional<QString> permissionId;
    std::optional<QString> name;
    std::optional<QString> route;
    std::optional<QString> description;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isActive;
    std::optional<QString> slug;
    bool operator==(const PermissionTableData&) const = default;
};
TOVIX_VALUE(PermissionTableData, userId, sectionId, nestedUnderId, permissionId, name, route, description, sequenceNumber, isActive, slug)

struct PermissionTable : sql::Table<PermissionTable, PermissionTableData> {
    static constexpr const char* kName = "permissions";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::userId>("user_id").primaryKey().references("user_permissions", "user_id", sql::FkAction::Cascade),
        sql::col<&Row::sectionId>("section_id").primaryKey(),
        sql::col<&Row::nestedUnderId>("nested_under_id"),
        sql::col<&Row::permissionId>("permission_id").primaryKey(),
        sql::col<&Row::name>("name"),
        sql::col<&Row::route>("route"),
        sql::col<&Row::description>("description"),
        sql::col<&Row::sequenceNumber>("sequence_number"),
        sql::col<&Row::isActive>("is_active"),
        sql::col<&Row::slug>("slug"));
};
TOVIX_TABLE_EXTERN(PermissionTable);

}  // namespace tovix
