/*
 * Declares the repository that joins the stored order, the outbound operation queue and the debts
 * API behind the domain's OrderRepository interface. Callers listen to one stream for the live
 * order and await a task for each read or change. Two free functions beside the class turn a
 * database row or snapshot into the entities the pages use, so code without a repository can
 * convert them too.
 */
#pragma once

#include "features/order_single/data/order_db_client.h"
#include "features/order_single/domain/order_repository.h"

#include <memory>

namespace tovix {
// Named only, not included: a shared_ptr member compiles with an incomplete type, so users of this
// header don't depend on the queue's or the API client's headers.
class OutboundOperationDao;
namespace api::debts {
class DebtsApiClient;
}
}  // namespace tovix

namespace tovix::order_single {

// The stored company row and cash box as the order pages see them (also the return sheet's).
CompanyEntity companyEntityOf(const std::optional<CompanyTableData>& row);
std::optional<CashboxEntity> cashboxEntityOf(const std::optional<CashboxSnapshot>& snapshot);

class OrderRepositoryImpl final : public OrderRepository {
public:
    OrderRepositoryImpl(std::shared_ptr<OrderDbClient> client, std::shared_ptr<OutboundOperationDao> queue,
                        std::shared_ptr<api::debts::DebtsApiClient> debts);

    Stream<OrderEntity> watchOrder(QString orderId) override;
    // The tasks take ids and entities by value because a coroutine keeps such parameters in its
    // own frame; a reference could dangle once the task suspends and the caller's object is gone.
    QCoro::Task<CompanyEntity> getCompany(QString companyId) override;
    QCoro::Task<std::optional<CashboxEntity>> getCashBox(QString cashboxId) override;
    QCoro::Task<std::optional<CustomerEntity>> getCustomer(QString customerId) override;
    QCoro::Task<std::optional<UserEntity>> getUser(std::optional<QString> userId) override;

    QCoro::Task<void> editOrder(Details details, bool isReturn, QString orderId, payment::PaymentSelection payments) override;
    QCoro::Task<bool> checkCustomerLocked(QString orderId) override;

    QCoro::Task<void> deleteOrder(QString orderId) override;
    QCoro::Task<void> safeDelete(QString orderId, bool answer) override;
    QCoro::Task<void> cancelDelete(QString orderId) override;
    QCoro::Task<OnlineDebtDetails> getOnlineDebtDetails(QString debtId) override;

    QCoro::Task<void> acceptLocalOrder(QString orderId) override;
    QCoro::Task<void> acceptWebOrder(OrderEntity webOrder) override;
    QCoro::Task<void> markChanged(QString orderId, std::optional<SkipFieldsEntity> skipFields) override;

    QCoro::Task<void> updateOrderCustomer(std::optional<QString> orderId) override;
    QCoro::Task<void> removeCustomerFromOrder(QString orderId) override;
    QCoro::Task<bool> changeOrderCustomerDebt(CustomerEntity customer, QString newDebtId, QString orderId,
                                              std::optional<QString> oldDebtId) override;

private:
    std::shared_ptr<OrderDbClient> client_;
    std::shared_ptr<OutboundOperationDao> queue_;
    std::shared_ptr<api::debts::DebtsApiClient> debts_;
};

}  // namespace tovix::order_single
