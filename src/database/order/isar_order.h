#pragma once

// The order collection of the legacy store and every object it embeds: the order's body with
// its customer, user, shop, lines (each with its product copy, sellers and marking codes) and
// payments, and the order's debts, debt payments, fiscal data and skipped checks. Fields stand
// in the classes' declared order; stored property ids follow the names.

#include "database/legacy_collection.h"
#include "database/shared/payment_type.h"
#include "database/shared/product_parts.h"

namespace tovix::legacy {

struct EposInfo {
    std::optional<QString> qrCodeUrl;
    std::optional<QString> fiscalSign;
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;
    std::optional<QString> dateTime;
    bool operator==(const EposInfo&) const = default;
};
TOVIX_LEGACY_VALUE(EposInfo, qrCodeUrl, fiscalSign, terminalId, receiptSeq, dateTime)

struct CreatedBy {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool operator==(const CreatedBy&) const = default;
};
TOVIX_LEGACY_VALUE(CreatedBy, id, name, firstName, lastName)

struct Debt {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<double> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<CreatedBy> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<double> paidAmount;
    std::optional<QString> updatedAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    bool operator==(const Debt&) const = default;
};
TOVIX_LEGACY_VALUE(Debt, id, orderId, orderNumber, externalId, amount, comment, repaymentDate, createdBy, createdAt, status,
                   paidAmount, updatedAt, createdAtTz, repaymentAtTz)

struct IsarDebtPayment {
    std::optional<QString> id;
    std::optional<double> amount;
    bool operator==(const IsarDebtPayment&) const = default;
};
TOVIX_LEGACY_VALUE(IsarDebtPayment, id, amount)

struct SkipFieldsValidation {
    std::optional<QList<QString>> measurementValue;
    std::optional<QList<QString>> price;
    std::optional<QList<QString>> archive;
    std::optional<QList<QString>> sellerAccessToShop;
    std::optional<QList<QString>> deletedUser;
    std::optional<bool> deletedCustomer;
    std::optional<QList<QString>> deletedCompanyPaymentType;
    std::optional<bool> finishedDraft;
    bool operator==(const SkipFieldsValidation&) const = default;
};
TOVIX_LEGACY_VALUE(SkipFieldsValidation, measurementValue, price, archive, sellerAccessToShop, deletedUser, deletedCustomer,
                   deletedCompanyPaymentType, finishedDraft)

struct OrderPayment {
    std::optional<QString> id;
    std::optional<QString> companyPaymentTypeId;
    std::optional<CompanyPaymentType> companyPaymentType;
    std::optional<double> paidAmount;
    std::optional<double> returnedAmount;
    std::optional<qint64> giftCardId;
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
    bool operator==(const OrderPayment&) const = default;
};
TOVIX_LEGACY_VALUE(OrderPayment, id, companyPaymentTypeId, companyPaymentType, paidAmount, returnedAmount, giftCardId,
                   isCertificate, isVoucher)

struct MarkingCodeInfo {
    std::optional<QString> markingCode;
    std::optional<QString> returnedByOrderId;
    bool operator==(const MarkingCodeInfo&) const = default;
};
TOVIX_LEGACY_VALUE(MarkingCodeInfo, markingCode, returnedByOrderId)

struct Seller {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    std::optional<QList<QString>> roles;
    bool operator==(const Seller&) const = default;
};
TOVIX_LEGACY_VALUE(Seller, name, firstName, lastName, phoneNumber, roles)

struct Sellers {
    std::optional<QString> id;
    std::optional<QString> sellerId;
    std::optional<Seller> seller;
    bool operator==(const Sellers&) const = default;
};
TOVIX_LEGACY_VALUE(Sellers, id, sellerId, seller)

struct User {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    bool operator==(const User&) const = default;
};
TOVIX_LEGACY_VALUE(User, id, name, firstName, lastName, phoneNumber)

// The product as it was when the order line was made.
struct Product {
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
    std::optional<MeasurementUnit> measurementUnit;
    std::optional<QString> productTypeId;
    std::optional<QList<ShopMeasurementValue>> shopMeasurementValues;
    std::optional<QList<ShopPrice>> shopPrices;
    std::optional<bool> freePrice;
    std::optional<double> amount;
    std::optional<qint64> giftCardId;
    std::optional<QString> giftCardUseType;
    std::optional<QString> status;
    std::optional<QList<SetProduct>> setProducts;
    std::optional<QList<CustomField>> customFields;
    std::optional<bool> isMarked;
    bool operator==(const Product&) const = default;
};
TOVIX_LEGACY_VALUE(Product, id, name, baseName, barcode, sku, categoryName, brandName, categoryId, brandId, mainImageUrl,
                   mainImage, retailPrice, supplyPrice, measurementUnit, productTypeId, shopMeasurementValues, shopPrices,
                   freePrice, amount, giftCardId, giftCardUseType, status, setProducts, customFields, isMarked)

struct OrderItem {
    std::optional<QString> id;
    std::optional<QList<Sellers>> sellers;
    std::optional<Product> product;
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
    std::optional<QString> discountUnit;
    std::optional<double> discountAmount;
    std::optional<double> discountPercent;
    std::optional<double> discountValue;
    std::optional<double> measurementValue;
    std::optional<double> returnedMeasurementValue;
    std::optional<QString> measurementType;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isReturned;
    std::optional<bool> hasManualDiscount;
    std::optional<QString> promoId;
    std::optional<bool> usedWholesalePrice;
    std::optional<qint64> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    std::optional<QList<QString>> markingCodes;
    std::optional<QList<MarkingCodeInfo>> markingCodeInfos;
    bool operator==(const OrderItem&) const = default;
};
TOVIX_LEGACY_VALUE(OrderItem, id, sellers, product, productId, productTypeId, productVariantId, name, sku, barcode,
                   retailPrice, supplyPrice, totalPrice, price, salePrice, roundingPrice, discountUnit, discountAmount,
                   discountPercent, discountValue, measurementValue, returnedMeasurementValue, measurementType,
                   sequenceNumber, isReturned, hasManualDiscount, promoId, usedWholesalePrice, returnDaysWithDiscount,
                   freePrice, markingCodes, markingCodeInfos)

struct OrderCustomer {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> name;
    std::optional<QString> customerType;
    std::optional<QList<QString>> phoneNumbers;
    std::optional<double> balance;
    bool operator==(const OrderCustomer&) const = default;
};
TOVIX_LEGACY_VALUE(OrderCustomer, firstName, lastName, name, customerType, phoneNumbers, balance)

struct OrderDetail {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> customerId;
    std::optional<OrderCustomer> customer;
    std::optional<QString> userId;
    std::optional<User> user;
    std::optional<QString> cashboxName;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    std::optional<qint64> shiftId;
    std::optional<QString> shopId;
    std::optional<Shop> shop;
    std::optional<double> totalPrice;
    std::optional<double> discountValue;
    std::optional<QString> discountUnit;
    std::optional<bool> hasDiscount;
    std::optional<double> totalProductsMeasurementValue;
    std::optional<double> totalSetsMeasurementValue;
    std::optional<double> totalServicesMeasurementValue;
    std::optional<double> totalReturnedMeasurementValue;
    std::optional<qint64> versionNumber;
    std::optional<QString> comment;
    std::optional<QString> createdAt;
    std::optional<QList<OrderItem>> orderItems;
    std::optional<QList<OrderPayment>> orderPayments;
    std::optional<double> withCashback;
    std::optional<double> returnedCashback;
    std::optional<double> loyaltyBalanceIncome;
    std::optional<double> loyaltyBalanceOutcome;
    std::optional<double> loyaltyPayment;
    std::optional<double> notLoyaltyPayment;
    std::optional<double> giftCardPayment;
    std::optional<bool> isAuthorized;
    std::optional<bool> hasCertificate;
    std::optional<bool> hasVoucher;
    std::optional<QList<QString>> promoCodes;
    std::optional<bool> withoutCashback;
    std::optional<bool> userHasAuthRole;
    std::optional<QString> chequeId;
    bool operator==(const OrderDetail&) const = default;
};
TOVIX_LEGACY_VALUE(OrderDetail, id, orderId, customerId, customer, userId, user, cashboxName, cashboxId, cashboxHistoryId,
                   shiftId, shopId, shop, totalPrice, discountValue, discountUnit, hasDiscount, totalProductsMeasurementValue,
                   totalSetsMeasurementValue, totalServicesMeasurementValue, totalReturnedMeasurementValue, versionNumber,
                   comment, createdAt, orderItems, orderPayments, withCashback, returnedCashback, loyaltyBalanceIncome,
                   loyaltyBalanceOutcome, loyaltyPayment, notLoyaltyPayment, giftCardPayment, isAuthorized, hasCertificate,
                   hasVoucher, promoCodes, withoutCashback, userHasAuthRole, chequeId)

struct IsarOrder {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderStatus;
    std::optional<OrderDetail> orderDetail;
    std::optional<QString> orderType;
    std::optional<QString> createdAt;
    std::optional<QString> createdAtUtc;
    std::optional<QString> futureTime;
    std::optional<Debt> debt;
    std::optional<Debt> parentOrderDebt;
    std::optional<bool> deleted;
    std::optional<double> webkassaLogQty;
    std::optional<double> eposLogQty;
    std::optional<QString> finishedAt;
    std::optional<QString> displayFinishedAt;
    std::optional<QString> soldAt;
    std::optional<QString> soldAtUtc;
    std::optional<QString> displaySoldAt;
    std::optional<QString> parkStatus;
    std::optional<bool> exchangeDisabled;
    std::optional<bool> isPaid;
    std::optional<QString> syncStatus;
    std::optional<QString> deleteStatus;
    std::optional<QString> editStatus;
    std::optional<QString> syncError;
    std::optional<QString> errorType;
    std::optional<bool> forceEdit;
    std::optional<SkipFieldsValidation> skipFields;
    std::optional<QList<IsarDebtPayment>> debtPayments;
    std::optional<EposInfo> eposInfo;

    // The object id: the hash of the text id, of the empty text when there is none.
    qint64 isarId() const { return fastHash(id.value_or(QString())); }
    bool operator==(const IsarOrder&) const = default;
};
TOVIX_LEGACY_VALUE(IsarOrder, id, parentId, companyId, orderNumber, orderStatus, orderDetail, orderType, createdAt,
                   createdAtUtc, futureTime, debt, parentOrderDebt, deleted, webkassaLogQty, eposLogQty, finishedAt,
                   displayFinishedAt, soldAt, soldAtUtc, displaySoldAt, parkStatus, exchangeDisabled, isPaid, syncStatus,
                   deleteStatus, editStatus, syncError, errorType, forceEdit, skipFields, debtPayments, eposInfo)

// The conditions the migration puts on orders: whole texts, case-sensitive; an absent value
// meets only the is-null condition.
namespace IsarOrderQueryFilter {
inline LegacyFilter companyIdEqualTo(const QString& value) { return LegacyFilter::equalTo("companyId", value); }
inline LegacyFilter syncStatusEqualTo(const QString& value) { return LegacyFilter::equalTo("syncStatus", value); }
inline LegacyFilter editStatusEqualTo(const QString& value) { return LegacyFilter::equalTo("editStatus", value); }
inline LegacyFilter deleteStatusEqualTo(const QString& value) { return LegacyFilter::equalTo("deleteStatus", value); }
inline LegacyFilter errorTypeIsNull() { return LegacyFilter::isNull("errorType"); }
inline LegacyFilter errorTypeEqualTo(const QString& value) { return LegacyFilter::equalTo("errorType", value); }
}  // namespace IsarOrderQueryFilter

// The open store's order collection.
inline LegacyCollection<IsarOrder> isarOrders(LegacyObjectStore& store) { return LegacyCollection<IsarOrder>(store); }

}  // namespace tovix::legacy

TOVIX_VALUE_EXTERN(tovix::legacy::IsarOrder);
