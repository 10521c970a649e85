/*
 * Draws two kinds of list row through Qt item delegates: an order card and a line of an order. For
 * a card, the entity, the current queue status and the currency are first worked into a face of
 * ready texts and colours, and both the size hint and the painting start from that face, so height
 * and drawing agree. A status subscription replaces the shared snapshot and has the list laid out
 * again. For a line, one geometry function places the first line's parts for painting, hovering,
 * clicking and tooltips alike, so the QR mark reacts where it is drawn.
 */
#include "shared/presentation/widgets/orders/order_item_widget.h"

#include "core/localization/translator.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/domain/models/order_outbound_status.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"
#include "shared/presentation/widgets/orders/order_line_rows.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tovix {

namespace {

const QColor kCardBlue(0x49, 0x93, 0xDD);
const QColor kCardPrimary(0x1F, 0x78, 0xFF);
const QColor kCardRed(0xEB, 0x57, 0x57);
const QColor kCardGrey(0xBD, 0xBD, 0xBD);
const QColor kCardFill(0xEA, 0xEA, 0xEA);
const QColor kCardText(0x33, 0x33, 0x33);
const QColor kCardMuted(0x6F, 0x6F, 0x6F);

// Sizes are in pixels, like the fixed line heights the texts are drawn into, so a font set in
// points elsewhere does not outgrow its line.
QFont orderFont(const QFont& base, int pixels, bool bold) {
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return f;
}

// --- the order card's measures ---

constexpr int kCardPadding = 16;
constexpr int kCardRadius = 24;
constexpr int kCardBorder = 2;
constexpr int kCardLine = 24;       // the title and the amount
constexpr int kCardSmallLine = 20;  // the date, the note, the shop
constexpr int kCardChip = 32;       // the customer chip and the loyalty pill
constexpr int kCardPill = 48;       // the quantity pill
constexpr int kCardBadge = 32;

// These sums must follow the steps of y in paintCard. Title and date take 24 + 4 + 20 = 48, a note
// adds 24 and a customer chip 40, so a card with both needs 112.
int cardMiddleHeight(const OrderCardFace& f) {
    return kCardLine + 4 + kCardSmallLine + (f.note.isEmpty() ? 0 : 4 + kCardSmallLine) + (f.customer.isEmpty() ? 0 : 8 + kCardChip);
}

// Amount and shop take 48; the loyalty pill, or the room kept for it, makes that 88.
int cardRightHeight(const OrderCardFace& f) { return kCardLine + 4 + kCardSmallLine + (f.loyalty.isEmpty() && !f.keepsChipHeight ? 0 : 8 + kCardChip); }

// Draws `text` cut to `rect`'s width.
void drawCut(QPainter* p, const QRect& rect, int flags, const QString& s, const QFont& font, const QColor& color,
             Qt::TextElideMode elide = Qt::ElideRight) {
    p->setFont(font);
    p->setPen(color);
    // The width is clamped because a narrow card can leave a column less than nothing.
    p->drawText(rect, flags | Qt::AlignVCenter, QFontMetrics(font).elidedText(s, elide, std::max(0, rect.width())));
}

}  // namespace

namespace {

// The quantity pill's texts in their colours: the goods, what came back, the unit.
QList<std::pair<QString, QColor>> pillParts(const OrderCardFace& f) {
    // The parts are drawn in this order, each with its own leading space, so pillWidth can measure
    // them as one string. An empty part takes no width. Goods of several units carry their units
    // inside the quantity, and the unit part is then empty.
    return {{f.quantity, kCardBlue}, {f.returned, kCardRed}, {f.unit.isEmpty() ? QString() : QStringLiteral(" ") + f.unit, kCardBlue}};
}

int pillWidth(const OrderCardFace& f, const QFont& font) {
    QString text;
    for (const auto& part : pillParts(f)) text += part.first;
    // Rounded up: a width rounded down cuts the figures' last digit.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 24;
}

}  // namespace

// The tallest of the three columns decides, between paddings of 16: 32 + 48 = 80 at the least, and
// 32 + 112 = 144 with a note and a customer. The status strip is not part of it.
int OrderCardFace::bodyHeight() const { return 2 * kCardPadding + std::max({kCardPill, cardMiddleHeight(*this), cardRightHeight(*this)}); }

OrderCardFace orderCardFace(const OrderCard& card, OutboundEntityStatus status, const QString& currency) {
    const OrderEntity& order = card.order;
    const OrderCardFigures figures = orderCardFigures(order);
    OrderCardFace f;
    // Goods of several units are counted per unit; otherwise the order's total in its unit.
    if (orderGoodsQuantities(order).size() > 1) {
        f.quantity = orderGoodsQuantityText(order);
    } else {
        f.quantity = formatNumber(figures.totalQuantity);
        f.unit = orderGoodsUnit(order);
    }
    // A return order has its returned figure folded into the total already, so this bracket
    // appears just on a sale with something brought back.
    if (figures.returnedQuantity > 0) f.returned = QStringLiteral(" ( -") + formatNumber(figures.returnedQuantity) + QStringLiteral(" )");
    if (card.showParkedStatus) f.parkDot = parkStatusColor(order.parkStatus);
    f.title = card.title + QStringLiteral(" #") + order.orderNumber.value_or(QString());
    f.date = shopTimeText(card.date, QStringLiteral("dd.MM.yyyy | HH:mm:ss"));
    f.note = card.note;
    f.customer = card.customerName;
    f.amount = formatMoneyWithCurrency(figures.totalPrice, currency);
    f.amountColor = figures.hasDiscount ? kCardRed : kCardBlue;
    f.shop = figures.shopName;
    if (figures.loyaltyMovement != 0) f.loyalty = loyaltyMovementText(figures.loyaltyMovement, currency);
    // Without a movement, the room of the pill is still reserved for a customer with a first name,
    // so the card is as high as one that shows a movement.
    f.keepsChipHeight = figures.loyaltyMovement == 0 && figures.hasCustomerFirstName;
    f.status = status;
    if (f.hasStrip()) f.caption = tovix::tr(outboundCaptionKey(status));
    return f;
}

// --- the order card ---

OrderItemWidget::OrderItemWidget(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {
    spinners_ = new PaintedSpinners(view, this, 1200);
    // Hover events on the viewport let the view mark the row under the pointer with
    // State_MouseOver, which turns the arrow badge blue.
    if (view) view->viewport()->setAttribute(Qt::WA_Hover);
    if (auto reader = EntityStatusSources::reader()) {
        // The current statuses are taken at once, so the first layout has them without waiting for
        // a change.
        snapshot_ = reader->current();
        // The callback holds a guarded pointer instead of this: a snapshot delivered after the
        // delegate is gone finds it null and is dropped.
        QPointer<OrderItemWidget> self(this);
        statuses_ = reader->subscribe([self](const EntityStatusSnapshot& s) {
            if (self) self->follow(s);
        });
    }
}

OrderItemWidget::~OrderItemWidget() { statuses_.cancel(); }

void OrderItemWidget::follow(const EntityStatusSnapshot& snapshot) {
    snapshot_ = snapshot;
    // A strip that comes or goes changes the card's height: the rows are laid out again.
    Q_EMIT sizeHintChanged(QModelIndex());
    // A change that leaves the heights alone, such as another icon or caption, still has to be
    // redrawn.
    if (view()) view()->viewport()->update();
}

OutboundEntityStatus OrderItemWidget::statusOf(const OrderEntity& order) const { return statusOf(order.id, recordedOutboundStatus(order)); }

OutboundEntityStatus OrderItemWidget::statusOf(const std::optional<QString>& orderId, OutboundEntityStatus recorded) const {
    return OutboundStatusBuilder::statusIn(snapshot_, orderId, OutboundEntityKind::order, recorded);
}

void OrderItemWidget::paintStatusStrip(QPainter* p, const QRect& line, OutboundEntityStatus status, const QString& caption, const QFont& font) const {
    const int edge = OutboundStatusIcon::edgeOf(status);
    // QRect's centre rounds down for an even height, hence the + 1. In a line from 0 to 19 the
    // centre is 9, and an icon of 16 starts at 9 - 8 + 1 = 2, with two pixels free above and
    // below.
    const QRect icon(line.left(), line.center().y() - edge / 2 + 1, edge, edge);
    // A still icon does not ask for a turn. The turn is a fraction of a circle, made degrees in
    // the call that draws.
    const double turn = OutboundStatusIcon::spins(status) ? spinners_->turnFor(icon) : 0.0;
    OutboundStatusIcon::draw(*p, icon, status, turn * 360);
    // QRect::right() is the last pixel inside the icon, so + 1 gives its true edge and 8 is the
    // gap.
    const int captionLeft = icon.right() + 1 + 8;
    drawCut(p, QRect(captionLeft, line.top(), std::max(0, line.right() - captionLeft), line.height()), Qt::AlignLeft, caption, font, kCardMuted);
}

// The face is built anew on each call and nothing is cached, so a new snapshot or currency shows
// with the next layout or paint. A row without a card gives nothing, and the callers then leave it
// to the base delegate.
std::optional<OrderCardFace> OrderItemWidget::faceAt(const QModelIndex& index) const {
    const QVariant v = index.data(CardRole);
    if (!v.isValid()) return std::nullopt;
    const OrderCard card = v.value<OrderCard>();
    return orderCardFace(card, statusOf(card.order), orderRetailCurrency());
}

int OrderItemWidget::rowWidth(const QStyleOptionViewItem& option) const { return view() ? view()->viewport()->width() : option.rect.width(); }

QSize OrderItemWidget::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto face = faceAt(index);
    if (!face) return QStyledItemDelegate::sizeHint(option, index);
    // The gap added here is what paint takes off again, half above and half below the card; the
    // two must change together.
    return QSize(rowWidth(option), face->height() + kRowGap);
}

void OrderItemWidget::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto face = faceAt(index);
    if (!face) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    const QRect card = option.rect.adjusted(0, kRowGap / 2, 0, -kRowGap / 2);
    // A selected row and a row with keyboard focus get the same outline.
    paintCard(p, card, *face, option.font, option.state & QStyle::State_MouseOver, option.state & (QStyle::State_Selected | QStyle::State_HasFocus));
}

void OrderItemWidget::paintCard(QPainter* p, const QRect& rect, const OrderCardFace& f, const QFont& font, bool hovered, bool focused) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The card: a grey outline round a white body; with a strip, the body keeps only its top
    // corners and the strip closes the card below it.
    const QRectF cardRect(rect);
    QPainterPath outline;
    outline.addRoundedRect(cardRect, kCardRadius, kCardRadius);
    // The whole card is filled grey first. The white body laid over it leaves the outline, and
    // below the body the rest of this fill is the strip's background.
    p->fillPath(outline, kCardFill);
    const int bodyHeight = f.bodyHeight();
    QPainterPath body;
    if (f.hasStrip()) {
        // The body starts one border down and is one border shorter, so it ends exactly at
        // bodyHeight, where the strip begins.
        const QRectF area(cardRect.left() + kCardBorder, cardRect.top() + kCardBorder, cardRect.width() - 2 * kCardBorder, bodyHeight - kCardBorder);
        QPainterPath rounded;
        // The rounded shape reaches 24 below the area, and the clip cuts that part off with its
        // lower corners, which leaves a straight bottom edge. The radius is less by the border,
        // 22, so the inner curve runs parallel to the outer one.
        rounded.addRoundedRect(area.adjusted(0, 0, 0, kCardRadius), kCardRadius - kCardBorder, kCardRadius - kCardBorder);
        QPainterPath clip;
        clip.addRect(area);
        body = rounded.intersected(clip);
    } else {
        body.addRoundedRect(cardRect.adjusted(kCardBorder, kCardBorder, -kCardBorder, -kCardBorder), kCardRadius - kCardBorder, kCardRadius - kCardBorder);
    }
    p->fillPath(body, Qt::white);
    if (focused) {
        p->setPen(QPen(kCardPrimary, 2));
        p->setBrush(Qt::NoBrush);
        // Moved in by half the pen's width, so the outline of 2 stays inside the card and is not
        // cut by the row.
        p->drawRoundedRect(cardRect.adjusted(1, 1, -1, -1), kCardRadius - 1, kCardRadius - 1);
    }

    // The height comes from the body, not from the rect, so the pill and the badge stay centred
    // above a strip.
    const QRect inner(rect.left() + kCardPadding, rect.top() + kCardPadding, rect.width() - 2 * kCardPadding, bodyHeight - 2 * kCardPadding);
    const QFont strong16 = orderFont(font, 16, true);
    const QFont strong18 = orderFont(font, 18, true);
    const QFont plain14 = orderFont(font, 14, false);
    const QFont plain13 = orderFont(font, 13, false);

    // The quantity pill: as wide as its figures, never cut (the middle column gives way).
    const QFontMetrics qm(strong16);
    const QRect pill(inner.left(), inner.center().y() - kCardPill / 2 + 1, pillWidth(f, strong16), kCardPill);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0xEE, 0xF5, 0xFC));
    p->drawRoundedRect(pill, 16, 16);
    {
        qreal x = pill.left() + 12;
        p->setFont(strong16);
        for (const auto& [part, color] : pillParts(f)) {
            const qreal w = QFontMetricsF(strong16).horizontalAdvance(part);
            p->setPen(color);
            // The box is a pixel wider than the text and does not clip, so rounding cannot shave a
            // glyph. The position moves on by the unrounded width, which keeps the parts joined as
            // pillWidth measured them.
            p->drawText(QRectF(x, pill.top(), w + 1, pill.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, part);
            x += w;
        }
    }

    // The arrow badge at the far right: blue while the pointer is over the card.
    const QRect badge(inner.right() - kCardBadge + 1, inner.center().y() - kCardBadge / 2 + 1, kCardBadge, kCardBadge);
    p->setPen(Qt::NoPen);
    p->setBrush(hovered ? kCardPrimary : kCardGrey);
    p->drawEllipse(badge);
    {
        QPen pen(Qt::white, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p->setPen(pen);
        const QPointF c = QRectF(badge).center();
        p->drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
        p->drawLine(QPointF(c.x() + 1, c.y() - 4), QPointF(c.x() + 5, c.y()));
        p->drawLine(QPointF(c.x() + 1, c.y() + 4), QPointF(c.x() + 5, c.y()));
    }

    // The right column: the total, the shop, the loyalty movement.
    const QFontMetrics am(strong18);
    const QFontMetrics sm(plain14);
    const QString loyalty = f.loyalty;
    // What the column would like: the amount with 4 spare, the shop with 14 for its dot and 4
    // spare, the movement with the pill's 12 on each side.
    const int wanted = std::max({am.horizontalAdvance(f.amount) + 4, f.shop.isEmpty() ? 0 : sm.horizontalAdvance(f.shop) + 18,
                                 loyalty.isEmpty() ? 0 : qm.horizontalAdvance(loyalty) + 24});
    // The middle column's title is what the card is known by: the right column takes what it
    // leaves, down to the total and the movement (the shop's name is cut first).
    const int available = std::max(0, badge.left() - kCardPadding - (pill.right() + 1 + kCardPadding));
    // The title needs 20 more with a park dot, 12 for the dot and 8 for the gap. A customer needs
    // 46 more: 42 for the chip's icon and paddings, and 4 spare.
    const int middleWanted = std::max({qm.horizontalAdvance(f.title) + (f.parkDot ? 20 : 0) + 4, sm.horizontalAdvance(f.date) + 4,
                                       f.customer.isEmpty() ? 0 : sm.horizontalAdvance(f.customer) + 46});
    const int least = std::max(am.horizontalAdvance(f.amount) + 4, loyalty.isEmpty() ? 0 : qm.horizontalAdvance(loyalty) + 24);
    // With 500 available, 200 wanted, a middle of 320 and a least of 110, the column gets 500 - 16
    // - 320 = 164 and the shop's name is cut. A middle of 420 would leave 64, so the least of 110
    // holds. The last term comes before both and keeps 120 for the middle: with 230 available the
    // column gets at most 94, and even the amount is cut.
    const int rightWidth = std::min({wanted, std::max(least, available - kCardPadding - middleWanted), std::max(0, available - kCardPadding - 120)});
    const int right = badge.left() - kCardPadding;
    const int rightLeft = right - rightWidth;
    // The amount is cut at its start, so its end stays readable against the column's right edge.
    drawCut(p, QRect(rightLeft, inner.top(), rightWidth, kCardLine), Qt::AlignRight, f.amount, strong18, f.amountColor, Qt::ElideLeft);
    {
        const int y = inner.top() + kCardLine + 4;
        // The 14 is the dot's room left of the name: its centre lies 10 before the text and its
        // radius is 4.
        const QString shop = sm.elidedText(f.shop, Qt::ElideRight, std::max(0, rightWidth - 14));
        const int w = sm.horizontalAdvance(shop);
        drawCut(p, QRect(right - w, y, w + 1, kCardSmallLine), Qt::AlignLeft, shop, plain14, kCardMuted);
        p->setPen(Qt::NoPen);
        p->setBrush(kCardPrimary);
        p->drawEllipse(QPointF(right - w - 6 - 4, y + kCardSmallLine / 2.0), 4, 4);
    }
    if (!loyalty.isEmpty()) {
        const int w = std::min(qm.horizontalAdvance(loyalty) + 24, rightWidth);
        // The steps down are those cardRightHeight counts, 24 + 4 + 20 + 8, and the pill's 32 ends
        // at the 88 reserved there.
        const QRect movement(right - w, inner.top() + kCardLine + 4 + kCardSmallLine + 8, w, kCardChip);
        p->setPen(Qt::NoPen);
        p->setBrush(kCardPrimary);
        p->drawRoundedRect(movement, kCardChip / 2.0, kCardChip / 2.0);
        drawCut(p, movement.adjusted(12, 0, -12, 0), Qt::AlignHCenter, loyalty, strong16, Qt::white);
    }

    // The middle column: the title with its park dot, the date, the note, the customer chip.
    const int left = pill.right() + 1 + kCardPadding;
    // The middle column gets what lies between the pill and the right column, so rightWidth must
    // be settled before this.
    const int width = std::max(0, rightLeft - kCardPadding - left);
    int y = inner.top();
    int x = left;
    if (f.parkDot) {
        p->setPen(Qt::NoPen);
        p->setBrush(*f.parkDot);
        p->drawEllipse(QPointF(x + 6, y + kCardLine / 2.0), 6, 6);
        x += 20;
    }
    drawCut(p, QRect(x, y, std::max(0, left + width - x), kCardLine), Qt::AlignLeft, f.title, strong16, kCardText);
    // From here each step of y has its share in cardMiddleHeight; a line added or spaced
    // differently here needs the same change there, or the card is too short for it.
    y += kCardLine + 4;
    drawCut(p, QRect(left, y, width, kCardSmallLine), Qt::AlignLeft, f.date, plain14, kCardMuted);
    y += kCardSmallLine;
    if (!f.note.isEmpty()) {
        y += 4;
        drawCut(p, QRect(left, y, width, kCardSmallLine), Qt::AlignLeft, f.note, plain13, kCardRed);
        y += kCardSmallLine;
    }
    if (!f.customer.isEmpty()) {
        y += 8;
        // The 42 is the chip without its name: 8 before the icon, 16 for it, 6 after it and 12 at
        // the end. In a column of 200 the name gets at most 158 and the chip stays inside.
        const int nameWidth = std::min(sm.horizontalAdvance(f.customer) + 1, std::max(0, width - 42));
        // The half pixel puts the border's pen of 1 on pixel centres, where antialiasing does not
        // smear it over two rows.
        const QRectF chip(left + 0.5, y + 0.5, 8 + 16 + 6 + nameWidth + 12, kCardChip - 1);
        p->setPen(QPen(kCardFill, 1));
        p->setBrush(Qt::white);
        p->drawRoundedRect(chip, kCardChip / 2.0, kCardChip / 2.0);
        const AppIcon person = AppIcons::profile(AppIcons::kBrandBlue, 16);
        // The pixmap is asked for at the device's pixel ratio to stay sharp on a scaled screen; a
        // painter without a device counts as 1.
        p->drawPixmap(QRect(left + 8, y + 8, 16, 16), person.pixmap(QSizeF(16, 16), p->device() ? p->device()->devicePixelRatioF() : 1.0));
        drawCut(p, QRect(left + 30, y, nameWidth, kCardChip), Qt::AlignLeft, f.customer, plain14, kCardText);
    }

    // The status strip: the queue's icon and its words.
    if (f.hasStrip()) {
        const QRect strip(rect.left(), rect.top() + bodyHeight, rect.width(), OrderCardFace::kStripHeight);
        paintStatusStrip(p, strip.adjusted(kCardPadding, 0, -kCardPadding, 0), f.status, f.caption, plain14);
    }
    p->restore();
}

// --- the order line row ---

namespace {

constexpr int kLineRowBase = 80;  // two lines on each side
constexpr int kLineRowStep = 22;  // each further line

// Where the first line's parts go; the QR mark's place is also where a click opens the codes.
struct LineRowGeometry {
    int left = 0;
    int right = 0;       // the end of the amount column
    int rightWidth = 0;  // the amount column
    QRect check;
    QRect quantity;
    QRect times;
    QRect name;
    QString nameShown;
    QRect qr;  // empty when no code is listed
};

// Depends on nothing but the option's rect and font and the row's data. Callers outside painting
// can therefore build an option from the view's visual rect and font and get the places paint
// used.
LineRowGeometry lineRowGeometry(const QStyleOptionViewItem& option, const QModelIndex& index) {
    LineRowGeometry g;
    const QRect r = option.rect;
    g.left = r.left() + 16;
    g.right = r.right() - 16;
    if (index.data(Qt::CheckStateRole).isValid()) {
        g.check = QRect(g.left, r.center().y() - 10, 20, 20);
        // The box of 20 and a gap of 12 move the texts to the right; a row without a check state
        // starts them at the edge.
        g.left += 32;
    }
    const QFontMetrics bold(orderFont(option.font, 15, true));
    const QFontMetrics small(orderFont(option.font, 13, false));
    const QString seller = index.data(OrderLineRowsModel::SellerRole).toString();
    // The seller is measured with a bullet before the name, which makes room for the dot that
    // paint draws there.
    const int wanted = std::max({bold.horizontalAdvance(index.data(OrderLineRowsModel::PriceRole).toString()),
                                 small.horizontalAdvance(index.data(OrderLineRowsModel::FullPriceRole).toString()),
                                 seller.isEmpty() ? 0 : small.horizontalAdvance(QStringLiteral("\u25CF ") + seller)});
    // A few pixels over the measured advance: eliding at exactly that width may still cut a text.
    g.rightWidth = std::min(wanted + 4, r.width() / 3);
    const int top = r.top() + 12;
    const QString quantity = index.data(OrderLineRowsModel::QuantityRole).toString();
    int x = g.left;
    g.quantity = QRect(x, top, bold.horizontalAdvance(quantity), 24);
    x = g.quantity.right() + 1;
    g.times = QRect(x, top, bold.horizontalAdvance(QStringLiteral(" x ")), 24);
    x = g.times.right() + 1;
    const bool codes = !index.data(OrderLineRowsModel::MarkingCodesRole).toStringList().isEmpty();
    const QFontMetrics plain(orderFont(option.font, 15, false));
    // The name gets at most 300, less when the amount column is near, and 24 are held back for the
    // QR mark and its gap. With the right edge at 584, an amount column of 120, x at 80 and codes
    // listed, 584 - 120 - 16 - 80 - 24 = 344, so 300 applies.
    const int room = std::max(0, std::min(300, g.right - g.rightWidth - 16 - x - (codes ? 24 : 0)));
    g.nameShown = plain.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, room);
    // The rect shrinks to the shown text, so the mark follows right behind a short name.
    g.name = QRect(x, top, std::min(room, plain.horizontalAdvance(g.nameShown)), 24);
    if (codes) g.qr = QRect(g.name.right() + 9, top + 4, 16, 16);
    return g;
}

}  // namespace

ProductItem::ProductItem(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {
    rest_ = new QTimer(this);
    rest_->setSingleShot(true);
    rest_->setInterval(CustomToolTip::kRestMs);
    if (!view) return;
    // Without tracking, Qt sends mouse moves only while a button is held, and resting on the mark
    // would go unnoticed.
    view->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    // The kit's tooltip, laid over the QR mark the pointer rests on.
    tip_ = new CustomToolTip(nullptr, tovix::tr(QStringLiteral("SHARED_MARKING_CODES_TOOLTIP")), false, std::nullopt, view->viewport());
    tip_->setObjectName(QStringLiteral("productItemCodesTip"));
    // The tip lies over the mark, so it has to let the mouse through: the viewport needs the moves
    // for hoverAt and the click for editorEvent.
    tip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip_->resize(16, 16);
    tip_->hide();
    connect(rest_, &QTimer::timeout, this, [this] {
        // The row may have been removed while the timer ran; its persistent index is then invalid
        // and nothing is shown.
        if (!overCodes_.isValid() || !tip_) return;
        // The place is worked out now and not when the pointer arrived, since the list may have
        // been laid out again in between.
        tip_->setGeometry(markingCodesRect(overCodes_));
        tip_->show();
        tip_->showBubble();
    });
}

ProductItem::~ProductItem() {
    if (tip_) tip_->hideBubble();
}

TooltipBubble* ProductItem::markingCodesBubble() const { return tip_ ? tip_->bubble() : nullptr; }

QRect ProductItem::markingCodesRect(const QModelIndex& index) const {
    // An empty rect stands for no mark, both here and for a row without codes; hoverAt tests for
    // it.
    if (!view() || !index.isValid()) return {};
    QStyleOptionViewItem option;
    option.rect = view()->visualRect(index);
    option.font = view()->font();
    return lineRowGeometry(option, index).qr;
}

void ProductItem::hoverAt(const QPoint& pos) {
    const QModelIndex index = view() ? view()->indexAt(pos) : QModelIndex();
    const QRect qr = markingCodesRect(index);
    // The margin of 4 makes the mark of 16 a target of 24. editorEvent and toolTipAt use the same
    // margin, so hovering, clicking and tooltips agree on where the mark is.
    const bool over = !qr.isEmpty() && qr.adjusted(-4, -4, 4, 4).contains(pos);
    // Still on the same mark: the timer or the open bubble is left alone. Otherwise each small
    // move would start the rest time again and the bubble would flicker.
    if (over && QModelIndex(overCodes_) == index) return;
    // The old row is repainted to turn its mark grey again, which has to be asked for while its
    // index is still known.
    if (overCodes_.isValid() && view()) view()->viewport()->update(view()->visualRect(overCodes_));
    rest_->stop();
    if (tip_) {
        tip_->hideBubble();
        tip_->hide();
    }
    // A persistent index moves along with its row when the model inserts or removes others.
    overCodes_ = over ? QPersistentModelIndex(index) : QPersistentModelIndex();
    if (over) {
        view()->viewport()->update(view()->visualRect(index));
        rest_->start();
    }
}

bool ProductItem::eventFilter(QObject* watched, QEvent* event) {
    if (view() && watched == view()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            hoverAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
            // A point outside the viewport counts as off the mark, so leaving, hiding, scrolling
            // and pressing end the hover the same way: the timer stops and the bubble closes.
            hoverAt(QPoint(-1, -1));
            break;
        default:
            break;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QSize ProductItem::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A row as wide as the list shows it now: the width the view last laid the rows out at is
    // wider once its vertical scroll bar has appeared, and the rows would scroll sideways.
    const int width = view() ? view()->viewport()->width() : option.rect.width();
    // Counts the lines paint will draw on each side: name and codes on the left plus the returned
    // mark and the discount, the amount on the right plus the full price and the seller. A line
    // added in paint has to be counted here as well.
    const int left = 2 + (index.data(OrderLineRowsModel::ReturnedRole).toBool() ? 1 : 0) +
                     (index.data(OrderLineRowsModel::DiscountRole).toString().isEmpty() ? 0 : 1);
    const int right = 1 + (index.data(OrderLineRowsModel::FullPriceRole).toString().isEmpty() ? 0 : 1) +
                      (index.data(OrderLineRowsModel::SellerRole).toString().isEmpty() ? 0 : 1);
    // The base already holds two lines, and the left side has at least two, so the height never
    // falls below 80. A returned row with a discount has four on the left and gets 80 + 2 * 22 =
    // 124.
    return QSize(width, kLineRowBase + (std::max(left, right) - 2) * kLineRowStep);
}

void ProductItem::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    QPainterPath card;
    // Four pixels off the top and the bottom leave a gap of 8 between neighbouring rows.
    card.addRoundedRect(QRectF(r.adjusted(0, 4, 0, -4)), kCornerRadius, kCornerRadius);
    p->fillPath(card, selected ? QColor(0xE8, 0xF1, 0xFF) : QColor(0xF9, 0xF9, 0xF9));
    if (selected) {
        p->setPen(QPen(kCardPrimary, 1.5));
        p->drawPath(card);
    }
    const LineRowGeometry g = lineRowGeometry(option, index);
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        const bool on = check.toInt() == Qt::Checked;
        // A row the model has disabled keeps its box, in grey, so it still shows whether it is
        // checked.
        const QColor tint = enabled ? kCardPrimary : kCardGrey;
        p->setPen(QPen(tint, 1.5));
        p->setBrush(on ? tint : QColor(Qt::white));
        p->drawRoundedRect(g.check, 4, 4);
        if (on) {
            p->setPen(QPen(Qt::white, 2));
            p->drawLine(g.check.left() + 5, g.check.center().y(), g.check.left() + 9, g.check.bottom() - 5);
            p->drawLine(g.check.left() + 9, g.check.bottom() - 5, g.check.right() - 4, g.check.top() + 5);
        }
    }
    const bool returned = index.data(OrderLineRowsModel::ReturnedRole).toBool();
    const QFont bold = orderFont(option.font, 15, true);
    const QFont plain = orderFont(option.font, 15, false);
    const QFont small = orderFont(option.font, 13, false);
    p->setFont(bold);
    p->setPen(returned ? kCardRed : kCardText);
    p->drawText(g.quantity, Qt::AlignLeft | Qt::AlignVCenter, index.data(OrderLineRowsModel::QuantityRole).toString());
    p->setPen(kCardGrey);
    p->drawText(g.times, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" x "));
    p->setFont(plain);
    p->setPen(kCardText);
    p->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter, g.nameShown);
    if (!g.qr.isEmpty()) {
        // The row under the pointer is known from hoverAt, which asks for a repaint whenever the
        // mark changes.
        const bool over = QModelIndex(overCodes_) == index;
        p->drawPixmap(g.qr, AppIcons::qrCode(over ? kCardPrimary : kCardGrey, 16).pixmap(QSizeF(16, 16), p->device()->devicePixelRatioF()));
    }
    // The left column: SKU and barcode, then the returned mark and the discount.
    p->setFont(small);
    // The first line spans 12 to 36, and the second starts 4 below it. The amount column starts
    // its second line at the same height.
    int y = r.top() + 40;
    const int leftWidth = std::max(0, g.right - g.rightWidth - 16 - g.left);
    p->setPen(QColor(0x6B, 0x6B, 0x6B));
    p->drawText(QRect(g.left, y, leftWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(small).elidedText(index.data(OrderLineRowsModel::CodesRole).toString(), Qt::ElideRight, leftWidth));
    if (returned) {
        y += kLineRowStep;
        p->setPen(kCardRed);
        p->drawText(QRect(g.left, y, leftWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, tovix::tr(QStringLiteral("SHARED_RETURNED_PRODUCT")));
    }
    const QString discount = index.data(OrderLineRowsModel::DiscountRole).toString();
    if (!discount.isEmpty()) {
        y += kLineRowStep;
        p->save();
        // The tag is given a size and no position, so the painter's origin is moved to its place;
        // the inner save and restore keep that shift from the texts that follow.
        p->translate(g.left, y + 2);
        IconTagPainter{kCardRed}.paint(*p, QSizeF(16, 16));
        p->restore();
        p->setPen(kCardRed);
        p->drawText(QRect(g.left + 22, y, std::max(0, leftWidth - 22), 20), Qt::AlignLeft | Qt::AlignVCenter, discount);
    }
    // The amount column: the amount, the struck full price, the seller.
    const QRect column(g.right - g.rightWidth, r.top() + 12, g.rightWidth, 24);
    p->setFont(bold);
    p->setPen(index.data(OrderLineRowsModel::AmountColorRole).value<QColor>());
    p->drawText(column, Qt::AlignRight | Qt::AlignVCenter,
                QFontMetrics(bold).elidedText(index.data(OrderLineRowsModel::PriceRole).toString(), Qt::ElideLeft, g.rightWidth));
    y = r.top() + 40;
    const QString full = index.data(OrderLineRowsModel::FullPriceRole).toString();
    if (!full.isEmpty()) {
        QFont struck = small;
        struck.setStrikeOut(true);
        p->setFont(struck);
        p->setPen(index.data(OrderLineRowsModel::FullPriceColorRole).value<QColor>());
        p->drawText(QRect(column.left(), y, g.rightWidth, 20), Qt::AlignRight | Qt::AlignVCenter, full);
        // The step is taken only when a full price is shown; without one the seller moves up into
        // its place.
        y += kLineRowStep;
    }
    const QString seller = index.data(OrderLineRowsModel::SellerRole).toString();
    if (!seller.isEmpty()) {
        // Set again because the painter still holds the struck-through font when a full price was
        // drawn.
        p->setFont(small);
        const QFontMetrics m(small);
        // The 14 leaves room for the seller's dot, whose centre lies 8 before the text with a
        // radius of 4.
        const QString shown = m.elidedText(seller, Qt::ElideRight, std::max(0, g.rightWidth - 14));
        const int textWidth = m.horizontalAdvance(shown);
        p->setPen(kCardMuted);
        p->drawText(QRect(g.right - textWidth, y, textWidth, 20), Qt::AlignRight | Qt::AlignVCenter, shown);
        p->setPen(Qt::NoPen);
        p->setBrush(kCardPrimary);
        p->drawEllipse(QPoint(g.right - textWidth - 8, y + 10), 4, 4);
    }
    p->restore();
}

bool ProductItem::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const LineRowGeometry g = lineRowGeometry(option, index);
        // The press before this release has already closed the tooltip's bubble through
        // eventFilter, so the dialog does not open beneath it.
        if (mouse->button() == Qt::LeftButton && !g.qr.isEmpty() && g.qr.adjusted(-4, -4, 4, 4).contains(mouse->position().toPoint())) {
            if (!view()) return true;
            auto* dialog = new MarkingCodesDialog(index.data(Qt::DisplayRole).toString(), index.data(OrderLineRowsModel::MarkingCodesRole).toStringList());
            showDialogCustom<bool>(view(), dialog);
            // Returning true ends the click here; the base delegate, which toggles check boxes,
            // does not get it.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

std::optional<ToolTipSource::Tip> ProductItem::toolTipAt(QAbstractItemView* view, const QModelIndex& index, const QPoint& pos) const {
    QStyleOptionViewItem option;
    option.rect = view->visualRect(index);
    option.font = view->font();
    const LineRowGeometry g = lineRowGeometry(option, index);
    // Over the QR mark the mark's own tooltip speaks, above the mark.
    if (!g.qr.isEmpty() && g.qr.adjusted(-4, -4, 4, 4).contains(pos)) return Tip{g.qr, {}};
    // A name shown in full needs no tooltip; the comparison finds the ones that were cut to fit.
    if (g.name.contains(pos) && g.nameShown != index.data(Qt::DisplayRole).toString()) return Tip{g.name, index.data(Qt::DisplayRole).toString()};
    return std::nullopt;
}

}  // namespace tovix
