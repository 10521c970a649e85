/*
 * Gathers product, customer and order counts, shops, the user and sync cursors into one state that
 * the dashboard shows. Each request is an event whose handler awaits the repository or sync source
 * and then writes its own fields through emitWith. Shops and the user arrive through subscriptions
 * made in the constructor; queue and cursor changes arrive once follow has been called, and all of
 * these are turned into events as well. The shop last asked for is remembered, so that a queue
 * change recounts the same one. Closing cancels the subscriptions before the bloc itself closes.
 */
#include "features/dashboard/dashboard_bloc.h"
#include "features/shared/gcc_workarounds.h"

#include "core/localization/translator.h"

#include <QTimer>

namespace tovix::dashboard {

// Reports the worst resource rather than a sum, and failures before skipped records: failures of 2
// and 5 with 3 records skipped give the failing message with a count of 5. Resources without a
// cursor are passed over. An empty result means there is nothing to warn about.
QString syncWarningOf(const QMap<QString, SyncCursorInfo>& cursors, const QStringList& resources) {
    qint64 failures = 0;
    qint64 skipped = 0;
    for (const QString& r : resources) {
        const auto it = cursors.constFind(r);
        if (it == cursors.cend()) continue;
        failures = std::max(failures, it->consecutiveFailures);
        // The bootstrap and the delta of one area mostly read the same bad records.
        skipped = std::max(skipped, it->lastSkippedRecords);
    }
    auto& t = Translator::instance();
    if (failures > 0) return t.tr(QStringLiteral("DASHBOARD_SYNC_FAILING"), {}, {{QStringLiteral("count"), QString::number(failures)}});
    if (skipped > 0) return t.tr(QStringLiteral("DASHBOARD_SYNC_RECORDS_SKIPPED"), {}, {{QStringLiteral("count"), QString::number(skipped)}});
    return QString();
}

UserEntity emptyUser() {
    UserEntity user;
    user.currentCashboxId = QString();
    return user;
}

// The first figure is the total of the other three: 10 synced, 3 on their way and 2 needing
// attention give 15, 10, 3 and 2.
SplitFigures figuresOf(const SyncSplit& split) {
    // beingSent is part of onItsWay already and is not shown on its own.
    return {split.synced + split.onItsWay + split.needsAttention, split.synced, split.onItsWay, split.needsAttention};
}

namespace {

using Emitter = DashboardBloc::Emitter;

// Copies the current state, lets the caller change some fields and emits the copy. Handlers call
// it after their await, so the copy includes what other handlers wrote in the meantime; a copy
// taken before the await would undo that.
template <class Fill>
void emitWith(const Emitter& emit, Fill fill) {
    // A handler may resume after its emitter is done; its result is then dropped.
    if (emit.isDone()) return;
    auto next = emit.state();
    fill(next);
    emit(std::move(next));
}

}  // namespace

DashboardBloc::DashboardBloc(std::shared_ptr<DashboardRepository> repository, SendEvent sendEvent,
                             std::shared_ptr<DashboardSyncSource> sync, ResetAction reset, QObject* parent)
    : Bloc(QStringLiteral("DashboardBloc"), DashboardState{}, parent),
      repository_(std::move(repository)),
      sendEvent_(std::move(sendEvent)),
      sync_(std::move(sync)),
      reset_(std::move(reset)) {
    // Handlers capture this pointer by value, so those that need nothing else from the bloc do not
    // capture it.
    std::shared_ptr<DashboardRepository> repo = repository_;

    // The one count with a visible progress: the status goes to inProgress, then to success
    // together with the count, or to failure with the old count kept.
    on<GetProducts>([this, repo](GetProducts, Emitter emit) -> QCoro::Task<void> {
        emitWith(emit, [](DashboardState& s) { s.getProductsStatus = SubmissionStatus::inProgress; });
        std::exception_ptr failure;
        try {
            auto asking = repo->getProducts(1, 1);
            const int count = co_await emit.await(std::move(asking));
            emitWith(emit, [count](DashboardState& s) {
                s.apiProductsCount = count;
                s.getProductsStatus = SubmissionStatus::success;
            });
            co_return;
        } catch (const bloc::HandlerCancelled&) {
            // Cancelling is not a failure, so it is passed on without a report or a failure
            // status.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        // Once the emitter is done, the error is neither reported nor shown.
        if (emit.isDone()) co_return;
        reportError(failure);
        emitWith(emit, [](DashboardState& s) { s.getProductsStatus = SubmissionStatus::failure; });
    });
    // Neither this handler nor those below catch errors: an exception leaves the coroutine, and
    // the count already in the state stays.
    on<GetDbProducts>([repo](GetDbProducts, Emitter emit) -> QCoro::Task<void> {
        auto reading = repo->getDbProductCount();
        const int count = co_await emit.await(std::move(reading));
        emitWith(emit, [count](DashboardState& s) { s.dbProductsCount = count; });
    });
    on<GetCustomers>([repo](GetCustomers, Emitter emit) -> QCoro::Task<void> {
        auto asking = repo->getCustomerCount();
        const int count = co_await emit.await(std::move(asking));
        emitWith(emit, [count](DashboardState& s) { s.apiCustomersCount = count; });
    });
    on<GetDbCustomers>([repo](GetDbCustomers, Emitter emit) -> QCoro::Task<void> {
        auto reading = repo->getDbCustomerCount();
        const int count = co_await emit.await(std::move(reading));
        emitWith(emit, [count](DashboardState& s) { s.dbCustomersCount = count; });
    });
    on<GetSettingsData>([repo](GetSettingsData, Emitter emit) -> QCoro::Task<void> {
        auto reading = repo->getSettings();
        const int count = co_await emit.await(std::move(reading));
        emitWith(emit, [count](DashboardState& s) { s.settingsCount = count; });
    });
    on<GetOrders>([this, repo](GetOrders event, Emitter emit) -> QCoro::Task<void> {
        // Stored before the await, so a queue change during the count already asks for the new
        // shop.
        ordersShop_ = event.shopId;
        auto counting = repo->getOrderSyncCounts(event.shopId);
        const SyncSplit split = co_await emit.await(std::move(counting));
        const SplitFigures f = figuresOf(split);
        // No shop id means all shops; the one answer then fills both the shown figures and the
        // overall split.
        const bool allShops = !event.shopId;
        emitWith(emit, [f, split, allShops](DashboardState& s) {
            s.offlineOrders = f.offline;
            s.successOrders = f.success;
            s.processOrders = f.process;
            s.failedOrders = f.failed;
            if (allShops) s.allShopsOrders = split;
        });
    });
    // Fills the overall split alone and leaves the figures of the chosen shop as they are.
    on<GetAllShopsOrders>(
        [repo](GetAllShopsOrders, Emitter emit) -> QCoro::Task<void> {
            auto counting = repo->getOrderSyncCounts(std::nullopt);
            const SyncSplit split = co_await emit.await(std::move(counting));
            emitWith(emit, [split](DashboardState& s) { s.allShopsOrders = split; });
        },
        bloc::EventMode::Restartable);
    // Counts nothing itself but adds the events that do, so each recount runs in its own handler.
    on<OutboundQueueChanged>(
        [this](OutboundQueueChanged, Emitter) -> QCoro::Task<void> {
            add(GetOrders{ordersShop_});
            // Without a chosen shop the event above has already refreshed the overall split.
            if (ordersShop_) add(GetAllShopsOrders{});
            add(GetProductSyncCounts{});
            add(GetCustomerSyncCounts{});
            co_return;
        },
        bloc::EventMode::Restartable, std::chrono::milliseconds(300));
    on<GetProductSyncCounts>([repo](GetProductSyncCounts, Emitter emit) -> QCoro::Task<void> {
        auto counting = repo->getProductSyncCounts();
        // Products keep just the four figures; unlike orders, no raw split goes into the state.
        const SplitFigures f = figuresOf(co_await emit.await(std::move(counting)));
        emitWith(emit, [f](DashboardState& s) {
            s.offlineProducts = f.offline;
            s.successProducts = f.success;
            s.processProducts = f.process;
            s.failedProducts = f.failed;
        });
    });
    on<GetCustomerSyncCounts>([repo](GetCustomerSyncCounts, Emitter emit) -> QCoro::Task<void> {
        auto counting = repo->getCustomerSyncCounts();
        const SplitFigures f = figuresOf(co_await emit.await(std::move(counting)));
        emitWith(emit, [f](DashboardState& s) {
            s.offlineCustomers = f.offline;
            s.successCustomers = f.success;
            s.processCustomers = f.process;
            s.failedCustomers = f.failed;
        });
    });
    on<Clear>([](Clear, Emitter emit) -> QCoro::Task<void> {
        // Emits a fresh state directly, as nothing of the current one is to be carried over.
        emit(DashboardState{});
        co_return;
    });
    on<SetShops>([](SetShops event, Emitter emit) -> QCoro::Task<void> {
        // The lambda runs within this call, so it can take the event by reference and move the
        // list out of it.
        emitWith(emit, [&event](DashboardState& s) { s.shops = std::move(event.shops); });
        co_return;
    });
    on<SetUser>([](SetUser event, Emitter emit) -> QCoro::Task<void> {
        emitWith(emit, [&event](DashboardState& s) { s.user = std::move(event.user); });
        co_return;
    });
    std::shared_ptr<DashboardSyncSource> source = sync_;
    on<RefreshSyncDates>([source](RefreshSyncDates, Emitter emit) -> QCoro::Task<void> {
        if (!source) co_return;
        auto reading = source->readCursors();
        auto cursors = co_await emit.await(std::move(reading));
        // No result leaves the cursors read earlier in place.
        if (!cursors) co_return;
        emitWith(emit, [&cursors](DashboardState& s) { s.syncCursors = std::move(*cursors); });
    });
    on<ResetLocalData>([this](ResetLocalData, Emitter emit) -> QCoro::Task<void> {
        // Goes out before the wipe, and also when there is no reset action to run.
        if (sendEvent_) sendEvent_(QStringLiteral("clear_shared_preferences"), QStringLiteral("hidden"));
        // A local copy keeps the action alive while the wipe is awaited, even if the bloc goes
        // away.
        ResetAction reset = reset_;
        if (!reset) co_return;
        auto wiping = reset();
        co_await emit.await(std::move(wiping));
    });

    // Comes after the handlers are registered, so an event from a stream that delivers at once
    // finds its handler. The guarded pointer turns callbacks after the bloc's end into nothing.
    QPointer<DashboardBloc> self(this);
    shopsSubscription_ = repository_->watchShops().listen(
        [self](const QList<ShopEntity>& shops) {
            if (self) self->add(SetShops{shops});
        },
        [self](std::exception_ptr error) {
            // A stream error is reported, and the shops already in the state stay.
            if (self) self->reportError(error);
        });
    userSubscription_ = repository_->watchUserSelf().listen(
        [self](const UserEntity& user) {
            if (self) self->add(SetUser{user});
        },
        [self](std::exception_ptr error) {
            if (self) self->reportError(error);
        });
}

// Does nothing more if the dashboard was closed before.
DashboardBloc::~DashboardBloc() { closeDashboard(); }

QCoro::Task<bool> DashboardBloc::readInitialSyncCompleted() {
    // The copy keeps the source alive while the coroutine is suspended. Without a source the
    // answer is false.
    std::shared_ptr<DashboardSyncSource> sync = sync_;
    if (!sync) co_return false;
    co_return co_await sync->readInitialSyncCompleted();
}

// Either watch may be empty and is then skipped. Calling again replaces the earlier subscription
// of each watch given. A closed bloc follows nothing.
void DashboardBloc::follow(Watch watch, Watch watchCursors) {
    if (isClosed()) return;
    QPointer<DashboardBloc> self(this);
    if (watch) {
        queueSubscription_ = watch([self] {
            if (self) self->add(OutboundQueueChanged{});
        });
    }
    if (watchCursors) {
        // A download writes its cursors in bursts: one read a little after the first write of one.
        cursorsSubscription_ = watchCursors([self] {
            // Writes at 0, 50 and 120 ms lead to one read at 200 ms; a write after that starts a
            // new wait.
            if (!self || self->cursorsPending_) return;
            self->cursorsPending_ = true;
            QTimer::singleShot(200, self, [self] {
                if (!self) return;
                // Cleared before the closed check and the read, so that later writes can schedule
                // another one.
                self->cursorsPending_ = false;
                // The bloc may have been closed during the wait while the object still exists.
                if (!self->isClosed()) self->add(RefreshSyncDates{});
            });
        });
    }
}

// The order matters: Clear is added while the bloc is still open, and the subscriptions end before
// close, so no stream adds events to a closed bloc.
void DashboardBloc::closeDashboard() {
    if (isClosed()) return;
    add(Clear{});
    onClosing();
    close();
}

// The last two are set by follow and may never have been given a watch.
void DashboardBloc::onClosing() {
    shopsSubscription_.cancel();
    userSubscription_.cancel();
    queueSubscription_.cancel();
    cursorsSubscription_.cancel();
}

}  // namespace tovix::dashboard
