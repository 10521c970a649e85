#pragma once

#include "core/bloc/owned.h"

// The cashier's sale screen. It owns the sale controller and the receipt-print controller while
// it is shown, runs the cash-box gate (sell only on a joined, open shift; otherwise the
// open-cash-box page), opens a fresh order once the gate lets the sale through, reacts once to
// each outcome the controller reports, and shows the sale body (or the grocery module). Paying
// opens the payment page over it; a paid sale is printed by the receipt print mode and followed
// by a fresh sale. Keys reach the screen's panels through the screen's key stream; a barcode
// scanner's burst is recognised wherever the focus is.

#include "core/async/subscription.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/new_sale/presentation/pages/sale_gate.h"
#include "features/new_sale/presentation/widgets/sale_panel_services.h"
#include "features/shared/confirmation_waiter.h"
#include "features/open_cashbox/open_cashbox_page.h"
#include "features/payment/domain/payment_entities.h"
#include "features/payment/presentation/make_payment_page.h"
#include "shared/presentation/print/print_receipt_cubit.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

class QLabel;
class QStackedWidget;

namespace tovix {
class WaitNote;
class ConfirmationSource;
class LocalStorage;
class SessionEvents;
namespace sale {
class CashBoxPickerRepository;
}
}  // namespace tovix

namespace tovix::new_sale {

class NewSaleBody;
class ScannerBurstListener;

struct NewSalePageOptions {
    bool financeEnabled = false;  // the company keeps cash-box finances (the controller's first value)
    bool getUserFromApi = false;  // load the signed-in user from the server when the page opens
    bool isGrocerySale = false;
};

// Everything a payment needs beside the page's own state; the grocery module fills it in too.
struct SalePayRequest {
    std::optional<CustomerEntity> customer;
    double debtAmount = 0;
    std::function<void(std::optional<CustomerEntity>)> onClientSelected;
    sale::SaleOrderEntity order;
    double totalPriceItems = 0;
    std::optional<double> tovixPayRefundableAmount;
    std::function<void()> onFinished;  // the grocery module's; none on the sale page
    QList<payment::ParentPaymentEntity> parentPayments;
    std::optional<QList<sale::SaleOrderItemEntity>> returnItems;
    payment::PaymentSelection selectedPaymentTypes;  // not empty: a quick payment
    // A grocery cheque's own sold order (none for its plain sale): the sale page takes it from its
    // controller's return, which holds only the last return opened.
    struct SoldOrder {
        std::optional<EposInfoEntity> receipt;
        double loyaltyPayment = 0;
    };
    std::optional<SoldOrder> soldOrder;
};

struct UnknownBarcodeRequest;

// What the grocery module takes from the page: its two callbacks, the sale controller whose
// session it sells in, and the screen's dialogs.
struct GroceryCallbacks {
    std::function<QCoro::Task<void>(SalePayRequest)> pay;
    std::function<QCoro::Task<void>(QString orderId, bool showCheque)> print;
    QPointer<sale::SaleBloc> saleBloc;
    SalePanelServices panels;
    // The park sheet, its note starting with the cheque's `note`: (comment, time, print) when applied.
    std::function<QCoro::Task<std::optional<std::tuple<QString, QString, bool>>>(QWidget* parent, QString note)> openPostponeSheet;
    std::function<QCoro::Task<std::optional<sale::SaleProductEntity>>(QWidget* parent, QList<sale::SaleProductEntity> products,
                                                                      bool wholesale)>
        selectProduct;
    std::function<void(QWidget* context, const UnknownBarcodeRequest&)> showUnknownBarcodeFlow;
    // The action menu's cash-box tiles: move to another cash box (then `onMoved`), leave the
    // shift (then `onLeft`, once the server took the exit).
    std::function<void(std::function<void()> onMoved)> changeCashBox;
    // Given the open cheques that leaving clears, as the question names them.
    std::function<void(QStringList openCheques, std::function<void()> onLeft)> exitCashBox;
};

// The flow for a scanned code that matches no product.
struct UnknownBarcodeRequest {
    QString barcode;
    bool mayCreate = false;
    bool mayAttach = false;
    QString shopId;
    bool fiscalMode = false;
    std::function<void(sale::SaleProductEntity product, std::optional<QStringList> codes)> onProduct;
};

struct NewSalePageServices {
    // Builds the sale controller; none (or a throw) shows `setupError` instead of the sale.
    std::function<std::unique_ptr<sale::SaleBloc>(bool financeEnabled, bool isGrocerySale)> createBloc;
    std::function<std::unique_ptr<PrintReceiptCubit>()> createPrintCubit;  // none: receipts cannot print
    std::shared_ptr<LocalStorage> storage;
    std::function<void(const QString&)> sendAnalytics;
    QPointer<SessionEvents> sessionEvents;
    // The main page's company flag at the time of paying; empty: the page's own option.
    std::function<bool()> companyFinancesEnabled;
    // The open-cash-box page shown in place of the sale.
    std::function<QWidget*(open_cashbox::OpenCashboxPage::Arguments)> createOpenCashboxPage;
    // Unsent sales of a shift closed on the server: its id, none when there are none; then the move.
    std::function<QCoro::Task<std::optional<QString>>()> strandedClosedShift;
    std::function<QCoro::Task<void>(QString cashboxId, QString newHistoryId, std::optional<QString> oldHistoryId)> changeHistoryIds;
    // The payment page for the inputs; none when payments cannot be made here.
    std::function<payment::MakePaymentPage*(payment::MakePaymentPageInputs)> createPaymentPage;
    // The receipt PDF of a stored order for a paper width (the preview).
    std::function<QCoro::Task<std::optional<QByteArray>>(int paperWidthMm, QString orderId)> receiptPdf;
    std::function<void(QWidget* context, UnknownBarcodeRequest)> showUnknownBarcodeFlow;
    std::function<QWidget*(GroceryCallbacks)> createGroceryModule;
    // The screen's dialogs; empty ones are filled with the sale screen's own.
    std::function<QCoro::Task<std::optional<sale::SaleProductEntity>>(QWidget* parent, QList<sale::SaleProductEntity> products,
                                                                      bool wholesale)>
        selectProduct;
    // The park sheet, its note starting with the sale's `note`: (comment, time, print) when applied.
    struct Postpone {
        QString comment;
        QString time;
        bool print = false;
    };
    std::function<QCoro::Task<std::optional<Postpone>>(QWidget* parent, QString note, std::function<QCoro::Task<bool>()> printDefault)>
        openPostponeSheet;
    // The receipt preview of a paid sale: true prints.
    std::function<QCoro::Task<bool>(QWidget* parent, std::function<QCoro::Task<std::optional<QByteArray>>(int)> render)> previewReceipt;
    // The search bar's cash-box popup: changing the cash box and leaving the shift.
    std::shared_ptr<sale::CashBoxPickerRepository> cashBoxPicker;
    QPointer<ConfirmationSource> cashBoxSocket;
    std::function<bool()> isOnline;
    std::function<Subscription(std::function<void(bool)>)> onConnectivity;
    // The sales history on its sync-error tab.
    std::function<void()> goToSyncErrors;
    // The shift the gate last let this device into, shared by the session's sale pages; none: the
    // page keeps its own.
    std::shared_ptr<SaleGateMemory> gateMemory;
    // What the panels get.
    SalePanelServices panels;
    // Shown instead of the sale when the controller cannot be built.
    QString setupError;
};

class NewSalePage : public QWidget {
    Q_OBJECT
public:
    enum class View { setupError,
                      gate,
                      loader,
                      body };

    NewSalePage(NewSalePageOptions options, NewSalePageServices services, QWidget* parent = nullptr);
    ~NewSalePage() override;

    sale::SaleBloc* bloc() const { return bloc_.get(); }
    PrintReceiptCubit* printCubit() const { return print_.get(); }
    View view() const { return view_; }
    QWidget* gatePage() const { return gatePage_; }
    NewSaleBody* body() const { return body_; }
    ScannerBurstListener* scanner() const { return scanner_; }
    QString lastGateReason() const { return lastGateReason_.value_or(QString()); }
    QLabel* errorLabel() const { return error_; }
    // The loader's words: empty until the wait has lasted half a second.
    QString waitText() const;

    // The pay action of the billing block and the key L.
    void pay();
    // The quick cash action and the key F1, once the cart has no change left to make: F1 pressed
    // right after a scan pays with the scan's line, never without it, and is never lost to it.
    QCoro::Task<void> quickCashPay();
    // The park action of the billing block.
    void park();
    // A code from the scanner. One that comes while a dialog is over the page (a scan typed as an
    // earlier scan's answer opened it: the marked product's codes) goes on once it has closed.
    void onScannedCode(const QString& code);
    void applyScan(const QString& code);
    bool dialogOverPage() const;
    using MarkingCodesDialog = std::function<QCoro::Task<std::optional<QStringList>>(QWidget*, QStringList, sale::SaleProductEntity, bool, QStringList)>;
    // The marking codes asked once the keys pressed before are handled.
    static QCoro::Task<std::optional<QStringList>> askMarkingCodesAfterKeys(QPointer<NewSalePage> self, MarkingCodesDialog open,
                                                                            QPointer<QWidget> parent, QStringList codes, sale::SaleProductEntity product,
                                                                            bool editMode, QStringList taken);
    // Dialogs asked from the page's panels that have not answered yet (opening, or open).
    int dialogsAhead_ = 0;
    // The codes held behind dialogs, in their order, each once what the one before led to is done.
    QCoro::Task<void> scanAfterDialogs();
    // The open-cash-box page's callback.
    void onShiftReady(std::optional<QString> historyId, QString cashboxId);

    // Shared by the sale page's payment and the grocery module's.
    QCoro::Task<void> onTapPay(SalePayRequest request);
    QCoro::Task<void> onPrint(QString orderId);
    // The question of the print mode "ask": the receipt preview; true prints.
    QCoro::Task<bool> previewReceipt(std::optional<QString> orderId);

Q_SIGNALS:
    // After a paid sale was handed to printing and a fresh sale was asked for.
    void saleFinished(const QString& orderId);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    enum Outcome { kUserSelf,
                   kCashboxStatus,
                   kHistoryDevice,
                   kJoin,
                   kExitShift,
                   kCreateOrder,
                   kOrderAction,
                   kPostpone,
                   outcomeCount };

    void openPage();
    void onState(const sale::SaleState& s);
    void react(const sale::SaleState& s);
    void render(const sale::SaleState& s);
    void renderView(const sale::SaleState& s);
    void renderWait(const sale::SaleState& s);
    void updateScanner();
    bool isOpenCashboxDialog(const sale::SaleState& s);
    // True once per finished request: the reaction to a success or failure runs one time even
    // when further states arrive before the reset is seen.
    bool takeOutcome(Outcome kind, SubmissionStatus status);

    void reactToGate(const sale::SaleState& s);
    void reactToOrder(const sale::SaleState& s);
    void reactToNotices(const sale::SaleState& s);
    void createOrder(const sale::SaleState& s, bool forceCreate = true);
    // The gate let the sale through: a fresh order, unless one was opened ahead of the gate.
    void openSaleAfterGate(const sale::SaleState& s);
    // The shift is known from an earlier pass of the gate: the sale opens at once.
    bool mayOpenAheadOfGate(const sale::SaleState& s) const;
    QCoro::Task<void> moveStrandedSalesToJoinedShift(QString cashboxId);

    void showProductsWithSameBarcodeDialog(const sale::SaleState& s);
    QCoro::Task<void> pickFromSameBarcode(sale::SaleState s);
    void addProduct(const sale::SaleProductEntity& product, const sale::SaleState& s, std::optional<QStringList> codes);
    void startUnknownBarcodeFlow(const sale::SaleState& s);
    QCoro::Task<void> parkFlow(std::optional<QString> orderId, QString note);
    void clientSelected(std::optional<CustomerEntity> customer);
    SalePayRequest payRequestOf(const sale::SaleState& s) const;
    void endQuickCashPay(bool started);
    // The keys typed once a payment was on its way, for the next sale.
    void replayTypedAhead(const QList<payment::MakePaymentPage::TypedKey>& keys);
    QCoro::Task<void> printAfterSale(QString orderId);
    bool blockedByPostpone();

    void openCashBoxOperations(QWidget* anchor, std::function<void()> onNewSale);
    QCoro::Task<void> changeCashBox(std::function<void()> onNewSale);
    void showGate(const sale::SaleState& s);
    void ensureBody();
    void flash(const QString& message, bool error, int width = 420);
    // Shows `joinedNote_` once the screen just shown has its body.
    void showJoinedNote();
    void analytics(const QString& name) const;
    QString storedShopId() const;
    bool storedOffline() const;

    NewSalePageOptions options_;
    NewSalePageServices services_;
    bloc::Owned<sale::SaleBloc> bloc_;
    std::unique_ptr<PrintReceiptCubit> print_;
    Subscription stateSub_;
    Subscription printSub_;
    QMetaObject::Connection historySub_;
    std::optional<QString> lastGateReason_;
    std::array<bool, outcomeCount> acted_{};
    std::optional<sale::SaleState> previous_;
    std::deque<sale::SaleState> pending_;
    bool reacting_ = false;
    bool opened_ = false;
    // The order was opened from the local store before the gate's server reads answered; they
    // run behind the sale, and only a closed shift takes the screen from it.
    bool gateBehind_ = false;
    // Codes scanned while the loader showed; they go to the cart once the sale shows.
    QStringList heldScans_;
    QStringList scansAfterDialog_;
    bool scanningAfterDialogs_ = false;
    // The order just paid while its receipt is being printed: the page shows its loader until a
    // fresh order replaces it, so that no key, tap or scan acts on a paid order.
    std::optional<QString> paidOrderId_;
    // A payment under way, from the press to the next sale: a second F1 or L pressed before the
    // sheet's window has the keys would open a second sheet paying the same order.
    bool paying_ = false;
    // F1 waits for the cart's changes to end; a second F1 meanwhile is the same payment.
    bool quickCashWaiting_ = false;
    // The parked order's id whose receipt waits for the park to succeed.
    std::optional<QString> parkPrintOrderId_;
    // The gate's note that the device joined the shift, kept until the screen shows: at the top
    // it would cover the search and its buttons, over the empty cart it covers nothing in use.
    std::optional<QString> joinedNote_;

    View view_ = View::loader;
    QStackedWidget* stack_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* loader_ = nullptr;
    // What the loader waits for, shown once the wait lasts.
    WaitNote* loaderReason_ = nullptr;
    QPointer<QWidget> gatePage_;
    QWidget* gateHolder_ = nullptr;
    NewSaleBody* body_ = nullptr;
    QPointer<QWidget> grocery_;
    ScannerBurstListener* scanner_ = nullptr;
};

// Shown instead of the sale page when the shop sells through an outside online register.
class BlockUiPage : public QWidget {
    Q_OBJECT
public:
    explicit BlockUiPage(QWidget* parent = nullptr);
};

}  // namespace tovix::new_sale
