/*
 * Converts database rows and product snapshots into the entities of product import. The draft row
 * is the involved case: it merges an optional saved line with an optional product, taking identity
 * from the line first, and stock, prices, image and supplier from the product. Shop-specific
 * values take precedence over the product's general ones. A separate check keeps services and kits
 * out of what can be received.
 */
#include "features/product_import/data/mappers/product_import_mappers.h"

#include "core/database_sqlite/models/supply_price_currency.h"
#include "core/value/copy_same_named.h"

namespace tovix::product_import {

ProductImportEntity ProductImportRowMapper::toEntity(const ProductImportTableData& row) {
    ProductImportEntity e;
    // Fields with matching names are copied in one step; status is then set on its own because it
    // needs converting through statusOf.
    copySameNamed(e, row);
    e.status = statusOf(row.status);
    return e;
}

ProductImportLineEntity ProductImportLineRowMapper::toEntity(const ProductImportItemTableData& row) {
    ProductImportLineEntity e;
    copySameNamed(e, row);
    return e;
}

// Either input may be missing: a line alone gives a row without stock or prices, a product alone
// gives a row without a line, and neither gives a default row.
ProductImportDraftRowEntity ProductImportDraftRowMapper::toEntity(const std::optional<ProductImportItemTableData>& line,
                                                                  const std::optional<ProductSnapshot>& product, const QString& shopId,
                                                                  const QList<CurrencyRateSnapshot>& rates) {
    ProductImportDraftRowEntity row;
    // These point into the product's own lists and stay null when the shop has no entry; the first
    // entry for the shop is used.
    const ProductShopStockTableData* stock = nullptr;
    const ProductShopPriceTableData* price = nullptr;
    if (product) {
        for (const auto& s : product->shopStocks) {
            if (s.shopId == shopId) {
                stock = &s;
                break;
            }
        }
        for (const auto& p : product->shopPrices) {
            if (p.shopId == shopId) {
                price = &p;
                break;
            }
        }
    }
    if (line) {
        // Names and codes come from the saved line, even if the product now has different ones.
        row.productId = line->productId;
        row.name = line->productName;
        row.sku = line->sku;
        row.barcode = line->barcode;
        row.measurementUnitId = line->measurementUnitId;
        row.measurementUnitName = line->measurementUnitName;
        row.line = ProductImportLineRowMapper::toEntity(*line);
    } else if (product) {
        row.productId = product->product.id;
        row.name = product->product.name.value_or(QString());
        row.sku = product->product.sku.value_or(QString());
        row.barcode = product->product.barcode.value_or(QString());
    }
    if (!product) return row;
    if (!line) {
        // Only without a line: otherwise the unit saved with the line would be overwritten by the
        // product's.
        row.measurementUnitId = product->product.measurementUnitId;
        row.measurementUnitName = product->product.measurementUnitName;
    }
    row.imageUrl = product->product.mainImageUrl.value_or(QString());
    // No stock entry for the shop, or one without a total, counts as 0.
    row.stock = stock ? stock->totalActiveMeasurementValue.value_or(0.0) : 0.0;
    // A shop supply price is converted using the rates; without one, the product's own price is
    // taken as it is.
    row.supplyPrice = price && price->supplyPrice ? supplyPriceInRetailCurrency(*price, rates) : product->product.supplyPrice;
    row.retailPrice = price && price->retailPrice ? price->retailPrice : product->product.retailPrice;
    if (!product->suppliers.isEmpty()) {
        // With several suppliers, the first in the list is used.
        row.supplierId = product->suppliers.front().supplierId;
        row.supplierName = product->suppliers.front().name;
    }
    return row;
}

SupplierEntity SupplierTableMapper::toEntity(const SupplierSnapshot& supplier) { return SupplierEntity{supplier.id, supplier.name}; }

// A product without a type counts as receivable; only the service and kit types are excluded.
bool isReceivable(const ProductSnapshot& product) {
    const auto& type = product.product.productTypeId;
    return !type || (*type != QLatin1String(kProductTypeService) && *type != QLatin1String(kProductTypeKit));
}

}  // namespace tovix::product_import
