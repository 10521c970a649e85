/*
 * Declares the SaleRepository implementation that works on the local database through one shared
 * SaleDbClient. Callers hold the domain interface and await the returned tasks; the implementation
 * passes each request to the client and maps the answer to domain types. The client is its only
 * state, so the order to work on is named by id in the calls that concern an existing one.
 */
#pragma once

#include "features/sale/domain/repositories/sale_repository.h"

#include <memory>

namespace tovix::sale {

// A forward declaration is enough for a shared_ptr member and keeps the client's header out of
// everything that includes this one. Code that calls the client must include its full definition.
class SaleDbClient;

class SaleRepositoryImpl : public SaleRepository {
public:
    // The client must not be null: the methods dereference it without a check.
    explicit SaleRepositoryImpl(std::shared_ptr<SaleDbClient> db);

    // Arguments are taken by value because these are coroutines: each keeps its own copies while
    // suspended, so the caller's variables may go away before the task ends. Reference parameters
    // would lose that.
    QCoro::Task<SaleOrderEntity> createOrder(QString cashboxId, QString cashboxHistoryId, QString shopId) override;
    QCoro::Task<bool> orderExists(QString orderId) override;
    QCoro::Task<bool> orderPaid(QString orderId) override;
    QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity entity, QString cashboxHistoryId, QString cashboxId,
                                             std::optional<QString> cashboxName, QList<SaleOrderItemEntity> lines, QString shopId,
                                             std::optional<QString> shopName) override;
    // Only the parsing of the result uses availableQuantities; the write does not receive it. The
    // same holds for the discount, customer and seller methods.
    QCoro::Task<SaleOrderEntity> addItem(bool allowNegativeBalance, QStringList markingCodes, double quantity, QString orderId,
                                         std::optional<double> price, AvailableQuantities availableQuantities, QString productId,
                                         QString sellerId, bool freePrice, bool wholesale) override;
    QCoro::Task<SaleOrderEntity> clearItems(QString orderId) override;
    QCoro::Task<void> createPostpone(std::optional<QString> comment, QString orderId, QString futureTime) override;
    QCoro::Task<SaleOrderEntity> setDiscount(QString discountUnit, double discountValue, QString orderId,
                                             AvailableQuantities availableQuantities, QString productId) override;
    QCoro::Task<SaleOrderEntity> setTotalDiscount(QString discountUnit, double discountValue, bool isDiscountApplied, QString orderId,
                                                  AvailableQuantities availableQuantities, bool isUserEntered) override;
    QCoro::Task<SaleOrderEntity> clearOrderTotalDiscount(QString orderId, AvailableQuantities availableQuantities) override;
    QCoro::Task<SaleOrderEntity> setCustomer(QString customerId, QString orderId, AvailableQuantities availableQuantities) override;
    QCoro::Task<SaleOrderEntity> removeCustomer(QString orderId, AvailableQuantities availableQuantities) override;
    QCoro::Task<SaleOrderEntity> changeSeller(QString newSellerId, QString oldSellerId, QString orderId,
                                              AvailableQuantities availableQuantities) override;
    QCoro::Task<CustomerEntity> getCustomer(QString customerId) override;
    QCoro::Task<SaleOrderEntity> addPromoCode(QString code, AvailableQuantities availableQuantities) override;
    QCoro::Task<SaleOrderEntity> deletePromoCode(QString code, AvailableQuantities availableQuantities) override;
    QCoro::Task<void> searchGiftCard() override;
    QCoro::Task<void> removeGiftCard(qint64 giftCardId) override;
    QCoro::Task<ReturnOrderResult> returnOrder(QString cashboxId, QList<OrderItemEntity> returnItems, QHash<QString, QStringList> labels,
                                               QString parentOrderId, QString shopId) override;
    // An empty amount is handed to the client as empty and is not turned into zero on the way.
    QCoro::Task<ReturnItemsResult> putReturnItem(std::optional<double> amount, QString orderId, QString productId) override;
    QCoro::Task<double> getReturnedDebtAmount(QString parentOrderId) override;

private:
    std::shared_ptr<SaleDbClient> db_;
};

}  // namespace tovix::sale
