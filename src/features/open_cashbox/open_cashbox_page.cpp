/*
 * Draws the gate where a cashier picks a cashbox and either opens its shift or joins one already
 * open. User actions and connectivity callbacks become bloc events; each state the bloc emits
 * comes back through one listener, which first runs render() to redraw and then react() to handle
 * finished opens and joins. The chosen cashbox, the typed values and the flag for a join that
 * follows an open live in the page, not in the bloc state, so code that changes the choice or the
 * flag calls render() itself. A confirmed open leads through joinAfterOpen() to a join, and a
 * confirmed join is reported to the host through the callbacks in the page's arguments.
 */
#include "features/open_cashbox/open_cashbox_page.h"

#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/focus_chain.h"
#include "features/shared/gcc_workarounds.h"

#include "core/async/subscription.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "features/open_cashbox/open_cashbox_bloc.h"
#include "shared/presentation/widgets/select/search_option.h"
#include "features/shared/cashbox_gate_log.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/scanner_burst_listener.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix::open_cashbox {

namespace {


// A missing id is logged as "null" in quotes and an empty one as "", so the two can be told apart
// in the log.
QString quoted(const std::optional<QString>& text) {
    return QLatin1Char('"') + text.value_or(QStringLiteral("null")) + QLatin1Char('"');
}

// False while no status is held, so an unread cashbox is handled like one whose shift has yet to
// be opened: the fields stay editable and the button offers to open.
bool isOpen(const std::optional<CashBoxStatusEntity>& status) {
    return status && status->history.actionType == ActionType::open;
}

// Not the negation of isOpen(): with no status, or with a last record of another action type, both
// return false. Pick the one whose "unknown" side suits the caller.
bool isClosed(const std::optional<CashBoxStatusEntity>& status) {
    return status && status->history.actionType == ActionType::close;
}

QLabel* label(const QString& text, const char* objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(objectName));
    return l;
}

// A failure's message key, followed by why when that is known.
QString withReason(const QString& key, const std::optional<QString>& why) {
    const QString text = tovix::tr(key);
    // A reason made of spaces counts as none, so the message never ends in a bare colon. With the
    // key's text "Failed" and the reason " timeout ", the result is "Failed: timeout".
    if (!why || why->trimmed().isEmpty()) return text;
    return text + QStringLiteral(": ") + why->trimmed();
}

}  // namespace

// --- offline panel --------------------------------------------------------------------------

NoInternetWidget::NoInternetWidget(QWidget* parent) : QWidget(parent) {
    // The texts are translated once, here. LeftWidget::render() later only shows or hides the
    // panel, so a language change needs a newly built widget.
    setObjectName(QStringLiteral("openCashboxNoInternet"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(content);
    icon->setPixmap(AppIcons::wifiError().pixmap());
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = label(tovix::tr(QStringLiteral("OPEN_CASHBOX_NO_INTERNET_TITLE")), "openCashboxNoInternetTitle", content);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = label(tovix::tr(QStringLiteral("OPEN_CASHBOX_NO_INTERNET_DESCRIPTION")), "openCashboxNoInternetText", content);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new DashedBorder(content, this));
}

// --- status pane ----------------------------------------------------------------------------

LeftWidget::LeftWidget(std::shared_ptr<LocalStorage> storage, QWidget* parent) : QWidget(parent), storage_(std::move(storage)) {
    setObjectName(QStringLiteral("openCashboxLeft"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* titleRow = new QHBoxLayout;
    dot_ = new QLabel(QStringLiteral("●"), this);
    dot_->setObjectName(QStringLiteral("openCashboxDot"));
    titleRow->addWidget(dot_);
    title_ = label({}, "openCashboxTitle", this);
    titleRow->addWidget(title_, 1);
    column->addLayout(titleRow);

    balances_ = new QWidget(this);
    auto* balances = new QVBoxLayout(balances_);
    balances->setContentsMargins(0, 0, 0, 0);
    balances->addWidget(label(tovix::tr(QStringLiteral("OPEN_CASHBOX_BALANCE_TITLE")), "openCashboxBalanceTitle", balances_));
    // Builds one balance card and hands its value label back through the reference parameter,
    // which is how cash_ and cashless_ get set. render() writes to both without a null check, so
    // both cards must be built in the constructor.
    auto card = [this, balances](const QString& key, const AppIcon& icon, QLabel*& value) {
        auto* frame = new QFrame(balances_);
        frame->setObjectName(QStringLiteral("openCashboxBalanceCard"));
        auto* row = new QHBoxLayout(frame);
        auto* pic = new QLabel(frame);
        pic->setPixmap(icon.pixmap());
        row->addWidget(pic);
        auto* texts = new QVBoxLayout;
        texts->addWidget(label(tovix::tr(key), "openCashboxBalanceLabel", frame));
        value = label({}, "openCashboxBalanceValue", frame);
        // balancesLine() returns HTML with a coloured separator. As plain text the label would
        // show the tags themselves.
        value->setTextFormat(Qt::RichText);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        balances->addWidget(frame);
    };
    card(QStringLiteral("PAYMENT_CASH"), AppIcons::cash(), cash_);
    card(QStringLiteral("OPEN_CASHBOX_CASHLESS"), AppIcons::card(), cashless_);
    column->addWidget(balances_);
    offline_ = new NoInternetWidget(this);
    column->addWidget(offline_);
    column->addStretch(1);
}

// Builds the line for one card; the flag picks cash or cashless amounts. With balances of 500 UZS
// and 20 USD the cash line reads "500 UZS / 20 USD", apart from number formatting. With three
// balances the middle one is left out, as only the first and the last are used.
QString LeftWidget::balancesLine(const QList<BalanceEntity>& balances, bool cash) const {
    // No cash box read yet: no figure to show, and no currency pair to suggest one.
    if (balances.isEmpty()) return QStringLiteral("—");
    const QString retail = storage_ ? storage_->retailCurrency() : QStringLiteral("UZS");
    auto part = [&](const BalanceEntity& b, const QString& fallbackCurrency) {
        // A missing amount goes to formatNumber() as an empty optional and not as 0. Currency
        // names come from data, so the finished text is escaped before it enters the rich-text
        // label.
        const auto& n = cash ? b.cashAmount : b.cashlessAmount;
        return (formatNumber(n ? std::optional<double>(n->toDouble()) : std::nullopt) + QLatin1Char(' ') + b.currencyName.value_or(fallbackCurrency))
            .toHtmlEscaped();
    };
    // The first and the last balance, each in its own currency; a single balance is shown once,
    // not as a pair of equal halves.
    QString line = part(balances.first(), retail);
    if (balances.size() > 1) line += QStringLiteral("<span style=\"color:#9E9E9E\"> / </span>") + part(balances.last(), QStringLiteral("USD"));
    return line;
}

// Decides between three headings: nothing chosen, status unreadable, or a shift status. A failed
// read counts as unknown only while no earlier status is held; if one is still there, it stays on
// show. The balances are hidden offline whatever the heading says.
void LeftWidget::render(const std::optional<CashBoxStatusEntity>& status, const std::optional<QString>& selectedId, bool unknown) {
    if (!selectedId) {
        dot_->hide();
        title_->setText(tovix::tr(QStringLiteral("OPEN_CASHBOX_SELECT_CASHBOX")));
        title_->setProperty("tone", QStringLiteral("grey"));
    } else if (unknown && !status) {
        // The server could not say: neither open nor closed is shown.
        dot_->hide();
        title_->setText(tovix::tr(QStringLiteral("OPEN_CASHBOX_STATUS_UNKNOWN")));
        title_->setProperty("tone", QStringLiteral("grey"));
    } else {
        const bool closed = isClosed(status);
        dot_->show();
        dot_->setProperty("tone", closed ? QStringLiteral("red") : QStringLiteral("green"));
        dot_->setStyleSheet(closed ? QStringLiteral("color: #F04438;") : QStringLiteral("color: #12B76A;"));
        title_->setText(tovix::tr(closed ? QStringLiteral("OPEN_CASHBOX_STATUS_CLOSED") : QStringLiteral("OPEN_CASHBOX_STATUS_OPEN")));
        title_->setProperty("tone", QString());
    }
    // The stored flag decides; an absent flag counts as online.
    const bool online = !storage_ || storage_->internetConnection();
    offline_->setVisible(!online);
    balances_->setVisible(online);

    // Without a status both cards get an empty list, which balancesLine() turns into a dash, so
    // figures of a previously chosen cashbox don't linger.
    cash_->setText(balancesLine(status ? status->balances : QList<BalanceEntity>{}, true));
    cashless_->setText(balancesLine(status ? status->balances : QList<BalanceEntity>{}, false));
}

// --- page -----------------------------------------------------------------------------------

OpenCashboxPage::OpenCashboxPage(Arguments arguments, Services services, QWidget* parent)
    : QWidget(parent), arguments_(std::move(arguments)), services_(std::move(services)) {
    setObjectName(QStringLiteral("openCashboxPage"));
    Log::i(kCashboxGateLog + QStringLiteral("open-cashbox screen shown: userShopId=") + arguments_.shopId.value_or(QStringLiteral("null")) +
           QStringLiteral(" userCashboxId=") + quoted(arguments_.boundCashboxId) + QStringLiteral(" defaultCashboxId=") +
           quoted(arguments_.defaultCashboxId));
    // The page keeps its own copy of the device name. Edits in the field change this copy, and
    // both the open and the join event send it.
    deviceName_ = services_.deviceName;
    bloc_ = bloc::makeOwned<OpenCashboxBloc>(services_.repository, services_.storage, services_.confirmations);

    auto* outer = new QVBoxLayout(this);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("openCashboxCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    left_ = new LeftWidget(services_.storage, card);
    // Room for the balances and for the hints of the form's fields, whichever host sizes the page.
    left_->setMinimumWidth(360);
    row->addWidget(left_, 1);
    auto* divider = new QFrame(card);
    divider->setObjectName(QStringLiteral("openCashboxDivider"));
    divider->setFrameShape(QFrame::VLine);
    row->addWidget(divider);

    auto* right = new QWidget(card);
    right->setObjectName(QStringLiteral("openCashboxRight"));
    right->setMinimumWidth(400);
    auto* form = new QVBoxLayout(right);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(12);
    form->addWidget(label(tovix::tr(QStringLiteral("OPEN_CASHBOX_DEVICE_NAME")), "openCashboxFieldLabel", right));
    deviceField_ = new CustomTextField(right);
    deviceField_->setObjectName(QStringLiteral("openCashboxDeviceName"));
    deviceField_->setHint(tovix::tr(QStringLiteral("MAKE_PAYMENT_ENTER_COMMENT_HINT")));
    // Filled before the change signal is connected further down. That loses nothing, because
    // deviceName_ already holds the same text.
    deviceField_->input()->setText(deviceName_);
    form->addWidget(deviceField_);

    form->addWidget(label(tovix::tr(QStringLiteral("REPORT_CASHBOX")), "openCashboxFieldLabel", right));
    SearchOption::Options selectOptions;
    selectOptions.hint = tovix::tr(QStringLiteral("OPEN_CASHBOX_SELECT_CASHBOX"));
    selectOptions.hasClear = true;
    select_ = new SearchOption(selectOptions, right);
    select_->setObjectName(QStringLiteral("openCashboxSelect"));
    // Tab goes from the cash box on to the amount; the cross is for the mouse.
    select_->clearButton()->setFocusPolicy(Qt::NoFocus);
    form->addWidget(select_);

    form->addWidget(label(tovix::tr(QStringLiteral("OPEN_CASHBOX_OPENING_AMOUNT")), "openCashboxFieldLabel", right));
    amountField_ = new CustomTextField(right);
    amountField_->setObjectName(QStringLiteral("openCashboxAmount"));
    amountField_->setHint(tovix::tr(QStringLiteral("MAKE_PAYMENT_ENTER_AMOUNT_HINT")));
    amountField_->input()->setValidator(
        new FormatterValidator(FormatterList{std::make_shared<SumTextInputFormatter>(true)}, amountField_->input()));
    currencyBox_ = label(services_.storage ? services_.storage->retailCurrency() : QStringLiteral("UZS"), "openCashboxCurrency", amountField_);
    amountField_->setSuffixWidget(currencyBox_);
    form->addWidget(amountField_);

    form->addWidget(label(tovix::tr(QStringLiteral("DEBT_COMMENT")), "openCashboxFieldLabel", right));
    commentField_ = new CustomTextField(right);
    commentField_->setObjectName(QStringLiteral("openCashboxComment"));
    commentField_->setHint(tovix::tr(QStringLiteral("MAKE_PAYMENT_ENTER_COMMENT_HINT")));
    form->addWidget(commentField_);
    form->addStretch(1);
    readError_ = label({}, "openCashboxReadError", right);
    readError_->setWordWrap(true);
    readError_->setStyleSheet(QStringLiteral("QLabel { color: #B42318; font-size: 14px; }"));
    readError_->setVisible(false);
    form->addWidget(readError_);

    auto* actionContent = new QWidget;
    auto* actionRow = new QHBoxLayout(actionContent);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->addStretch(1);
    actionLabel_ = label({}, "openCashboxActionLabel", actionContent);
    actionRow->addWidget(actionLabel_);
    // White on the blue button; while busy the spinner stands in the label's place.
    actionContent->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 16px; font-weight: 600; }"));
    spinner_ = new AppLoadingIndicator(24, Qt::white, actionContent);
    spinner_->setObjectName(QStringLiteral("openCashboxSpinner"));
    spinner_->hide();
    actionRow->addWidget(spinner_);
    actionRow->addStretch(1);
    action_ = new WidgetButton(actionContent, right);
    action_->setObjectName(QStringLiteral("openCashboxAction"));
    action_->setFill(AppIcons::kBrandBlue);
    action_->setFixedHeight(56);
    form->addWidget(action_);
    waitNote_ = new WaitNote(right);
    form->addWidget(waitNote_);
    row->addWidget(right, 1);
    outer->addWidget(card);

    connect(deviceField_, &CustomTextField::changed, this, [this](const QString& text) { deviceName_ = text; });
    // amount_ follows this signal and not the field's text. Text set while the field's signals are
    // blocked, as render() does, leaves amount_ as it was.
    connect(amountField_, &CustomTextField::changed, this, [this](const QString& text) { amount_ = stringToNum(text).toDouble(); });
    connect(commentField_, &CustomTextField::changed, this, [this](const QString& text) { comment_ = text; });
    // An option without a key selects an empty id, which is still a choice. Clearing the box
    // passes nullopt, which press() and render() treat as nothing chosen.
    connect(select_, &SearchOption::selected, this, [this](const Option& option) { selectCashbox(option.key.value_or(QString())); });
    connect(select_, &SearchOption::cleared, this, [this] { selectCashbox(std::nullopt); });
    connect(action_, &QAbstractButton::clicked, this, [this] { press(); });
    // Enter in the amount or the comment opens the shift, as the button does.
    connect(amountField_, &CustomTextField::submitted, this, [this] { press(); });
    connect(commentField_, &CustomTextField::submitted, this, [this] { press(); });

    // The listener is attached before the first events are added below, and after all the widgets
    // that render() touches exist. Moving it above the form would let a state reach null widget
    // pointers.
    subscription_ = std::make_unique<Subscription>(bloc_->listen([this](const OpenCashboxState& s) {
        render(s);
        react(s);
    }));
    // The callback's own flag is ignored: render() reads the connection flag from storage again,
    // so storage has to be up to date before this callback fires.
    if (services_.onConnectivity) {
        connectivity_ = std::make_unique<Subscription>(services_.onConnectivity([this](bool) { render(bloc_->state()); }));
    }

    // Reads again only when the service is up and an earlier read left an error on the page.
    // Without the second test each report of a working service would reload a healthy page.
    if (services_.watchService) {
        service_ = std::make_unique<Subscription>(services_.watchService([this](bool serving) {
            if (serving && !bloc_->state().readError.isEmpty()) readAgain();
        }));
    }

    // The list is requested in any case, a status only when there is a default cashbox. The two
    // reads are independent, so the default is selected before it is known to be in this shop's
    // list; react() drops it if the list turns out not to have it.
    bloc_->add(GetCashBoxesEvent{arguments_.shopId});
    if (arguments_.defaultCashboxId) {
        selected_ = arguments_.defaultCashboxId;
        bloc_->add(GetCashBoxStatusEvent{selected_});
    }
    // Draws the page from the current state at once, so the default choice and the button's text
    // are in place without waiting for an emission.
    render(bloc_->state());
}

// The callbacks held by these subscriptions use bloc_ and the child widgets, so they are dropped
// before the bloc goes. Child widgets outlive this body, since the QWidget base destructor deletes
// them. Left to member destruction, the order would hang on how the fields are declared in the
// header.
OpenCashboxPage::~OpenCashboxPage() {
    service_.reset();
    connectivity_.reset();
    subscription_.reset();
    bloc_.reset();
}

// The sale screen leaves its focus to its gate: the cashier starts in the field that needs them,
// the cash box while none is chosen, else the opening amount. The keys are handed over as a
// window hands them back, so the cash box list stays closed over the form until the cashier
// types, presses an arrow or clicks.
void OpenCashboxPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Created on the first show and then reused: later shows only switch it on again and
    // hideEvent() switches it off, so a hidden page does not catch scans. A scanned code is held
    // for the sale screen and is not typed into this form.
    if (!scanner_) {
        scanner_ = new new_sale::ScannerBurstListener(
            this,
            [this](const QString& code) {
                new_sale::SaleScreenFocus::instance().holdScan(code);
                AppFlashBar::show(this, Translator::instance().tr(QStringLiteral("OPEN_CASHBOX_SCAN_WAITS"), {}, {{QStringLiteral("code"), code}}),
                                  FlashBarType::success, 560);
            },
            this);
    }
    scanner_->setEnabled(true);
    QPointer<OpenCashboxPage> self(this);
    // Runs once control is back in the event loop, when the focus changes that come with showing
    // the window have had their turn. By then the page may be hidden again, hence the visibility
    // test.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible()) return;
        // Focus that is already inside the page is left where it is, and so is focus owned by an
        // open dialog or popup. Taking it would interrupt typing there or close the popup.
        if (QWidget* focus = widgetWithTheKeys(); focus && self->isAncestorOf(focus)) return;
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
        // With a cashbox chosen, a read-only amount means its shift is open and there is nothing
        // to type, so the button gets the focus and the cashier can join from the keyboard.
        QWidget* first = !self->selected_ ? static_cast<QWidget*>(self->select_->field()->input())
                                          : (self->amountField_->input()->isReadOnly() ? static_cast<QWidget*>(self->action_)
                                                                                       : self->amountField_->input());
        first->setFocus(Qt::ActiveWindowFocusReason);
    });
}

void OpenCashboxPage::hideEvent(QHideEvent* event) {
    if (scanner_) scanner_->setEnabled(false);
    QWidget::hideEvent(event);
}

// Covers the bloc's requests only. The pause while the new shift's id is read is tracked by
// joiningAfterOpen_, which press() and render() test as well.
bool OpenCashboxPage::isBusy() const {
    return bloc_->state().isBusy();
}

// Uses the same rule as the status pane: without a storage object the page counts as online. The
// two must agree, or the pane could show the offline panel while the button still sends requests.
bool OpenCashboxPage::isOnline() const {
    return !services_.storage || services_.storage->internetConnection();
}

// The server serves again: what it could not give is read again, without the cashier.
void OpenCashboxPage::readAgain() {
    // The list and the status are retried separately. A list that came from this till's own store
    // counts as unread even if its status is not a failure, so it gets replaced by the server's.
    const auto& state = bloc_->state();
    if (state.getCashBoxesStatus == SubmissionStatus::failure || state.storedCashBoxes) bloc_->add(GetCashBoxesEvent{arguments_.shopId});
    if (selected_ && state.getCashboxStatus == SubmissionStatus::failure) bloc_->add(GetCashBoxStatusEvent{selected_});
}

// Used for a pick, for a clear and for dropping a cashbox of another shop. selected_ is changed
// before the event is added, so a listener call made during the add already sees the new choice.
// The closing render() is needed because selected_ is not part of the bloc state.
void OpenCashboxPage::selectCashbox(std::optional<QString> id) {
    selected_ = std::move(id);
    bloc_->add(GetCashBoxStatusEvent{selected_});
    render(bloc_->state());
}

// Shared by the button and by Enter in the amount and comment fields, so every guard belongs here
// and not in the button's enabled state. The checks run from general to specific: connection,
// running request, missing choice, open shift, amount.
void OpenCashboxPage::press() {
    if (!isOnline()) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("NO_INTERNET_CONNECTION")), FlashBarType::error);
        return;
    }
    // A repeated click or Enter is dropped without a message, so one shift is not requested twice.
    // The second test covers the time after a confirmed open, when the open status has been reset
    // but the new shift's id is still being read.
    if (isBusy() || joiningAfterOpen_) return;
    const auto& state = bloc_->state();
    if (!selected_) {
        // Nothing to open or join yet: say what is missing and take the cashier to it.
        AppFlashBar::show(this, tovix::tr(QStringLiteral("OPEN_CASHBOX_SELECT_CASHBOX")), FlashBarType::error);
        select_->field()->input()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // An open shift is joined, whoever opened it and whichever cash box the user was bound to: an
    // open request for it would be refused as already open. The host binds the joined cash box.
    if (isOpen(state.cashBoxStatus)) {
        bloc_->add(JoinCashboxShift{deviceName_, *selected_});
        return;
    }
    // A shift cannot start with less than nothing in the drawer.
    if (amount_ < 0 && !amountField_->input()->isReadOnly()) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("OPEN_CASHBOX_NEGATIVE_AMOUNT")), FlashBarType::error);
        amountField_->input()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The currency is that of the first balance, the one the status pane shows first. Without a
    // status or balances an empty id is sent, not nullopt.
    QString currencyId;
    if (state.cashBoxStatus && !state.cashBoxStatus->balances.isEmpty()) {
        currencyId = state.cashBoxStatus->balances.first().currencyId.value_or(QString());
    }
    newHistoryId_.reset();
    bloc_->add(DoOpenCashBoxEvent{selected_, comment_, currencyId, deviceName_, amount_, arguments_.shopId});
}

// The order is the priority when several requests run together: with an open and a list read both
// in progress, the cashier is told about the open. render() asks only while the page is busy, so
// the case left for the last line is the status read.
QString OpenCashboxPage::waitKey(const OpenCashboxState& state, bool joiningAfterOpen) {
    if (state.openCashBoxStatus == SubmissionStatus::inProgress) return QStringLiteral("OPEN_CASHBOX_WAIT_OPEN");
    if (state.joinCashboxShiftStatus == SubmissionStatus::inProgress || joiningAfterOpen) return QStringLiteral("SALE_WAIT_JOIN");
    if (state.getCashBoxesStatus == SubmissionStatus::inProgress) return QStringLiteral("OPEN_CASHBOX_WAIT_CASHBOXES");
    return QStringLiteral("SALE_WAIT_SHIFT");
}

void OpenCashboxPage::render(const OpenCashboxState& state) {
    // Safe to repeat with the same state, and it has to be: it runs for each emission, on
    // connectivity changes and after local changes. Steps that would disturb the cashier's input
    // are therefore guarded by a comparison with what was shown last.
    left_->render(state.cashBoxStatus, selected_, state.getCashboxStatus == SubmissionStatus::failure);

    QList<Option> options;
    QList<QString> ids;
    std::optional<Option> chosen;
    for (const auto& box : state.cashBoxes) {
        Option o{box.id.value_or(QString()), box.name.value_or(QString()), std::nullopt};
        if (selected_ && box.id == selected_) chosen = o;
        options << o;
        ids << box.id.value_or(QString());
    }
    // The options are set again only when the ids differ or the chosen entry is not the one
    // displayed. Doing it on each render would reset the search box while the cashier is typing in
    // it.
    if (ids != shownIds_ || (chosen && select_->chosen() != chosen)) {
        shownIds_ = ids;
        select_->setOptions(options, chosen);
    }

    // The amount and comment show the last shift record's, refilled whenever that changes.
    const std::optional<CashBoxStatusEntity>& status = state.cashBoxStatus;
    QString amountText;
    // A closing record's amount is not shown, because it is no opening amount for the next shift.
    // Its comment is shown all the same.
    if (status && status->history.actionType != ActionType::close && !status->history.amount.isEmpty() &&
        status->history.amount.first().cashAmount) {
        // With the default six digits 1250000 would come out as "1.25e+06"; fifteen digits give
        // "1250000".
        amountText = QString::number(status->history.amount.first().cashAmount->toDouble(), 'g', 15);
    }
    const QString commentText = status ? status->history.comment.value_or(QString()) : QString();
    const std::pair<QString, QString> from{amountText, commentText};
    // Refills only when the record's values differ from the last fill. If the cashier has typed
    // 50000 over an empty record, a state that merely changes a progress flag still yields the
    // same empty pair, and the typed text stays.
    if (!filledFrom_ || *filledFrom_ != from) {
        filledFrom_ = from;
        // Programmatic fills are not the cashier's input: what is sent stays what was typed here.
        const QSignalBlocker a(amountField_);
        const QSignalBlocker c(commentField_);
        amountField_->input()->setText(amountText);
        commentField_->input()->setText(commentText);
    }
    // Fields are locked only for a shift known to be open; a closed, missing or unreadable status
    // leaves them editable. showEvent() relies on this lock to choose the first focus.
    const bool editable = !isOpen(status);
    amountField_->setReadOnly(!editable);
    commentField_->setReadOnly(!editable);

    if (state.readError.isEmpty()) {
        readError_->setVisible(false);
    } else {
        const QString then = state.storedCashBoxes ? QStringLiteral("OPEN_CASHBOX_READ_FAILED_STORED") : QStringLiteral("OPEN_CASHBOX_READ_FAILED_WAIT");
        readError_->setText(joinSentences({Translator::instance().tr(QStringLiteral("OPEN_CASHBOX_READ_FAILED"), {}, {{QStringLiteral("error"), state.readError}}),
                                           tovix::tr(then)}));
        readError_->setVisible(true);
    }

    const bool busy = state.isBusy() || joiningAfterOpen_;
    spinner_->setVisible(busy);
    waitNote_->setWait(busy ? tovix::tr(waitKey(state, joiningAfterOpen_)) : QString());
    actionLabel_->setVisible(!busy);
    actionLabel_->setText(tovix::tr(isOpen(status) ? QStringLiteral("OPEN_CASHBOX_CONNECT") : QStringLiteral("OPEN_CASHBOX_OPEN")) +
                          QStringLiteral("  →"));
}

void OpenCashboxPage::react(const OpenCashboxState& state) {
    // A cash box of another shop (the shop was changed) is not this page's: nothing is chosen,
    // and its shift is not shown beside the empty choice.
    const bool listKnown = state.getCashBoxesStatus == SubmissionStatus::success || state.storedCashBoxes;
    // The check waits until a list is known, since before that an empty list would reject any
    // choice. An empty id is exempt: a box without an id is offered under an empty key, but its
    // missing id would not compare equal to the empty string, so the choice would be dropped at
    // once.
    if (listKnown && selected_ && !selected_->isEmpty() &&
        std::none_of(state.cashBoxes.begin(), state.cashBoxes.end(), [&](const CashboxEntity& b) { return b.id == selected_; })) {
        Log::i(kCashboxGateLog + QStringLiteral("open-cashbox screen: cashboxId=") + quoted(selected_) + QStringLiteral(" is not of shopId=") +
               arguments_.shopId.value_or(QStringLiteral("null")) + QStringLiteral(", nothing chosen"));
        selectCashbox(std::nullopt);
        return;
    }
    // Finished outcomes remain in the state until they are reset, so each branch sends a reset to
    // initial. Without it the next emission would show the same message again or start a second
    // join.
    if (state.openCashBoxStatus == SubmissionStatus::success) {
        bloc_->add(ChangeStatusEvent{SubmissionStatus::initial, std::nullopt});
        const QString openedText = tovix::tr(QStringLiteral("OPEN_CASHBOX_OPENED_SUCCESS"));
        if (arguments_.joinedNote) arguments_.joinedNote(openedText);
        else AppFlashBar::show(this, openedText, FlashBarType::success);
        // The returned task is not awaited, so react() goes on while the coroutine is suspended
        // and the page may be destroyed meanwhile. That is why it gets a QPointer and its own copy
        // of the id.
        joinAfterOpen(QPointer<OpenCashboxPage>(this), selected_.value_or(QString()));
    } else if (state.openCashBoxStatus == SubmissionStatus::failure) {
        AppFlashBar::show(this, isOnline() ? withReason(QStringLiteral("OPEN_CASHBOX_OPEN_FAILED"), state.errorMessage) : tovix::tr(QStringLiteral("NO_INTERNET_CONNECTION")),
                          FlashBarType::error);
        bloc_->add(ChangeStatusEvent{SubmissionStatus::initial, std::nullopt});
    } else if (state.joinCashboxShiftStatus == SubmissionStatus::success) {
        const QString cashboxId = selected_.value_or(QString());
        // The id read after an open takes precedence over the one in the state. The state's id
        // serves joins to a shift that was already open, where press() sends the join directly and
        // no new id is read.
        std::optional<QString> historyId = newHistoryId_;
        if (!historyId && state.cashBoxStatus) historyId = state.cashBoxStatus->history.id;
        newHistoryId_.reset();
        Log::i(kCashboxGateLog + QStringLiteral("open-cashbox screen: joined cashboxId=") + quoted(cashboxId) + QStringLiteral(" historyId=") +
               historyId.value_or(QStringLiteral("null")));
        bloc_->add(ChangeStatusEvent{std::nullopt, SubmissionStatus::initial});
        // The host's callback may destroy the page, for example by replacing it. The reset is
        // therefore sent beforehand, the ids are local copies, and members are used afterwards
        // only if the pointer is still set.
        QPointer<OpenCashboxPage> self(this);
        if (arguments_.joined) arguments_.joined(this, historyId, cashboxId);
        const QString joinedText = tovix::tr(QStringLiteral("OPEN_CASHBOX_DEVICE_JOINED_SUCCESS"));
        if (self && arguments_.joinedNote) arguments_.joinedNote(joinedText);
        else if (self) AppFlashBar::show(this, joinedText, FlashBarType::success);
    } else if (state.joinCashboxShiftStatus == SubmissionStatus::failure) {
        bloc_->add(ChangeStatusEvent{std::nullopt, SubmissionStatus::initial});
        AppFlashBar::show(this, withReason(QStringLiteral("CASHBOX_JOIN_FAILED"), state.errorMessage), FlashBarType::error);
    }
}

// After a confirmed open, the new shift's id is read again; the device joins only a shift that is
// known to be open, never the previous, closed one.
QCoro::Task<void> OpenCashboxPage::joinAfterOpen(QPointer<OpenCashboxPage> self, QString cashboxId) {
    // Set before the first suspension, so the page stays busy from the confirmed open until the
    // join is sent. The flag is not in the bloc state and causes no emission, hence the explicit
    // render.
    self->joiningAfterOpen_ = true;
    self->render(self->bloc_->state());
    auto reading = self->bloc_->openedShiftHistoryId(cashboxId);
    const std::optional<QString> historyId = co_await std::move(reading);
    // Members must not be touched between the await and this test, since the page can be gone when
    // the coroutine resumes.
    if (!self) co_return;
    // Cleared ahead of both outcomes. If it stayed set when no id was found, press() would ignore
    // the button from then on.
    self->joiningAfterOpen_ = false;
    if (!historyId) {
        // The join that the open left in progress fails; the page shows it and lets the cashier act again.
        self->bloc_->add(ChangeStatusEvent{std::nullopt, SubmissionStatus::failure});
        self->render(self->bloc_->state());
        co_return;
    }
    // Stored before the join is sent, because react() reads it when the join succeeds. The status
    // in the state may still describe the previous shift, since the id was read without going
    // through the state.
    self->newHistoryId_ = historyId;
    self->bloc_->add(JoinCashboxShift{self->deviceName_, cashboxId});
}

}  // namespace tovix::open_cashbox
