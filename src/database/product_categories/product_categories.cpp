#include "database/product_categories/product_categories.h"

namespace tovix::legacy {

TOVIX_LEGACY_COLLECTION(IsarProductCategory, 7329069641659838304)

}  // namespace tovix::legacy
