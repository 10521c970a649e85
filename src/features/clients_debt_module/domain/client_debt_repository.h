#pragma once

// The debts feature's one gateway to data: searches and reads of the local store, its writes of
// the server's copies, and the server calls that pay, repay in bulk and edit debts.

#include "core/database_sqlite/stream.h"
#include "features/clients_debt_module/domain/client_debt_entities.h"
#include "features/clients_debt_module/domain/pending_debt_payment.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/entities/user_entity.h"

#include <QCoroTask>
#include <QSet>

namespace tovix::clients_debt {

class ClientDebtRepository {
public:
    virtual ~ClientDebtRepository() = default;

    // Local: newest first, narrowed by the filter, the period and the status; a page of full
    // debts, or with `allMatches` every match with its repayments only.
    virtual QCoro::Task<ClientDebtsPage> getClientDebts(std::optional<QDateTime> endDate, ClientDebtsFilterEntity filter, bool allMatches,
                                                        int limit, int page, std::optional<QDateTime> startDate) = 0;
    // The statistics over every debt the same search matches, computed by the store.
    virtual QCoro::Task<ClientDebtStatsEntity> getClientDebtStats(std::optional<QDateTime> endDate, ClientDebtsFilterEntity filter,
                                                                  std::optional<QDateTime> startDate) = 0;
    virtual QCoro::Task<QList<ClientDebtEntity>> getDebtsByIds(QStringList ids) = 0;
    // None when not stored or unreadable (logged).
    virtual QCoro::Task<std::optional<ClientDebtEntity>> getDebtById(QString id) = 0;
    virtual Stream<QSet<QString>> watchDebtChanges() = 0;
    virtual Stream<QList<ShopEntity>> watchShops() = 0;
    virtual Stream<QList<UserEntity>> getUsers() = 0;
    virtual QCoro::Task<QList<UserEntity>> getCompanyUsers() = 0;
    virtual QCoro::Task<std::optional<UserEntity>> getUser(QString id) = 0;
    virtual Stream<QList<PaymentTypeEntity>> watchCompanyPaymentTypes() = 0;

    // Local writes of the server's copies; false (logged) on failure, never a throw.
    virtual QCoro::Task<bool> updateOfflineDebtDetails(ClientDebtEntity debt) = 0;
    virtual QCoro::Task<bool> updateCurrentDebt(ClientDebtEntity debt) = 0;
    virtual QCoro::Task<bool> updateLastDebtChanges(QList<ClientDebtEntity> debts) = 0;
    // The edited debt and its order's debt record in one transaction; false when the order is not stored.
    virtual QCoro::Task<bool> updateDebtTransaction(ClientDebtEntity debt, QString orderId) = 0;

    // The customer's stored debts.
    virtual QCoro::Task<QList<ClientDebtEntity>> getCustomerDebts(QString customerId) = 0;

    // Local: the debt payments, bulk repayments and edits sent to the server, this company's.
    // A write that cannot be recorded must not be sent: these two throw.
    virtual QCoro::Task<void> recordDebtPayment(PendingDebtPaymentEntity write) = 0;
    virtual QCoro::Task<void> settleDebtPayment(QString id, PendingDebtPaymentState state, bool noticeShown) = 0;
    // The open ones and those settled with a notice not shown yet, oldest first.
    virtual QCoro::Task<QList<PendingDebtPaymentEntity>> getDebtPayments() = 0;

    // Server. The three writes throw DebtWriteOutcomeUnknown when the request may have reached
    // the server without an answer; any other failure means it was not applied.
    virtual QCoro::Task<ClientDebtEntity> getOnlineDebtDetails(QString id) = 0;
    virtual QCoro::Task<QList<ClientDebtEntity>> getLastDebts() = 0;
    virtual QCoro::Task<DebtOperationEntity> updateDebt(QString id, UpdateClientDebtEntity update) = 0;
    virtual QCoro::Task<DebtOperationEntity> makePaymentForDebt(QString id, PaymentForDebtEntity payment) = 0;
    virtual QCoro::Task<DebtOperationEntity> bulkRepayDebts(BulkRepaymentEntity repayment) = 0;
    virtual QCoro::Task<CustomerDebtStatisticsEntity> getCustomerDebtStatus(QString customerId) = 0;
    virtual QCoro::Task<CustomersWithDebtPage> getCustomersWithDebtList(int page, std::optional<QString> search) = 0;
};

// Keeps the payment types a debt may be repaid with, in their order.
QList<PaymentTypeEntity> getAvailablePaymentTypes(const QList<PaymentTypeEntity>& types);

}  // namespace tovix::clients_debt
