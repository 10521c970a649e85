/*
 * Declares plain value types without logic of their own: each has its fields, a defaulted equality
 * that compares all of them, and a TOVIX_LEGACY_VALUE line that lists the same fields again.
 * ShopPrice nests two of the others, in its lists of CurrencyPrice and IsarProductPromo, so both
 * are declared before it. Text and numbers are held as Maybe, flags and lists as std::optional,
 * where absent differs from false or empty. A field added to a struct has to be added to its value
 * line as well: equality picks it up by itself, the line does not.
 */
#pragma once

// The parts of a product that the legacy store embeds both in its product records and in the
// product copy of an order line: unit, custom fields, set components, prices and stock per shop.

#include "core/value/value.h"
#include "database/legacy_schema.h"

#include <optional>

namespace tovix::legacy {

struct MeasurementUnit {
    Maybe<QString> id;
    Maybe<QString> name;
    Maybe<QString> companyId;
    Maybe<QString> shortName;
    Maybe<QString> precision;
    // Has three states: absent, false and true. An optional that holds false still tests true in a
    // condition, so read the value and not just its presence.
    std::optional<bool> isDefault;
    bool operator==(const MeasurementUnit&) const = default;
};
TOVIX_LEGACY_VALUE(MeasurementUnit, id, name, companyId, shortName, precision, isDefault)

struct CustomField {
    Maybe<QString> customFieldName;
    Maybe<QString> customFieldSystemName;
    Maybe<QString> customFieldId;
    Maybe<QString> customFieldValue;
    std::optional<bool> fromParent;
    bool operator==(const CustomField&) const = default;
};
TOVIX_LEGACY_VALUE(CustomField, customFieldName, customFieldSystemName, customFieldId, customFieldValue, fromParent)

struct SetProduct {
    // The component is named by its id; no product is nested here.
    Maybe<QString> productId;
    Maybe<double> measurementValue;
    Maybe<QString> imageUrl;
    bool operator==(const SetProduct&) const = default;
};
TOVIX_LEGACY_VALUE(SetProduct, productId, measurementValue, imageUrl)

struct IsarProductPromo {
    Maybe<QString> id;
    Maybe<QString> externalId;
    Maybe<QString> name;
    Maybe<double> discountValue;
    Maybe<QString> discountType;
    // An absent list and an empty one are different values: std::nullopt does not equal an
    // optional that holds an empty list, so turning one into the other makes two promotions
    // unequal.
    std::optional<QList<QString>> shopIds;
    bool operator==(const IsarProductPromo&) const = default;
};
TOVIX_LEGACY_VALUE(IsarProductPromo, id, externalId, name, discountValue, discountType, shopIds)

struct CurrencyPrice {
    // There is no shop id here: the shop is that of the ShopPrice whose currencyPrices holds this
    // entry. One currency field stands here, where ShopPrice has retailCurrency and
    // supplyCurrency.
    Maybe<QString> currency;
    Maybe<double> retailPrice;
    Maybe<double> minSupplyPrice;
    Maybe<double> maxSupplyPrice;
    Maybe<double> supplyPrice;
    Maybe<double> wholesalePrice;
    Maybe<double> minPrice;
    Maybe<double> maxPrice;
    bool operator==(const CurrencyPrice&) const = default;
};
TOVIX_LEGACY_VALUE(CurrencyPrice, currency, retailPrice, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice,
                   minPrice, maxPrice)

struct ShopPrice {
    Maybe<QString> shopId;
    Maybe<double> retailPrice;
    Maybe<QString> retailCurrency;
    Maybe<QString> supplyCurrency;
    Maybe<double> minSupplyPrice;
    Maybe<double> maxSupplyPrice;
    Maybe<double> supplyPrice;
    Maybe<double> wholesalePrice;
    Maybe<double> minPrice;
    Maybe<double> maxPrice;
    Maybe<double> fromSupplyPrice;
    // The order of the entries counts in equality: the same prices listed in another order make an
    // unequal ShopPrice.
    std::optional<QList<CurrencyPrice>> currencyPrices;
    Maybe<double> promoPrice;
    std::optional<QList<IsarProductPromo>> promos;
    bool operator==(const ShopPrice&) const = default;
};
TOVIX_LEGACY_VALUE(ShopPrice, shopId, retailPrice, retailCurrency, supplyCurrency, minSupplyPrice, maxSupplyPrice,
                   supplyPrice, wholesalePrice, minPrice, maxPrice, fromSupplyPrice, currencyPrices, promoPrice, promos)
// A promotion runs over many products at once.
TOVIX_LEGACY_SHARE_REPEATS(ShopPrice, promos)

struct ShopMeasurementValue {
    Maybe<double> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    Maybe<QString> shopId;
    // The totals are stored figures and none is worked out here: setting
    // totalActiveMeasurementValue, for example, leaves totalMeasurementValue as it was.
    Maybe<double> totalMeasurementValue;
    Maybe<double> totalMinSupplyPrice;
    Maybe<double> totalMaxSupplyPrice;
    Maybe<double> totalSupplySum;
    Maybe<double> totalActiveMeasurementValue;
    Maybe<double> totalActiveMinSupplyPrice;
    Maybe<double> totalActiveMaxSupplyPrice;
    Maybe<double> totalActiveSupplySum;
    Maybe<double> totalInactiveMeasurementValue;
    Maybe<double> totalInactiveSupplySum;
    Maybe<double> totalSoldMeasurementValue;
    Maybe<double> totalImportedMeasurementValue;
    Maybe<double> totalTransferArrivedMeasurementValue;
    Maybe<double> totalTransferedMeasurementValue;
    Maybe<double> totalInTransferMeasurementValue;
    Maybe<double> totalInTransferSupplySum;
    Maybe<double> totalWrittenOffMeasurementValue;
    Maybe<double> importStartedMeasurementValue;
    // A stored flag, not a comparison made here: it can be absent while smallLeftMeasurementValue
    // is set.
    std::optional<bool> isSmallLeft;
    Maybe<double> totalRetailSum;
    Maybe<double> totalActiveRetailSum;
    Maybe<double> totalInactiveRetailSum;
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
