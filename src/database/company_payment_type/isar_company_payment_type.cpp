#include "database/company_payment_type/isar_company_payment_type.h"

namespace tovix::legacy {

TOVIX_LEGACY_COLLECTION(IsarCompanyPaymentType, -2750943483223402710)

}  // namespace tovix::legacy
