#pragma once

#include "core/value/value.h"
#include "shared/domain/entities/custom_field_entity.h"
#include "shared/domain/entities/sellers_entity.h"

namespace tovix {

// The unit of a product's quantities.
struct MeasurementUnitEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;  // printed after the quantity
    std::optional<QString> precision;  // the decimal step, such as "0.001"
    std::optional<bool> isDefault;

    bool operator==(const MeasurementUnitEntity&) const = default;
};
TOVIX_VALUE(MeasurementUnitEntity, id, name, companyId, shortName, precision, isDefault)

// Prices of a product in one shop.
struct ShopPriceEntity {
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;

    bool operator==(const ShopPriceEntity&) const = default;
};
TOVIX_VALUE(ShopPriceEntity, shopId, retailPrice, supplyPrice, wholesalePrice, minPrice, maxPrice, minSupplyPrice,
            maxSupplyPrice)

// Stock figures of a product in one shop: ...MeasurementValue are quantities in the product's
// unit, ...SupplySum, ...RetailSum and ...SupplyPrice money.
struct ShopMeasurementValueEntity {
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

    bool operator==(const ShopMeasurementValueEntity&) const = default;
};
TOVIX_VALUE(ShopMeasurementValueEntity, smallLeftMeasurementValue, hasTrigger, shopId, totalMeasurementValue,
            totalMinSupplyPrice, totalMaxSupplyPrice, totalSupplySum, totalActiveMeasurementValue,
            totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice, totalActiveSupplySum, totalInactiveMeasurementValue,
            totalInactiveSupplySum, totalSoldMeasurementValue, totalImportedMeasurementValue,
            totalTransferArrivedMeasurementValue, totalTransferedMeasurementValue, totalInTransferMeasurementValue,
            totalInTransferSupplySum, totalWrittenOffMeasurementValue, importStartedMeasurementValue, isSmallLeft,
            totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum)

// One component of a product set. A plain holder without value equality: products hold their
// components by identity.
struct SetProductEntity {
    std::optional<QString> productId;
    std::optional<double> measurementValue;  // quantity of the component in one set
    std::optional<QString> imageUrl;
};
TOVIX_VALUE(SetProductEntity, productId, measurementValue, imageUrl)

// One marking code sold on a line, with the return order that took it back.
struct MarkingCodeInfoEntity {
    std::optional<QString> markingCode;
    std::optional<QString> returnedByOrderId;  // absent while the code is still sold

    bool operator==(const MarkingCodeInfoEntity&) const = default;
};
TOVIX_VALUE(MarkingCodeInfoEntity, markingCode, returnedByOrderId)

// The product as it was when the line was sold.
struct ProductEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> baseName;
    std::optional<QString> barcode;
    std::optional<QString> sku;
    std::optional<QString> categoryName;
    std::optional<QString> brandName;
    std::optional<QString> categoryId;
    std::optional<QString> brandId;
    std::optional<QString> mainImageUrl;
    std::optional<QString> mainImage;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<MeasurementUnitEntity> measurementUnit;
    std::optional<QString> productTypeId;
    std::optional<bool> isMarked;
    std::optional<QList<ShopMeasurementValueEntity>> shopMeasurementValues;
    std::optional<QList<ShopPriceEntity>> shopPrices;
    std::optional<double> amount;
    std::optional<qint64> giftCardId;
    std::optional<QString> giftCardUseType;
    std::optional<QString> status;
    std::optional<bool> freePrice;
    std::optional<QList<Identity<SetProductEntity>>> setProducts;
    std::optional<QList<CustomFieldEntity>> customFields;

    bool operator==(const ProductEntity&) const = default;
};
TOVIX_VALUE(ProductEntity, id, name, baseName, barcode, sku, categoryName, brandName, categoryId, brandId, mainImageUrl,
            mainImage, retailPrice, supplyPrice, measurementUnit, productTypeId, isMarked, shopMeasurementValues,
            shopPrices, amount, giftCardId, giftCardUseType, status, freePrice, setProducts, customFields)

// One line of an order.
struct OrderItemEntity {
    std::optional<QString> id;
    std::optional<QList<SellersEntity>> sellers;
    std::optional<ProductEntity> product;
    std::optional<QString> productId;
    std::optional<QString> productTypeId;
    std::optional<QString> productVariantId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<double> totalPrice;
    std::optional<double> price;
    std::optional<double> salePrice;
    std::optional<double> roundingPrice;
    std::optional<QString> discountUnit;  // "PERCENTAGE" or "CURRENCY"
    std::optional<double> discountAmount;
    std::optional<double> discountPercent;
    std::optional<double> discountValue;
    std::optional<double> measurementValue;  // 0 on the lines of a return order
    std::optional<double> returnedMeasurementValue;
    std::optional<QString> measurementType;
    std::optional<int> sequenceNumber;
    std::optional<bool> isReturned;
    std::optional<bool> hasManualDiscount;
    std::optional<QString> promoId;
    std::optional<bool> usedWholesalePrice;
    std::optional<int> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    std::optional<QList<QString>> markingCodes;
    std::optional<QList<MarkingCodeInfoEntity>> markingCodeInfos;

    bool operator==(const OrderItemEntity&) const = default;
};
TOVIX_VALUE(OrderItemEntity, id, sellers, product, productId, productTypeId, productVariantId, name, sku, barcode,
            retailPrice, supplyPrice, totalPrice, price, salePrice, roundingPrice, discountUnit, discountAmount,
            discountPercent, discountValue, measurementValue, returnedMeasurementValue, measurementType, sequenceNumber,
            isReturned, hasManualDiscount, promoId, usedWholesalePrice, returnDaysWithDiscount, freePrice, markingCodes,
            markingCodeInfos)

}  // namespace tovix
