/*
 * Defines the legacy store's SKU collection, with a hash index on fieldValue.
 */
#include "database/product_sku/isar_product_sku.h"

namespace tovix::legacy {

TOVIX_LEGACY_COLLECTION(IsarProductSku, 3209413088456919971,
                        LegacyIndexSchema{"fieldValue", true, false, {{"fieldValue", IndexType::Hash, true}}})

}  // namespace tovix::legacy
