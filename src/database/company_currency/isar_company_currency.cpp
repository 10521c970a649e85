#include "database/company_currency/isar_company_currency.h"

namespace tovix::legacy {

TOVIX_LEGACY_EMBEDDED(CurrencyRate, 4379696153167932302)
TOVIX_LEGACY_EMBEDDED(RetailCurrency, 2240293294782732149)
TOVIX_LEGACY_EMBEDDED(SupplyCurrency, -734166438631132925)
TOVIX_LEGACY_COLLECTION(IsarCompanyCurrency, -1497806170733779112)

}  // namespace tovix::legacy
