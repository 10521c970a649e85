/*
 * Ties IsarApplication to the legacy object store as a collection.
 */
#include "database/application/isar_application.h"

namespace tovix::legacy {

TOVIX_LEGACY_COLLECTION(IsarApplication, -7100491295080099426)

}  // namespace tovix::legacy
