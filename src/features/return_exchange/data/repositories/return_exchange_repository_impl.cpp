/*
 * Passes the return feature's reads on to the local store client and turns the stored snapshots
 * and rows it gets back into domain entities. The conversions are the ones of the order_single
 * feature, so a past order is shaped here as it is there. Nothing is caught or cached: an
 * exception of the client reaches the awaiting caller.
 */
#include "features/return_exchange/data/repositories/return_exchange_repository_impl.h"

#include "features/order_single/data/order_entity_mapping.h"
#include "features/order_single/data/order_repository_impl.h"

namespace tovix::return_exchange {

QCoro::Task<OrdersResponseEntity> ReturnExchangeRepositoryImpl::getOrders(ReturnSearchQuery query) {
    auto reading = client_->getOrders(std::move(query));
    const ReturnSearchPage page = co_await std::move(reading);
    OrdersResponseEntity out;
    out.count = page.count;
    // The entities keep the order and number of the page's snapshots, while `count` is passed on
    // as the client gave it.
    for (const auto& o : page.orders) out.orders.push_back(order_single::dbOrderToEntity(o, Json::object()));
    co_return out;
}

QCoro::Task<QString> ReturnExchangeRepositoryImpl::getOrderPrefix() { co_return client_->getOrderPrefix(); }

// Two reads in sequence: the stored order first, then the catalogue data laid over its lines. The
// empty snapshot of an order that is not stored takes the same path.
QCoro::Task<OrderEntity> ReturnExchangeRepositoryImpl::getOrder(QString orderId) {
    auto reading = client_->getOrder(orderId);
    OrderSnapshot order = co_await std::move(reading);
    auto refreshing = client_->withCatalogueData(std::move(order));
    order = co_await std::move(refreshing);
    co_return order_single::dbOrderToEntity(order, Json::object());
}

QCoro::Task<std::optional<CashboxEntity>> ReturnExchangeRepositoryImpl::getCashBox(QString cashboxId) {
    auto reading = client_->getCashbox(cashboxId);
    const auto snapshot = co_await std::move(reading);
    co_return order_single::cashboxEntityOf(snapshot);
}

QCoro::Task<CompanyEntity> ReturnExchangeRepositoryImpl::getCompany(QString companyId) {
    auto reading = client_->getCompany(companyId);
    const auto row = co_await std::move(reading);
    co_return order_single::companyEntityOf(row);
}

}  // namespace tovix::return_exchange
