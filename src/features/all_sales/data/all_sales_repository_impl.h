#pragma once

// The sales history store over its database client: local records turned into entities.

#include "features/all_sales/data/all_sales_db_client.h"
#include "features/all_sales/domain/all_sales_repository.h"

namespace tovix::all_sales {

// A user as the filter panel lists it: "first last" trimmed as the name, no shops.
UserEntity salesUserOf(const UserSnapshot& user);
PaymentTypeEntity salesPaymentTypeOf(const CompanyPaymentTypeSnapshot& type);

class AllSalesRepositoryImpl final : public AllSalesRepository {
public:
    explicit AllSalesRepositoryImpl(std::shared_ptr<AllSalesDbClient> client) : client_(std::move(client)) {}

    QCoro::Task<OrderByDateEntity> getOrdersByDate(AllSalesQuery query) override;
    QCoro::Task<qint64> countOrders(AllSalesQuery query) override;
    QCoro::Task<OrdersStatsEntity> getOrdersStats(AllSalesQuery query) override;
    Stream<QList<OrderEntity>> watchOrders(std::function<QStringList()> shownIds) override;
    Stream<QList<ShopEntity>> watchShops() override;
    Stream<QList<UserEntity>> getUsers() override;
    Stream<QList<PaymentTypeEntity>> getCompanyPaymentTypes() override;
    Stream<Permissions> getUserPermissions() override;
    QCoro::Task<QString> getOrderPrefix() override;
    QCoro::Task<std::optional<QStringList>> everyOrderId(AllSalesQuery query) override;
    QCoro::Task<OrderByDateEntity> ordersOf(QStringList ids) override;
    QCoro::Task<OrdersStatsEntity> withReportGoods(AllSalesQuery query, OrdersStatsEntity stats) override;

    const std::shared_ptr<AllSalesDbClient>& client() const { return client_; }

private:
    std::shared_ptr<AllSalesDbClient> client_;
};

}  // namespace tovix::all_sales
