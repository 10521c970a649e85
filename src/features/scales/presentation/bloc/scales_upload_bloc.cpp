#include "features/scales/presentation/bloc/scales_upload_bloc.h"

#include "core/async/completer.h"

namespace tovix::scales {

QString toText(const ScalesUploadState& state) {
    return std::visit(
        [](const auto& s) -> QString {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, ScalesUploadIdle>) {
                return QStringLiteral("ScalesUploadState.idle()");
            } else if constexpr (std::is_same_v<S, ScalesUploadConnecting>) {
                return QStringLiteral("ScalesUploadState.connecting()");
            } else if constexpr (std::is_same_v<S, ScalesUploadInProgress>) {
                return QStringLiteral("ScalesUploadState.inProgress(uploaded: %1, total: %2)").arg(s.uploaded).arg(s.total);
            } else if constexpr (std::is_same_v<S, ScalesUploadSuccess>) {
                return QStringLiteral("ScalesUploadState.success(total: %1)").arg(s.total);
            } else {
                return QStringLiteral("ScalesUploadState.error(type: %1, message: %2)")
                    .arg(tovix::toText(s.type), s.message.value_or(QStringLiteral("null")));
            }
        },
        state);
}

// The stream of the running upload: the subscription, and the completer the handler waits on.
struct ScalesUploadBloc::ActiveUpload {
    Subscription subscription;
    async::Completer<void> done;
    void stop() {
        subscription.cancel();
        done.complete();
    }
};

namespace {

QString scalesErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ShtrihScalesUploadException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

ScalesUploadBloc::ScalesUploadBloc(ScalableProductsLoader loadProducts, std::shared_ptr<ShtrihScalesRepository> repository, QObject* parent)
    : Bloc(QStringLiteral("ScalesUploadBloc"), ScalesUploadIdle{}, parent), loadProducts_(std::move(loadProducts)), repository_(std::move(repository)) {
    on<ScalesUploadStartedEvent>(
        [this](ScalesUploadStartedEvent event, Emitter emit) -> QCoro::Task<void> {
            host_ = event.host.trimmed();
            port_ = event.port.trimmed();
            pin_ = event.pin.value.trimmed();
            const QString host = host_, port = port_, pin = pin_;
            auto repo = repository_;
            auto load = loadProducts_;
            emit(ScalesUploadConnecting{});
            // A failed save ends the run as a lost connection, so the dialog never waits for ever.
            try {
                auto savingHost = repo->saveHost(host);
                co_await emit.await(std::move(savingHost));
                auto savingPort = repo->savePort(port);
                co_await emit.await(std::move(savingPort));
                auto savingPin = repo->savePin(pin);
                co_await emit.await(std::move(savingPin));
            } catch (const bloc::HandlerCancelled&) {
                throw;
            } catch (...) {
                const auto error = std::current_exception();
                reportError(error);
                emit(ScalesUploadError{ScalesErrorType::connectionLost, scalesErrorText(error)});
                co_return;
            }
            QList<ScalableProductEntity> products;
            try {
                auto loading = load();
                products = co_await emit.await(std::move(loading));
            } catch (const bloc::HandlerCancelled&) {
                throw;
            } catch (...) {
                reportError(std::current_exception());
                emit(ScalesUploadError{ScalesErrorType::connectionLost, std::nullopt});
                co_return;
            }

            auto active = std::make_shared<ActiveUpload>();
            if (active_) active_->stop();
            active_ = active;
            std::exception_ptr failure;
            std::optional<int> finishedTotal;
            active->subscription = repo->uploadProducts(host, port, toPluProducts(products))
                                       .listen(
                                           [emit, active, &finishedTotal](const ShtrihScalesUploadProgress& p) {
                                               if (emit.isDone()) {
                                                   active->stop();
                                                   return;
                                               }
                                               if (const auto* s = std::get_if<ShtrihScalesUploadStarted>(&p)) {
                                                   emit(ScalesUploadInProgress{0, s->total});
                                               } else if (const auto* g = std::get_if<ShtrihScalesUploadProgressed>(&p)) {
                                                   emit(ScalesUploadInProgress{g->uploaded, g->total});
                                               } else if (const auto* f = std::get_if<ShtrihScalesUploadFinished>(&p)) {
                                                   finishedTotal = f->total;
                                                   active->done.complete();
                                               }
                                           },
                                           [active, &failure](std::exception_ptr error) {
                                               failure = error;
                                               active->done.complete();
                                           },
                                           [active] { active->done.complete(); });
            co_await active->done;
            active->subscription.cancel();
            if (emit.isDone()) co_return;
            if (failure) {
                reportError(failure);
                ScalesErrorType type = ScalesErrorType::connectionLost;
                bool cleared = false;
                try {
                    std::rethrow_exception(failure);
                } catch (const ShtrihScalesUploadException& e) {
                    if (e.phase() == ShtrihScalesUploadPhase::connect) type = ScalesErrorType::connectionRefused;
                    cleared = e.phase() == ShtrihScalesUploadPhase::upload;
                } catch (...) {
                }
                if (cleared) {
                    // The scale's table was cleared and holds only part of the list: an empty
                    // record matches no catalogue, so the catalogue says the scales are out of date.
                    try {
                        auto savingSnapshot = repo->saveSnapshot(QString());
                        co_await emit.await(std::move(savingSnapshot));
                    } catch (const bloc::HandlerCancelled&) {
                        throw;
                    } catch (...) {
                        reportError(std::current_exception());
                    }
                    if (emit.isDone()) co_return;
                }
                emit(ScalesUploadError{type, scalesErrorText(failure), cleared});
                co_return;
            }
            if (!finishedTotal) co_return;
            // Every row is on the scale: a failed save of the record is reported, not shown as a
            // failed upload.
            try {
                auto savingSnapshot = repo->saveSnapshot(ShtrihScalesSnapshot::hashOf(products));
                co_await emit.await(std::move(savingSnapshot));
                auto savingCount = repo->saveCount(products.size());
                co_await emit.await(std::move(savingCount));
            } catch (const bloc::HandlerCancelled&) {
                throw;
            } catch (...) {
                reportError(std::current_exception());
            }
            emit(ScalesUploadSuccess{*finishedTotal});
        },
        bloc::EventMode::Restartable);
    on<ScalesUploadRetried>([this](ScalesUploadRetried, Emitter) -> QCoro::Task<void> {
        add(ScalesUploadStartedEvent{host_, port_, PinText{pin_}});
        co_return;
    });
}

ScalesUploadBloc::~ScalesUploadBloc() {
    if (active_) active_->stop();
}

void ScalesUploadBloc::onClosing() {
    if (active_) active_->stop();
}

}  // namespace tovix::scales
