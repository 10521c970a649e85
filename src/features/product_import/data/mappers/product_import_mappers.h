#pragma once

// Stored goods-receipt rows and catalogue snapshots to the goods-receipt values, and the stock
// and price arithmetic of an acceptance. Pure: no store, clock or settings.

#include "core/database_sqlite/models/catalogue_reference_snapshots.h"
#include "core/database_sqlite/models/company_currency_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_table.h"
#include "features/product_import/domain/entities/product_import_entities.h"

namespace tovix::product_import {

struct ProductImportRowMapper {
    static ProductImportEntity toEntity(const ProductImportTableData& row);
};

struct ProductImportLineRowMapper {
    static ProductImportLineEntity toEntity(const ProductImportItemTableData& row);
};

struct ProductImportDraftRowMapper {
    // At least one of line and product is present. A receipt is in the retail currency: a supply
    // price the product keeps in another currency is taken at the rate of `rates` for that pair.
    static ProductImportDraftRowEntity toEntity(const std::optional<ProductImportItemTableData>& line,
                                                const std::optional<ProductSnapshot>& product, const QString& shopId,
                                                const QList<CurrencyRateSnapshot>& rates = {});
};

struct SupplierTableMapper {
    static SupplierEntity toEntity(const SupplierSnapshot& supplier);
};

// Service products are never received.
bool isReceivable(const ProductSnapshot& product);

}  // namespace tovix::product_import
