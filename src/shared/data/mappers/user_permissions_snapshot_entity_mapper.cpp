/*
 * Flattens the permission tree into a lookup by slug. A hash holds the entities and a separate key
 * list holds their order; put is what keeps the two in step.
 */
#include "shared/data/mappers/user_permissions_snapshot_entity_mapper.h"

#include "core/utils/extensions/parse_extensions.h"

namespace tovix {

void PermissionsBySlug::put(const QString& slug, PermissionEntity entity) {
    // Must run before the insert, after which the slug would always be found and its key never
    // recorded.
    if (!values_.contains(slug)) keys_.push_back(slug);
    values_.insert(slug, std::move(entity));
}

std::optional<PermissionEntity> PermissionsBySlug::value(const QString& slug) const {
    auto it = values_.constFind(slug);
    if (it == values_.constEnd()) return std::nullopt;
    return *it;
}

bool PermissionsBySlug::isActive(const QString& slug) const { return tovix::isActive(values_, slug); }

namespace {
// Missing texts become empty, and a missing active flag counts as inactive.
PermissionEntity entityOf(const PermissionNodeSnapshot& node) {
    return PermissionEntity{node.id.value_or(QString()), node.name.value_or(QString()), node.isActive.value_or(false),
                            node.slug.value_or(QString())};
}
}  // namespace

PermissionsBySlug UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(const UserPermissionsSnapshot& tree, bool withTopLevel) {
    PermissionsBySlug out;
    for (const auto& section : tree.sections) {
        for (const auto& top : section.permissions) {
            PermissionsBySlug ofNode;
            for (const auto& child : top.children) ofNode.put(child->slug.value_or(QString()), entityOf(*child));
            if (withTopLevel) ofNode.put(top.slug.value_or(QString()), entityOf(top));
            // The dereference holds because keys() lists only slugs put into ofNode.
            for (const auto& slug : ofNode.keys()) out.put(slug, *ofNode.value(slug));
        }
    }
    return out;
}

}  // namespace tovix
