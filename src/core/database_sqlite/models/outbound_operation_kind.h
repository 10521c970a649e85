#pragma once

#include "core/database_sqlite/models/outbound_entity_kind.h"
#include "core/value/value.h"

namespace tovix {

// What a queued operation asks of the server; stored by name.
enum class OutboundOperationKind { productCreate,
                                   orderCreate,
                                   orderEdit,
                                   orderDelete,
                                   customerCreate,
                                   eposLogUpload,
                                   productImportAccept };
TOVIX_ENUM(OutboundOperationKind, productCreate, orderCreate, orderEdit, orderDelete, customerCreate, eposLogUpload, productImportAccept)

// The entity whose sync status an operation of this kind counts toward (a fiscal log upload
// counts toward its order).
constexpr OutboundEntityKind entityKind(OutboundOperationKind kind) {
    switch (kind) {
    case OutboundOperationKind::productCreate: return OutboundEntityKind::product;
    case OutboundOperationKind::customerCreate: return OutboundEntityKind::customer;
    case OutboundOperationKind::productImportAccept: return OutboundEntityKind::productImport;
    case OutboundOperationKind::orderCreate:
    case OutboundOperationKind::orderEdit:
    case OutboundOperationKind::orderDelete:
    case OutboundOperationKind::eposLogUpload: return OutboundEntityKind::order;
    }
    return OutboundEntityKind::order;
}

}  // namespace tovix
