/*
 * Defines the three value types as embedded ones; none is a collection.
 */
#include "database/shared/payment_type.h"

namespace tovix::legacy {

TOVIX_LEGACY_EMBEDDED(PaymentType, -8906001774600029052)
TOVIX_LEGACY_EMBEDDED(CompanyPaymentType, 426841103083631007)
TOVIX_LEGACY_EMBEDDED(Shop, -8611931068241789946)

}  // namespace tovix::legacy
