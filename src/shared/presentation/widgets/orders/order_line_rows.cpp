#include "shared/presentation/widgets/orders/order_line_rows.h"

#include "core/localization/translator.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace tovix {

namespace {

constexpr int kLineRowBase = 80;  // two lines on each side
constexpr int kLineRowStep = 22;  // each further line

QString lineRowName(const OrderItemEntity& item) {
    return item.product ? item.product->name.value_or(item.name.value_or(QString())) : item.name.value_or(QString());
}

QString firstSellerName(const OrderItemEntity& item) {
    if (!item.sellers || item.sellers->isEmpty()) return {};
    const auto& seller = item.sellers->first();
    return seller.seller ? seller.seller->name.value_or(QString()) : QString();
}

QFont lineFont(const QFont& base, int pixels, bool bold) {
    QFont f = base;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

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

LineRowGeometry lineRowGeometry(const QStyleOptionViewItem& option, const QModelIndex& index) {
    LineRowGeometry g;
    const QRect r = option.rect;
    g.left = r.left() + 16;
    g.right = r.right() - 16;
    if (index.data(Qt::CheckStateRole).isValid()) {
        g.check = QRect(g.left, r.center().y() - 10, 20, 20);
        g.left += 32;
    }
    const QFontMetrics bold(lineFont(option.font, 15, true));
    const QFontMetrics small(lineFont(option.font, 13, false));
    const QString seller = index.data(OrderLineRowsModel::SellerRole).toString();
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
    const QFontMetrics plain(lineFont(option.font, 15, false));
    const int room = std::max(0, std::min(300, g.right - g.rightWidth - 16 - x - (codes ? 24 : 0)));
    g.nameShown = plain.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, room);
    g.name = QRect(x, top, std::min(room, plain.horizontalAdvance(g.nameShown)), 24);
    if (codes) g.qr = QRect(g.name.right() + 9, top + 4, 16, 16);
    return g;
}

}  // namespace

void OrderLineRowsModel::setRows(QList<OrderLineRow> rows, QString currency, QString orderType) {
    beginResetModel();
    rows_ = std::move(rows);
    currency_ = std::move(currency);
    orderType_ = std::move(orderType);
    endResetModel();
}

int OrderLineRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

const OrderLineRow* OrderLineRowsModel::rowAt(int row) const { return row < 0 || row >= rows_.size() ? nullptr : &rows_[row]; }

Qt::ItemFlags OrderLineRowsModel::flags(const QModelIndex& index) const {
    const OrderLineRow* r = rowAt(index.row());
    if (!r) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable;
    if (r->enabled) f |= Qt::ItemIsEnabled;
    if (r->checkable) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant OrderLineRowsModel::data(const QModelIndex& index, int role) const {
    const OrderLineRow* r = rowAt(index.row());
    if (!r) return {};
    const auto& item = r->item;
    const auto& product = item.product;
    const auto precision = product && product->measurementUnit ? product->measurementUnit->precision : std::nullopt;
    const int percent = lineDiscountPercent(item.discountPercent);
    switch (role) {
    case Qt::DisplayRole: return lineRowName(item);
    case Qt::CheckStateRole: return r->checkable ? QVariant(r->checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case QuantityRole: {
        const QString unit = product && product->measurementUnit ? product->measurementUnit->shortName.value_or(QString()) : QString();
        const QString part = r->part ? formatMeasure(*r->part, precision) + QStringLiteral(" / ") : QString();
        return part + formatMeasure(r->quantity, precision) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
    }
    case PriceRole: return formatMoneyWithCurrency(lineAmount(item, r->returned, r->part.value_or(r->quantity)), currency_);
    case ReturnedRole: return r->returned;
    case CodesRole: {
        QStringList parts;
        if (product && product->sku) parts << *product->sku;
        if (product && product->barcode) parts << *product->barcode;
        return parts.join(QStringLiteral(" / "));
    }
    case DiscountRole:
        return percent > 0 ? trArg(QStringLiteral("SHARED_MANUAL_DISCOUNT_PERCENT"), QStringLiteral("percent"), QString::number(percent)) : QString();
    case FullPriceRole: return percent > 0 ? formatMoneyWithCurrency(lineFullPrice(item, r->returned), currency_) : QString();
    case AmountColorRole: return lineAmountColor(item, percent);
    case FullPriceColorRole: return lineFullPriceColor(item);
    case SellerRole: return firstSellerName(item);
    case MarkingCodesRole: return listedMarkingCodes(item, orderType_, r->quantity);
    default: return {};
    }
}

QSize OrderLineRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A row as wide as the list shows it now: the width the view last laid the rows out at is
    // wider once its vertical scroll bar has appeared, and the rows would scroll sideways.
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    const int width = view ? view->viewport()->width() : option.rect.width();
    const int left = 2 + (index.data(OrderLineRowsModel::ReturnedRole).toBool() ? 1 : 0) +
                     (index.data(OrderLineRowsModel::DiscountRole).toString().isEmpty() ? 0 : 1);
    const int right = 1 + (index.data(OrderLineRowsModel::FullPriceRole).toString().isEmpty() ? 0 : 1) +
                      (index.data(OrderLineRowsModel::SellerRole).toString().isEmpty() ? 0 : 1);
    return QSize(width, kLineRowBase + (std::max(left, right) - 2) * kLineRowStep);
}

void drawOrderRowCard(QPainter* p, const QRect& rect, bool selected) {
    QPainterPath card;
    card.addRoundedRect(QRectF(rect.adjusted(0, 4, 0, -4)), 12, 12);
    p->fillPath(card, selected ? QColor(0xE8, 0xF1, 0xFF) : QColor(0xF9, 0xF9, 0xF9));
    if (selected) {
        p->setPen(QPen(QColor(0x1F, 0x78, 0xFF), 1.5));
        p->drawPath(card);
    }
}

void OrderLineRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    drawOrderRowCard(p, r, selected);
    const LineRowGeometry g = lineRowGeometry(option, index);
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        const bool on = check.toInt() == Qt::Checked;
        const QColor tint = enabled ? QColor(0x1F, 0x78, 0xFF) : QColor(0xBD, 0xBD, 0xBD);
        p->setPen(QPen(tint, 1.5));
        p->setBrush(on ? tint : QColor(Qt::white));
        p->drawRoundedRect(g.check, 4, 4);
        if (on) {
            p->setPen(QPen(Qt::white, 2));
            p->drawLine(g.check.left() + 5, g.check.center().y(), g.check.left() + 9, g.check.bottom() - 5);
            p->drawLine(g.check.left() + 9, g.check.bottom() - 5, g.check.right() - 4, g.check.top() + 5);
        }
    }
    const QColor red(0xEB, 0x57, 0x57);
    const QColor grey(0xBD, 0xBD, 0xBD);
    const bool returned = index.data(OrderLineRowsModel::ReturnedRole).toBool();
    const QFont bold = lineFont(option.font, 15, true);
    const QFont plain = lineFont(option.font, 15, false);
    const QFont small = lineFont(option.font, 13, false);
    p->setFont(bold);
    p->setPen(returned ? red : QColor(0x33, 0x33, 0x33));
    p->drawText(g.quantity, Qt::AlignLeft | Qt::AlignVCenter, index.data(OrderLineRowsModel::QuantityRole).toString());
    p->setPen(grey);
    p->drawText(g.times, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" x "));
    p->setFont(plain);
    p->setPen(QColor(0x33, 0x33, 0x33));
    p->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter, g.nameShown);
    if (!g.qr.isEmpty()) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const bool over = (option.state & QStyle::State_MouseOver) && view && g.qr.contains(view->viewport()->mapFromGlobal(QCursor::pos()));
        p->drawPixmap(g.qr, AppIcons::qrCode(over ? QColor(0x1F, 0x78, 0xFF) : grey, 16).pixmap(QSizeF(16, 16), p->device()->devicePixelRatioF()));
    }
    // The left column: SKU and barcode, then the returned mark and the discount.
    p->setFont(small);
    int y = r.top() + 40;
    const int leftWidth = std::max(0, g.right - g.rightWidth - 16 - g.left);
    p->setPen(QColor(0x6B, 0x6B, 0x6B));
    p->drawText(QRect(g.left, y, leftWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(small).elidedText(index.data(OrderLineRowsModel::CodesRole).toString(), Qt::ElideRight, leftWidth));
    if (returned) {
        y += kLineRowStep;
        p->setPen(red);
        p->drawText(QRect(g.left, y, leftWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, tovix::tr(QStringLiteral("SHARED_RETURNED_PRODUCT")));
    }
    const QString discount = index.data(OrderLineRowsModel::DiscountRole).toString();
    if (!discount.isEmpty()) {
        y += kLineRowStep;
        p->save();
        p->translate(g.left, y + 2);
        IconTagPainter{red}.paint(*p, QSizeF(16, 16));
        p->restore();
        p->setPen(red);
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
        y += kLineRowStep;
    }
    const QString seller = index.data(OrderLineRowsModel::SellerRole).toString();
    if (!seller.isEmpty()) {
        p->setFont(small);
        const QFontMetrics m(small);
        const QString shown = m.elidedText(seller, Qt::ElideRight, std::max(0, g.rightWidth - 14));
        const int textWidth = m.horizontalAdvance(shown);
        p->setPen(QColor(0x6F, 0x6F, 0x6F));
        p->drawText(QRect(g.right - textWidth, y, textWidth, 20), Qt::AlignRight | Qt::AlignVCenter, shown);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0x1F, 0x78, 0xFF));
        p->drawEllipse(QPoint(g.right - textWidth - 8, y + 10), 4, 4);
    }
    p->restore();
}

bool OrderLineRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const LineRowGeometry g = lineRowGeometry(option, index);
        if (mouse->button() == Qt::LeftButton && !g.qr.isEmpty() && g.qr.adjusted(-4, -4, 4, 4).contains(mouse->position().toPoint())) {
            auto* view = qobject_cast<QWidget*>(parent());
            auto* dialog = new MarkingCodesDialog(index.data(Qt::DisplayRole).toString(), index.data(OrderLineRowsModel::MarkingCodesRole).toStringList(),
                                                  view ? view->window() : nullptr);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool OrderLineRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip) {
        const LineRowGeometry g = lineRowGeometry(option, index);
        if (!g.qr.isEmpty() && g.qr.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), tovix::tr(QStringLiteral("SHARED_MARKING_CODES_TOOLTIP")), view);
            return true;
        }
        if (g.name.contains(event->pos()) && g.nameShown != index.data(Qt::DisplayRole).toString()) {
            QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace tovix
