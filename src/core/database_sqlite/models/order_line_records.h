#pragma once

// The parts of a stored order below its header and lines: people, payments, debts, skip lists,
// fiscal data and the product copy a line carries. Every field may be absent; an absent list
// and an empty list are different values.

#include "core/database_sqlite/models/order_records.h"
#include "core/value/decimal_equality.h"
#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix {

using OptText = std::optional<QString>;
using OptTexts = std::optional<QList<QString>>;

// ---- header parts ----

struct OrderCustomerRecord {
    OptText firstName;
    OptText lastName;
    OptText name;
    OptText customerType;
    OptTexts phoneNumbers;
    std::optional<double> balance;
    bool operator==(const OrderCustomerRecord& other) const;
};
TOVIX_VALUE(OrderCustomerRecord, firstName, lastName, name, customerType, phoneNumbers, balance)
inline bool OrderCustomerRecord::operator==(const OrderCustomerRecord& other) const { return decimalAwareEquals(*this, other); }
TOVIX_JSON_STYLE(OrderCustomerRecord, Snake)

struct OrderUserRecord {
    OptText id;
    OptText name;
    OptText firstName;
    OptText lastName;
    OptText phoneNumber;
    bool operator==(const OrderUserRecord&) const = default;
};
TOVIX_VALUE(OrderUserRecord, id, name, firstName, lastName, phoneNumber)
TOVIX_JSON_STYLE(OrderUserRecord, Snake)

struct OrderShopRecord {
    OptText id;
    OptText name;
    bool operator==(const OrderShopRecord&) const = default;
};
TOVIX_VALUE(OrderShopRecord, id, name)

struct OrderPaymentTypeRecord {
    OptText id;
    OptText name;
    bool operator==(const OrderPaymentTypeRecord&) const = default;
};
TOVIX_VALUE(OrderPaymentTypeRecord, id, name)
TOVIX_JSON_STYLE(OrderPaymentTypeRecord, Snake)

struct OrderCompanyPaymentTypeRecord {
    OptText id;
    OptText companyId;
    std::optional<OrderPaymentTypeRecord> paymentType;
    OptText token;
    OptText name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
    OptText paymentTypeId;
    bool operator==(const OrderCompanyPaymentTypeRecord&) const = default;
};
TOVIX_VALUE(OrderCompanyPaymentTypeRecord, id, companyId, paymentType, token, name, isCashPaymentType, sequence, dontShowInMakePayment, paymentTypeId)
TOVIX_JSON_STYLE(OrderCompanyPaymentTypeRecord, Snake)

struct OrderPaymentRecord {
    OptText id;
    OptText companyPaymentTypeId;
    std::optional<OrderCompanyPaymentTypeRecord> companyPaymentType;
    std::optional<double> paidAmount;
    std::optional<double> returnedAmount;
    std::optional<qint64> giftCardId;
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
    bool operator==(const OrderPaymentRecord& other) const;
};
TOVIX_VALUE(OrderPaymentRecord, id, companyPaymentTypeId, companyPaymentType, paidAmount, returnedAmount, giftCardId, isCertificate, isVoucher)
inline bool OrderPaymentRecord::operator==(const OrderPaymentRecord& other) const { return decimalAwareEquals(*this, other); }

struct OrderCreatedByRecord {
    OptText id;
    OptText name;
    OptText firstName;
    OptText lastName;
    bool operator==(const OrderCreatedByRecord&) const = default;
};
TOVIX_VALUE(OrderCreatedByRecord, id, name, firstName, lastName)
TOVIX_JSON_STYLE(OrderCreatedByRecord, Snake)

struct OrderDebtRecord {
    OptText id;
    OptText orderId;
    OptText orderNumber;
    OptText externalId;
    std::optional<double> amount;
    OptText comment;
    OptText repaymentDate;
    std::optional<OrderCreatedByRecord> createdBy;
    OptText createdAt;
    OptText status;
    std::optional<double> paidAmount;
    OptText updatedAt;
    OptText createdAtTz;
    OptText repaymentAtTz;
    bool operator==(const OrderDebtRecord& other) const;
};
TOVIX_VALUE(OrderDebtRecord, id, orderId, orderNumber, externalId, amount, comment, repaymentDate, createdBy, createdAt, status, paidAmount, updatedAt, createdAtTz, repaymentAtTz)
inline bool OrderDebtRecord::operator==(const OrderDebtRecord& other) const { return decimalAwareEquals(*this, other); }
TOVIX_JSON_STYLE(OrderDebtRecord, Snake)

struct OrderDebtPaymentRecord {
    OptText id;
    std::optional<double> amount;
    bool operator==(const OrderDebtPaymentRecord& other) const;
};
TOVIX_VALUE(OrderDebtPaymentRecord, id, amount)
inline bool OrderDebtPaymentRecord::operator==(const OrderDebtPaymentRecord& other) const { return decimalAwareEquals(*this, other); }
TOVIX_JSON_STYLE(OrderDebtPaymentRecord, Snake)

struct OrderSkipFieldsRecord {
    OptTexts measurementValue;
    OptTexts price;
    OptTexts archive;
    OptTexts sellerAccessToShop;
    OptTexts deletedUser;
    std::optional<bool> deletedCustomer;
    OptTexts deletedCompanyPaymentType;
    std::optional<bool> finishedDraft;
    bool operator==(const OrderSkipFieldsRecord&) const = default;
};
TOVIX_VALUE(OrderSkipFieldsRecord, measurementValue, price, archive, sellerAccessToShop, deletedUser, deletedCustomer, deletedCompanyPaymentType, finishedDraft)
TOVIX_JSON_STYLE(OrderSkipFieldsRecord, Snake)

struct OrderEposInfoRecord {
    OptText qrCodeUrl;
    OptText fiscalSign;
    OptText terminalId;
    OptText receiptSeq;
    OptText dateTime;
    bool operator==(const OrderEposInfoRecord&) const = default;
};
TOVIX_VALUE(OrderEposInfoRecord, qrCodeUrl, fiscalSign, terminalId, receiptSeq, dateTime)

// ---- line parts ----

struct OrderSellerRecord {
    OptText name;
    OptText firstName;
    OptText lastName;
    OptText phoneNumber;
    OptTexts roles;
    bool operator==(const OrderSellerRecord&) const = default;
};
TOVIX_VALUE(OrderSellerRecord, name, firstName, lastName, phoneNumber, roles)
TOVIX_JSON_STYLE(OrderSellerRecord, Snake)

struct OrderSellersRecord {
    OptText id;
    OptText sellerId;
    std::optional<OrderSellerRecord> seller;
    bool operator==(const OrderSellersRecord&) const = default;
};
TOVIX_VALUE(OrderSellersRecord, id, sellerId, seller)
TOVIX_JSON_STYLE(OrderSellersRecord, Snake)

struct OrderMarkingCodeInfoRecord {
    OptText markingCode;
    OptText returnedByOrderId;
    bool operator==(const OrderMarkingCodeInfoRecord&) const = default;
};
TOVIX_VALUE(OrderMarkingCodeInfoRecord, markingCode, returnedByOrderId)
TOVIX_JSON_STYLE(OrderMarkingCodeInfoRecord, Snake)

struct OrderMeasurementUnitRecord {
    OptText id;
    OptText name;
    OptText companyId;
    OptText shortName;
    OptText precision;
    std::optional<bool> isDefault;
    bool operator==(const OrderMeasurementUnitRecord&) const = default;
};
TOVIX_VALUE(OrderMeasurementUnitRecord, id, name, companyId, shortName, precision, isDefault)
TOVIX_JSON_STYLE(OrderMeasurementUnitRecord, Snake)

struct OrderShopMeasurementValueRecord {
    std::optional<double> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    OptText shopId;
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
    bool operator==(const OrderShopMeasurementValueRecord& other) const;
};
TOVIX_VALUE(OrderShopMeasurementValueRecord, smallLeftMeasurementValue, hasTrigger, shopId, totalMeasurementValue, totalMinSupplyPrice, totalMaxSupplyPrice, totalSupplySum, totalActiveMeasurementValue, totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice, totalActiveSupplySum, totalInactiveMeasurementValue, totalInactiveSupplySum, totalSoldMeasurementValue, totalImportedMeasurementValue, totalTransferArrivedMeasurementValue, totalTransferedMeasurementValue, totalInTransferMeasurementValue, totalInTransferSupplySum, totalWrittenOffMeasurementValue, importStartedMeasurementValue, isSmallLeft, totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum)
inline bool OrderShopMeasurementValueRecord::operator==(const OrderShopMeasurementValueRecord& other) const { return decimalAwareEquals(*this, other); }
TOVIX_JSON_STYLE(OrderShopMeasurementValueRecord, Snake)

struct OrderCurrencyPriceRecord {
    OptText currency;
    std::optional<double> retailPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    bool operator==(const OrderCurrencyPriceRecord& other) const;
};
TOVIX_VALUE(OrderCurrencyPriceRecord, currency, retailPrice, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice, minPrice, maxPrice)
inline bool OrderCurrencyPriceRecord::operator==(const OrderCurrencyPriceRecord& other) const { return decimalAwareEquals(*this, other); }
TOVIX_JSON_STYLE(OrderCurrencyPriceRecord, Snake)

struct OrderProductPromoRecord {
    OptText id;
    OptText externalId;
    OptText name;
    std::optional<double> discountValue;
    OptText discountType;
    OptTexts shopIds;
    bool operator==(const OrderProductPromoRecord& other) const;
};
TOVIX_VALUE(OrderProductPromoRecord, id, externalId, name, discountValue, discountType, shopIds)
inline bool OrderProductPromoRecord::operator==(const OrderProductPromoRecord& other) const { return decimalAwareEquals(*this, other); }
TOVIX_JSON_STYLE(OrderProductPromoRecord, Snake)

struct OrderShopPriceRecord {
    OptText shopId;
    std::optional<double> retailPrice;
    OptText retailCurrency;
    OptText supplyCurrency;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<double> fromSupplyPrice;
    std::optional<QList<OrderCurrencyPriceRecord>> currencyPrices;
    std::optional<double> promoPrice;
    std::optional<QList<OrderProductPromoRecord>> promos;
    bool operator==(const OrderShopPriceRecord& other) const;
};
TOVIX_VALUE(OrderShopPriceRecord, shopId, retailPrice, retailCurrency, supplyCurrency, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice, minPrice, maxPrice, fromSupplyPrice, currencyPrices, promoPrice, promos)
inline bool OrderShopPriceRecord::operator==(const OrderShopPriceRecord& other) const { return decimalAwareEquals(*this, other); }
TOVIX_JSON_STYLE(OrderShopPriceRecord, Snake)

struct OrderSetProductRecord {
    OptText productId;
    std::optional<double> measurementValue;
    OptText imageUrl;
    bool operator==(const OrderSetProductRecord& other) const;
};
TOVIX_VALUE(OrderSetProductRecord, productId, measurementValue, imageUrl)
inline bool OrderSetProductRecord::operator==(const OrderSetProductRecord& other) const { return decimalAwareEquals(*this, other); }
TOVIX_JSON_STYLE(OrderSetProductRecord, Snake)

struct OrderCustomFieldRecord {
    OptText customFieldName;
    OptText customFieldSystemName;
    OptText customFieldId;
    OptText customFieldValue;
    std::optional<bool> fromParent;
    bool operator==(const OrderCustomFieldRecord&) const = default;
};
TOVIX_VALUE(OrderCustomFieldRecord, customFieldName, customFieldSystemName, customFieldId, customFieldValue, fromParent)
TOVIX_JSON_STYLE(OrderCustomFieldRecord, Snake)

struct OrderProductRecord {
    OptText id;
    OptText name;
    OptText baseName;
    OptText barcode;
    OptText sku;
    OptText categoryName;
    OptText brandName;
    OptText categoryId;
    OptText brandId;
    OptText mainImageUrl;
    OptText mainImage;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<OrderMeasurementUnitRecord> measurementUnit;
    OptText productTypeId;
    std::optional<QList<OrderShopMeasurementValueRecord>> shopMeasurementValues;
    std::optional<QList<OrderShopPriceRecord>> shopPrices;
    std::optional<bool> freePrice;
    std::optional<double> amount;
    std::optional<qint64> giftCardId;
    OptText giftCardUseType;
    OptText status;
    std::optional<QList<OrderSetProductRecord>> setProducts;
    std::optional<QList<OrderCustomFieldRecord>> customFields;
    std::optional<bool> isMarked;
    bool operator==(const OrderProductRecord& other) const;
};
TOVIX_VALUE(OrderProductRecord, id, name, baseName, barcode, sku, categoryName, brandName, categoryId, brandId, mainImageUrl, mainImage, retailPrice, supplyPrice, measurementUnit, productTypeId, shopMeasurementValues, shopPrices, freePrice, amount, giftCardId, giftCardUseType, status, setProducts, customFields, isMarked)
inline bool OrderProductRecord::operator==(const OrderProductRecord& other) const { return decimalAwareEquals(*this, other); }
TOVIX_JSON_STYLE(OrderProductRecord, Snake)

}  // namespace tovix
