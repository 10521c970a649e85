#pragma once

// One whole stored order as an immutable value: the header, the local and sync bookkeeping,
// the body with its lines and payments, the debts, skip lists and fiscal data. A change is a
// new value (copy, then set fields).

#include "core/database_sqlite/models/order_line_records.h"

namespace tovix {

struct OrderItemRecord {
    OptText id;
    std::optional<QList<OrderSellersRecord>> sellers;
    std::optional<OrderProductRecord> product;
    OptText productId;
    OptText productTypeId;
    OptText productVariantId;
    OptText name;
    OptText sku;
    OptText barcode;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<double> totalPrice;
    std::optional<double> price;
    std::optional<double> salePrice;
    std::optional<double> roundingPrice;
    OptText discountUnit;
    std::optional<double> discountAmount;
    std::optional<double> discountPercent;
    std::optional<double> discountValue;
    std::optional<double> measurementValue;
    std::optional<double> returnedMeasurementValue;
    OptText measurementType;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isReturned;
    std::optional<bool> hasManualDiscount;
    OptText promoId;
    std::optional<bool> usedWholesalePrice;
    std::optional<qint64> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    OptTexts markingCodes;
    std::optional<QList<OrderMarkingCodeInfoRecord>> markingCodeInfos;
    bool operator==(const OrderItemRecord& other) const;
};
TOVIX_VALUE(OrderItemRecord, id, sellers, product, productId, productTypeId, productVariantId, name, sku, barcode, retailPrice, supplyPrice, totalPrice, price, salePrice, roundingPrice, discountUnit, discountAmount, discountPercent, discountValue, measurementValue, returnedMeasurementValue, measurementType, sequenceNumber, isReturned, hasManualDiscount, promoId, usedWholesalePrice, returnDaysWithDiscount, freePrice, markingCodes, markingCodeInfos)
inline bool OrderItemRecord::operator==(const OrderItemRecord& other) const { return decimalAwareEquals(*this, other); }

struct OrderDetailRecord {
    OptText id;
    OptText orderId;
    OptText customerId;
    std::optional<OrderCustomerRecord> customer;
    OptText userId;
    std::optional<OrderUserRecord> user;
    OptText cashboxName;
    OptText cashboxId;
    OptText cashboxHistoryId;
    std::optional<qint64> shiftId;
    OptText shopId;
    std::optional<OrderShopRecord> shop;
    std::optional<double> totalPrice;
    std::optional<double> discountValue;
    OptText discountUnit;
    std::optional<bool> hasDiscount;
    std::optional<double> totalProductsMeasurementValue;
    std::optional<double> totalSetsMeasurementValue;
    std::optional<double> totalServicesMeasurementValue;
    std::optional<double> totalReturnedMeasurementValue;
    std::optional<qint64> versionNumber;
    OptText comment;
    OptText createdAt;
    std::optional<QList<OrderItemRecord>> orderItems;
    std::optional<QList<OrderPaymentRecord>> orderPayments;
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
    OptTexts promoCodes;
    std::optional<bool> withoutCashback;
    std::optional<bool> userHasAuthRole;
    OptText chequeId;
    bool operator==(const OrderDetailRecord& other) const;
};
TOVIX_VALUE(OrderDetailRecord, id, orderId, customerId, customer, userId, user, cashboxName, cashboxId, cashboxHistoryId, shiftId, shopId, shop, totalPrice, discountValue, discountUnit, hasDiscount, totalProductsMeasurementValue, totalSetsMeasurementValue, totalServicesMeasurementValue, totalReturnedMeasurementValue, versionNumber, comment, createdAt, orderItems, orderPayments, withCashback, returnedCashback, loyaltyBalanceIncome, loyaltyBalanceOutcome, loyaltyPayment, notLoyaltyPayment, giftCardPayment, isAuthorized, hasCertificate, hasVoucher, promoCodes, withoutCashback, userHasAuthRole, chequeId)
inline bool OrderDetailRecord::operator==(const OrderDetailRecord& other) const { return decimalAwareEquals(*this, other); }

struct OrderSnapshot {
    OptText id;
    std::optional<qint64> serverConfirmedAtMs;
    bool createdOffline = false;
    qint64 localRevision = 0;
    OptText parentId;
    OptText companyId;
    OptText orderNumber;
    OptText orderStatus;
    std::optional<OrderDetailRecord> orderDetail;
    OptText orderType;
    OptText createdAt;
    OptText createdAtUtc;
    OptText futureTime;
    std::optional<OrderDebtRecord> debt;
    std::optional<OrderDebtRecord> parentOrderDebt;
    std::optional<bool> deleted;
    std::optional<double> webkassaLogQty;
    std::optional<double> eposLogQty;
    OptText finishedAt;
    OptText displayFinishedAt;
    OptText soldAt;
    OptText soldAtUtc;
    OptText displaySoldAt;
    OptText parkStatus;
    std::optional<bool> exchangeDisabled;
    std::optional<bool> isPaid;
    OptText syncError;
    OptText errorType;
    std::optional<bool> forceEdit;
    std::optional<OrderSkipFieldsRecord> skipFields;
    std::optional<QList<OrderDebtPaymentRecord>> debtPayments;
    std::optional<OrderEposInfoRecord> eposInfo;
    bool operator==(const OrderSnapshot& other) const;

    // The order with every line rewritten by `fn`; the same value when it has no line list.
    template <class F>
    OrderSnapshot mapItems(F&& fn) const {
        if (!orderDetail || !orderDetail->orderItems) return *this;
        OrderSnapshot out = *this;
        QList<OrderItemRecord> items;
        items.reserve(orderDetail->orderItems->size());
        for (const auto& item : *orderDetail->orderItems) items.push_back(fn(item));
        out.orderDetail->orderItems = std::move(items);
        return out;
    }
};
TOVIX_VALUE(OrderSnapshot, id, serverConfirmedAtMs, createdOffline, localRevision, parentId, companyId, orderNumber, orderStatus, orderDetail, orderType, createdAt, createdAtUtc, futureTime, debt, parentOrderDebt, deleted, webkassaLogQty, eposLogQty, finishedAt, displayFinishedAt, soldAt, soldAtUtc, displaySoldAt, parkStatus, exchangeDisabled, isPaid, syncError, errorType, forceEdit, skipFields, debtPayments, eposInfo)
inline bool OrderSnapshot::operator==(const OrderSnapshot& other) const { return decimalAwareEquals(*this, other); }

}  // namespace tovix
