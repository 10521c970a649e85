#pragma once

// What the sale controllers ask of the open sale's store. Every write answers the order as it
// is stored afterwards, mapped to the sale entity with the caller's available quantities.

#include "features/sale/data/mappers/sale_order_mapper.h"
#include "features/sale/domain/entities/sale_entities.h"
#include "shared/domain/entities/order_item_entity.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>

#include <optional>

namespace tovix::sale {

// A new return order and its lines.
struct ReturnOrderResult {
    SaleOrderEntity order;
    QList<OrderItemEntity> returnItems;
};

// The return lines after a returned quantity changed, and the order's stored total.
struct ReturnItemsResult {
    QList<OrderItemEntity> returnItems;
    std::optional<double> totalPrice;
};

class SaleRepository {
public:
    virtual ~SaleRepository() = default;

    virtual QCoro::Task<SaleOrderEntity> createOrder(QString cashboxId, QString cashboxHistoryId, QString shopId) = 0;
    virtual QCoro::Task<bool> orderExists(QString orderId) = 0;
    // The order was paid: a payment the start completed after a cut leaves its cheque behind.
    virtual QCoro::Task<bool> orderPaid(QString orderId) {
        Q_UNUSED(orderId);
        co_return false;
    }
    virtual QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity entity, QString cashboxHistoryId, QString cashboxId,
                                                     std::optional<QString> cashboxName, QList<SaleOrderItemEntity> lines, QString shopId,
                                                     std::optional<QString> shopName) = 0;

    virtual QCoro::Task<SaleOrderEntity> addItem(bool allowNegativeBalance, QStringList markingCodes, double quantity, QString orderId,
                                                 std::optional<double> price, AvailableQuantities availableQuantities, QString productId,
                                                 QString sellerId, bool freePrice, bool wholesale) = 0;
    virtual QCoro::Task<SaleOrderEntity> clearItems(QString orderId) = 0;

    virtual QCoro::Task<void> createPostpone(std::optional<QString> comment, QString orderId, QString futureTime) = 0;

    // Refuse a negative value, or a percent above 100, with DiscountInputException.
    virtual QCoro::Task<SaleOrderEntity> setDiscount(QString discountUnit, double discountValue, QString orderId,
                                                     AvailableQuantities availableQuantities, QString productId) = 0;
    virtual QCoro::Task<SaleOrderEntity> setTotalDiscount(QString discountUnit, double discountValue, bool isDiscountApplied, QString orderId,
                                                          AvailableQuantities availableQuantities, bool isUserEntered) = 0;
    virtual QCoro::Task<SaleOrderEntity> clearOrderTotalDiscount(QString orderId, AvailableQuantities availableQuantities) = 0;

    virtual QCoro::Task<SaleOrderEntity> setCustomer(QString customerId, QString orderId, AvailableQuantities availableQuantities) = 0;
    virtual QCoro::Task<SaleOrderEntity> removeCustomer(QString orderId, AvailableQuantities availableQuantities) = 0;
    virtual QCoro::Task<SaleOrderEntity> changeSeller(QString newSellerId, QString oldSellerId, QString orderId,
                                                      AvailableQuantities availableQuantities) = 0;
    virtual QCoro::Task<CustomerEntity> getCustomer(QString customerId) = 0;
    // Always fail: the local store keeps no promo codes or gift cards.
    virtual QCoro::Task<SaleOrderEntity> addPromoCode(QString code, AvailableQuantities availableQuantities) = 0;
    virtual QCoro::Task<SaleOrderEntity> deletePromoCode(QString code, AvailableQuantities availableQuantities) = 0;
    virtual QCoro::Task<void> searchGiftCard() = 0;
    virtual QCoro::Task<void> removeGiftCard(qint64 giftCardId) = 0;

    virtual QCoro::Task<ReturnOrderResult> returnOrder(QString cashboxId, QList<OrderItemEntity> returnItems,
                                                       QHash<QString, QStringList> labels, QString parentOrderId, QString shopId) = 0;
    virtual QCoro::Task<ReturnItemsResult> putReturnItem(std::optional<double> amount, QString orderId, QString productId) = 0;
    virtual QCoro::Task<double> getReturnedDebtAmount(QString parentOrderId) = 0;
};

}  // namespace tovix::sale
