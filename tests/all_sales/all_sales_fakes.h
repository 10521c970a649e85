#pragma once

// A sales history store whose answers the tests hold back and release, with streams they push.

#include "core/async/async.h"
#include "features/all_sales/presentation/all_sales_bloc.h"

#include <deque>

namespace tovix::all_sales::test {

// `held`, when set, is given to each listener while it subscribes, as a store whose read is
// answered before it was awaited gives its first value.
template <class T>
struct SalesPushStream {
    Listeners<T> listeners;
    std::optional<T> held;
    Stream<T> stream() {
        return Stream<T>([this](StreamHandlers<T> h) {
            if (held && h.onValue) h.onValue(*held);
            return listeners.subscribe(h.onValue);
        });
    }
};

// Answers held until released, so that the tests decide the order in which reads land.
class FakeSalesRepository final : public AllSalesRepository {
public:
    struct Pending {
        AllSalesQuery query;
        std::shared_ptr<std::optional<OrderByDateEntity>> answer = std::make_shared<std::optional<OrderByDateEntity>>();
        std::shared_ptr<bool> fail = std::make_shared<bool>(false);
    };

    QCoro::Task<OrderByDateEntity> getOrdersByDate(AllSalesQuery query) override {
        Pending p{query};
        lists.push_back(p);
        if (autoAnswer) co_return OrderByDateEntity(*autoAnswer);
        while (!*p.answer && !*p.fail) {
            auto waiting = async::delay(std::chrono::milliseconds(2));
            co_await std::move(waiting);
        }
        if (*p.fail) throw std::runtime_error("disk I/O error");
        co_return **p.answer;
    }
    QCoro::Task<qint64> countOrders(AllSalesQuery query) override {
        countQueries.push_back(query);
        while (countHeld) {
            auto waiting = async::delay(std::chrono::milliseconds(2));
            co_await std::move(waiting);
        }
        co_return qint64(count);
    }
    QCoro::Task<OrdersStatsEntity> getOrdersStats(AllSalesQuery query) override {
        statsQueries.push_back(query);
        OrdersStatsEntity s;
        s.count = statsQueries.size();
        while (statsHeld) {
            auto waiting = async::delay(std::chrono::milliseconds(2));
            co_await std::move(waiting);
        }
        co_return s;
    }
    Stream<QList<OrderEntity>> watchOrders(std::function<QStringList()> ids) override {
        shownIds = std::move(ids);
        return shown.stream();
    }
    Stream<QList<ShopEntity>> watchShops() override { return shops.stream(); }
    Stream<QList<UserEntity>> getUsers() override { return users.stream(); }
    Stream<QList<PaymentTypeEntity>> getCompanyPaymentTypes() override { return types.stream(); }
    Stream<Permissions> getUserPermissions() override { return permissions.stream(); }
    QCoro::Task<QString> getOrderPrefix() override {
        ++prefixReads;
        co_return QString(prefix);
    }

    std::deque<Pending> lists;
    QList<AllSalesQuery> statsQueries;
    std::optional<OrderByDateEntity> autoAnswer;
    bool statsHeld = false;  // the figures' reads wait while set
    QList<AllSalesQuery> countQueries;
    qint64 count = 0;        // what countOrders answers
    bool countHeld = false;  // countOrders waits while set
    std::function<QStringList()> shownIds;
    SalesPushStream<QList<OrderEntity>> shown;
    SalesPushStream<QList<ShopEntity>> shops;
    SalesPushStream<QList<UserEntity>> users;
    SalesPushStream<QList<PaymentTypeEntity>> types;
    SalesPushStream<Permissions> permissions;
    int prefixReads = 0;
    QString prefix;
};

inline OrderEntity salesEntity(const QString& id, double total = 10) {
    OrderEntity o;
    o.id = id;
    o.orderNumber = QStringLiteral("TX-") + id;
    OrderDetailEntity d;
    d.totalPrice = total;
    o.orderDetail = d;
    return o;
}

inline Permissions salesRights(QStringList slugs) {
    Permissions p;
    for (const auto& s : slugs) p.insert(s, PermissionEntity{s, s, true, s});
    return p;
}

}  // namespace tovix::all_sales::test
