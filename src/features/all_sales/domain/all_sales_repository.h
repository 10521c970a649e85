#pragma once

// What the sales history reads: the local orders of a selection, their statistics, the shown
// orders again after changes, the filter panel's lists, the user's permissions and the local
// order-number prefix. Never the server.

#include "core/database_sqlite/stream.h"
#include "features/all_sales/domain/all_sales_entities.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/entities/user_entity.h"
#include "shared/domain/models/orders_stats_entity.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tovix::all_sales {

class AllSalesRepository {
public:
    virtual ~AllSalesRepository() = default;

    virtual QCoro::Task<OrderByDateEntity> getOrdersByDate(AllSalesQuery query) = 0;
    // The number of orders the list of `query` holds (its page and limit left aside).
    virtual QCoro::Task<qint64> countOrders(AllSalesQuery query) = 0;
    virtual QCoro::Task<OrdersStatsEntity> getOrdersStats(AllSalesQuery query) = 0;
    // The orders named by `shownIds` (asked at every read) after each change of the order
    // tables; nothing before the first change.
    virtual Stream<QList<OrderEntity>> watchOrders(std::function<QStringList()> shownIds) = 0;
    virtual Stream<QList<ShopEntity>> watchShops() = 0;
    virtual Stream<QList<UserEntity>> getUsers() = 0;
    virtual Stream<QList<PaymentTypeEntity>> getCompanyPaymentTypes() = 0;
    virtual Stream<Permissions> getUserPermissions() = 0;
    virtual QCoro::Task<QString> getOrderPrefix() = 0;

    // The ids of every order the search of `query` finds, in its order, read at once, and those
    // orders whole by day: the export's reads. None: the search is read page by page instead.
    virtual QCoro::Task<std::optional<QStringList>> everyOrderId(AllSalesQuery) { co_return std::nullopt; }
    virtual QCoro::Task<OrderByDateEntity> ordersOf(QStringList) { co_return OrderByDateEntity{}; }
    // `stats` of `query` with the period report's goods per unit (reportSoldUnits,
    // reportReturnedUnits); as given where they cannot be read.
    virtual QCoro::Task<OrdersStatsEntity> withReportGoods(AllSalesQuery, OrdersStatsEntity stats) { co_return stats; }
};

}  // namespace tovix::all_sales
