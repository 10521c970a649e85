/*
 * Describes access rights as nested values: a user holds sections, a section holds permission
 * nodes, and a node holds further nodes of its own type. Equality is defined at each level, so
 * comparing two users' rights starts at the sections and works down.
 */
#pragma once

// A user's access rights as a tree: sections, each with nested permission nodes.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix {

struct PermissionNodeSnapshot {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> route;
    std::optional<QString> description;
    std::optional<qint64> sequenceNumber;
    // A node contains nodes of its own type, which is still incomplete at this point, so the
    // children are boxed. Sections can list nodes directly because the type is complete by then.
    QList<Boxed<PermissionNodeSnapshot>> children;
    // An absent flag is a third state and does not compare equal to false.
    std::optional<bool> isActive;
    std::optional<QString> slug;
    bool operator==(const PermissionNodeSnapshot&) const = default;
};
TOVIX_VALUE(PermissionNodeSnapshot, id, name, route, description, sequenceNumber, children, isActive, slug)

struct PermissionSectionSnapshot {
    std::optional<QString> id;
    std::optional<QString> key;
    std::optional<qint64> sequenceNumber;
    QList<PermissionNodeSnapshot> permissions;
    bool operator==(const PermissionSectionSnapshot&) const = default;
};
TOVIX_VALUE(PermissionSectionSnapshot, id, key, sequenceNumber, permissions)

struct UserPermissionsSnapshot {
    QList<PermissionSectionSnapshot> sections;
    std::optional<QString> userId;
    bool operator==(const UserPermissionsSnapshot&) const = default;
};
TOVIX_VALUE(UserPermissionsSnapshot, sections, userId)

}  // namespace tovix
