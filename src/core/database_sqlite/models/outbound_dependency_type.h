#pragma once

#include "core/value/value.h"

namespace tovix {

// What a queued operation waits for: an entity confirmed on the server, or another operation
// that succeeded.
enum class OutboundDependencyType { entity,
                                    operation };
TOVIX_ENUM(OutboundDependencyType, entity, operation)

// The entities an entity dependency can wait for.
enum class OutboundEntityType { product,
                                customer };
TOVIX_ENUM(OutboundEntityType, product, customer)

}  // namespace tovix
