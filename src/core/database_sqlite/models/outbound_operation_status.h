#pragma once

#include "core/value/value.h"

namespace tovix {

enum class OutboundOperationStatus { pending,
                                     running,
                                     blocked,
                                     retryWait,
                                     succeeded,
                                     failedPermanent,
                                     cancelled };
TOVIX_ENUM(OutboundOperationStatus, pending, running, blocked, retryWait, succeeded, failedPermanent, cancelled)

// Ended for good: a failed-permanent operation can still be retried by hand, so it is not.
constexpr bool isTerminal(OutboundOperationStatus status) {
    return status == OutboundOperationStatus::succeeded || status == OutboundOperationStatus::cancelled;
}

}  // namespace tovix
