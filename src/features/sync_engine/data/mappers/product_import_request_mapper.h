#pragma once

// A product created offline as a "create" row of the goods-receipt upload, or the reason it
// cannot be sent (a terminal "local_validation" error). Reads nothing but its arguments.

#include "core/database_sqlite/models/product_snapshot.h"
#include "features/sync_engine/domain/models/outbound_operation.h"
#include "tovix_client/product_import/product_import_records.h"

#include <variant>

namespace tovix::ProductImportRequestMapper {


std::variant<api::product_import::ProductImportItemDto, OutboundError> toProductImportItem(const ProductSnapshot& product,
                                                                                           const QString& importItemId);

}  // namespace tovix::ProductImportRequestMapper
