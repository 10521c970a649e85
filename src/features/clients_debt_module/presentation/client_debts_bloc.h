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

// The statistics over debts in memory at `now`: the figures the repository's query gives.
ClientDebtStatsEntity computeDebtStats(const QList<ClientDebtEntity>& debts, const QDateTime& now);
// The page's repayments by day, days in order of first appearance; each carries its debt.
QList<DebtPaymentsDay> groupRepaymentsByDay(const QList<ClientDebtEntity>& debts);

class ClientDebtsBloc : public bloc::Bloc<ClientDebtsState> {
public:
    // Overdue is measured by the repository's clock.
    explicit ClientDebtsBloc(std::shared_ptr<ClientDebtRepository> repository, QObject* parent = nullptr);
    ~ClientDebtsBloc() override;

private:
    struct StoreChanged {
        int number = 0;
    };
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
    int loads_ = 0;
    int statLoads_ = 0;
    int changeNotices_ = 0;
    std::vector<Subscription> subscriptions_;
};

}  // namespace tovix::clients_debt
