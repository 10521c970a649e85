/*
 * Provides the parts of a payment screen: the grid of offered payment types, the grid of chosen
 * ones with their amounts, the row with the receipt toggle and the buttons, and the keypad. State
 * is pushed in through setInputs and apply, and taps and amounts go out as signals. A typed amount
 * passes from a card's field through resolveAmount to changed, and the grid relays it with its
 * payment type. Cards and keypad meet in the keyboard bloc, where each card registers its field
 * under an id, and in a mark kept on the field that tells whether the next key replaces the
 * amount. Cards unregister as they are destroyed, so the bloc should still be there then.
 */
#include "features/payment/presentation/payment_widgets.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/keyboard/compact_numeric_keypad.h"
#include "core/shared_ui/keyboard/screen_key_input.h"
#include "core/shared_ui/keyboard/screen_keyboard_listener_bloc.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/formatted_line_edit.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovix::payment {

namespace {

// Set on an amount field while its whole amount is marked: the share the page put there, or an
// amount the cashier marked by a click (or by the keys). It outlives the selection itself, which
// a tap on the keypad takes away with the focus for a moment.
constexpr const char* kMarkedAmount = "tovixMarkedAmount";

const QColor kText{0x16, 0x16, 0x16};
const QColor kMuted{0x6F, 0x6F, 0x6F};
const QColor kGrey{0xBD, 0xBD, 0xBD};
const QColor kBorder{0xEA, 0xEA, 0xEA};
const QColor kRed{0xEB, 0x57, 0x57};
const QColor kSoft{0xF5, 0xF5, 0xF5};

// Gives the "#rrggbb" form that style sheets take, so kRed becomes "#eb5757"; transparency is
// dropped.
QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

QLabel* iconLabel(const AppIcon& icon, const QSize& box, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFixedSize(box);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(icon.pixmap(icon.sizeIn(QSizeF(box)), parent ? parent->devicePixelRatioF() : 1.0));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// The first match wins, and a type that none of the tests catches gets the cash icon.
AppIcon paymentIcon(const PaymentTypeEntity& type, const QColor& color) {
    if (isTovixPay(type)) return AppIcons::qrCode(color, 20);
    if (type.id == QLatin1String("giftCard")) return AppIcons::giftCard(color);
    if (isBalance(type)) return AppIcons::profile(color, 20);
    return AppIcons::cash(color);
}

}  // namespace

// ---- payment-type tile ----

PaymentTypeTile::PaymentTypeTile(const PaymentTypeEntity& type, int index, bool showKey, bool disabled, const QString& tooltip,
                                 const QString& currency, QWidget* parent)
    : WidgetButton(nullptr, parent), disabled_(disabled) {
    setObjectName(disabled ? QStringLiteral("paymentTypeTileDisabled") : QStringLiteral("paymentTypeTile"));
    setFixedHeight(kHeight);
    // Off by default, so that a tap leaves the focus in the amount field. PaymentTypesWidget turns
    // Tab focus on for the tiles that need it.
    setFocusPolicy(Qt::NoFocus);
    setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setRadius(12);
    setPadding(8, 0, 12, 0);
    setFill(disabled ? QColor(0xF9, 0xF9, 0xF9) : QColor(Qt::white));
    setBorderColor(kBorder);
    if (!disabled) setHoverColor(QColor(0xF2, 0xF7, 0xFF));
    const QColor ink = disabled ? kGrey : kText;
    const QColor iconInk = disabled ? kGrey : AppIcons::kBrandBlue;

    auto* content = new QWidget;
    // Presses pass through the content to the tile, which is the actual button.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* square = new QLabel(content);
    square->setFixedSize(32, 32);
    square->setAlignment(Qt::AlignCenter);
    square->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(css(disabled ? kSoft : QColor(0xE8, 0xF1, 0xFF))));
    const AppIcon icon = paymentIcon(type, iconInk);
    square->setPixmap(icon.pixmap(icon.sizeIn(QSizeF(20, 20)), devicePixelRatioF()));
    row->addWidget(square);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    auto* name = new QLabel(type.name.value_or(QString()), content);
    name->setObjectName(QStringLiteral("paymentTypeName"));
    name->setEnabled(!disabled);
    name->setStyleSheet(QStringLiteral("color:%1;font-size:14px;font-weight:600;").arg(css(ink)));
    // The name's own width is ignored in the layout, so a long one is cut instead of widening its
    // column and upsetting the three equal ones.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setMinimumWidth(40);
    texts->addWidget(name);
    if (isBalance(type)) {
        auto* balance = new QLabel(formatWithCurrency(type.balance.toDouble(), currency), content);
        balance->setObjectName(QStringLiteral("paymentTypeBalance"));
        balance->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(css(disabled ? kGrey : kMuted)));
        texts->addWidget(balance);
    }
    row->addLayout(texts, 1);
    if (showKey) {
        // Counts from F1: index 2 shows F3. This draws the label and binds no key.
        keyLabel_ = QStringLiteral("F%1").arg(index + 1);
        row->addWidget(new ShortCutContainerWidget(keyLabel_, disabled ? kBorder : QColor(0xCF, 0xCF, 0xCF), disabled ? kGrey : kMuted, content));
    }
    row->addWidget(iconLabel(AppIcons::plus(disabled ? kGrey : AppIcons::kBrandBlue, 20), QSize(20, 20), content));
    setChild(content);
    if (!tooltip.isEmpty()) setToolTip(tooltip);
    // A disabled tile remains an enabled widget that merely looks grey, so its clicks are stopped
    // here.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!disabled_) Q_EMIT tapped();
    });
}

// Return on a focused tile goes through click(), the same way as a tap, so a disabled tile sends
// nothing by key either.
void PaymentTypeTile::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        click();
        return e->accept();
    }
    WidgetButton::keyPressEvent(e);
}

// ---- offered payment types ----

PaymentTypesWidget::PaymentTypesWidget(QWidget* parent) : QWidget(parent) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(8);
    // Equal stretch keeps the columns the same width even when a row is not full; the placing of
    // tiles below counts on three columns.
    for (int c = 0; c < 3; ++c) grid_->setColumnStretch(c, 1);
}

// Rebuilds all tiles whenever an input differs from what is shown.
void PaymentTypesWidget::setInputs(const QList<PaymentTypeEntity>& types, bool fullyPaid, bool showKeyLabels, const PaymentSelection& chosen,
                                   TovixPayAvailability availability, const QString& currency) {
    Inputs inputs{types, fullyPaid, showKeyLabels, chosen, availability, currency};
    // Equal inputs leave the tiles alone, which also spares their focus and hover from being lost
    // on each state change.
    if (shown_ == inputs) return;
    shown_ = std::move(inputs);
    // A tile may be the sender of the tap being handled: it goes once the event is done.
    for (auto* tile : tiles_) {
        tile->hide();
        tile->deleteLater();
    }
    tiles_.clear();
    QList<Qt::FocusPolicy> policies;
    for (int i = 0; i < types.size(); ++i) {
        const auto& type = types[i];
        const bool tovixUnavailable = isTovixPay(type) && availability != TovixPayAvailability::available;
        // A tile is off when nothing is left to pay, when its type is already chosen, or when its
        // service cannot be used. Only the last reason gets a tooltip.
        const bool disabled = fullyPaid || chosen.contains(type.id) || tovixUnavailable;
        // Balance and debt tiles carry no key label, yet they still use up an index: with debt at
        // index 1, the neighbours show F1 and F3 and no tile shows F2.
        const bool showKey = showKeyLabels && type.paymentTypeId != kBalanceId && type.paymentTypeId != kDebtId && !tovixUnavailable;
        const QString tooltip = tovixUnavailable ? tovix::tr(tovixPayAvailabilityKey(availability)) : QString();
        auto* tile = new PaymentTypeTile(type, i, showKey, disabled, tooltip, currency, this);
        // Where no key label chooses a tile, Tab reaches it.
        policies << (!showKeyLabels && !disabled ? Qt::TabFocus : tile->focusPolicy());
        // The type is captured by value, because the loop's reference points into the caller's
        // list, which may be gone when the tile is tapped.
        connect(tile, &PaymentTypeTile::tapped, this, [this, type] { Q_EMIT selected(type); });
        // Fills row by row: index 4 lands in row 1, column 1, both counted from 0.
        grid_->addWidget(tile, i / 3, i % 3);
        tiles_ << tile;
    }
    // New tiles take the place of the ones they replace in the Tab order, right after this holder.
    // Qt orders only widgets that take the keys: all of them do while they are ordered.
    const Qt::FocusPolicy holderPolicy = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    QWidget* before = this;
    for (auto* tile : tiles_) {
        tile->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(before, tile);
        before = tile;
    }
    // The real policies return only after the whole chain is laid. Tiles without Tab focus are
    // then skipped but keep their place in the order.
    for (int i = 0; i < tiles_.size(); ++i) tiles_[i]->setFocusPolicy(policies[i]);
    setFocusPolicy(holderPolicy);
}

// A press in the gaps between tiles ends here and does not travel on to the parent.
void PaymentTypesWidget::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

// ---- chosen payment type ----

SelectedPaymentTypeTile::SelectedPaymentTypeTile(const PaymentTypeEntity& type, double amount, bool refund, bool last, bool withEditDebt,
                                                 ScreenKeyboardListenerBloc* keyboard, const QString& currency, QWidget* parent)
    : QFrame(parent),
      type_(type),
      refund_(refund),
      limit_(type.initialAmount),
      committed_(type.initialAmount),
      currency_(currency),
      keyboard_(keyboard) {
    Q_UNUSED(amount);
    setObjectName(QStringLiteral("selectedPaymentTypeTile"));
    setFixedHeight(kHeight);
    // Names the card in the keyboard bloc: id "7" with payment type "3" gives "payment_7_3".
    // Registering, activating, unregistering and highlighting all use it, so it must not change
    // during the card's life.
    fieldId_ = QStringLiteral("payment_") + type.id.value_or(QString()) + QLatin1Char('_') + type.paymentTypeId.value_or(QString());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 12, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* name = new QLabel(type.name.value_or(QString()), this);
    name->setObjectName(QStringLiteral("selectedPaymentTypeName"));
    name->setStyleSheet(QStringLiteral("color:%1;font-size:14px;font-weight:600;").arg(css(kText)));
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(name, 1);
    if (withEditDebt && isDebt(type)) {
        auto* pencil = new CircularButton(AppIcons::pen(AppIcons::kBrandBlue, 16), this);
        pencil->setObjectName(QStringLiteral("editDebtButton"));
        pencil->setFixedSize(28, 28);
        pencil->setPadding(6);
        pencil->setCursor(Qt::PointingHandCursor);
        pencil->setFocusPolicy(Qt::NoFocus);
        connect(pencil, &QAbstractButton::clicked, this, [this] { Q_EMIT editDebt(); });
        header->addWidget(pencil);
        pencil_ = pencil;
    }
    // A type that does not say whether it can be removed counts as removable; isEditable below is
    // read the same way.
    if (type.isRemovable.value_or(true)) {
        auto* remove = new CircularButton(AppIcons::close(kRed, 12), this);
        remove->setObjectName(QStringLiteral("removePaymentButton"));
        remove->setFixedSize(28, 28);
        remove->setPadding(8);
        remove->setFill(QColor(0xFD, 0xEE, 0xEE));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFocusPolicy(Qt::NoFocus);
        // Sends the amount standing in the field at the click, even one not yet committed.
        connect(remove, &QAbstractButton::clicked, this, [this] { Q_EMIT removed(spacedTextToNumber(field()->text())); });
        header->addWidget(remove);
        remove_ = remove;
    }
    column->addLayout(header);
    column->addStretch(1);

    const bool editable = type.isEditable.value_or(true);
    // Cash may exceed its share, since change can be given, so it gets a fixed ceiling in the
    // formatter. Other types are held to limit_ in validateAndUpdate.
    const std::optional<double> maximum = isCash(type) ? std::optional<double>(999999999999.0) : std::nullopt;
    field_ = new CustomTextField(this);
    field_->setObjectName(QStringLiteral("paymentAmount"));
    field_->setPadding(10, 12);
    auto* input = field_->input();
    input->setValidator(new FormatterValidator(FormatterList{std::make_shared<SumTextInputFormatter>(true, maximum)}, input));
    input->setAlignment(Qt::AlignCenter);
    input->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;color:%1;background:transparent;").arg(css(editable ? kText : kMuted)));
    field_->setReadOnly(!editable);
    // Filled before textChanged is connected, so the starting amount is neither reported nor
    // robbed of its mark. limit_ and committed_ both start from initialAmount and agree with this
    // text.
    input->setText(formatNumber(limit_));
    column->addWidget(field_);
    if (isHiddenBasePaymentTypeId(type.paymentTypeId)) {
        auto* out = new QLabel(Translator::instance().tr(QStringLiteral("MAKE_PAYMENT_OUT_OF_AMOUNT"), {},
                                                         {{QStringLiteral("amount"), formatWithCurrency(limit_, currency_)}}),
                               this);
        out->setObjectName(QStringLiteral("outOfAmount"));
        out->setAlignment(Qt::AlignCenter);
        out->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(css(kMuted)));
        column->addWidget(out);
    }
    column->addStretch(1);

    // replacing_ is set while the card writes the text itself. Any other change ends the mark, but
    // the amount is checked and reported only with the focus in the field, which is why the keypad
    // sets the focus before it writes.
    connect(input, &QLineEdit::textChanged, this, [this] {
        if (replacing_) return;
        setMarked(false);
        if (field()->hasFocus()) validateAndUpdate();
    });
    // The caret placed or the marking changed by the cashier; a field losing the focus loses its
    // selection too, and keeps its mark.
    connect(input, &QLineEdit::selectionChanged, this, [this] {
        if (field()->hasFocus() && !replacing_) setMarked(!field()->text().isEmpty() && field()->selectedText() == field()->text());
    });
    input->installEventFilter(this);
    setMarked(true);
    // Enter only commits the amount (the filter below keeps it from the page and the sheet).
    connect(input, &QLineEdit::editingFinished, this, [this] {
        // The focus may leave for just a moment, as when the keypad is tapped and gives it back.
        // The commit therefore waits 150 ms and is dropped if the field has the focus again;
        // deleting the card cancels the timer.
        QTimer::singleShot(150, this, [this] {
            if (!field()->hasFocus()) commit();
        });
    });
    // Runs from the event loop, once the caller has connected the signals and placed the card. A
    // readyForKeys sent straight from the constructor would reach nobody. The field is registered
    // before it is made active, since the bloc looks it up by id.
    QTimer::singleShot(0, this, [this, editable, last, maximum] {
        if (keyboard_) {
            keyboard_->add(RegisterInputFieldEvent{fieldId_, field(), {std::make_shared<SumTextInputFormatter>(true, maximum)}, std::nullopt, true, editable});
        }
        if (editable && last) {
            field()->setFocus();
            if (keyboard_) keyboard_->add(SetActiveInputFieldEvent{fieldId_});
            // The share the type was given is marked: the first digit typed replaces it.
            field()->selectAll();
            Q_EMIT readyForKeys();
        }
    });
}

// Takes the field out of the registry under the id it was registered with, so that the keypad no
// longer finds a card that is gone.
SelectedPaymentTypeTile::~SelectedPaymentTypeTile() {
    if (keyboard_) keyboard_->add(UnregisterInputFieldEvent{fieldId_});
}

QLineEdit* SelectedPaymentTypeTile::field() const {
    return field_->input();
}

void SelectedPaymentTypeTile::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
}

// The mark sits on the line edit, not in the card, because the keypad reaches the field through
// the bloc and knows nothing of the card.
void SelectedPaymentTypeTile::setMarked(bool marked) {
    field()->setProperty(kMarkedAmount, marked);
}

bool SelectedPaymentTypeTile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true keeps Enter from the line edit, so editingFinished is not raised and the
        // amount is committed at once instead of after the delay.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commit();
            event->accept();
            return true;
        }
    }
    // The press placed the caret; a click that chose nothing of its own marks the whole amount,
    // prefilled or typed, so that digits typed next replace it instead of landing among its own
    // (a change built from "200 500 000 000"). The arrows still move the caret from there.
    if (watched == field() && event->type() == QEvent::MouseButtonRelease && !field()->isReadOnly() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !field()->hasSelectedText()) {
        // selectAll raises selectionChanged, whose handler sets the mark, so a key on the screen
        // keypad replaces the amount just as a typed one does.
        field()->selectAll();
    }
    return QFrame::eventFilter(watched, event);
}

void SelectedPaymentTypeTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(highlighted_ ? AppIcons::kBrandBlue : kBorder, highlighted_ ? 2 : 1));
    p.setBrush(Qt::white);
    // Half the pen's width, 1 for the 2-pixel pen and 0.5 for the 1-pixel one, so that the whole
    // stroke falls inside the widget and is not clipped.
    const double inset = highlighted_ ? 1 : 0.5;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 16, 16);
}

// Turns the field's text into the amount to report; an empty field counts as 0.
double SelectedPaymentTypeTile::resolveAmount(const QString& text) const {
    if (text.trimmed().isEmpty()) return 0;
    const double v = spacedTextToNumber(text);
    // A rounded display of the limit keeps the exact limit.
    if (v == spacedTextToNumber(formatNumber(limit_))) return limit_;
    return v;
}

// Runs on each change typed with the focus. Cash in a sale may go over the limit; anything else,
// and cash in a refund, is cut back to it: with a limit of 50 000, typing 500 001 leaves 50 000.
void SelectedPaymentTypeTile::validateAndUpdate() {
    const double amount = resolveAmount(field()->text());
    if ((!isCash(type_) || refund_) && amount > limit_) {
        const int caret = field()->cursorPosition();
        // Keeps the textChanged handler out while the text is swapped; otherwise it would call
        // this method again from within setText.
        replacing_ = true;
        field()->setText(formatNumber(limit_));
        // The caret stays where it was unless the new text is shorter, in which case it goes to
        // the end.
        field()->setCursorPosition(std::min(caret, int(field()->text().size())));
        replacing_ = false;
        // A refund tells the cashier why the amount changed; in a sale the cut is silent.
        if (refund_) {
            AppFlashBar::show(this,
                              Translator::instance().tr(QStringLiteral("MAKE_PAYMENT_REFUND_LIMIT_EXCEEDED"), {},
                                                        {{QStringLiteral("amount"), formatWithCurrency(std::abs(limit_), currency_)}}),
                              FlashBarType::error, 600);
        }
        // Updated before the signal, so a setAmount or commit that follows from it already sees
        // the new value.
        committed_ = limit_;
        Q_EMIT changed(limit_);
        return;
    }
    if (amount != committed_) {
        committed_ = amount;
        Q_EMIT changed(amount);
    }
}

// Reports the amount if it differs from the last one reported, so Enter followed by leaving the
// field sends it once. The limit is not applied here, because typing has already been through
// validateAndUpdate.
void SelectedPaymentTypeTile::commit() {
    const double amount = resolveAmount(field()->text());
    if (amount != committed_) {
        committed_ = amount;
        Q_EMIT changed(amount);
    }
}

// Takes an amount from outside without emitting changed, so an update does not echo back to its
// sender.
void SelectedPaymentTypeTile::setAmount(double amount) {
    QString plain = QString::number(amount, 'f', 6);
    // Strips trailing zeros and a bare point: "1500.500000" becomes "1500.5" and "1500.000000"
    // becomes "1500".
    plain.remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    // Text that already means this amount is left as typed, caret included. Zero or less is not
    // written either, so a field the cashier has just cleared stays empty.
    if (field()->text() != plain && amount > 0 && spacedTextToNumber(field()->text()) != amount) {
        replacing_ = true;
        field()->setText(formatNumber(amount));
        field()->setCursorPosition(int(field()->text().size()));
        replacing_ = false;
        // Set after the write, since an amount put here from outside should be replaced by the
        // next key, like the first share.
        setMarked(true);
        committed_ = amount;
    }
}

// ---- chosen payment types' grid ----

SelectedPaymentTypesWidget::SelectedPaymentTypesWidget(ScreenKeyboardListenerBloc* keyboard, bool refund, bool withEditDebt, const QString& currency,
                                                       QWidget* parent)
    : QWidget(parent), keyboard_(keyboard), refund_(refund), withEditDebt_(withEditDebt), currency_(currency) {
    setObjectName(QStringLiteral("selectedPaymentTypes"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(16);
    for (int c = 0; c < 3; ++c) grid_->setColumnStretch(c, 1);
}

SelectedPaymentTypesWidget::~SelectedPaymentTypesWidget() {
    // Cards unregister from the registry as they go: remove them while it lives.
    for (auto& [id, tile] : tiles_) delete tile;
    tiles_.clear();
}

// Lists cards in the order they were added, which can differ from the order of the chosen types in
// the grid.
QList<SelectedPaymentTypeTile*> SelectedPaymentTypesWidget::tiles() const {
    QList<SelectedPaymentTypeTile*> out;
    for (const auto& [id, tile] : tiles_) out << tile;
    return out;
}

// Cards are matched to types by id and kept between calls, so the focus, caret and half-typed text
// survive an update. Chosen types therefore need distinct ids; a missing id counts as the empty
// string.
void SelectedPaymentTypesWidget::setInputs(const QList<PaymentTypeEntity>& offered, const PaymentSelection& chosen) {
    QStringList ids;
    for (const auto& [type, amount] : chosen) ids << type.id.value_or(QString());
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        if (!ids.contains(it->first)) {
            it->second->hide();
            // The card may be sending the removed signal that led here, so it is deleted once that
            // event is over. erase returns the next entry, which keeps the loop valid.
            it->second->deleteLater();
            it = tiles_.erase(it);
        } else {
            ++it;
        }
    }
    int index = 0;
    for (const auto& [type, amount] : chosen) {
        const QString id = type.id.value_or(QString());
        auto found = std::find_if(tiles_.begin(), tiles_.end(), [&](const auto& e) { return e.first == id; });
        SelectedPaymentTypeTile* tile = nullptr;
        if (found == tiles_.end()) {
            // Only a new card at the end of the selection asks for the focus, so several cards
            // added together do not compete for it.
            const bool last = index == chosen.size() - 1;
            tile = new SelectedPaymentTypeTile(type, amount, refund_, last, withEditDebt_, keyboard_.data(), currency_, this);
            // A copy for the handlers, which run long after the loop's references have ended. It
            // holds the type as it was when the card was made.
            const PaymentTypeEntity key = type;
            connect(tile, &SelectedPaymentTypeTile::changed, this, [this, key](double v) { Q_EMIT changed(key, v); });
            connect(tile, &SelectedPaymentTypeTile::removed, this, [this, key](double v) { Q_EMIT removed(key, v); });
            connect(tile, &SelectedPaymentTypeTile::editDebt, this, [this, key] { Q_EMIT editDebt(key); });
            connect(tile, &SelectedPaymentTypeTile::readyForKeys, this, [this, tile] { Q_EMIT readyForKeys(tile); });
            tiles_.push_back({id, tile});
            Q_EMIT tileAdded(tile);
        } else {
            tile = found->second;
            tile->setAmount(amount);
        }
        // Adding a widget the grid already holds moves it, so the remaining cards close up after a
        // removal. Index 3 starts the second row.
        grid_->addWidget(tile, index / 3, index % 3);
        ++index;
    }
    // One dashed place for each offered type not yet chosen: 5 offered and 2 chosen leave 3. The
    // clamp gives 0 if more are chosen than offered.
    const int free = std::clamp(int(offered.size()) - int(chosen.size()), 0, int(offered.size()));
    while (placeholders_.size() > free) delete placeholders_.takeLast();
    while (placeholders_.size() < free) {
        auto* place = new DashedBorder(nullptr, this);
        place->setObjectName(QStringLiteral("selectedPaymentPlaceholder"));
        place->setFixedHeight(SelectedPaymentTypeTile::kHeight);
        placeholders_ << place;
    }
    // index runs on from the cards, so the empty places follow the last card directly.
    for (auto* place : std::as_const(placeholders_)) {
        grid_->addWidget(place, index / 3, index % 3);
        ++index;
    }
}

// Highlights the card whose field the keypad writes to. With the keyboard hidden or no active
// field, no id matches and all highlights go out.
void SelectedPaymentTypesWidget::showActiveField(bool keyboardVisible, const std::optional<QString>& activeFieldId) {
    for (const auto& [id, tile] : tiles_) tile->setHighlighted(keyboardVisible && activeFieldId == tile->fieldId());
}

void SelectedPaymentTypesWidget::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

// ---- fiscal-receipt check box ----

FiscalReceiptCheck::FiscalReceiptCheck(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("fiscalReceiptCheckBox"));
    setCheckable(true);
    setText(tovix::tr(QStringLiteral("MAKE_PAYMENT_FISCAL_RECEIPT")));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// Locking changes the cursor and colours and blocks the mouse; setChecked still works, so the
// owner can show a forced choice.
void FiscalReceiptCheck::setLocked(bool locked) {
    if (locked_ == locked) return;
    locked_ = locked;
    setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

QSize FiscalReceiptCheck::sizeHint() const {
    QFont f = font();
    f.setPixelSize(14);
    // Circle, gap, text and a small margin. The 14-pixel font must match the one in paintEvent, or
    // the text would be cut off.
    return QSize(24 + 8 + QFontMetrics(f).horizontalAdvance(text()) + 4, 40);
}

void FiscalReceiptCheck::mouseReleaseEvent(QMouseEvent* e) {
    // A locked box keeps its choice; the press is swallowed.
    if (locked_) {
        // The press has already put the button down, and the base class, which would lift it and
        // toggle the check, is not called for a locked box.
        setDown(false);
        e->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(e);
}

void FiscalReceiptCheck::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred vertically: at a height of 40 the circle starts at 9, and the text begins at 1 + 22
    // + 8 = 31.
    const QRectF circle(1, (height() - 22) / 2.0, 22, 22);
    const QColor accent = locked_ ? kGrey : AppIcons::kBrandBlue;
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(circle);
        QPen tick(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(tick);
        p.setBrush(Qt::NoBrush);
        const QPointF c = circle.center();
        // The tick's three points are offsets from the centre, so it moves with the circle.
        p.drawPolyline(QList<QPointF>{c + QPointF(-5, 0), c + QPointF(-1.5, 3.5), c + QPointF(5, -3.5)});
    } else {
        p.setPen(QPen(locked_ ? kBorder : kGrey, 2));
        p.setBrush(locked_ ? kSoft : QColor(Qt::white));
        // Drawn 1 pixel smaller on each side, which keeps the 2-pixel outline within the same 22
        // pixels as the filled circle.
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    QFont f = font();
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(locked_ ? kGrey : kText);
    p.drawText(QRectF(circle.right() + 8, 0, width() - circle.right() - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- buttons row ----

ButtonsSection::ButtonsSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paymentButtons"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto* backContent = new QWidget;
    auto* backRow = new QHBoxLayout(backContent);
    backRow->setContentsMargins(0, 0, 0, 0);
    backRow->setSpacing(8);
    backRow->addWidget(iconLabel(AppIcons::chevronLeft(20), QSize(20, 20), backContent));
    auto* backText = new QLabel(tovix::tr(QStringLiteral("TOVIX_PAY_BACK")), backContent);
    backText->setStyleSheet(QStringLiteral("color:%1;font-size:16px;font-weight:600;").arg(css(kText)));
    backRow->addWidget(backText);
    backRow->addWidget(new ShortCutContainerWidget(QStringLiteral("B"), std::nullopt, std::nullopt, backContent));
    back_ = new WidgetButton(backContent, this);
    back_->setObjectName(QStringLiteral("paymentBackButton"));
    back_->setFixedHeight(56);
    back_->setPadding(16, 0, 16, 0);
    back_->setRadius(16);
    back_->setFill(kSoft);
    back_->setHoverColor(QColor(0xEE, 0xEE, 0xEE));
    back_->setCursor(Qt::PointingHandCursor);
    // None of the controls in this row takes the focus, so a click here leaves the focus in the
    // amount field.
    back_->setFocusPolicy(Qt::NoFocus);
    connect(back_, &QAbstractButton::clicked, this, &ButtonsSection::backRequested);
    row->addWidget(back_);
    row->addStretch(1);

    check_ = new FiscalReceiptCheck(this);
    // Hidden until apply says that the toggle belongs on the screen.
    check_->setVisible(false);
    // Listens to clicked, not toggled: setChecked in apply raises toggled alone, so a state being
    // shown is not sent back as the cashier's choice.
    connect(check_, &QAbstractButton::clicked, this, [this](bool checked) {
        if (!check_->isLocked()) Q_EMIT fiscalToggled(checked);
    });
    row->addWidget(check_);

    pay_ = new CustomButton(tovix::tr(QStringLiteral("MAKE_PAYMENT_PAY")), AppIcons::kBrandBlue, Qt::white, this);
    pay_->setObjectName(QStringLiteral("payButton"));
    pay_->setFixedSize(196, 56);
    pay_->setFocusPolicy(Qt::NoFocus);
    pay_->setTrailing(new ShortCutContainerWidget(QStringLiteral("L"), QColor(Qt::white), QColor(Qt::white)));
    connect(pay_, &QAbstractButton::clicked, this, &ButtonsSection::payRequested);
    row->addWidget(pay_);
}

// Brings the whole row to the given state in one call, and can be repeated with the same values.
void ButtonsSection::apply(bool toggleShown, bool locked, bool loading, bool payEnabled, bool fiscalReceipt) {
    check_->setVisible(toggleShown);
    check_->setChecked(fiscalReceipt);
    check_->setLocked(locked);
    pay_->setLoading(loading);
    pay_->setDisabledLook(!payEnabled);
    // The key label has its own style sheet and does not follow the button's disabled look, so its
    // ink is set here. Without a label as trailing widget, nothing is restyled.
    if (auto* key = qobject_cast<QLabel*>(pay_->trailing())) {
        const QColor ink = payEnabled ? QColor(Qt::white) : kGrey;
        key->setStyleSheet(QStringLiteral("#shortCutKey{background:transparent;border:1px solid %1;border-bottom-width:2px;border-radius:6px;"
                                          "color:%1;font-size:12px;font-weight:600;padding:0 5px;}")
                               .arg(css(ink)));
    }
}

// ---- keypad ----

PaymentScreenKeyboard::PaymentScreenKeyboard(ScreenKeyboardListenerBloc* keyboard, QWidget* parent) : QFrame(parent), keyboard_(keyboard) {
    setObjectName(QStringLiteral("paymentScreenKeyboard"));
    setStyleSheet(QStringLiteral("#paymentScreenKeyboard{background:white;border:1px solid #EAEAEA;border-radius:24px;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(0);
    // The panel may be squeezed vertically but does not grow past its natural height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    keypad_ = new CompactNumericKeypad(this);
    keypad_->setFocusPolicy(Qt::NoFocus);
    // Covers the keys that exist now; one created later would miss both settings. Without focus of
    // their own, the keys leave it to the amount field, and the filter returns it on each press.
    for (auto* key : keypad_->findChildren<QAbstractButton*>()) {
        key->setFocusPolicy(Qt::NoFocus);
        key->installEventFilter(this);
    }
    column->addWidget(keypad_);
    connect(keypad_, &CompactNumericKeypad::keyPressed, this, [this](const QString& key) {
        // A marked amount is handled here and the key stops. Otherwise it goes to the bloc as an
        // ordinary key press.
        if (keyboard_ && !typeOverMarkedAmount(key)) keyboard_->add(ScreenKeyPressedEvent{key});
    });
}

// The first key after the amount was marked (the share a type was given, or a click into the
// amount) acts on the whole amount, as a key typed over the selection does: a digit or the point
// replaces it, delete clears it. A tap on the keypad takes the field's selection away, so the mark
// is kept on the field itself.
bool PaymentScreenKeyboard::typeOverMarkedAmount(const QString& key) {
    const auto& s = keyboard_->state();
    const RegisteredInputField* f = s.activeFieldId ? s.field(*s.activeFieldId) : nullptr;
    // No active field, a read-only one or one already destroyed gives null, and the key then takes
    // the ordinary way.
    QLineEdit* edit = f && f->isEditable ? f->field.data() : nullptr;
    if (!edit || !edit->property(kMarkedAmount).toBool() || !isScreenKey(key)) return false;
    // Typed with the focus, so that the amount reaches the controller as a typed one does.
    if (!edit->hasFocus()) edit->setFocus(Qt::OtherFocusReason);
    // With "200 000" marked, the key 5 leaves "5". The change of text clears the mark in the
    // card's handler, so the next key is added after the 5.
    edit->setText(key == kScreenKeyDelete ? QString() : key);
    edit->end(false);
    return true;
}

// Returns the focus to the field the bloc has as active, if it still exists. With onlyWithoutFocus
// set, a field that already has the focus is left undisturbed.
void PaymentScreenKeyboard::refocus(bool onlyWithoutFocus) {
    if (!keyboard_) return;
    const auto& s = keyboard_->state();
    if (!s.activeFieldId) return;
    const RegisteredInputField* field = s.field(*s.activeFieldId);
    if (!field || !field->field) return;
    if (onlyWithoutFocus && field->field->hasFocus()) return;
    field->field->setFocus();
}

bool PaymentScreenKeyboard::eventFilter(QObject* watched, QEvent* event) {
    // The focus is back in the field at the press, before the key is handled. The event is passed
    // on, so the key still works.
    if (event->type() == QEvent::MouseButtonPress) refocus(false);
    return QFrame::eventFilter(watched, event);
}

// A press beside the keys also returns the focus, and stops here instead of reaching the parent.
void PaymentScreenKeyboard::mousePressEvent(QMouseEvent* e) {
    refocus(false);
    e->accept();
}

void PaymentScreenKeyboard::enterEvent(QEnterEvent* e) {
    // Brings the focus back as soon as the pointer comes over the panel, ahead of the first press.
    refocus(true);
    QFrame::enterEvent(e);
}

}  // namespace tovix::payment
