#pragma once

// Every read and write of the open sale on the local stores: the stored order, the few
// catalogue, staff and settings values the sale needs. Writes read the order, change a copy
// and write it whole inside one transaction of the main database. Failures come back as
// DbException with the operation's prefix; a request above the stock as NotEnoughProduct.

#include "core/async/async.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/network/error/error_model.h"
#include "features/sale/domain/entities/sale_entities.h"
#include "shared/domain/entities/order_item_entity.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tovix {
class TovixSqliteDatabase;
class LocalStorage;
class OrderDao;
class CustomerDao;
}  // namespace tovix

namespace tovix::sale {

// The device clock; tests set their own.
class SaleClock {
public:
    virtual ~SaleClock() = default;
    virtual QDateTime nowUtc() const = 0;
    // The device's offset from UTC now, in seconds.
    virtual int utcOffsetSeconds() const = 0;
};

class SystemSaleClock : public SaleClock {
public:
    QDateTime nowUtc() const override;
    int utcOffsetSeconds() const override;
};

// "orderSequence" raised by one at a time, in call order: creation, parking and payment all
// step it through here so that no two of them read the same value.
class OrderSequence {
public:
    explicit OrderSequence(std::shared_ptr<LocalStorage> storage);
    // Stores the sequence plus 1 and answers the stored value.
    QCoro::Task<qint64> advance();
    qint64 current() const;

private:
    std::shared_ptr<LocalStorage> storage_;
    async::SequentialChain chain_;
};

// "not enough product": the request is above the shop's stock; `available` is the quantity
// as shown to the cashier (empty without a stock row, none when the product is not stored).
class NotEnoughProduct : public net::DbException {
public:
    explicit NotEnoughProduct(std::optional<QString> available);
    std::optional<QString> available;
};

// The order a change was meant for is not in the store (deleted, or never written).
class OrderGone : public net::DbException {
public:
    explicit OrderGone(QString message = QStringLiteral("order not found")) : DbException(std::move(message)) {}
};

struct CreatedOrder {
    QString orderId;
    QString orderNumber;
    QString orderType;
    bool operator==(const CreatedOrder&) const = default;
};

class SaleDbClient {
public:
    using NewId = std::function<QString()>;

    SaleDbClient(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> storage, std::shared_ptr<OrderSequence> sequence,
                 std::shared_ptr<SaleClock> clock, NewId newId = {});
    ~SaleDbClient();

    // ---- the order ----
    // One creation at a time: the second waits until the first has written its order.
    QCoro::Task<CreatedOrder> createOrder(QString cashboxId, QString cashboxHistoryId, QString shopId);
    QCoro::Task<void> checkForDrafts();
    // None when missing or unreadable.
    QCoro::Task<std::optional<OrderSnapshot>> getOrder(QString orderId);
    QCoro::Task<OrderSnapshot> updateOrder(SaleOrderEntity entity, QString cashboxHistoryId, QString cashboxId,
                                           std::optional<QString> cashboxName, QList<SaleOrderItemEntity> lines, QString shopId,
                                           std::optional<QString> shopName);

    // ---- cart lines ----
    QCoro::Task<OrderSnapshot> addItem(bool allowNegativeBalance, QStringList markingCodes, std::optional<double> price, QString orderId,
                                       QString productId, QStringList sellerIds, double quantity, bool freePrice, bool wholesale);
    QCoro::Task<OrderSnapshot> clearItems(QString orderId);
    QCoro::Task<OrderSnapshot> putOrderItem(QString orderId, QString productId, std::optional<double> returnedQuantity);

    // ---- parking ----
    QCoro::Task<void> createPostpone(QString orderId, QString futureTime, std::optional<QString> comment);

    // ---- discounts ----
    QCoro::Task<OrderSnapshot> setDiscount(QString discountUnit, double discountValue, QString orderId, QString productId);
    QCoro::Task<OrderSnapshot> setTotalDiscount(QString discountUnit, bool isDiscountApplied, QString orderId, bool isUserEntered,
                                                double discountValue);
    QCoro::Task<OrderSnapshot> clearOrderTotalDiscount(QString orderId);

    // ---- customer and sellers ----
    QCoro::Task<OrderSnapshot> setCustomer(QString orderId, QString customerId);
    QCoro::Task<OrderSnapshot> removeCustomer(QString orderId);
    // The map holds "old_seller_id" and "seller_id".
    QCoro::Task<OrderSnapshot> changeSeller(QString orderId, QHash<QString, QString> sellers);
    QCoro::Task<std::optional<CustomerSnapshot>> getCustomer(QString customerId);
    // The local store keeps no promo codes or gift cards: these always fail with "unimplemented".
    QCoro::Task<void> addPromoCode();
    QCoro::Task<void> searchGiftCard();
    QCoro::Task<void> removeGiftCard();

    // ---- returns ----
    QCoro::Task<OrderSnapshot> returnOrder(QString cashboxId, QHash<QString, QStringList> labels, QString parentOrderId,
                                           QList<OrderItemEntity> returnItems, QString shopId);
    QCoro::Task<double> getReturnedDebtAmount(QString parentOrderId);

private:
    QCoro::Task<QString> claimNumber();
    QCoro::Task<bool> numberIsFree(QString number, bool firstNumber);

    std::shared_ptr<TovixSqliteDatabase> db_;
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<OrderSequence> sequence_;
    std::shared_ptr<SaleClock> clock_;
    NewId newId_;
    std::unique_ptr<OrderDao> orders_;
    std::unique_ptr<CustomerDao> customers_;
    async::SequentialChain creation_;
};

}  // namespace tovix::sale
