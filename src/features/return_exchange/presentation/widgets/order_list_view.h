#pragma once

// The order lists of the return search and the parked-orders pages, and the line lists of the
// return order and parked order pages: models over the controller's state drawn by delegates,
// one view per list whatever its length.

#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/order_item_entity.h"
#include "shared/presentation/widgets/orders/order_line_rows.h"

#include <QAbstractListModel>
#include <functional>
#include <QListView>
#include <QStyledItemDelegate>

class QBoxLayout;
class QLabel;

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

class OrderRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { HeadingRole = Qt::UserRole + 1,
                CustomerRole,
                TimeRole,
                TotalRole,
                ParkColorRole,
                PlaceholderRole };
    using QAbstractListModel::QAbstractListModel;
    // While `loading`, five placeholder rows stand in for the orders.
    void setRows(QList<OrderRow> rows, bool loading, QString currency);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const OrderRow* rowAt(int row) const;
    bool isLoading() const { return loading_; }

private:
    QList<OrderRow> rows_;
    bool loading_ = false;
    QString currency_;
};

class OrderRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The lines are drawn with the shared order line row.
using LineRow = tovix::OrderLineRow;
using LineRowsModel = tovix::OrderLineRowsModel;
using LineRowDelegate = tovix::OrderLineRowDelegate;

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
