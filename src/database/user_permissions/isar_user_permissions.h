#pragma once

// One user's permission tree as earlier releases kept it: sections, each with a tree of
// permissions whose children are permissions again. Keyed by the user id.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct Permission {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> sectionId;
    std::optional<QString> name;
    std::optional<QString> route;
    std::optional<QString> description;
    std::optional<qint64> sequenceNumber;
    std::optional<QList<Permission>> children;
    std::optional<bool> isActive;
    std::optional<QString> slug;
    // Defaulted below, once the list of children can compare itself.
    bool operator==(const Permission&) const;
};
inline bool Permission::operator==(const Permission&) const = default;
TOVIX_LEGACY_VALUE(Permission, id, parentId, sectionId, name, route, description, sequenceNumber, children, isActive, slug)

struct Section {
    std::optional<QString> id;
    std::optional<QString> key;
    std::optional<qint64> sequenceNumber;
    std::optional<QList<Permission>> permissions;
    bool operator==(const Section&) const = default;
};
TOVIX_LEGACY_VALUE(Section, id, key, sequenceNumber, permissions)

struct IsarUserPermissions {
    std::optional<QList<Section>> sections;
    std::optional<QString> userId;

    qint64 isarId() const { return textKey(userId); }
    bool operator==(const IsarUserPermissions&) const = default;
};
TOVIX_LEGACY_VALUE(IsarUserPermissions, sections, userId)

inline LegacyCollection<IsarUserPermissions> isarUserPermissions(LegacyObjectStore& store) {
    return LegacyCollection<IsarUserPermissions>(store);
}

}  // namespace tovix::legacy
