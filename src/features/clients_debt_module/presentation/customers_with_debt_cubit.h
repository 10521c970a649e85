#pragma once

// The debtors of the bulk repayment, page by page from the server; only the newest search's
// answer applies, and one further page is asked for at a time.

#include "core/bloc/controller.h"
#include "features/clients_debt_module/domain/client_debt_repository.h"

#include <memory>

namespace tovix::clients_debt {

struct CustomersWithDebtState {
    bool isLoading = false;
    bool isPaginating = false;
    int page = 1;
    QList<CustomerWithDebtEntity> customers;
    QString errorMessage;  // a message key, emptied right after it is shown
    QString errorText;
    bool hasReachedMax = false;
    bool operator==(const CustomersWithDebtState&) const = default;
};
TOVIX_VALUE(CustomersWithDebtState, isLoading, isPaginating, page, customers, errorMessage, errorText, hasReachedMax)

class CustomersWithDebtCubit : public bloc::Cubit<CustomersWithDebtState> {
public:
    explicit CustomersWithDebtCubit(std::shared_ptr<ClientDebtRepository> debts, QObject* parent = nullptr);

    QCoro::Task<void> fetchCustomersList(QString search, bool isPagination = false);
    int searchCount() const { return searches_; }

private:
    void update(const std::function<void(CustomersWithDebtState&)>& fill);

    std::shared_ptr<ClientDebtRepository> debts_;
    int searches_ = 0;
};

}  // namespace tovix::clients_debt
