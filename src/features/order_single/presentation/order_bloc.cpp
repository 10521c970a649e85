/*
 * Turns events about one stored order into the states its page shows, and passes the page's
 * repairs on to the repository and the sync commands. A reading from watchOrder enters as
 * SetOrder, which renews the watches and queues the reads of customer, cashbox and product
 * conflicts. A handler that emits after a wait copies the state again first, so results that
 * landed meanwhile are kept. Repairs emit nothing on success, and their failures share
 * deleteOrderStatus and errorMessage with deletion. Several handlers take the order id from the
 * state, so SetOrder has to have landed before them.
 */
#include "features/order_single/presentation/order_bloc.h"

#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

#include <QUuid>

namespace tovix::order_single {

namespace {

// The id source for new debts when the constructor is given an empty function.
QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Compares without regard to order, because part of the watched list comes from a QSet, whose
// iteration order is not fixed. It counts on lists without duplicates: [x, x] against [x, y] would
// pass as equal. watchProductConflicts builds its lists that way.
bool sameMembers(const QList<WatchedEntity>& a, const QList<WatchedEntity>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& e : a)
        if (!b.contains(e)) return false;
    return true;
}

}  // namespace

OrderBloc::OrderBloc(std::shared_ptr<OrderRepository> repository, std::shared_ptr<OrderSyncCommands> sync, std::function<QString()> newDebtId,
                     QObject* parent)
    : Bloc(QStringLiteral("OrderBloc"), OrderState{}, parent),
      repository_(std::move(repository)),
      sync_(std::move(sync)),
      newDebtId_(newDebtId ? std::move(newDebtId) : std::function<QString()>(&newUuid)) {
    // A newer reading of the order voids an older one still reading its sellers, so an old
    // order never lands over a new one.
    on<SetOrder>([this](SetOrder e, Emitter emit) { return onSetOrder(std::move(e), emit); }, bloc::EventMode::Restartable);
    on<DeleteOrder>([this](DeleteOrder e, Emitter emit) { return onDeleteOrder(std::move(e), emit); });
    // Clears the outcome of the last deletion or repair once the page has dealt with it;
    // errorMessage is left as it was.
    on<ChangeStatus>([](ChangeStatus, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        next.deleteOrderStatus = SubmissionStatus::initial;
        emit(next);
        co_return;
    });
    on<RetrySync>([this](RetrySync e, Emitter emit) { return onRetrySync(e, emit); });
    on<SaveOrder>([this](SaveOrder e, Emitter emit) { return onSaveOrder(std::move(e), emit); });
    on<GetCustomer>([this](GetCustomer e, Emitter emit) { return onGetCustomer(std::move(e), emit); });
    // Order readings and status changes can ask for this check in quick succession; restarting
    // lets the latest request decide the result.
    on<GetProductConflicts>([this](GetProductConflicts e, Emitter emit) { return onGetProductConflicts(std::move(e), emit); },
                            bloc::EventMode::Restartable);
    on<AcceptWebCustomer>([this](AcceptWebCustomer e, Emitter emit) { return onAcceptWebCustomer(e, emit); });
    on<RemoveOrderCustomer>([this](RemoveOrderCustomer e, Emitter emit) { return onRemoveOrderCustomer(e, emit); });
    on<AcceptWebOrder>([this](AcceptWebOrder e, Emitter emit) { return onAcceptWebOrder(std::move(e), emit); });
    on<AcceptLocalOrder>([this](AcceptLocalOrder e, Emitter emit) { return onAcceptLocalOrder(e, emit); });
    on<CancelDelete>([this](CancelDelete e, Emitter emit) { return onCancelDelete(e, emit); });
    on<SafeDelete>([this](SafeDelete e, Emitter emit) { return onSafeDelete(e, emit); });
    on<ChangeCustomerOrderEvent>([this](ChangeCustomerOrderEvent e, Emitter emit) { return onChangeCustomer(std::move(e), emit); });
    on<GetCashbox>([this](GetCashbox e, Emitter emit) { return onGetCashbox(std::move(e), emit); });
    on<GetCompany>([this](GetCompany e, Emitter emit) { return onGetCompany(std::move(e), emit); });
}

OrderBloc::~OrderBloc() = default;

// Stops the streams from adding events while the bloc shuts down. The QPointer guards in the
// callbacks help only once the object is destroyed, not while it is still closing.
void OrderBloc::onClosing() {
    orderSubscription_.cancel();
    customerSubscription_.cancel();
    conflictSubscription_.cancel();
}

// The callback only queues an event, so a reading changes the state through onSetOrder and not
// from inside the stream. The QPointer turns a late reading into a no-op after the bloc is gone.
void OrderBloc::watchOrder(QString orderId) {
    QPointer<OrderBloc> self(this);
    orderSubscription_ = repository_->watchOrder(orderId).listen([self](const OrderEntity& order) {
        if (self) self->add(SetOrder{order});
    });
}

// Either count is enough: no payments and one transaction gives true. A failed read also gives
// false, so false means that no payment is known, not that there is none. The state is not
// touched.
QCoro::Task<bool> OrderBloc::isDebtHasPayment(QString debtId) {
    try {
        auto reading = repository_->getOnlineDebtDetails(debtId);
        const OnlineDebtDetails details = co_await std::move(reading);
        co_return details.payments > 0 || details.transactions > 0;
    } catch (...) {
        co_return false;
    }
}

// Reports the error before looking at the emitter, so it is recorded even when the handler can no
// longer emit. Repairs come through here too, so a failure in deleteOrderStatus does not by itself
// mean a failed deletion.
void OrderBloc::failed(const Emitter& emit, std::exception_ptr error) {
    reportError(error);
    if (emit.isDone()) return;
    auto next = emit.state();
    next.deleteOrderStatus = SubmissionStatus::failure;
    next.errorMessage = net::errorMessage(error);
    emit(next);
}

// Shows neither progress nor success: a repair that works leaves the state alone, and the page
// sees its effect through later readings.
QCoro::Task<void> OrderBloc::repair(Emitter emit, std::function<QCoro::Task<void>()> work) {
    try {
        // The function object is a parameter and so lives in this coroutine's frame until the work
        // ends. Work that is itself a capturing coroutine, as in onRetrySync, needs this, since
        // its captures stay in the function object and not in its own frame.
        auto running = work();
        co_await std::move(running);
    } catch (...) {
        failed(emit, std::current_exception());
    }
}

// ---------------------------------------------------------------- order and its reads

QCoro::Task<void> OrderBloc::onSetOrder(SetOrder e, Emitter emit) {
    // The event was taken by value, so this reference stays valid across the waits below.
    const OrderEntity& order = e.order;
    const QString id = order.id.value_or(QString());
    // The order itself and the product of each item. A missing product id becomes an empty one
    // here and is dropped, like repeats, when the watch is built.
    QList<WatchedEntity> base{{id, OutboundEntityKind::order}};
    if (order.orderDetail && order.orderDetail->orderItems) {
        for (const auto& item : *order.orderDetail->orderItems) base.push_back({item.productId.value_or(QString()), OutboundEntityKind::product});
    }
    // Has to be set before the call below, which reads base_ and not an argument.
    base_ = base;
    // Watching before the check is queued means that a status change during the check asks for
    // another one.
    watchProductConflicts(id);
    add(GetProductConflicts{id});

    const QString customerId = order.orderDetail ? order.orderDetail->customerId.value_or(QString()) : QString();
    if (!customerId.isEmpty()) {
        // The watch is kept when the customer is the same, so the read is queued separately to
        // refresh the customer on each reading of the order.
        watchCustomerStatus(customerId);
        add(GetCustomer{customerId});
    } else {
        // An order without a customer clears the earlier one at once, before the sellers are read,
        // so the page does not show it meanwhile.
        stopWatchingCustomer();
        auto next = emit.state();
        next.customer.reset();
        next.customerConflict.reset();
        emit(next);
    }
    if (order.orderDetail && order.orderDetail->cashboxId && !order.orderDetail->cashboxId->isEmpty()) {
        add(GetCashbox{*order.orderDetail->cashboxId});
    }

    QList<UserEntity> sellers;
    // Collects the users named in the no-access errors, whose data is expected to be an array of
    // user ids. With ["u1", 7, "u2"] only u1 and u2 are looked up; a user not found is left out,
    // and one named twice is listed twice.
    for (const auto& error : order.errors.value_or(QList<ErrorEntity>{})) {
        if (error.message != kNoAccessToShop || !error.data.is_array()) continue;
        for (const auto& element : error.data) {
            if (!element.is_string()) continue;
            auto reading = repository_->getUser(QString::fromStdString(element.get<std::string>()));
            auto user = co_await emit.await(std::move(reading));
            if (user) sellers.push_back(*user);
        }
    }

    // An order the server has confirmed can be edited whatever its sync status; the status is
    // asked only for an unconfirmed one, which is locked while it needs attention.
    const bool canEdit = order.serverConfirmedAtMs.has_value() || !needsAttention(sync_->orderStatus(id));
    auto next = emit.state();
    next.getOrderStatus = SubmissionStatus::success;
    next.order = order;
    next.errorSellers = sellers;
    next.canEdit = canEdit;
    emit(next);
}

QCoro::Task<void> OrderBloc::onGetCompany(GetCompany e, Emitter emit) {
    try {
        auto reading = repository_->getCompany(e.companyId);
        const CompanyEntity company = co_await emit.await(std::move(reading));
        auto next = emit.state();
        next.company = company;
        emit(next);
    } catch (const bloc::HandlerCancelled&) {
        // Cancellation is no failure: it goes back to the bloc, and without this branch the one
        // below would report it as an error.
        throw;
    } catch (...) {
        reportError(std::current_exception());
        Log::e(QStringLiteral("Error getting company"), LogError(std::current_exception()));
    }
}

// A failed read is only reported; the state keeps the cashbox it had and the page gets no error.
QCoro::Task<void> OrderBloc::onGetCashbox(GetCashbox e, Emitter emit) {
    try {
        auto reading = repository_->getCashBox(e.cashboxId);
        const auto cashbox = co_await emit.await(std::move(reading));
        auto next = emit.state();
        next.cashbox = cashbox;
        emit(next);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
}

// Reads the conflict offer first, because it decides which customer to load. If the order has c1
// and the offer names a known server customer s9, s9 is read and shown; otherwise c1 is. The offer
// goes into the same state as the customer, so the two match.
QCoro::Task<void> OrderBloc::onGetCustomer(GetCustomer e, Emitter emit) {
    {
        auto next = emit.state();
        next.getCustomerStatus = SubmissionStatus::inProgress;
        emit(next);
    }
    try {
        auto readingOffer = sync_->customerConflictOf(e.customerId);
        const auto offer = co_await emit.await(std::move(readingOffer));
        QString id = e.customerId;
        if (offer && offer->serverCustomerKnown && offer->serverCustomerId) id = *offer->serverCustomerId;
        auto readingCustomer = repository_->getCustomer(id);
        const auto customer = co_await emit.await(std::move(readingCustomer));
        auto next = emit.state();
        next.getCustomerStatus = SubmissionStatus::success;
        next.customer = customer;
        next.customerConflict = offer;
        emit(next);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        if (emit.isDone()) co_return;
        // A failed read must not keep the page behind its loader: the order is shown without it.
        auto next = emit.state();
        next.getCustomerStatus = SubmissionStatus::failure;
        next.errorMessage = net::errorMessage(std::current_exception());
        emit(next);
    }
}

// Called for each order reading with a customer, so an unchanged customer keeps its running
// subscription. The status value is ignored and serves only as a signal to read the customer
// again.
void OrderBloc::watchCustomerStatus(const QString& customerId) {
    if (followedCustomer_ == customerId) return;
    followedCustomer_ = customerId;
    customerSubscription_.cancel();
    QPointer<OrderBloc> self(this);
    customerSubscription_ = sync_->customerStatus(customerId, [self, customerId](OutboundEntityStatus) {
        if (self) self->add(GetCustomer{customerId});
    });
}

void OrderBloc::stopWatchingCustomer() {
    // Without this reset, the same customer put back on the order later would count as already
    // followed and get no watch.
    followedCustomer_.reset();
    customerSubscription_.cancel();
}

// ---------------------------------------------------------------- product conflicts

QCoro::Task<void> OrderBloc::onGetProductConflicts(GetProductConflicts e, Emitter emit) {
    {
        auto next = emit.state();
        // Marks the listed conflicts as unconfirmed while the check runs; the list itself stays
        // until the new one arrives.
        next.productConflictsChecked = false;
        emit(next);
    }
    try {
        auto reading = sync_->getProductConflicts(e.orderId);
        const QList<ProductConflictOffer> conflicts = co_await emit.await(std::move(reading));
        auto next = emit.state();
        next.productConflicts = conflicts;
        next.productConflictsChecked = true;
        emit(next);
        QSet<QString> ids;
        for (const auto& c : conflicts) ids.insert(c.productId);
        // Products in conflict join the watch even if they are not among the order's items, so a
        // change in their status also starts a new check.
        conflictProducts_ = ids;
        watchProductConflicts(e.orderId);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        if (emit.isDone()) co_return;
        auto next = emit.state();
        // A failed check still counts as finished, so the page does not wait on it; the conflicts
        // from the last good check remain.
        next.productConflictsChecked = true;
        emit(next);
    }
}

// Watches the union of base_ and conflictProducts_ without empty ids or repeats: o1, p1, p1 with
// conflicts p1 and p3 gives o1, p1, p3.
void OrderBloc::watchProductConflicts(const QString& orderId) {
    QList<WatchedEntity> wanted;
    auto addOnce = [&wanted](const WatchedEntity& w) {
        if (!w.id.isEmpty() && !wanted.contains(w)) wanted.push_back(w);
    };
    for (const auto& w : base_) addOnce(w);
    for (const auto& id : conflictProducts_) addOnce({id, OutboundEntityKind::product});
    // Each check ends by calling this method, and the watch asks for checks. Without this exit a
    // watch that reports as soon as it starts would keep both going without end.
    if (sameMembers(wanted, watched_)) return;
    watched_ = wanted;
    conflictSubscription_.cancel();
    QPointer<OrderBloc> self(this);
    conflictSubscription_ = sync_->watchStatuses(wanted, [self, orderId](const QList<OutboundEntityStatus>&) {
        if (self) self->add(GetProductConflicts{orderId});
    });
}

// ---------------------------------------------------------------- deletion

QCoro::Task<void> OrderBloc::deletion(Emitter emit, std::function<QCoro::Task<void>()> work) {
    // Unlike repair, takes the page through inProgress to success or failure, since it needs to
    // know when the order is gone.
    auto next = emit.state();
    next.deleteOrderStatus = SubmissionStatus::inProgress;
    emit(next);
    try {
        auto deleting = work();
        co_await emit.await(std::move(deleting));
        auto done = emit.state();
        done.deleteOrderStatus = SubmissionStatus::success;
        emit(done);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failed(emit, std::current_exception());
    }
}

QCoro::Task<void> OrderBloc::onDeleteOrder(DeleteOrder e, Emitter emit) {
    // The work holds its own shared_ptr instead of this, so the repository outlives the call
    // whatever happens to the bloc.
    auto repo = repository_;
    auto run = deletion(emit, [repo, id = e.order.id.value_or(QString())] { return repo->deleteOrder(id); });
    co_await std::move(run);
}

QCoro::Task<void> OrderBloc::onSafeDelete(SafeDelete e, Emitter emit) {
    auto repo = repository_;
    // The id comes from the order in the state, where DeleteOrder brings its order in the event.
    auto run = deletion(emit, [repo, id = emit.state().order.id.value_or(QString()), answer = e.answer] { return repo->safeDelete(id, answer); });
    co_await std::move(run);
}

QCoro::Task<void> OrderBloc::onCancelDelete(CancelDelete, Emitter emit) {
    const QString id = emit.state().order.id.value_or(QString());
    auto repo = repository_;
    auto run = repair(emit, [repo, id] { return repo->cancelDelete(id); });
    co_await std::move(run);
}

// ---------------------------------------------------------------- acceptance and resync

QCoro::Task<void> OrderBloc::onAcceptLocalOrder(AcceptLocalOrder, Emitter emit) {
    const QString id = emit.state().order.id.value_or(QString());
    auto repo = repository_;
    auto run = repair(emit, [repo, id] { return repo->acceptLocalOrder(id); });
    co_await std::move(run);
}

QCoro::Task<void> OrderBloc::onAcceptWebOrder(AcceptWebOrder e, Emitter emit) {
    auto repo = repository_;
    // The web version comes with the event, so the order in the state plays no part here.
    auto run = repair(emit, [repo, web = e.webOrder] { return repo->acceptWebOrder(web); });
    co_await std::move(run);
}

QCoro::Task<void> OrderBloc::onSaveOrder(SaveOrder e, Emitter emit) {
    const QString id = emit.state().order.id.value_or(QString());
    auto repo = repository_;
    auto run = repair(emit, [repo, id, skip = e.skipFields] { return repo->markChanged(id, skip); });
    co_await std::move(run);
}

QCoro::Task<void> OrderBloc::onRetrySync(RetrySync, Emitter emit) {
    // Id and conflict are taken before the first wait, so all steps work on the same order even if
    // a new reading lands in between.
    const QString id = emit.state().order.id.value_or(QString());
    const auto conflict = emit.state().customerConflict;
    auto sync = sync_;
    auto work = [sync, id, conflict]() -> QCoro::Task<void> {
        if (conflict) {
            auto resolving = sync->resolveCustomerConflict(conflict->customerId, CustomerConflictResolution::retryUnchanged);
            co_await std::move(resolving);
        }
        // Product conflicts are retried even after a customer conflict was resolved. The plain
        // retry of the order follows only when there was neither: no customer conflict and 0
        // products leads to retryOrder, while 2 products do not. An exception in one step skips
        // the rest.
        auto retryingProducts = sync->retryProductConflicts(id);
        const int products = co_await std::move(retryingProducts);
        if (!conflict && products == 0) {
            auto retrying = sync->retryOrder(id);
            co_await std::move(retrying);
        }
    };
    auto run = repair(emit, work);
    co_await std::move(run);
}

// ---------------------------------------------------------------- customer

QCoro::Task<void> OrderBloc::onRemoveOrderCustomer(RemoveOrderCustomer, Emitter emit) {
    const QString id = emit.state().order.id.value_or(QString());
    const auto conflict = emit.state().customerConflict;
    auto repo = repository_;
    auto sync = sync_;
    // With a conflict the resolution is addressed by the conflict's customer and not by the order
    // id; only without one is this order changed directly.
    auto run = repair(emit, [repo, sync, id, conflict] {
        return conflict ? sync->resolveCustomerConflict(conflict->customerId, CustomerConflictResolution::detachFromTransactions)
                        : repo->removeCustomerFromOrder(id);
    });
    co_await std::move(run);
}

QCoro::Task<void> OrderBloc::onAcceptWebCustomer(AcceptWebCustomer, Emitter emit) {
    // Kept optional, as updateOrderCustomer takes it that way; the neighbouring handlers replace a
    // missing id with an empty string.
    const auto id = emit.state().order.id;
    const auto conflict = emit.state().customerConflict;
    auto repo = repository_;
    auto sync = sync_;
    auto run = repair(emit, [repo, sync, id, conflict] {
        return conflict ? sync->resolveCustomerConflict(conflict->customerId, CustomerConflictResolution::acceptServerCustomer)
                        : repo->updateOrderCustomer(id);
    });
    co_await std::move(run);
}

QCoro::Task<void> OrderBloc::onChangeCustomer(ChangeCustomerOrderEvent e, Emitter emit) {
    {
        auto next = emit.state();
        // deleteOrderStatus serves as the busy mark here. It later returns to initial and not to
        // success, which is the outcome of a finished deletion.
        next.deleteOrderStatus = SubmissionStatus::inProgress;
        emit(next);
    }
    const QString newDebtId = newDebtId_();
    const CustomerEntity& chosen = e.customer;
    // Changes a copy, which reaches the state only after the store has confirmed the write, so a
    // failure leaves the shown order as it was.
    OrderEntity changed = emit.state().order;
    if (changed.orderDetail) {
        if (chosen.id) changed.orderDetail->customerId = chosen.id;
        OrderCustomerEntity copy;
        copy.name = displayName(chosen.firstName, chosen.lastName);
        copy.firstName = chosen.firstName;
        copy.lastName = chosen.lastName;
        copy.phoneNumbers = chosen.phoneNumbers;
        changed.orderDetail->customer = copy;
    }
    // Has to be read before the next line overwrites it. With a debt d1 and the new id d2, the
    // copy shows d2 and the repository gets both, d2 as new and d1 as old; without a debt the old
    // id is empty.
    const std::optional<QString> oldDebtId = changed.debt ? changed.debt->id : std::nullopt;
    if (changed.debt) changed.debt->id = newDebtId;
    CustomerEntity passed;
    passed.id = chosen.id;
    passed.firstName = chosen.firstName;
    passed.lastName = chosen.lastName;
    passed.phoneNumbers = chosen.phoneNumbers;
    try {
        auto changing = repository_->changeOrderCustomerDebt(passed, newDebtId, changed.id.value_or(QString()), oldDebtId);
        const bool written = co_await emit.await(std::move(changing));
        auto next = emit.state();
        next.deleteOrderStatus = SubmissionStatus::initial;
        if (!written) {
            // The order left the store meanwhile: nothing to show and nothing to resend.
            Log::w(QStringLiteral("OrderBloc: the order ") + changed.id.value_or(QString()) + QStringLiteral(" is not stored; its customer stays"));
            emit(next);
            co_return;
        }
        next.order = changed;
        emit(next);
        // Queued only after a confirmed write, so that the order goes out with its new customer.
        add(RetrySync{});
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        // Emits the failure with its message, and the state after it clears both again, so the
        // page sees the error once and is not left in a failed state.
        failed(emit, std::current_exception());
        if (emit.isDone()) co_return;
        auto next = emit.state();
        next.deleteOrderStatus = SubmissionStatus::initial;
        next.errorMessage.clear();
        emit(next);
    }
}

}  // namespace tovix::order_single
