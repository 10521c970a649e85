/*
 * Runs the search of past orders: filter events change the query held in the state, and each
 * change queues a search that reads its query from there. The order prefix is loaded at the start
 * and asked for again by a filter change while it is still empty. Results, the total count and
 * errors come back through the same state. A failed search keeps the orders of the one before it.
 */
#include "features/return_exchange/presentation/blocs/return_exchange/return_exchange_bloc.h"

#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"

namespace tovix::return_exchange {

namespace {
ReturnExchangeState initialSearchState(QDateTime start, QDateTime end, std::optional<QString> shopId) {
    ReturnExchangeState s;
    s.startDate = std::move(start);
    s.endDate = std::move(end);
    s.shopId = std::move(shopId);
    return s;
}
}  // namespace

ReturnExchangeBloc::ReturnExchangeBloc(std::shared_ptr<ReturnExchangeRepository> repository, QDateTime startDate, QDateTime endDate,
                                       std::optional<QString> shopId, QObject* parent)
    : Bloc(QStringLiteral("ReturnExchangeBloc"), initialSearchState(std::move(startDate), std::move(endDate), std::move(shopId)), parent),
      repository_(std::move(repository)) {
    on<GetOrderPrefixEvent>([this](GetOrderPrefixEvent, Emitter emit) -> QCoro::Task<void> {
        try {
            auto reading = repository_->getOrderPrefix();
            const QString prefix = co_await emit.await(std::move(reading));
            auto s = emit.state();
            s.orderPrefix = prefix;
            emit(std::move(s));
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            Log::e(QStringLiteral("get order prefix error"), std::current_exception());
            reportError(std::current_exception());
        }
    });
    on<SetFilter>([this](SetFilter e, Emitter emit) -> QCoro::Task<void> {
        // An earlier read of the prefix may have failed or still be running; a filter change is
        // the occasion to try again.
        if (emit.state().orderPrefix.isEmpty()) add(GetOrderPrefixEvent{});
        // Page and limit do not count as a change of the query: on page 4 a new search text goes
        // back to page 1, while a new limit alone stays on page 4.
        const bool changed = e.search || e.startDate || e.endDate || e.customer;
        auto s = emit.state();
        s.page = e.page ? *e.page : changed ? 1
                                            : s.page;
        // A field the event leaves unset keeps its current value.
        if (e.limit) s.limit = *e.limit;
        if (e.search) s.search = *e.search;
        if (e.startDate) s.startDate = *e.startDate;
        if (e.endDate) s.endDate = *e.endDate;
        if (e.customer) s.customer = *e.customer;
        // Emitted before the search is queued, because the search takes its query from the state
        // and not from the event.
        emit(std::move(s));
        add(GetOrdersEvent{});
        co_return;
    });
    // A newer search voids the older one's result: a slow search never overwrites a newer one.
    on<GetOrdersEvent>([this](GetOrdersEvent, Emitter emit) { return onGetOrders(emit); }, bloc::EventMode::Restartable);
    on<ChangeStatusEvent>([](ChangeStatusEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.getOrdersStatus = e.status;
        emit(std::move(s));
        co_return;
    });
    add(GetOrderPrefixEvent{});
}

// Marks the state as loading, builds the query from it and waits for one page. A cancelled run
// ends with HandlerCancelled and so writes neither a result nor a failure.
QCoro::Task<void> ReturnExchangeBloc::onGetOrders(Emitter emit) {
    ++searches_;
    auto s = emit.state();
    s.getOrdersStatus = SubmissionStatus::inProgress;
    // Emits a copy, as `s` is still needed to fill the query.
    emit(s);
    ReturnSearchQuery q;
    q.page = s.page;
    q.limit = s.limit;
    q.search = s.search;
    // Only the day goes into the query; the time of day in the state is dropped.
    q.startDate = s.startDate.toString(QStringLiteral("yyyy-MM-dd"));
    q.endDate = s.endDate.toString(QStringLiteral("yyyy-MM-dd"));
    if (s.customer) q.customerId = s.customer->id;
    q.shopId = s.shopId;
    std::exception_ptr failure;
    try {
        auto reading = repository_->getOrders(q);
        const OrdersResponseEntity result = co_await emit.await(std::move(reading));
        // Taken afresh after the wait, so that changes made to the state meanwhile are not undone.
        auto next = emit.state();
        next.getOrdersStatus = SubmissionStatus::success;
        next.orders = result.orders;
        next.maxOrdersCount = result.count;
        emit(std::move(next));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing may be emitted once the handler is done, so a late failure is dropped here.
    if (emit.isDone()) co_return;
    reportError(failure);
    auto next = emit.state();
    next.getOrdersStatus = SubmissionStatus::failure;
    next.errorMessage = net::errorMessage(failure);
    emit(std::move(next));
}

}  // namespace tovix::return_exchange
