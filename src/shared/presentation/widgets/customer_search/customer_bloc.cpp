// GCC 12 at -O2 sees a false out-of-bounds copy in the controller's event-name text.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"

#include "shared/presentation/widgets/customer_search/customer_bloc.h"

namespace tovix {

// Feeds the customer suggestions by two routes that share one state. getCustomers hands its list
// straight to the awaiting caller and also puts it into the state through SetCustomersEvent, while
// SearchCustomerEvent loads one page and shows its progress in getCustomerStatus. Both ask the
// repository for ten customers at a time.
QString customerDisplayName(const CustomerEntity& c) {
    return c.firstName.value_or(QString()) + QLatin1Char(' ') + c.lastName.value_or(QString());
}

CustomerBloc::CustomerBloc(std::shared_ptr<CustomerSearchRepository> repository, QObject* parent)
    : Bloc(QStringLiteral("CustomerBloc"), CustomerState{}, parent), repository_(std::move(repository)) {
    on<SearchCustomerEvent>([this](SearchCustomerEvent e, Emitter emit) { return onSearchCustomer(std::move(e), emit); });
    on<SetCustomersEvent>([](SetCustomersEvent e, Emitter emit) -> QCoro::Task<void> {
        CustomerState next = emit.state();
        next.customers = std::move(e.customers);
        next.page = 1;
        next.maxCustomersCount = e.maxCustomersCount;
        emit(std::move(next));
        co_return;
    });
}

// Empty text gives an empty list without a search or a change of state. A failed search is
// reported, and the caller still gets the list, holding the add entry or nothing.
QCoro::Task<QList<CustomerEntity>> CustomerBloc::getCustomers(std::optional<int> marker, QString text) {
    if (text.isEmpty()) co_return QList<CustomerEntity>{};
    QList<CustomerEntity> list;
    if (marker == kAddCustomerMarker) {
        CustomerEntity add;
        add.firstName = text;
        list.append(add);
    }
    // The controller may be deleted during the search, so self is checked afterwards; the local
    // repository pointer keeps the repository alive meanwhile.
    QPointer<CustomerBloc> self(this);
    auto repository = repository_;
    try {
        auto searching = repository->search(10, 1, text);
        const auto [total, found] = co_await std::move(searching);
        list.append(found);
        if (self) self->add(SetCustomersEvent{list, 1, total});
    } catch (...) {
        if (self) self->reportError(std::current_exception());
    }
    co_return list;
}

QCoro::Task<void> CustomerBloc::onSearchCustomer(SearchCustomerEvent event, Emitter emit) {
    CustomerState loading = emit.state();
    loading.getCustomerStatus = SubmissionStatus::inProgress;
    emit(loading);
    auto repository = repository_;
    try {
        auto searching = repository->search(10, event.page, event.query);
        const auto [total, found] = co_await emit.await(std::move(searching));
        CustomerState next = emit.state();
        // Page 1 replaces the list; a later page is added to it, so 10 customers and a page 2 of 4
        // make 14.
        next.customers = event.page == 1 ? found : next.customers + found;
        next.getCustomerStatus = SubmissionStatus::success;
        next.page = event.page;
        next.maxCustomersCount = total;
        emit(std::move(next));
    } catch (const bloc::HandlerCancelled&) {
        // A cancelled handler is not a failed search, so it neither reports nor sets the failure
        // status.
        throw;
    } catch (...) {
        if (emit.isDone()) co_return;
        reportError(std::current_exception());
        CustomerState failed = emit.state();
        failed.getCustomerStatus = SubmissionStatus::failure;
        emit(std::move(failed));
    }
}

}  // namespace tovix
