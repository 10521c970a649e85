/*
 * Runs the payment screen: it hands the order and cash box to the controller, draws each state the
 * controller emits, and turns taps and keys into controller events. A state passes through render,
 * which updates the widgets, and then react, which compares it with the previous one to show
 * messages, close the page or start a quick payment. Paying goes onTapPay, payGuarded, tapPay; the
 * last runs the checks that must pass before the payment event is sent. Keys typed while the page
 * is busy are queued and replayed in order once it can take them. A quick payment uses the same
 * path but builds just a spinner, so the other widgets do not exist then.
 */
#include "features/payment/presentation/make_payment_page.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/await_dialog.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/keyboard/screen_keyboard_listener_bloc.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "features/payment/domain/epos_transaction_builder.h"
#include "features/payment/presentation/new_debt_page.h"
#include "shared/presentation/widgets/totals_panels.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovix::payment {

namespace {

// Writes six decimals, then strips trailing zeros together with a point left bare: 12.5 becomes
// "12.500000" and then "12.5", and 12000 becomes "12000.000000" and then "12000". The zeros before
// the point survive because the match must reach the end of the text.
QString plainNumber(double v) {
    return QString::number(v, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString currencyOf(const std::shared_ptr<LocalStorage>& settings) {
    return settings ? settings->retailCurrency() : QStringLiteral("UZS");
}

// The tiles' and chosen types' area: a tap between them is theirs, not the page's, so it does
// not close the keypad.
class TapSink : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // An accepted press does not propagate to the parent, so it does not reach the page's
    // mousePressEvent, which would force the keypad closed.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

}  // namespace

// ---- page ----

MakePaymentPage::MakePaymentPage(MakePaymentPageInputs inputs, MakePaymentServices services, MakePaymentPageHooks hooks, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), hooks_(std::move(hooks)), settings_(services.settings) {
    setObjectName(QStringLiteral("makePaymentPage"));
    // The page takes the keys for its hotkeys but is no stop of Tab: Tab walks its controls,
    // each ringed where it is reached.
    setFocusPolicy(Qt::ClickFocus);
    const bool hasItems = !inputs_.order.items.isEmpty();
    // Without returned items saleKind_ keeps its initial value. Returned items next to sold ones
    // make an exchange, returned items alone a return.
    if (!inputs_.returnItems.isEmpty()) saleKind_ = hasItems ? SaleKind::exchange : SaleKind::returnSale;
    const double total = inputs_.order.totalPrice ? inputs_.order.totalPrice->toDouble() : 0;
    // The direction of the money follows the sign of the total, not saleKind_: an exchange
    // totalling -20000 is a refund, one totalling 20000 is an ordinary payment.
    refund_ = total < 0;
    const int precision = services.settings ? int(services.settings->retailPrecision()) : 0;

    MakePaymentSetup setup;
    setup.financesEnabled = inputs_.financesEnabled;
    setup.isReturn = refund_;
    setup.saleType = saleKind_;
    setup.shopId = inputs_.shop.id.value_or(QString());
    setup.retailPrecision = precision;
    setup.permissions = inputs_.permissions;
    setup.parentPayments = inputs_.parentPayments;
    setup.tovixPayRefundableAmount = inputs_.tovixPayRefundableAmount;
    // The controller works with a positive amount, and setup.isReturn carries the direction.
    // tapPay later compares the stored amount with the signed, unrounded total from inputs_, not
    // with this value.
    setup.totalPrice = roundUp(std::abs(total), precision);
    PaymentSelection first;
    double combined = 0;
    for (const auto& [type, amount] : inputs_.quickPay) {
        const double rounded = roundUp(amount, precision);
        first.put(type, rounded);
        // A single amount keeps its sign, so a zero or negative one leaves the first selection
        // unset. Once a second type is in, absolute values are added: 30000 and 20000 give 50000.
        combined = first.size() == 1 ? rounded : std::abs(combined) + std::abs(rounded);
    }
    if (combined > 0) setup.firstSelection = first;
    setup.loyaltyProgram = inputs_.loyaltyProgram;
    setup.customer = inputs_.customer;
    setup.customerDebt = inputs_.customerDebt;
    // The setup is moved away here, while services is copied because its logos are still needed
    // for the receipt further down.
    bloc_ = std::make_shared<MakePaymentBloc>(std::move(setup), services);
    keyboard_ = std::make_unique<ScreenKeyboardListenerBloc>();
    ScreenKeyboard::provide(this, keyboard_.get());
    // A choice the controller refused makes no field: the keys go on to the page after a while.
    fieldWait_ = new QTimer(this);
    // One timer bounds both waits, for the payment types and for a new amount field. When it
    // fires, both flags are cleared first, because releaseTypedKeys does nothing while holdsKeys
    // is still true.
    fieldWait_->setSingleShot(true);
    fieldWait_->setInterval(3000);
    connect(fieldWait_, &QTimer::timeout, this, [this] {
        awaitingField_ = false;
        loadingTypes_ = false;
        releaseTypedKeys();
    });

    // The cash box id is used only with finances enabled. Without an id no integration check is
    // requested, but the payment types are still asked for, with an empty id.
    const std::optional<QString> cashboxId =
        inputs_.financesEnabled && inputs_.cashbox ? inputs_.cashbox->id : std::nullopt;
    if (cashboxId) bloc_->add(GetCashboxIntegration{*cashboxId});
    bloc_->add(GetPaymentTypes{cashboxId});
    if (refund_) {
        // Amounts go to the controller as whole millionths, rounded to the nearest so that a
        // binary fraction just under the value is not cut: 1500.5 becomes 1500500000. The seeds
        // that come back are divided by the same factor.
        auto millionths = [](double v) { return qint64(std::llround(v * 1000000.0)); };
        const auto [balanceSeed, debtSeed] =
            bloc_->returnPaymentSeeds(millionths(inputs_.parentLoyaltyPayment), millionths(std::abs(total)), millionths(inputs_.debtAmount));
        PaymentTypeEntity balance;
        balance.id = kBalanceId;
        balance.paymentTypeId = kBalanceId;
        balance.name = tovix::tr(QStringLiteral("PAYMENT_BALANCE"));
        balance.initialAmount = double(balanceSeed) / 1000000.0;
        balance.isEditable = false;
        balance.isRemovable = false;
        bloc_->add(SetSelectedPaymentEvent{balance});
        // Copied from the balance line, so the debt line of a refund is also neither editable nor
        // removable; the id, name and amount are replaced below.
        PaymentTypeEntity debt = balance;
        debt.id = kDebtId;
        debt.paymentTypeId = kDebtId;
        debt.name = tovix::tr(QStringLiteral("PAYMENT_ON_CREDIT"));
        debt.initialAmount = double(debtSeed) / 1000000.0;
        bloc_->add(SetSelectedPaymentEvent{debt});
    }
    // A shop without the field counts as "0" and gives a rate of 0. Text that does not parse, a
    // blank one included, gives no rate at all, which the payment event passes on as an empty
    // optional. Surrounding spaces are ignored: " 12 " gives 12.
    vatRate_ = [&]() -> std::optional<double> {
        bool ok = false;
        const double v = inputs_.shop.nds.value_or(QStringLiteral("0")).trimmed().toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }();
    // The wish for a fiscal receipt, not the decision: receiptInputs and tapPay also require the
    // state's hasCashboxEpos before they treat the payment as fiscal.
    sendEpos_ = inputs_.financesEnabled;

    // Layout.
    auto* outer = new QVBoxLayout(this);
    // None of the widgets of the other branch are created for a quick payment. Code that touches
    // them has to return early, as render does, or test the pointer, as payButton and
    // showReceiptOrKeypad do.
    if (isQuickPay()) {
        outer->setContentsMargins(0, 0, 0, 0);
        auto* spinner = new AppLoadingIndicator(48, AppIcons::kBrandBlue, this);
        spinner->setObjectName(QStringLiteral("quickPaySpinner"));
        spinner_ = spinner;
        outer->addWidget(spinner_, 0, Qt::AlignCenter);
    } else {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("paymentScroll"));
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        outer->addWidget(scroll);
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("paymentBody"));
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(body);
        // The sheet paints the white under the whole page. Filled widgets inside it (a scroll
        // area fills the widget it is given) are cut out of what lies under them, and in a
        // window drawn scaled down their fractional edges let thin lines of the sale through.
        body->setAutoFillBackground(false);
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(24);

        // The pages are picked by index in showReceiptOrKeypad: 0 is the receipt, 1 the keypad.
        // Keep the order in which the two are added below.
        left_ = new QStackedWidget(body);
        left_->setObjectName(QStringLiteral("paymentLeftColumn"));
        left_->setFixedWidth(320);
        receiptScroll_ = new QScrollArea(left_);
        receiptScroll_->setObjectName(QStringLiteral("receiptScroll"));
        receiptScroll_->setFrameShape(QFrame::NoFrame);
        receiptScroll_->setWidgetResizable(true);
        receiptScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        receiptScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        receiptScroll_->viewport()->setAutoFillBackground(false);
        // The strip is as tall as its content; a long receipt scrolls.
        auto* paper = new QWidget;
        auto* paperColumn = new QVBoxLayout(paper);
        paperColumn->setContentsMargins(0, 0, 0, 0);
        receipt_ = new ReceiptView(receiptInputs(bloc_->state()), paper, services.logos);
        paperColumn->addWidget(receipt_);
        paperColumn->addStretch(1);
        receiptScroll_->setWidget(paper);
        // Has to come after setWidget, which switches background filling on for the widget it
        // takes.
        paper->setAutoFillBackground(false);
        left_->addWidget(receiptScroll_);
        auto* padPage = new TapSink(left_);
        auto* padColumn = new QVBoxLayout(padPage);
        padColumn->setContentsMargins(0, 0, 0, 0);
        keypad_ = new PaymentScreenKeyboard(keyboard_.get(), padPage);
        padColumn->addWidget(keypad_);
        padColumn->addStretch(1);
        left_->addWidget(padPage);
        row->addWidget(left_);

        auto* right = new QVBoxLayout;
        right->setContentsMargins(0, 0, 0, 0);
        right->setSpacing(24);
        row->addLayout(right, 1);
        buttons_ = new ButtonsSection(body);
        connect(buttons_, &ButtonsSection::backRequested, this, [this] { closeByCashier(); });
        connect(buttons_, &ButtonsSection::payRequested, this, [this] { onTapPay(); });
        connect(buttons_, &ButtonsSection::fiscalToggled, this, [this](bool wanted) { toggleFiscalReceipt(wanted); });
        right->addWidget(buttons_);
        pricesHolder_ = new QWidget(body);
        auto* pricesLayout = new QVBoxLayout(pricesHolder_);
        pricesLayout->setContentsMargins(0, 0, 0, 0);
        right->addWidget(pricesHolder_);
        types_ = new PaymentTypesWidget(body);
        types_->setObjectName(QStringLiteral("paymentTypes"));
        connect(types_, &PaymentTypesWidget::selected, this, [this](const PaymentTypeEntity& type) { onSelectPayment(type); });
        right->addWidget(types_);
        selected_ = new SelectedPaymentTypesWidget(keyboard_.get(), refund_, !refund_, currencyOf(settings_), body);
        connect(selected_, &SelectedPaymentTypesWidget::changed, this, [this](const PaymentTypeEntity& type, double v) { bloc_->add(UpdatePaymentEvent{type, v}); });
        // Removal depends on the type: the balance of a refund stays, a debt is deleted through
        // its order id, and other types are removed with the amount their card showed.
        connect(selected_, &SelectedPaymentTypesWidget::removed, this, [this](const PaymentTypeEntity& type, double v) {
            if (refund_ && isBalance(type)) return;
            if (isDebt(type)) {
                bloc_->add(DeleteDebtEvent{inputs_.order.orderId.value_or(QString())});
            } else {
                bloc_->add(DeletePaymentEvent{type, v});
            }
        });
        connect(selected_, &SelectedPaymentTypesWidget::editDebt, this, [this](const PaymentTypeEntity& type) { onEditDebt(type); });
        // A new card can now take keys. Cards that appear without a pending choice are ignored.
        // The flag must be cleared before the keys are handed over, since handTypedKeysTo stops as
        // soon as holdsKeys is true.
        connect(selected_, &SelectedPaymentTypesWidget::readyForKeys, this, [this](SelectedPaymentTypeTile* tile) {
            if (!awaitingField_) return;
            awaitingField_ = false;
            fieldWait_->stop();
            handTypedKeysTo(tile->field());
        });
        // The filter lets eventFilter see keys before the amount field does, so that they can be
        // queued or used as hotkeys while the field has focus.
        connect(selected_, &SelectedPaymentTypesWidget::tileAdded, this, [this](SelectedPaymentTypeTile* tile) { tile->field()->installEventFilter(this); });
        right->addWidget(selected_);
        right->addStretch(1);
    }

    // The previous state has to be taken before render, which overwrites last_; otherwise react
    // would compare the state with itself and see no change.
    stateSub_ = bloc_->listen([this](const MakePaymentState& s) {
        const MakePaymentState previous = last_.value_or(s);
        render(s);
        react(previous, s);
    });
    keyboardSub_ = keyboard_->listen([this](const ScreenKeyboardListenerState&) { showReceiptOrKeypad(); });
    render(bloc_->state());
    // Without finances the cash box check has succeeded from the start; with them it may
    // already have answered before the page listened.
    if (isQuickPay() && bloc_->state().shopEposStatus == SubmissionStatus::success) quickPayment();
}

// The subscriptions go first, so no state is drawn while the widgets are being taken down. The
// chosen types are deleted by hand because Qt deletes child widgets in the base destructor, which
// runs after members such as keyboard_ are already gone.
MakePaymentPage::~MakePaymentPage() {
    stateSub_ = {};
    keyboardSub_ = {};
    // Its cards unregister from the registry as they go: remove them while it lives.
    delete std::exchange(selected_, nullptr);
    bloc_->close();
    keyboard_->close();
}

// Combines what was fixed when the page opened with what can change during payment: the customer,
// the chosen amounts and the fiscal flag. Without a customer an empty entity is used. The fiscal
// flag follows the same two conditions as sendEpos in tapPay, so the preview matches what will be
// sent.
ReceiptInputs MakePaymentPage::receiptInputs(const MakePaymentState& s) const {
    ReceiptInputs in;
    in.cheque = inputs_.cheque;
    in.order = inputs_.order;
    in.shop = inputs_.shop;
    in.cashierName = inputs_.cashierName;
    in.customer = s.customer.value_or(CustomerEntity{});
    in.itemsTotal = inputs_.itemsTotal;
    in.payments = s.selectedPaymentTypes;
    in.returnItems = inputs_.returnItems;
    in.refund = refund_;
    in.fiscal = s.hasCashboxEpos && sendEpos_;
    in.retailPrecision = int(bloc_->setup().retailPrecision);
    return in;
}

// Requires a finished cash box check and enough money. Both amounts go through the same rounding
// before they are compared, and equality is enough: 50000 chosen for 50000 due enables the button,
// and so does more than is due.
bool MakePaymentPage::payEnabled() const {
    const auto& s = bloc_->state();
    return s.shopEposStatus == SubmissionStatus::success && roundUp(s.payAmount, 3) >= roundUp(s.totalPrice, 3);
}

// Null for a quick payment, which has no buttons.
QWidget* MakePaymentPage::payButton() const {
    return buttons_ ? static_cast<QWidget*>(buttons_->payButton()) : nullptr;
}

QList<SelectedPaymentTypeTile*> MakePaymentPage::selectedTiles() const {
    return selected_ ? selected_->tiles() : QList<SelectedPaymentTypeTile*>{};
}

// The fiscal check box is locked for a refund that includes a Tovix Pay amount, unless
// fiscalCodesError reports an error for the returned lines. Sales are not locked. The answer
// follows the current selection, so adding or removing that type changes it.
bool MakePaymentPage::isEposLocked() const {
    if (!refund_ || fiscalCodesError(inputs_.returnItems)) return false;
    for (const auto& [type, amount] : bloc_->state().selectedPaymentTypes)
        if (isTovixPay(type)) return true;
    return false;
}

// Draws the difference between the state and last_, so last_ is replaced at the very end. A quick
// payment just remembers the state, which react needs as its previous one.
void MakePaymentPage::render(const MakePaymentState& s) {
    if (isQuickPay()) {
        last_ = s;
        return;
    }
    // The second argument says that the sum is already covered, the same test with which
    // onSelectPayment turns down a further type.
    types_->setInputs(s.paymentTypes, s.totalPrice <= s.payAmount, true, s.selectedPaymentTypes, s.tovixPayAvailability, currencyOf(settings_));
    if (loadingTypes_ && !s.paymentTypes.isEmpty() && !typesArrived_) {
        // The F keys typed while the types were being read pick from them now, in order.
        typesArrived_ = true;
        // Queued so that the keys are replayed after this state has been fully drawn and reacted
        // to; a replayed F key may itself change the selection.
        QMetaObject::invokeMethod(
            this,
            [this] {
                loadingTypes_ = false;
                // If a choice is still waiting for its field, the timer must keep running, as it
                // is what ends that wait when no field appears.
                if (!awaitingField_) fieldWait_->stop();
                releaseTypedKeys();
            },
            Qt::QueuedConnection);
    }
    if (!last_ || !(last_->selectedPaymentTypes == s.selectedPaymentTypes) || last_->paymentTypes.size() != s.paymentTypes.size()) {
        // An amount change passes through an emptied selection first; the cards follow the
        // settled one, so the field being typed in keeps its card, focus and caret.
        if (!selectedPending_) {
            // Several changes before the next turn of the event loop share one rebuild. It reads
            // the controller's state when it runs, not the one that scheduled it.
            selectedPending_ = true;
            QTimer::singleShot(0, this, [this] {
                selectedPending_ = false;
                rebuildSelected(bloc_->state());
            });
        }
    }
    // The panel takes its amounts in the constructor, so it is replaced when either of them
    // changes, and created here the first time.
    if (!last_ || last_->payAmount != s.payAmount || last_->totalPrice != s.totalPrice || !prices_) {
        delete prices_;
        prices_ = new PricesSection(refund_, s.payAmount, s.totalPrice, currencyOf(settings_), pricesHolder_);
        pricesHolder_->layout()->addWidget(prices_);
    }
    buttons_->apply(s.hasCashboxEpos, isEposLocked(), s.makePaymentStatus == SubmissionStatus::inProgress || s.shopEposStatus == SubmissionStatus::inProgress,
                    payEnabled(), sendEpos_);
    receipt_->setInputs(receiptInputs(s));
    last_ = s;
}

void MakePaymentPage::toggleFiscalReceipt(bool wanted) {
    // When locked, sendEpos_ stays as it is and a new render passes it to the buttons again, so
    // the box shows the value in force rather than the click.
    if (isEposLocked()) {
        render(bloc_->state());
        return;
    }
    sendEpos_ = wanted;
    if (settings_) settings_->setEposCheckBox(wanted);
    render(bloc_->state());
}

void MakePaymentPage::offerPayWithoutFiscalReceipt(const QString& detail) {
    QPointer<MakePaymentPage> self(this);
    auto* dialog = new CommonAlertDialog(
        QStringLiteral("warning_circular"), tovix::tr(QStringLiteral("MAKE_PAYMENT_FISCAL_FAILED_TITLE")),
        tovix::tr(QStringLiteral("MAKE_PAYMENT_FISCAL_FAILED_TEXT")) + QStringLiteral("\n\n") + detail,
        [self](QDialog& d) {
            d.accept();
            if (!self || self->closed_) return;
            // This payment only: the check box keeps the cashier's choice for the next sale. The
            // order is stored without fiscal data, which is how it stays marked as not fiscalised.
            self->sendEpos_ = false;
            // Drawn before paying so that the check box and receipt already show the payment as
            // not fiscal. onTapPay then runs all checks again, since nothing is carried over from
            // the refused attempt.
            self->render(self->bloc_->state());
            self->onTapPay();
        },
        QString(), tovix::tr(QStringLiteral("MAKE_PAYMENT_PAY_WITHOUT_FISCAL")));
    dialog->setObjectName(QStringLiteral("payWithoutFiscalReceipt"));
    // The shortcut belongs to the dialog and goes with it. On the page itself F9 means the ninth
    // payment type.
    auto* key = new QShortcut(QKeySequence(Qt::Key_F9), dialog);
    connect(key, &QShortcut::activated, dialog, [dialog] {
        if (auto* confirm = dialog->confirmButton()) confirm->click();
    });
    showDialogCustom<bool>(this, dialog);
}

void MakePaymentPage::showReceiptOrKeypad() {
    if (!left_) return;
    const auto& k = keyboard_->state();
    left_->setCurrentIndex(k.isKeyboardVisible ? 1 : 0);
    selected_->showActiveField(k.isKeyboardVisible, k.activeFieldId);
}

// The cards may be new after setInputs, so the active field is marked again from the keypad's
// state.
void MakePaymentPage::rebuildSelected(const MakePaymentState& s) {
    selected_->setInputs(s.paymentTypes, s.selectedPaymentTypes);
    showReceiptOrKeypad();
}

// Acts on transitions, not on states: most branches compare with the previous state so that a
// later unrelated change does not repeat a message or close the page twice. A quick payment may be
// asked for repeatedly, as quickPayment ignores all but the first call.
void MakePaymentPage::react(const MakePaymentState& previous, const MakePaymentState& s) {
    const bool changed = previous.shopEposStatus != s.shopEposStatus || previous.makePaymentStatus != s.makePaymentStatus ||
                         previous.debtActionStatus != s.debtActionStatus || s.customerAction != MakePaymentCustomerAction::initial ||
                         !(previous.customer == s.customer);
    if (!changed) return;
    if (s.shopEposStatus == SubmissionStatus::success && isQuickPay()) quickPayment();
    if (s.shopEposStatus == SubmissionStatus::failure && isQuickPay() && previous.shopEposStatus != s.shopEposStatus) {
        flash(tovix::tr(QStringLiteral("CASHBOX_JOIN_FAILED")), true);
        close(QString());
        return;
    }
    if (s.makePaymentStatus == SubmissionStatus::success && previous.makePaymentStatus != s.makePaymentStatus) {
        if (hooks_.analytics) {
            hooks_.analytics(saleKind_ == SaleKind::sale         ? QStringLiteral("new_sale_successful_sale")
                             : saleKind_ == SaleKind::returnSale ? QStringLiteral("new_sale_return_payment")
                                                                 : QStringLiteral("new_sale_exchange_payment"));
        }
        flash(tovix::tr(QStringLiteral("MAKE_PAYMENT_SALE_SUCCESS")), false);
        // The order id was kept by tapPay and is cleared now that the payment has succeeded. After
        // a failure it stays, so a later successful attempt can still clear it.
        if (pendingTovixPayOrder_) {
            const QString id = *pendingTovixPayOrder_;
            pendingTovixPayOrder_.reset();
            bloc_->clearTovixPayPending(id);
        }
        close(QStringLiteral("success"));
        return;
    }
    if (s.makePaymentStatus == SubmissionStatus::failure && previous.makePaymentStatus != s.makePaymentStatus) {
        if (hooks_.analytics) hooks_.analytics(QStringLiteral("new_sale_payment_failed"));
        QString message = s.errorMessage;
        // An error text that mentions "cashbox" is replaced with a translated one chosen by the
        // kind of sale; other texts are shown as they came.
        if (message.contains(QStringLiteral("cashbox"))) {
            message = tovix::tr(saleKind_ == SaleKind::sale         ? QStringLiteral("MAKE_PAYMENT_SALE_PAYMENT_ERROR")
                                : saleKind_ == SaleKind::returnSale ? QStringLiteral("MAKE_PAYMENT_RETURN_PAYMENT_ERROR")
                                                                    : QStringLiteral("MAKE_PAYMENT_EXCHANGE_PAYMENT_ERROR"));
        }
        // The offer to pay without a fiscal receipt takes the place of the message and shows it as
        // its detail. A quick payment has no page to return to, so it shows the message and
        // closes.
        const bool offerWithout = s.fiscalRefused && !isQuickPay();
        if (!offerWithout) flash(message, true);
        bloc_->add(ChangeStatusEvent{SubmissionStatus::initial, {}, {}});
        if (isQuickPay()) close(QString());
        if (offerWithout) offerPayWithoutFiscalReceipt(message);
        // Not paid: what was typed meanwhile is the page's again.
        QMetaObject::invokeMethod(this, &MakePaymentPage::releaseTypedKeys, Qt::QueuedConnection);
        return;
    }
    // While the page's own new-debt sheet is open, the sheet shows the debt result and resets it.
    if ((s.debtActionStatus == SubmissionStatus::success || s.debtActionStatus == SubmissionStatus::failure) &&
        previous.debtActionStatus != s.debtActionStatus && !debtSheetOpen_) {
        flash(s.debtActionStatus == SubmissionStatus::success ? tovix::tr(QStringLiteral("MAKE_PAYMENT_SUCCESS")) : s.errorMessage,
              s.debtActionStatus == SubmissionStatus::failure);
        bloc_->add(ChangeStatusEvent{{}, {}, SubmissionStatus::initial});
    }
    // Runs for each state that carries a customer action. A removed customer is reported as an
    // empty entity.
    if (s.customerAction != MakePaymentCustomerAction::initial && inputs_.onClientSelected) {
        inputs_.onClientSelected(s.customer.value_or(CustomerEntity{}));
    }
}

// Adds a payment type from a tile or an F key. The state is copied, because the debt branch waits
// for the cashier and the controller may move on meanwhile. Nothing is added once the sum is
// covered, and gift cards are ignored here.
QCoro::Task<void> MakePaymentPage::onSelectPayment(PaymentTypeEntity type) {
    QPointer<MakePaymentPage> self(this);
    if (hooks_.analytics) hooks_.analytics(QStringLiteral("new_sale_debt_payment_selected"));
    const MakePaymentState s = bloc_->state();
    if (s.totalPrice <= s.payAmount) co_return;
    // Availability matters for sales; a refund to Tovix Pay goes on whatever the availability is.
    if (isTovixPay(type) && !refund_ && s.tovixPayAvailability != TovixPayAvailability::available) {
        flash(tovix::tr(tovixPayAvailabilityKey(s.tovixPayAvailability)), true);
        co_return;
    }
    if (type.id == kGiftCardId) co_return;
    if (isDebt(type)) {
        // The most that can go on debt is what is still unpaid: with 100000 due and 30000 chosen,
        // 70000. Closing the sheet without an amount selects nothing.
        auto opening = openNewDebt(s.totalPrice - s.payAmount, 0, false);
        const std::optional<double> amount = co_await std::move(opening);
        if (!self || !amount) co_return;
        PaymentTypeEntity chosen = type;
        chosen.initialAmount = *amount;
        bloc_->add(SelectPaymentEvent{chosen});
        co_return;
    }
    // Has to precede the event, so that digits typed right after the choice are queued for the new
    // field instead of reaching the page.
    awaitAmountField();
    bloc_->add(SelectPaymentEvent{type});
}

QCoro::Task<void> MakePaymentPage::onEditDebt(PaymentTypeEntity type) {
    QPointer<MakePaymentPage> self(this);
    const MakePaymentState s = bloc_->state();
    const double current = s.selectedPaymentTypes.amountOf(type.id).value_or(0);
    // The debt being edited already counts in payAmount, so it is added back to get the new limit:
    // 100000 due, 100000 chosen, 40000 of it debt, gives 0 + 40000 = 40000.
    auto opening = openNewDebt(s.totalPrice - s.payAmount + current, current, true);
    const std::optional<double> amount = co_await std::move(opening);
    if (!self || !amount) co_return;
    bloc_->add(UpdatePaymentEvent{type, *amount});
}

// Asks for a debt amount, through the hook if one is set, else in a modal sheet. An empty result
// means the cashier gave none; callers must then leave the selection alone.
QCoro::Task<std::optional<double>> MakePaymentPage::openNewDebt(double maximum, double current, bool editing) {
    if (hooks_.openNewDebt) {
        auto opening = hooks_.openNewDebt(maximum, current, editing);
        const std::optional<double> given = co_await std::move(opening);
        co_return given;
    }
    NewDebtInputs in;
    in.maximum = maximum;
    in.orderId = inputs_.order.orderId.value_or(QString());
    in.editing = editing;
    in.order = inputs_.order;
    in.shop = inputs_.shop;
    in.cashierName = inputs_.cashierName;
    in.currentAmount = current;
    in.userId = settings_ ? settings_->userId() : QString();
    in.currency = currencyOf(settings_);
    in.showBalance = settings_ ? settings_->internetConnection() : true;
    QPointer<MakePaymentPage> self(this);
    // Shared between the sheet and this coroutine, so the amount can be read even if the page went
    // away during the wait. It stays empty if the sheet closes without reporting one.
    auto given = std::make_shared<std::optional<double>>();
    SheetOptions options;
    options.width = 768;
    auto showing = showModalSheet<bool>(
        this,
        [this, in, given] {
            auto* page = new NewDebtPage(in, bloc_.get());
            connect(page, &NewDebtPage::closedWith, page, [page, given](std::optional<double> amount) {
                *given = amount;
                closeModal(page);
            });
            return page;
        },
        options);
    // Tells react to leave debt results to the sheet. It is reset after the wait, provided the
    // page still exists.
    debtSheetOpen_ = true;
    co_await std::move(showing);
    if (self) debtSheetOpen_ = false;
    co_return std::optional<double>(*given);
}

// Entry for the button, the L key, the quick payment and the retry without a fiscal receipt.
// paying_ covers the checks that run before the controller reports progress, so a second tap
// during them does not start a second payment.
void MakePaymentPage::onTapPay() {
    const auto& s = bloc_->state();
    if (s.makePaymentStatus == SubmissionStatus::inProgress || s.makePaymentStatus == SubmissionStatus::success ||
        s.shopEposStatus != SubmissionStatus::success || paying_) {
        return;
    }
    payGuarded();
}

// Keeps paying_ set for the duration of tapPay and clears it whether that returns or throws. A
// quick payment that sent nothing closes the page with an empty result. After each wait the page
// may be gone, so self is tested before any member is touched.
QCoro::Task<void> MakePaymentPage::payGuarded() {
    QPointer<MakePaymentPage> self(this);
    paying_ = true;
    bool sent = false;
    try {
        auto checking = tapPay();
        sent = co_await std::move(checking);
        if (!self) co_return;
        if (!sent && isQuickPay()) close(QString());
    } catch (...) {
        if (!self) co_return;
        if (isQuickPay()) {
            flash(tovix::tr(QStringLiteral("QUICK_CASH_PAY_FAILED")), true);
            close(QString());
        }
    }
    if (!self) co_return;
    paying_ = false;
    releaseTypedKeys();
}

// Runs the checks in order: exchange rules, the stored amount, then the Tovix Pay gate. True means
// that the payment event was sent, not that the payment succeeded; the outcome arrives later as a
// state and is handled in react.
QCoro::Task<bool> MakePaymentPage::tapPay() {
    QPointer<MakePaymentPage> self(this);
    if (auto error = bloc_->tovixPayExchangeError()) {
        flash(*error, true);
        co_return false;
    }
    const QString orderId = inputs_.order.orderId.value_or(QString());
    auto reading = bloc_->getPayAmount(orderId);
    const double stored = co_await std::move(reading);
    if (!self) co_return false;
    const double total = inputs_.order.totalPrice ? inputs_.order.totalPrice->toDouble() : 0;
    // An exact comparison of signed totals: a refund of -20000 must also be stored as -20000. Any
    // difference stops the payment and shows both numbers.
    if (stored != total) {
        flash(Translator::instance().tr(QStringLiteral("MAKE_PAYMENT_AMOUNT_MISMATCH"), {},
                                        {{QStringLiteral("price"), plainNumber(stored)}, {QStringLiteral("total"), plainNumber(total)}}),
              true);
        co_return false;
    }
    auto resolving = bloc_->resolveTovixPayPayment(inputs_.order, inputs_.returnItems, sendEpos_, false);
    const TovixPayPaymentGate gate = co_await std::move(resolving);
    if (!self) co_return false;
    if (auto* collect = std::get_if<TovixPayPaymentNeedsCollection>(&gate)) {
        if (!hooks_.openTovixPayInvoice) {
            // No invoice screen to collect the QR payment with: say so rather than do nothing.
            flash(tovix::tr(QStringLiteral("TOVIX_PAY_UNVERIFIED")), true);
            co_return false;
        }
        auto opening = hooks_.openTovixPayInvoice(*collect);
        const std::optional<TovixPayResult> result = co_await std::move(opening);
        // A dismissed invoice and an unsuccessful one both end here, before the order is
        // remembered or a payment event is sent.
        if (!self || !result || !result->success) co_return false;
        pendingTovixPayOrder_ = collect->orderId;
    } else if (auto* blocked = std::get_if<TovixPayPaymentBlockedByFiscalization>(&gate)) {
        if (hooks_.showFiscalizationWarning) {
            auto showing = hooks_.showFiscalizationWarning(blocked->warning);
            co_await std::move(showing);
        }
        co_return false;
    } else if (auto* rejected = std::get_if<TovixPayPaymentRejected>(&gate)) {
        flash(rejected->message, true);
        co_return false;
    } else if (auto* allowed = std::get_if<TovixPayPaymentAllowed>(&gate)) {
        if (allowed->orderId) pendingTovixPayOrder_ = allowed->orderId;
    }
    DoMakePaymentEvent e;
    e.order = inputs_.order;
    e.withoutCashback = false;
    e.isReturn = refund_;
    e.comment = inputs_.order.comment;
    e.orderType = inputs_.order.orderType.value_or(QString());
    // Read after the waits above, so it uses the cash box and check box as they are when the event
    // is sent.
    e.sendEpos = bloc_->state().hasCashboxEpos ? sendEpos_ : false;
    e.staffName = inputs_.cashierName;
    e.vatPercent = vatRate_;
    e.chequeId = inputs_.cheque ? inputs_.cheque->id : std::nullopt;
    e.eposInfo = inputs_.eposInfo;
    e.companyInn = inputs_.shop.inn;
    e.returnItems = inputs_.returnItems;
    bloc_->add(std::move(e));
    co_return true;
}

// Called from the constructor and from react, whichever first sees the cash box check succeed;
// quickStarted_ lets one start through. The delay lets the constructor return first, so the owner
// can connect to finished before the page may close.
void MakePaymentPage::quickPayment() {
    if (!isQuickPay() || quickStarted_) return;
    quickStarted_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!closed_) onTapPay();
    });
}

bool MakePaymentPage::isHotkey(int key) {
    return key == Qt::Key_B || key == Qt::Key_Escape || key == Qt::Key_L || (key >= Qt::Key_F1 && key <= Qt::Key_F17);
}

void MakePaymentPage::handleHotkey(int key) {
    const auto& s = bloc_->state();
    if (key == Qt::Key_B || key == Qt::Key_Escape) {
        closeByCashier();
    } else if (key == Qt::Key_L) {
        if (s.payAmount >= s.totalPrice) onTapPay();
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F17) {
        // F1 gives 1 and index 0, F3 gives 3 and index 2. A key past the end of the list does
        // nothing.
        const int n = key - Qt::Key_F1 + 1;
        if (s.paymentTypes.size() > n - 1) onSelectPayment(s.paymentTypes[n - 1]);
    }
}

// True while typed keys must wait: the types are loading, a field is being made, or a payment is
// running or has just succeeded. Once the page has closed it holds nothing.
bool MakePaymentPage::holdsKeys() const {
    if (closed_) return false;
    // A quick payment shows nothing to type into: what is typed meanwhile is the sale screen's.
    if (isQuickPay()) return true;
    return loadingTypes_ || awaitingField_ || isPaying() || bloc_->state().makePaymentStatus == SubmissionStatus::success;
}

// Queues a key press and returns true if the caller must treat it as used. Bare modifier keys are
// not queued, because each stored key carries its own modifiers, and auto-repeats are left to the
// caller.
bool MakePaymentPage::holdKey(const QKeyEvent* key) {
    if (!holdsKeys() || key->isAutoRepeat()) return false;
    const int k = key->key();
    if (k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta || k == Qt::Key_AltGr) return false;
    typeAhead_.append(TypedKey::of(*key));
    // Held no longer than a moment past what the page waits for.
    if (!fieldWait_->isActive()) fieldWait_->start();
    return true;
}

void MakePaymentPage::awaitAmountField() {
    awaitingField_ = true;
    fieldWait_->start();
}

void MakePaymentPage::releaseTypedKeys() {
    if (holdsKeys()) return;
    // Keys go to the focused widget inside the page, such as an amount field, and otherwise to the
    // page itself, where the hotkeys work.
    QWidget* keys = focusWidget();
    handTypedKeysTo(keys && isAncestorOf(keys) ? keys : this);
}

// Replays the queue until it is empty or the page starts holding keys again. With F2, 5, 0 queued,
// F2 selects the second type and begins the wait for its field; 5 and 0 stay queued until
// readyForKeys brings that field. A replayed key may also destroy the target or the page, hence
// the tests after each one.
void MakePaymentPage::handTypedKeysTo(QWidget* target) {
    QPointer<QWidget> to(target);
    QPointer<MakePaymentPage> self(this);
    while (self && to && !typeAhead_.isEmpty() && !holdsKeys()) {
        // Taken off the queue before it is sent, so that a nested replay set off by this key does
        // not send it again.
        const TypedKey k = typeAhead_.takeFirst();
        k.sendTo(to, QEvent::KeyPress);
        if (!self || !to) break;
        k.sendTo(to, QEvent::KeyRelease);
    }
}

// Copies the values out of the event, which does not outlive its delivery.
MakePaymentPage::TypedKey MakePaymentPage::TypedKey::of(const QKeyEvent& pressed) {
    return TypedKey{pressed.key(), pressed.modifiers(), pressed.text(), scanner::keyTime(pressed)};
}

void MakePaymentPage::TypedKey::sendTo(QObject* to, QEvent::Type type) const {
    QKeyEvent event(type, key, modifiers, text);
    // The replayed event carries the time of the original press, so a receiver that measures the
    // gaps between keys sees how they were typed, not the burst of the replay.
    event.setTimestamp(time.pressed);
    QCoreApplication::sendEvent(to, &event);
}

void MakePaymentPage::keyPressEvent(QKeyEvent* e) {
    // Holding comes before the hotkeys: Escape pressed during a payment is queued instead of
    // closing the page.
    if (holdKey(e)) return e->accept();
    if (e->isAutoRepeat() || isQuickPay() || !isHotkey(e->key())) return QWidget::keyPressEvent(e);
    handleHotkey(e->key());
    e->accept();
}

bool MakePaymentPage::eventFilter(QObject* watched, QEvent* event) {
    // An amount field takes no letters or F keys: those are the page's hotkeys also while
    // the cashier types an amount.
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Typed for the field being made, or for the next sale: not for this field.
        if (holdKey(k)) return true;
        // B and L are the page's with or without Shift (a capital letter), also in a field.
        const auto held = k->modifiers() & ~Qt::KeypadModifier;
        // With Ctrl or Alt a hotkey is left to the field, as is an F key with Shift. The keypad
        // modifier is masked out and does not count.
        const bool letter = k->key() == Qt::Key_B || k->key() == Qt::Key_L;
        if (isHotkey(k->key()) && (held == Qt::NoModifier || (letter && held == Qt::ShiftModifier))) {
            // A repeated hotkey is swallowed without acting, so holding B neither runs its action
            // again nor types the letter into the amount.
            if (!k->isAutoRepeat()) handleHotkey(k->key());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MakePaymentPage::mousePressEvent(QMouseEvent* e) {
    if (keyboard_->state().isKeyboardVisible) keyboard_->add(ForceCloseKeyboardEvent{});
    QWidget::mousePressEvent(e);
}

// Two phases make up a payment: the page's own checks, marked by paying_, and the controller's
// work, marked by its status.
bool MakePaymentPage::isPaying() const {
    return paying_ || bloc_->state().makePaymentStatus == SubmissionStatus::inProgress;
}

// The Back button, Escape and B come through here and are refused during a payment. The page's own
// closing after a result calls close directly.
void MakePaymentPage::closeByCashier() {
    if (isPaying()) return;
    close(QString());
}

// Reports the result once: "success" for a stored payment, an empty string otherwise. The flag is
// set before the signal, so a receiver that causes another close gets no second signal.
void MakePaymentPage::close(const QString& result) {
    if (closed_) return;
    closed_ = true;
    Q_EMIT finished(result);
}

void MakePaymentPage::flash(const QString& message, bool error, int width) {
    // A quick payment's page is never seen and closes with its answer, and a stored payment
    // closes the page at once: those messages show over the window it was opened from, where the
    // cashier looks, and stay there once the page is gone.
    QWidget* host = this;
    const bool leaving = isQuickPay() || closed_ || bloc_->state().makePaymentStatus == SubmissionStatus::success;
    // The parent window is used only if the page sits inside another window that has one;
    // otherwise the message shows on the page itself.
    if (leaving && window() != this && window()->parentWidget()) host = window()->parentWidget();
    AppFlashBar::show(host, message, error ? FlashBarType::error : FlashBarType::success, width);
}

}  // namespace tovix::payment
