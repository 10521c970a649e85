/*
 * Draws one customer's icon, name, phone and balance, either as a widget in its own right or as a
 * row of a list. Both routes end in the static GroceryCustomerCard::paint, which works only from
 * its arguments: the widget passes its look_, while the delegate builds a Look for the row from
 * CustomersModel, the current search text and its currency. The widget also lays a remove button
 * over its right end and tells paint() how much width to keep clear for it. Hovering that button
 * flips look_.lighter, which changes the fill on the next repaint.
 */
#include "features/grocery_sale/presentation/page/grocery_customer_card.h"

#include "core/localization/translator.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/grocery_sale/presentation/page/grocery_search_highlight.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tovix::grocery {

namespace {

const QColor kCustomerCardAccent{0x1F, 0x78, 0xFF};
const QColor kCustomerCardRed{0xEB, 0x57, 0x57};
const QColor kCustomerCardName{0x4F, 0x4F, 0x4F};
const QColor kCustomerCardGrey{0x82, 0x82, 0x82};
const QColor kCustomerCardFill{0xF5, 0xF5, 0xF5};
const QColor kCustomerCardFillLighter{0xFB, 0xFB, 0xFB};
const QColor kCustomerCardLine{0xE0, 0xE0, 0xE0};

// The red cross at the card's right end, behind a thin line; the card lightens while the
// pointer is over it.
class CustomerRemoveButton : public QAbstractButton {
public:
    // `hovered` gets true when the pointer enters and false when it leaves or the button is
    // hidden; it may be empty. The button takes no keyboard focus, so clicking it leaves the focus
    // where it was.
    CustomerRemoveButton(std::function<void(bool)> hovered, QWidget* parent) : QAbstractButton(parent), hovered_(std::move(hovered)) {
        setObjectName(QStringLiteral("groceryCustomerRemove"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(tovix::tr(QStringLiteral("DELETE")));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(kCustomerCardLine, 1));
        // The half pixel puts the one-pixel line on the middle of the first column. On a 74 high
        // card it runs from y 16 to y 58.
        p.drawLine(QPointF(0.5, 16), QPointF(0.5, height() - 16));
        const int side = 22;
        const QRect icon(width() / 2 - side / 2, height() / 2 - side / 2, side, side);
        p.drawPixmap(icon, AppIcons::close(kCustomerCardRed, side).pixmap(QSizeF(side, side), devicePixelRatioF()));
    }
    void enterEvent(QEnterEvent* e) override {
        QAbstractButton::enterEvent(e);
        if (hovered_) hovered_(true);
    }
    void leaveEvent(QEvent* e) override {
        QAbstractButton::leaveEvent(e);
        if (hovered_) hovered_(false);
    }
    // Hiding ends the hover as well, so a card whose button is hidden under the pointer does not
    // keep the lighter fill.
    void hideEvent(QHideEvent* e) override {
        QAbstractButton::hideEvent(e);
        if (hovered_) hovered_(false);
    }

private:
    std::function<void(bool)> hovered_;
};

}  // namespace

// remove_ is created only when onRemove is given and otherwise stays null, so the other methods
// test it before use. Later changes of customer go through setCustomer(), which the constructor
// also uses for its first layout.
GroceryCustomerCard::GroceryCustomerCard(CustomerEntity customer, QString searchText, std::function<void(const CustomerEntity&)> onTap,
                                         std::function<void()> onRemove, SaleType saleType, QString currency, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), onRemove_(std::move(onRemove)), saleType_(saleType) {
    setObjectName(QStringLiteral("groceryCustomerCard"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    look_.customer = std::move(customer);
    look_.searchText = std::move(searchText);
    look_.currency = std::move(currency);
    if (onRemove_) {
        remove_ = new CustomerRemoveButton(
            [this](bool over) {
                // Leaving and hiding both report false, so a repeated value is dropped here
                // without another repaint.
                if (look_.lighter == over) return;
                look_.lighter = over;
                update();
            },
            this);
        connect(remove_, &QAbstractButton::clicked, this, [this] {
            if (onRemove_) onRemove_();
        });
    }
    // Runs last because it sets the visibility and place of remove_, which has to exist by then.
    // The customer is passed by value, so look_.customer is copied before setCustomer() moves the
    // copy back into it.
    setCustomer(look_.customer, saleType);
}

// Replaces the customer and sale type but keeps the search text and currency from construction.
// The button is only hidden for other sale types, not deleted, so going back to `sale` shows it
// again.
void GroceryCustomerCard::setCustomer(CustomerEntity customer, SaleType saleType) {
    look_.customer = std::move(customer);
    saleType_ = saleType;
    if (remove_) remove_->setVisible(saleType_ == SaleType::sale);
    placeRemove();
    setAccessibleName(nameOf(look_.customer));
    update();
}

// Tests isHidden() rather than isVisible(), because a child of a card not yet on screen is not
// visible although nothing has hidden it. paintEvent() relies on this to decide whether to reserve
// kRemoveWidth.
QAbstractButton* GroceryCustomerCard::removeButton() const { return remove_ && !remove_->isHidden() ? remove_ : nullptr; }

// A missing part counts as empty but the space between the parts stays, so a customer with neither
// name gives a single space, not an empty string.
QString GroceryCustomerCard::nameOf(const CustomerEntity& c) { return c.firstName.value_or(QString()) + QLatin1Char(' ') + c.lastName.value_or(QString()); }

QString GroceryCustomerCard::phoneOf(const CustomerEntity& c) {
    return c.phoneNumbers && !c.phoneNumbers->isEmpty() ? c.phoneNumbers->front() : QString();
}

// Saves and restores the painter because the delegate hands in the list's own one, which goes on
// to other rows. `removeWidth` narrows only the contents; the background still fills the whole of
// `rect`.
void GroceryCustomerCard::paint(QPainter& p, const QRect& rect, const QFont& font, const Look& look, int removeWidth) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect), 16, 16);
    p.fillPath(card, look.lighter ? kCustomerCardFillLighter : kCustomerCardFill);

    const QRect inner = rect.adjusted(16, 8, -16 - removeWidth, -8);
    const int iconSide = 42;
    // QRect::center() rounds down for an even height, hence the + 1. In a 74 high card at y 0 the
    // centre is 36, so the icon starts at 36 - 21 + 1 = 16 and leaves 16 pixels above and below.
    const QRect icon(inner.left(), rect.center().y() - iconSide / 2 + 1, iconSide, iconSide);
    QPainterPath round;
    round.addEllipse(QRectF(icon));
    p.fillPath(round, QColor(0xE8, 0xF1, 0xFF));
    // The picture is drawn 10 pixels in from the circle on each side, 22 by 22, and requested at
    // the device's pixel ratio so that it stays sharp.
    p.drawPixmap(icon.adjusted(10, 10, -10, -10), AppIcons::profile(kCustomerCardAccent, iconSide - 20).pixmap(QSizeF(iconSide - 20, iconSide - 20), p.device()->devicePixelRatioF()));

    // The balance on the right, with the room it needs up to two fifths of the card.
    const QFont labelFont = groceryFont(font, 13, false);
    const QFont amountFont = groceryFont(font, 15, true);
    const QString label = tovix::tr(QStringLiteral("GROCERY_CUSTOMER_BALANCE"));
    // A customer without a balance is shown with a balance of 0.
    const QString amount = formatNumber(look.customer.balance ? look.customer.balance->toDouble() : 0.0) + QLatin1Char(' ') + look.currency;
    const int textsLeft = icon.right() + 1 + 12;
    // Measured on the device drawn on: a scaled page paints on one whose metrics differ.
    auto* device = p.device();
    // Takes the wider of the two lines, capped so that a long amount can't squeeze out the name.
    // In a 320 wide card without a button the texts start at 70 and inner.right() is 303, so the
    // cap is 233 * 2 / 5 = 93 pixels; text beyond it is elided.
    const int balanceWidth = std::min(std::max(QFontMetrics(labelFont, device).horizontalAdvance(label), QFontMetrics(amountFont, device).horizontalAdvance(amount)) + 1,
                                      (inner.right() - textsLeft) * 2 / 5);
    const QRect balance(inner.right() - balanceWidth + 1, inner.top(), balanceWidth, inner.height());
    const int labelHeight = QFontMetrics(labelFont, device).lineSpacing();
    const int amountHeight = QFontMetrics(amountFont, device).lineSpacing();
    const int balanceTop = balance.center().y() - (labelHeight + amountHeight) / 2 + 1;
    p.setFont(labelFont);
    p.setPen(kCustomerCardGrey);
    p.drawText(QRect(balance.left(), balanceTop, balance.width(), labelHeight), Qt::AlignRight | Qt::AlignVCenter,
               p.fontMetrics().elidedText(label, Qt::ElideRight, balance.width()));
    p.setFont(amountFont);
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(QRect(balance.left(), balanceTop + labelHeight, balance.width(), amountHeight), Qt::AlignRight | Qt::AlignVCenter,
               p.fontMetrics().elidedText(amount, Qt::ElideRight, balance.width()));

    // The name over the phone, as many name lines as the card's height leaves beside the phone.
    const QRect texts(textsLeft, inner.top(), std::max(1, balance.left() - 12 - textsLeft), inner.height());
    const QFont nameFont = groceryFont(font, 15, true);
    const QFont phoneFont = groceryFont(font, 13, false);
    const QString name = nameOf(look.customer);
    const QString phone = phoneOf(look.customer);
    const int nameSpacing = QFontMetrics(nameFont, device).lineSpacing();
    const int phoneSpacing = QFontMetrics(phoneFont, device).lineSpacing();
    const int phoneLines = phone.isEmpty() ? 0 : highlightedLineCount(phoneFont, phone, texts.width(), 1, device);
    // With line spacings of 19 for the name and 16 for the phone, the 58 pixels of inner height
    // leave (58 - 16) / 19 = 2 name lines, or 3 when there is no phone. The clamp keeps one line
    // even when the fonts are too tall to fit.
    const int nameRoom = std::clamp((texts.height() - phoneLines * phoneSpacing) / nameSpacing, 1, 3);
    const int nameLines = highlightedLineCount(nameFont, name, texts.width(), nameRoom, device);
    const int used = nameLines * nameSpacing + phoneLines * phoneSpacing;
    // Centres the name and phone as one block; a block taller than the room starts at the top
    // instead of above it.
    const int top = texts.top() + std::max(0, (texts.height() - used) / 2);
    p.setFont(nameFont);
    highlightSearchText(p, QRect(texts.left(), top, texts.width(), nameLines * nameSpacing), name, look.searchText, kCustomerCardName, kCustomerCardAccent,
                        nameRoom);
    p.setFont(phoneFont);
    highlightSearchText(p, QRect(texts.left(), top + nameLines * nameSpacing, texts.width(), phoneSpacing), phone, look.searchText, kCustomerCardGrey,
                        kCustomerCardAccent, 1);
    p.restore();
}

void GroceryCustomerCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), font(), look_, removeButton() ? kRemoveWidth : 0);
}

void GroceryCustomerCard::mouseReleaseEvent(QMouseEvent* e) {
    // Counts as a tap only if the left button is released inside the card, so dragging off the
    // card before letting go cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_(look_.customer);
}

void GroceryCustomerCard::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeRemove();
}

void GroceryCustomerCard::placeRemove() {
    if (remove_) remove_->setGeometry(width() - kRemoveWidth, 0, kRemoveWidth, kHeight);
}

// ---- the search's rows ----

QVariant CustomersModel::data(const QModelIndex& index, int role) const {
    // Guards the list access: an invalid or outdated index gives an empty value.
    if (!index.isValid() || index.row() >= customers_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return GroceryCustomerCard::nameOf(customers_[index.row()]);
    return {};
}

void CustomersModel::setCustomers(QList<CustomerEntity> customers) {
    // An unchanged list must not reset the model, since a reset makes attached views drop their
    // current row and selection.
    if (customers == customers_) return;
    beginResetModel();
    customers_ = std::move(customers);
    endResetModel();
}

GroceryCustomerCardDelegate::GroceryCustomerCardDelegate(QString currency, std::function<QString()> searchText, QObject* parent)
    : QStyledItemDelegate(parent), currency_(std::move(currency)), searchText_(std::move(searchText)) {}

// No width of its own: the list lays each card across its whole width, so it never scrolls sideways.
QSize GroceryCustomerCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // 74 for the card plus 8 of gap makes rows 82 high; paint() fills only the upper 74, which
    // leaves the space between cards.
    return QSize(0, GroceryCustomerCard::kHeight + kGap);
}

void GroceryCustomerCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast ties this delegate to a CustomersModel set directly on the view. With another model
    // in between, such as a proxy, nothing is painted.
    const auto* model = qobject_cast<const CustomersModel*>(index.model());
    if (!model || index.row() >= model->rowCount()) return;
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), GroceryCustomerCard::kHeight);
    // The search text is fetched at each paint, so a repaint of the list is enough to move the
    // highlight.
    GroceryCustomerCard::Look look{model->customer(index.row()), searchText_ ? searchText_() : QString(), currency_};
    GroceryCustomerCard::paint(*p, card, option.font, look);
    if (option.state & QStyle::State_HasFocus) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(kCustomerCardAccent, 2));
        p->setBrush(Qt::NoBrush);
        // Moved in by half the pen's width so the 2 pixel ring stays inside the card; the radius
        // drops from 16 to 15 to follow its corners.
        p->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 15, 15);
        p->restore();
    }
}

}  // namespace tovix::grocery
