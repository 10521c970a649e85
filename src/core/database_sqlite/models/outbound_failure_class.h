#pragma once

#include "core/value/value.h"

namespace tovix {

enum class OutboundFailureClass { retryable,
                                  offline,
                                  unknownOutcome,
                                  terminal };
TOVIX_ENUM(OutboundFailureClass, retryable, offline, unknownOutcome, terminal)

}  // namespace tovix
