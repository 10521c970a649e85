/*
 * Ties IsarCashbox and its embedded PaymentTypes to the legacy store.
 */
#include "database/cashbox/isar_cashbox.h"

namespace tovix::legacy {

TOVIX_LEGACY_EMBEDDED(PaymentTypes, 8349212376962043581)
TOVIX_LEGACY_COLLECTION(IsarCashbox, 24836431435503835)

}  // namespace tovix::legacy
