#pragma once

#include "core/value/value.h"
#include "shared/domain/entities/debt_entity.h"
#include "shared/domain/entities/epos_info_entity.h"
#include "shared/domain/entities/order_customer_entity.h"
#include "shared/domain/entities/order_item_entity.h"
#include "shared/domain/entities/order_payment_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/entities/user_entity.h"
#include "shared/domain/models/debt_payment.h"
#include "shared/domain/models/skip_fields_entity.h"

namespace tovix {

struct OrderEntity;

// One sync error that the server reported for an order. `webOrder` is the server's current
// version of the order when the message is "order is updated in online".
struct ErrorEntity {
    Json data;  // as decoded from the server; null when absent
    std::optional<QString> message;
    std::optional<Boxed<OrderEntity>> webOrder;

    // Maps in `data` compare by their entries whatever the key order.
    bool operator==(const ErrorEntity& other) const;
};

// The body of an order: people, till, shop, totals, discount, loyalty figures, lines, payments.
struct OrderDetailEntity {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> customerId;
    std::optional<OrderCustomerEntity> customer;
    std::optional<QString> userId;
    std::optional<UserEntity> user;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxName;
    std::optional<QString> cashboxHistoryId;
    std::optional<QString> chequeId;
    std::optional<QString> shopId;
    std::optional<qint64> shiftId;
    std::optional<ShopEntity> shop;
    std::optional<double> totalPrice;
    std::optional<double> discountValue;
    std::optional<QString> discountUnit;  // "PERCENTAGE" or "CURRENCY"
    std::optional<bool> hasDiscount;
    std::optional<double> totalProductsMeasurementValue;
    std::optional<double> totalSetsMeasurementValue;
    std::optional<double> totalServicesMeasurementValue;
    std::optional<double> totalReturnedMeasurementValue;
    std::optional<qint64> versionNumber;
    std::optional<QString> comment;
    std::optional<QString> createdAt;
    std::optional<QList<OrderItemEntity>> orderItems;
    std::optional<QList<OrderPaymentEntity>> orderPayments;
    std::optional<QList<QString>> promoCodes;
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
    std::optional<bool> withoutCashback;
    std::optional<bool> userHasAuthRole;

    bool operator==(const OrderDetailEntity&) const = default;
};
TOVIX_VALUE(OrderDetailEntity, id, orderId, customerId, customer, userId, user, cashboxId, cashboxName, cashboxHistoryId,
            chequeId, shopId, shiftId, shop, totalPrice, discountValue, discountUnit, hasDiscount,
            totalProductsMeasurementValue, totalSetsMeasurementValue, totalServicesMeasurementValue,
            totalReturnedMeasurementValue, versionNumber, comment, createdAt, orderItems, orderPayments, promoCodes,
            withCashback, returnedCashback, loyaltyBalanceIncome, loyaltyBalanceOutcome, loyaltyPayment,
            notLoyaltyPayment, giftCardPayment, isAuthorized, hasCertificate, hasVoucher, withoutCashback,
            userHasAuthRole)

// The read model of an order once it exists: header, body and sync bookkeeping.
struct OrderEntity {
    std::optional<QString> id;
    std::optional<QString> parentId;  // for a return, the order whose goods it takes back
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderStatus;
    std::optional<OrderDetailEntity> orderDetail;
    std::optional<QString> orderType;  // "SALE", "RETURN", "EXCHANGE", ...
    std::optional<QString> createdAt;
    std::optional<QString> createdAtUtc;
    std::optional<QString> futureTime;
    std::optional<DebtEntity> debt;
    std::optional<DebtEntity> parentOrderDebt;
    std::optional<bool> deleted;
    std::optional<double> webkassaLogQty;
    std::optional<double> eposLogQty;
    std::optional<QString> finishedAt;
    std::optional<QString> displayFinishedAt;
    std::optional<QString> soldAt;
    std::optional<QString> soldAtUtc;
    std::optional<QString> displaySoldAt;
    std::optional<QString> parkStatus;  // "active", "completed", "expired"
    std::optional<bool> exchangeDisabled;
    std::optional<bool> isPaid;
    std::optional<qint64> serverConfirmedAtMs;
    bool createdOffline = false;
    int localRevision = 0;
    std::optional<QString> errorType;
    std::optional<bool> forceEdit;
    std::optional<QList<ErrorEntity>> errors;
    Identity<SkipFieldsEntity> skipFields;
    std::optional<QList<Identity<DebtPayment>>> debtPayments;
    std::optional<EposInfoEntity> eposInfo;

    bool operator==(const OrderEntity&) const = default;
};
TOVIX_VALUE(OrderEntity, id, parentId, companyId, orderNumber, orderStatus, orderDetail, orderType, createdAt, createdAtUtc,
            futureTime, debt, parentOrderDebt, deleted, webkassaLogQty, eposLogQty, finishedAt, displayFinishedAt, soldAt,
            soldAtUtc, displaySoldAt, parkStatus, exchangeDisabled, isPaid, serverConfirmedAtMs, createdOffline,
            localRevision, errorType, forceEdit, errors, skipFields, debtPayments, eposInfo)

TOVIX_VALUE(ErrorEntity, data, message, webOrder)

inline bool ErrorEntity::operator==(const ErrorEntity& other) const {
    return valueEquals(*this, other);
}

}  // namespace tovix
