#include "database/product/isar_product.h"

TOVIX_VALUE_INSTANTIATE(tovix::legacy::IsarProduct);

namespace tovix::legacy {

TOVIX_LEGACY_EMBEDDED(ArchivedBy, 454633520428345105)
TOVIX_LEGACY_EMBEDDED(Category, 5751694338128944171)
TOVIX_LEGACY_EMBEDDED(MeasurementValue, 4005613871511179691)
TOVIX_LEGACY_EMBEDDED(Price, 7989864345434495037)
TOVIX_LEGACY_EMBEDDED(ProductAttribute, -5234703614320360831)
TOVIX_LEGACY_EMBEDDED(ProductSupplierStock, 3897518009891355564)
TOVIX_LEGACY_EMBEDDED(Supplier, -3022359166140243741)
TOVIX_LEGACY_COLLECTION(IsarProduct, -2996814150483193120,
                        LegacyIndexSchema{"companyId_sku_barcode", false, false, {{"companyId", IndexType::Hash, true}, {"sku", IndexType::Hash, true}, {"barcode", IndexType::Hash, true}}},
                        LegacyIndexSchema{"additionalBarcodes", false, false, {{"additionalBarcodes", IndexType::Hash, false}}},
                        LegacyIndexSchema{"createdOffline", false, false, {{"createdOffline", IndexType::Value, true}}},
                        LegacyIndexSchema{"outboundSyncState", false, false, {{"outboundSyncState", IndexType::Hash, true}}})

LegacyFilter IsarProductQueryFilter::unsent() {
    using S = OutboundProductSyncState;
    return outboundSyncStateEqualTo(S::pending) || outboundSyncStateEqualTo(S::syncing) ||
           outboundSyncStateEqualTo(S::conflict) || outboundSyncStateEqualTo(S::failed);
}

}  // namespace tovix::legacy
