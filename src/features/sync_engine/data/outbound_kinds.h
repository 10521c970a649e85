#pragma once

// Groupings of the outbound queue's operation kinds that the sync repositories test for.

#include "core/database_sqlite/daos/outbound_operation_dao.h"

namespace tovix {

inline bool isOrderKind(OutboundOperationKind kind) {
    using K = OutboundOperationKind;
    return kind == K::orderCreate || kind == K::orderEdit || kind == K::orderDelete;
}

}  // namespace tovix
