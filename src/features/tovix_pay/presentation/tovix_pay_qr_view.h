#pragma once

// The dialog in which the cashier takes a payment through the payment service. The scan face
// reads the wallet code the customer shows, typed in by the barcode scanner anywhere in the
// application; the QR face shows the invoice's QR code for the customer's wallet app. Closes
// with a TovixPayResult: success with the invoice and receipt, or not paid.

#include "features/payment/domain/payment_entities.h"
#include "features/tovix_pay/presentation/tovix_pay_bloc.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;

namespace tovix {
class CustomButton;
}

namespace tovix::tovix_pay {

struct TovixPayQrViewArgs {
    QString orderId;
    QString shopId;
    double amount = 0;
    bool withOfd = false;
    std::shared_ptr<payment::TovixPayRepository> repository;
    std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding;
    // The quality-assurance server: the paste field for codes is offered.
    bool qaEnvironment = false;
    int pollIntervalMs = TovixPayBloc::kPollIntervalMs;
};

class TovixPayQrView : public QWidget {
    Q_OBJECT
public:
    enum class Face { qr,
                      scan };
    static constexpr int kWidth = 768;
    static constexpr int kProcessingMs = 15000;

    explicit TovixPayQrView(TovixPayQrViewArgs args, QWidget* parent = nullptr);
    ~TovixPayQrView() override;

    // Shows the dialog over `parent`'s window (a tap outside does not close it) and resumes
    // with its result once it closes.
    static QCoro::Task<payment::TovixPayResult> open(QWidget* parent, TovixPayQrViewArgs args);

    TovixPayBloc& bloc() { return *bloc_; }
    Face face() const { return face_; }
    bool processing() const { return processing_; }
    bool capturesKeys() const { return capturing_; }
    QString titleText() const;
    QString subtitleText() const;
    // The body shown: "loading", "scan", "qr", "paying", "error".
    QString bodyName() const;
    QString bannerTitle() const;
    QString bannerSubtitle() const;
    // Every text the error body's retry tile draws: its own and its labels', in order.
    QStringList retryTexts() const;
    QLineEdit* pasteField() const { return paste_; }
    void setProcessingInterval(int ms);

    void showQr();
    void showScan();
    void retry();
    void dismissScanError();
    void closeUnpaid();

Q_SIGNALS:
    void finished(payment::TovixPayResult result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void render();
    void onState(const TovixPayState& state);
    void submitBuffer();
    void onCodeSent(const QString& code);
    void setCapturing(bool on);
    void setFace(Face face);

    TovixPayQrViewArgs args_;
    TovixPayBloc* bloc_ = nullptr;
    Subscription stateSub_;
    Face face_ = Face::scan;
    bool processing_ = false;
    bool scanErrorDismissed_ = false;
    std::optional<Face> savedFace_;
    std::optional<Face> faceToRestore_;
    QTimer* processingTimer_ = nullptr;
    QString buffer_;
    bool capturing_ = false;
    bool done_ = false;

    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* backPill_ = nullptr;
    QLabel* logo_ = nullptr;
    QWidget* closeButton_ = nullptr;
    QStackedWidget* bodies_ = nullptr;
    QWidget* loadingBody_ = nullptr;
    QWidget* scanBody_ = nullptr;
    QWidget* qrBody_ = nullptr;
    QWidget* payingBody_ = nullptr;
    QWidget* errorBody_ = nullptr;
    QWidget* walletStrip_ = nullptr;
    QLabel* qrImage_ = nullptr;
    QString qrFor_;
    QLabel* payingTitle_ = nullptr;
    QLabel* payingSubtitle_ = nullptr;
    QLabel* errorTitle_ = nullptr;
    QLabel* errorSubtitle_ = nullptr;
    QWidget* retryOption_ = nullptr;
    QLineEdit* paste_ = nullptr;
    QList<QLabel*> wallets_;
};

}  // namespace tovix::tovix_pay
