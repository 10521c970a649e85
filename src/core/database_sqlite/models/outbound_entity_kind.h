#pragma once

#include "core/value/value.h"

namespace tovix {

// The entities whose sync status the queue reports; never stored.
enum class OutboundEntityKind { product,
                                customer,
                                productImport,
                                order };
TOVIX_ENUM(OutboundEntityKind, product, customer, productImport, order)

}  // namespace tovix
