/*
 * Defines the order as a tree of plain value structs. SyncOrderEntity is the root; its detail
 * carries the customer, user, shop, items and payments, and an item carries its sellers and a
 * product with per-shop stock and prices. Debts and epos logs hang directly on the root. Children
 * are stored by value, so copying an order gives an independent one, though Qt shares string and
 * list data until one side writes. Types stand before those that contain them, because
 * std::optional needs a complete type. Comparison is defaulted here, while hashing and text live
 * in the source file.
 */
#pragma once

// A downloaded order as the inbound sync holds it between the server record and the local
// order: the server's values as sent, only the order's change time parsed into an instant.
// Same value rules as the product sync records.

#include "features/sync_engine/inbound_sync/data/records/sync_product_records.h"

#include <QDateTime>

namespace tovix::sync {

// Carries no id of its own. The id is customerId in SyncOrderDetailEntity, so a customer taken out
// of the detail can no longer be matched to a stored one by id.
struct SyncOrderCustomerEntity {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> customerType;
    // A plain list, so a missing list and an empty one look the same here. Fields such as
    // promoCodes in the detail are optional lists and keep the two apart.
    QList<QString> phoneNumbers;
    std::optional<Number> balance;
    // Compares the members in declaration order and stops at the first difference. Absent equals
    // absent but never a held value, so a balance that is absent differs from a balance of 0. The
    // default works only while every member type has its own operator==.
    bool operator==(const SyncOrderCustomerEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderUserEntity {
    // The detail also holds a userId beside this record. Nothing here makes the two agree, so code
    // that changes one has to look after the other.
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    bool operator==(const SyncOrderUserEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderShopEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const SyncOrderShopEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// The seller's own data without an id; the link to a person is sellerId in SyncOrderSellersEntity,
// which wraps this record.
struct SyncOrderSellerEntity {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    QList<QString> roles;
    bool operator==(const SyncOrderSellerEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderSellersEntity {
    std::optional<QString> id;
    std::optional<QString> sellerId;
    // May be absent while sellerId is set, so check it before reading a name.
    std::optional<SyncOrderSellerEntity> seller;
    bool operator==(const SyncOrderSellersEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderMeasurementUnitEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    // Text, not a number: "2" and "2.0" are different values to operator==, and it has to be
    // converted before any arithmetic.
    std::optional<QString> precision;
    std::optional<bool> isDefault;
    bool operator==(const SyncOrderMeasurementUnitEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// Stock figures of one product in one shop, told apart by shopId. The quantities, prices and sums
// are doubles here, while SyncOrderShopPricesEntity uses Number, so values moved between the two
// need a conversion. Totals are stored, not computed: changing the active or inactive part leaves
// the overall total as it was.
struct SyncOrderShopMeasurementValueEntity {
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
    // Held beside smallLeftMeasurementValue but not derived from it, so changing the threshold or
    // a quantity does not update this flag.
    std::optional<bool> isSmallLeft;
    std::optional<double> totalRetailSum;
    std::optional<double> totalActiveRetailSum;
    std::optional<double> totalInactiveRetailSum;
    bool operator==(const SyncOrderShopMeasurementValueEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderShopPricesEntity {
    // The key for picking a shop's prices out of the list in SyncOrderProductEntity. It can be
    // absent, and nothing here keeps two entries from naming the same shop.
    std::optional<QString> shopId;
    std::optional<Number> retailPrice;
    std::optional<Number> supplyPrice;
    std::optional<Number> wholesalePrice;
    std::optional<Number> minPrice;
    std::optional<Number> maxPrice;
    std::optional<Number> minSupplyPrice;
    std::optional<Number> maxSupplyPrice;
    bool operator==(const SyncOrderShopPricesEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderCustomFieldEntity {
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldValue;
    bool operator==(const SyncOrderCustomFieldEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// The product as carried inside an order item, separate from the product sync record. Only the set
// components reuse a type from that header, SyncSetProductEntity.
struct SyncOrderProductEntity {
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
    std::optional<Number> retailPrice;
    std::optional<Number> supplyPrice;
    std::optional<SyncOrderMeasurementUnitEntity> measurementUnit;
    std::optional<QString> productTypeId;
    // Three states: absent, present but empty, and filled. Test for presence before looping, and
    // do not turn an absent list into an empty one, since the two compare as different.
    std::optional<QList<SyncOrderShopMeasurementValueEntity>> shopMeasurementValues;
    std::optional<QList<SyncOrderShopPricesEntity>> shopPrices;
    std::optional<QList<SyncSetProductEntity>> setProducts;
    std::optional<bool> freePrice;
    std::optional<bool> isMarked;
    std::optional<Number> amount;
    // A Number, as in SyncOrderPaymentsEntity, although the other ids in this record are text.
    std::optional<Number> giftCardId;
    std::optional<QString> giftCardUseType;
    std::optional<QString> status;
    std::optional<QList<SyncOrderCustomFieldEntity>> customFields;
    bool operator==(const SyncOrderProductEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderMarkingCodeInfoEntity {
    std::optional<QString> markingCode;
    std::optional<QString> returnedByOrderId;
    bool operator==(const SyncOrderMarkingCodeInfoEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// One line of the order. It repeats several fields of its nested product, such as name, sku,
// barcode, retailPrice and supplyPrice, and the two sets are independent: either may be absent or
// differ from the other. Decide on purpose which one to read.
struct SyncOrderItemsEntity {
    std::optional<QString> id;
    std::optional<QList<SyncOrderSellersEntity>> sellers;
    std::optional<SyncOrderProductEntity> product;
    std::optional<QString> productId;
    std::optional<QString> productTypeId;
    std::optional<QString> productVariantId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<Number> retailPrice;
    std::optional<Number> supplyPrice;
    std::optional<Number> totalPrice;
    std::optional<Number> price;
    std::optional<Number> salePrice;
    std::optional<Number> roundingPrice;
    std::optional<Number> discountValue;
    std::optional<QString> discountUnit;
    std::optional<Number> discountAmount;
    std::optional<Number> discountPercent;
    std::optional<Number> measurementValue;
    std::optional<Number> returnedMeasurementValue;
    std::optional<QString> measurementType;
    std::optional<Number> sequenceNumber;
    // An optional flag has three states, and testing the optional itself asks only whether a value
    // is present. With false held, if (isReturned) is still taken; use value_or(false) or compare
    // with true.
    std::optional<bool> isReturned;
    std::optional<bool> hasManualDiscount;
    std::optional<QString> promoId;
    // Not wrapped in optional like its neighbours, so has_value() does not apply; any notion of
    // missing has to come from the Json value itself.
    Json promoIds;
    std::optional<bool> usedWholesalePrice;
    std::optional<Number> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    std::optional<QList<QString>> markingCodes;
    // A separate list from markingCodes, with no rule here that both have the same length or
    // order. Match entries by markingCode, not by index.
    std::optional<QList<SyncOrderMarkingCodeInfoEntity>> markingCodeInfos;
    bool operator==(const SyncOrderItemsEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderCompanyPaymentTypeEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> paymentTypeId;
    bool operator==(const SyncOrderCompanyPaymentTypeEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderPaymentsEntity {
    std::optional<QString> id;
    std::optional<QString> companyPaymentTypeId;
    std::optional<SyncOrderCompanyPaymentTypeEntity> companyPaymentType;
    // Paid and returned amounts are kept apart and no net is stored: 100 paid with 30 returned
    // stays 100 and 30, and the reader does the subtraction.
    std::optional<Number> paidAmount;
    std::optional<Number> returnedAmount;
    std::optional<Number> giftCardId;
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
    bool operator==(const SyncOrderPaymentsEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// The body of the sale. For customer, user and shop it holds both an id and a nested record, each
// optional on its own, so an id may come without its record and the other way round.
struct SyncOrderDetailEntity {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> customerId;
    std::optional<SyncOrderCustomerEntity> customer;
    std::optional<QString> userId;
    std::optional<SyncOrderUserEntity> user;
    std::optional<QString> cashboxName;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    std::optional<QString> chequeId;
    // An integer here but text in SyncOrderEposLogEntity, so matching a log to its shift needs a
    // conversion first.
    std::optional<qint64> shiftId;
    std::optional<QString> shopId;
    std::optional<SyncOrderShopEntity> shop;
    std::optional<Number> totalPrice;
    std::optional<Number> discountValue;
    std::optional<QString> discountUnit;
    std::optional<bool> hasDiscount;
    std::optional<Number> totalProductsMeasurementValue;
    std::optional<Number> totalSetsMeasurementValue;
    std::optional<Number> totalServicesMeasurementValue;
    std::optional<Number> totalReturnedMeasurementValue;
    std::optional<Number> versionNumber;
    std::optional<QString> comment;
    std::optional<QString> createdAt;
    std::optional<QList<SyncOrderItemsEntity>> orderItems;
    std::optional<QList<SyncOrderPaymentsEntity>> orderPayments;
    // A Number, whereas withoutCashback below is a flag. They are not opposites of one another,
    // and neither can be worked out from the other here.
    std::optional<Number> withCashback;
    std::optional<Number> returnedCashback;
    std::optional<Number> loyaltyBalanceIncome;
    std::optional<Number> loyaltyBalanceOutcome;
    std::optional<Number> loyaltyPayment;
    std::optional<Number> notLoyaltyPayment;
    std::optional<Number> giftCardPayment;
    std::optional<bool> isAuthorized;
    std::optional<bool> hasCertificate;
    std::optional<bool> hasVoucher;
    std::optional<QList<QString>> promoCodes;
    std::optional<bool> withoutCashback;
    std::optional<bool> userHasAuthRole;
    bool operator==(const SyncOrderDetailEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderCreatedByEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool operator==(const SyncOrderCreatedByEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// Used twice in SyncOrderEntity, for debt and for parentOrderDebt. All its times are text,
// updatedAt included, unlike the field of that name on the order.
struct SyncOrderDebtEntity {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<Number> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<SyncOrderCreatedByEntity> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<Number> paidAmount;
    std::optional<QString> updatedAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    bool operator==(const SyncOrderDebtEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderDebtPaymentEntity {
    std::optional<QString> id;
    // The one figure in these records that is not optional, so it cannot say absent. Whoever fills
    // the record has to supply a number, and 0 reads as a real payment of zero.
    double amount;
    bool operator==(const SyncOrderDebtPaymentEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// Every field is text, numbers and times included, so equality is by characters: a receiptSeq of
// "7" differs from "07".
struct SyncOrderEposLogEntity {
    std::optional<QString> id;
    std::optional<QString> sessionId;
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    std::optional<QString> orderId;
    std::optional<QString> chequeId;
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;
    std::optional<QString> shiftId;
    std::optional<QString> qrCode;
    std::optional<QString> fiscalSign;
    std::optional<QString> userId;
    std::optional<QString> createdAt;
    std::optional<QString> deletedAt;
    std::optional<QString> createdAtEpos;
    bool operator==(const SyncOrderEposLogEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncOrderEntity {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderStatus;
    // Optional, so an order may have no detail at all. Check it before reaching for items or
    // payments, then check those lists as well.
    std::optional<SyncOrderDetailEntity> orderDetail;
    std::optional<QString> orderType;
    std::optional<QString> createdAt;
    std::optional<QString> createdAtUtc;
    std::optional<QString> futureTime;
    std::optional<SyncOrderDebtEntity> debt;
    std::optional<SyncOrderDebtEntity> parentOrderDebt;
    // Absent is not the same as false. Code that acts on deletion should read the held value,
    // because an order holding false also passes a bare presence test.
    std::optional<bool> deleted;
    std::optional<Number> webkassaLogQty;
    std::optional<Number> eposLogQty;
    std::optional<QString> finishedAt;
    std::optional<QString> displayFinishedAt;
    std::optional<QString> soldAt;
    std::optional<QString> soldAtUtc;
    // Compared as a moment in time: 12:00 at +05:00 equals 07:00 UTC. The text times around it
    // would count those two as different.
    std::optional<QDateTime> updatedAt;
    std::optional<QString> displaySoldAt;
    std::optional<QString> parkStatus;
    std::optional<bool> exchangeDisabled;
    std::optional<QList<SyncOrderDebtPaymentEntity>> orderDebtPayments;
    std::optional<QList<SyncOrderEposLogEntity>> eposLogs;
    bool operator==(const SyncOrderEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

}  // namespace tovix::sync
