/*
 * Drives one payment attempt as a chain of awaited repository calls and turns the outcome of each
 * into a state for the screen. Start and retry share one handler, which registers the order,
 * obtains an invoice, attaches it, starts its sync and then lets a timer feed poll events. Polling
 * alone decides that an invoice is paid; a scan only submits a code and reports a refusal.
 * Handlers re-read the invoice id and the state after each wait that other events may have
 * overtaken. Work that must outlive the bloc runs in static coroutines holding their own shared
 * pointers.
 */
#include "features/tovix_pay/presentation/tovix_pay_bloc.h"

#include "core/services/logging/log.h"

namespace tovix::tovix_pay {

using payment::TovixPayInvoiceEntity;
using payment::TovixPayInvoiceStatus;

TovixPayBloc::TovixPayBloc(TovixPayBlocArgs args, QObject* parent)
    : Bloc(QStringLiteral("TovixPayBloc"), TovixPayLoading{}, parent), args_(std::move(args)) {
    pollTimer_.setInterval(kPollIntervalMs);
    // The tick becomes an event rather than a direct call, so that the read runs in a handler with
    // an Emitter.
    connect(&pollTimer_, &QTimer::timeout, this, [this] { add(TovixPayPollTickEvent{}); });
    on<TovixPayInitialEvent>([this](TovixPayInitialEvent, Emitter emit) { return onStart(emit); });
    on<TovixPayRetryEvent>([this](TovixPayRetryEvent, Emitter emit) { return onStart(emit); });
    on<TovixPayPollTickEvent>([this](TovixPayPollTickEvent, Emitter emit) { return onPollTick(emit); });
    on<TovixPayScanEvent>([this](TovixPayScanEvent e, Emitter emit) { return onScan(std::move(e), emit); });
    on<TovixPayShopConfigResolvedEvent>([this](TovixPayShopConfigResolvedEvent e, Emitter emit) -> QCoro::Task<void> {
        // The settings may arrive before or after the checkout link. The member serves a
        // TovixPayShowing still to come, and the branch below patches one already on screen.
        showAllWallets_ = e.showAllWallets;
        if (const auto* showing = std::get_if<TovixPayShowing>(&emit.state())) {
            TovixPayShowing next = *showing;
            next.showAllWallets = e.showAllWallets;
            emit(next);
        }
        co_return;
    });
    // Started and not awaited: the payment does not wait for the wallet settings, and the default
    // of all wallets holds until they arrive.
    resolveShopConfig(QPointer<TovixPayBloc>(this), args_.onboardingRepository, args_.shopId);
}

// Static with a QPointer because the bloc may be destroyed while the shops are being read; self
// has to be tested again after the wait.
QCoro::Task<void> TovixPayBloc::resolveShopConfig(QPointer<TovixPayBloc> self, std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding,
                                                  QString shopId) {
    if (!onboarding) co_return;
    try {
        // The repository keeps its list for the session, so dropping it first makes this read see
        // current settings.
        onboarding->dropCache();
        auto reading = onboarding->getTovixPayShops();
        const QList<payment::TovixPayShopConfigEntity> shops = co_await std::move(reading);
        const auto it = std::find_if(shops.begin(), shops.end(), [&shopId](const auto& c) { return c.shopId == shopId; });
        if (it == shops.end()) co_return;
        // A shop with neither provider says nothing about which wallets to show, so the default
        // stays. With Payme alone the event carries false; with Multicard it carries true, whether
        // or not Payme is there too.
        if (!it->hasMulticard() && !it->hasPayme()) co_return;
        if (self && !self->isClosed()) self->add(TovixPayShopConfigResolvedEvent{it->hasMulticard()});
    } catch (...) {
        if (self) self->reportError(std::current_exception());
    }
}

// Runs apart from the handler that starts it, so cancelling onStart does not cancel the
// registration. Its outcome goes into the shared completer, where both onStart and
// removeUnstartedPayment can wait for it.
QCoro::Task<void> TovixPayBloc::runRegistration(std::shared_ptr<payment::TovixPayRepository> repository, QString orderId,
                                                std::shared_ptr<async::Completer<void>> done) {
    try {
        auto registering = repository->registerPending(std::move(orderId));
        co_await std::move(registering);
        done->complete();
    } catch (...) {
        done->completeError(std::current_exception());
    }
}

namespace {
QCoro::Task<void> awaitCompleter(std::shared_ptr<async::Completer<void>> completer) { co_await completer->wait(); }
}  // namespace

QCoro::Task<void> TovixPayBloc::onStart(Emitter emit) {
    pollTimer_.stop();
    // An invoice that was attached and followed is done with: a new one is created. One that
    // failed before that is resumed, so that no second invoice is made for one attempt.
    const std::optional<QString> resume = invoiceStarted_ ? std::nullopt : invoiceId_;
    invoiceStarted_ = false;
    if (!resume) invoiceId_.reset();
    emit(TovixPayLoading{});
    auto repository = args_.repository;
    const TovixPayBlocArgs args = args_;
    try {
        auto registration = std::make_shared<async::Completer<void>>();
        // Stored before the registration starts, so that onClosing can find it at any point from
        // here on.
        registration_ = registration;
        runRegistration(repository, args.orderId, registration);
        // No invoice is requested until the registration has succeeded; a failure jumps to
        // failed() with invoiceId_ untouched.
        co_await emit.await(awaitCompleter(registration));
        TovixPayInvoiceEntity invoice;
        if (!resume) {
            invoice = co_await emit.await(repository->createInvoice(args.amount, args.orderId, args.shopId,
                                                                    args.fiscalizationMode == TovixPayFiscalizationMode::viaOfd));
        } else {
            invoice = co_await emit.await(repository->getInvoiceStatus(*resume));
        }
        // Remembered before attaching. If attachInvoice or startSync then fails, invoiceStarted_
        // is still false and a retry reads this same invoice. Had both succeeded and the invoice
        // failed later, the retry would create a new one.
        invoiceId_ = invoice.uuid;
        co_await emit.await(repository->attachInvoice(invoice.uuid, args.orderId));
        co_await emit.await(repository->startSync(invoice.uuid));
        invoiceStarted_ = true;
        TovixPayShowing showing;
        showing.checkoutUrl = invoice.checkoutUrl;
        showing.showAllWallets = showAllWallets_;
        emit(showing);
        startPolling();
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        if (emit.isDone()) co_return;
        failed(emit, std::current_exception());
    }
}

// An unknown shop gives a message key and no retry, since repeating the request would meet the
// same answer. Any other error can be retried and carries a text only if it is a
// TovixPayException.
void TovixPayBloc::failed(const Emitter& emit, std::exception_ptr error) {
    reportError(error);
    if (const auto body = payment::httpErrorBodyOf(error); body && payment::isShopUnknownToProvider(*body)) {
        emit(TovixPayFailed{QStringLiteral("TOVIX_PAY_SHOP_UNKNOWN_TO_PROVIDER"), false});
        return;
    }
    std::optional<QString> message;
    try {
        std::rethrow_exception(error);
    } catch (const payment::TovixPayException& e) {
        message = e.message();
    } catch (...) {
    }
    emit(TovixPayFailed{message, true});
}

void TovixPayBloc::startPolling() {
    pollTimer_.stop();
    pollTimer_.start();
}

QCoro::Task<void> TovixPayBloc::onPollTick(Emitter emit) {
    // Only one read is out at a time. If a read takes 5 s at an interval of 2 s, ticks handled
    // meanwhile return here.
    if (!invoiceId_ || pollRunning_ || !std::holds_alternative<TovixPayShowing>(emit.state())) co_return;
    pollRunning_ = true;
    const QString id = *invoiceId_;
    std::optional<TovixPayInvoiceEntity> invoice;
    try {
        invoice = co_await emit.await(args_.repository->getInvoiceStatus(id));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        if (emit.isDone()) co_return;
        // A failed read changes nothing; the next tick asks again.
        reportError(std::current_exception());
    }
    pollRunning_ = false;
    // The wait may have let a retry replace the invoice or another event change the state; an
    // answer about the old invoice must not end the new attempt.
    if (!invoice || invoiceId_ != id || !std::holds_alternative<TovixPayShowing>(emit.state())) co_return;
    // A missing status counts as unknown and, like any status not listed, leaves the timer
    // running.
    switch (invoice->status.value_or(TovixPayInvoiceStatus::unknown)) {
    case TovixPayInvoiceStatus::success:
        pollTimer_.stop();
        paid_ = true;
        emit(TovixPaySuccess{id, invoice->receiptUrl});
        break;
    case TovixPayInvoiceStatus::error:
    case TovixPayInvoiceStatus::revert:
        pollTimer_.stop();
        emit(TovixPayFailed{std::nullopt, true});
        break;
    default:
        break;
    }
}

QCoro::Task<void> TovixPayBloc::onScan(TovixPayScanEvent event, Emitter emit) {
    const auto* current = std::get_if<TovixPayShowing>(&emit.state());
    if (!invoiceId_ || scanRunning_ || !current) co_return;
    scanRunning_ = true;
    // A copy is changed, because emitting replaces the state that current points into.
    TovixPayShowing submitting = *current;
    submitting.scanError.reset();
    submitting.scanFailure.reset();
    submitting.submitting = true;
    emit(submitting);
    const QString id = *invoiceId_;
    std::exception_ptr failure;
    try {
        co_await emit.await(args_.repository->scanPay(event.code, id));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        if (emit.isDone()) co_return;
        failure = std::current_exception();
    }
    scanRunning_ = false;
    // An accepted code is not yet a payment: submitting stays true, and the poll later emits
    // success or failure.
    if (!failure) co_return;
    reportError(failure);
    const auto* showing = std::get_if<TovixPayShowing>(&emit.state());
    if (invoiceId_ != id || !showing) co_return;
    // Starts from the latest state rather than from the copy made before the wait, which keeps a
    // showAllWallets that changed in between.
    TovixPayShowing next = *showing;
    next.submitting = false;
    try {
        std::rethrow_exception(failure);
    } catch (const payment::TovixPayUndecidedException&) {
        next.scanFailure = payment::TovixPayScanFailure::undecided;
        next.scanError = QStringLiteral("TOVIX_PAY_SCAN_ERROR_UNDECIDED");
    } catch (const payment::TovixPayScanRefusedException&) {
        next.scanFailure = payment::TovixPayScanFailure::unrecognised;
        // The error is present but has no text, which leaves the view to choose one that fits the
        // shop's wallets.
        next.scanError = QString();
    } catch (const payment::TovixPayException& e) {
        next.scanFailure = payment::TovixPayScanFailure::refused;
        next.scanError = e.message();
    } catch (...) {
        next.scanFailure = payment::TovixPayScanFailure::refused;
        next.scanError = QString();
    }
    emit(next);
}

void TovixPayBloc::onClosing() {
    pollTimer_.stop();
    // Once an invoice id is known the pending payment has to stay, because the customer may still
    // pay that invoice.
    if (paid_ || invoiceId_ || !args_.repository) return;
    removeUnstartedPayment(QPointer<TovixPayBloc>(this), args_.repository, args_.orderId, registration_);
}

QCoro::Task<void> TovixPayBloc::removeUnstartedPayment(QPointer<TovixPayBloc> self, std::shared_ptr<payment::TovixPayRepository> repository,
                                                       QString orderId, std::shared_ptr<async::Completer<void>> registration) {
    // The clean-up holds its own repository and registration: the controller may be gone.
    if (registration) {
        try {
            co_await registration->wait();
        } catch (...) {
        }
    }
    try {
        auto removing = repository->unregisterPending(orderId);
        co_await std::move(removing);
    } catch (...) {
        if (self) {
            self->reportError(std::current_exception());
        } else {
            Log::e(QStringLiteral("TovixPayBloc error"), LogError(std::current_exception()));
        }
    }
}

}  // namespace tovix::tovix_pay
