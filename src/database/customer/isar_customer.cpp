#include "database/customer/isar_customer.h"

#include "core/value/legacy_sync_status.h"

TOVIX_VALUE_INSTANTIATE(tovix::legacy::IsarCustomer);

namespace tovix::legacy {

TOVIX_LEGACY_EMBEDDED(Card, 2706062385186124215)
TOVIX_LEGACY_EMBEDDED(Channel, 3096422491918372507)
TOVIX_LEGACY_EMBEDDED(RegisteredShop, 1730362804727482527)
TOVIX_LEGACY_COLLECTION(IsarCustomer, 8715750983423314922)

LegacyFilter IsarCustomerQueryFilter::unsent(const std::optional<QString>& companyId) {
    LegacyFilter status = LegacyFilter::anyOf("syncStatus", legacyUnsentStatuses());
    return companyId ? companyIdEqualTo(*companyId) && status : status;
}

}  // namespace tovix::legacy
