#include "database/product_characteristics/isar_product_characteristic.h"

namespace tovix::legacy {

TOVIX_LEGACY_COLLECTION(IsarProductCharacteristic, -6933487347448849474)

}  // namespace tovix::legacy
