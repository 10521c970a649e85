/*
 * Declares the events, states and controller of a single order's payment. Events come from the
 * screen, from the poll timer and from the shop settings once they are read; each is handled by a
 * coroutine that may emit one of four states. A view can draw itself from the current state alone,
 * since TovixPayShowing carries the link, the scan's progress and its error together. The private
 * flags record how far the invoice got, which decides between resuming and creating on a retry,
 * and whether closing cleans up.
 */
#pragma once

// One order's payment through the payment service: the pending payment registered, the invoice
// created or resumed, attached and followed, its checkout link shown, the invoice polled every
// 2 s until it is paid or fails, and scan-to-pay of a customer's wallet code. Closing before an
// invoice exists removes the pending payment; afterwards it stays for the payment page and for
// reconcile.

#include "core/async/completer.h"
#include "core/bloc/controller.h"
#include "features/payment/domain/payment_repositories.h"

#include <QTimer>

#include <memory>
#include <variant>

namespace tovix::tovix_pay {

enum class TovixPayFiscalizationMode { viaOfd,
                                       viaEpos };

struct TovixPayInitialEvent {
    bool operator==(const TovixPayInitialEvent&) const = default;
};
struct TovixPayRetryEvent {
    bool operator==(const TovixPayRetryEvent&) const = default;
};
struct TovixPayPollTickEvent {
    bool operator==(const TovixPayPollTickEvent&) const = default;
};
struct TovixPayScanEvent {
    QString code;
    bool operator==(const TovixPayScanEvent&) const = default;
};
struct TovixPayShopConfigResolvedEvent {
    bool showAllWallets = true;
    bool operator==(const TovixPayShopConfigResolvedEvent&) const = default;
};

struct TovixPayLoading {
    bool operator==(const TovixPayLoading&) const = default;
};
struct TovixPayShowing {
    // The link the customer opens to pay; the view draws it as a QR code.
    QString checkoutUrl;
    std::optional<QString> scanError;  // a message key or the provider's own text
    std::optional<payment::TovixPayScanFailure> scanFailure;
    // Set while a code is being sent and left set after it is accepted, until polling ends the
    // payment. Only a failed scan clears it.
    bool submitting = false;
    bool showAllWallets = true;
    bool operator==(const TovixPayShowing&) const = default;
};
TOVIX_VALUE(TovixPayShowing, checkoutUrl, scanError, scanFailure, submitting, showAllWallets)
struct TovixPaySuccess {
    QString invoiceId;
    std::optional<QString> receiptUrl;
    bool operator==(const TovixPaySuccess&) const = default;
};
TOVIX_VALUE(TovixPaySuccess, invoiceId, receiptUrl)
struct TovixPayFailed {
    std::optional<QString> message;
    // False when trying again cannot help; message then holds a translation key to show.
    bool retryable = true;
    bool operator==(const TovixPayFailed&) const = default;
};
TOVIX_VALUE(TovixPayFailed, message, retryable)

using TovixPayState = std::variant<TovixPayLoading, TovixPayShowing, TovixPaySuccess, TovixPayFailed>;

struct TovixPayBlocArgs {
    double amount = 0;
    TovixPayFiscalizationMode fiscalizationMode = TovixPayFiscalizationMode::viaEpos;
    std::shared_ptr<payment::TovixPayOnboardingRepository> onboardingRepository;
    QString orderId;
    std::shared_ptr<payment::TovixPayRepository> repository;
    QString shopId;
};

class TovixPayBloc final : public bloc::Bloc<TovixPayState> {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 2000;

    explicit TovixPayBloc(TovixPayBlocArgs args, QObject* parent = nullptr);

    bool isPolling() const { return pollTimer_.isActive(); }
    // Takes effect on a running timer too; QTimer restarts its interval when this is changed.
    void setPollInterval(int ms) { pollTimer_.setInterval(ms); }

protected:
    void onClosing() override;

private:
    QCoro::Task<void> onStart(Emitter emit);
    QCoro::Task<void> onPollTick(Emitter emit);
    QCoro::Task<void> onScan(TovixPayScanEvent event, Emitter emit);
    void startPolling();
    void failed(const Emitter& emit, std::exception_ptr error);

    // The three static coroutines take everything by value and never touch this directly, so they
    // can finish after the bloc is destroyed.
    static QCoro::Task<void> resolveShopConfig(QPointer<TovixPayBloc> self, std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding,
                                               QString shopId);
    static QCoro::Task<void> runRegistration(std::shared_ptr<payment::TovixPayRepository> repository, QString orderId,
                                             std::shared_ptr<async::Completer<void>> done);
    static QCoro::Task<void> removeUnstartedPayment(QPointer<TovixPayBloc> self, std::shared_ptr<payment::TovixPayRepository> repository,
                                                    QString orderId, std::shared_ptr<async::Completer<void>> registration);

    TovixPayBlocArgs args_;
    // Empty until an invoice is obtained, and emptied again when a retry is to create a new one.
    // Polling and scanning do nothing without it.
    std::optional<QString> invoiceId_;
    // True once the current invoice is both attached and syncing; a retry after that point makes a
    // new invoice.
    bool invoiceStarted_ = false;
    bool paid_ = false;
    bool pollRunning_ = false;
    bool scanRunning_ = false;
    bool showAllWallets_ = true;
    QTimer pollTimer_;
    // The latest registration, shared so that the clean-up on closing can wait for it to settle.
    std::shared_ptr<async::Completer<void>> registration_;
};

}  // namespace tovix::tovix_pay
