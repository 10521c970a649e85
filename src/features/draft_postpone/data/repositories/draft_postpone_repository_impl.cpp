/*
 * Turns the snapshots of the local store into the entities the presentation layer works with, and
 * passes reads and deletions on to the database client. Opening one order is more than a read: its
 * lines are refreshed from the catalogue and stored before the order is handed back. A deletion
 * can run a hook before it reaches the store. Failures are not caught here, so they reach the
 * awaiting caller and the steps after the failing one do not run.
 */
#include "features/draft_postpone/data/repositories/draft_postpone_repository_impl.h"

#include "features/order_single/data/order_entity_mapping.h"

namespace tovix::draft_postpone {

namespace {
// The live stream, the list pages and the single read share this mapping, so an order has the same
// shape whichever way it was read.
OrderEntity parkedEntityOf(const OrderSnapshot& s) { return order_single::dbOrderToEntity(s, Json::object()); }
}  // namespace

// The mapping step captures nothing, so it does not depend on the lifetime of this object.
Stream<QList<OrderEntity>> DraftPostponeRepositoryImpl::watchOrders(std::function<QStringList()> pageIds) {
    return client_->watchOrders(std::move(pageIds)).map([](const QList<OrderSnapshot>& orders) {
        QList<OrderEntity> out;
        out.reserve(orders.size());
        for (const auto& o : orders) out.push_back(parkedEntityOf(o));
        return out;
    });
}

// The count travels beside the rows and may exceed them: with 25 matches and a limit of 10, page 3
// holds 5 orders while the pagination still needs 25.
QCoro::Task<OrdersResponseEntity> DraftPostponeRepositoryImpl::getOrders(DraftPostponeQuery query) {
    auto reading = client_->getOrders(std::move(query));
    const ParkedOrdersPage page = co_await std::move(reading);
    OrdersResponseEntity out;
    out.count = page.count;
    for (const auto& o : page.orders) out.orders.push_back(parkedEntityOf(o));
    co_return out;
}

QCoro::Task<OrderEntity> DraftPostponeRepositoryImpl::getOrder(QString orderId) {
    auto reading = client_->getOrder(orderId);
    std::optional<OrderSnapshot> order = co_await std::move(reading);
    // Leaving here keeps a missing order out of the refresh and the write below. The caller
    // recognises the result by its absent id.
    if (!order) co_return OrderEntity{};
    auto refreshing = client_->withCatalogueCustomFields(std::move(*order));
    const OrderSnapshot refreshed = co_await std::move(refreshing);
    // The write ends before the order is returned, so store and caller agree on the
    // characteristics. If it fails, the caller gets the error and no order.
    auto writing = client_->updateOrder(refreshed);
    co_await std::move(writing);
    co_return parkedEntityOf(refreshed);
}

QCoro::Task<CustomerEntity> DraftPostponeRepositoryImpl::getCustomer(QString customerId) {
    auto reading = client_->getCustomer(customerId);
    const CustomerSnapshot c = co_await std::move(reading);
    CustomerEntity e;
    e.id = c.id;
    e.firstName = c.firstName;
    e.lastName = c.lastName;
    e.phoneNumbers = c.phoneNumbers;
    // An absent balance stays absent, which keeps it apart from a balance of zero.
    if (c.balance) e.balance = Number(*c.balance);
    e.loyaltyProgramLevelId = c.loyaltyProgramLevelId;
    co_return e;
}

// The invoices go first: when their withdrawal throws, the order is still stored and the deletion
// can be tried again.
QCoro::Task<void> DraftPostponeRepositoryImpl::deleteOrder(QString orderId) {
    if (withdrawInvoices_) {
        auto withdrawing = withdrawInvoices_(orderId);
        co_await std::move(withdrawing);
    }
    auto deleting = client_->deleteOrder(orderId);
    co_await std::move(deleting);
}

}  // namespace tovix::draft_postpone
