/*
 * Defines the permissions collection and its embedded types, sections and the permissions inside
 * them.
 */
#include "database/user_permissions/isar_user_permissions.h"

namespace tovix::legacy {

TOVIX_LEGACY_EMBEDDED(Permission, 5583744244740860356)
TOVIX_LEGACY_EMBEDDED(Section, 7698308494449530003)
TOVIX_LEGACY_COLLECTION(IsarUserPermissions, -8214047831781335445)

}  // namespace tovix::legacy
