/*
 * Serves both parked-orders pages from one state. The handlers that read or delete mark their own
 * status as running, await the repository, then emit success or failure on a fresh copy of the
 * state, because other handlers may have emitted during the wait. Reading an order leads on to
 * reading its customer through a second event. Beside these requests, a subscription to the store
 * replaces parked orders of the shown page in place. Cancellation is passed on, while other
 * failures are reported and become a status.
 */
#include "features/draft_postpone/presentation/blocs/draft_postpone_bloc.h"

#include "core/network/error/error_model.h"

namespace tovix::draft_postpone {

namespace {

DraftPostponeState initialParkedState(std::optional<QString> shopId) {
    DraftPostponeState s;
    s.shopId = std::move(shopId);
    return s;
}

// A missing customer and one without an id both give the empty string, which the query reads as
// any customer.
QString customerIdOf(const std::optional<CustomerEntity>& c) { return c ? c->id.value_or(QString()) : QString(); }

}  // namespace

// The pointer leads into this state's own list, so it holds only while this copy lives and its
// list is unchanged. Null means the id is not on the shown page.
const OrderEntity* DraftPostponeState::postpone(const QString& id) const {
    for (const auto& [key, order] : postpones)
        if (key == id) return &order;
    return nullptr;
}

std::optional<CustomerEntity> customerCopyOf(const OrderEntity& order) {
    const auto& d = order.orderDetail;
    const QString id = d ? d->customerId.value_or(QString()) : QString();
    // The id decides: without one there is no customer, even if the order carries a copy of a
    // name. With an id but no copy, the result holds the id alone.
    if (id.isEmpty()) return std::nullopt;
    CustomerEntity c;
    c.id = id;
    if (d->customer) {
        // An order that has only the full name puts it in the first name, so there is something to
        // show. A present first name wins, even an empty one.
        c.firstName = d->customer->firstName ? d->customer->firstName : d->customer->name;
        c.lastName = d->customer->lastName;
        c.phoneNumbers = d->customer->phoneNumbers;
        if (d->customer->balance) c.balance = Number(*d->customer->balance);
    }
    return c;
}

DraftPostponeBloc::DraftPostponeBloc(std::shared_ptr<DraftPostponeRepository> repository, std::optional<QString> shopId, QObject* parent)
    : Bloc(QStringLiteral("DraftPostponeBloc"), initialParkedState(std::move(shopId)), parent), repository_(std::move(repository)) {
    // Handlers are registered before the store is followed below, so an UpdateOrders raised by the
    // subscription finds its handler.
    on<GetDrafts>([this](GetDrafts e, Emitter emit) { return onGetDrafts(std::move(e), emit); });
    on<GetPostpones>([this](GetPostpones e, Emitter emit) { return onGetPostpones(std::move(e), emit); });
    on<GetOrder>([this](GetOrder e, Emitter emit) { return onGetOrder(std::move(e), emit); });
    on<GetCustomer>([this](GetCustomer e, Emitter emit) { return onGetCustomer(std::move(e), emit); });
    on<DeleteOrder>([this](DeleteOrder e, Emitter emit) { return onDeleteOrder(std::move(e), emit); });
    // Replaces by id and keeps the positions: with A and B on the page, an update carrying B and C
    // changes B and ignores C. Nothing is added or removed, so the count still fits.
    on<UpdateOrders>([](UpdateOrders e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        for (auto& [key, order] : s.postpones) {
            for (const auto& fresh : e.orders) {
                if (fresh.id.value_or(QString()) == key) order = fresh;
            }
        }
        emit(std::move(s));
        co_return;
    });
    // The order page sends this with the default status once it has shown a deletion's outcome, so
    // that the next state does not announce it again.
    on<ChangeStatus>([](ChangeStatus e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.deleteOrderStatus = e.status;
        emit(std::move(s));
        co_return;
    });
    // Only the parked orders of the page shown are read again after a change.
    QPointer<DraftPostponeBloc> self(this);
    changes_ = repository_->watchOrders([self] {
                              QStringList ids;
                              if (self) {
                                  for (const auto& entry : self->state().postpones) ids.push_back(entry.first);
                              }
                              return ids;
                          })
                   .listen(
                       [self](const QList<OrderEntity>& orders) {
                           // An empty answer would change nothing, so it costs no event.
                           if (self && !orders.isEmpty()) self->add(UpdateOrders{orders});
                       },
                       [self](std::exception_ptr e) {
                           if (!self) return;
                           self->reportError(e);
                           // After a failure the rows are no longer followed, but list requests
                           // keep working, as they do not use this subscription.
                           self->changes_.cancel();
                       });
}

// Ends the subscription first, so a late change of the store adds no event to a closing bloc.
void DraftPostponeBloc::onClosing() { changes_.cancel(); }

// Page, size and filter enter the state together with the rows they produced. If page 2 fails
// while page 1 is shown, draftPage stays 1 and still describes the rows.
QCoro::Task<void> DraftPostponeBloc::onGetDrafts(GetDrafts e, Emitter emit) {
    auto s = emit.state();
    s.getDraftsStatus = SubmissionStatus::inProgress;
    emit(std::move(s));
    std::exception_ptr failure;
    try {
        DraftPostponeQuery q;
        q.page = e.page;
        q.limit = e.limit;
        q.customerId = customerIdOf(e.customer);
        q.drafts = true;
        auto reading = repository_->getOrders(q);
        const OrdersResponseEntity page = co_await emit.await(std::move(reading));
        auto next = emit.state();
        next.getDraftsStatus = SubmissionStatus::success;
        next.drafts = page.orders;
        next.maxDraftCount = page.count;
        next.draftPage = e.page;
        next.limit = e.limit;
        next.startDate = e.startDate;
        next.endDate = e.endDate;
        next.customer = e.customer;
        emit(std::move(next));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        // A cancelled handler has not failed, so neither a report nor a failure status follows.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    reportError(failure);
    auto next = emit.state();
    next.getDraftsStatus = SubmissionStatus::failure;
    emit(std::move(next));
}

QCoro::Task<void> DraftPostponeBloc::onGetPostpones(GetPostpones e, Emitter emit) {
    auto s = emit.state();
    s.getPostponesStatus = SubmissionStatus::inProgress;
    emit(std::move(s));
    // Settled before the wait, so the query and the state stored afterwards use the same list. A
    // given but empty list counts as a choice and replaces the statuses in force.
    const QList<Option> statuses = e.statuses ? *e.statuses : emit.state().statuses;
    std::exception_ptr failure;
    try {
        DraftPostponeQuery q;
        q.page = e.page;
        q.limit = e.limit;
        q.customerId = customerIdOf(e.customer);
        q.drafts = false;
        for (const auto& o : statuses) q.parkStatuses.push_back(o.key.value_or(QString()));
        q.shopId = emit.state().shopId;
        // An empty id becomes no id, so the query is not narrowed to a shop named by the empty
        // string.
        if (q.shopId && q.shopId->isEmpty()) q.shopId.reset();
        auto reading = repository_->getOrders(q);
        const OrdersResponseEntity page = co_await emit.await(std::move(reading));
        ParkedOrders parked;
        for (const auto& order : page.orders) {
            const QString key = order.id.value_or(QString());
            // Keeps ids unique: a repeated id overwrites the earlier entry in its place. Rows A,
            // B, A give two entries, the later A first and then B.
            auto it = std::find_if(parked.begin(), parked.end(), [&](const auto& entry) { return entry.first == key; });
            if (it != parked.end()) it->second = order;
            else parked.push_back({key, order});
        }
        auto next = emit.state();
        next.getPostponesStatus = SubmissionStatus::success;
        next.postpones = parked;
        next.maxPostponeCount = page.count;
        next.postponePage = e.page;
        next.limit = e.limit;
        next.startDate = e.startDate;
        next.endDate = e.endDate;
        next.customer = e.customer;
        next.statuses = statuses;
        emit(std::move(next));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    reportError(failure);
    auto next = emit.state();
    next.getPostponesStatus = SubmissionStatus::failure;
    emit(std::move(next));
}

QCoro::Task<void> DraftPostponeBloc::onGetOrder(GetOrder e, Emitter emit) {
    auto s = emit.state();
    s.getOrderStatus = SubmissionStatus::inProgress;
    emit(std::move(s));
    std::exception_ptr failure;
    try {
        auto reading = repository_->getOrder(e.orderId);
        const OrderEntity order = co_await emit.await(std::move(reading));
        auto next = emit.state();
        next.getOrderStatus = SubmissionStatus::success;
        next.order = order;
        // Drops the customer of the order opened before, so it cannot be taken over with this one.
        next.orderCustomer.reset();
        const std::optional<QString> customerId = order.orderDetail ? order.orderDetail->customerId : std::nullopt;
        // The customer read is marked running at once, so that the take-over waits for it.
        if (customerId && !customerId->isEmpty()) next.getCustomerStatus = SubmissionStatus::inProgress;
        emit(std::move(next));
        // Sent even without an id; its handler then returns without touching the state.
        add(GetCustomer{customerId});
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    reportError(failure);
    auto next = emit.state();
    next.getOrderStatus = SubmissionStatus::failure;
    emit(std::move(next));
}

QCoro::Task<void> DraftPostponeBloc::onGetCustomer(GetCustomer e, Emitter emit) {
    if (!e.customerId || e.customerId->isEmpty()) co_return;
    auto s = emit.state();
    s.getCustomerStatus = SubmissionStatus::inProgress;
    emit(std::move(s));
    std::exception_ptr failure;
    try {
        auto reading = repository_->getCustomer(*e.customerId);
        const CustomerEntity customer = co_await emit.await(std::move(reading));
        auto next = emit.state();
        next.getCustomerStatus = SubmissionStatus::success;
        next.orderCustomer = customer;
        emit(std::move(next));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    reportError(failure);
    auto next = emit.state();
    next.getCustomerStatus = SubmissionStatus::failure;
    // The sale can still go on with the order's own copy, because a take-over waits for a running
    // customer read but is not stopped by a failed one.
    next.orderCustomer = customerCopyOf(next.order);
    emit(std::move(next));
}

// The lists keep the deleted order, as this handler changes nothing but the deletion status and
// its error. The list page finishes after a deletion made from its order sheet.
QCoro::Task<void> DraftPostponeBloc::onDeleteOrder(DeleteOrder e, Emitter emit) {
    auto s = emit.state();
    s.deleteOrderStatus = SubmissionStatus::inProgress;
    emit(std::move(s));
    std::exception_ptr failure;
    try {
        auto deleting = repository_->deleteOrder(e.orderId);
        co_await emit.await(std::move(deleting));
        auto next = emit.state();
        next.deleteOrderStatus = SubmissionStatus::success;
        emit(std::move(next));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    reportError(failure);
    auto next = emit.state();
    next.deleteOrderStatus = SubmissionStatus::failure;
    // Set in the same emission as the status, because the page shows this text as soon as it sees
    // the failure.
    next.errorMessage = net::errorMessage(failure);
    emit(std::move(next));
}

}  // namespace tovix::draft_postpone
