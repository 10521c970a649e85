#pragma once

// The card of one order in the order lists, and the row of one order line, as the lists paint
// them: one view per list however many orders or lines it holds, each row drawn by one of these
// delegates, the view's keys and clicks left to the view.

#include "core/async/subscription.h"
#include "core/shared_ui/status/outbound_status.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"
#include "shared/domain/entities/order_entity.h"

#include <QAbstractItemView>
#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <optional>

class QTimer;

namespace tovix {

class CustomToolTip;
class PaintedSpinners;
class TooltipBubble;

// What a list gives for the card of one order, under `OrderItemWidget::CardRole`.
struct OrderCard {
    OrderEntity order;
    bool showParkedStatus = false;  // the park-status dot before the title
    QString title;                  // shown before " #" and the order number
    QString customerName;           // a chip when not empty
    QString date;                   // the stored date-time text
    QString note;                   // a red remark under the date (a receipt the fiscal service never answered)
};

// What one card shows: worked out from its options and the order's outbound status.
struct OrderCardFace {
    QString quantity;  // the goods, in blue
    QString returned;  // " ( -1.5 )" in red; empty when nothing came back
    QString unit;      // after the quantity, in blue; empty when the quantity names its units
    std::optional<QColor> parkDot;
    QString title;  // "Sale #1042"
    QString date;   // "dd.MM.yyyy | HH:mm:ss"
    QString note;
    QString customer;
    QString amount;
    QColor amountColor;  // red for a discounted order, else blue
    QString shop;
    QString loyalty;               // "+ 500 UZS" / "- 2 500 UZS"; empty without a movement
    bool keepsChipHeight = false;  // room as high as the chip where a customer has no movement
    OutboundEntityStatus status = OutboundEntityStatus::notQueued;
    QString caption;  // the strip's words; empty when there is no strip

    bool hasStrip() const { return status != OutboundEntityStatus::notQueued; }
    int bodyHeight() const;
    int height() const { return bodyHeight() + (hasStrip() ? kStripHeight : 0); }

    static constexpr int kStripHeight = 40;
};
OrderCardFace orderCardFace(const OrderCard& card, OutboundEntityStatus status, const QString& currency);

// The order card. Rows whose model gives no `CardRole` are left to a subclass (a day's heading).
// The cards follow the outbound queue's statuses while the view is shown: a card whose order
// has queued work gets its status strip, and the strip changes as the work is sent.
class OrderItemWidget : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int CardRole = Qt::UserRole + 64;
    static constexpr int kRowGap = 8;  // between two cards

    explicit OrderItemWidget(QAbstractItemView* view);
    ~OrderItemWidget() override;

    // The status the card of `order` shows now: the queue's, else what the order records.
    OutboundEntityStatus statusOf(const OrderEntity& order) const;
    // The same for another card about an order (a debt's): the queue's status of `orderId`, else
    // `recorded`.
    OutboundEntityStatus statusOf(const std::optional<QString>& orderId, OutboundEntityStatus recorded) const;
    // What the row's card shows now; none for a row without a card.
    std::optional<OrderCardFace> faceAt(const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // One card into `rect` (its gap to the next one excluded).
    void paintCard(QPainter* p, const QRect& rect, const OrderCardFace& face, const QFont& font, bool hovered, bool focused) const;
    // The width a row takes: the view's, also once its scroll bar takes part of it.
    int rowWidth(const QStyleOptionViewItem& option) const;
    // A card's status strip drawn in `line`: the queue's icon at its left, turning while the work
    // waits or is sent, then `caption`.
    void paintStatusStrip(QPainter* p, const QRect& line, OutboundEntityStatus status, const QString& caption, const QFont& font) const;

private:
    void follow(const EntityStatusSnapshot& snapshot);
    // The view while it is one: null once it has begun to go (its viewport's last events come
    // while only its QWidget part is left).
    QAbstractItemView* view() const { return qobject_cast<QAbstractItemView*>(view_.data()); }

    QPointer<QObject> view_;
    std::optional<EntityStatusSnapshot> snapshot_;
    Subscription statuses_;
    // Turns the sending cards' icons.
    PaintedSpinners* spinners_ = nullptr;
};

// The row of one order line (`OrderLineRowsModel`): quantity and unit, name, SKU and barcode,
// the returned mark, the discount's tag and percent, the amount over its struck full price, the
// seller, the QR mark of the listed codes with its tooltip above it, and the checkbox of a
// checkable row. A click on the QR mark opens the codes.
class ProductItem : public QStyledItemDelegate, public ToolTipSource {
    Q_OBJECT
public:
    explicit ProductItem(QAbstractItemView* view);
    ~ProductItem() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    // A name cut short shows whole as the tooltip of the name.
    std::optional<Tip> toolTipAt(QAbstractItemView* view, const QModelIndex& index, const QPoint& pos) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Where the row's QR mark is drawn in the view's viewport; empty when the row lists no code.
    QRect markingCodesRect(const QModelIndex& index) const;
    // The tooltip's bubble while it is shown over a QR mark.
    TooltipBubble* markingCodesBubble() const;

    static constexpr int kCornerRadius = 16;

private:
    void hoverAt(const QPoint& pos);
    QAbstractItemView* view() const { return qobject_cast<QAbstractItemView*>(view_.data()); }

    QPointer<QObject> view_;
    QPersistentModelIndex overCodes_;  // the row whose QR mark the pointer is over
    QPointer<CustomToolTip> tip_;      // placed over that mark; the viewport owns it
    QTimer* rest_ = nullptr;
};

}  // namespace tovix

Q_DECLARE_METATYPE(tovix::OrderCard)
