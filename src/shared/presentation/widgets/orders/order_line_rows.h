#pragma once

// The order line row as a list draws it: one view per list however many lines the order has,
// each row painted with what the row widget shows (quantity and name, SKU and barcode, the
// returned mark, the discount's tag and percent, the amount over its struck full price, the
// seller, the QR mark of the listed codes).

#include "shared/domain/entities/order_item_entity.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <optional>

namespace tovix {

struct OrderLineRow {
    OrderItemEntity item;
    double quantity = 0;  // negative on a returned row
    bool returned = false;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    // What is chosen to return of a checked row, when less than `quantity`: shown as "1 / 3".
    std::optional<double> part;
};

class OrderLineRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { QuantityRole = Qt::UserRole + 1,  // "[part / ]quantity unit"
                PriceRole,                        // the amount shown
                ReturnedRole,
                CodesRole,           // "sku / barcode"
                DiscountRole,        // the percent's text, empty without a discount
                FullPriceRole,       // the struck price x quantity, empty without a discount
                AmountColorRole,     // QColor
                FullPriceColorRole,  // QColor
                SellerRole,          // the first seller's name
                MarkingCodesRole };  // QStringList of the codes the row lists
    using QAbstractListModel::QAbstractListModel;
    // `orderType` decides which marking codes a row lists.
    void setRows(QList<OrderLineRow> rows, QString currency, QString orderType = {});
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    const OrderLineRow* rowAt(int row) const;

private:
    QList<OrderLineRow> rows_;
    QString currency_;
    QString orderType_;
};

// The rounded card under a row of an order's lists, outlined in blue while marked.
void drawOrderRowCard(QPainter* p, const QRect& rect, bool selected);

class OrderLineRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A click on the QR mark opens the row's codes; the pointer over it names them.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override;
};

}  // namespace tovix
