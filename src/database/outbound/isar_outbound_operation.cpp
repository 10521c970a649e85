#include "database/outbound/isar_outbound_operation.h"

TOVIX_VALUE_INSTANTIATE(tovix::legacy::IsarOutboundOperation);

namespace tovix::legacy {

TOVIX_LEGACY_EMBEDDED(IsarOutboundDependency, -87554058404391147)
TOVIX_LEGACY_EMBEDDED(IsarOutboundFlags, -7502867562436622945)
TOVIX_LEGACY_COLLECTION(IsarOutboundOperation, -1547001885396266418,
                        LegacyIndexSchema{"operationId", true, false, {{"operationId", IndexType::Hash, true}}},
                        LegacyIndexSchema{"companyId_status_nextAttemptAtMs",
                                          false,
                                          false,
                                          {{"companyId", IndexType::Hash, true},
                                           {"status", IndexType::Hash, true},
                                           {"nextAttemptAtMs", IndexType::Value, true}}},
                        LegacyIndexSchema{"entityId", false, false, {{"entityId", IndexType::Hash, true}}},
                        LegacyIndexSchema{"historyRootId_sequence",
                                          false,
                                          false,
                                          {{"historyRootId", IndexType::Hash, true}, {"sequence", IndexType::Value, true}}},
                        LegacyIndexSchema{"status", false, false, {{"status", IndexType::Hash, true}}})

LegacyFilter IsarOutboundOperationQueryFilter::unsent() {
    return LegacyFilter::anyOf({statusEqualTo(OutboundOperationStatus::pending), statusEqualTo(OutboundOperationStatus::running),
                                statusEqualTo(OutboundOperationStatus::blocked), statusEqualTo(OutboundOperationStatus::retryWait),
                                statusEqualTo(OutboundOperationStatus::failedPermanent)});
}

}  // namespace tovix::legacy
