#pragma once

// The debts page's controller: one page of debts from the local store with the filter, period
// and paging that produced it, the page's repayments by day, statistics over every match, the
// filter panel's lists, and the shown debts kept current by the store's change stream.

#include "core/bloc/controller.h"
#include "features/clients_debt_module/domain/client_debt_repository.h"
#include "shared/presentation/submission_status.h"

#include <functional>
#include <memory>
#include <vector>

namespace tovix::clients_debt {

struct NamedAmount {
    QString name;
    double amount = 0;
    bool operator==(const NamedAmount&) const = default;
};
TOVIX_VALUE(NamedAmount, name, amount)

struct ClientDebtStatsEntity {
    double totalDebtAmount = 0;
    double totalPaidAmount = 0;
    int totalUniqueClientCount = 0;
    int totalPaidDebts = 0;
    int notPaidDebtsAmount = 0;  // a count of orders
    int totalOverdueClientsCount = 0;
    double totalSystemRepaymentAmount = 0;
    double totalRepaymentAmount = 0;
    QList<NamedAmount> totalRepaymentAmountByType;  // in order of first appearance
    bool operator==(const ClientDebtStatsEntity&) const = default;
};
TOVIX_VALUE(ClientDebtStatsEntity, totalDebtAmount, totalPaidAmount, totalUniqueClientCount, totalPaidDebts, notPaidDebtsAmount,
            totalOverdueClientsCount, totalSystemRepaymentAmount, totalRepaymentAmount, totalRepaymentAmountByType)

// The repayments of one day, "dd.MM.yyyy" or "0" for an unreadable time.
struct DebtPaymentsDay {
    QString day;
    QList<ClientDebtTransactionEntity> transactions;
    bool operator==(const DebtPaymentsDay&) const = default;
};
TOVIX_VALUE(DebtPaymentsDay, day, transactions)

struct ClientDebtsState {
    SubmissionStatus getDebtsStatus = SubmissionStatus::success;
    QList<ClientDebtEntity> debtsGroups;
    int page = 1;
    int limit = 10;
    int maxOrdersCount = 0;
    QString errorMessage;
    std::optional<QDateTime> endDate;
    std::optional<QDateTime> startDate;
    ClientDebtsFilterEntity filter;
    QList<DebtPaymentsDay> debtWithPayments;
    ClientDebtStatsEntity statsEntity;
    QList<PaymentTypeEntity> paymentTypes;
    QList<UserEntity> users;
    QList<ShopEntity> shops;

    // Tab 0 debts, tab 1 repayments: nothing to show and nothing loading.
    bool isEmptyContent(int tab) const;
    int pageCount() const { return limit > 0 ? (maxOrdersCount + limit - 1) / limit : 0; }
    bool operator==(const ClientDebtsState&) const = default;
};
TOVIX_VALUE(ClientDebtsState, getDebtsStatus, debtsGroups, page, limit, maxOrdersCount, errorMessage, endDate, startDate, filter,
            debtWithPayments, statsEntity, paymentTypes, users, shops)

struct GetClientDebtsWithFilterEvent {
    ClientDebtsFilterEntity filterModel;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    int page = 1;
    std::optional<int> limit;
    bool withStats = false;
};
struct GetClientDebtStatsEvent {};
struct UpdateDebts {
    QList<ClientDebtEntity> debts;
};

// The statistics over every matching debt at `now`.
ClientDebtStatsEntity computeDebtStats(const QList<ClientDebtEntity>& debts, const QDateTime& now);
// The page's repayments by day, days in order of first appearance; each carries its debt.
QList<DebtPaymentsDay> groupRepaymentsByDay(const QList<ClientDebtEntity>& debts);

class ClientDebtsBloc : public bloc::Bloc<ClientDebtsState> {
public:
    ClientDebtsBloc(std::shared_ptr<ClientDebtRepository> repository, std::function<QDateTime()> now = {}, QObject* parent = nullptr);
    ~ClientDebtsBloc() override;

private:
    struct StoreChanged {};
    struct ShopsArrived {
        QList<ShopEntity> shops;
    };
    struct UsersArrived {
        QList<UserEntity> users;
    };
    struct PaymentTypesArrived {
        QList<PaymentTypeEntity> types;
    };

    void onClosing() override;

    std::shared_ptr<ClientDebtRepository> repository_;
    std::function<QDateTime()> now_;
    int loads_ = 0;
    int statLoads_ = 0;
    std::vector<Subscription> subscriptions_;
};

}  // namespace tovix::clients_debt
