/*
 * Implements the pages that take the left column beside the cart, namely client search, cheque
 * discount, action menu and sale note, along with the confirmation and notice dialogs. The pages
 * get their data through render() or open() and report the user's choices through the callbacks
 * they were built with; the client page also sends its search events straight to the controller.
 * Programmatic updates and typing meet in the same fields, so several methods compare with the
 * last rendered values before they touch a widget. The dialogs are coroutines that resume their
 * caller once the dialog is answered.
 */
#include "features/grocery_sale/presentation/page/grocery_parts.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/fields/grocery_search_field.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/grocery_sale/domain/number_field.h"
#include "features/grocery_sale/presentation/page/grocery_customer_card.h"
#include "features/printer_settings/equipment_settings_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovix::grocery {

namespace {

const QColor kSideAccent{0x1F, 0x78, 0xFF};
const QColor kSideRed{0xEB, 0x57, 0x57};

// The colour is pasted into a style sheet, so it must be in a form that style sheets accept, such
// as #6F6F6F.
QLabel* sideText(const QString& t, int px, bool bold, QWidget* parent, const QString& color = QStringLiteral("#333333")) {
    auto* l = new QLabel(t, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:%2;color:%3;").arg(px).arg(bold ? 600 : 400).arg(color));
    return l;
}

// A question dialog that Enter confirms from the main keys or the numeric pad. The strong focus
// policy lets the sheet itself hold the focus and so receive the key; other keys keep the base
// dialog's handling.
class GroceryConfirmSheet : public CommonAlertDialog {
public:
    GroceryConfirmSheet(const QString& title, const QString& description, const QString& cancel, const QString& confirm, QWidget* parent)
        : CommonAlertDialog(
              QStringLiteral("question"), title, description, [](QDialog& d) { d.accept(); }, cancel, confirm, parent) {
        setObjectName(QStringLiteral("groceryConfirmSheet"));
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            accept();
            return;
        }
        CommonAlertDialog::keyPressEvent(e);
    }
};

// Takes translation keys, not finished texts, and translates them here. The strings are passed by
// value because a coroutine keeps its parameters in its own frame, whereas references could
// outlive the caller's temporaries across the wait.
QCoro::Task<bool> confirmSheet(QWidget* parent, QString title, QString description, QString cancel, QString confirm) {
    auto* sheet = new GroceryConfirmSheet(tovix::tr(title), tovix::tr(description), tovix::tr(cancel), tovix::tr(confirm), parent);
    auto waiting = showKitDialog(parent, sheet);
    const bool confirmed = co_await std::move(waiting);
    co_return confirmed;
}

}  // namespace

// A round button on the left, then a title over a subtitle; the subtitle label is returned.
QLabel* groceryPageHeader(QVBoxLayout* root, QWidget* parent, const AppIcon& icon, const QString& name, const QString& title,
                          const QString& subtitle, std::function<void()> onButton) {
    auto* row = new QHBoxLayout;
    auto* button = new CircularButton(icon, parent);
    button->setObjectName(name);
    button->setFixedSize(56, 56);
    QObject::connect(button, &QAbstractButton::clicked, parent, [onButton] {
        if (onButton) onButton();
    });
    row->addWidget(button);
    auto* texts = new QVBoxLayout;
    texts->addWidget(sideText(title, 20, true, parent));
    auto* sub = sideText(subtitle, 14, false, parent, QStringLiteral("#6F6F6F"));
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    root->addLayout(row);
    return sub;
}

// Yields true only when the user confirms; the caller does the deletion itself.
QCoro::Task<bool> deleteItemFromGroceryCartSheet(QWidget* parent) {
    return confirmSheet(parent, QStringLiteral("GROCERY_DELETE_ITEM_TITLE"), QStringLiteral("GROCERY_DELETE_ITEM_DESCRIPTION"),
                        QStringLiteral("EXIT_CASHBOX_CANCEL"), QStringLiteral("APPLICATIONS_DELETE_CONFIRM"));
}

QCoro::Task<bool> showClearGroceryCardSheet(QWidget* parent) {
    return confirmSheet(parent, QStringLiteral("GROCERY_CLEAR_CART_TITLE"), QStringLiteral("GROCERY_CLEAR_CART_DESCRIPTION"),
                        QStringLiteral("NO_CANCEL"), QStringLiteral("GROCERY_CLEAR_CART_CONFIRM"));
}

QCoro::Task<void> showScaleDisconnectedDialog(QWidget* parent) {
    // The notice receives the translation keys themselves, unlike the confirmation sheet above,
    // which is given translated texts. There is no answer to return, so the caller simply resumes
    // when the dialog is done.
    auto* dialog = new NoticeDialog(QStringLiteral("SCALES_DISCONNECTED_DIALOG_TITLE"), QStringLiteral("SCALES_DISCONNECTED_DIALOG_DESCRIPTION"),
                                    QStringLiteral("SCALES_GOT_IT"), parent);
    dialog->setObjectName(QStringLiteral("scaleDisconnectedDialog"));
    auto waiting = showKitDialog(parent, dialog);
    co_await std::move(waiting);
}

// ---- client section ----

GroceryClientSection::GroceryClientSection(GrocceryBloc& bloc, QString currency, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), bloc_(bloc), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("groceryClientSection"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(16);
    groceryPageHeader(root, this, AppIcons::close(kSideAccent), QStringLiteral("groceryClientClose"), tovix::tr(QStringLiteral("GROCERY_ADD_CLIENT_TITLE")),
                      tovix::tr(QStringLiteral("GROCERY_ADD_CLIENT_SUBTITLE")), [this] { callbacks_.close(); });
    auto* row = new QHBoxLayout;
    auto* queryField = groceryField(QStringLiteral("groceryClientField"), tovix::tr(QStringLiteral("GROCERY_CLIENT_SEARCH_HINT")), this);
    queryField->setPrefixIcon(AppIcons::search(QColor(0x82, 0x82, 0x82), 20));
    queryField->setAutofocus(true);
    query_ = queryField->input();
    row->addWidget(queryField, 1);
    clear_ = new CircularButton(AppIcons::close(kSideRed), this);
    clear_->setObjectName(QStringLiteral("groceryClientClear"));
    clear_->setFixedSize(56, 56);
    add_ = new CircularButton(AppIcons::plus(kSideAccent), this);
    add_->setObjectName(QStringLiteral("groceryClientAdd"));
    add_->setFixedSize(56, 56);
    row->addWidget(clear_);
    row->addWidget(add_);
    root->addLayout(row);

    model_ = new CustomersModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("groceryClientList"));
    list_->setModel(model_);
    // The delegate reads the query through a function each time it needs it, not from a copy, so
    // repainting the list is enough to mark the cards with newly typed text.
    list_->setItemDelegate(new GroceryCustomerCardDelegate(
        currency, [this] { return query_->text(); }, list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view measures one card and uses that size for all rows, so the delegate must give every
    // customer the same height whatever its texts.
    list_->setUniformItemSizes(true);
    root->addWidget(list_, 1);
    loader_ = new MainLoader(this);
    loader_->hide();
    root->addWidget(loader_, 1);
    notice_ = sideText({}, 16, false, this, QStringLiteral("#6F6F6F"));
    notice_->setAlignment(Qt::AlignCenter);
    root->addWidget(notice_, 1);
    prompt_ = new CustomButton(QStringLiteral("+ ") + tovix::tr(QStringLiteral("GROCERY_CREATE_CLIENT")), QColor(0xF5, 0xF5, 0xF5), kSideAccent, this);
    prompt_->setObjectName(QStringLiteral("groceryCreateClient"));
    prompt_->setFixedSize(320, 64);
    root->addWidget(prompt_, 0, Qt::AlignHCenter);
    root->addStretch();

    // Runs for typing, for the clear button and for text set from code alike, so each of these
    // starts a search, and emptying the field sends an empty query.
    connect(query_, &QLineEdit::textChanged, this, [this](const QString& text) {
        bloc_.add(SearchGroceryClientEvent{text});
        // The rows shown mark the new text until its results come.
        list_->viewport()->update();
        clear_->setVisible(!text.isEmpty());
        add_->setVisible(!text.isEmpty());
    });
    // Enter on a query: one match is taken at once. Down moves into the list, Enter there picks.
    connect(query_, &QLineEdit::returnPressed, this, [this] { bloc_.add(SubmitGroceryClientSearchEvent{query_->text()}); });
    connect(clear_, &QAbstractButton::clicked, this, [this] { query_->clear(); });
    // Both the plus button and the large prompt hand over the typed text as the start of the new
    // customer. The prompt shows only while the query is empty, so from there the text is normally
    // blank.
    connect(add_, &QAbstractButton::clicked, this, [this] { callbacks_.registerCustomer(query_->text()); });
    connect(prompt_, &QAbstractButton::clicked, this, [this] { callbacks_.registerCustomer(query_->text()); });
    connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex& i) {
        if (i.isValid()) callbacks_.select(model_->customer(i.row()));
    });
    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) callbacks_.select(model_->customer(i.row()));
    });
    // No textChanged signal has come yet for the empty field, so the two buttons are put in their
    // empty-query state by hand.
    clear_->hide();
    add_->hide();
    // Both widgets are filtered here because the arrow and Enter keys must be caught before the
    // field or the list handles them itself.
    query_->installEventFilter(this);
    list_->installEventFilter(this);
}

// Carries the keyboard between the query and the list. Returning true consumes the key, so the
// widget does not act on it a second time; everything not handled here goes on to the default
// filter.
bool GroceryClientSection::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Down leaves the field only when there is a visible row to land on; while the loader or the
    // notice is shown the key stays with the field.
    if (watched == query_ && key->key() == Qt::Key_Down && list_->isVisible() && model_->rowCount() > 0) {
        list_->setFocus(Qt::TabFocusReason);
        list_->setCurrentIndex(model_->index(0, 0));
        return true;
    }
    // Enter is consumed even with no current row. Because the list never sees the key, it does not
    // also emit its activated signal, and the customer is selected once.
    if (watched == list_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        if (list_->currentIndex().isValid()) callbacks_.select(model_->customer(list_->currentIndex().row()));
        return true;
    }
    // A row of -1, meaning no current row, counts as the top too, so Up cannot leave the focus
    // stuck in the list.
    if (watched == list_ && key->key() == Qt::Key_Up && list_->currentIndex().row() <= 0) {
        // Up from the first customer goes back to the query.
        query_->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Shows one of four views. While searching, the loader stands alone; with results, the list. With
// no results the notice appears: for an empty query it is the hint with the create button, for a
// typed one the message that nothing was found.
void GroceryClientSection::render(const GrocceryState& s) {
    model_->setCustomers(s.clientSearchResults);
    const bool busy = s.clientSearchStatus == SubmissionStatus::inProgress;
    const bool none = s.clientSearchResults.isEmpty();
    const bool emptyQuery = query_->text().isEmpty();
    list_->setVisible(!busy && !none);
    prompt_->setVisible(!busy && none && emptyQuery);
    loader_->setVisible(busy);
    notice_->setVisible(!busy && none);
    notice_->setText(!emptyQuery ? tovix::tr(QStringLiteral("GROCERY_SEARCH_NOTHING_FOUND")) + QStringLiteral("\n") +
                                       tovix::tr(QStringLiteral("GROCERY_SEARCH_TRY_OTHER_VALUES"))
                                 : tovix::tr(QStringLiteral("GROCERY_CREATE_CLIENT_HINT")));
    // The state can carry the same submitted client through many renders, so it is selected only
    // when it differs from the one seen last. A client A selects once, further states with A do
    // nothing, and a state without a client in between lets A be selected again.
    if (s.submittedClient && s.submittedClient != lastSubmitted_) callbacks_.select(*s.submittedClient);
    lastSubmitted_ = s.submittedClient;
}

// ---- cheque discount ----

GroceryTotalDiscountSection::GroceryTotalDiscountSection(QString currency, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), currency_(std::move(currency)), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("groceryTotalDiscountSection"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(16);
    groceryPageHeader(root, this, AppIcons::close(kSideAccent), QStringLiteral("groceryDiscountClose"),
                      tovix::tr(QStringLiteral("GROCERY_APPLY_DISCOUNT_TITLE")), tovix::tr(QStringLiteral("GROCERY_APPLY_DISCOUNT_SUBTITLE")),
                      [this] { callbacks_.close(); });
    auto* row = new QHBoxLayout;
    auto* discountField = groceryField(QStringLiteral("groceryChequeDiscountField"), tovix::tr(QStringLiteral("GROCERY_MANUAL_DISCOUNT_HINT")), this);
    discountField->setKeyboardType(GrocerySearchField::KeyboardType::decimal);
    field_ = discountField->input();
    row->addWidget(discountField, 1);
    clear_ = new CircularButton(AppIcons::close(kSideRed), this);
    clear_->setObjectName(QStringLiteral("groceryChequeDiscountClear"));
    clear_->setFixedSize(56, 56);
    row->addWidget(clear_);
    typeSwitch_ = new CustomSwitch(QStringLiteral("%"), currency_, this);
    typeSwitch_->setObjectName(QStringLiteral("groceryChequeDiscountType"));
    typeSwitch_->setFixedWidth(128);
    row->addWidget(typeSwitch_);
    root->addLayout(row);
    chips_ = new QWidget(this);
    chipsLayout_ = new QHBoxLayout(chips_);
    chipsLayout_->setContentsMargins(0, 0, 0, 0);
    chipsLayout_->setSpacing(8);
    root->addWidget(chips_);
    applyButton_ = new CustomButton(tovix::tr(QStringLiteral("APPLY")), kSideAccent, Qt::white, this);
    applyButton_->setObjectName(QStringLiteral("groceryChequeDiscountApply"));
    applyButton_->setFixedHeight(64);
    root->addWidget(applyButton_);
    root->addStretch();

    // The writing_ flag marks changes made by write(), which must not be normalised again. The
    // buttons are updated in both cases, so they also follow a value that comes from the cheque.
    connect(field_, &QLineEdit::textChanged, this, [this] {
        if (!writing_) normalise();
        clear_->setVisible(!field_->text().isEmpty());
        applyButton_->setVisible(!field_->text().isEmpty());
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { apply(); });
    // The switch only reports the tap; setType() then moves it, so its position is derived from
    // type_.
    connect(typeSwitch_, &CustomSwitch::tapped, this, [this] {
        setType(type_ == DiscountType::amount ? DiscountType::percent : DiscountType::amount);
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] { clear(); });
    connect(applyButton_, &QAbstractButton::clicked, this, [this] { apply(); });
    clear_->hide();
    applyButton_->hide();
}

// Changes the unit without touching the typed number. The chips are rebuilt because their labels
// and values depend on the unit.
void GroceryTotalDiscountSection::setType(DiscountType type) {
    type_ = type;
    typeSwitch_->setSecondSelected(type_ == DiscountType::amount);
    rebuildChips();
}

// Puts text in the field from code, past the normalising step. The flag must be set before
// setText(), which emits textChanged synchronously, and dropped afterwards so that the next
// keystroke is checked again.
void GroceryTotalDiscountSection::write(const QString& text) {
    writing_ = true;
    field_->setText(text);
    field_->setCursorPosition(int(text.size()));
    writing_ = false;
}

// Cleans the text after each edit and holds the number under the limit of the current unit. For
// example "1,2,5" becomes "1.2.5" and then "1.25", since the second point is dropped.
void GroceryTotalDiscountSection::normalise() {
    QString text = field_->text();
    // Digits and one point only; a comma keys the point.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    QString kept;
    for (const QChar c : text) {
        if (c.isDigit() || (c == QLatin1Char('.') && !kept.contains(QLatin1Char('.')))) kept += c;
    }
    const double v = NumberField::toNum(kept);
    const bool overHundred = type_ == DiscountType::percent && v > 100;
    // Cut to 100 with the message every discount field of the till gives, once until the
    // number comes back under the limit.
    if (overHundred && !warnedOverHundred_ && callbacks_.error) callbacks_.error(QStringLiteral("GROCERY_DISCOUNT_MAX_PERCENT"));
    // Stays set while the entry is over the limit: 150 gives the message and becomes 100, and a
    // further digit makes 1005, which is cut again without a message. An accepted value such as 10
    // resets it.
    warnedOverHundred_ = overHundred;
    if (overHundred) {
        kept = QStringLiteral("100");
    } else if (type_ == DiscountType::amount && v > total_) {
        // An amount over the cheque's total is lowered to that total without a message: with a
        // total of 500, typing 700 leaves 500.
        kept = formatNumber(total_);
    }
    // Text that needed no change is left alone, so the caret stays where the user is editing
    // instead of jumping to the end.
    if (kept != field_->text()) write(kept);
}

// Brings the page in line with the cheque without wiping what is being typed. The field is
// rewritten only on the first render, on a changed type or value, or on a new notice number. With
// a cheque discount of 10 and 25 typed, a state that changes nothing leaves 25; a new notice puts
// 10 back.
void GroceryTotalDiscountSection::render(double totalBefore, DiscountType chequeType, double chequeValue, QList<double> presets,
                                         std::optional<int> notice) {
    const bool first = !rendered_;
    const bool noticeChanged = notice && notice != notice_;
    const bool valueChanged = chequeValue != chequeValue_;
    const DiscountType previousType = chequeType_;
    // Stored before any chips are rebuilt, as their values in the amount unit are computed from
    // it.
    total_ = totalBefore;
    if (presets != presets_) {
        presets_ = std::move(presets);
        rebuildChips();
    }
    // The unit follows the cheque only when the cheque's own type changes, so a switch the user
    // has just tapped is not turned back by the next unrelated state.
    if (chequeType != DiscountType::none && (first || chequeType != previousType)) setType(chequeType);
    if (chequeType != DiscountType::none && (first || valueChanged || noticeChanged)) {
        // Numbers are compared, not texts, so an entry that already means the same value keeps its
        // form and its caret.
        if (NumberField::toNum(field_->text()) != chequeValue) write(formatNumber(chequeValue));
    } else if (chequeType == DiscountType::none && (previousType != DiscountType::none || noticeChanged) && !field_->text().isEmpty()) {
        write(QString());
    }
    // Remembered only now, because the comparisons above need the values of the previous render.
    chequeType_ = chequeType;
    chequeValue_ = chequeValue;
    notice_ = notice;
    rendered_ = true;
    // Rebuilt on every render, since the total may have changed while the presets stayed equal.
    rebuildChips();
}

void GroceryTotalDiscountSection::rebuildChips() {
    // takeAt() hands over the layout item, which is deleted here, but not its widget. The widget
    // is hidden at once and deleted later, so old chips do not show beside the new ones and a chip
    // whose click is still being handled stays alive.
    while (auto* item = chipsLayout_->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (double v : presets_) {
        const bool amount = type_ == DiscountType::amount;
        const double value = amount ? total_ - total_ * v / 100 : v;
        const QString label = amount ? formatNumber(value) + QLatin1Char(' ') + currency_ : formatNumber(v) + QStringLiteral("%");
        auto* chip = new CustomButton(label, QColor(0xF5, 0xF5, 0xF5), kSideAccent, chips_);
        chip->setFixedHeight(48);
        // The chips share the row and narrow with the column (cut with an ellipsis, whole on
        // hover) rather than holding the screen wider than a small window.
        chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        chip->setMinimumWidth(72);
        chip->setToolTip(label);
        chipsLayout_->addWidget(chip, 1);
        // setText() is used instead of write(), so a preset passes the same limits as typing. It
        // only fills the field; the discount still has to be applied.
        connect(chip, &QAbstractButton::clicked, this, [this, value] { field_->setText(formatNumber(value)); });
    }
}

// Checks the limits again although normalise() holds them during typing, because the unit or the
// total can change under a text that stays. An amount of 500 switched to percent is still 500
// here, and is refused with a message instead of being sent.
void GroceryTotalDiscountSection::apply() {
    const double v = NumberField::toNum(field_->text());
    if (type_ == DiscountType::percent && v > 100) {
        callbacks_.error(QStringLiteral("GROCERY_DISCOUNT_OVER_100_PERCENT"));
        return;
    }
    if (type_ == DiscountType::amount && v > total_) {
        callbacks_.error(QStringLiteral("GROCERY_DISCOUNT_OVER_CHEQUE_TOTAL"));
        return;
    }
    callbacks_.apply(type_, v);
}

// write() skips normalising, so emptying the field raises no limit message.
void GroceryTotalDiscountSection::clear() {
    write(QString());
    clear_->hide();
    applyButton_->hide();
    // Only a cheque that has a discount gets its removal; otherwise only the field empties.
    if (chequeType_ != DiscountType::none) callbacks_.apply(DiscountType::none, 0);
}

// ---- action menu ----

GroceryActionMenuPage::GroceryActionMenuPage(Callbacks callbacks, Settings settings, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("groceryActionMenu"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(16);
    subtitle_ = groceryPageHeader(root, this, AppIcons::close(kSideAccent), QStringLiteral("groceryMenuClose"), tovix::tr(QStringLiteral("ACTION_MENU")),
                                  QString(), [this] { callbacks_.close(); });
    subtitle_->setStyleSheet(QStringLiteral("font-size:14px;color:#1F78FF;"));
    // Everything under the header scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);
    auto separator = [content, column] {
        auto* line = new QFrame(content);
        line->setFixedHeight(2);
        line->setStyleSheet(QStringLiteral("border-top:2px dotted #E0E0E0;"));
        column->addWidget(line);
    };
    // A grey tile 200 high: the icon (or the switch) at the top left, the label at the bottom left,
    // wrapping onto more lines where the column is narrow.
    auto tile = [this, content](QGridLayout* grid, const QString& name, const QString& label, const AppIcon& icon, std::function<void()> action,
                                int c, ToggleSwitch** toggle = nullptr, QLabel** text = nullptr) {
        auto* inner = new QWidget;
        auto* v = new QVBoxLayout(inner);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        if (toggle) {
            *toggle = new ToggleSwitch(false, inner);
            (*toggle)->setAttribute(Qt::WA_TransparentForMouseEvents);
            (*toggle)->setFixedSize((*toggle)->sizeHint());
            v->addWidget(*toggle, 0, Qt::AlignLeft | Qt::AlignTop);
        } else {
            auto* mark = new QLabel(inner);
            mark->setPixmap(icon.pixmap(QSizeF(28, 28), mark->devicePixelRatioF()));
            v->addWidget(mark, 0, Qt::AlignLeft | Qt::AlignTop);
        }
        v->addStretch(1);
        auto* caption = new QLabel(label, inner);
        caption->setObjectName(QStringLiteral("groceryMenuTileLabel"));
        caption->setWordWrap(true);
        caption->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;color:#333333;"));
        v->addWidget(caption);
        // Gives the caption back to callers that change it later, as the note tile does.
        if (text) *text = caption;
        auto* b = new WidgetButton(inner, content);
        b->setObjectName(name);
        b->setFill(QColor(0xF5, 0xF5, 0xF5));
        b->setRadius(16);
        b->setPadding(16);
        b->setFixedHeight(200);
        // The column's width decides, not the label's.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        grid->addWidget(b, 0, c);
        connect(b, &QAbstractButton::clicked, this, [action] {
            if (action) action();
        });
        return b;
    };
    auto row = [content, column] {
        auto* holder = new QWidget(content);
        auto* grid = new QGridLayout(holder);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(8);
        column->addWidget(holder);
        return grid;
    };
    separator();
    auto* firstGrid = row();
    const QColor ink(0x33, 0x33, 0x33);
    wholesale_ = tile(
        firstGrid, QStringLiteral("groceryMenuWholesale"), tovix::tr(QStringLiteral("ACTION_WHOLESALE_PRICES")), AppIcons::percentage(ink),
        [this] { callbacks_.toggleWholesale(); }, 0, &wholesaleSwitch_);
    tile(
        firstGrid, QStringLiteral("groceryMenuPostpone"), tovix::tr(QStringLiteral("ACTION_POSTPONE_SALE")), AppIcons::sandWatch(),
        [this] { callbacks_.park(); }, 1);
    tile(
        firstGrid, QStringLiteral("groceryMenuNote"), tovix::tr(QStringLiteral("ACTION_MAKE_NOTE")), AppIcons::noteFilled(),
        [this] { callbacks_.openNotes(); }, 2, nullptr, &noteLabel_);
    separator();
    auto* secondGrid = row();
    tile(
        secondGrid, QStringLiteral("groceryMenuReturns"), tovix::tr(QStringLiteral("ACTION_RETURNS_EXCHANGES")), AppIcons::exchange(),
        [this] { callbacks_.returns(); }, 0);
    tile(
        secondGrid, QStringLiteral("groceryMenuParked"), tovix::tr(QStringLiteral("ACTION_DRAFTS_POSTPONED")), AppIcons::time(),
        [this] { callbacks_.parked(); }, 1);
    auto* thirdGrid = row();
    // The grid's parent is the holder made by row(), so hiding it takes both cash box tiles away
    // together. It stays hidden until render() finds finances enabled.
    cashBoxRow_ = thirdGrid->parentWidget();
    cashBoxRow_->setObjectName(QStringLiteral("groceryMenuCashBoxRow"));
    tile(
        thirdGrid, QStringLiteral("groceryMenuChangeCashBox"), tovix::tr(QStringLiteral("ACTION_CHANGE_CASHBOX")), AppIcons::cashBox(ink),
        [this] { callbacks_.changeCashBox(); }, 0);
    tile(
        thirdGrid, QStringLiteral("groceryMenuCloseCashBox"), tovix::tr(QStringLiteral("ACTION_CLOSE_CASHBOX")), AppIcons::openLock(ink),
        [this] { callbacks_.closeCashBox(); }, 1);
    cashBoxRow_->hide();
    separator();
    if (settings_.appSettings) {
        scaleRow_ = new SettingToggleCard(tovix::tr(QStringLiteral("CHECKOUT_SCALES")), tovix::tr(QStringLiteral("CHECKOUT_SCALES_DESCRIPTION")),
                                          settings_.appSettings->state().settings.readScaleWeight, content);
        scaleRow_->setObjectName(QStringLiteral("groceryScaleSettingRow"));
        scaleRow_->setToolTip(tovix::tr(QStringLiteral("CHECKOUT_SCALES_DESCRIPTION")));
        scaleRow_->setSizePolicy(QSizePolicy::Ignored, scaleRow_->sizePolicy().verticalPolicy());
        column->addWidget(scaleRow_);
        connect(scaleRow_, &SettingToggleCard::toggled, this, [this](bool value) {
            // Read anew on every toggle, because the guarded pointer turns null if the settings
            // controller is destroyed while the menu still exists.
            auto* settings = settings_.appSettings.data();
            // Still loading: the switch keeps what is stored.
            if (!settings || settings->state().isLoading) {
                renderScale();
                return;
            }
            settings->setReadScaleWeight(value);
        });
        // A change made elsewhere moves the switch too, and the stored value, not the tap, has the
        // last word.
        connect(settings_.appSettings.data(), &bloc::ControllerBase::stateChanged, this, [this] { renderScale(); });
    }
    if (settings_.printerSettings) {
        printMode_ = new printing::ReceiptPrintModeSetting(settings_.printerSettings, content);
        printMode_->setSizePolicy(QSizePolicy::Ignored, printMode_->sizePolicy().verticalPolicy());
        column->addWidget(printMode_);
    }
    column->addStretch();
}

// Copies the stored setting to the switch, and does nothing when the row was not built or the
// settings controller is gone. This is also how a toggle refused during loading is undone.
void GroceryActionMenuPage::renderScale() {
    if (!scaleRow_ || !settings_.appSettings) return;
    const bool value = settings_.appSettings->state().settings.readScaleWeight;
    if (scaleRow_->value() != value) scaleRow_->setValue(value);
}

void GroceryActionMenuPage::render(const GrocceryState& s, const QString& subtitle) {
    subtitle_->setText(subtitle);
    // There may be no active cheque; the tile then offers to make a note, just as for a cheque
    // whose note is empty.
    const auto* c = s.activeCheque();
    noteLabel_->setText(tovix::tr(c && !c->note.isEmpty() ? QStringLiteral("ACTION_VIEW_NOTE") : QStringLiteral("ACTION_MAKE_NOTE")));
    if (wholesaleSwitch_->value() != s.wholeSaleEnabled) wholesaleSwitch_->setValue(s.wholeSaleEnabled);
    cashBoxRow_->setVisible(s.financesEnabled);
}

// Finds a button by the object name given when it was built, such as "groceryMenuPostpone"; an
// unknown name gives null.
QAbstractButton* GroceryActionMenuPage::button(const QString& name) const { return findChild<QAbstractButton*>(name); }

// ---- notes ----

GrocerySaleNotesPage::GrocerySaleNotesPage(Callbacks callbacks, QWidget* parent) : QWidget(parent), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("groceryNotesPage"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(16);
    subtitle_ = groceryPageHeader(root, this, AppIcons::arrowBack(), QStringLiteral("groceryNotesBack"), tovix::tr(QStringLiteral("GROCERY_NOTE_TITLE")),
                                  QString(), [this] { callbacks_.back(); });
    // Up to five lines; Enter starts a new one.
    auto* noteField = groceryField(QStringLiteral("groceryNoteField"), tovix::tr(QStringLiteral("GROCERY_NOTE_HINT")), this, 5);
    noteField->setHeight(144);
    noteField->setContentPadding(QMargins(16, 12, 16, 12));
    noteField->setTextInputAction(GrocerySearchField::TextInputAction::newline);
    field_ = noteField->textInput();
    root->addWidget(noteField);
    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    auto* clear = new CustomButton(tovix::tr(QStringLiteral("GROCERY_NOTE_CLEAR")), QColor(0xF5, 0xF5, 0xF5), kSideRed, buttons_);
    clear->setObjectName(QStringLiteral("groceryNoteClear"));
    clear->setFixedHeight(64);
    auto* save = new CustomButton(tovix::tr(QStringLiteral("SAVE")), kSideAccent, Qt::white, buttons_);
    save->setObjectName(QStringLiteral("groceryNoteSave"));
    save->setFixedHeight(64);
    row->addWidget(clear);
    row->addWidget(save);
    root->addWidget(buttons_);
    root->addStretch();
    // Every edit re-evaluates the two buttons, which are shown only while the field has text.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { follow(); });
    connect(clear, &QAbstractButton::clicked, this, [this] {
        // Emptying the field hides the buttons through follow() before the callback is told to
        // drop the stored note.
        field_->clear();
        callbacks_.clear();
    });
    connect(save, &QAbstractButton::clicked, this, [this] { callbacks_.save(field_->toPlainText()); });
    buttons_->hide();
}

// Replaces whatever the field held with the given note, so unsaved text from an earlier visit is
// lost. The caret goes to the end, ready to continue the note.
void GrocerySaleNotesPage::open(const QString& note, const QString& subtitle) {
    subtitle_->setText(subtitle);
    field_->setPlainText(note);
    field_->moveCursor(QTextCursor::End);
    follow();
    field_->setFocus();
}

// Works on the end of the text wherever the caret stands: a backspace takes the last character,
// any other key is appended, and "\n" therefore starts a new line. Setting the whole text also
// resets the field's undo history, and the caret has to be moved back to the end.
void GrocerySaleNotesPage::onScreenKey(const QString& key) {
    QString text = field_->toPlainText();
    if (key == QStringLiteral("\b")) {
        if (text.isEmpty()) return;
        text.chop(1);
    } else {
        text += key;
    }
    field_->setPlainText(text);
    field_->moveCursor(QTextCursor::End);
}

// Spaces and line breaks count as text here, so a note made of them alone still shows the buttons.
void GrocerySaleNotesPage::follow() { buttons_->setVisible(!field_->toPlainText().isEmpty()); }

}  // namespace tovix::grocery
