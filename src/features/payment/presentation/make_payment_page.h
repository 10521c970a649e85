#pragma once

// The page on which the cashier settles the open sale, return or exchange: the on-screen
// receipt (or the keypad while an amount field is active), the buttons row, the totals, the
// payment types as tiles and the chosen types with their amounts. Closes with success once the
// payment is stored.

#include "features/payment/presentation/make_payment_bloc.h"
#include "features/payment/presentation/payment_widgets.h"
#include "features/payment/presentation/receipt_view.h"
#include "core/services/update_restart_blockers.h"
#include "core/utils/scanner/scanner_keys.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

class QGridLayout;
class QKeyEvent;
class QTimer;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace tovix {
class CustomButton;
class PricesSection;
class ScreenKeyboardListenerBloc;
}  // namespace tovix

namespace tovix::payment {

// What the page opens beside itself; each answers none when cancelled.
struct MakePaymentPageHooks {
    // The new-debt page: (maximum, current amount, editing) -> the amount given. Without one
    // the page opens its own side sheet.
    std::function<QCoro::Task<std::optional<double>>(double maximum, double current, bool editing)> openNewDebt;
    std::function<QCoro::Task<std::optional<TovixPayResult>>(TovixPayPaymentNeedsCollection)> openTovixPayInvoice;
    std::function<QCoro::Task<void>(FiscalizationWarning)> showFiscalizationWarning;
    std::function<void(const QString& event)> analytics;
};

struct MakePaymentPageInputs {
    std::optional<ChequeEntity> cheque;
    sale::SaleOrderEntity order;
    ShopEntity shop;
    QString cashierName;
    double itemsTotal = 0;
    std::optional<sale::LoyaltyProgramEntity> loyaltyProgram;
    QList<sale::SaleOrderItemEntity> returnItems;
    CustomerEntity customer;
    sale::CustomerDebtEntity customerDebt;
    double parentLoyaltyPayment = 0;
    double debtAmount = 0;
    QHash<QString, PermissionEntity> permissions;
    std::function<void(const CustomerEntity&)> onClientSelected;
    std::optional<EposInfoEntity> eposInfo;
    std::optional<CashboxEntity> cashbox;
    bool financesEnabled = false;
    PaymentSelection quickPay;
    double tovixPayRefundableAmount = 0;
    QList<ParentPaymentEntity> parentPayments;
};

class MakePaymentPage : public QWidget {
    Q_OBJECT
public:
    MakePaymentPage(MakePaymentPageInputs inputs, MakePaymentServices services, MakePaymentPageHooks hooks = {}, QWidget* parent = nullptr);
    ~MakePaymentPage() override;

    MakePaymentBloc& controller() { return *bloc_; }
    bool fiscalReceiptWanted() const { return sendEpos_; }
    bool payEnabled() const;
    bool isQuickPay() const { return !inputs_.quickPay.isEmpty(); }
    QList<PaymentTypeTile*> typeTiles() const { return types_ ? types_->tiles() : QList<PaymentTypeTile*>{}; }
    QList<SelectedPaymentTypeTile*> selectedTiles() const;
    QWidget* payButton() const;
    QWidget* keypad() const { return keypad_; }
    ButtonsSection* buttons() const { return buttons_; }
    ReceiptView* receipt() const { return receipt_; }
    PricesSection* prices() const { return prices_; }
    void onTapPay();
    // A payment under way (its checks, the fiscal receipt, the write) is not left half done:
    // the cashier's back, B and Escape wait for it.
    bool isPaying() const;

    // A key typed while the page could not yet say where it goes.
    struct TypedKey {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // When it was pressed, and when it was held.
        scanner::KeyTime time;
        static TypedKey of(const QKeyEvent& pressed);
        // Its press or release sent to `to`, with the time it was typed.
        void sendTo(QObject* to, QEvent::Type type) const;
    };
    // The keys typed after the payment went on its way (or while a quick payment ran): they are
    // for the sale screen, and whoever opened the page hands them on once it has closed.
    QList<TypedKey> takeKeysTypedAhead() { return std::exchange(typeAhead_, {}); }

Q_SIGNALS:
    // "success" after a stored payment; an empty text otherwise.
    void finished(const QString& result);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    // While the payment page is open a restart into an update is refused.
    Subscription restartBlock_ = UpdateRestartBlockers::hold(QStringLiteral("payment"));
    void render(const MakePaymentState& s);
    void react(const MakePaymentState& previous, const MakePaymentState& s);
    void rebuildSelected(const MakePaymentState& s);
    ReceiptInputs receiptInputs(const MakePaymentState& s) const;
    QCoro::Task<void> onSelectPayment(PaymentTypeEntity type);
    QCoro::Task<void> onEditDebt(PaymentTypeEntity type);
    QCoro::Task<bool> tapPay();
    QCoro::Task<void> payGuarded();
    void quickPayment();
    bool isEposLocked() const;
    void close(const QString& result);
    void closeByCashier();
    static bool isHotkey(int key);
    void handleHotkey(int key);
    QCoro::Task<std::optional<double>> openNewDebt(double maximum, double current, bool editing);
    void toggleFiscalReceipt(bool wanted);
    // The fiscal service refused the receipt or did not answer: say so and offer to pay without it.
    void offerPayWithoutFiscalReceipt(const QString& detail);
    void showReceiptOrKeypad();
    // Type-ahead: a payment type chosen by key makes its amount field a moment later, and a paid
    // sale closes the page a moment later; the keys typed meanwhile wait for their target.
    bool holdsKeys() const;
    bool holdKey(const QKeyEvent* key);
    void awaitAmountField();
    void handTypedKeysTo(QWidget* target);
    void releaseTypedKeys();
    void flash(const QString& message, bool error, int width = 500);

    MakePaymentPageInputs inputs_;
    MakePaymentPageHooks hooks_;
    std::shared_ptr<LocalStorage> settings_;
    // Shared: its handlers keep it while a late answer is still to come after the page went.
    std::shared_ptr<MakePaymentBloc> bloc_;
    std::unique_ptr<ScreenKeyboardListenerBloc> keyboard_;
    SaleKind saleKind_ = SaleKind::sale;
    bool refund_ = false;
    bool sendEpos_ = true;
    bool paying_ = false;
    bool quickStarted_ = false;
    bool closed_ = false;
    bool debtSheetOpen_ = false;
    bool selectedPending_ = false;
    bool awaitingField_ = false;
    // Until the payment types are read an F key has nothing to pick.
    bool loadingTypes_ = true;
    bool typesArrived_ = false;
    QList<TypedKey> typeAhead_;
    QTimer* fieldWait_ = nullptr;
    std::optional<double> vatRate_;
    std::optional<QString> pendingTovixPayOrder_;
    std::optional<MakePaymentState> last_;
    Subscription stateSub_;
    Subscription keyboardSub_;

    QStackedWidget* left_ = nullptr;
    ReceiptView* receipt_ = nullptr;
    QScrollArea* receiptScroll_ = nullptr;
    QWidget* keypad_ = nullptr;
    ButtonsSection* buttons_ = nullptr;
    PricesSection* prices_ = nullptr;
    QWidget* pricesHolder_ = nullptr;
    PaymentTypesWidget* types_ = nullptr;
    SelectedPaymentTypesWidget* selected_ = nullptr;
    QWidget* spinner_ = nullptr;
};

}  // namespace tovix::payment
