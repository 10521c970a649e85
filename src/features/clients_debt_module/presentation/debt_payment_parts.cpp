/*
 * Builds the debt sheets' panels and keeps the amounts chosen per payment type within the debt.
 * The grid's setInputs works out a ceiling for each card; a card caps what is typed and emits
 * `changed`, which the grid passes on with the payment type. New amounts reach the cards through
 * setInputs again, as the grid stores none itself. A card remembers the value last reported, so an
 * amount handed back to it is not sent out a second time. The panels only show text: the summary
 * rebuilds its rows when one differs, while the shop panel rewrites its two cards in place.
 */
#include "features/clients_debt_module/presentation/debt_payment_parts.h"

#include "features/clients_debt_module/presentation/debt_sheets.h"

#include "core/localization/translator.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/formatted_line_edit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tovix::clients_debt {

namespace {

// The card style of the payment sheet's left column.
void panelStyle(QFrame* panel) {
    // The selectors below go by object name, so the border stays on the panel and is not inherited
    // by its labels. The second rule reaches the DetailOptionCard children, which set no
    // background themselves.
    panel->setObjectName(QStringLiteral("debtSidePanel"));
    panel->setFixedWidth(320);
    panel->setStyleSheet(QStringLiteral("QFrame#debtSidePanel{background:white;border:1px solid #EAEAEA;border-radius:16px;}"
                                        "QFrame#debtDetailCard{background:#F7F7F7;border:none;border-radius:12px;}"));
}

// Typed text as an amount: blanks removed, empty or unreadable counts 0.
double parsedAmount(const QString& text) {
    QString plain = text;
    plain.remove(QLatin1Char(' '));
    bool ok = false;
    const double v = plain.toDouble(&ok);
    return ok ? v : 0;
}

}  // namespace

// ---- titled value ----

DetailOptionCard::DetailOptionCard(const QString& titleKey, const QString& value, QWidget* parent, bool dot, std::function<void()> onTap,
                                   std::optional<QColor> valueColor)
    : QFrame(parent), onTap_(std::move(onTap)), dot_(dot) {
    setObjectName(QStringLiteral("debtDetailCard"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(4);
    auto* title = new QLabel(tovix::tr(titleKey), this);
    title->setStyleSheet(QStringLiteral("color:#9E9E9E;font-size:13px;"));
    v->addWidget(title);
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("debtDetailValue"));
    value_->setWordWrap(true);
    value_->setMaximumWidth(320);
    // An action wins over valueColor: a panel given both is blue. The member is tested, not the
    // parameter, which has been moved from by now.
    const QString colour = onTap_ ? QStringLiteral("#1F78FF") : valueColor ? valueColor->name()
                                                                           : QStringLiteral("#4F4F4F");
    value_->setStyleSheet(QStringLiteral("color:%1;font-size:15px;font-weight:600;").arg(colour));
    v->addWidget(value_);
    // Comes after value_ is created, as setValue writes straight into that label.
    setValue(value);
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        // A QFrame takes no focus by default, and without it keyPressEvent would not get Enter or
        // Space.
        setFocusPolicy(Qt::StrongFocus);
    }
}

void DetailOptionCard::setValue(const QString& value) {
    value_->setText((dot_ ? QStringLiteral("\u25CF ") : QString()) + value + (onTap_ ? QStringLiteral("  \u2192") : QString()));
}

// Acts on release and only inside the panel, so a press can still be called off by dragging out of
// it.
void DetailOptionCard::mouseReleaseEvent(QMouseEvent* e) {
    if (onTap_ && rect().contains(e->pos())) return onTap_();
    QFrame::mouseReleaseEvent(e);
}

void DetailOptionCard::keyPressEvent(QKeyEvent* e) {
    // Return is the main key and Enter the keypad's. Other keys go to the base class, which leaves
    // them to the parent, so a dialog around the panel still gets its Escape.
    if (onTap_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) return onTap_();
    QFrame::keyPressEvent(e);
}

// ---- the payment sheet's left column ----

ClientDebtDetails::ClientDebtDetails(QWidget* parent) : QFrame(parent) {
    panelStyle(this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(8);
}

void ClientDebtDetails::setInputs(bool bulk, const std::optional<ClientDebtEntity>& debt, int unpaidCount, double totalActive, const QString& customerName,
                                  const QString& currency) {
    QList<std::pair<QString, QString>> rows;
    if (bulk) {
        rows = {{QStringLiteral("DEBT_CLIENT"), customerName},
                {QStringLiteral("DEBT_COUNT"), QString::number(unpaidCount)},
                {QStringLiteral("DEBT_TOTAL_ACTIVE"), debtMoney(totalActive, currency)}};
    } else {
        // Without a debt the four rows are still built, from a default entity. A debt with no
        // external number shows a bare "#".
        const ClientDebtEntity d = debt.value_or(ClientDebtEntity{});
        rows = {{QStringLiteral("DEBT_ID"), QStringLiteral("#") + d.externalId.value_or(QString())},
                {QStringLiteral("DEBT_CLIENT"), customerName},
                {QStringLiteral("DEBT_AMOUNT"), debtMoney(d.amount, currency)},
                {QStringLiteral("DEBT_REPAYMENT_DATE"), debtDayText(d.repaymentDate)}};
    }
    QStringList values;
    // The key is part of the compared text, so a switch between one debt and a customer's debts is
    // noticed even where values agree. The first call finds shown_ empty and so builds the rows.
    for (const auto& [key, value] : rows) values << key + QLatin1Char('=') + value;
    if (values == shown_) return;
    shown_ = values;
    // takeAt hands over the layout item but does not delete its widget, so both are deleted.
    // Deleting at once matters: values() searches the children and would still find cards waiting
    // for deleteLater.
    while (auto* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& [key, value] : rows) column_->addWidget(new DetailOptionCard(key, value, this));
}

QStringList ClientDebtDetails::values() const {
    QStringList out;
    // Found by the object name set in DetailOptionCard, in order of creation, which is top to
    // bottom because the rows are added in that order.
    for (auto* l : findChildren<QLabel*>(QStringLiteral("debtDetailValue"))) out << l->text();
    return out;
}

CurrentShopDetails::CurrentShopDetails(QWidget* parent) : QFrame(parent) {
    panelStyle(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    shop_ = new DetailOptionCard(QStringLiteral("DEBT_CURRENT_SHOP"), QString(), this, true);
    cashier_ = new DetailOptionCard(QStringLiteral("DEBT_CASHBOX"), QString(), this);
    column->addWidget(shop_);
    column->addWidget(cashier_);
}

void CurrentShopDetails::setInputs(const QString& shopName, const QString& cashierName) {
    shop_->setValue(shopName);
    cashier_->setValue(cashierName);
}

QStringList CurrentShopDetails::values() const {
    // The shop's text comes with its leading dot, the cashier's without.
    return {shop_->valueLabel()->text(), cashier_->valueLabel()->text()};
}

// ---- chosen payment type's card ----

DebtSelectedPaymentTypeCard::DebtSelectedPaymentTypeCard(const PaymentTypeEntity& type, double largest, double amount, const QString& currency,
                                                         QWidget* parent)
    : QFrame(parent), type_(type), largest_(largest), reported_(largest), currency_(currency) {
    // The field starts at the largest amount and reported_ matches it, so building a card emits
    // nothing. The grid calls setInputs right after to put the current amount in.
    Q_UNUSED(amount);
    setObjectName(QStringLiteral("debtSelectedPaymentTypeCard"));
    setFixedHeight(kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(56);
    auto* header = new QHBoxLayout(strip);
    header->setContentsMargins(16, 0, 12, 0);
    auto* name = new QLabel(type.name.value_or(QString()), strip);
    name->setObjectName(QStringLiteral("debtSelectedPaymentTypeName"));
    name->setStyleSheet(QStringLiteral("color:#161616;font-size:14px;font-weight:600;"));
    // Ignored keeps a long name from widening the card and with it the grid column; the label
    // takes what width is left.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(name, 1);
    // An unset flag counts as removable. Otherwise remove_ stays null, so callers of
    // removeButton() must check it.
    if (type.isRemovable.value_or(true)) {
        auto* remove = new CircularButton(AppIcons::close(QColor(0xEB, 0x57, 0x57), 12), strip);
        remove->setObjectName(QStringLiteral("removePaymentButton"));
        remove->setToolTip(tovix::tr(QStringLiteral("DEBT_REMOVE_PAYMENT_TYPE")));
        remove->setFixedSize(28, 28);
        remove->setPadding(8);
        remove->setFill(QColor(0xFD, 0xEE, 0xEE));
        remove->setCursor(Qt::PointingHandCursor);
        // Without focus, a click on the mark does not take it from the field, which would first
        // report the field's amount and only then remove the type.
        remove->setFocusPolicy(Qt::NoFocus);
        // Sends what the field holds at the click, not the last reported value: an emptied field
        // gives 0. field_ is created further down but read only on a click.
        connect(remove, &QAbstractButton::clicked, this, [this] { Q_EMIT removed(parsedAmount(field_->text())); });
        header->addWidget(remove);
        remove_ = remove;
    }
    column->addWidget(strip);
    auto* rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background:#EAEAEA;"));
    column->addWidget(rule);
    column->addStretch(1);
    // Digits grouped as typed; a letter or a second point is refused, never read as 0.
    field_ = FormattedLineEdit::sumField(true, std::nullopt, this);
    field_->setObjectName(QStringLiteral("debtAmountEdit"));
    field_->setAlignment(Qt::AlignCenter);
    // An unset flag counts as editable. Read-only stops typing alone; setInputs can still replace
    // the text.
    field_->setReadOnly(!type.isEditable.value_or(true));
    field_->setStyleSheet(QStringLiteral("QLineEdit#debtAmountEdit{border:none;background:transparent;font-size:16px;font-weight:600;color:#161616;}"));
    field_->setText(formatNumber(largest_));
    // With a validator, editingFinished can stay silent on a text that is not yet acceptable, so
    // leaving the field is watched here as well.
    field_->installEventFilter(this);
    column->addWidget(field_);
    if (isHiddenBasePaymentTypeId(type.paymentTypeId)) {
        outOf_ = new QLabel(this);
        outOf_->setObjectName(QStringLiteral("debtOutOfAmount"));
        outOf_->setAlignment(Qt::AlignCenter);
        outOf_->setStyleSheet(QStringLiteral("color:#6F6F6F;font-size:12px;"));
        column->addWidget(outOf_);
        showOutOf();
    }
    column->addStretch(1);
    // Never above the largest amount, replaced as typed; the figures follow the field at once.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // With 500 as the largest, typing 5000 turns the field to 500. setText does not emit
        // textEdited, so this handler is not entered again.
        if (parsedAmount(text) > largest_) field_->setText(formatNumber(largest_));
        // Reads the field, not `text`, which may just have been replaced. An emptied field is not
        // reported while typing, leaving room to enter a new amount; its 0 goes out when editing
        // ends or focus leaves.
        if (!field_->text().trimmed().isEmpty()) report();
    });
    connect(field_, &QLineEdit::editingFinished, this, [this] { report(); });
}

void DebtSelectedPaymentTypeCard::showOutOf() {
    if (outOf_) outOf_->setText(trArg(QStringLiteral("DEBT_OUT_OF_AMOUNT"), QStringLiteral("amount"), debtMoney(largest_, currency_)));
}

void DebtSelectedPaymentTypeCard::report() {
    // Capped again because setInputs may have lowered largest_ since the text was typed.
    const double value = std::min(parsedAmount(field_->text()), largest_);
    // One edit can arrive here from typing, editingFinished and the focus change; only the first
    // with a new value is emitted. reported_ is set before the signal, as a receiver may call
    // setInputs during it.
    if (value == reported_) return;
    reported_ = value;
    Q_EMIT changed(value);
}

void DebtSelectedPaymentTypeCard::setInputs(double largest, double amount) {
    largest_ = largest;
    showOutOf();
    // Compares numbers, not text, so a half-typed "12." stands when 12 comes back and the caret
    // does not jump. A field just cleared and still focused is left empty, and an amount of 0
    // leaves the text as it is.
    if (amount > 0 && parsedAmount(field_->text()) != amount && !(field_->hasFocus() && field_->text().trimmed().isEmpty())) {
        field_->setText(formatNumber(amount));
        // Marks the amount as known, so leaving the field does not send it back.
        reported_ = amount;
    }
}

bool DebtSelectedPaymentTypeCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::FocusOut) report();
    // The event is passed on, as the field needs its own FocusOut handling.
    return QFrame::eventFilter(watched, event);
}

void DebtSelectedPaymentTypeCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    p.setBrush(Qt::white);
    // The half-pixel inset keeps the 1-pixel outline inside the widget and sharp on its straight
    // sides.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// ---- chosen payment types' grid ----

DebtSelectedPaymentTypesListView::DebtSelectedPaymentTypesListView(const QString& currency, QWidget* parent) : QWidget(parent), currency_(currency) {
    setObjectName(QStringLiteral("debtSelectedPaymentTypes"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(16);
    // Equal stretch holds a lone card to a third of the width.
    for (int c = 0; c < 3; ++c) grid_->setColumnStretch(c, 1);
}

void DebtSelectedPaymentTypesListView::setInputs(const QList<PaymentTypeEntity>& offered, const QList<std::pair<PaymentTypeEntity, double>>& chosen,
                                                 double totalPrice) {
    double sum = 0;
    for (const auto& [type, amount] : chosen) sum += amount;
    QList<PaymentTypeEntity> types;
    for (const auto& [type, amount] : chosen) types << type;
    // The lists are compared in order, so a reordering rebuilds too. When only amounts change the
    // cards stay, and with them the focus and caret of the field being typed in.
    const bool rebuilt = types != types_;
    if (rebuilt) {
        // Cells go by position: a removed type moves the later amounts one cell forward.
        for (auto* card : std::as_const(cards_)) {
            card->hide();
            // The call may come from within a card's own `removed` signal, so the card must
            // outlive it; hiding it takes it out of view and out of the layout's reckoning
            // meanwhile.
            card->deleteLater();
        }
        cards_.clear();
        types_ = types;
    }
    for (int i = 0; i < chosen.size(); ++i) {
        const auto& [type, amount] = chosen[i];
        // With a debt of 1000 split into 600 and 300, 100 is open: the first card may go up to
        // 700, the second to 400.
        const double largest = totalPrice - sum + amount;
        if (rebuilt) {
            auto* card = new DebtSelectedPaymentTypeCard(type, largest, amount, currency_, this);
            // A cell takes over the amount of the type that moved into it.
            card->setInputs(largest, amount);
            // A copy for the connections: `type` refers into the caller's list, which may be gone
            // when the card signals.
            const PaymentTypeEntity key = type;
            connect(card, &DebtSelectedPaymentTypeCard::changed, this, [this, key](double v) { Q_EMIT changed(key, v); });
            connect(card, &DebtSelectedPaymentTypeCard::removed, this, [this, key](double v) { Q_EMIT removed(key, v); });
            grid_->addWidget(card, i / 3, i % 3);
            card->show();
            cards_ << card;
            // Emitted for each card of a rebuild, so also for the remaining ones after a removal.
            // The flag marks the last position, and cards_ already holds the card.
            Q_EMIT cardAdded(card, i == chosen.size() - 1);
        } else {
            // The types are unchanged here, so the index still points at the same type's card.
            cards_[i]->setInputs(largest, amount);
        }
    }
    // Goes by counts alone: 5 offered and 2 chosen leave 3 places. More chosen than offered gives
    // none.
    const int free = std::max(0, int(offered.size()) - int(chosen.size()));
    while (placeholders_.size() > free) delete placeholders_.takeLast();
    while (placeholders_.size() < free) {
        auto* place = new DashedBorder(nullptr, this);
        place->setObjectName(QStringLiteral("debtPaymentPlaceholder"));
        place->setFixedHeight(DebtSelectedPaymentTypeCard::kHeight);
        placeholders_ << place;
    }
    int index = int(chosen.size());
    for (auto* place : std::as_const(placeholders_)) {
        // Places kept from an earlier call are moved, since adding a widget again takes it out of
        // its old cell. After 2 cards, the 3 places fill the end of the first row and two cells of
        // the second.
        grid_->addWidget(place, index / 3, index % 3);
        place->show();
        ++index;
    }
}

// ---- empty list ----

CustomEmptyContainer::CustomEmptyContainer(const QString& titleKey, const QString& textKey, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("customEmptyContainer"));
    setFixedHeight(kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    // This stretch and the one at the end centre the two texts vertically in the fixed height.
    column->addStretch(1);
    auto* title = new QLabel(tovix::tr(titleKey), this);
    title->setObjectName(QStringLiteral("customEmptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color:#222222;font-size:18px;font-weight:600;"));
    auto* text = new QLabel(tovix::tr(textKey), this);
    text->setObjectName(QStringLiteral("customEmptyText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color:#6F6F6F;font-size:14px;"));
    column->addWidget(title);
    column->addWidget(text);
    column->addStretch(1);
}

void CustomEmptyContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0xCF, 0xCF, 0xCF), 2);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    // Inset by half the pen's width so the dots are not cut off at the edge. No brush is set, so
    // the inside stays unfilled.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
}

}  // namespace tovix::clients_debt
