#pragma once

// The order lists of the return search and the parked-orders pages, and the line lists of the
// return order and parked order pages: models over the controller's state drawn by the kit's
// order card and order line row, one view per list whatever its length.

#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/order_item_entity.h"
#include "shared/presentation/widgets/orders/order_item_widget.h"
#include "shared/presentation/widgets/orders/order_line_rows.h"

#include <QAbstractListModel>
#include <functional>
#include <QListView>

class QBoxLayout;
class QLabel;

namespace tovix {
class MakeShimmer;
}

namespace tovix::return_exchange {

// The head of the order sheets: a round back button, then the title over the total, added to
// `column`. The back button is named `backName` and runs `back`.
struct OrderSheetHeading {
    QLabel* title = nullptr;
    QLabel* total = nullptr;
};
OrderSheetHeading addOrderSheetHeading(QBoxLayout* column, QWidget* parent, const QString& backName, std::function<void()> back);

struct OrderRow {
    OrderEntity order;
    QString heading;  // shown before " #" and the order number
    QString customerName;
    QString time;         // stored text, shown "dd.MM.yyyy | HH:mm:ss"
    bool parked = false;  // a park-status dot
};

// The orders as the kit's order cards (`OrderItemWidget::CardRole`).
class OrderRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // While `loading`, five placeholder cards over the empty order stand in for the orders.
    void setRows(QList<OrderRow> rows, bool loading);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const OrderRow* rowAt(int row) const;
    bool isLoading() const { return loading_; }

private:
    QList<OrderRow> rows_;
    bool loading_ = false;
};

class PickList;

// The order list of the return search and the parked-orders pages: the view painted with the
// kit's order card, its model, and the kit's shimmer holding the view, which sweeps over the
// placeholder cards while a read runs. The shimmer is what the page lays out, shows and hides.
struct OrderListParts {
    PickList* list = nullptr;
    OrderRowsModel* model = nullptr;
    MakeShimmer* shimmer = nullptr;
};
OrderListParts makeOrderList(QWidget* parent, const QString& objectName);
// Shows `rows`, the marked row kept where it can be, or the placeholders while `loading`.
void showOrderRows(const OrderListParts& parts, QList<OrderRow> rows, bool loading);

// The lines are drawn with the kit's order line row.
using LineRow = tovix::OrderLineRow;
using LineRowsModel = tovix::OrderLineRowsModel;
using LineRowDelegate = tovix::ProductItem;

// A list view for these pages: rows are picked with Up and Down and opened with Enter or a
// click (`activated`), Space toggles a checkable row (`toggled`), Left and Right step its
// quantity down and up (`stepped`, -1 or 1).
class PickList : public QListView {
    Q_OBJECT
public:
    explicit PickList(QWidget* parent = nullptr);

Q_SIGNALS:
    void rowActivated(int row);
    void rowToggled(int row);
    void rowStepped(int row, int step);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// "first last", trimmed, of the order's customer copy (its name when it has no first name).
QString orderCustomerName(const OrderEntity& order);

}  // namespace tovix::return_exchange
