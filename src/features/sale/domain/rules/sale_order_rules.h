#pragma once

// The rules of the sale order as a whole: its number, its times, a new sale, the rewrite of
// the stored order from a sale entity, and a return built from the lines of a paid order.

#include "core/database_sqlite/models/order_snapshot.h"
#include "features/sale/domain/entities/sale_entities.h"
#include "shared/domain/entities/order_item_entity.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

namespace tovix::sale {

using NewId = std::function<QString()>;

inline const QString kUserNotFoundError = QStringLiteral("user not found");

// ---- numbering ----

// The prefix and the digits of n + 1 above 999999999, else of n + 1000000001.
QString orderNumberFor(const QString& prefix, qint64 sequence);

// A stored order holding a new number is deleted only when it is an empty cart: explicitly
// unpaid, not parked, without lines, without an outbound operation and not set aside for a
// missing user. Anything else keeps the number it holds.
bool isRemovableNumberHolder(const OrderSnapshot& order, bool hasOutboundOperation);

// ---- times ----

// The shop's wall-clock time and the UTC time of a sale, "yyyy-MM-dd HH:mm:ss".
struct SaleTimes {
    QString shopTime;
    QString utcTime;
    bool operator==(const SaleTimes&) const = default;
};

// The time of a new order: the device time shifted to the shop's zone ("timeZone"; none
// stored: the device time), and as UTC the device's UTC clock plus the server's difference
// when one is stored.
SaleTimes creationTimes(const QDateTime& nowUtc, int deviceOffsetSeconds, const QString& timeZone,
                        std::optional<qint64> serverUtcDifferenceSeconds);
// The time of a rewrite or a return: the shop time as above, its UTC the shop time less the
// shop's offset.
SaleTimes rewriteTimes(const QDateTime& nowUtc, int deviceOffsetSeconds, const QString& timeZone);

// ---- a new sale ----

struct NewSaleOrder {
    QString id;
    QString number;
    QString companyId;
    QString userId;
    std::optional<QString> userFirstName;
    std::optional<QString> userLastName;
    QString cashboxId;
    QString cashboxHistoryId;
    QString shopId;
    std::optional<QString> shopName;
    SaleTimes times;
};
OrderSnapshot newSaleOrder(const NewSaleOrder& order);

// ---- the rewrite from a sale entity ----

// The seller list of a rewritten line: the line's seller, else the order's user.
QList<OrderSellersRecord> resolveOrderItemSellers(const SaleOrderItemEntity& line, const std::optional<OrderUserRecord>& user,
                                                  const QString& userId, const NewId& newId);

// Stored line ids by product id, reused in stored order by the rewritten lines of a sale.
using ReusableLineIds = QHash<QString, QStringList>;
ReusableLineIds reusableLineIds(const OrderSnapshot& stored);

OrderItemRecord toOrderItemRecord(const SaleOrderItemEntity& line, const QString& entityOrderType, ReusableLineIds& reusable,
                                  const std::optional<OrderUserRecord>& user, const QString& userId, const NewId& newId);

struct OrderRewrite {
    QString cashboxHistoryId;
    QString cashboxId;
    std::optional<QString> cashboxName;
    QList<SaleOrderItemEntity> lines;
    QString shopId;
    std::optional<QString> shopName;
    QString settingsUserId;
    SaleTimes times;
};
OrderSnapshot rewriteOrder(const OrderSnapshot& stored, const SaleOrderEntity& entity, const OrderRewrite& rewrite, const NewId& newId);

// ---- returns ----

struct ReturnOrderRequest {
    QString id;
    QString parentId;
    std::optional<QString> parentNumber;
    QString cashboxId;
    QString cashboxHistoryId;  // the shift the return is made in, as a sale's
    QString shopId;
    std::optional<QString> shopName;
    std::optional<QString> userId;
    std::optional<QString> userFirstName;
    std::optional<QString> userLastName;
    // The sale's customer: the refund is theirs.
    std::optional<QString> customerId;
    std::optional<OrderCustomerRecord> customer;
    QList<OrderItemEntity> soldLines;
    QHash<QString, QStringList> labels;  // marking codes by product id
    SaleTimes times;
};
OrderSnapshot buildReturnOrder(const ReturnOrderRequest& request, const NewId& newId);

// The stored lines with a returned quantity above 0, as order lines for the return screens;
// `afterQuantityChange` gives the narrower form handed back after a returned quantity changed.
QList<OrderItemEntity> returnLinesOf(const OrderSnapshot& order, bool afterQuantityChange);

// The part of a return's refund that went against the customer's debt (0 or above).
double returnedDebtAmountOfOrder(const OrderSnapshot& order);

}  // namespace tovix::sale
