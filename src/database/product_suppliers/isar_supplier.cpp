/*
 * Defines the legacy store's supplier collection, with no index named.
 */
#include "database/product_suppliers/isar_supplier.h"

namespace tovix::legacy {

TOVIX_LEGACY_COLLECTION(IsarSupplier, -7209435882870428916)

}  // namespace tovix::legacy
