/*
 * Implements the feature's repository interface over a shared store client, so that the blocs
 * depend on domain entities and not on snapshots. It keeps no state besides that client, and each
 * call is a fresh read.
 */
#pragma once

#include "features/return_exchange/data/data_source/return_exchange_db_client.h"
#include "features/return_exchange/domain/repositories/return_exchange_repository.h"

namespace tovix::return_exchange {

class ReturnExchangeRepositoryImpl final : public ReturnExchangeRepository {
public:
    explicit ReturnExchangeRepositoryImpl(std::shared_ptr<ReturnExchangeDbClient> client) : client_(std::move(client)) {}

    QCoro::Task<OrdersResponseEntity> getOrders(ReturnSearchQuery query) override;
    QCoro::Task<QString> getOrderPrefix() override;
    QCoro::Task<OrderEntity> getOrder(QString orderId) override;
    QCoro::Task<std::optional<CashboxEntity>> getCashBox(QString cashboxId) override;
    QCoro::Task<CompanyEntity> getCompany(QString companyId) override;

private:
    // Shared with whoever else holds the client; the methods use it without a null check, so it
    // must be set.
    std::shared_ptr<ReturnExchangeDbClient> client_;
};

}  // namespace tovix::return_exchange
