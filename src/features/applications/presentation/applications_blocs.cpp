/*
 * Runs the logic of the catalogue list and of the details page as coroutine handlers that publish
 * states. The list bloc numbers its loads and lets a superseded one end without publishing. In the
 * details bloc the refresh, onboarding, connected shops and delete handlers go through one
 * wrapper, which tracks running actions and turns exceptions into a message. Sheets are asked for
 * through a field of the state, which the page clears again with an event of its own.
 */
#include "features/applications/presentation/applications_blocs.h"

#include "core/network/error/error_model.h"

#include "core/localization/translator.h"
#include "core/network/error/error_model.h"

namespace tovix::applications {

ApplicationsBloc::ApplicationsBloc(std::shared_ptr<ApplicationsRepository> repository, QObject* parent)
    : Bloc(QStringLiteral("ApplicationsBloc"), ApplicationsLoading{}, parent), repository_(std::move(repository)) {
    on<ApplicationsLoadEvent>([this](ApplicationsLoadEvent, Emitter emit) { return onLoad(emit); });
}

QCoro::Task<void> ApplicationsBloc::onLoad(Emitter emit) {
    // Each load takes a number. If load 1 is still waiting when load 2 starts, loads_ is 2, and
    // load 1 finds 1 != 2 and publishes neither its list nor its failure.
    const int load = ++loads_;
    emit(ApplicationsLoading{});
    auto repository = repository_;
    try {
        const std::optional<ApplicationEntity> app = co_await emit.await(repository->getTovixPayApplication());
        if (loads_ != load) co_return;
        ApplicationsLoaded loaded;
        // An empty result is a successful load with an empty list, not a failure.
        if (app) loaded.applications << *app;
        emit(loaded);
    } catch (const bloc::HandlerCancelled&) {
        // Cancellation is passed on to the bloc machinery and must not be shown as a failed load.
        throw;
    } catch (...) {
        if (emit.isDone()) co_return;
        // A superseded load still reports its error; just the failed state is held back.
        reportError(std::current_exception());
        if (loads_ == load) emit(ApplicationsFailed{net::errorMessage(std::current_exception())});
    }
}

ApplicationDetailsBloc::ApplicationDetailsBloc(ApplicationEntity application, std::shared_ptr<ApplicationsRepository> applications,
                                               std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding,
                                               std::shared_ptr<ApplicationShopsSource> shops, QObject* parent)
    : Bloc(QStringLiteral("ApplicationDetailsBloc"), ApplicationDetailsState{std::move(application), {}, {}, {}, {}, {}}, parent),
      applications_(std::move(applications)),
      onboarding_(std::move(onboarding)),
      shops_(std::move(shops)) {
    on<ApplicationDetailsRefreshedEvent>([this](ApplicationDetailsRefreshedEvent, Emitter emit) {
        const int request = ++requests_;
        return guarded(ApplicationDetailsAction::refresh, emit, [this, request](Emitter e) { return applyRefreshed(e, request); });
    });
    on<ApplicationDetailsOnboardingRequestedEvent>([this](ApplicationDetailsOnboardingRequestedEvent, Emitter emit) {
        return guarded(ApplicationDetailsAction::onboarding, emit, [this](Emitter e) -> QCoro::Task<void> {
            auto source = shops_;
            const QList<ShopEntity> shops = co_await e.await(source->getShops());
            // The state is read again after the wait, because a refresh or a connected shops
            // request may have published in the meantime. Writing back an older copy would undo
            // their changes, including their entries in running.
            ApplicationDetailsState next = e.state();
            next.shops = shops;
            next.pendingSheet = ApplicationDetailsSheet::onboarding;
            e(next);
        });
    });
    on<ApplicationDetailsConnectedShopsRequestedEvent>([this](ApplicationDetailsConnectedShopsRequestedEvent, Emitter emit) {
        return guarded(ApplicationDetailsAction::connectedShops, emit, [this](Emitter e) -> QCoro::Task<void> {
            auto onboarding = onboarding_;
            auto source = shops_;
            const QList<payment::TovixPayShopConfigEntity> configured = co_await e.await(onboarding->getTovixPayShops());
            const QList<ShopEntity> shops = co_await e.await(source->getShops());
            ApplicationDetailsState next = e.state();
            next.configured = configured;
            next.shops = shops;
            next.pendingSheet = ApplicationDetailsSheet::connectedShops;
            e(next);
        });
    });
    on<ApplicationDetailsDeleteConfirmedEvent>([this](ApplicationDetailsDeleteConfirmedEvent, Emitter emit) {
        const int request = ++requests_;
        return guarded(ApplicationDetailsAction::delete_, emit, [this, request](Emitter e) -> QCoro::Task<void> {
            auto applications = applications_;
            co_await e.await(applications->deactivate(e.state().application.id));
            // Reads the application again after removal, so the page learns its new status from
            // the catalogue and not by assumption.
            co_await applyRefreshed(e, request);
        });
    });
    on<ApplicationDetailsSheetDismissedEvent>([](ApplicationDetailsSheetDismissedEvent, Emitter emit) -> QCoro::Task<void> {
        ApplicationDetailsState next = emit.state();
        next.pendingSheet.reset();
        emit(next);
        co_return;
    });
}

// Wraps one action: marks it running, clears the old message, runs the work, reports a failure and
// unmarks it. The work is held by value because its lambda is itself a coroutine whose captures
// live in this function object; they have to outlast each suspension.
QCoro::Task<void> ApplicationDetailsBloc::guarded(ApplicationDetailsAction action, Emitter emit, Work work) {
    const auto& running = emit.state().running;
    if (running.count(action)) co_return;
    const auto exclusive = [](ApplicationDetailsAction a) {
        return a == ApplicationDetailsAction::onboarding || a == ApplicationDetailsAction::delete_;
    };
    // With onboarding running, a delete request ends here without a new state, and the reverse
    // holds too. Refresh and connected shops are not exclusive and may run beside either.
    if (exclusive(action) && (running.count(ApplicationDetailsAction::onboarding) || running.count(ApplicationDetailsAction::delete_))) {
        co_return;
    }
    ApplicationDetailsState started = emit.state();
    started.running.insert(action);
    // Clearing the message makes a repeated failure visible: the same text goes from set to none
    // to set, which the page sees as a change.
    started.errorMessage.reset();
    emit(started);
    try {
        auto working = work(emit);
        co_await std::move(working);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        if (emit.isDone()) co_return;
        const std::exception_ptr error = std::current_exception();
        reportError(error);
        ApplicationDetailsState failed = emit.state();
        try {
            // Rethrown just to sort it by type. A refresh does not bring ApplicationNotInCatalogue
            // here, since refreshedApplication absorbs it, but deactivate can.
            std::rethrow_exception(error);
        } catch (const ApplicationNotInCatalogue&) {
            failed.errorMessage = tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_NOT_IN_CATALOGUE"));
        } catch (...) {
            failed.errorMessage = net::errorMessage(error);
        }
        // The action is still in running at this point; the shared ending below takes it out after
        // success and failure alike.
        emit(failed);
    }
    if (emit.isDone()) co_return;
    ApplicationDetailsState done = emit.state();
    done.running.erase(action);
    emit(done);
}

// Static, with the repository held by shared pointer and the bloc by QPointer, so the read can
// finish after the bloc is gone.
QCoro::Task<std::optional<ApplicationEntity>> ApplicationDetailsBloc::refreshedApplication(QPointer<ApplicationDetailsBloc> self,
                                                                                           std::shared_ptr<ApplicationsRepository> applications) {
    try {
        auto reading = applications->getTovixPayApplication();
        std::optional<ApplicationEntity> app = co_await std::move(reading);
        co_return app;
    } catch (const ApplicationNotInCatalogue&) {
        // The record on screen stays; nothing to tell the user.
        if (self) self->reportError(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<void> ApplicationDetailsBloc::applyRefreshed(Emitter emit, int request) {
    const std::optional<ApplicationEntity> app = co_await emit.await(refreshedApplication(QPointer<ApplicationDetailsBloc>(this), applications_));
    // An outdated number or an empty result leaves the current record as it is.
    if (requests_ != request || !app) co_return;
    ApplicationDetailsState next = emit.state();
    next.application = *app;
    emit(next);
}

}  // namespace tovix::applications
