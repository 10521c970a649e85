/*
 * Implements the ClientDebtRepository interface, so callers can hold the interface and stay
 * unaware of the storage and network classes. Two dependencies arrive through the constructor: a
 * bundle of shared DAOs with two callbacks, and a shared API client. One-shot reads and writes
 * return QCoro tasks, while reads that can deliver repeatedly return streams. Private helpers turn
 * the list filter into a search filter and stored snapshots into debt entities.
 */
#pragma once

// The debts repository over the local store's debt, order, shop, user and payment type tables
// and the server's debts client.

#include "features/clients_debt_module/domain/client_debt_repository.h"

#include <functional>
#include <memory>

namespace tovix {
// Forward declarations are enough here because shared_ptr can hold an incomplete type. They must
// stay in tovix itself: declared inside tovix::clients_debt they would name different classes.
class ClientDebtDao;
class CompanyPaymentTypeDao;
class OrderDao;
class ShopDao;
class TovixSqliteDatabase;
class UserDao;
namespace api::debts {
class DebtsApiClient;
}
}  // namespace tovix

namespace tovix::clients_debt {

// Copying this bundle copies handles, not DAOs, so each copy works on the same objects. Both
// callbacks must be set, because calling an empty std::function throws std::bad_function_call.
struct ClientDebtsLocalSource {
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<ClientDebtDao> debts;
    std::shared_ptr<OrderDao> orders;
    std::shared_ptr<ShopDao> shops;
    std::shared_ptr<UserDao> users;
    std::shared_ptr<CompanyPaymentTypeDao> paymentTypes;
    std::function<QString()> companyId;  // read at every call
    std::function<QDateTime()> now;      // the overdue test's present moment
};

class ClientDebtRepositoryImpl final : public ClientDebtRepository {
public:
    ClientDebtRepositoryImpl(ClientDebtsLocalSource local, std::shared_ptr<api::debts::DebtsApiClient> api);

    // The end date comes first and the start date last. Both have the same type, so swapped
    // arguments still compile.
    QCoro::Task<ClientDebtsPage> getClientDebts(std::optional<QDateTime> endDate, ClientDebtsFilterEntity filter, bool allMatches, int limit,
                                                int page, std::optional<QDateTime> startDate) override;
    QCoro::Task<ClientDebtStatsEntity> getClientDebtStats(std::optional<QDateTime> endDate, ClientDebtsFilterEntity filter,
                                                          std::optional<QDateTime> startDate) override;
    QCoro::Task<QList<ClientDebtEntity>> getDebtsByIds(QStringList ids) override;
    QCoro::Task<std::optional<ClientDebtEntity>> getDebtById(QString id) override;
    Stream<QSet<QString>> watchDebtChanges() override;
    Stream<QList<ShopEntity>> watchShops() override;
    Stream<QList<UserEntity>> getUsers() override;
    QCoro::Task<QList<UserEntity>> getCompanyUsers() override;
    QCoro::Task<std::optional<UserEntity>> getUser(QString id) override;
    Stream<QList<PaymentTypeEntity>> watchCompanyPaymentTypes() override;

    QCoro::Task<bool> updateOfflineDebtDetails(ClientDebtEntity debt) override;
    QCoro::Task<bool> updateCurrentDebt(ClientDebtEntity debt) override;
    QCoro::Task<bool> updateLastDebtChanges(QList<ClientDebtEntity> debts) override;
    QCoro::Task<bool> updateDebtTransaction(ClientDebtEntity debt, QString orderId) override;
    QCoro::Task<QList<ClientDebtEntity>> getCustomerDebts(QString customerId) override;

    QCoro::Task<void> recordDebtPayment(PendingDebtPaymentEntity write) override;
    QCoro::Task<void> settleDebtPayment(QString id, PendingDebtPaymentState state, bool noticeShown) override;
    QCoro::Task<QList<PendingDebtPaymentEntity>> getDebtPayments() override;

    // Returns a plain entity, so unlike getDebtById it has no empty result with which to report a
    // debt that was not found.
    QCoro::Task<ClientDebtEntity> getOnlineDebtDetails(QString id) override;
    QCoro::Task<QList<ClientDebtEntity>> getLastDebts() override;
    QCoro::Task<DebtOperationEntity> updateDebt(QString id, UpdateClientDebtEntity update) override;
    QCoro::Task<DebtOperationEntity> makePaymentForDebt(QString id, PaymentForDebtEntity payment) override;
    QCoro::Task<DebtOperationEntity> bulkRepayDebts(BulkRepaymentEntity repayment) override;
    QCoro::Task<CustomerDebtStatisticsEntity> getCustomerDebtStatus(QString customerId) override;
    QCoro::Task<CustomersWithDebtPage> getCustomersWithDebtList(int page, std::optional<QString> search) override;

private:
    ClientDebtSearchFilter searchFilterOf(const ClientDebtsFilterEntity& filter, const std::optional<QDateTime>& startDate,
                                          const std::optional<QDateTime>& endDate) const;
    // Static with by-value arguments: the coroutine frame owns the DAO handle and the list across
    // suspensions, so neither depends on the repository staying alive.
    static QCoro::Task<QList<ClientDebtEntity>> withOrigins(std::shared_ptr<OrderDao> orders, QList<ClientDebtSnapshot> stored);
    static QCoro::Task<QList<ClientDebtEntity>> debtsByIds(ClientDebtsLocalSource local, QStringList ids);
    // A member coroutine keeps only a bare this pointer, so the repository has to outlive any use
    // of its fields here.
    QCoro::Task<bool> putOne(ClientDebtEntity debt, QString failure);

    ClientDebtsLocalSource local_;
    std::shared_ptr<api::debts::DebtsApiClient> api_;
};

}  // namespace tovix::clients_debt
