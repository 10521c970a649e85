/*
 * Implements the feature's repository over the shared database client, giving back entities in
 * place of snapshots. A deletion can first run a hook handed over at construction. Beyond the
 * client and the hook the object holds no state, so calls do not influence each other through it.
 */
#pragma once

#include "features/draft_postpone/data/data_source/draft_postpone_db_client.h"

namespace tovix::draft_postpone {

class DraftPostponeRepositoryImpl final : public DraftPostponeRepository {
public:
    // `withdrawInvoices` takes back the open QR invoices of an order before it is deleted.
    explicit DraftPostponeRepositoryImpl(std::shared_ptr<DraftPostponeDbClient> client,
                                         std::function<QCoro::Task<void>(QString orderId)> withdrawInvoices = {})
        : client_(std::move(client)), withdrawInvoices_(std::move(withdrawInvoices)) {}

    Stream<QList<OrderEntity>> watchOrders(std::function<QStringList()> pageIds) override;
    QCoro::Task<OrdersResponseEntity> getOrders(DraftPostponeQuery query) override;
    QCoro::Task<OrderEntity> getOrder(QString orderId) override;
    QCoro::Task<CustomerEntity> getCustomer(QString customerId) override;
    QCoro::Task<void> deleteOrder(QString orderId) override;

private:
    std::shared_ptr<DraftPostponeDbClient> client_;
    // Empty by default, and then a deletion goes straight to the store. It is tested before use,
    // since calling an empty std::function throws.
    std::function<QCoro::Task<void>(QString orderId)> withdrawInvoices_;
};

}  // namespace tovix::draft_postpone
