/*
 * Shows the active cheque as a cart: a title bar, cheque tabs, a list of lines and a payment bar.
 * render() takes a whole state, keeps a copy for the click handlers, builds the rows in a fixed
 * order and gives them to the model, which merges them into its old rows. The delegate paints a
 * line from its row, and its rectangle helpers also serve the click handler, so what is drawn and
 * what reacts to a tap stay together. Taps leave either as events to the bloc or through the
 * callbacks. Nothing here changes the cheque itself; a new picture comes with the next render().
 */
#include "features/grocery_sale/presentation/page/grocery_parts.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/elided_label.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/domain/sum_input_unit.h"
#include "features/grocery_sale/presentation/page/grocery_customer_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabBar>
#include <QVBoxLayout>

namespace tovix::grocery {

namespace {

const QColor kCartAccent{0x1F, 0x78, 0xFF};
const QColor kCartRed{0xEB, 0x57, 0x57};
const QColor kCartGrey{0x6F, 0x6F, 0x6F};
const QColor kCartViolet{0x8E, 0x44, 0xAD};
const QColor kCartOrange{0xF2, 0x99, 0x4A};

// An absent number counts as 0, so a line without a price is calculated as costing nothing.
double numberOf(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }

// The cards row's widget carries it: the list hides it with its row instead of deleting it.
constexpr const char* kCartKeepsWidget = "groceryCartKeeps";

QString imageOf(const SaleOrderItemEntity& line) { return line.product ? line.product->image.value_or(QString()) : QString(); }

void styleCartLabel(QLabel* l, int px, bool bold, const QColor& color) {
    l->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:%2;color:%3;").arg(px).arg(bold ? 600 : 400).arg(color.name()));
}

QLabel* cartLabel(const QString& t, int px, bool bold, QWidget* parent, const QColor& color = QColor(0x33, 0x33, 0x33)) {
    auto* l = new QLabel(t, parent);
    styleCartLabel(l, px, bold, color);
    return l;
}

// A small card in the cart (note, cheque discount): texts, a remove button, and a tap
// on the rest that opens the page that edits it.
class CartInfoCard : public QFrame {
public:
    CartInfoCard(const QString& name, std::function<void()> open, QWidget* parent) : QFrame(parent), open_(std::move(open)) {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        // The selector names this one widget. A plain rule without it would also give the labels
        // and the remove button the grey rounded background.
        setStyleSheet(QStringLiteral("#%1{background:#F5F5F5;border-radius:16px;}").arg(name));
    }

protected:
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the position is checked: dragging off the card cancels the tap.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && open_) open_();
    }

private:
    std::function<void()> open_;
};

QAbstractButton* removeButton(const QString& name, QWidget* parent) {
    auto* b = new CircularButton(AppIcons::close(kCartRed), parent);
    b->setObjectName(name);
    b->setFixedSize(48, 48);
    return b;
}

}  // namespace

// The currency goes into the number format as well as behind it.
QString groceryMoney(double value, const QString& currency) { return formatMoney(value, currency) + QLatin1Char(' ') + currency; }

// A unit with a short name gives a text such as "1.5 kg". Without one, just the formatted number
// is returned.
QString groceryMeasure(double value, const SaleOrderItemEntity& line) {
    const auto unit = line.product && line.product->measurementUnit ? line.product->measurementUnit : std::nullopt;
    QString text = formatMeasure(value, unit ? unit->precision : std::nullopt);
    if (unit && unit->shortName && !unit->shortName->isEmpty()) text += QLatin1Char(' ') + *unit->shortName;
    return text;
}

// Measuring and painting both build fonts here. The sizes given in figuresWidth() have to match
// those in paint(), or texts would get too little or too much room.
QFont groceryFont(const QFont& base, int pixels, bool bold) {
    QFont f = base;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// ---- model ----

QVariant CartLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const auto& r = rows_[index.row()];
    // The delegate paints from the row itself and not from this role, which gives the name to Qt
    // and to screen readers. The cards row has no product and gives an empty text.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return r.line.product ? r.line.product->name.value_or(QString()) : QString();
    if (role == RowRole) return QVariant::fromValue(index.row());
    return {};
}

namespace {

// Return lines, then the cards row, then sale lines, each group by its line index.
std::pair<int, int> cartRowKey(const CartRow& r) {
    if (r.cards) return {1, 0};
    return {r.isReturn() ? 0 : 2, r.index};
}

}  // namespace

// Merges two lists sorted by cartRowKey(), so both have to be in that order. Rows are matched by
// place, not by product: when the first of three sale lines goes, rows 0 and 1 take the contents
// that moved up and the last row is removed. Keeping rows instead of resetting the model preserves
// the scroll position and the widget in the cards row.
void CartLinesModel::setRows(QList<CartRow> rows) {
    // Counts inserted and replaced rows of this call. Removed ones aren't counted.
    changed_ = 0;
    int at = 0;
    int next = 0;
    // An old row goes first when its key is smaller or when the new list has run out, which means
    // that it has no counterpart. The caller has to check that the old index is in range.
    const auto oldFirst = [&](int old, int fresh) { return fresh >= rows.size() || cartRowKey(rows_[old]) < cartRowKey(rows[fresh]); };
    const auto newFirst = [&](int fresh, int old) { return old >= rows_.size() || cartRowKey(rows[fresh]) < cartRowKey(rows_[old]); };
    while (at < rows_.size() || next < rows.size()) {
        if (at < rows_.size() && oldFirst(at, next)) {
            // Neighbouring rows are collected into one run, so the view gets one removal instead
            // of one for each row.
            int last = at;
            while (last + 1 < rows_.size() && oldFirst(last + 1, next)) ++last;
            // Qt requires the begin call before the data changes and the end call right after it.
            // Otherwise the indexes held by the view no longer fit.
            beginRemoveRows({}, at, last);
            rows_.remove(at, last - at + 1);
            endRemoveRows();
            continue;
        }
        // The new index is in range here: with the new list used up, the old rows left over were
        // taken by the branch above.
        if (newFirst(next, at)) {
            int last = next;
            while (last + 1 < rows.size() && newFirst(last + 1, at)) ++last;
            const int count = last - next + 1;
            beginInsertRows({}, at, at + count - 1);
            for (int i = 0; i < count; ++i) rows_.insert(at + i, rows[next + i]);
            endInsertRows();
            changed_ += count;
            // Both positions move past the run, so the inserted rows aren't compared with
            // themselves.
            at += count;
            next += count;
            continue;
        }
        // The keys are equal here, so both stand for the same place. Equal contents send no signal
        // and cause no repaint.
        if (!(rows_[at] == rows[next])) {
            rows_[at] = rows[next];
            ++changed_;
            Q_EMIT dataChanged(index(at), index(at));
        }
        ++at;
        ++next;
    }
}

// ---- delegate ----

CartLineDelegate::CartLineDelegate(QString currency, std::function<WeightScaleState()> scaleState, QObject* parent)
    : QStyledItemDelegate(parent), currency_(std::move(currency)), scaleState_(std::move(scaleState)),
      spinners_(new PaintedSpinners(qobject_cast<QAbstractItemView*>(parent), this)),
      pictures_(this, QSize(2 * kPicture, 2 * kPicture)) {}

// render() adds up the same heights to limit the list, so the formula has to be changed in both
// places. The cards row has the height that render() measured from its widget.
QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const CartLinesModel*>(index.model());
    // A foreign model or a row past the end gives no row, and the height of a plain line is used.
    const CartRow* row = model && index.row() < model->rowCount() ? &model->row(index.row()) : nullptr;
    if (row && row->cards) return QSize(option.rect.width(), row->cardsHeight);
    const bool separator = row && row->separatorAfter;
    return QSize(option.rect.width(), kRowHeight + 8 + (separator ? kSeparator : 0));
}

// Qt handles a widget set on a row like an editor and places it through this call. The base class
// would fit it into the item's text area, while the cards need the full row.
void CartLineDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (editor->property(kCartKeepsWidget).toBool()) {
        editor->setGeometry(option.rect);
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

// The panel holds a pointer to this widget and puts it back into the list when the cards return.
// Deleting it along with its row would leave that pointer dangling.
void CartLineDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (editor->property(kCartKeepsWidget).toBool()) return;
    QStyledItemDelegate::destroyEditor(editor, index);
}

// The height is that of the card alone. The gap and the room for the dashed line below belong to
// the row but not to the card.
QRect CartLineDelegate::cardRect(const QRect& row, const CartRow& cartRow) {
    QRect card(row.left(), row.top(), row.width(), kRowHeight);
    // Leaves room for the scale button and a gap of 8 pixels before it.
    if (cartRow.weighed) card.setRight(card.right() - kScaleButton - 8);
    return card;
}

QRect CartLineDelegate::scaleButtonRect(const QRect& row) {
    // QRect::right() is the last pixel inside, so 1 is added back to make the button end exactly
    // at the row's edge.
    return QRect(row.right() - kScaleButton + 1, row.top(), kScaleButton, kRowHeight);
}

// Starts from the card and not from the row, with the same inner margins as the texts. A tap on
// the picture is tested against this rectangle too.
QRect CartLineDelegate::pictureRect(const QRect& row, const CartRow& cartRow) {
    const QRect inner = cardRect(row, cartRow).adjusted(16, 12, -16, -12);
    return QRect(inner.left(), inner.center().y() - kPicture / 2, kPicture, kPicture);
}

namespace {

// The figures a line card shows on its right, as texts.
struct CartLineFigures {
    QString quantity;
    QString price;
    QString amount;
    QString gross;
    QString label;
    DiscountType kind = DiscountType::none;
    bool free = false;
};

// Calculates the texts once for both measuring and painting, so the width reserved fits what is
// drawn. A return line uses its returned quantity and its own discount unit.
CartLineFigures cartLineFigures(const CartRow& r, const QString& currency) {
    const auto& line = r.line;
    CartLineFigures out;
    const double quantity = r.isReturn() ? numberOf(line.returnedMeasurementValue) : numberOf(line.measurementValue);
    out.free = line.freePrice.value_or(false);
    const double unitPrice = out.free ? numberOf(line.freePriceValue) : numberOf(line.price);
    out.kind = r.isReturn() ? discountTypeOf(line.discountUnit) : shownDiscountType(line);
    // Gross comes from the listed price even when a free price is set, as it is the figure that
    // gets struck through.
    const double gross = numberOf(line.price) * quantity;
    const double p0 = numberOf(line.discountPercent);
    // A sold line's kind came back with nothing taken off (0 %, or its whole total): no badge and
    // no struck price for it.
    if (r.isReturn() && out.kind == DiscountType::percent && p0 <= 0) out.kind = DiscountType::none;
    // An amount discount of a return shows only when the line's total is present and below gross.
    if (r.isReturn() && out.kind == DiscountType::amount && !(line.totalPrice && numberOf(line.totalPrice) < gross)) out.kind = DiscountType::none;
    out.quantity = groceryMeasure(quantity, line) + QStringLiteral(" x ");
    // Without a price, and with no free price either, the number is left out and just the currency
    // remains.
    out.price = (line.price || out.free ? formatMoney(unitPrice, currency) : QString()) + QLatin1Char(' ') + currency;
    // Gross and label stay empty from here on. figuresWidth() and paint() look at the kind before
    // they use them.
    if (out.kind == DiscountType::none) {
        out.amount = groceryMoney(unitPrice * quantity, currency);
        return out;
    }
    double net = 0;
    double percent = p0;
    if (out.kind == DiscountType::percent) {
        // At a price of 200 and a quantity of 3, 10 % makes 540 out of 600.
        net = gross * (100 - p0) / 100;
    } else {
        // For the amount kind of a sale, discountPercent holds the reduced unit price and not a
        // percentage: 150 with a quantity of 3 gives 450. A return takes the total stored with the
        // line.
        net = r.isReturn() ? (line.totalPrice ? numberOf(line.totalPrice) : gross) : p0 * quantity;
        // The badge is calculated back from the two totals: 600 and 450 give 25 %. The conditions
        // avoid a division by zero and a negative percentage.
        percent = gross > 0 && gross > net ? roundUp((gross - net) / gross * 100, 2) : 0;
    }
    out.amount = groceryMoney(net, currency);
    out.gross = groceryMoney(gross, currency);
    out.label = formatNumber(percent) + QStringLiteral(" %");
    return out;
}

// The room the figures take: the name and the codes have the rest of the card.
int figuresWidth(const CartLineFigures& t, const QFont& base) {
    const int top = QFontMetrics(groceryFont(base, 14, false)).horizontalAdvance(t.quantity + t.price);
    int bottom = QFontMetrics(groceryFont(base, 15, true)).horizontalAdvance(t.amount);
    if (t.kind != DiscountType::none) {
        // The additions mirror paint(): 8 pixels between net and gross, then the badge with 12 of
        // padding and another gap of 8.
        bottom += QFontMetrics(groceryFont(base, 12, false)).horizontalAdvance(t.gross) + 8;
        bottom += QFontMetrics(groceryFont(base, 12, true)).horizontalAdvance(t.label) + 12 + 8;
    } else if (t.free) {
        // The gap and the side of the pen drawn before a free price.
        bottom += 6 + 14;
    }
    return std::max(top, bottom);
}

}  // namespace

// Divides the inner part of the card: picture on the left, figures on the right, names and codes
// between them. The cap at half the width keeps long sums from pushing the name out.
CartLineDelegate::TextRects CartLineDelegate::textRects(const QStyleOptionViewItem& option, const CartRow& r, const QString& currency) {
    const QRect inner = cardRect(option.rect, r).adjusted(16, 12, -16, -12);
    const QRect pic = pictureRect(option.rect, r);
    // The figures keep what they need, up to half the card; the name and codes the rest.
    const int rightWidth = std::min(figuresWidth(cartLineFigures(r, currency), option.font) + 8, inner.width() / 2);
    TextRects out;
    out.texts = QRect(pic.right() + 12, inner.top(), inner.width() - 52 - rightWidth, inner.height());
    out.figures = QRect(inner.right() - rightWidth + 1, inner.top(), rightWidth, inner.height());
    out.name = out.texts.adjusted(0, 0, 0, -out.texts.height() / 2);
    // Reaches 12 pixels below the inner area, into the card's bottom margin, because the codes may
    // take two lines.
    out.codes = out.texts.adjusted(0, out.texts.height() / 2 + 2, 0, 12);
    return out;
}

// Either code may be missing while the separator stays. Its last space is where paint() may break
// the text.
QString CartLineDelegate::codesOf(const CartRow& r) {
    const auto& product = r.line.product;
    return (product ? product->sku.value_or(QString()) : QString()) + QStringLiteral(" / ") + (product ? product->barcode.value_or(QString()) : QString());
}

void CartLineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const CartLinesModel*>(index.model());
    if (!model) return;
    const CartRow& r = model->row(index.row());
    // The cards row is covered by a real widget, so nothing is painted beneath it.
    if (r.cards) return;
    const auto& line = r.line;
    // The view uses one painter for its items, so pen, font and clip have to be put back at the
    // end. The early returns above come before this and need no restore.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect, r);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool lit = r.selected || hovered;
    QPainterPath path;
    path.addRoundedRect(QRectF(card), 24, 24);
    p->fillPath(path, lit ? QColor(0xE8, 0xF1, 0xFF) : QColor(0xF5, 0xF5, 0xF5));
    // The red frame warns about sale lines. Return lines aren't framed, even if the flag is set.
    if (r.overStock && !r.isReturn()) {
        p->setPen(QPen(kCartRed, 2));
        p->drawPath(path);
    }
    const QRect inner = card.adjusted(16, 12, -16, -12);
    // The product's photo through the image cache, with rounded corners; the network image's
    // placeholder without one.
    {
        const QRectF pic(pictureRect(option.rect, r));
        QPainterPath picPath;
        picPath.addRoundedRect(pic, 8, 8);
        p->save();
        // Intersecting keeps the clip the view has already set, so a picture in a half-visible row
        // doesn't spill out. The inner save and restore end the clip before the texts are drawn.
        p->setClipPath(picPath, Qt::IntersectClip);
        pictures_.paint(*p, pic, imageOf(line), 20);
        p->restore();
    }
    if (r.separatorAfter) DottedLine::paint(*p, QPointF(option.rect.left(), card.bottom() + 1 + 8), option.rect.width());
    const QString name = line.product ? line.product->name.value_or(QString()) : QString();
    QFont f = option.font;

    const CartLineFigures figures = cartLineFigures(r, currency_);
    const bool free = figures.free;
    const bool wholesale = line.usedWholesalePrice.value_or(false);
    const DiscountType kind = figures.kind;

    // Measured with the same option and currency as the figures above, so both agree on the width.
    const TextRects rects = textRects(option, r, currency_);
    const QRect texts = rects.texts;
    const int rightWidth = rects.figures.width();
    p->setFont(groceryFont(option.font, 15, true));
    p->setPen(lit ? kCartAccent : QColor(0x33, 0x33, 0x33));
    // The text is shortened with the font set just before. Measuring before setFont() would cut it
    // in the wrong place.
    p->drawText(rects.name, Qt::AlignLeft | Qt::AlignBottom, p->fontMetrics().elidedText(name, Qt::ElideRight, texts.width()));
    f.setBold(false);
    f.setPixelSize(13);
    p->setFont(f);
    p->setPen(lit ? QColor(0x55, 0x55, 0x55) : kCartGrey);
    // The codes on up to two lines, cut with an ellipsis past them.
    {
        const QString codes = codesOf(r);
        QString shown = codes;
        const QFontMetrics m = p->fontMetrics();
        // The break falls at the last space: "AB-12 / 4600" becomes "AB-12 /" and "4600". Each
        // half is then shortened on its own, so a long article code can't hide the barcode.
        const int wrap = int(codes.lastIndexOf(QLatin1Char(' '), -1));
        if (m.horizontalAdvance(codes) > texts.width() && wrap > 0) {
            shown = m.elidedText(codes.left(wrap), Qt::ElideRight, texts.width()) + QLatin1Char('\n') +
                    m.elidedText(codes.mid(wrap + 1), Qt::ElideRight, texts.width());
        }
        p->drawText(rects.codes, Qt::AlignLeft | Qt::AlignTop, shown);
    }

    // The figures are aligned to the right within this strip, price and quantity in the upper
    // half, the amount in the lower.
    const QRect right(inner.right() - rightWidth, inner.top(), rightWidth, inner.height());
    const QRect top = right.adjusted(0, 0, 0, -right.height() / 2);
    const QRect bottom = right.adjusted(0, right.height() / 2 + 2, 0, 0);
    f.setPixelSize(14);
    p->setFont(f);
    // Taken while the price's font is set. The quantity is then drawn with its right edge moved
    // left by this width, so the two read as one text in two colours.
    const int priceWidth = p->fontMetrics().horizontalAdvance(figures.price);
    // Free price comes before wholesale, so a line with both is shown in the colour of the free
    // price.
    p->setPen(free ? kCartOrange : wholesale ? kCartViolet
                                             : kCartGrey);
    p->drawText(top, Qt::AlignRight | Qt::AlignBottom, figures.price);
    p->setPen(kCartAccent);
    p->drawText(top.adjusted(0, 0, -priceWidth, 0), Qt::AlignRight | Qt::AlignBottom, figures.quantity);

    f.setBold(true);
    f.setPixelSize(15);
    p->setFont(f);
    // The lower half is laid out from right to left: net, struck gross, badge. Each width is
    // needed to place the next text.
    if (kind != DiscountType::none) {
        const QString& netText = figures.amount;
        p->setPen(kCartRed);
        p->drawText(bottom, Qt::AlignRight | Qt::AlignTop, netText);
        const int netWidth = p->fontMetrics().horizontalAdvance(netText);
        QFont small = f;
        small.setBold(false);
        small.setPixelSize(12);
        small.setStrikeOut(true);
        p->setFont(small);
        p->setPen(kCartGrey);
        const QString& grossText = figures.gross;
        p->drawText(bottom.adjusted(0, 0, -netWidth - 8, 0), Qt::AlignRight | Qt::AlignTop, grossText);
        small.setStrikeOut(false);
        small.setBold(true);
        p->setFont(small);
        const QString& label = figures.label;
        const int grossWidth = p->fontMetrics().horizontalAdvance(grossText);
        const int labelWidth = p->fontMetrics().horizontalAdvance(label) + 12;
        // The 16 stands for the two gaps of 8 around the gross. With a net of 60, a gross of 50
        // and a badge of 40 pixels, the badge starts 166 to the left of the right edge.
        const QRect pill(bottom.right() - netWidth - grossWidth - 16 - labelWidth, bottom.top(), labelWidth, 20);
        QPainterPath pillPath;
        pillPath.addRoundedRect(QRectF(pill), 10, 10);
        p->fillPath(pillPath, kCartRed);
        p->setPen(Qt::white);
        p->drawText(pill, Qt::AlignCenter, label);
    } else {
        p->setPen(free ? kCartOrange : wholesale ? kCartViolet
                                                 : kCartAccent);
        const QString& amount = figures.amount;
        p->drawText(bottom, Qt::AlignRight | Qt::AlignTop, amount);
        if (free) {
            // A free price is marked with the pen before the amount.
            const int side = 14;
            const QRect pen(bottom.right() - p->fontMetrics().horizontalAdvance(amount) - 6 - side, bottom.top() + 2, side, side);
            // Rendered for the pixel ratio of the device being painted on, so the icon stays sharp
            // on a scaled screen.
            p->drawPixmap(pen, AppIcons::pen(kCartOrange, side).pixmap(QSizeF(side, side), p->device()->devicePixelRatioF()));
        }
    }

    if (r.weighed) {
        const QRect button = scaleButtonRect(option.rect);
        // Without a state function a default state is used.
        const WeightScaleState scale = scaleState_ ? scaleState_() : WeightScaleState{};
        QPainterPath bp;
        bp.addRoundedRect(QRectF(button), 16, 16);
        // The state is asked for this row's target, so a reading marks the line it was started for
        // and not the other weighed lines.
        if (scale.isSuccessFor(r.target)) {
            p->fillPath(bp, QColor(0x27, 0xAE, 0x60));
            p->setPen(Qt::white);
            p->drawText(button, Qt::AlignCenter, QStringLiteral("✓"));
        } else {
            p->fillPath(bp, QColor(0xEE, 0xEE, 0xEE));
            const bool loading = scale.isLoadingFor(r.target);
            if (loading) {
                const QRect ring(button.center().x() - 8, button.center().y() - 8, 18, 18);
                AppLoadingIndicator::paint(*p, ring, kCartAccent, spinners_->turnFor(ring));
            } else {
                p->drawPixmap(QRect(button.center().x() - 10, button.center().y() - 10, 20, 20), AppIcons::scales(20, kCartAccent).pixmap(QSizeF(20, 20), 2.0));
            }
        }
    }
    p->restore();
}

// ---- panel ----

GroceryCartPart::GroceryCartPart(GrocceryBloc& bloc, QString currency, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), bloc_(bloc), currency_(std::move(currency)), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("groceryCartPart"));
    // A subclass of QWidget doesn't draw a style sheet background by itself, so this attribute is
    // needed for the white rounded panel.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#groceryCartPart{background:white;border-radius:24px;}"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(8);

    // App bar: the title with the count, the cheque number and cash box, then the page buttons.
    auto* bar = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    // The titles give way to the buttons in a narrow cart, cut with an ellipsis.
    title_ = new ElidedLabel(this);
    styleCartLabel(title_, 20, true, QColor(0x33, 0x33, 0x33));
    title_->setObjectName(QStringLiteral("groceryCartTitle"));
    subtitle_ = new ElidedLabel(this);
    styleCartLabel(subtitle_, 13, false, kCartGrey);
    subtitle_->setObjectName(QStringLiteral("groceryCartSubtitle"));
    subtitle_->setMaximumWidth(300);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    // The titles get the stretch, so they take the free width and are the first to shrink.
    bar->addLayout(titles, 1);
    // Builds the three buttons that open a page beside the cart. The handlers read state_ when
    // clicked, so they follow the last render() and not the values at construction.
    auto pageButton = [this, bar](const QString& name, AppIcon icon, int page) {
        auto* b = new CircularButton(std::move(icon), this);
        b->setObjectName(name);
        b->setFixedSize(56, 56);
        bar->addWidget(b);
        connect(b, &QAbstractButton::clicked, this, [this, page] {
            // The discount page needs a permission. The tap on the discount card below repeats
            // this check, since it opens the same page.
            if (page == 2 && !isActive(state_.permissions, QStringLiteral("manual-discount"))) {
                if (callbacks_.error) callbacks_.error(QStringLiteral("GROCERY_MANUAL_DISCOUNT_NO_ACCESS"));
                return;
            }
            // Works as a toggle: with page 2 open, its button asks for page 0, and with another
            // page open it asks for page 2.
            if (callbacks_.selectPage) callbacks_.selectPage(state_.cartSectionIndex == page ? 0 : page);
        });
        return b;
    };
    clientButton_ = pageButton(QStringLiteral("grocery_client_button"), AppIcons::profile(kCartAccent), 1);
    discountButton_ = pageButton(QStringLiteral("grocery_cheque_discount_button"), AppIcons::percentage(kCartAccent), 2);
    menuButton_ = pageButton(QStringLiteral("grocery_action_menu_button"), AppIcons::menu(), 3);
    clearButton_ = new CircularButton(AppIcons::trash(kCartRed), this);
    clearButton_->setObjectName(QStringLiteral("grocery_clear_button"));
    clearButton_->setFixedSize(56, 56);
    bar->addWidget(clearButton_);
    connect(clearButton_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.clearCheque) callbacks_.clearCheque();
    });
    root->addLayout(bar);

    // Cheque tabs and the add button.
    tabRow_ = new QWidget(this);
    auto* tabLayout = new QHBoxLayout(tabRow_);
    tabLayout->setContentsMargins(0, 8, 0, 8);
    tabs_ = new QTabBar(tabRow_);
    tabs_->setObjectName(QStringLiteral("groceryChequeTabs"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab{height:40px;padding:0 16px;margin-right:8px;border-radius:20px;background:#F5F5F5;color:#6F6F6F;}"
                                        "QTabBar::tab:selected{background:#E8F1FF;color:#1F78FF;}"));
    tabLayout->addWidget(tabs_, 1);
    addCheque_ = new CustomButton(QStringLiteral("+ ") + tovix::tr(QStringLiteral("GROCERY_ADD_CHEQUE")), QColor(0xF5, 0xF5, 0xF5), kCartAccent, tabRow_);
    addCheque_->setObjectName(QStringLiteral("groceryAddCheque"));
    addCheque_->setFixedHeight(40);
    tabLayout->addWidget(addCheque_);
    root->addWidget(tabRow_);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
        // QTabBar also sends this signal when render() adds, removes or selects tabs, and gives -1
        // when none is left. Without the flag, drawing a state would send a switch event back to
        // the bloc.
        if (!renderingTabs_ && i >= 0 && i != state_.activeChequeIndex) bloc_.add(SwitchChequeEvent{i});
    });
    connect(addCheque_, &QAbstractButton::clicked, this, [this] {
        bloc_.add(CreateChequeEvent{});
        if (callbacks_.selectPage) callbacks_.selectPage(0);
    });

    // This title stands above the list and doesn't scroll, unlike the issue title, which is part
    // of the cards row.
    returnTitle_ = cartLabel({}, 16, true, this);
    returnTitle_->setObjectName(QStringLiteral("groceryReturnTitle"));
    root->addWidget(returnTitle_);
    // The issue title and the cards stand between the return lines and the sale lines, in a row
    // of the list so that they scroll with the lines.
    cardsBox_ = new QWidget(this);
    cardsBox_->setObjectName(QStringLiteral("groceryCartCards"));
    // The delegate looks for this property, so it has to be set before the widget is put into the
    // list.
    cardsBox_->setProperty(kCartKeepsWidget, true);
    auto* cardsLayout = new QVBoxLayout(cardsBox_);
    cardsLayout->setContentsMargins(0, 0, 0, 8);
    cardsLayout->setSpacing(8);
    issueTitle_ = cartLabel({}, 16, true, cardsBox_);
    issueTitle_->setObjectName(QStringLiteral("groceryIssueTitle"));

    auto* noteCard = new CartInfoCard(
        QStringLiteral("groceryNoteCard"), [this] { if (callbacks_.selectPage) callbacks_.selectPage(5); }, this);
    auto* noteLayout = new QHBoxLayout(noteCard);
    auto* noteTexts = new QVBoxLayout;
    noteTexts->addWidget(cartLabel(tovix::tr(QStringLiteral("GROCERY_NOTE_TITLE")), 13, false, noteCard, kCartGrey));
    noteText_ = cartLabel({}, 15, false, noteCard);
    // Wrapping makes the card's height depend on its width, which is why render() measures the
    // cards for the width of the list.
    noteText_->setWordWrap(true);
    noteTexts->addWidget(noteText_);
    noteLayout->addLayout(noteTexts, 1);
    auto* noteRemove = removeButton(QStringLiteral("groceryNoteRemove"), noteCard);
    noteLayout->addWidget(noteRemove);
    // Saving an empty note is how a note is removed. render() hides the card when the note is
    // empty.
    connect(noteRemove, &QAbstractButton::clicked, this, [this] { bloc_.add(SaveNoteEvent{QString()}); });
    noteCard_ = noteCard;

    auto* discountCard = new CartInfoCard(
        QStringLiteral("groceryDiscountCard"), [this] {
            if (!isActive(state_.permissions, QStringLiteral("manual-discount"))) {
                if (callbacks_.error) callbacks_.error(QStringLiteral("GROCERY_MANUAL_DISCOUNT_NO_ACCESS"));
                return;
            }
            if (callbacks_.selectPage) callbacks_.selectPage(2);
        },
        this);
    auto* discountLayout = new QHBoxLayout(discountCard);
    auto* percentBox = new QVBoxLayout;
    percentBox->addWidget(cartLabel(tovix::tr(QStringLiteral("RECEIPT_DISCOUNT")), 13, false, discountCard, kCartGrey));
    discountPercent_ = cartLabel({}, 15, true, discountCard);
    percentBox->addWidget(discountPercent_);
    discountLayout->addLayout(percentBox, 1);
    auto* amountBox = new QVBoxLayout;
    amountBox->addWidget(cartLabel(tovix::tr(QStringLiteral("GROCERY_DISCOUNT_AMOUNT_LABEL")), 13, false, discountCard, kCartGrey));
    discountAmount_ = cartLabel({}, 15, true, discountCard);
    amountBox->addWidget(discountAmount_);
    discountLayout->addLayout(amountBox, 1);
    auto* discountRemove = removeButton(QStringLiteral("groceryDiscountRemove"), discountCard);
    discountLayout->addWidget(discountRemove);
    connect(discountRemove, &QAbstractButton::clicked, this, [this] { bloc_.add(RemoveChequeDiscountEvent{}); });
    discountCard_ = discountCard;

    // The customer passed by the card isn't needed, as the tap just opens the client page.
    customerCard_ = new GroceryCustomerCard(
        {}, QString(), [this](const CustomerEntity&) { if (callbacks_.selectPage) callbacks_.selectPage(1); },
        [this] {
            // The cheque is looked up at the moment of the tap, so the event names the cheque
            // shown then.
            const auto* c = state_.activeCheque();
            bloc_.add(RemoveClientEvent{c ? c->chequeId : QString()});
        },
        SaleType::sale, currency_, this);
    // Adding the cards to this layout makes them children of cardsBox_, although they were created
    // with the panel as parent. From then on they move and hide with it.
    cardsLayout->addWidget(issueTitle_);
    cardsLayout->addWidget(noteCard_);
    cardsLayout->addWidget(discountCard_);
    cardsLayout->addWidget(customerCard_);
    // Hidden until a render() has a row for it. Otherwise it would lie over the panel at its
    // default position.
    cardsBox_->hide();

    model_ = new CartLinesModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("groceryCartList"));
    list_->setModel(model_);
    // The list has to be the delegate's parent, because the delegate casts its parent to an item
    // view for its spinners.
    list_->setItemDelegate(new CartLineDelegate(currency_, {}, list_));
    list_->setMouseTracking(true);
    // Taps on the list don't take the keyboard focus away from the widget that has it.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // The last return line is taller by the dashed line under it.
    list_->setUniformItemSizes(false);
    root->addWidget(list_, 1);
    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        // A copy, since a callback may lead to a new render() that changes the model's rows while
        // this handler is still running.
        const CartRow row = model_->row(index.row());
        if (row.cards) return;
        // The signal carries no position, so the cursor is asked and mapped to the viewport, the
        // coordinates visualRect() uses.
        const QPoint at = list_->viewport()->mapFromGlobal(QCursor::pos());
        // The small targets are tested first: scale button, then picture, and the rest of the card
        // counts as a tap on the line.
        if (row.weighed && CartLineDelegate::scaleButtonRect(list_->visualRect(index)).contains(at)) {
            if (callbacks_.readScale) callbacks_.readScale(row);
            return;
        }
        // A photo opens large; a line without one takes the tap as the rest of the card does.
        const QString image = imageOf(row.line);
        if (!image.isEmpty() && CartLineDelegate::pictureRect(list_->visualRect(index), row).contains(at)) {
            if (callbacks_.previewImage) callbacks_.previewImage(image);
            return;
        }
        if (callbacks_.tapLine) callbacks_.tapLine(row);
    });

    empty_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch();
    auto* barcode = new QLabel(empty_);
    barcode->setObjectName(QStringLiteral("groceryEmptyBarcode"));
    barcode->setPixmap(AppIcons::barcodeIcon(146).pixmap(QSizeF(146, 64), devicePixelRatioF()));
    barcode->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(barcode);
    emptyTitle_ = cartLabel({}, 20, true, empty_);
    emptyTitle_->setObjectName(QStringLiteral("groceryEmptyTitle"));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptySubtitle_ = cartLabel({}, 14, false, empty_, kCartGrey);
    emptySubtitle_->setAlignment(Qt::AlignCenter);
    emptySubtitle_->setWordWrap(true);
    emptyLayout->addWidget(emptyTitle_);
    emptyLayout->addWidget(emptySubtitle_);
    emptyLayout->addStretch();
    root->addWidget(empty_, 1);

    // Bottom bar: quick payment types and the pay button with the amount due.
    bottom_ = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom_);
    bottomLayout->setContentsMargins(0, 8, 0, 0);
    pay_ = new CustomButton(QString(), kCartAccent, Qt::white, bottom_);
    pay_->setObjectName(QStringLiteral("groceryPayButton"));
    pay_->setFixedHeight(64);
    pay_->setRadius(32);
    auto* payLayout = new QHBoxLayout(pay_);
    total_ = new QLabel(pay_);
    total_->setObjectName(QStringLiteral("grocery_cheque_total"));
    // The label covers the button, so mouse events have to pass through it for the button to be
    // clicked.
    total_->setAttribute(Qt::WA_TransparentForMouseEvents);
    total_->setAlignment(Qt::AlignCenter);
    // render() writes HTML spans here, so amounts and labels are escaped before they are put in.
    total_->setTextFormat(Qt::RichText);
    payLayout->addWidget(total_);
    bottomLayout->addWidget(pay_, 1);
    root->addWidget(bottom_);
    connect(pay_, &QAbstractButton::clicked, this, [this] { onPay(); });
}

QAbstractButton* GroceryCartPart::payButton() const { return pay_; }

// Can be called for each new state: widgets are updated in place, and tabs, rows and payment types
// are touched only where they differ. leftPage is the page open beside the cart, or 0.
void GroceryCartPart::render(const GrocceryState& s, int leftPage, bool scaleReading) {
    state_ = s;
    // Overrides the index in the copy, so the page buttons toggle against the page that is really
    // shown.
    state_.cartSectionIndex = leftPage;
    const auto* cheque = s.activeCheque();
    // Without an active cheque the rows are emptied and the parts around them hidden. The code
    // below relies on having a cheque.
    if (!cheque) {
        model_->setRows({});
        for (auto* w : {tabRow_, static_cast<QWidget*>(returnTitle_), static_cast<QWidget*>(issueTitle_), noteCard_, discountCard_,
                        static_cast<QWidget*>(customerCard_), bottom_, empty_}) {
            w->hide();
        }
        title_->setText(QString());
        return;
    }
    const double count = GrocceryHelper::cartItemCount(*cheque);
    title_->setText(Translator::instance().tr(QStringLiteral("GROCERY_CART_TITLE"), {}, {{QStringLiteral("count"), formatNumber(count)}}));
    QString place;
    const QString cashboxId = s.user ? s.user->currentCashboxId : QString();
    for (const auto& box : s.cashBoxes) {
        if (box.id == cashboxId) place = box.name.value_or(QString());
    }
    // The cash box of the user is named first. If it isn't found or has no name, the shop's name
    // is used, and with neither the subtitle is just the number.
    if (place.isEmpty()) place = s.shop.name.value_or(QString());
    subtitle_->setText(QStringLiteral("#") + cheque->chequeNumber + (place.isEmpty() ? QString() : QStringLiteral(" • ") + place));
    subtitle_->setToolTip(subtitle_->text());
    for (auto [button, page] : {std::pair{clientButton_, 1}, std::pair{discountButton_, 2}, std::pair{menuButton_, 3}}) {
        button->setFill(leftPage == page ? QColor(0xE8, 0xF1, 0xFF) : QColor(0xF5, 0xF5, 0xF5));
    }
    // With a single empty cheque there is nothing to clear or to switch. Two cheques keep the tabs
    // and the button, even if the active one is empty.
    const bool onlyEmpty = cheque->isEmptyCart() && s.cheques.size() <= 1;
    clearButton_->setVisible(!onlyEmpty);
    tabRow_->setVisible(!onlyEmpty);

    // Stays set until the current tab has been chosen, so none of the changes in between is taken
    // for a tap by the cashier.
    renderingTabs_ = true;
    while (tabs_->count() > s.cheques.size()) tabs_->removeTab(tabs_->count() - 1);
    // Tabs are numbered by position, starting at 1, so closing a cheque in the middle just drops
    // the last tab and the others keep their labels.
    for (int i = 0; i < s.cheques.size(); ++i) {
        const QString label = Translator::instance().tr(QStringLiteral("GROCERY_CHEQUE_TAB"), {}, {{QStringLiteral("number"), QString::number(i + 1)}});
        if (i < tabs_->count()) {
            if (tabs_->tabText(i) != label) tabs_->setTabText(i, label);
        } else {
            tabs_->addTab(label);
        }
    }
    if (tabs_->currentIndex() != s.activeChequeIndex) tabs_->setCurrentIndex(s.activeChequeIndex);
    // A tab added while the row was hidden keeps no size until the layout is told.
    tabs_->updateGeometry();
    renderingTabs_ = false;

    const bool isReturnCheque = cheque->saleType == SaleType::returnSale;
    returnTitle_->setVisible(isReturnCheque);
    issueTitle_->setVisible(isReturnCheque);
    if (isReturnCheque) {
        returnTitle_->setText(Translator::instance().tr(QStringLiteral("GROCERY_RETURN_EXCHANGE_ITEMS_TITLE"), {},
                                                        {{QStringLiteral("count"), GrocceryHelper::totalReturnQuantityLabel(*cheque)}}));
        // Counts lines here, while the title of the returned goods shows a quantity label.
        issueTitle_->setText(Translator::instance().tr(QStringLiteral("GROCERY_ISSUE_ITEMS_TITLE"), {},
                                                       {{QStringLiteral("count"), QString::number(cheque->items.size())}}));
    }

    const double total = GrocceryHelper::getTotalPriceOfCheque(*cheque);
    const double returns = GrocceryHelper::getTotalPriceOfReturnItems(*cheque);
    const double before = GrocceryHelper::totalWithoutDiscount(*cheque);
    noteCard_->setVisible(!cheque->note.isEmpty());
    noteText_->setText(cheque->note);
    discountCard_->setVisible(cheque->discountType != DiscountType::none);
    // Both figures compare the cheque without and with its discount: 1000 before and 900 after
    // show 100 as the amount.
    discountPercent_->setText(formatNumber(GrocceryHelper::calculatePercentage(before, total)) + QStringLiteral("%"));
    discountAmount_->setText(formatNumber(before - total) + QLatin1Char(' ') + currency_);
    customerCard_->setVisible(cheque->hasCustomer());
    if (cheque->hasCustomer()) customerCard_->setCustomer(cheque->customer, cheque->saleType);
    // isHidden() reports a card's own flag. isVisible() would be false for the cards as long as
    // cardsBox_ or the panel is hidden, and the row would not be made.
    const bool showCards = isReturnCheque || !noteCard_->isHidden() || !discountCard_->isHidden() || !customerCard_->isHidden();
    int cardsHeight = 0;
    if (showCards) {
        auto* layout = cardsBox_->layout();
        // The texts have just changed, so the sizes the layout remembers are dropped before it is
        // measured.
        layout->invalidate();
        // Before the first layout the viewport may be very narrow. The lower limit of 300 keeps a
        // wrapped note from giving an enormous height.
        const int width = std::max(list_->viewport()->width(), 300);
        cardsHeight = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    }

    QList<CartRow> rows;
    rows.reserve(cheque->returnItems.size() + cheque->items.size());
    // Turns a cheque line into a row with what the delegate needs, so that painting doesn't look
    // into the cheque.
    auto rowOf = [&](const SaleOrderItemEntity& line, int index, SaleType kind, bool selected) {
        CartRow r;
        r.line = line;
        r.index = index;
        r.kind = kind;
        r.selected = selected;
        r.overStock = kind != SaleType::returnSale && s.quantityErrorProducts.value(productIdOf(line), false);
        const auto unit = line.product && line.product->measurementUnit ? line.product->measurementUnit->shortName : std::nullopt;
        // The scale button appears only when reading is enabled and the unit can be weighed.
        r.weighed = scaleReading && SumInputUnits::isScalableUnit(unit);
        r.target = WeightScaleReadTarget{index, cheque->chequeId, kind, WeightScaleReadMode::immediate};
        return r;
    };
    for (int i = 0; i < cheque->returnItems.size(); ++i) rows << rowOf(cheque->returnItems[i], i, SaleType::returnSale, false);
    // Has to happen before the cards row is added, while the last row is still a return line.
    if (!rows.isEmpty()) rows.last().separatorAfter = true;
    if (showCards) {
        CartRow cards;
        cards.cards = true;
        cards.cardsHeight = cardsHeight;
        rows << cards;
    }
    // The goods handed out on a return cheque are sale lines. With the cheque's own kind they
    // would be taken for returned goods and lose their stock warning.
    const SaleType saleKind = isReturnCheque ? SaleType::sale : cheque->saleType;
    // The selection counts sale lines only, so return lines are built with the flag off.
    for (int i = 0; i < cheque->items.size(); ++i) rows << rowOf(cheque->items[i], i, saleKind, i == s.selectedItemIndex);
    int contentHeight = 0;
    for (const auto& r : rows) {
        contentHeight += r.cards ? r.cardsHeight : CartLineDelegate::kRowHeight + 8 + (r.separatorAfter ? CartLineDelegate::kSeparator : 0);
    }
    // The cards follow the return lines, so their row number equals the number of those lines:
    // with two returns it is row 2.
    const int cardsRow = int(cheque->returnItems.size());
    // Compared before setRows(), because afterwards the model holds the new height and the
    // difference can't be seen.
    const bool cardsResized = showCards && cardsRow < model_->rowCount() && model_->row(cardsRow).cards &&
                              model_->row(cardsRow).cardsHeight != cardsHeight;
    model_->setRows(std::move(rows));
    if (showCards) {
        const QModelIndex at = model_->index(cardsRow);
        // A cards row that was removed and inserted again has no widget yet. One that stayed keeps
        // it, and setting it again is skipped.
        if (list_->indexWidget(at) != cardsBox_) list_->setIndexWidget(at, cardsBox_);
        // A row's new height is taken only at a layout of the list.
        if (cardsResized) list_->doItemsLayout();
    }
    // Asks the model and not the cheque, so a list that has nothing but the cards row is still
    // shown.
    list_->setVisible(!model_->rows().isEmpty());
    // Without sale lines the list is as high as its rows, and the placeholder has the rest.
    list_->setMaximumHeight(cheque->items.isEmpty() ? contentHeight : QWIDGETSIZE_MAX);
    // The selected line comes into view when the selection, the cheque or the line count changes,
    // so the cashier's own scrolling is left alone otherwise.
    const int selectedRow = cardsRow + (showCards ? 1 : 0) + s.selectedItemIndex;
    // With two return lines, the cards and the first sale line selected, the row is 3, and with
    // five rows the key ends in "/3/5".
    const QString scrollKey = cheque->chequeId + QLatin1Char('/') + QString::number(selectedRow) + QLatin1Char('/') +
                              QString::number(model_->rowCount());
    // The key is stored only after a scroll. While nothing is selected it stays as it was, so a
    // later selection is still compared with the last place scrolled to.
    if (scrollKey != scrolledTo_ && s.selectedItemIndex >= 0 && selectedRow < model_->rowCount()) {
        list_->scrollTo(model_->index(selectedRow), QAbstractItemView::EnsureVisible);
        scrolledTo_ = scrollKey;
    }

    // Depends on sale lines alone, so a return cheque shows its returned goods and, below them,
    // the invitation to add goods in exchange.
    empty_->setVisible(cheque->items.isEmpty());
    // Nothing to scan on a return yet: its placeholder asks for goods to exchange, without the picture.
    if (auto* barcode = empty_->findChild<QLabel*>(QStringLiteral("groceryEmptyBarcode"))) barcode->setVisible(!isReturnCheque);
    emptyTitle_->setText(tovix::tr(isReturnCheque ? QStringLiteral("GROCERY_EXCHANGE_EMPTY_TITLE") : QStringLiteral("GROCERY_CART_EMPTY_TITLE")));
    emptySubtitle_->setText(
        tovix::tr(isReturnCheque ? QStringLiteral("GROCERY_EXCHANGE_EMPTY_SUBTITLE") : QStringLiteral("GROCERY_CART_EMPTY_SUBTITLE")));

    const bool hasLines = !cheque->items.isEmpty() || !cheque->returnItems.isEmpty();
    bottom_->setVisible(hasLines);
    // The absolute value makes the result independent of the sign the returns come with. A sale of
    // 900 with returns of 200 leaves 700, while a pure return of 500 gives -500.
    const double due = total - std::abs(returns);
    QString amount;
    if (GrocceryHelper::hasDiscount(*cheque)) {
        amount = QStringLiteral("<span style='font-size:12px;text-decoration:line-through;color:white;'>%1</span><br>")
                     .arg(groceryMoney(before, currency_).toHtmlEscaped());
    }
    amount += QStringLiteral("<span style='font-size:18px;font-weight:600;color:white;'>%1</span>").arg(groceryMoney(due, currency_).toHtmlEscaped());
    if (isReturnCheque) {
        // Without goods handed out it is a plain return, otherwise an exchange. The label is put
        // before the amount already built.
        const QString label = tovix::tr(cheque->items.isEmpty() ? QStringLiteral("GROCERY_PAY_BUTTON_RETURN") : QStringLiteral("GROCERY_PAY_BUTTON_EXCHANGE"));
        amount = QStringLiteral("<span style='font-size:16px;color:white;'>%1</span>&nbsp;&nbsp;").arg(label.toHtmlEscaped()) + amount;
    }
    total_->setText(amount);

    // The quick payment types, rebuilt only when they change.
    const bool showTypes = !s.optionalPaymentTypes.isEmpty() && (cheque->saleType == SaleType::sale || cheque->saleType == SaleType::postponeSale);
    // The ids decide whether the switch is rebuilt. Rebuilding on each render would replace the
    // widget under the cashier's finger.
    QList<QString> ids;
    for (const auto& t : s.optionalPaymentTypes) ids << t.id.value_or(QString());
    if (showTypes && (!paymentSwitch_ || ids != paymentSwitchIds_)) {
        // Deleting a widget also takes it out of its parent and layout, so the new one can be
        // inserted at the same place. On the first run the pointer is null and nothing happens.
        delete paymentSwitch_;
        QStringList labels;
        for (const auto& t : s.optionalPaymentTypes) labels << t.name.value_or(QString());
        // Adds one option behind the payment types. Its index equals their number, and
        // onPaymentOption() recognises it by that.
        labels << QStringLiteral("…");
        paymentSwitch_ = new MultiOptionSwitch(labels, 0, bottom_);
        paymentSwitch_->setObjectName(QStringLiteral("groceryPaymentSwitch"));
        paymentSwitch_->setFixedHeight(64);
        paymentSwitch_->setRadius(32, 28);
        paymentSwitch_->setToolTip(tovix::tr(QStringLiteral("GROCERY_MIXED_PAYMENT")));
        static_cast<QHBoxLayout*>(bottom_->layout())->insertWidget(0, paymentSwitch_, 1);
        connect(paymentSwitch_, &MultiOptionSwitch::changed, this, [this](int i) { onPaymentOption(i); });
        paymentSwitchIds_ = ids;
    }
    if (paymentSwitch_) {
        paymentSwitch_->setVisible(showTypes);
        // The upper limit is the number of types and not one less, since the added option counts
        // too: with two types, 0 to 2 are valid.
        const int selected = std::clamp(s.selectedPaymentIndex, 0, int(s.optionalPaymentTypes.size()));
        if (paymentSwitch_->selectedIndex() != selected) paymentSwitch_->setSelectedIndex(selected);
    }
}

// Repaints the rows in view without touching the model, so neither the layout nor the scroll
// position changes.
void GroceryCartPart::renderScale() { list_->viewport()->update(); }

// The option behind the types opens the payment with an empty selection. It isn't a payment type,
// so no selection event is sent for it.
void GroceryCartPart::onPaymentOption(int index) {
    if (index >= state_.optionalPaymentTypes.size()) {
        if (callbacks_.pay) callbacks_.pay({});
        // Puts the switch back on the choice held in the state, as the tap has already moved it to
        // the added option.
        if (paymentSwitch_) paymentSwitch_->setSelectedIndex(std::clamp(state_.selectedPaymentIndex, 0, int(state_.optionalPaymentTypes.size())));
        return;
    }
    bloc_.add(SelectPaymentTypeEvent{index});
}

// Starts the payment with what is known. Without a cheque or a callback nothing happens, and
// without payment types the selection is left empty.
void GroceryCartPart::onPay() {
    const auto* cheque = state_.activeCheque();
    if (!cheque || !callbacks_.pay) return;
    if (state_.optionalPaymentTypes.isEmpty()) {
        callbacks_.pay({});
        return;
    }
    const auto& types = state_.optionalPaymentTypes;
    // An index equal to or above the number of types, such as that of the added option, falls back
    // to the first type.
    const auto& chosen = state_.selectedPaymentIndex < types.size() ? types[state_.selectedPaymentIndex] : types.front();
    if (cheque->saleType == SaleType::sale || cheque->saleType == SaleType::postponeSale) {
        // The same sum render() shows on the button, so both have to be changed together.
        const double due = GrocceryHelper::getTotalPriceOfCheque(*cheque) - std::abs(GrocceryHelper::getTotalPriceOfReturnItems(*cheque));
        payment::PaymentSelection selection;
        // The whole amount is put on the one chosen type. It is passed as a positive number, even
        // when the returns outweigh the goods.
        selection.put(chosen, std::abs(due));
        callbacks_.pay(selection);
        return;
    }
    // Other kinds of cheque, such as returns, have no switch in the bottom bar, so no type is
    // chosen for them here.
    callbacks_.pay({});
}

}  // namespace tovix::grocery
