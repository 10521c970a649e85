/*
 * Serves the sales history's reads by passing each one on to the database client in `client_`.
 * One-off reads are coroutines that await the client's task and return its answer as it came,
 * while the watched lists are client streams with a conversion from snapshots to entities mapped
 * over them. Permissions need no conversion, so their stream goes through as it is. Nothing is
 * cached here and errors are not caught, so a failed read reaches the caller.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/all_sales/data/all_sales_repository_impl.h"

#include "features/order_single/data/order_entity_mapping.h"
#include "shared/data/mappers/company_store_mappers.h"

namespace tovix::all_sales {

UserEntity salesUserOf(const UserSnapshot& s) {
    UserEntity u;
    u.id = s.id;
    // A missing part counts as empty and the trim removes the space it leaves: no first name and
    // last name "Ann" give " Ann", then "Ann"; with neither, the name is empty.
    u.name = (s.firstName.value_or(QString()) + QLatin1Char(' ') + s.lastName.value_or(QString())).trimmed();
    u.firstName = s.firstName;
    u.lastName = s.lastName;
    u.currentCashboxId = s.currentCashboxId.value_or(QString());
    u.currentShopId = s.currentShopId;
    u.companyId = s.companyId;
    u.imageUrl = s.imageUrl;
    return u;
}

PaymentTypeEntity salesPaymentTypeOf(const CompanyPaymentTypeSnapshot& t) {
    PaymentTypeEntity e;
    e.id = t.id;
    e.companyId = t.companyId;
    // `id` is the company's own entry and `paymentTypeId` the type it refers to; a snapshot
    // without that type leaves the entity's default.
    if (t.paymentType) e.paymentTypeId = t.paymentType->id;
    e.token = t.token;
    e.name = t.name;
    e.isCashPaymentType = t.isCashPaymentType;
    e.dontShowInMakePayment = t.dontShowInMakePayment;
    return e;
}

QCoro::Task<OrderByDateEntity> AllSalesRepositoryImpl::getOrdersByDate(AllSalesQuery query) {
    auto reading = client_->getOrders(std::move(query));
    co_return co_await std::move(reading);
}

QCoro::Task<qint64> AllSalesRepositoryImpl::countOrders(AllSalesQuery query) {
    auto counting = client_->countOrders(std::move(query));
    co_return co_await std::move(counting);
}

QCoro::Task<OrdersStatsEntity> AllSalesRepositoryImpl::getOrdersStats(AllSalesQuery query) {
    auto reading = client_->getOrdersStats(std::move(query));
    co_return co_await std::move(reading);
}

// The mapping runs on each list the client gives, keeping its length and order; `shownIds` is
// handed on uncalled, so the client decides when to ask it.
Stream<QList<OrderEntity>> AllSalesRepositoryImpl::watchOrders(std::function<QStringList()> shownIds) {
    return client_->watchOrders(std::move(shownIds)).map([](const QList<OrderSnapshot>& orders) {
        QList<OrderEntity> out;
        out.reserve(orders.size());
        for (const auto& o : orders) out.push_back(order_single::dbOrderToEntity(o, Json()));
        return out;
    });
}

Stream<QList<ShopEntity>> AllSalesRepositoryImpl::watchShops() {
    return client_->watchShops().map([](const QList<ShopSnapshot>& shops) {
        QList<ShopEntity> out;
        for (const auto& s : shops) out.push_back(ShopTableMapper::toEntity(s));
        return out;
    });
}

Stream<QList<UserEntity>> AllSalesRepositoryImpl::getUsers() {
    return client_->getUsers().map([](const QList<UserSnapshot>& users) {
        QList<UserEntity> out;
        for (const auto& u : users) out.push_back(salesUserOf(u));
        return out;
    });
}

Stream<QList<PaymentTypeEntity>> AllSalesRepositoryImpl::getCompanyPaymentTypes() {
    return client_->getCompanyPaymentTypes().map([](const QList<CompanyPaymentTypeSnapshot>& types) {
        QList<PaymentTypeEntity> out;
        for (const auto& t : types) out.push_back(salesPaymentTypeOf(t));
        return out;
    });
}

Stream<Permissions> AllSalesRepositoryImpl::getUserPermissions() { return client_->getUserPermissions(); }

QCoro::Task<OrdersStatsEntity> AllSalesRepositoryImpl::withReportGoods(AllSalesQuery query, OrdersStatsEntity stats) {
    auto reading = client_->withReportGoods(std::move(query), std::move(stats));
    co_return co_await std::move(reading);
}

// Overrides a default that answers none: an empty optional from the client goes through unchanged
// and tells the export to read page by page.
QCoro::Task<std::optional<QStringList>> AllSalesRepositoryImpl::everyOrderId(AllSalesQuery query) {
    auto reading = client_->everyOrderId(std::move(query));
    co_return co_await std::move(reading);
}

QCoro::Task<OrderByDateEntity> AllSalesRepositoryImpl::ordersOf(QStringList ids) {
    auto reading = client_->ordersOf(std::move(ids));
    co_return co_await std::move(reading);
}

QCoro::Task<QString> AllSalesRepositoryImpl::getOrderPrefix() {
    auto reading = client_->getOrderPrefix();
    co_return co_await std::move(reading);
}

}  // namespace tovix::all_sales
