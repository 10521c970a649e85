#pragma once

// The signed-in user's permissions by slug, as the screens check them.

#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "shared/domain/entities/permission_entity.h"

#include <QHash>
#include <QStringList>

namespace tovix {

// A map that keeps its keys in first-insertion order; overwriting a key keeps its place.
class PermissionsBySlug {
public:
    void put(const QString& slug, PermissionEntity entity);
    bool contains(const QString& slug) const { return values_.contains(slug); }
    std::optional<PermissionEntity> value(const QString& slug) const;
    // Present and active.
    bool isActive(const QString& slug) const;
    const QStringList& keys() const { return keys_; }
    qsizetype size() const { return keys_.size(); }
    bool isEmpty() const { return keys_.isEmpty(); }
    bool operator==(const PermissionsBySlug& other) const = default;

private:
    QStringList keys_;
    QHash<QString, PermissionEntity> values_;
};

struct UserPermissionsSnapshotEntityMapper {
    // Every direct child of every top-level node under its slug, and with `withTopLevel` the
    // top-level node itself after its children; the entity met last wins, at the slug's first
    // place. Deeper nodes are not read.
    static PermissionsBySlug toPermissionsBySlug(const UserPermissionsSnapshot& tree, bool withTopLevel = false);
};

}  // namespace tovix
