#pragma once

// The customer search field's controller: the suggestions list, paged ten at a time.

#include "shared/presentation/submission_status.h"
#include "core/bloc/controller.h"
#include "shared/data/customer_search/customer_search_repository.h"

namespace tovix {

struct CustomerState {
    SubmissionStatus getCustomerStatus = SubmissionStatus::initial;
    QList<CustomerEntity> customers;
    int limit = 10;  // fixed; not compared
    int page = 0;
    qint64 maxCustomersCount = 0;

    bool operator==(const CustomerState& o) const {
        return getCustomerStatus == o.getCustomerStatus && customers == o.customers && page == o.page &&
               maxCustomersCount == o.maxCustomersCount;
    }
};
TOVIX_VALUE(CustomerState, getCustomerStatus, customers, limit, page, maxCustomersCount)

struct SearchCustomerEvent {
    QString query;
    int page = 1;
};

struct SetCustomersEvent {
    QList<CustomerEntity> customers;
    int page = 1;
    qint64 maxCustomersCount = 0;
};

class CustomerBloc : public bloc::Bloc<CustomerState> {
public:
    static constexpr int kAddCustomerMarker = 1;

    explicit CustomerBloc(std::shared_ptr<CustomerSearchRepository> repository, QObject* parent = nullptr);

    // The suggestions of `text`, led by the add entry when `marker` is 1.
    QCoro::Task<QList<CustomerEntity>> getCustomers(std::optional<int> marker, QString text);

private:
    QCoro::Task<void> onSearchCustomer(SearchCustomerEvent event, Emitter emit);
    std::shared_ptr<CustomerSearchRepository> repository_;
};

// First name, a blank and last name, an absent part read as empty.
QString customerDisplayName(const CustomerEntity& c);

}  // namespace tovix
