/*
 * Builds the cash box popup and the two dialogs it serves: one moves the user to another shop's
 * cash box, the other leaves the current shift. The widgets hold little logic of their own: they
 * send events to a bloc, redraw from its state or from its counts, and answer through coroutines
 * that the caller awaits in open(). Leaving goes from confirmation to a count of orders still
 * being sent or needing attention, then to the exit event, and the dialog closes on the server's
 * outcome. Going offline covers any of these steps with a notice until the connection returns.
 * Since the dialog may be destroyed during an await or before a callback, such code checks a
 * QPointer before touching members.
 */
#include "features/new_sale/presentation/widgets/cashbox_dialogs.h"

#include "core/shared_ui/parts/decorations.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/services/connectivity_service.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/kit_text.h"
#include "features/new_sale/presentation/blocs/cashbox_picker/cash_box_bloc.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/new_sale/presentation/widgets/sale_dialog_parts.h"
#include "features/shared/long_press_icon.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tovix::new_sale {

namespace {

// Time between two order counts in ProcessDialog. The first count therefore comes one second after
// the progress page is built, not at once.
constexpr int kTickMs = 1000;

// Flashes outlive the dialog when they go over the window it was opened from.
QWidget* flashContext(QWidget* dialog) { return dialog->parentWidget() ? dialog->parentWidget() : dialog; }

// A full-width action row: an icon in a small circle and a text.
class ActionRow : public QAbstractButton {
public:
    // A plain QAbstractButton subclass: clicks, text and keyboard handling come from the base, and
    // only the drawing is done here. There is no Q_OBJECT, so the class can declare no signals of
    // its own and callers connect to QAbstractButton::clicked.
    ActionRow(AppIcon icon, QString label, QWidget* parent) : QAbstractButton(parent), icon_(std::move(icon)) {
        setText(std::move(label));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(56);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xF9, 0xF9, 0xF9));
            p.drawRoundedRect(rect(), 12, 12);
        }
        // The 36 px circle is centred vertically: in a 56 px row it runs from y 10 to 46 and from
        // x 12 to 48. The icon is 20 px, so it starts 10 px left of and above the centre, and the
        // text at x 60 leaves a 12 px gap.
        const QRectF circle(12, height() / 2.0 - 18, 36, 36);
        Circle::paint(p, circle, parts::kLightGrey);
        // The pixmap is asked for at the widget's own pixel ratio, so the icon keeps its 20 px
        // logical size and stays sharp on a scaled screen.
        p.drawPixmap(circle.center() - QPointF(10, 10), icon_.pixmap(QSizeF(20, 20), devicePixelRatioF()));
        QFont f = font();
        f.setPixelSize(16);
        p.setFont(f);
        p.setPen(parts::kDark);
        p.drawText(rect().adjusted(60, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    AppIcon icon_;
};

// A list that has not arrived (nullopt) and an empty list both give no options. A shop without an
// id gets an empty key, and one without a name gets an empty label, rather than being dropped.
QList<Option> shopOptions(const std::optional<QList<ShopEntity>>& shops) {
    QList<Option> out;
    if (shops) {
        for (const auto& s : *shops) out.append(Option{s.id.value_or(QString()), s.name.value_or(QString()), std::nullopt});
    }
    return out;
}

// Same rules as shopOptions. Because nullopt and empty look alike here, render() decides from the
// state itself whether the field is enabled.
QList<Option> cashBoxOptions(const std::optional<QList<CashboxEntity>>& boxes) {
    QList<Option> out;
    if (boxes) {
        for (const auto& b : *boxes) out.append(Option{b.id.value_or(QString()), b.name.value_or(QString()), std::nullopt});
    }
    return out;
}

// Icon (a long press closes), title, text: the top of the exit dialog's contents.
QVBoxLayout* noticeColumn(QWidget* owner, const AppIcon& icon, const QString& titleKey, std::function<void()> onLongPress) {
    // The layout is installed on the owner, so the owner must not have one yet. The caller gets it
    // back to add its own text and buttons below the title.
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(32, 48, 32, 48);
    column->setSpacing(16);
    auto* mark = new LongPressIcon(owner);
    mark->setObjectName(QStringLiteral("dialogIcon"));
    mark->setPixmap(icon.pixmap(QSizeF(48, 48), owner->devicePixelRatioF()));
    mark->setAlignment(Qt::AlignCenter);
    // The handler may be empty: the progress page passes none, so a long press on its icon does
    // nothing.
    QObject::connect(mark, &LongPressIcon::longPressed, owner, [onLongPress] {
        if (onLongPress) onLongPress();
    });
    column->addWidget(mark);
    column->addWidget(parts::text(tovix::tr(titleKey), 32, true, parts::kDark, owner));
    return column;
}

}  // namespace

// Wraps the service in two functions so that the dialog depends on them and not on the service
// class. Both capture the service by reference, so it must outlive the view and every copy of it.
ConnectivityView ConnectivityView::of(ConnectivityService& service) {
    ConnectivityView view;
    view.isOnline = [&service] { return service.isOnline(); };
    view.onChange = [&service](std::function<void(bool)> fn) { return service.onChange(std::move(fn)); };
    return view;
}

// ---- the popup ----

CashBoxOperations::CashBoxOperations(std::function<void()> onExit, std::function<void()> onChange, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("cashBoxOperations"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#cashBoxOperations { background: white; border-radius: 16px; border: 1px solid #EAEAEA; }"));
    // The height is exact: two rows of 56 px plus the 8 px margins above and below make 128.
    // Another row or a spacing needs a new height here.
    setFixedSize(256, 128);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    auto* exit = new ActionRow(AppIcons::openLock(parts::kError, 20), tovix::tr(QStringLiteral("NEW_SALE_EXIT_CASHBOX")), this);
    exit->setObjectName(QStringLiteral("exitCashboxRow"));
    auto* change = new ActionRow(AppIcons::cashBox(parts::kAccent, 20), tovix::tr(QStringLiteral("ACTION_CHANGE_CASHBOX")), this);
    change->setObjectName(QStringLiteral("changeCashboxRow"));
    column->addWidget(exit);
    column->addWidget(change);
    // The callbacks are optional, and the popup does not close itself: whatever should happen to
    // it after a click is up to the callback.
    connect(exit, &QAbstractButton::clicked, this, [onExit] {
        if (onExit) onExit();
    });
    connect(change, &QAbstractButton::clicked, this, [onChange] {
        if (onChange) onChange();
    });
    exit_ = exit;
    change_ = change;
}

// ---- changing the cash box ----

ChangeCashBoxDialog::ChangeCashBoxDialog(QString currentCashBoxId, QString currentShopId, ChangeCashBoxDeps deps, QWidget* parent)
    : QDialog(parent), currentCashBoxId_(currentCashBoxId), deps_(std::move(deps)) {
    // The fields are built before the bloc because render() writes to them. currentCashBoxId is
    // copied into the member and moved only later, into the bloc, since apply() still needs it for
    // comparison.
    setObjectName(QStringLiteral("changeCashBoxDialog"));
    setFixedWidth(784);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 32);
    column->setSpacing(16);
    auto* head = new QHBoxLayout;
    auto* close = new CircularButton(AppIcons::close(), this);
    close->setObjectName(QStringLiteral("dialogClose"));
    close->setFixedSize(48, 48);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    close_ = close;
    head->addWidget(close);
    head->addWidget(parts::text(tovix::tr(QStringLiteral("NEW_SALE_CHANGE_CASHBOX_TITLE")), 24, true, parts::kDark, this), 1);
    apply_ = parts::button(tovix::tr(QStringLiteral("APPLY")), parts::kAccent, Qt::white, 160, this);
    apply_->setWaitText(tovix::tr(QStringLiteral("CASHBOX_WAIT_CHANGE")));
    apply_->setObjectName(QStringLiteral("changeCashboxApply"));
    head->addWidget(apply_);
    column->addLayout(head);
    column->addWidget(parts::divider(this));

    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    SearchOption::Options shopOptionsOf;
    shopOptionsOf.label = tovix::tr(QStringLiteral("SHOP"));
    shopOptionsOf.hint = tovix::tr(QStringLiteral("FILTER_SHOP_HINT"));
    shopField_ = new SearchOption(shopOptionsOf, this);
    shopField_->setObjectName(QStringLiteral("shopField"));
    fields->addWidget(shopField_, 1);
    // An empty holder for the cash box field, which render() creates and replaces. The slot keeps
    // its place in the row, so a replacement lands beside the shop field again.
    cashBoxSlot_ = new QWidget(this);
    auto* slotLayout = new QVBoxLayout(cashBoxSlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(cashBoxSlot_, 1);
    column->addLayout(fields);
    // The lambda uses bloc_, which is still null at this point. That works because it runs on a
    // selection, after the constructor has created the bloc.
    connect(shopField_, &SearchOption::selected, this, [this](const Option& o) {
        bloc_->add(sale::ShopSelectedEvent{std::nullopt, o.key.value_or(QString())});
    });
    connect(apply_, &QAbstractButton::clicked, this, &ChangeCashBoxDialog::apply);

    // Reads repository and socket from deps_, not from the parameter deps, which was moved from in
    // the initializer list.
    bloc_ = std::make_unique<sale::CashBoxBloc>(std::move(currentCashBoxId), std::move(currentShopId), deps_.repository, deps_.socket);
    connect(bloc_.get(), &bloc::ControllerBase::stateChanged, this, [this] { render(bloc_->state()); });
    // stateChanged reports later changes only, so the first state is drawn by hand. This call also
    // creates the cash box field.
    render(bloc_->state());
}

ChangeCashBoxDialog::~ChangeCashBoxDialog() {
    if (bloc_) bloc_->close();
}

// Asks the bloc for the change and does not close the dialog; the result comes back through
// render(). Without a shop, a cash box or a cash box id the click is silently ignored.
void ChangeCashBoxDialog::apply() {
    const auto& s = bloc_->state();
    if (!s.selectedShop || !s.selectedCashBox || !s.selectedCashBox->id) return;
    // Choosing the box already in use is reported over this dialog, which stays open, and no event
    // is sent.
    if (*s.selectedCashBox->id == currentCashBoxId_) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("NEW_SALE_ALREADY_IN_CASHBOX")), FlashBarType::error);
        return;
    }
    bloc_->add(sale::ChangeCashBoxEvent{*s.selectedCashBox->id});
}

// Redraws the whole dialog from one state, so it can be called any number of times. The failure
// and success statuses at the end are one-time signals and are put back to initial as they are
// handled.
void ChangeCashBoxDialog::render(const sale::CashBoxState& state) {
    std::optional<Option> shop;
    if (state.selectedShop) shop = Option{state.selectedShop->id.value_or(QString()), state.selectedShop->name.value_or(QString()), std::nullopt};
    shopField_->setOptions(shopOptions(state.shops), shop);

    const std::optional<QString> shopId = state.selectedShop ? state.selectedShop->id : std::nullopt;
    const QList<Option> boxes = cashBoxOptions(state.cashBoxes);
    std::optional<Option> box;
    if (state.selectedCashBox) box = Option{state.selectedCashBox->id.value_or(QString()), state.selectedCashBox->name.value_or(QString()), std::nullopt};
    // The field is usable only when the list has arrived and has at least one box; both nullopt
    // and an empty list leave it disabled.
    const bool enabled = state.cashBoxes && !state.cashBoxes->isEmpty();
    // The first call has to create the field even with no shop selected, when shopId and
    // shownShopId_ are both nullopt and compare equal; hence the separate null test. Later calls
    // for the same shop only refresh the options.
    if (!cashBoxField_ || shopId != shownShopId_) {
        // Another shop: a fresh field, so nothing typed or chosen for the old shop remains.
        if (cashBoxField_) cashBoxField_->deleteLater();
        SearchOption::Options o;
        o.label = tovix::tr(QStringLiteral("REPORT_CASHBOX"));
        o.hint = tovix::tr(QStringLiteral("NEW_SALE_SELECT_CASHBOX_HINT"));
        o.options = boxes;
        o.option = box;
        o.enabled = enabled;
        cashBoxField_ = new SearchOption(o, cashBoxSlot_);
        cashBoxField_->setObjectName(QStringLiteral("cashBoxField"));
        cashBoxSlot_->layout()->addWidget(cashBoxField_);
        connect(cashBoxField_, &SearchOption::selected, this, [this](const Option& picked) { bloc_->add(sale::CashBoxSelectedEvent{picked.key}); });
        shownShopId_ = shopId;
    } else {
        cashBoxField_->setOptions(boxes, box);
    }
    cashBoxField_->setEnabled(enabled);
    // QWidget::setEnabled is not virtual, so the cast makes sure that the base version runs too,
    // even if SearchOption has a setEnabled of its own. The base version blocks mouse and keyboard
    // for the field and its children.
    static_cast<QWidget*>(cashBoxField_)->setEnabled(enabled);
    apply_->setLoading(state.changeCashBoxStatus == SubmissionStatus::inProgress);

    if (state.changeCashBoxStatus == SubmissionStatus::failure) {
        // The status returns to initial so that a later redraw, for example after another
        // selection, does not show the same error again.
        bloc_->add(sale::CashBoxChangeStatusEvent{std::nullopt, SubmissionStatus::initial, std::nullopt});
        // This one server text is matched exactly and replaced by a translation; any other message
        // is shown as it came.
        const QString message = state.errorMessage == QLatin1String("cashbox is closed") ? tovix::tr(QStringLiteral("NEW_SALE_CASHBOX_CLOSED"))
                                                                                         : state.errorMessage;
        AppFlashBar::show(this, message, FlashBarType::error);
    } else if (state.changeCashBoxStatus == SubmissionStatus::success) {
        // Resetting the status keeps a further redraw from starting finishChange() a second time.
        bloc_->add(sale::CashBoxChangeStatusEvent{std::nullopt, SubmissionStatus::initial, std::nullopt});
        finishChange();
    }
}

// Stores the new shop first and accepts the dialog last, so a caller waiting in open() resumes
// with the shop id and name already written. render() drops the returned task; a QCoro task starts
// at once and runs on without being held.
QCoro::Task<void> ChangeCashBoxDialog::finishChange() {
    QPointer<ChangeCashBoxDialog> self(this);
    // A copy, not a reference: the bloc's state may change, or the bloc may go with the dialog,
    // while the writes below are awaited.
    const auto state = bloc_->state();
    AppFlashBar::show(flashContext(this), tovix::tr(QStringLiteral("NEW_SALE_CASHBOX_CHANGED")), FlashBarType::success);
    // Storage is optional; without it the dialog just closes with its answer. Between the two
    // awaits only locals are used, so the second write does not depend on the dialog still
    // existing.
    if (const auto storage = deps_.storage) {
        const QString shopId = state.selectedShop ? state.selectedShop->id.value_or(QString()) : QString();
        const QString shopName = state.selectedShop ? state.selectedShop->name.value_or(QString()) : QString();
        auto writingId = storage->setCurrentShopId(shopId);
        co_await std::move(writingId);
        auto writingName = storage->setCurrentShopName(shopName);
        co_await std::move(writingName);
    }
    // The dialog can be destroyed during the writes. From here on members are touched, so this
    // test must stay after the last await.
    if (!self) co_return;
    movedTo_ = state.selectedCashBox ? state.selectedCashBox->id.value_or(QString()) : QString();
    accept();
}

namespace {
// Turns the way the dialog ended into the answer of open(): the new cash box id after accept,
// nullopt after a cancel or when the dialog is gone.
std::optional<QString> readMovedTo(ChangeCashBoxDialog* d, int code) {
    if (!d || code != QDialog::Accepted) return std::nullopt;
    return d->movedTo();
}
// The answer is either true or nullopt, never false. Being accepted is not enough: exited() is set
// only after the server has confirmed the exit.
std::optional<bool> readExited(ExitCashboxAlertDialog* d, int code) {
    if (!d || code != QDialog::Accepted || !d->exited()) return std::nullopt;
    return true;
}
}  // namespace

QCoro::Task<std::optional<QString>> ChangeCashBoxDialog::open(QWidget* parent, QString currentCashBoxId, QString currentShopId,
                                                              ChangeCashBoxDeps deps) {
    // The dialog is created without a parent; the parent goes to awaitAnswer together with the
    // function that reads the answer.
    auto* dialog = new ChangeCashBoxDialog(std::move(currentCashBoxId), std::move(currentShopId), std::move(deps));
    auto waiting = parts::awaitAnswer<ChangeCashBoxDialog, std::optional<QString>>(parent, dialog, &readMovedTo);
    auto out = co_await std::move(waiting);
    co_return out;
}

// ---- contents of the exit dialog ----

NoInternetDialog::NoInternetDialog(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
    // The same callback serves the long press on the icon and the cancel button, so both ways out
    // behave alike.
    setObjectName(QStringLiteral("noInternetContent"));
    auto* column = noticeColumn(this, AppIcons::wifiError(parts::kError), QStringLiteral("NEW_SALE_NO_INTERNET_TITLE"), onClose);
    column->addWidget(parts::text(tovix::tr(QStringLiteral("NEW_SALE_NO_INTERNET_EXIT_CASHBOX_DESCRIPTION")), 16, false, parts::kGreyText, this));
    auto* cancel = parts::button(tovix::tr(QStringLiteral("SYNC_DIALOG_CANCEL")), QColor(0xF9, 0xF9, 0xF9), parts::kAccent, 240, this);
    cancel->setObjectName(QStringLiteral("noInternetCancel"));
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QAbstractButton::clicked, this, [onClose] {
        if (onClose) onClose();
    });
}

ErrorSyncDialog::ErrorSyncDialog(GoToErrors goToErrors, int failedCount, std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("errorSyncContent"));
    auto* column = noticeColumn(this, AppIcons::warningTriangular(parts::kError, 48), QStringLiteral("SYNC_ERRORS_DIALOG_TITLE"), onClose);
    // The text is shown as HTML, so translated parts are escaped before the span is put around the
    // count. A "<" in a translation then appears as a character and cannot break the markup.
    const QString count = trArg(QStringLiteral("SYNC_ERRORS_COUNT"), QStringLiteral("count"), QString::number(failedCount)).toHtmlEscaped();
    // arg() applies only to the short span literal, not to the joined string, so a percent sign in
    // a translation is not taken for a placeholder.
    const QString html = tovix::tr(QStringLiteral("SYNC_ERRORS_RESOLVE_PREFIX")).toHtmlEscaped() + QStringLiteral(" <span style=\"color:%1;\">").arg(parts::kError.name()) +
                         count + QStringLiteral("</span><br><br>") + tovix::tr(QStringLiteral("SYNC_ERRORS_RESOLVE_HINT")).toHtmlEscaped();
    text_ = parts::text(html, 16, false, parts::kGreyText, this);
    text_->setObjectName(QStringLiteral("errorSyncText"));
    text_->setTextFormat(Qt::RichText);
    column->addWidget(text_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    buttons->addStretch();
    auto* cancel = parts::button(tovix::tr(QStringLiteral("SYNC_DIALOG_CANCEL")), QColor(0xF9, 0xF9, 0xF9), parts::kAccent, 240, this);
    cancel->setObjectName(QStringLiteral("errorSyncCancel"));
    goTo_ = parts::button(tovix::tr(QStringLiteral("GO_TO_ERRORS")), parts::kAccent, Qt::white, 240, this);
    goTo_->setObjectName(QStringLiteral("goToErrors"));
    buttons->addWidget(cancel);
    buttons->addWidget(goTo_);
    buttons->addStretch();
    column->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, this, [onClose] {
        if (onClose) onClose();
    });
    connect(goTo_, &QAbstractButton::clicked, this, [goToErrors] {
        if (goToErrors) goToErrors();
    });
}

// Returns the label's source, including the span and br tags, not the plain text seen on screen.
QString ErrorSyncDialog::text() const { return text_->text(); }

// Holds the bloc by reference, so the bloc must outlive this widget. The timer starts in the
// constructor, and the widget needs no start call from its owner.
ProcessDialog::ProcessDialog(sale::SaleBloc& bloc, GoToErrors goToErrors, std::function<void()> proceed, std::function<void()> onClose,
                             QWidget* parent)
    : QWidget(parent), bloc_(bloc), goToErrors_(std::move(goToErrors)), proceed_(std::move(proceed)), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("processContent"));
    stack_ = new QStackedLayout(this);
    progressView_ = new QWidget(this);
    auto* column = noticeColumn(progressView_, AppIcons::sandWatch(), QStringLiteral("SYNC_TRANSACTIONS_TITLE"), {});
    column->addWidget(parts::text(tovix::tr(QStringLiteral("SYNC_TRANSACTIONS_DESCRIPTION")), 16, false, parts::kGreyText, progressView_));
    auto* barRow = new QHBoxLayout;
    bar_ = new QProgressBar(progressView_);
    bar_->setObjectName(QStringLiteral("syncProgress"));
    // The bar counts in thousandths, so it moves in finer steps than the whole percents of the
    // label beside it.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    bar_->setStyleSheet(QStringLiteral("QProgressBar { background: #F5F5F5; border: none; border-radius: 4px; }"
                                       " QProgressBar::chunk { background: #1F78FF; border-radius: 4px; }"));
    barRow->addWidget(bar_, 1);
    percent_ = parts::text({}, 16, true, parts::kDark, progressView_);
    percent_->setWordWrap(false);
    percent_->setObjectName(QStringLiteral("syncPercent"));
    barRow->addWidget(percent_);
    column->addLayout(barRow);
    auto* cancel = parts::button(tovix::tr(QStringLiteral("SYNC_DIALOG_CANCEL")), QColor(0xF9, 0xF9, 0xF9), parts::kAccent, 240, progressView_);
    cancel->setObjectName(QStringLiteral("processCancel"));
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    stack_->addWidget(progressView_);

    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &ProcessDialog::tick);
    timer_->start();
    refresh();
}

ProcessDialog::~ProcessDialog() { timer_->stop(); }

bool ProcessDialog::isCounting() const { return timer_->isActive(); }

QString ProcessDialog::progressText() const {
    // A value outside 0 to 1, NaN included, is shown as 0. The percent is rounded down, so 100
    // appears only when everything is synced: 2 of 3 orders give 66 %, and 999 of 1000 give 99 %.
    const double shown = progress_ >= 0 && progress_ <= 1 ? progress_ : 0;
    return QString::number(int(std::floor(shown * 100))) + QStringLiteral(" %");
}

void ProcessDialog::tick() { count(); }

// One round of counting, started by the timer without waiting for the previous round. A count that
// takes longer than a second can thus overlap the next one, which is why proceeded_ is tested
// after the await.
QCoro::Task<void> ProcessDialog::count() {
    QPointer<ProcessDialog> self(this);
    sale::OrderSyncCounts counts;
    try {
        auto counting = bloc_.getOrderSyncCounts();
        counts = co_await std::move(counting);
    } catch (...) {
        // A failed count leaves the last shown numbers in place and the timer running.
        co_return;  // the next tick counts again
    }
    // Checked after the await because the widget may have been deleted, hidden, or already
    // finished by an overlapping round. Without the proceeded_ test a late round could call
    // proceed_ twice.
    if (!self || proceeded_ || !isVisible()) co_return;
    const int total = counts.synced + counts.needsAttention + counts.beingSent;
    failed_ = counts.needsAttention;
    pending_ = counts.beingSent;
    // With no orders at all the progress is 1, which also avoids dividing zero by zero. Orders
    // needing attention count in the total: 7 synced, 1 needing attention and 2 being sent give
    // 0.7.
    progress_ = total == 0 ? 1.0 : double(counts.synced) / double(total);
    refresh();
    // Both counts must be zero. Orders needing attention hold the exit back even when nothing is
    // being sent, and the timer goes on, so once they are resolved the exit proceeds by itself.
    if (counts.beingSent == 0 && counts.needsAttention == 0) {
        timer_->stop();
        proceeded_ = true;
        if (proceed_) proceed_();
    }
}

void ProcessDialog::refresh() {
    // Errors are shown only when sending has ended. With 2 failed and 1 pending the progress page
    // stays; with 2 failed and 0 pending the error page replaces it, and new pending orders bring
    // the progress back.
    const bool showErrors = pending_ == 0 && failed_ > 0;
    if (showErrors) {
        // ErrorSyncDialog gets its number once, in the constructor, so a changed count needs a new
        // page. The number is kept in a property so that an unchanged count does not rebuild the
        // page each second.
        if (errors_ && errors_->property("failed").toInt() != failed_) {
            stack_->removeWidget(errors_);
            errors_->deleteLater();
            errors_ = nullptr;
        }
        if (!errors_) {
            errors_ = new ErrorSyncDialog(goToErrors_, failed_, onClose_, this);
            errors_->setProperty("failed", failed_);
            stack_->addWidget(errors_);
        }
        stack_->setCurrentWidget(errors_);
        return;
    }
    const double shown = progress_ >= 0 && progress_ <= 1 ? progress_ : 0;
    bar_->setValue(int(std::round(shown * 1000)));
    percent_->setText(progressText());
    stack_->setCurrentWidget(progressView_);
}

// ---- leaving the shift ----

ExitCashboxAlertDialog::ExitCashboxAlertDialog(sale::SaleBloc& bloc, GoToErrors goToErrors, ConnectivityView connectivity, QStringList openCheques,
                                               QWidget* parent)
    : QDialog(parent), bloc_(bloc), goToErrors_(std::move(goToErrors)), connectivity_(std::move(connectivity)) {
    // Builds the confirmation and offline pages at once, while the counting page is made on demand
    // in rebuild(), because its timer starts with it. The bloc is held by reference and must
    // outlive the dialog.
    setObjectName(QStringLiteral("exitCashboxDialog"));
    setFixedWidth(768);
    stack_ = new QStackedLayout(this);

    confirmation_ = new QWidget(this);
    auto* column = noticeColumn(confirmation_, AppIcons::question(parts::kAccent, 48), QStringLiteral("EXIT_CASHBOX_TITLE"), [this] { reject(); });
    column->addWidget(parts::text(tovix::tr(QStringLiteral("EXIT_CASHBOX_DESCRIPTION")), 16, false, parts::kGreyText, confirmation_));
    // The shift's screen starts afresh once it is left: what it still holds unpaid is named first.
    openCheques_ = parts::text(trArg(QStringLiteral("EXIT_CASHBOX_OPEN_CHEQUES"), QStringLiteral("cheques"), openCheques.join(QStringLiteral(", "))), 16,
                               true, parts::kError, confirmation_);
    openCheques_->setObjectName(QStringLiteral("exitOpenCheques"));
    openCheques_->setVisible(!openCheques.isEmpty());
    column->addWidget(openCheques_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    buttons->addStretch();
    cancel_ = parts::button(tovix::tr(QStringLiteral("EXIT_CASHBOX_CANCEL")), QColor(0xF9, 0xF9, 0xF9), parts::kAccent, 240, confirmation_);
    cancel_->setObjectName(QStringLiteral("exitCancel"));
    confirm_ = parts::button(tovix::tr(QStringLiteral("EXIT_CASHBOX_CONFIRM")), parts::kError, Qt::white, 240, confirmation_);
    confirm_->setWaitText(tovix::tr(QStringLiteral("CASHBOX_WAIT_EXIT")));
    confirm_->setObjectName(QStringLiteral("exitConfirm"));
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    buttons->addStretch();
    column->addLayout(buttons);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QAbstractButton::clicked, this, &ExitCashboxAlertDialog::confirm);
    stack_->addWidget(confirmation_);

    noInternet_ = new NoInternetDialog([this] { reject(); }, this);
    stack_->addWidget(noInternet_);

    // Without an isOnline function the dialog counts as online. The starting value is read here
    // because onChange is relied on only for later changes.
    offline_ = connectivity_.isOnline ? !connectivity_.isOnline() : false;
    if (connectivity_.onChange) {
        // The callback lives in the connectivity source, outside this dialog, so it holds a
        // QPointer and not this. The destructor cancels the subscription as well.
        QPointer<ExitCashboxAlertDialog> self(this);
        connectivitySub_ = connectivity_.onChange([self](bool online) {
            if (!self) return;
            self->offline_ = !online;
            self->rebuild();
        });
    }
    rebuild();
}

ExitCashboxAlertDialog::~ExitCashboxAlertDialog() {
    connectivitySub_.cancel();
    exitSub_.cancel();
}

// Worked out from the page on screen rather than from offline_ and processing_, so it cannot
// disagree with what the user sees.
ExitCashboxAlertDialog::View ExitCashboxAlertDialog::view() const {
    if (stack_->currentWidget() == noInternet_) return View::noInternet;
    if (process_ && stack_->currentWidget() == process_) return View::processing;
    return View::confirmation;
}

// Picks the page from two flags, in order: offline first, then processing, then confirmation.
// Whoever changes offline_ or processing_ must call this afterwards.
void ExitCashboxAlertDialog::rebuild() {
    // processing_ is left set here, so when the connection returns the dialog goes straight back
    // to counting and does not ask for confirmation again.
    if (offline_) {
        // The count stops with the progress view; a new one starts when the connection returns.
        if (process_) {
            stack_->removeWidget(process_);
            process_->deleteLater();
            process_ = nullptr;
        }
        stack_->setCurrentWidget(noInternet_);
        return;
    }
    if (processing_) {
        if (!process_) {
            QPointer<ExitCashboxAlertDialog> self(this);
            // The dialog is rejected before the error list opens, so the list does not appear
            // behind a modal window. The callback is copied into the lambda and can still be
            // called if the dialog is gone by then.
            auto goToErrors = [self, open = goToErrors_] {
                if (self) self->reject();
                if (open) open();
            };
            process_ = new ProcessDialog(
                bloc_, goToErrors, [this] { exitCashbox(); }, [this] { reject(); }, this);
            stack_->addWidget(process_);
        }
        stack_->setCurrentWidget(process_);
        return;
    }
    stack_->setCurrentWidget(confirmation_);
}

void ExitCashboxAlertDialog::confirm() { onConfirm(); }

// Counts first and exits only if nothing is unsent. Two quick clicks may start two counts, but
// exitCashbox() lets just one exit event through.
QCoro::Task<void> ExitCashboxAlertDialog::onConfirm() {
    if (exitSent_) co_return;
    QPointer<ExitCashboxAlertDialog> self(this);
    sale::OrderSyncCounts counts;
    try {
        auto counting = bloc_.getOrderSyncCounts();
        counts = co_await std::move(counting);
    } catch (...) {
        // The dialog stays open after a failed count, so the user can press confirm again.
        if (self) AppFlashBar::show(self, tovix::tr(QStringLiteral("SOMETHING_WENT_WRONG")), FlashBarType::error);
        co_return;
    }
    if (!self || !isVisible()) co_return;
    if (counts.beingSent > 0 || counts.needsAttention > 0) {
        // If the connection was lost during the count, rebuild() shows the offline page, and the
        // counting starts once it is back.
        processing_ = true;
        rebuild();
        co_return;
    }
    exitCashbox();
}

// Reached from onConfirm() or from ProcessDialog when its counts fall to zero. exitSent_ is never
// cleared: the exit is sent once per dialog, and a refusal closes the dialog, so another try needs
// a new one.
void ExitCashboxAlertDialog::exitCashbox() {
    if (!isVisible() || exitSent_) return;
    exitSent_ = true;
    const auto& s = bloc_.state();
    const std::optional<QString> historyId = s.cashBoxStatus ? s.cashBoxStatus->history.id : std::nullopt;
    confirm_->setLoading(true);
    // The success notice waits for the server's answer: a refused exit shows its error instead.
    QPointer<ExitCashboxAlertDialog> self(this);
    // Subscribed before the event is added, so an outcome that comes at once is not missed.
    exitSub_ = bloc_.onExitOutcome([self](const sale::ExitOutcome& outcome) {
        if (!self) return;
        // One outcome is enough; the subscription ends before the dialog closes, so a later
        // outcome cannot close it again.
        self->exitSub_.cancel();
        if (outcome.ok) {
            AppFlashBar::show(flashContext(self), tovix::tr(QStringLiteral("EXIT_CASHBOX_SUCCESS")), FlashBarType::success);
            // Must be set before accept(), since readExited() gives true only when both the code
            // and this flag agree.
            self->exited_ = true;
            self->accept();
        } else {
            AppFlashBar::show(flashContext(self), outcome.errorMessage, FlashBarType::error);
            self->reject();
        }
    });
    bloc_.add(sale::ExitCashboxShift{s.user.currentCashboxId, historyId});
}

// Resolves to true after a confirmed exit and to nullopt for a cancel, a refused exit or a move to
// the error list. The bloc is taken by reference and has to live until the answer arrives.
QCoro::Task<std::optional<bool>> ExitCashboxAlertDialog::open(QWidget* parent, sale::SaleBloc& bloc, GoToErrors goToErrors,
                                                              ConnectivityView connectivity, QStringList openCheques) {
    auto* dialog = new ExitCashboxAlertDialog(bloc, std::move(goToErrors), std::move(connectivity), std::move(openCheques));
    auto waiting = parts::awaitAnswer<ExitCashboxAlertDialog, std::optional<bool>>(parent, dialog, &readExited);
    auto out = co_await std::move(waiting);
    co_return out;
}

}  // namespace tovix::new_sale
