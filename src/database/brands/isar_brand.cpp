/*
 * Ties IsarBrand to the legacy object store as a collection.
 */
#include "database/brands/isar_brand.h"

namespace tovix::legacy {

TOVIX_LEGACY_COLLECTION(IsarBrand, -6563095301643480230)

}  // namespace tovix::legacy
