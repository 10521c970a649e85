#pragma once

// The parts of a product that the legacy store embeds both in its product records and in the
// product copy of an order line: unit, custom fields, set components, prices and stock per shop.

#include "core/value/value.h"
#include "database/legacy_schema.h"

#include <optional>

namespace tovix::legacy {

struct MeasurementUnit {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    std::optional<QString> precision;
    std::optional<bool> isDefault;
    bool operator==(const MeasurementUnit&) const = default;
};
TOVIX_LEGACY_VALUE(MeasurementUnit, id, name, companyId, shortName, precision, isDefault)

struct CustomField {
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldValue;
    std::optional<bool> fromParent;
    bool operator==(const CustomField&) const = default;
};
TOVIX_LEGACY_VALUE(CustomField, customFieldName, customFieldSystemName, customFieldId, customFieldValue, fromParent)

struct SetProduct {
    std::optional<QString> productId;
    std::optional<double> measurementValue;
    std::optional<QString> imageUrl;
    bool operator==(const SetProduct&) const = default;
};
TOVIX_LEGACY_VALUE(SetProduct, productId, measurementValue, imageUrl)

struct IsarProductPromo {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> name;
    std::optional<double> discountValue;
    std::optional<QString> discountType;
    std::optional<QList<QString>> shopIds;
    bool operator==(const IsarProductPromo&) const = default;
};
TOVIX_LEGACY_VALUE(IsarProductPromo, id, externalId, name, discountValue, discountType, shopIds)

struct CurrencyPrice {
    std::optional<QString> currency;
    std::optional<double> retailPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    bool operator==(const CurrencyPrice&) const = default;
};
TOVIX_LEGACY_VALUE(CurrencyPrice, currency, retailPrice, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice,
                   minPrice, maxPrice)

struct ShopPrice {
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    std::optional<QString> retailCurrency;
    std::optional<QString> supplyCurrency;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<double> fromSupplyPrice;
    std::optional<QList<CurrencyPrice>> currencyPrices;
    std::optional<double> promoPrice;
    std::optional<QList<IsarProductPromo>> promos;
    bool operator==(const ShopPrice&) const = default;
};
TOVIX_LEGACY_VALUE(ShopPrice, shopId, retailPrice, retailCurrency, supplyCurrency, minSupplyPrice, maxSupplyPrice,
                   supplyPrice, wholesalePrice, minPrice, maxPrice, fromSupplyPrice, currencyPrices, promoPrice, promos)

struct ShopMeasurementValue {
    std::optional<double> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    std::optional<QString> shopId;
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalMinSupplyPrice;
    std::optional<double> totalMaxSupplyPrice;
    std::optional<double> totalSupplySum;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalActiveMinSupplyPrice;
    std::optional<double> totalActiveMaxSupplyPrice;
    std::optional<double> totalActiveSupplySum;
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<double> totalInactiveSupplySum;
    std::optional<double> totalSoldMeasurementValue;
    std::optional<double> totalImportedMeasurementValue;
    std::optional<double> totalTransferArrivedMeasurementValue;
    std::optional<double> totalTransferedMeasurementValue;
    std::optional<double> totalInTransferMeasurementValue;
    std::optional<double> totalInTransferSupplySum;
    std::optional<double> totalWrittenOffMeasurementValue;
    std::optional<double> importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<double> totalRetailSum;
    std::optional<double> totalActiveRetailSum;
    std::optional<double> totalInactiveRetailSum;
    bool operator==(const ShopMeasurementValue&) const = default;
};
TOVIX_LEGACY_VALUE(ShopMeasurementValue, smallLeftMeasurementValue, hasTrigger, shopId, totalMeasurementValue,
                   totalMinSupplyPrice, totalMaxSupplyPrice, totalSupplySum, totalActiveMeasurementValue,
                   totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice, totalActiveSupplySum,
                   totalInactiveMeasurementValue, totalInactiveSupplySum, totalSoldMeasurementValue,
                   totalImportedMeasurementValue, totalTransferArrivedMeasurementValue, totalTransferedMeasurementValue,
                   totalInTransferMeasurementValue, totalInTransferSupplySum, totalWrittenOffMeasurementValue,
                   importStartedMeasurementValue, isSmallLeft, totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum)

}  // namespace tovix::legacy
