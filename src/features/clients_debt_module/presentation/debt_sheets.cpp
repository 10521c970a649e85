/*
 * Builds the modal sheets for customer debts: paying, viewing and editing a debt, and picking a
 * customer whose debts are paid in bulk. Each sheet owns a bloc or cubit, turns clicks and keys
 * into its events or calls, and redraws itself in render() whenever the state changes. The open...
 * coroutines at the end show a sheet as a modal route and give its result to the awaiting caller.
 * Sheets chain through them: the details open the payment and the editing and reload after either,
 * and the bulk picker closes once a payment was made. An earlier write with an unknown outcome
 * holds back a new payment or online edit until it is settled.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/clients_debt_module/presentation/debt_sheets.h"

#include "core/bloc/owned.h"

#include "core/localization/screen_locale.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/layout/flow_layout.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/functions/shop_clock.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "shared/presentation/widgets/select/search_option.h"
#include "features/clients_debt_module/presentation/client_debt_size_helper.h"
#include "features/clients_debt_module/presentation/customers_with_debt_cubit.h"
#include "features/clients_debt_module/presentation/debt_details_bloc.h"
#include "features/clients_debt_module/presentation/debt_editing_bloc.h"
#include "features/clients_debt_module/presentation/debt_payment_parts.h"
#include "features/clients_debt_module/presentation/payment_for_client_debt_bloc.h"
#include "features/payment/presentation/make_payment_page.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix::clients_debt {

namespace {

// sheetRoot() sets this on the content widget, and Qt hands it down to the widgets inside. Most
// rules select by object name, so a name passed to setObjectName() below is part of the styling:
// renaming a widget there silently drops its look. The #fieldInput rule beats the plain QLineEdit
// rule because a selector with a name is the more specific one.
const QString kDebtSheetStyle = QStringLiteral(
    "QWidget#debtSheet{background:white;}"
    "QLabel#debtSheetTitle{font-size:24px;font-weight:700;color:#222222;}"
    "QLabel#debtSheetCaption{color:#6F6F6F;font-size:14px;}"
    "QLabel#debtSheetValue{color:#1F78FF;font-size:18px;font-weight:600;}"
    "QLabel#debtSheetRemaining{color:#E53935;font-size:18px;font-weight:600;}"
    "QLineEdit{min-height:40px;border:1px solid #E0E0E0;border-radius:10px;padding:0 10px;font-size:16px;}"
    // The kit's fields draw their own box.
    "QLineEdit#fieldInput{min-height:0px;border:none;padding:0px;}"
    "QListView{border:1px solid #E0E0E0;border-radius:12px;font-size:15px;outline:none;}"
    "QListView#debtorsList::item{padding:14px 16px;border-bottom:1px solid #F0F0F0;color:#222222;}"
    "QListView#debtorsList::item:selected,QListView#debtorsList::item:hover{background:#EAF2FF;color:#222222;}"
    // The repayments of the edit sheet: cards on the sheet's white, a card's line opens it.
    "QScrollArea#debtRepayments,QWidget#debtRepaymentCards{background:white;}"
    "QFrame#debtRepaymentCard{background:#F7F7F7;border-radius:12px;}"
    "QPushButton#debtRepaymentHeader{border:none;background:transparent;text-align:left;padding:12px 0;font-size:15px;color:#222222;}"
    "QFrame#debtWriteUnknown{background:#FFF4E5;border:1px solid #FFB74D;border-radius:12px;}"
    "QLabel#debtWriteUnknownText{color:#8A4B00;font-size:14px;border:none;}");

// The name becomes the object name by which kDebtSheetStyle picks the font and colour, for example
// debtSheetTitle for 24px bold. Word wrap lets a long translation grow downwards.
QLabel* sheetLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

// Both references are overwritten, and the content comes back without a parent. The calling sheet
// has to place it in its own layout, or in a widget it owns, which then takes over the ownership.
QWidget* sheetRoot(QWidget*& content, QVBoxLayout*& body) {
    content = new QWidget;
    content->setObjectName(QStringLiteral("debtSheet"));
    content->setStyleSheet(kDebtSheetStyle);
    body = new QVBoxLayout(content);
    body->setContentsMargins(32, 32, 32, 32);
    body->setSpacing(16);
    return content;
}

// The wanted width is a request: getSheetWidth() decides the real one for the given context. The
// payment asks for 1152, the other sheets for 768.
SheetOptions debtSheetOptions(QWidget* context, int wanted) {
    SheetOptions o;
    o.width = ClientDebtSizeHelper::getSheetWidth(context, wanted);
    o.radius = 0;
    return o;
}

// A failure's words on a sheet. A reason of the program's own ("нет связи с сервером, ...") is a
// clause after the key; the failure's words, and the stored debt shown instead, are sentences
// of their own.
QString debtFailureText(const QString& key, const QString& reason, const QString& why) {
    // Without a reason the key's text stands alone and `why` is not shown. The two reasons tested
    // next join whole sentences; any other reason is added after a colon, with `why` filled in as
    // its error argument.
    if (reason.isEmpty()) return tovix::tr(key);
    if (reason == QLatin1String("DEBT_DETAILS_REASON_STORED")) return joinSentences({tovix::tr(key), why, tovix::tr(reason)});
    if (reason == QLatin1String("DEBT_REASON_ERROR")) return joinSentences({tovix::tr(key), why});
    return tovix::tr(key) + QStringLiteral(": ") + trArg(reason, QStringLiteral("error"), why);
}

// Text that gives no number counts as 0, so an amount field that was just emptied is handled as an
// amount of zero and not as an error.
double typedAmount(const QString& text) {
    const auto n = toNumNull(text);
    return n ? n->toDouble() : 0;
}

// An earlier payment or edit of the debt whose outcome the server has not shown yet: what that
// means for the cashier, and the button (also Ctrl+R) that asks the server again.
class UnsettledWriteBanner : public QFrame {
public:
    // The banner starts hidden and knows nothing of the bloc: the sheet passes in what asking
    // again means, and render() tells it when to appear. The click handler looks at checking_ at
    // the moment of the click, so further clicks during a running check ask for nothing.
    UnsettledWriteBanner(std::function<void()> checkAgain, QWidget* parent) : QFrame(parent) {
        setObjectName(QStringLiteral("debtWriteUnknown"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        text_ = new QLabel(this);
        text_->setObjectName(QStringLiteral("debtWriteUnknownText"));
        text_->setWordWrap(true);
        row->addWidget(text_, 1);
        button_ = new CustomButton(tovix::tr(QStringLiteral("DEBT_CHECK_AGAIN")), QColor(0xFF, 0xB7, 0x4D), QColor(0x22, 0x22, 0x22), this);
        button_->setObjectName(QStringLiteral("debtCheckAgainButton"));
        button_->setFixedSize(180, 44);
        row->addWidget(button_);
        connect(button_, &QAbstractButton::clicked, this, [this, checkAgain = std::move(checkAgain)] {
            if (!checking_) checkAgain();
        });
        setVisible(false);
    }
    // Called from the sheet's render() with the state's pending write. Without a write the banner
    // hides and keeps its last text, which is not seen; with one, the text is either the waiting
    // line or the words chosen by unknownOutcomeKey() for that write.
    void render(const std::optional<PendingDebtPaymentEntity>& write, bool checking) {
        checking_ = checking;
        setVisible(write.has_value());
        // A check may wait long on a slow line: the text says what the spinner waits for.
        if (write) text_->setText(tovix::tr(checking ? QStringLiteral("DEBT_WRITE_CHECKING") : unknownOutcomeKey(*write)));
        button_->setLoading(checking);
    }

private:
    QLabel* text_ = nullptr;
    CustomButton* button_ = nullptr;
    bool checking_ = false;
};

// Ctrl+R by itself is not enough: the sheets also test that a write is unsettled, and otherwise
// let the key go on through their remaining handling.
bool isCheckAgainKey(const QKeyEvent* e) {
    return e->modifiers() & Qt::ControlModifier && e->key() == Qt::Key_R;
}

// ---- payment ----

// A sheet disabled while it loads or writes has no keys (a disabled widget hands its focus on, to
// the page behind the route). Enabled again, the keys go back to `keys` unless the sheet holds
// them already.
void enableKeepingTheKeys(QWidget* sheet, bool enabled, QWidget* keys) {
    // render() calls this for every state, so a call that changes nothing must leave the focus
    // alone. Only a real switch between disabled and enabled gets past this line.
    if (enabled == sheet->isEnabled()) return;
    sheet->setEnabled(enabled);
    // The focus is looked up after the sheet is enabled, and in its whole window. If it lies on
    // the sheet or on a widget inside it, it stays there; if it went elsewhere or nowhere, `keys`
    // takes it.
    const QWidget* focused = enabled ? sheet->window()->focusWidget() : nullptr;
    if (enabled && keys && !(focused && (focused == sheet || sheet->isAncestorOf(focused)))) keys->setFocus(Qt::OtherFocusReason);
}

// Pays one debt, or the debts of a customer in bulk when a customer is given; customer_ decides
// this everywhere, also if both are present. The bloc holds the chosen types, their amounts and
// the totals, and the widgets mirror them. Keys typed before the sheet can use them are queued in
// typeAhead_ and replayed in order, so a cashier may type a type, an amount and Ctrl+Enter without
// waiting for the loading.
class DebtPaymentSheet : public QWidget {
public:
    DebtPaymentSheet(DebtScreenServices services, std::optional<ClientDebtEntity> debt, std::optional<CustomerWithDebtEntity> customer)
        : services_(std::move(services)), debt_(std::move(debt)), customer_(std::move(customer)) {
        QWidget* root = nullptr;
        QVBoxLayout* body = nullptr;
        sheetRoot(root, body);
        root_ = root;
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(root);
        setObjectName(QStringLiteral("debtPaymentSheet"));
        // Its keys are its own (types, paying, leaving): the route hands it the focus.
        setFocusPolicy(Qt::StrongFocus);
        // What is left of the debt as the till has it, until the server's copy comes.
        const double total = customer_ ? customer_->debtAmount.value_or(0) : debt_ ? std::max(0.0, debt_->remaining())
                                                                                   : 0;
        PaymentForClientDebtBloc::Services s{services_.paymentTypes, services_.debts, services_.userId, services_.mayRepay, {}, services_.settleAfter};
        // The bloc starts from the amount known locally. For a single debt it is floored at zero:
        // a debt of 50000 with 60000 repaid starts at 0 and not at -10000. With neither a debt nor
        // a customer it is 0 as well.
        bloc_ = bloc::makeOwned<PaymentForClientDebtBloc>(s, total);

        const QString currency = services_.currency ? services_.currency() : QStringLiteral("UZS");
        // The debt and who takes the money at the left, the payment at the right.
        auto* columns = new QHBoxLayout;
        columns->setSpacing(24);
        body->addLayout(columns, 1);
        auto* left = new QVBoxLayout;
        left->setSpacing(16);
        summary_ = new ClientDebtDetails(root);
        summary_->setObjectName(QStringLiteral("debtPaymentSummary"));
        shop_ = new CurrentShopDetails(root);
        shop_->setObjectName(QStringLiteral("debtPaymentShop"));
        left->addWidget(summary_);
        left->addWidget(shop_);
        left->addStretch(1);
        columns->addLayout(left);
        auto* right = new QVBoxLayout;
        right->setSpacing(16);
        columns->addLayout(right, 1);
        auto* header = new QHBoxLayout;
        header->setSpacing(16);
        auto* back = new CircularButton(AppIcons::arrowBack(), root);
        back->setObjectName(QStringLiteral("debtPaymentBack"));
        connect(back, &QAbstractButton::clicked, this, [this] { closeModal(this); });
        header->addWidget(back);
        header->addWidget(sheetLabel(tovix::tr(QStringLiteral("DEBT_REPAYMENT_TITLE")), QStringLiteral("debtSheetTitle"), root), 1);
        pay_ = new CustomButton(tovix::tr(QStringLiteral("DEBT_REPAY")), QColor(0x1F, 0x78, 0xFF), Qt::white, root);
        pay_->setObjectName(QStringLiteral("debtPayButton"));
        pay_->setFixedSize(196, 56);
        header->addWidget(pay_);
        right->addLayout(header);
        banner_ = new UnsettledWriteBanner([this] { bloc_->add(CheckDebtPaymentEvent{true}); }, root);
        right->addWidget(banner_);
        right->addWidget(new DottedLine(-1, root));
        auto* figures = new QHBoxLayout;
        figures->setSpacing(16);
        current_ = new DetailOptionCard(QStringLiteral("DEBT_CURRENT_REPAYMENT"), QString(), root, false, {}, QColor(0x1F, 0x78, 0xFF));
        current_->setObjectName(QStringLiteral("debtCurrentRepayment"));
        remaining_ = new DetailOptionCard(QStringLiteral("DEBT_REMAINING_BALANCE"), QString(), root, false, {}, QColor(0xE5, 0x39, 0x35));
        remaining_->setObjectName(QStringLiteral("debtRemainingBalance"));
        figures->addWidget(current_, 1);
        figures->addWidget(remaining_, 1);
        right->addLayout(figures);
        right->addWidget(new DottedLine(-1, root));
        types_ = new payment::PaymentTypesWidget(root);
        types_->setObjectName(QStringLiteral("debtPaymentTypes"));
        // A newly chosen type takes the whole rest of the debt.
        connect(types_, &payment::PaymentTypesWidget::selected, this, [this](const PaymentTypeEntity& type) {
            // The rest is worked out from the state at the moment of the choice. With a total of
            // 100000 and 30000 already spread over other types, the new type gets 70000, both as
            // its initial amount and as the amount of the event.
            const auto& st = bloc_->state();
            auto chosen = type;
            chosen.initialAmount = st.totalPrice - st.payAmount;
            bloc_->add(SelectPaymentTypeForDebtEvent{chosen, st.totalPrice - st.payAmount});
        });
        right->addWidget(types_);
        chosen_ = new DebtSelectedPaymentTypesListView(currency, root);
        connect(chosen_, &DebtSelectedPaymentTypesListView::removed, this, [this](const PaymentTypeEntity& type, double) { bloc_->add(RemoveDebtPaymentTypeEvent{type}); });
        connect(chosen_, &DebtSelectedPaymentTypesListView::changed, this, [this](const PaymentTypeEntity& type, double amount) {
            // An amount equal to the one in the state is not sent again, so filling a card from
            // the state does not come back as a change made by the cashier. Negative amounts are
            // dropped here.
            if (amount >= 0 && amount != bloc_->state().amountOf(type)) bloc_->add(ChangeDebtPayAmountEvent{amount, type});
        });
        connect(chosen_, &DebtSelectedPaymentTypesListView::cardAdded, this, [this](DebtSelectedPaymentTypeCard* card, bool newest) {
            // Every card's field is filtered, not just the newest one: Alt+digit has to choose a
            // type, and held keys have to be queued, whichever amount field has the focus.
            card->field()->installEventFilter(this);
            if (!newest) return;
            // The type just chosen takes the amount typed next, in place of the one proposed.
            QLineEdit* edit = card->field();
            edit->setFocus(Qt::OtherFocusReason);
            // Run on the next turn of the event loop, after the handling that made the card is
            // over. The field is the timer's context object, so nothing runs if the card is
            // deleted before then.
            QTimer::singleShot(0, edit, [this, edit] {
                edit->selectAll();
                // The flag is set when the type was chosen by Alt+digit. It is cleared before the
                // release, since holdsKeys() would otherwise still hold the queue back. By now the
                // proposed amount is selected, so the first digit released replaces it.
                if (!std::exchange(awaitingField_, false)) return;
                keyWait_->stop();
                releaseTypedKeys();
            });
        });
        right->addWidget(chosen_);
        right->addWidget(sheetLabel(tovix::tr(QStringLiteral("DEBT_PAYMENT_KEYS_HINT")), QStringLiteral("debtSheetCaption"), root));
        right->addStretch(1);

        // A key typed for a payment type that is not read yet, or for an amount field that is not
        // made yet, waits no longer than this.
        keyWait_ = new QTimer(this);
        keyWait_->setSingleShot(true);
        keyWait_->setInterval(3000);
        // Running out of time counts as both waits being over. If the debt itself is still
        // loading, holdsKeys() stays true and releaseTypedKeys() sends nothing; the render() after
        // the loading releases the keys then.
        connect(keyWait_, &QTimer::timeout, this, [this] {
            typesRead_ = true;
            awaitingField_ = false;
            releaseTypedKeys();
        });
        connect(pay_, &QAbstractButton::clicked, this, [this] { payNow(); });
        connect(bloc_.get(), &bloc::ControllerBase::stateChanged, this, [this] { render(); });
        // A customer's total comes from the statistics of all their debts, a single debt's from
        // its own details. A missing id is sent as an empty string.
        if (customer_) {
            bloc_->add(FetchCurretCustomerDebtStatisticsEvent{customer_->id.value_or(QString())});
        } else if (debt_) {
            bloc_->add(FetchDebtDetailsEvent{debt_->id.value_or(QString())});
        }
        bloc_->add(FetchCurrentUserDetailsEvent{});
        bloc_->add(FetchPaymentTypesEvent{});
        // Draws the starting state, so that the sheet is complete before the first answer. The
        // signal is connected before the events are added, so the changes they cause reach
        // render().
        render();
    }

protected:
    // The order matters. Escape comes first, so the sheet can be left even while keys are being
    // held. Holding comes before Ctrl+Enter, so that a payment asked for early stays in the queue
    // behind the amount typed before it and does not overtake it.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) return closeModal(this);
        if (holdKey(e)) return e->accept();
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() & Qt::ControlModifier) return payNow();
        if (isCheckAgainKey(e) && bloc_->state().unsettledPayment) return bloc_->add(CheckDebtPaymentEvent{true});
        if (chooseTypeByKey(e)) return;
        QWidget::keyPressEvent(e);
    }
    // An amount field would take Alt+digit as the digit: there it chooses a type too.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sees the keys of the amount fields before the fields do. Returning true swallows the
        // key, so a held digit is not also typed and Alt+2 does not leave a 2 in the amount.
        // Escape is not held here and goes on to the field.
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() != Qt::Key_Escape && holdKey(k)) return true;
            if (chooseTypeByKey(k)) return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void payNow() {
        const auto& s = bloc_->state();
        // The refusals are silent, since the button's look and the banner already show the reason.
        // They are needed here as well as on the button because Ctrl+Enter arrives without passing
        // through it.
        if (s.payAmount <= 0 || s.status == SubmissionStatus::inProgress || s.unsettledPayment) return;
        if (s.checkingPayment) {
            // The look for an earlier write shows nothing, so a key pressed meanwhile is kept and
            // pays once it ends, if it found nothing and the amounts are still the ones asked for.
            askedDuringCheck_ = std::pair{s.totalPrice, s.payAmount};
            return;
        }
        // Set before the event is added: render() reads it to tell a payment on its way from the
        // loading of the debt, as both use the status inProgress.
        paying_ = true;
        if (customer_) {
            bloc_->add(BulkdRepaymentEvent{customer_->id.value_or(QString())});
        } else {
            bloc_->add(MakePaymentForDebtEvent{});
        }
    }

    // Runs for every state change, so it must be safe to repeat. Messages that must not be
    // repeated have their own memory: shownError_ for a failure, closing_ for the success that
    // closes the sheet. A notice is flashed by each render whose state carries one.
    void render() {
        const auto& s = bloc_->state();
        const QString currency = services_.currency ? services_.currency() : QStringLiteral("UZS");
        const auto stats = s.customerDebtStatistics.value_or(CustomerDebtStatisticsEntity{});
        // The customer's name as the sheet was given it, not as the debt loaded later has it.
        const QString customerName = customer_ ? customer_->fullName() : debt_ ? debt_->customerName()
                                                                               : QString();
        // The server's copy of the debt is preferred, and the one the sheet was opened with fills
        // in until it arrives. Statistics not loaded yet are shown from a default-made entity.
        summary_->setInputs(customer_.has_value(), s.debt ? s.debt : debt_, stats.totalUnpaidDebtsCount, stats.totalActiveDebtAmount, customerName, currency);
        const UserEntity user = s.currentUser.value_or(UserEntity{});
        shop_->setInputs(user.shopName.value_or(QString()), user.firstName.value_or(QString()) + QLatin1Char(' ') + user.lastName.value_or(QString()));
        current_->setValue(debtMoney(s.payAmount, currency));
        remaining_->setValue(debtMoney(s.totalPrice - s.payAmount, currency));
        // This is the look alone; payNow() does the refusing and tests the same two conditions.
        // Keep them in step, or the button will look ready and do nothing.
        pay_->setDisabledLook(s.payAmount <= 0 || s.unsettledPayment.has_value());
        // The one status also covers the debt's own loading: only a payment on its way says so.
        if (s.status != SubmissionStatus::inProgress) paying_ = false;
        pay_->setWaitText(tovix::tr(paying_ ? QStringLiteral("DEBT_WAIT_PAYMENT") : QStringLiteral("LOADING")));
        pay_->setLoading(s.status == SubmissionStatus::inProgress);
        banner_->render(s.unsettledPayment, s.checkingPayment);
        // A payment on its way covers the whole sheet. The debt's own loading covers its content
        // alone: the sheet keeps the keys typed meanwhile (a type, an amount, Ctrl+Enter) and
        // hands them on once the server's copy of the debt is in.
        const bool loading = s.status == SubmissionStatus::inProgress && !paying_;
        // The sheet and its content are switched separately. While the debt loads, the sheet stays
        // enabled and root_ is disabled, so nothing can be clicked but keys still arrive. While a
        // payment is on its way both are disabled. In other states both are enabled.
        enableKeepingTheKeys(this, s.status != SubmissionStatus::inProgress || loading, this);
        root_->setEnabled(s.status != SubmissionStatus::inProgress);
        // A field inside root_ loses the focus when root_ is disabled. The sheet takes it, so that
        // keyPressEvent() gets the keys and can queue them. The test for visibility skips this
        // during the constructor's render.
        if (loading && isVisible() && !hasFocus()) setFocus(Qt::OtherFocusReason);
        // A failed load of the types also ends the wait for them, as no answer is left to wait
        // for. typesRead_ is not set back to false later, so after this, keys are no longer held
        // on account of the types.
        if (!s.paymentTypes.isEmpty() || (s.status == SubmissionStatus::failure && s.errorMessage == QStringLiteral("DEBT_PAYMENT_TYPES_LOAD_FAILED"))) {
            typesRead_ = true;
        }
        renderTypes(s, currency);
        renderChosen(s);
        // Queued and not called directly: a released key can add events and so cause another
        // render(), which must not start in the middle of this one.
        if (!typeAhead_.isEmpty() && !holdsKeys()) QMetaObject::invokeMethod(
            this, [this] { releaseTypedKeys(); }, Qt::QueuedConnection);
        // One failure is flashed once, however often the state changes while it lasts. Leaving the
        // failure status empties shownError_, so when a second attempt fails with the same
        // message, it is flashed again.
        if (s.status == SubmissionStatus::failure && !s.errorMessage.isEmpty() && s.errorMessage != shownError_) {
            const QString text = debtFailureText(s.errorMessage, s.errorReason, s.errorText);
            // Wide enough for the reason too.
            AppFlashBar::show(this, text, FlashBarType::error, s.errorReason.isEmpty() ? 420 : 640);
        }
        shownError_ = s.status == SubmissionStatus::failure ? s.errorMessage : QString();
        // The status success alone does not mean that money was taken, since loading shares it;
        // the message has to say so too. closing_ keeps a further state change from closing the
        // route or flashing a second time.
        if (s.status == SubmissionStatus::success && s.successMessage == kPaymentMadeSuccessfully && !closing_) {
            closing_ = true;
            // A payment whose answer was lost says that the server confirmed it.
            const QString made = s.notice.isEmpty() ? QStringLiteral("DEBT_PAYMENT_SUCCESS") : s.notice;
            // These messages go on the window because the sheet is about to close. The `true`
            // given to closeModal() is the result that openDebtPayment() returns to its caller.
            AppFlashBar::show(window(), tovix::tr(made), FlashBarType::success);
            if (!s.warningMessage.isEmpty()) AppFlashBar::show(window(), tovix::tr(s.warningMessage), FlashBarType::warning);
            closeModal(this, true);
            return;
        }
        if (!s.notice.isEmpty()) AppFlashBar::show(this, tovix::tr(s.notice), FlashBarType::info);
        if (askedDuringCheck_ && !s.checkingPayment) {
            // The request is cleared before it is judged, so one key press leads to one attempt at
            // most. It was made for a certain total and amount: if 50000 was owed when the key
            // came and the check leaves 20000, the pairs differ and the request is dropped.
            const auto asked = *std::exchange(askedDuringCheck_, std::nullopt);
            if (s.notice.isEmpty() && asked == std::pair{s.totalPrice, s.payAmount}) QTimer::singleShot(0, this, [this] { payNow(); });
        }
    }

    // Alt+1..9 chooses the n-th payment type; the keys typed next wait for its amount field.
    bool chooseTypeByKey(const QKeyEvent* e) {
        // Alt+1 gives index 0 and Alt+3 gives index 2, the third tile. Alt+digit counts as handled
        // even where no such tile exists or the tile is disabled, so the digit does not end up in
        // an amount field.
        if (!(e->modifiers() & Qt::AltModifier) || e->key() < Qt::Key_1 || e->key() > Qt::Key_9) return false;
        const int i = e->key() - Qt::Key_1;
        const auto& tiles = types_->tiles();
        if (i < tiles.size() && !tiles[i]->isDisabledTile()) {
            // The flag and the timer are set before the click, so they already stand when the new
            // card answers it. If no card appears, the timer ends the wait.
            awaitingField_ = true;
            keyWait_->start();
            tiles[i]->click();
        }
        return true;
    }

    // Type-ahead: the keys typed while the debt loads, its payment types are read or the amount
    // field of a type just chosen is made wait for it, in order.
    bool holdsKeys() const {
        // Once the sheet is closing, nothing is held any more. Otherwise three waits count: the
        // debt's loading, the first reading of the payment types, and the amount field of a type
        // just chosen. A payment on its way is not one of them.
        if (closing_) return false;
        const auto& s = bloc_->state();
        return (s.status == SubmissionStatus::inProgress && !paying_) || !typesRead_ || awaitingField_;
    }
    bool holdKey(const QKeyEvent* key) {
        // Repeats from a key held down are not queued, so leaning on a digit during a slow load
        // does not add a row of them. A modifier pressed alone is not queued either.
        if (!holdsKeys() || key->isAutoRepeat()) return false;
        const int k = key->key();
        if (k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta || k == Qt::Key_AltGr) return false;
        typeAhead_.append(payment::MakePaymentPage::TypedKey::of(*key));
        // The timer is started by the first key held for the types and not restarted by the next
        // ones, so typing on does not lengthen the wait. Keys held for the debt's loading alone
        // start no timer and wait until it ends.
        if (!typesRead_ && !keyWait_->isActive()) keyWait_->start();
        return true;
    }
    // Each key to what has the keys when it comes: a type chosen by Alt+digit gives them to its
    // amount field.
    void releaseTypedKeys() {
        // A released key can close the sheet, for example through a payment. The pointers notice a
        // deletion: the sheet is checked before each round, and the target between the press and
        // the release.
        QPointer<DebtPaymentSheet> self(this);
        // holdsKeys() is asked again after each key. For Alt+2, 5, 0, 0 the first key chooses a
        // type and sets awaitingField_, so the loop stops there; the three digits stay queued
        // until the new amount field calls this method again.
        while (self && !typeAhead_.isEmpty() && !holdsKeys()) {
            QWidget* focused = focusWidget();
            // The target is looked up for each key, since the key before it may have moved the
            // focus. If the focus is outside the sheet or on a disabled widget, the sheet itself
            // gets the key.
            QPointer<QWidget> to(focused && isAncestorOf(focused) && focused->isEnabled() ? focused : this);
            // Taken off the queue before it is sent, so that a nested call of this method cannot
            // send the same key twice.
            const auto k = typeAhead_.takeFirst();
            k.sendTo(to, QEvent::KeyPress);
            if (!self || !to) break;
            k.sendTo(to, QEvent::KeyRelease);
        }
    }

    void renderTypes(const PaymentForClientDebtState& s, const QString& currency) {
        // True once the chosen amounts reach the total, and also at the start of a debt with
        // nothing left, since 0 <= 0.
        const bool covered = s.totalPrice <= s.payAmount;
        payment::PaymentSelection chosen;
        for (const auto& c : s.selectedPaymentTypes) chosen.put(c.paymentType, c.amount);
        // No key caps: the sheet's own keys (Alt+digit) choose a type; Tovix Pay is never refused here.
        types_->setInputs(s.paymentTypes, covered, false, chosen, payment::TovixPayAvailability::available, currency);
    }

    void renderChosen(const PaymentForClientDebtState& s) {
        QList<std::pair<PaymentTypeEntity, double>> chosen;
        for (const auto& c : s.selectedPaymentTypes) chosen.push_back({c.paymentType, c.amount});
        chosen_->setInputs(s.paymentTypes, chosen, s.totalPrice);
    }

    DebtScreenServices services_;
    std::optional<ClientDebtEntity> debt_;
    std::optional<CustomerWithDebtEntity> customer_;
    bloc::Owned<PaymentForClientDebtBloc> bloc_;
    // The content without the sheet around it, so that it can be disabled on its own while the
    // sheet keeps receiving keys.
    QWidget* root_ = nullptr;
    // Keys held back, oldest first. holdKey() appends to the end and releaseTypedKeys() takes from
    // the front.
    QList<payment::MakePaymentPage::TypedKey> typeAhead_;
    QTimer* keyWait_ = nullptr;
    bool typesRead_ = false;
    // Set by Alt+digit and cleared when the amount field of the chosen type is ready or the wait
    // runs out.
    bool awaitingField_ = false;
    CustomButton* pay_ = nullptr;
    // A payment was asked for and its answer is awaited (not the debt's own loading).
    bool paying_ = false;
    // What was owed and paid when Ctrl+Enter came during the check for an earlier write.
    std::optional<std::pair<double, double>> askedDuringCheck_;
    UnsettledWriteBanner* banner_ = nullptr;
    ClientDebtDetails* summary_ = nullptr;
    CurrentShopDetails* shop_ = nullptr;
    DetailOptionCard* current_ = nullptr;
    DetailOptionCard* remaining_ = nullptr;
    payment::PaymentTypesWidget* types_ = nullptr;
    DebtSelectedPaymentTypesListView* chosen_ = nullptr;
    // The message of the failure last flashed, empty while the status is not a failure.
    QString shownError_;
    bool closing_ = false;
};

}  // namespace

// A date that is missing or cannot be read gives an empty string, which callers put a dash for
// where they need one; debtDayText() puts the dash itself. The result has the form 05.03.2024 |
// 14:07:09.
QString debtMomentText(const std::optional<QString>& stored) {
    const auto at = parseDateTime(stored);
    return at ? ShopClock::ofStoredText(*at).toString(QStringLiteral("dd.MM.yyyy | HH:mm:ss")) : QString();
}

namespace {

// ---- details ----

// The repayments of a debt, one card a repayment; a click on a card shows its payments.
class DebtHistoryModel : public QAbstractListModel {
public:
    QList<ClientDebtTransactionEntity> rows;
    // Runs parallel to rows: expanded[i] says whether card i is open. data() reads it by row
    // without a check of its own, so the two lists must keep the same length; whoever changes rows
    // has to go through reset().
    QList<bool> expanded;
    QString currency = QStringLiteral("UZS");

    // Equal rows are left alone, so a state change that does not touch the repayments keeps the
    // opened cards open. New rows close them all, since a row number may then stand for another
    // repayment.
    void reset(QList<ClientDebtTransactionEntity> next) {
        if (next == rows) return;
        beginResetModel();
        rows = std::move(next);
        expanded = QList<bool>(rows.size(), false);
        endResetModel();
    }
    void toggle(int row) {
        if (row < 0 || row >= rows.size()) return;
        // The card's height changes with it.
        Q_EMIT layoutAboutToBeChanged();
        // The layoutChanged signal after this makes the view lay its items out again, and so ask
        // the delegate's sizeHint() for the new height.
        expanded[row] = !expanded[row];
        Q_EMIT layoutChanged();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    // Serves the delegate through three roles: the card's four texts joined by line breaks, the
    // open flag under UserRole, and the list of payment lines under UserRole + 1. The texts are
    // read back by position, so a missing shop or user has to stay as an empty line and must not
    // be left out.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows.size()) return {};
        const auto& t = rows[index.row()];
        if (role == Qt::UserRole) return expanded[index.row()];
        if (role == Qt::UserRole + 1) {
            QStringList parts;
            for (const auto& p : t.payments) {
                const QString name = p.paymentType ? p.paymentType->name.value_or(QString()) : QString();
                // A payment without a type, or with a type that has no name, is labelled as a
                // system payment.
                parts << (name.isEmpty() ? tovix::tr(QStringLiteral("DEBT_SYSTEM_PAYMENT")) : name) + QStringLiteral("  ") + debtMoney(p.amount, currency);
            }
            return parts;
        }
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
        return QStringList{debtMomentText(t.createdAt), t.shop ? t.shop->name.value_or(QString()) : QString(), debtMoney(t.amount, currency),
                           t.createdBy ? t.createdBy->shownName() : QString()}
            .join(QLatin1Char('\n'));
    }
};

class DebtHistoryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A closed card is 80 high. An open one adds 16 and then 28 for each row of two payments,
    // rounded up: three payments give (3 + 1) / 2 = 2 rows and a height of 80 + 16 + 56 = 152. The
    // offsets in paint() depend on these numbers, so change them together.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int payments = int(index.data(Qt::UserRole + 1).toStringList().size());
        return QSize(400, 80 + (index.data(Qt::UserRole).toBool() ? 16 + ((payments + 1) / 2) * 28 : 0));
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view paints its items with one shared painter, so the pen, brush and font set here
        // must not reach the next item; restore() at the end undoes them.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Taking 8 off at the top and the bottom leaves a gap of 16 between two cards. A closed
        // item of 80 thus shows a card 64 high.
        const QRect r = option.rect.adjusted(0, 8, -2, -8);
        const bool current = option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected;
        p->setPen(QPen(current ? QColor(0x1F, 0x78, 0xFF) : QColor(0xE0, 0xE0, 0xE0), 1));
        p->setBrush(Qt::white);
        p->drawRoundedRect(r, 12, 12);
        // value(i) gives an empty string when a line is absent, so a short text leaves a blank in
        // the card and does not read past the list.
        const QStringList lines = index.data().toString().split(QLatin1Char('\n'));
        const bool open = index.data(Qt::UserRole).toBool();
        p->setPen(QColor(0x22, 0x22, 0x22));
        p->drawText(QRect(r.left() + 16, r.top() + 8, r.width() / 2, 24), Qt::AlignLeft | Qt::AlignVCenter, lines.value(0));
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0x2E, 0xB8, 0x5C));
        p->drawEllipse(QRect(r.left() + 16, r.top() + 42, 8, 8));
        p->setPen(QColor(0x6F, 0x6F, 0x6F));
        p->drawText(QRect(r.left() + 30, r.top() + 34, r.width() / 2, 24), Qt::AlignLeft | Qt::AlignVCenter, lines.value(1));
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(QColor(0x49, 0x93, 0xDD));
        p->drawText(QRect(r.right() - 40 - r.width() / 2, r.top() + 8, r.width() / 2, 24), Qt::AlignRight | Qt::AlignVCenter, lines.value(2));
        p->setFont(option.font);
        p->setPen(QColor(0x6F, 0x6F, 0x6F));
        p->drawText(QRect(r.right() - 40 - r.width() / 2, r.top() + 34, r.width() / 2, 24), Qt::AlignRight | Qt::AlignVCenter, lines.value(3));
        p->drawText(QRect(r.right() - 32, r.top() + 8, 24, 48), Qt::AlignCenter, open ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"));
        if (open) {
            p->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1, Qt::DashLine));
            p->drawLine(r.left() + 16, r.top() + 68, r.right() - 16, r.top() + 68);
            const QStringList payments = index.data(Qt::UserRole + 1).toStringList();
            p->setPen(QColor(0x1F, 0x78, 0xFF));
            for (int i = 0; i < payments.size(); ++i) {
                // Payments fill two columns row by row: index 2 lands in column 0 of row 1. With
                // three payments that row starts 104 below the card's top and ends at 128, inside
                // the card's height of 152 - 16 = 136.
                const QRect cell(r.left() + 16 + (i % 2) * (r.width() / 2), r.top() + 76 + (i / 2) * 28, r.width() / 2 - 24, 24);
                p->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, payments[i]);
            }
        }
        p->restore();
    }
};

// Shows one debt on two pages, its repayments and its details, and is the place from which it is
// paid or edited. The debt on display is the one in the bloc's state. After a payment or an edit
// the sheet asks the bloc to read the debt again and does not change the figures itself.
class DebtDetailsSheet : public QWidget {
public:
    DebtDetailsSheet(DebtScreenServices services, ClientDebtEntity debt) : services_(std::move(services)) {
        QWidget* root = nullptr;
        QVBoxLayout* body = nullptr;
        sheetRoot(root, body);
        root->setStyleSheet(root->styleSheet() + QStringLiteral("#debtDetailCard{background:#F7F7F7;border-radius:12px;}"
                                                                "QFrame#debtAmountPanel{background:#F7F7F7;border-radius:12px;}"
                                                                "QLabel#debtHistoryEmpty{border:2px dashed #E0E0E0;border-radius:16px;color:#6F6F6F;}"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(root);
        setObjectName(QStringLiteral("debtDetailsSheet"));
        // Its keys are its own (tabs, paying, editing, leaving): the route hands it the focus.
        setFocusPolicy(Qt::StrongFocus);
        // The bloc starts with the debt the sheet was opened for, so the render() at the end of
        // the constructor has something to show before the answer to the request arrives.
        bloc_ = bloc::makeOwned<DebtDetailsBloc>(debt, DebtDetailsBloc::Services{services_.debts, services_.outbound, services_.online, services_.settleAfter});
        history_.currency = services_.currency ? services_.currency() : QStringLiteral("UZS");
        title_ = sheetLabel({}, QStringLiteral("debtSheetTitle"), root);
        subtitle_ = sheetLabel({}, QStringLiteral("debtSheetCaption"), root);
        auto* head = new QHBoxLayout;
        auto* heading = new QVBoxLayout;
        heading->addWidget(title_);
        heading->addWidget(subtitle_);
        head->addLayout(heading, 1);
        auto* close = new CircularButton(AppIcons::close(), root);
        close->setObjectName(QStringLiteral("debtDetailsClose"));
        connect(close, &QAbstractButton::clicked, this, [this] { closeModal(this); });
        head->addWidget(close, 0, Qt::AlignTop);
        body->addLayout(head);
        banner_ = new UnsettledWriteBanner([this] { bloc_->add(CheckDebtWritesEvent{true}); }, root);
        body->addWidget(banner_);
        switch_ = new CustomSwitch(tovix::tr(QStringLiteral("DEBT_REPAYMENT_HISTORY")), tovix::tr(QStringLiteral("DEBT_DETAILS")), root);
        switch_->setObjectName(QStringLiteral("debtDetailsSwitch"));
        switch_->setFixedHeight(56);
        body->addWidget(switch_);
        pages_ = new QStackedWidget(root);
        body->addWidget(pages_, 1);

        // Tab 0: the three amounts, then the repayments or the empty frame.
        auto* historyPage = new QWidget(pages_);
        auto* historyColumn = new QVBoxLayout(historyPage);
        historyColumn->setContentsMargins(0, 0, 0, 0);
        historyColumn->setSpacing(16);
        auto* amounts = new QHBoxLayout;
        // The order of the panels is fixed: render() fills amountValues_ by index, with the debt
        // at 0, the repaid sum at 1 and the remainder at 2. A panel added or moved here needs the
        // same change there.
        const std::pair<const char*, const char*> panels[] = {{"DEBT_AMOUNT", "#1F78FF"}, {"DEBT_REPAYMENTS_SUM", "#2EB85C"}, {"DEBT_REMAINING_BALANCE", "#E53935"}};
        for (const auto& [key, colour] : panels) {
            auto* panel = new QFrame(historyPage);
            panel->setObjectName(QStringLiteral("debtAmountPanel"));
            panel->setMaximumWidth(200);
            auto* v = new QVBoxLayout(panel);
            v->addWidget(sheetLabel(tovix::tr(QString::fromLatin1(key)), QStringLiteral("debtSheetCaption"), panel));
            auto* value = new QLabel(panel);
            value->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;color:%1;").arg(QString::fromLatin1(colour)));
            v->addWidget(value);
            amountValues_.push_back(value);
            amounts->addWidget(panel);
        }
        amounts->addStretch(1);
        historyColumn->addLayout(amounts);
        historyList_ = new QListView(historyPage);
        historyList_->setObjectName(QStringLiteral("debtHistory"));
        historyList_->setModel(&history_);
        // A view does not take ownership of its delegate, so the list is made its parent and
        // deletes it.
        historyList_->setItemDelegate(new DebtHistoryDelegate(historyList_));
        historyList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        historyList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        historyList_->setStyleSheet(QStringLiteral("QListView{border:none;}"));
        historyColumn->addWidget(historyList_, 1);
        historyEmpty_ = new QLabel(tovix::tr(QStringLiteral("DEBT_HISTORY_EMPTY")) + QLatin1Char('\n') + tovix::tr(QStringLiteral("DEBT_HISTORY_EMPTY_SUBTITLE")),
                                   historyPage);
        historyEmpty_->setObjectName(QStringLiteral("debtHistoryEmpty"));
        historyEmpty_->setAlignment(Qt::AlignCenter);
        // Up to its full height where the window has room; a short window (1366x768) keeps the
        // sheet's buttons inside it.
        historyEmpty_->setMinimumHeight(120);
        historyEmpty_->setMaximumHeight(270);
        historyEmpty_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        historyColumn->addWidget(historyEmpty_);
        historyColumn->addStretch(0);
        pages_->addWidget(historyPage);
        // Tab 1: four rows of two cards, rebuilt with each state.
        detailsPage_ = new QWidget(pages_);
        detailsGrid_ = new QGridLayout(detailsPage_);
        detailsGrid_->setContentsMargins(0, 0, 0, 0);
        detailsGrid_->setSpacing(16);
        pages_->addWidget(detailsPage_);

        auto* buttons = new QHBoxLayout;
        edit_ = new CustomButton(tovix::tr(QStringLiteral("DEBT_EDIT")), QColor(0x1F, 0x78, 0xFF), Qt::white, root);
        repay_ = new CustomButton(tovix::tr(QStringLiteral("DEBT_REPAY")), QColor(0x1F, 0x78, 0xFF), Qt::white, root);
        edit_->setObjectName(QStringLiteral("debtEditButton"));
        repay_->setObjectName(QStringLiteral("debtRepayButton"));
        for (auto* b : {edit_, repay_}) {
            b->setFixedHeight(56);
            buttons->addWidget(b);
        }
        body->addLayout(buttons);
        connect(switch_, &CustomSwitch::tapped, this, [this] { showTab(pages_->currentIndex() == 0 ? 1 : 0); });
        connect(historyList_, &QListView::clicked, this, [this](const QModelIndex& i) { history_.toggle(i.row()); });
        connect(historyList_, &QListView::activated, this, [this](const QModelIndex& i) { history_.toggle(i.row()); });
        connect(edit_, &QAbstractButton::clicked, this, [this] { editDebt(); });
        connect(repay_, &QAbstractButton::clicked, this, [this] { payDebt(); });
        connect(bloc_.get(), &bloc::ControllerBase::stateChanged, this, [this] { render(); });
        bloc_->add(GetCurrentDebtDetailsEvent{debt.id.value_or(QString())});
        render();
    }

    bool changed() const { return changed_; }
    // Tab 0 is the history and tab 1 the details. Taps on the switch and Alt+1 or Alt+2 both come
    // through here, which keeps the page and the switch showing the same side.
    void showTab(int tab) {
        pages_->setCurrentIndex(tab);
        switch_->setSecondSelected(tab == 1);
    }

protected:
    // Escape closes the route with changed_ as its result, which openDebtDetails() returns, so the
    // caller can tell whether the debt may have changed. Ctrl+P and Ctrl+E need no checks here, as
    // payDebt() and editDebt() make their own.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) return closeModal(this, changed_);
        if (isCheckAgainKey(e) && bloc_->state().unsettled) return bloc_->add(CheckDebtWritesEvent{true});
        if (e->modifiers() & Qt::ControlModifier && e->key() == Qt::Key_P) {
            payDebt();
            return;
        }
        if (e->modifiers() & Qt::ControlModifier && e->key() == Qt::Key_E) {
            editDebt();
            return;
        }
        // Alt+1 the repayment history, Alt+2 the details.
        if (e->modifiers() & Qt::AltModifier && (e->key() == Qt::Key_1 || e->key() == Qt::Key_2)) return showTab(e->key() == Qt::Key_1 ? 0 : 1);
        QWidget::keyPressEvent(e);
    }

private:
    void render() {
        const auto& s = bloc_->state();
        const auto& d = s.clientDebt;
        const QString currency = services_.currency ? services_.currency() : QStringLiteral("UZS");
        title_->setText(d.customerName());
        subtitle_->setText(trArg(QStringLiteral("DEBT_AMOUNT_UNTIL_DATE"), QStringLiteral("amount"), debtMoney(d.amount, currency))
                               .replace(QStringLiteral("{date}"), debtDayText(d.repaymentDate)));
        amountValues_[0]->setText(debtMoney(d.amount, currency));
        amountValues_[1]->setText(debtMoney(d.paidAmount.value_or(0), currency));
        // Missing amounts count as zero. A debt of 100000 with 30000 repaid shows 70000 here.
        amountValues_[2]->setText(debtMoney(d.amount.value_or(0) - d.paidAmount.value_or(0), currency));
        history_.reset(d.transactions.value_or(QList<ClientDebtTransactionEntity>{}));
        historyEmpty_->setVisible(history_.rows.isEmpty());
        historyList_->setVisible(!history_.rows.isEmpty());
        // The detail cards are remade when the debt differs from the one they were made for, not
        // for each state change. At the first call shownDebt_ holds nothing, which counts as
        // different, so the cards are made then.
        if (shownDebt_ != d) {
            shownDebt_ = d;
            // takeAt() hands over the layout item but not its widget, so the two are disposed of
            // separately. Freeing the item alone would leave the old card lying on the page.
            while (auto* item = detailsGrid_->takeAt(0)) {
                if (auto* w = item->widget()) {
                    w->hide();
                    // The card lives on until the event loop deletes it, which matters if this
                    // render was set off from inside one of the cards. It is hidden first so that
                    // it does not show beneath the new ones.
                    w->deleteLater();
                }
                delete item;
            }
            const auto orDash = [](const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; };
            // The sale opens in the sales history, found by its number; the sheet closes first.
            std::function<void()> openSale;
            // The card becomes a link if the host supplied a way to open sales and the debt has an
            // order number. Otherwise the function stays empty and the card gets no action.
            if (services_.openSale && d.orderNumber && !d.orderNumber->isEmpty()) {
                openSale = [this, d] {
                    // Copied to a local first, so that after closeModal() it is not read from the
                    // sheet that is being closed.
                    const auto open = services_.openSale;
                    closeModal(this, changed_);
                    open(d);
                };
            }
            const QList<QWidget*> cards{
                new DetailOptionCard(QStringLiteral("DEBT_ID"), QStringLiteral("#") + d.externalId.value_or(QStringLiteral("-")), detailsPage_),
                new DetailOptionCard(QStringLiteral("DEBT_CLIENT"), orDash(d.customerName()), detailsPage_),
                new DetailOptionCard(QStringLiteral("DEBT_SHOP"), orDash(d.shop ? d.shop->name.value_or(QString()) : QString()), detailsPage_, true),
                new DetailOptionCard(QStringLiteral("DEBT_TRANSACTION"), QStringLiteral("#") + d.orderNumber.value_or(QStringLiteral("-")), detailsPage_, false,
                                     openSale),
                new DetailOptionCard(QStringLiteral("DEBT_ISSUE_DATE"), orDash(debtMomentText(d.createdAt)), detailsPage_),
                new DetailOptionCard(QStringLiteral("DEBT_USER"), orDash(d.sellerName()), detailsPage_),
                new DetailOptionCard(QStringLiteral("DEBT_STATUS"), orDash(debtStatusName(d.getStatus())), detailsPage_),
                new DetailOptionCard(QStringLiteral("DEBT_COMMENT"), d.comment && !d.comment->isEmpty() ? *d.comment : QStringLiteral("-"), detailsPage_)};
            // The place follows from the order of the list: index 3, the transaction, goes to row
            // 1, column 1. Eight cards fill rows 0 to 3; row 4 stays empty and takes up the spare
            // height, so the cards are not stretched.
            for (int i = 0; i < cards.size(); ++i) detailsGrid_->addWidget(cards[i], i / 2, i % 2);
            detailsGrid_->setRowStretch(4, 1);
        }
        // These looks mirror the checks in payDebt() and editDebt(). A fully paid debt can no
        // longer be repaid but can still be edited; an unsettled write holds back both.
        repay_->setDisabledLook(d.getStatus() == ClientDebtStatus::fullyPaid || s.unsettled.has_value());
        edit_->setDisabledLook(s.unsettled.has_value());
        banner_->render(s.unsettled, s.checking);
        // Both need the debt right, which the controllers check again.
        const bool allowed = services_.repayAllowed();
        repay_->setVisible(allowed);
        edit_->setVisible(allowed);
        if (s.getOrderStatus == SubmissionStatus::failure && !s.errorMessage.isEmpty()) {
            AppFlashBar::show(this, trArg(s.errorMessage, QStringLiteral("error"), s.errorText), FlashBarType::error);
        }
        // A notice counts as a change of the debt, so that the caller learns of it when the sheet
        // closes with changed_.
        if (!s.notice.isEmpty()) {
            changed_ = true;
            AppFlashBar::show(this, tovix::tr(s.notice), FlashBarType::info);
        }
    }

    // Checks first, then waits twice: for the connection guard, which may show a notice, and for
    // the payment sheet. The debt passed on is read after the first wait, so it is the state's
    // newest one.
    QCoro::Task<void> payDebt() {
        if (!services_.repayAllowed() || bloc_->state().clientDebt.getStatus() == ClientDebtStatus::fullyPaid || bloc_->state().unsettled) co_return;
        // The sheet may be closed and deleted during either wait. After each of them no member may
        // be touched before this pointer was tested.
        QPointer<DebtDetailsSheet> self(this);
        auto guard = actionRequiresInternetConnection(this, services_.online());
        const bool connected = co_await std::move(guard);
        if (!connected || !self) co_return;
        auto paying = openDebtPayment(this, services_, bloc_->state().clientDebt, std::nullopt);
        const bool paid = co_await std::move(paying);
        if (self && paid) {
            changed_ = true;
            bloc_->add(GetCurrentDebtDetailsEvent{bloc_->state().clientDebt.id.value_or(QString())});
        }
    }

    // Follows the course of payDebt() with two differences: the debt's status does not matter, and
    // the guard lets it through without a connection if the bloc says that this debt can be edited
    // so. An empty result means that the editing was left without saving, and then nothing is
    // reloaded.
    QCoro::Task<void> editDebt() {
        if (!services_.repayAllowed() || bloc_->state().unsettled) co_return;
        QPointer<DebtDetailsSheet> self(this);
        auto guard = actionRequiresInternetConnection(this, services_.online(), bloc_->canEditWithoutConnection());
        const bool allowed = co_await std::move(guard);
        if (!allowed || !self) co_return;
        auto editing = openDebtEditing(this, services_, bloc_->state().clientDebt);
        const auto edited = co_await std::move(editing);
        if (self && edited) {
            changed_ = true;
            // The saved edit is shown at once, and stays where the reload cannot read the debt.
            bloc_->add(GetCurrentDebtDetailsEvent{bloc_->state().clientDebt.id.value_or(QString()), *edited});
        }
    }

    DebtScreenServices services_;
    bloc::Owned<DebtDetailsBloc> bloc_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    UnsettledWriteBanner* banner_ = nullptr;
    CustomSwitch* switch_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QList<QLabel*> amountValues_;
    DebtHistoryModel history_;
    QListView* historyList_ = nullptr;
    QLabel* historyEmpty_ = nullptr;
    QWidget* detailsPage_ = nullptr;
    QGridLayout* detailsGrid_ = nullptr;
    // The debt for which the detail cards were last made; render() compares against it.
    std::optional<ClientDebtEntity> shownDebt_;
    CustomButton* edit_ = nullptr;
    CustomButton* repay_ = nullptr;
    // Set by a payment, by a saved edit and by a notice, and not reset while the sheet is open.
    bool changed_ = false;
};

// ---- editing ----

// One repayment of the edited debt: its header opens the split over payment types, whose
// amounts may be lowered or raised up to the repayment, and a type may be added for the rest.
class RepaymentEditCard : public QFrame {
public:
    RepaymentEditCard(const ClientDebtTransactionEntity& transaction, const QString& currency,
                      std::function<void(QList<ClientDebtPaymentEntity>)> changed, QWidget* parent)
        : QFrame(parent), changed_(std::move(changed)) {
        setObjectName(QStringLiteral("debtRepaymentCard"));
        // The card works on its own copy of the payments. The repayment's amount is the ceiling
        // for their sum, and RepaymentSplit keeps to it when an amount is changed.
        split_.transactionAmount = transaction.amount.value_or(0);
        split_.payments = transaction.payments;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 8, 16, 12);
        header_ = new QPushButton(this);
        header_->setObjectName(QStringLiteral("debtRepaymentHeader"));
        header_->setFlat(true);
        header_->setText(debtMomentText(transaction.createdAt) + QStringLiteral("   \u25CF ") +
                         (transaction.shop ? transaction.shop->name.value_or(QString()) : QString()) + QStringLiteral("   ") +
                         debtMoney(transaction.amount, currency) + QStringLiteral("   ") +
                         (transaction.createdBy ? transaction.createdBy->shownName() : QString()) + QStringLiteral("  \u25BC"));
        column->addWidget(header_);
        body_ = new QWidget(this);
        rows_ = new QGridLayout(body_);
        rows_->setContentsMargins(0, 8, 0, 0);
        rows_->setHorizontalSpacing(12);
        column->addWidget(body_);
        SearchOption::Options add;
        add.hint = tovix::tr(QStringLiteral("DEBT_PAYMENT_TYPE_HINT"));
        add.clearOnSelect = true;
        add_ = new SearchOption(add, body_);
        add_->setObjectName(QStringLiteral("debtAddPaymentType"));
        // The order counts: the new payment has to be in split_ before addRow() reads it by index,
        // and the add field moves below the new row after that. The callback gets the whole list
        // of payments and not just the new one.
        connect(add_, &SearchOption::selected, this, [this](const Option& type) {
            if (!split_.canAddNewType()) return;
            split_.addType(type);
            addRow(int(split_.payments.size()) - 1);
            placeAdd();
            changed_(split_.payments);
        });
        for (int i = 0; i < split_.payments.size(); ++i) addRow(i);
        placeAdd();
        // Hidden after the rows are made. addRow() gives the focus to a new amount field if the
        // body is visible, so the rows made in this constructor do not fight over it, while a row
        // added later by the cashier gets it.
        body_->setVisible(false);
        connect(header_, &QPushButton::clicked, this, [this] { body_->setVisible(!body_->isVisible()); });
    }

    // The types can arrive after the card was made. They are kept in types_, and placeAdd() offers
    // them if the split has room for another type at that moment.
    void setTypes(const QList<PaymentTypeEntity>& types) {
        QList<Option> options;
        for (const auto& t : types) options.push_back(Option{t.id.value_or(QString()), t.name.value_or(QString()), std::nullopt});
        types_ = options;
        placeAdd();
    }
    QPushButton* header() const { return header_; }

private:
    void addRow(int i) {
        const auto& p = split_.payments[i];
        // The type of a payment made stays: only its amount changes.
        SearchOption::Options shown;
        shown.enabled = false;
        if (p.paymentType) shown.option = Option{p.paymentType->id, p.paymentType->name.value_or(QString()), std::nullopt};
        auto* type = new SearchOption(shown, body_);
        type->setObjectName(QStringLiteral("debtRepaymentType"));
        // Greyed and passed by Tab, as a field that offers nothing.
        type->QWidget::setEnabled(false);
        rows_->addWidget(type, i, 0);
        auto* amount = new CustomTextField(body_);
        amount->setObjectName(QStringLiteral("debtRepaymentAmount"));
        amount->setHint(tovix::tr(QStringLiteral("DEBT_AMOUNT_HINT")));
        amount->input()->setText(formatNumber(p.amount.value_or(0)));
        rows_->addWidget(amount, i, 1);
        // textEdited fires for typing but not for setText(), so correcting the field below does
        // not call this handler again. The captured index stays right because payments are
        // appended at the end and not removed or reordered.
        connect(amount->input(), &QLineEdit::textEdited, this, [this, i, amount](const QString& text) {
            const double typed = typedAmount(text);
            // The split may refuse part of what was typed. For a repayment of 100000 split into
            // 60000 and 40000, typing 70000 into the first field keeps 60000, and the field is set
            // back to show it.
            const double kept = split_.change(i, typed);
            if (kept != typed) amount->input()->setText(formatNumber(kept));
            placeAdd();
            changed_(split_.payments);
        });
        if (body_->isVisible()) amount->input()->setFocus();
    }
    // Puts the add field, two columns wide, on the row below the last payment; adding a widget
    // that is already in the grid moves it. With no room for another type the field is disabled
    // and its options are emptied.
    void placeAdd() {
        rows_->addWidget(add_, int(split_.payments.size()), 0, 1, 2);
        const bool open = split_.canAddNewType();
        add_->setOptions(open ? types_ : QList<Option>{}, std::nullopt);
        add_->setEnabled(open);
    }

    RepaymentSplit split_;
    std::function<void(QList<ClientDebtPaymentEntity>)> changed_;
    QList<Option> types_;
    QPushButton* header_ = nullptr;
    QWidget* body_ = nullptr;
    QGridLayout* rows_ = nullptr;
    SearchOption* add_ = nullptr;
};

// Edits one debt in one of two ways, fixed when it opens. Online it has the repayments on one page
// and the date and comment on the other, and saves through UpdateDebtEvent. Offline it has just
// the details, there with a seller to choose, and saves through UpdateOfflineDebtEvent. Each edit
// goes to the bloc at once as an event, so saving needs no reading of the fields apart from a date
// still being typed.
class DebtEditingSheet : public QWidget {
public:
    // `saved` receives the debt as saved when the sheet closes on a save.
    DebtEditingSheet(DebtScreenServices services, ClientDebtEntity debt, std::shared_ptr<std::optional<ClientDebtEntity>> saved = {})
        : services_(std::move(services)), saved_(std::move(saved)) {
        QWidget* root = nullptr;
        QVBoxLayout* body = nullptr;
        sheetRoot(root, body);
        // root and body are pointed at the details page while its fields are made, and set back to
        // these two before the buttons. The buttons would otherwise land inside that page and
        // vanish with it when the pages are switched.
        QWidget* const sheet = root;
        QVBoxLayout* const sheetBody = body;
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // While the debt loads or saves, the veil covers the whole sheet and takes every tap.
        veil_ = new LoadingOverlayWidget(root, false, 0, this);
        veil_->setObjectName(QStringLiteral("debtEditingVeil"));
        outer->addWidget(veil_);
        setObjectName(QStringLiteral("debtEditingSheet"));
        // Its keys are its own (saving, switching, leaving): the route hands it the focus.
        setFocusPolicy(Qt::StrongFocus);
        // Asked once and kept for the sheet's life. The pages that exist and the event that saves
        // both depend on it, so it must not change halfway.
        hasInternet_ = services_.online();
        DebtEditingBloc::Services s{services_.paymentTypes, services_.debts, services_.answers, services_.mayRepay, DebtEditingBloc::kAnswerTimeout,
                                    services_.settleAfter};
        bloc_ = bloc::makeOwned<DebtEditingBloc>(debt, hasInternet_, s);
        auto* title = new QHBoxLayout;
        auto* heading = new QVBoxLayout;
        heading->setSpacing(16);
        heading->addWidget(sheetLabel(tovix::tr(QStringLiteral("DEBT_EDITING_TITLE")), QStringLiteral("debtSheetTitle"), root));
        heading->addWidget(sheetLabel(trArg(QStringLiteral("DEBT_NUMBER"), QStringLiteral("id"), debt.externalId.value_or(QString())),
                                      QStringLiteral("debtSheetCaption"), root));
        title->addLayout(heading, 1);
        auto* close = new CircularButton(AppIcons::close(), root);
        close->setObjectName(QStringLiteral("debtEditingClose"));
        connect(close, &QAbstractButton::clicked, this, [this] { askToLeave(); });
        title->addWidget(close, 0, Qt::AlignTop);
        body->addLayout(title);
        banner_ = new UnsettledWriteBanner([this] { bloc_->add(CheckDebtEditEvent{true}); }, root);
        body->addWidget(banner_);
        // Online the sheet opens on the repayments; offline only the details are edited.
        auto* pages = new QStackedWidget(root);
        pages_ = pages;
        auto* detailsPage = new QWidget(pages);
        auto* details = new QVBoxLayout(detailsPage);
        details->setContentsMargins(0, 0, 0, 0);
        details->setSpacing(12);
        // Online the repayments are added first and become page 0, with the details at page 1.
        // Offline the details are the single page, and switch_ and cards_ stay null, which
        // switchByKey() and renderRepayments() test for.
        if (hasInternet_) {
            switch_ = new CustomSwitch(tovix::tr(QStringLiteral("DEBT_REPAYMENT_HISTORY")), tovix::tr(QStringLiteral("DEBT_DETAILS")), root);
            switch_->setObjectName(QStringLiteral("debtEditSwitch"));
            switch_->setFixedHeight(56);
            body->addWidget(switch_);
            auto* scroll = new QScrollArea(pages);
            scroll->setObjectName(QStringLiteral("debtRepayments"));
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto* cards = new QWidget(scroll);
            cards->setObjectName(QStringLiteral("debtRepaymentCards"));
            cards_ = new QVBoxLayout(cards);
            cards_->setContentsMargins(0, 0, 0, 0);
            cards_->setSpacing(12);
            // The stretch stays last and pushes the cards to the top. Cards are put in by index
            // ahead of it; appending them would place them below the stretch.
            cards_->addStretch(1);
            scroll->setWidget(cards);
            pages->addWidget(scroll);
            connect(switch_, &CustomSwitch::tapped, this, [this, pages] {
                pages->setCurrentIndex(pages->currentIndex() == 0 ? 1 : 0);
                switch_->setSecondSelected(pages->currentIndex() == 1);
            });
        }
        pages->addWidget(detailsPage);
        body->addWidget(pages, 1);
        root = detailsPage;
        body = details;
        // Date and seller side by side, the comment below them; they wrap on a narrower sheet.
        auto* fields = new QWidget(root);
        auto* flow = new FlowLayout(32, 16, fields);
        // A new date is today or within a year; the date the debt has stays as it is, also when
        // it lies outside, and the words of a refusal then name it beside the span. A typed day
        // is the date once it is whole and allowed; any other stays in the field as typed.
        const QDate today = ShopClock::today();
        DateSelectOverlay::Options dateOptions;
        dateOptions.label = tovix::tr(QStringLiteral("DEBT_REPAYMENT_DATE_LABEL"));
        dateOptions.hint = tovix::tr(QStringLiteral("DEBT_DATE_HINT"));
        dateOptions.editable = true;
        dateOptions.mode = DateSelectMode::single;
        dateOptions.minDate = today;
        dateOptions.maxDate = today.addDays(365);
        dateOptions.refusalKey = QStringLiteral("DEBT_DATE_OUT_OF_RANGE");
        dateOptions.refusalKeptKey = QStringLiteral("DEBT_DATE_OUT_OF_RANGE_OR_KEPT");
        // The time of day is dropped and midnight is used, as it is when a chosen date is sent to
        // the bloc. A debt without a valid date leaves the field empty.
        if (const auto d = bloc_->state().repaymentDate; d && d->date().isValid()) dateOptions.date = QDateTime(d->date(), QTime(0, 0));
        date_ = new DateSelectOverlay(dateOptions, fields);
        date_->setObjectName(QStringLiteral("debtDateEdit"));
        date_->setFixedWidth(304);
        flow->addWidget(date_);
        SearchOption::Options seller;
        seller.label = tovix::tr(QStringLiteral("DEBT_SELLER"));
        seller.hint = tovix::tr(QStringLiteral("DEBT_SELLER_HINT"));
        seller.hasClear = true;
        // The online edit carries no seller, so online it is shown but not changed.
        seller.enabled = !hasInternet_;
        seller_ = new SearchOption(seller, fields);
        seller_->setObjectName(QStringLiteral("debtSellerField"));
        seller_->QWidget::setEnabled(seller.enabled);
        seller_->setFixedWidth(304);
        flow->addWidget(seller_);
        comment_ = new CustomTextField(fields);
        comment_->setObjectName(QStringLiteral("debtCommentEdit"));
        comment_->setTitle(tovix::tr(QStringLiteral("DEBT_COMMENT")));
        comment_->setMaxLines(3);
        comment_->setHint(tovix::tr(QStringLiteral("DEBT_COMMENT_HINT")));
        // Filled before the changed signal is connected further down, so showing the stored
        // comment is not reported to the bloc as an edit.
        comment_->setText(debt.comment.value_or(QString()));
        comment_->editor()->installEventFilter(this);
        comment_->setFixedWidth(640);
        flow->addWidget(comment_);
        body->addWidget(fields);
        body->addStretch(1);
        root = sheet;
        body = sheetBody;
        auto* buttons = new QHBoxLayout;
        auto* cancel = new CustomButton(tovix::tr(QStringLiteral("CANCEL")), QColor(0xF2, 0xF2, 0xF2), QColor(0x22, 0x22, 0x22), root);
        save_ = new CustomButton(tovix::tr(QStringLiteral("SAVE")), QColor(0x1F, 0x78, 0xFF), Qt::white, root);
        save_->setWaitText(tovix::tr(QStringLiteral("DEBT_WAIT_EDIT")));
        save_->setObjectName(QStringLiteral("debtSaveButton"));
        for (auto* b : {cancel, save_}) {
            b->setFixedHeight(56);
            buttons->addWidget(b);
        }
        body->addLayout(buttons);
        connect(cancel, &QAbstractButton::clicked, this, [this] { askToLeave(); });
        connect(save_, &QAbstractButton::clicked, this, [this] { save(); });
        connect(date_, &DateSelectOverlay::dateChanged, this, [this](std::optional<QDateTime> d) {
            // Without a date no event is sent, so the bloc keeps the date it had.
            if (d) bloc_->add(SetRepaymentDateToDebtEvent{QDateTime(d->date(), QTime(0, 0))});
        });
        connect(comment_, &CustomTextField::changed, this, [this](const QString& t) { bloc_->add(SetNewCommentToDebtEvent{t}); });
        connect(seller_, &SearchOption::selected, this, [this](const Option& o) {
            bloc_->add(SetNewSellerToDebtEvent{ClientDebtCreatedBy{o.key, o.name, o.name, QString()}});
        });
        connect(seller_, &SearchOption::cleared, this, [this] { bloc_->add(RemoveCustomerDebtSellerEvent{}); });
        connect(bloc_.get(), &bloc::ControllerBase::stateChanged, this, [this] { render(); });
        // Three separate loads for the seller list, the payment types and the debt. Their answers
        // need no fixed order, because render() and renderRepayments() compare the state with what
        // is already shown.
        bloc_->add(GetUsersForDebtEditingEvent{});
        bloc_->add(GetPaymentTypesForEditDebtEvent{});
        bloc_->add(GetDebtDetailsForEditEvent{debt.id.value_or(QString())});
        render();
        comment_->editor()->setFocus();
    }

protected:
    // The test for the veil stands before Escape on purpose: leaving halfway through a save would
    // lose its outcome for the cashier. Returning without ignoring the event leaves it accepted,
    // so the key does not travel on to a parent widget.
    void keyPressEvent(QKeyEvent* e) override {
        // Under the veil nothing is left, switched or saved.
        if (veil_->isLoading()) return;
        if (e->key() == Qt::Key_Escape) {
            askToLeave();
            return;
        }
        if (e->modifiers() & Qt::ControlModifier && e->key() == Qt::Key_S) return save();
        if (isCheckAgainKey(e) && bloc_->state().unsettledEdit) return bloc_->add(CheckDebtEditEvent{true});
        // Alt+1 the repayments, Alt+2 the details (online only: offline there are only details).
        if (switchByKey(e)) return;
        QWidget::keyPressEvent(e);
    }
    // The comment field would take Alt+digit as the digit.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == comment_->editor() && event->type() == QEvent::KeyPress && switchByKey(static_cast<QKeyEvent*>(event))) return true;
        return QWidget::eventFilter(watched, event);
    }

private:
    // Leaving drops what was edited: the cashier says so first, also when nothing changed.
    QCoro::Task<void> askToLeave() {
        // leaving_ stands for a question already on the screen, so a second Escape does not open a
        // second dialog. Once a save is closing the sheet there is nothing to ask.
        if (leaving_ || closing_) co_return;
        leaving_ = true;
        QPointer<DebtEditingSheet> self(this);
        auto* alert = new CommonAlertDialog(
            QStringLiteral("warning_triangular"), tovix::tr(QStringLiteral("DEBT_EXIT_TITLE")), tovix::tr(QStringLiteral("DEBT_EXIT_DESCRIPTION")),
            [](QDialog& d) { d.accept(); }, tovix::tr(QStringLiteral("DEBT_EXIT_STAY")), tovix::tr(QStringLiteral("DEBT_EXIT_LEAVE")), this);
        alert->setObjectName(QStringLiteral("debtExitAlert"));
        auto waiting = showKitDialog(this, alert);
        const bool leave = co_await std::move(waiting);
        // The sheet may be gone when the dialog closes, so this test comes before any member is
        // used.
        if (!self) co_return;
        self->leaving_ = false;
        // closing_ is tested a second time because a save may have finished behind the dialog and
        // closed the route already. Closing without a result makes openDebtEditing() return
        // nothing, which means not saved.
        if (leave && !self->closing_) closeModal(self.data());
    }

    bool switchByKey(const QKeyEvent* e) {
        // Without a switch, that is offline, the key is reported as not handled and goes on to the
        // widget with the focus.
        if (!switch_ || !(e->modifiers() & Qt::AltModifier) || (e->key() != Qt::Key_1 && e->key() != Qt::Key_2)) return false;
        pages_->setCurrentIndex(e->key() == Qt::Key_1 ? 0 : 1);
        switch_->setSecondSelected(pages_->currentIndex() == 1);
        return true;
    }

    void save() {
        // What is typed in the date counts; a refused day is not saved as the date taken before it.
        if (date_ && !date_->commitTyped()) return;
        const auto& s = bloc_->state();
        // An unsettled earlier edit blocks a new one online and does not stop an offline save. The
        // button's look is set in render(), and Ctrl+S arrives here without it, so the test is
        // needed in this place.
        if (s.editDebtStatus == SubmissionStatus::inProgress || (hasInternet_ && s.unsettledEdit)) return;
        // The look for an earlier write shows nothing, so a save asked for meanwhile is kept and
        // made once it ends, unless it found one still open.
        askedDuringCheck_ = hasInternet_ && s.checkingEdit;
        // The assignment before this also clears an older request when no check is running, so a
        // save made now is not made a second time by a later render().
        if (askedDuringCheck_) return;
        if (hasInternet_) {
            bloc_->add(UpdateDebtEvent{});
        } else {
            bloc_->add(UpdateOfflineDebtEvent{});
        }
    }

    void render() {
        const auto& s = bloc_->state();
        // The options are set again when the users or the seller differ from what is shown. A
        // change elsewhere in the state, such as each letter of the comment, leaves the seller
        // field alone.
        if (shownUsers_ != s.users || shownSeller_ != s.seller) {
            shownUsers_ = s.users;
            shownSeller_ = s.seller;
            QList<Option> users;
            for (const auto& u : s.users) users.push_back(Option{u.id, u.name.value_or(QString()), std::nullopt});
            std::optional<Option> chosen;
            if (s.seller) chosen = Option{s.seller->id.value_or(QString()), s.seller->name.value_or(QString()), std::nullopt};
            seller_->setOptions(users, chosen);
        }
        // The veil covers both the loading and the saving, while the spinner on the button below
        // stands for the saving alone.
        veil_->setLoading(s.editDebtStatus == SubmissionStatus::inProgress || s.getDebtStatus == SubmissionStatus::inProgress);
        renderRepayments(s);
        save_->setLoading(s.editDebtStatus == SubmissionStatus::inProgress);
        save_->setDisabledLook(s.unsettledEdit.has_value());
        banner_->render(s.unsettledEdit, s.checkingEdit);
        if (s.editDebtStatus == SubmissionStatus::success && s.successmessage == kUpdatedSuccessfully && !closing_) {
            closing_ = true;
            // Filled before closeModal(), because openDebtEditing() reads it as soon as the route
            // has ended. The pointer may be null, since the constructor's argument is optional.
            if (saved_) *saved_ = s.clientDebt;
            const QString saved = s.notice.isEmpty() ? QStringLiteral("DEBT_EDIT_SAVED") : s.notice;
            AppFlashBar::show(window(), tovix::tr(saved), FlashBarType::success);
            closeModal(this, QVariant::fromValue(true));
            return;
        }
        if (!s.notice.isEmpty()) AppFlashBar::show(this, tovix::tr(s.notice), FlashBarType::info);
        // The request is cleared before it is acted on, so it leads to one save at most. The save
        // is put off to the next turn of the event loop, so that it does not change the state
        // during this render().
        if (askedDuringCheck_ && !s.checkingEdit) {
            askedDuringCheck_ = false;
            if (!s.unsettledEdit) QTimer::singleShot(0, this, [this] { save(); });
        }
        // failureShown_ limits a failure to one message while the status lasts; the line at the
        // end of this method clears it, so the next failed save is reported again.
        if (s.editDebtStatus == SubmissionStatus::failure && !failureShown_) {
            failureShown_ = true;
            // The error may be a translation key or some other text. One that starts with DEBT_ is
            // translated; anything else is replaced by the general message and not shown raw.
            const bool key = s.errorMessage.startsWith(QStringLiteral("DEBT_"));
            AppFlashBar::show(this, key ? tovix::tr(s.errorMessage) : tovix::tr(QStringLiteral("DEBT_EDIT_FAILED")), FlashBarType::error);
        }
        if (s.editDebtStatus != SubmissionStatus::failure) failureShown_ = false;
    }

    // The cards are made once the debt has loaded; each keeps its own working split after that.
    void renderRepayments(const DebtEditingState& s) {
        if (!cards_) return;
        // Waits for the loading to end, well or badly. After a failed load the cards are made from
        // the debt the state still holds.
        if (s.getDebtStatus == SubmissionStatus::initial || s.getDebtStatus == SubmissionStatus::inProgress) return;
        // Built once. Remaking the cards for later states would throw away the field being typed
        // in and the opened bodies, as each amount typed changes the state.
        if (!cardsBuilt_) {
            cardsBuilt_ = true;
            const QString currency = services_.currency ? services_.currency() : QStringLiteral("UZS");
            const auto transactions = s.clientDebt.transactions.value_or(QList<ClientDebtTransactionEntity>{});
            if (transactions.isEmpty()) {
                auto* empty = new QLabel(tovix::tr(QStringLiteral("DEBT_HISTORY_EMPTY")) + QLatin1Char('\n') +
                                             tovix::tr(QStringLiteral("DEBT_HISTORY_EMPTY_SUBTITLE")),
                                         this);
                empty->setAlignment(Qt::AlignCenter);
                empty->setFixedHeight(270);
                empty->setStyleSheet(QStringLiteral("border:2px dashed #E0E0E0;border-radius:16px;color:#6F6F6F;"));
                cards_->insertWidget(0, empty);
            }
            for (int i = 0; i < transactions.size(); ++i) {
                const auto transaction = transactions[i];
                auto* card = new RepaymentEditCard(
                    transaction, currency,
                    [this, transaction](QList<ClientDebtPaymentEntity> payments) {
                        // The repayment goes along as it was when the card was made, next to the
                        // new list of payments, so the event names which repayment the list
                        // belongs to.
                        bloc_->add(UpdateDebtTransactionPaymentEvent{std::move(payments), transaction});
                    },
                    this);
                cards_->insertWidget(i, card);
                repaymentCards_.push_back(card);
            }
        }
        // Reached after the cards exist. Types that came in before the debt had loaded were not
        // marked as shown, since the method returned earlier, so they still get to the new cards
        // here.
        if (shownTypes_ != s.paymentTypes) {
            shownTypes_ = s.paymentTypes;
            for (auto* card : repaymentCards_) card->setTypes(s.paymentTypes);
        }
    }

    DebtScreenServices services_;
    // Shared with openDebtEditing(), which outlives the sheet and reads the saved debt from it.
    std::shared_ptr<std::optional<ClientDebtEntity>> saved_;
    bloc::Owned<DebtEditingBloc> bloc_;
    UnsettledWriteBanner* banner_ = nullptr;
    LoadingOverlayWidget* veil_ = nullptr;
    bool hasInternet_ = true;
    CustomSwitch* switch_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    // Null when the sheet was opened offline, where no repayments are shown.
    QVBoxLayout* cards_ = nullptr;
    QList<RepaymentEditCard*> repaymentCards_;
    QList<PaymentTypeEntity> shownTypes_;
    bool cardsBuilt_ = false;
    DateSelectOverlay* date_ = nullptr;
    SearchOption* seller_ = nullptr;
    CustomTextField* comment_ = nullptr;
    CustomButton* save_ = nullptr;
    QList<UserEntity> shownUsers_;
    std::optional<ClientDebtCreatedBy> shownSeller_;
    bool closing_ = false;
    bool leaving_ = false;
    bool failureShown_ = false;
    // Ctrl+S came during the check for an earlier write.
    bool askedDuringCheck_ = false;
};

// ---- bulk repayment ----

class DebtorsModel : public QAbstractListModel {
public:
    QList<CustomerWithDebtEntity> rows;
    QString currency;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    // One line of text per customer: name, first phone number if there is one, and the debt. Any
    // other role gets an empty value, so the view falls back on its own look and the style sheet.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows.size() || role != Qt::DisplayRole) return {};
        const auto& c = rows[index.row()];
        const QString phone = c.phoneNumbers && !c.phoneNumbers->isEmpty() ? c.phoneNumbers->front() : QString();
        return c.fullName() + QStringLiteral("   ") + phone + QStringLiteral("   ") + tovix::tr(QStringLiteral("DEBT_AMOUNT")) + QStringLiteral(": ") +
               debtMoney(c.debtAmount, currency);
    }
    // Resets the view too, which drops its selection and current row; render() therefore calls it
    // when the customers really differ.
    void reset(QList<CustomerWithDebtEntity> next) {
        beginResetModel();
        rows = std::move(next);
        endResetModel();
    }
};

// Finds a customer with debts and hands them to the payment sheet. The search text and the scroll
// position drive the cubit, the cubit's list fills model_, and activating a row starts payFor().
// The sheet takes no money itself.
class BulkRepaymentSheet : public QWidget {
public:
    explicit BulkRepaymentSheet(DebtScreenServices services) : services_(std::move(services)) {
        QWidget* root = nullptr;
        QVBoxLayout* body = nullptr;
        sheetRoot(root, body);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(root);
        setObjectName(QStringLiteral("bulkRepaymentSheet"));
        cubit_ = bloc::makeOwned<CustomersWithDebtCubit>(services_.debts);
        model_.currency = services_.currency ? services_.currency() : QStringLiteral("UZS");
        body->addWidget(sheetLabel(tovix::tr(QStringLiteral("DEBT_BULK_REPAYMENT")), QStringLiteral("debtSheetTitle"), root));
        body->addWidget(sheetLabel(tovix::tr(QStringLiteral("DEBT_BULK_SELECT_CLIENT")), QStringLiteral("debtSheetCaption"), root));
        search_ = new QLineEdit(root);
        search_->setObjectName(QStringLiteral("debtorsSearch"));
        search_->setPlaceholderText(tovix::tr(QStringLiteral("DEBT_BULK_SEARCH_HINT")));
        body->addWidget(search_);
        list_ = new QListView(root);
        list_->setObjectName(QStringLiteral("debtorsList"));
        list_->setModel(&model_);
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        body->addWidget(list_, 1);
        empty_ = new CustomEmptyContainer(QStringLiteral("DEBT_CLIENTS_NOT_FOUND"), QStringLiteral("DEBT_CLIENTS_NOT_FOUND_SUBTITLE"), root);
        body->addWidget(empty_);
        connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { cubit_->fetchCustomersList(t); });
        connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
            // Coming within 5 of the bar's maximum asks for more customers for the same search
            // text: with a maximum of 200 that starts at 195, a little before the end is reached.
            if (v >= list_->verticalScrollBar()->maximum() - 5) cubit_->fetchCustomersList(search_->text(), true);
        });
        connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { payFor(i.row()); });
        connect(cubit_.get(), &bloc::ControllerBase::stateChanged, this, [this] { render(); });
        search_->installEventFilter(this);
        cubit_->fetchCustomersList(QString());
        render();
        search_->setFocus();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Down from the search field goes into the list.
        if (watched == search_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && model_.rowCount() > 0) {
            list_->setFocus();
            // The first row is made current, so Enter can activate it right away. Returning true
            // keeps the Down key from the search field. With an empty list the key is left to the
            // field.
            list_->setCurrentIndex(model_.index(0));
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) return closeModal(this);
        QWidget::keyPressEvent(e);
    }

private:
    void render() {
        const auto& s = cubit_->state();
        // An unchanged list is not set again, so a change of the loading flag alone does not lose
        // the chosen row or the scroll position.
        if (model_.rows != s.customers) model_.reset(s.customers);
        // The empty frame waits until the loading is over, so it does not flash up while the first
        // customers are still on their way.
        empty_->setVisible(s.customers.isEmpty() && !s.isLoading);
        if (!s.errorMessage.isEmpty()) AppFlashBar::show(this, trArg(s.errorMessage, QStringLiteral("error"), s.errorText), FlashBarType::error);
    }

    QCoro::Task<void> payFor(int row) {
        // The index comes from the view and is checked against the rows as they are now.
        if (row < 0 || row >= model_.rows.size()) co_return;
        QPointer<BulkRepaymentSheet> self(this);
        // The customer is passed by value, so a search answer that replaces the rows during the
        // payment does not affect it.
        auto paying = openDebtPayment(this, services_, std::nullopt, model_.rows[row]);
        const bool paid = co_await std::move(paying);
        // A payment that was left without paying keeps this sheet open, so another customer can be
        // picked. A payment made closes it and passes the success on to openBulkRepayment().
        if (self && paid) closeModal(self, true);
    }

    DebtScreenServices services_;
    bloc::Owned<CustomersWithDebtCubit> cubit_;
    DebtorsModel model_;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    CustomEmptyContainer* empty_ = nullptr;
};

}  // namespace

// A payment without an amount counts as zero, here as in the other methods of the split.
double RepaymentSplit::total() const {
    double sum = 0;
    for (const auto& p : payments) sum += p.amount.value_or(0);
    return sum;
}

// For a repayment of 100000, a split of 60000 leaves room. Splits of 60000 and 40000 do not, as
// the sum is reached, and neither do 60000 and 0, as the line at zero has to get an amount first.
// An empty split has room if the repayment is above zero.
bool RepaymentSplit::canAddNewType() const {
    for (const auto& p : payments) {
        if (p.amount.value_or(0) == 0) return false;
    }
    return total() < transactionAmount;
}

void RepaymentSplit::addType(const Option& type) {
    ClientDebtPaymentEntity p;
    p.id = QString();
    // Taken before the payment is appended, so the new line is not counted in what is left.
    p.amount = left();
    p.paymentType = ClientDebtPaymentEntityType{type.key, type.name, type.key};
    payments.push_back(std::move(p));
}

// Returns the amount that now stands, so the caller can compare it with what was typed and correct
// the field. A negative value changes nothing and gives back the current amount; an index outside
// the list changes nothing and gives back the value itself.
double RepaymentSplit::change(int index, double value) {
    if (index < 0 || index >= payments.size()) return value;
    const double current = payments[index].amount.value_or(0);
    if (value < 0) return current;
    const double others = total() - current;
    // Limits the value so that the sum does not pass the repayment. With 100000 split into 60000
    // and 40000, changing the first to 50000 gives 90000 in all and is kept, while 70000 would
    // give 110000 and is cut to 100000 - 40000 = 60000.
    const double kept = value + others <= transactionAmount ? value : transactionAmount - others;
    payments[index].amount = kept;
    return kept;
}

// The day alone, with a dash for a date that is missing or unreadable, so it can be put straight
// into a sentence or a card.
QString debtDayText(const std::optional<QString>& stored) {
    const auto at = parseDateTime(stored);
    return at ? ShopClock::ofStoredText(*at).toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("-");
}

// A missing amount is written as zero and not as a blank, so a missing amount and a true zero look
// alike.
QString debtMoney(std::optional<double> amount, const QString& currency) {
    return formatNumber(amount.value_or(0)) + QLatin1Char(' ') + currency;
}

// Gives true at once when online or when forceEnable lifts the requirement. Otherwise it shows the
// notice, waits until that is closed and gives false, even if the connection returned meanwhile:
// the user has to start the action again.
QCoro::Task<bool> actionRequiresInternetConnection(QWidget* context, bool online, bool forceEnable) {
    if (online || forceEnable) co_return true;
    auto waiting = showKitDialog(context, NoticeDialog::actionRequiresInternetConnection());
    co_await std::move(waiting);
    co_return false;
}

// Gives true if a payment was made. With a customer the sheet pays in bulk and the debt is not
// used for that. The builder captures copies, so it does not depend on the caller's variables when
// the route makes the sheet.
QCoro::Task<bool> openDebtPayment(QWidget* context, DebtScreenServices services, std::optional<ClientDebtEntity> debt,
                                  std::optional<CustomerWithDebtEntity> customer) {
    auto options = debtSheetOptions(context, 1152);
    auto waiting = showModalSheet<bool>(
        context, [=] { return new DebtPaymentSheet(services, debt, customer); }, options);
    const auto result = co_await std::move(waiting);
    // A route closed without a result, as by Escape or the back button, counts as not paid.
    co_return result.value_or(false);
}

// The result tells whether the debt may have changed while the sheet was open; a route closed
// without a result counts as unchanged.
QCoro::Task<bool> openDebtDetails(QWidget* context, DebtScreenServices services, ClientDebtEntity debt) {
    auto options = debtSheetOptions(context, 768);
    auto waiting = showModalSheet<bool>(
        context, [=] { return new DebtDetailsSheet(services, debt); }, options);
    const auto result = co_await std::move(waiting);
    co_return result.value_or(false);
}

QCoro::Task<std::optional<ClientDebtEntity>> openDebtEditing(QWidget* context, DebtScreenServices services, ClientDebtEntity debt) {
    auto options = debtSheetOptions(context, 768);
    // A tap beside the sheet must not close it, as that would go around the question askToLeave()
    // puts before edits are dropped.
    options.barrierDismissible = false;
    // The route's result is a plain bool, so the saved debt travels through this shared slot. The
    // sheet fills it just before it closes on a save.
    auto saved = std::make_shared<std::optional<ClientDebtEntity>>();
    auto waiting = showModalSheet<bool>(
        context, [=] { return new DebtEditingSheet(services, debt, saved); }, options);
    const auto result = co_await std::move(waiting);
    if (!result.value_or(false)) co_return std::nullopt;
    // Reached after a save. If the slot were empty, the debt as it was passed in would be
    // returned, so the caller can still tell a save from leaving, which gives no debt at all.
    co_return saved->value_or(debt);
}

// True once a payment made from the picker went through and closed it; leaving the picker gives
// false.
QCoro::Task<bool> openBulkRepayment(QWidget* context, DebtScreenServices services) {
    auto options = debtSheetOptions(context, 768);
    auto waiting = showModalSheet<bool>(
        context, [=] { return new BulkRepaymentSheet(services); }, options);
    const auto result = co_await std::move(waiting);
    co_return result.value_or(false);
}

}  // namespace tovix::clients_debt
