#pragma once

// One stored product: its products row and the rows of its thirteen child tables. Lists are
// Qt's implicitly shared lists, so copies that replace one part share the others.

#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/tables/product_detail_tables.h"
#include "core/database_sqlite/tables/product_link_tables.h"
#include "core/database_sqlite/tables/product_stock_price_tables.h"
#include "core/database_sqlite/tables/product_tables.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace tovix {

struct ProductMeasurementUnitRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    std::optional<QString> precision;
    std::optional<bool> isDefault;
    bool operator==(const ProductMeasurementUnitRecord&) const = default;
};
TOVIX_VALUE(ProductMeasurementUnitRecord, id, name, companyId, shortName, precision, isDefault)

struct ProductArchivedByRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const ProductArchivedByRecord&) const = default;
};
TOVIX_VALUE(ProductArchivedByRecord, id, name)

struct ProductSnapshot {
    ProductTableData product;
    QList<ProductBarcodeTableData> barcodes;
    QList<ProductShopStockTableData> shopStocks;
    QList<ProductShopPriceTableData> shopPrices;
    QList<ProductCurrencyPriceTableData> currencyPrices;
    QList<ProductPromoTableData> promos;
    QList<ProductPromoShopTableData> promoShops;
    QList<ProductCategoryLinkTableData> categories;
    QList<ProductCategoryParentIdTableData> categoryParentIds;
    QList<ProductSupplierTableData> suppliers;
    QList<ProductCustomFieldTableData> customFields;
    QList<ProductSetProductTableData> setProducts;
    QList<ProductAttributeTableData> productAttributes;
    QList<ProductSupplierStockTableData> productSupplierStock;

    bool operator==(const ProductSnapshot&) const = default;

    const std::optional<QString>& name() const { return product.name; }
    const std::optional<QString>& barcode() const { return product.barcode; }

    // None when all six unit columns are empty.
    std::optional<ProductMeasurementUnitRecord> measurementUnit() const;
    std::optional<ProductArchivedByRecord> archivedBy() const;
    // The additional barcodes in list order; the main barcode is not among them.
    QStringList additionalBarcodes() const;
    QStringList supplierIds() const;
    // Rows of the shop (or of the promotion) of the given row; absent ids match absent ids.
    QList<ProductCurrencyPriceTableData> currencyPricesOf(const ProductShopPriceTableData& price) const;
    QList<ProductPromoTableData> promosOf(const ProductShopPriceTableData& price) const;
    QList<ProductPromoShopTableData> promoShopsOf(const ProductPromoTableData& promo) const;
    QStringList allParentIdsOf(const ProductCategoryLinkTableData& link) const;
    // Every stock row of the shop replaced by `transform` of it; no row is added.
    ProductSnapshot mapShopStock(const QString& shopId, const std::function<ProductShopStockTableData(const ProductShopStockTableData&)>& transform) const;
};
TOVIX_VALUE(ProductSnapshot, product, barcodes, shopStocks, shopPrices, currencyPrices, promos, promoShops, categories, categoryParentIds,
            suppliers, customFields, setProducts, productAttributes, productSupplierStock)

}  // namespace tovix
