#pragma once

#include "core/value/value.h"

namespace tovix {

// One permission of the signed-in user, looked up by its slug.
struct PermissionEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> isActive;
    std::optional<QString> slug;

    bool operator==(const PermissionEntity&) const = default;
};

TOVIX_VALUE(PermissionEntity, id, name, isActive, slug)

}  // namespace tovix
