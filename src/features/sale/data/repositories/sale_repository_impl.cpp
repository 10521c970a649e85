/*
 * Carries out order, line, discount, customer, seller and return operations by handing them to a
 * SaleDbClient and turning what it returns into the sale screen's entities. Most writes take one
 * path: start the client call, await the OrderSnapshot, then build the entity with
 * parseOrderResponse, passing on the caller's available quantities where the method uses them.
 * Order creation, returns and the customer lookup fill their results field by field instead.
 * Nothing about an order is kept between calls, so callers take the new state from the entity
 * handed back. Exceptions are not caught here and reach whoever awaits the task.
 */
#include "features/sale/data/repositories/sale_repository_impl.h"

#include "features/sale/data/datasources/sale_db_client.h"
#include "features/sale/domain/rules/discount_limit_policy.h"
#include "features/sale/domain/rules/sale_order_rules.h"

namespace tovix::sale {

SaleRepositoryImpl::SaleRepositoryImpl(std::shared_ptr<SaleDbClient> db) : db_(std::move(db)) {}

// Only the id, number and type come back filled. The other fields of the entity keep their
// defaults, so a caller must not read lines or totals from this result.
QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::createOrder(QString cashboxId, QString cashboxHistoryId, QString shopId) {
    auto creating = db_->createOrder(cashboxId, cashboxHistoryId, shopId);
    // QCoro::Task can be moved but not copied, hence the std::move on the named task here and in
    // the methods below. The task is spent afterwards and must not be awaited a second time.
    const CreatedOrder created = co_await std::move(creating);
    SaleOrderEntity out;
    out.orderId = created.orderId;
    out.orderNumber = created.orderNumber;
    out.orderType = created.orderType;
    co_return out;
}

QCoro::Task<bool> SaleRepositoryImpl::orderExists(QString orderId) {
    // An empty id is answered without touching the database, so a screen that has no order yet can
    // ask freely.
    if (orderId.isEmpty()) co_return false;
    auto reading = db_->getOrder(orderId);
    const auto order = co_await std::move(reading);
    // A deleted order is gone for the sale screen: it is not written into again.
    co_return order.has_value() && order->deleted != true;
}

// False covers three cases: an empty id, an order that was not found and one that is not paid.
// Unlike orderExists, the deleted flag plays no part in the answer.
QCoro::Task<bool> SaleRepositoryImpl::orderPaid(QString orderId) {
    if (orderId.isEmpty()) co_return false;
    auto reading = db_->getOrder(orderId);
    const auto order = co_await std::move(reading);
    co_return order.has_value() && order->isPaid == true;
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::updateOrder(SaleOrderEntity entity, QString cashboxHistoryId, QString cashboxId,
                                                             std::optional<QString> cashboxName, QList<SaleOrderItemEntity> lines,
                                                             QString shopId, std::optional<QString> shopName) {
    auto writing = db_->updateOrder(entity, cashboxHistoryId, cashboxId, cashboxName, lines, shopId, shopName);
    const OrderSnapshot written = co_await std::move(writing);
    // No available quantities are at hand in this method, so the order is parsed without them;
    // clearItems does the same.
    co_return parseOrderResponse(written, std::nullopt);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::addItem(bool allowNegativeBalance, QStringList markingCodes, double quantity, QString orderId,
                                                         std::optional<double> price, AvailableQuantities availableQuantities,
                                                         QString productId, QString sellerId, bool freePrice, bool wholesale) {
    // The client takes its arguments in another order than this method: price comes before the ids
    // and quantity after them. The single seller is wrapped in a list of exactly one entry.
    auto writing = db_->addItem(allowNegativeBalance, markingCodes, price, orderId, productId, QStringList{sellerId}, quantity, freePrice,
                                wholesale);
    const OrderSnapshot written = co_await std::move(writing);
    co_return parseOrderResponse(written, availableQuantities);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::clearItems(QString orderId) {
    auto writing = db_->clearItems(orderId);
    const OrderSnapshot written = co_await std::move(writing);
    co_return parseOrderResponse(written, std::nullopt);
}

QCoro::Task<void> SaleRepositoryImpl::createPostpone(std::optional<QString> comment, QString orderId, QString futureTime) {
    // The client wants the order id first and the comment last, the reverse of this method's
    // parameters. Order id and time are both strings, so the compiler would not notice if they
    // were swapped.
    auto parking = db_->createPostpone(orderId, futureTime, comment);
    co_await std::move(parking);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setDiscount(QString discountUnit, double discountValue, QString orderId,
                                                             AvailableQuantities availableQuantities, QString productId) {
    // The check has to stay ahead of the client call: if it throws, no write has been started and
    // the exception surfaces when the caller awaits this task.
    requireValidDiscountInput(discountValueKindOf(discountUnit), discountValue);
    auto writing = db_->setDiscount(discountUnit, discountValue, orderId, productId);
    const OrderSnapshot written = co_await std::move(writing);
    co_return parseOrderResponse(written, availableQuantities);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setTotalDiscount(QString discountUnit, double discountValue, bool isDiscountApplied,
                                                                  QString orderId, AvailableQuantities availableQuantities, bool isUserEntered) {
    // Unit and value are checked only when a discount is being applied. With isDiscountApplied
    // false they go through unchecked, so whatever value is left in the input cannot block the
    // call.
    if (isDiscountApplied) requireValidDiscountInput(discountValueKindOf(discountUnit), discountValue);
    // Two booleans of different meaning are passed here, with the order id between them. Keep
    // their positions: swapping them would still compile.
    auto writing = db_->setTotalDiscount(discountUnit, isDiscountApplied, orderId, isUserEntered, discountValue);
    const OrderSnapshot written = co_await std::move(writing);
    co_return parseOrderResponse(written, availableQuantities);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::clearOrderTotalDiscount(QString orderId, AvailableQuantities availableQuantities) {
    auto writing = db_->clearOrderTotalDiscount(orderId);
    const OrderSnapshot written = co_await std::move(writing);
    co_return parseOrderResponse(written, availableQuantities);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setCustomer(QString customerId, QString orderId, AvailableQuantities availableQuantities) {
    // The client takes the order id first, while this method takes the customer id first. Both are
    // QString, so a mix-up compiles silently.
    auto writing = db_->setCustomer(orderId, customerId);
    const OrderSnapshot written = co_await std::move(writing);
    co_return parseOrderResponse(written, availableQuantities);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::removeCustomer(QString orderId, AvailableQuantities availableQuantities) {
    auto writing = db_->removeCustomer(orderId);
    const OrderSnapshot written = co_await std::move(writing);
    co_return parseOrderResponse(written, availableQuantities);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::changeSeller(QString newSellerId, QString oldSellerId, QString orderId,
                                                              AvailableQuantities availableQuantities) {
    // The map keys tell the client which seller is replaced and which one takes over. The
    // parameters come with the new seller first, so match them by key and not by position.
    QHash<QString, QString> sellers{{QStringLiteral("old_seller_id"), oldSellerId}, {QStringLiteral("seller_id"), newSellerId}};
    auto writing = db_->changeSeller(orderId, sellers);
    const OrderSnapshot written = co_await std::move(writing);
    co_return parseOrderResponse(written, availableQuantities);
}

// An unknown customer is not an error: the result is then a default-built entity, and the caller
// has to look at its contents to tell the two cases apart.
QCoro::Task<CustomerEntity> SaleRepositoryImpl::getCustomer(QString customerId) {
    auto reading = db_->getCustomer(customerId);
    const auto found = co_await std::move(reading);
    CustomerEntity out;
    if (found) {
        out.id = found->id;
        out.firstName = found->firstName;
        out.lastName = found->lastName;
        out.phoneNumbers = found->phoneNumbers;
        // A customer without a stored balance keeps the entity's default here; no zero is made up
        // for it.
        if (found->balance) out.balance = Number(*found->balance);
        out.loyaltyProgramLevelId = found->loyaltyProgramLevelId;
    }
    co_return out;
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::addPromoCode(QString, AvailableQuantities) {
    auto failing = db_->addPromoCode();
    co_await std::move(failing);
    co_return SaleOrderEntity{};
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::deletePromoCode(QString, AvailableQuantities) {
    auto failing = db_->addPromoCode();
    co_await std::move(failing);
    co_return SaleOrderEntity{};
}

QCoro::Task<void> SaleRepositoryImpl::searchGiftCard() {
    auto failing = db_->searchGiftCard();
    co_await std::move(failing);
}

QCoro::Task<void> SaleRepositoryImpl::removeGiftCard(qint64) {
    auto failing = db_->removeGiftCard();
    co_await std::move(failing);
}

QCoro::Task<ReturnOrderResult> SaleRepositoryImpl::returnOrder(QString cashboxId, QList<OrderItemEntity> returnItems,
                                                               QHash<QString, QStringList> labels, QString parentOrderId, QString shopId) {
    auto writing = db_->returnOrder(cashboxId, labels, parentOrderId, returnItems, shopId);
    const OrderSnapshot written = co_await std::move(writing);
    // The order part carries only the id, number and type of the written return; the lines travel
    // separately in returnItems. returnLinesOf is called with false here but with true in
    // putReturnItem, so the two calls are not interchangeable.
    ReturnOrderResult out;
    out.order.orderId = written.id;
    out.order.orderNumber = written.orderNumber;
    out.order.orderType = written.orderType;
    out.returnItems = returnLinesOf(written, false);
    co_return out;
}

QCoro::Task<ReturnItemsResult> SaleRepositoryImpl::putReturnItem(std::optional<double> amount, QString orderId, QString productId) {
    auto writing = db_->putOrderItem(orderId, productId, amount);
    const OrderSnapshot written = co_await std::move(writing);
    ReturnItemsResult out;
    out.returnItems = returnLinesOf(written, true);
    // The total is copied only if the snapshot has an order detail; otherwise totalPrice keeps its
    // default.
    if (written.orderDetail) out.totalPrice = written.orderDetail->totalPrice;
    co_return out;
}

QCoro::Task<double> SaleRepositoryImpl::getReturnedDebtAmount(QString parentOrderId) {
    auto reading = db_->getReturnedDebtAmount(parentOrderId);
    co_return co_await std::move(reading);
}

}  // namespace tovix::sale
