/*
 * Defines the shop collection and the two types embedded in its records.
 */
#include "database/shop/isar_shop.h"

namespace tovix::legacy {

TOVIX_LEGACY_EMBEDDED(CashBox, -7946433243964995547)
TOVIX_LEGACY_EMBEDDED(WorkingHour, 7752235788167327207)
TOVIX_LEGACY_COLLECTION(IsarShop, 1032147010621361022)

}  // namespace tovix::legacy
