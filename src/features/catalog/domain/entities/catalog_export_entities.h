/*
 * Carries product data from the store to a spreadsheet in two shapes. A product record holds its
 * stock and prices as lists with an optional shop id per entry, and a sheet row holds texts plus
 * one numeric slot per export column. The column enum ties the two ends together: it picks the
 * header key and is also the index into the row's figures. All of these are plain values that
 * compare field by field.
 */
#pragma once

// The compact records a spreadsheet export reads, the export's columns and one sheet row.

#include "core/value/value.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace tovix::catalog {

// Stock figures of one entry in a product's measurements. The shop id may be missing, so code that
// looks up a shop must handle an entry without one.
struct CatalogExportMeasurementEntity {
    std::optional<QString> shopId;
    double totalQuantity = 0;
    double activeQuantity = 0;
    double inactiveQuantity = 0;
    // Compares the doubles exactly, without a tolerance.
    bool operator==(const CatalogExportMeasurementEntity&) const = default;
};
TOVIX_VALUE(CatalogExportMeasurementEntity, shopId, totalQuantity, activeQuantity, inactiveQuantity)

struct CatalogExportCurrencyPriceEntity {
    double minSupplyPrice = 0;
    double maxSupplyPrice = 0;
    double supplyPrice = 0;
    bool operator==(const CatalogExportCurrencyPriceEntity&) const = default;
};
TOVIX_VALUE(CatalogExportCurrencyPriceEntity, minSupplyPrice, maxSupplyPrice, supplyPrice)

struct CatalogExportPriceEntity {
    std::optional<QString> shopId;
    double retailPrice = 0;
    // Kept in the supply currency, so supplyRate has to be applied before it is set against
    // retailPrice: at a rate of 90, a supply price of 10 comes to 900.
    double supplyPrice = 0;
    double minSupplyPrice = 0;
    double maxSupplyPrice = 0;
    double wholesalePrice = 0;
    double promoPrice = 0;
    QList<CatalogExportCurrencyPriceEntity> currencyPrices;
    // Retail currency for one unit of the currency the supply prices are kept in (1 when they are
    // kept in the retail currency).
    double supplyRate = 1;
    bool operator==(const CatalogExportPriceEntity&) const = default;
};
TOVIX_VALUE(CatalogExportPriceEntity, shopId, retailPrice, supplyPrice, minSupplyPrice, maxSupplyPrice, wholesalePrice, promoPrice,
            currencyPrices, supplyRate)

struct CatalogExportProductEntity {
    QString productId;
    QString name;
    std::optional<QString> barcode;
    QString categoryNames;
    std::optional<QString> brand;
    QString supplierNames;
    std::optional<QString> article;
    // Empty when the product has no stored unit.
    std::optional<QString> unitName;
    QList<CatalogExportMeasurementEntity> measurements;
    QList<CatalogExportPriceEntity> prices;
    bool operator==(const CatalogExportProductEntity&) const = default;
};
TOVIX_VALUE(CatalogExportProductEntity, productId, name, barcode, categoryNames, brand, supplierNames, article, unitName, measurements,
            prices)

enum class CatalogXlsxColumn {
    // The values run from 0 without gaps because they serve as array positions in
    // XlsxProductEntity.
    name,
    articule,
    barcode,
    category,
    suppliers,
    quantity,
    shopQuantity,
    supplyPrice,
    supplyPriceUsd,
    shopSupplyPrice,
    shopSupplyPriceUsd,
    retailPrice,
    retailPriceUsd,
    shopRetailPrice,
    shopRetailPriceUsd,
    discountPrice,
    brand,
    wholesalePrice,
    shopWholesalePrice,
    // Has to stay last: the size of the values array is taken from it, 19 + 1 = 20 slots. An
    // enumerator added after it would index past the end.
    shopWholesalePriceUsd
};
// Names the enumerators a second time, so additions and renames have to be made here too.
TOVIX_ENUM(CatalogXlsxColumn, name, articule, barcode, category, suppliers, quantity, shopQuantity, supplyPrice, supplyPriceUsd,
           shopSupplyPrice, shopSupplyPriceUsd, retailPrice, retailPriceUsd, shopRetailPrice, shopRetailPriceUsd, discountPrice, brand,
           wholesalePrice, shopWholesalePrice, shopWholesalePriceUsd)

// The header's translation key ("CATALOG_XLSX_NAME", ...).
QString catalogXlsxHeaderKey(CatalogXlsxColumn column);

// One sheet row: texts, and a value (or none) per numeric column.
struct XlsxProductEntity {
    QString shopName;
    QString name;
    std::optional<QString> article;
    std::optional<QString> barcode;
    QString categoryNames;
    QString supplierNames;
    std::optional<QString> brand;
    std::optional<QString> unitName;
    // By CatalogXlsxColumn: a row holds a dozen figures, and the export makes one for every product.
    std::array<std::optional<double>, std::size_t(CatalogXlsxColumn::shopWholesalePriceUsd) + 1> values{};
    bool operator==(const XlsxProductEntity&) const = default;

    // Empty until set was called for the column, which keeps "no figure" apart from a figure of 0.
    // The text columns have slots as well, though their contents live in the fields above.
    std::optional<double> valueOf(CatalogXlsxColumn column) const { return values[std::size_t(column)]; }
    // A second call for the same column replaces the earlier figure; there is no way here to clear
    // one.
    void set(CatalogXlsxColumn column, double value) { values[std::size_t(column)] = value; }
};

// The retail and supply flags are independent, so one shop can be chosen for either, both or
// neither.
struct CatalogShopSelection {
    bool retail = false;
    QString shopId;
    bool supply = false;
    bool operator==(const CatalogShopSelection&) const = default;
};

}  // namespace tovix::catalog
