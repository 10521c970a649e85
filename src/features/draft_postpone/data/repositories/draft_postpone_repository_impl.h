#pragma once

#include "features/draft_postpone/data/data_source/draft_postpone_db_client.h"

namespace tovix::draft_postpone {

class DraftPostponeRepositoryImpl final : public DraftPostponeRepository {
public:
    explicit DraftPostponeRepositoryImpl(std::shared_ptr<DraftPostponeDbClient> client) : client_(std::move(client)) {}

    Stream<QList<OrderEntity>> watchOrders(std::function<QStringList()> pageIds) override;
    QCoro::Task<OrdersResponseEntity> getOrders(DraftPostponeQuery query) override;
    QCoro::Task<OrderEntity> getOrder(QString orderId) override;
    QCoro::Task<CustomerEntity> getCustomer(QString customerId) override;
    QCoro::Task<void> deleteOrder(QString orderId) override;

private:
    std::shared_ptr<DraftPostponeDbClient> client_;
};

}  // namespace tovix::draft_postpone
