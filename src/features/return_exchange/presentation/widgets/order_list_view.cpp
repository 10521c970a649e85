/*
 * Supplies the list parts shared by the order sheets: a heading, a model of order cards with a
 * loading state, and a list view that turns clicks and keys into row signals. makeOrderList()
 * wires model, view and shimmer together, and showOrderRows() then updates them in the order they
 * need. PickList knows nothing of orders: it picks the signal by whether the model flags a row as
 * checkable.
 */
#include "features/return_exchange/presentation/widgets/order_list_view.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/parts/loaders.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

namespace tovix::return_exchange {

// The labels come back empty for the caller to fill on each state. The click handler is tied to
// `parent`, so it is disconnected when that widget is destroyed; an empty `back` is allowed and
// does nothing.
OrderSheetHeading addOrderSheetHeading(QBoxLayout* column, QWidget* parent, const QString& backName, std::function<void()> back) {
    auto* header = new QHBoxLayout;
    auto* backButton = new CircularButton(AppIcons::arrowBack(), parent);
    backButton->setObjectName(backName);
    QObject::connect(backButton, &QAbstractButton::clicked, parent, [back = std::move(back)] {
        if (back) back();
    });
    header->addWidget(backButton, 0, Qt::AlignTop);
    auto* heading = new QVBoxLayout;
    OrderSheetHeading out;
    out.title = new QLabel(parent);
    out.title->setObjectName(QStringLiteral("orderTitle"));
    out.total = new QLabel(parent);
    out.total->setObjectName(QStringLiteral("orderTotal"));
    heading->addWidget(out.title);
    heading->addWidget(out.total);
    header->addLayout(heading, 1);
    column->addLayout(header);
    return out;
}

namespace {

constexpr int kPlaceholderRows = 5;

}  // namespace

QString orderCustomerName(const OrderEntity& order) {
    const auto& d = order.orderDetail;
    if (!d || !d->customer) return {};
    const auto& c = *d->customer;
    // The fallback applies only when the first name is absent; one that is present but empty is
    // still used. With no first name, the name "Shop" and no last name, the joined "Shop " is
    // trimmed to "Shop".
    const QString first = c.firstName.value_or(c.name.value_or(QString()));
    return (first + QLatin1Char(' ') + c.lastName.value_or(QString())).trimmed();
}

// Rows and loading flag change inside one reset because rowCount() depends on both. The reset also
// clears the view's current index, which is why showOrderRows() saves it beforehand.
void OrderRowsModel::setRows(QList<OrderRow> rows, bool loading) {
    beginResetModel();
    rows_ = std::move(rows);
    loading_ = loading;
    endResetModel();
}

int OrderRowsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return loading_ ? kPlaceholderRows : int(rows_.size());
}

// Null for placeholders as well as for numbers out of range, so callers must check. The pointer
// leads into rows_ and must not be kept past the next setRows().
const OrderRow* OrderRowsModel::rowAt(int row) const { return loading_ || row < 0 || row >= rows_.size() ? nullptr : &rows_[row]; }

QVariant OrderRowsModel::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || index.row() >= rowCount()) return {};
    const OrderRow* r = rowAt(index.row());
    if (role == OrderItemWidget::CardRole) {
        if (!r) return QVariant::fromValue(OrderCard{});
        return QVariant::fromValue(OrderCard{r->order, r->parked, r->heading, r->customerName, r->time, {}});
    }
    if (role == Qt::DisplayRole && r) return r->heading + QStringLiteral(" #") + r->order.orderNumber.value_or(QString());
    return {};
}

// Model and shimmer are children of `parent`; the returned struct holds plain pointers and deletes
// nothing.
OrderListParts makeOrderList(QWidget* parent, const QString& objectName) {
    OrderListParts parts;
    parts.model = new OrderRowsModel(parent);
    parts.list = new PickList;
    parts.list->setObjectName(objectName);
    parts.list->setModel(parts.model);
    parts.list->setItemDelegate(new OrderItemWidget(parts.list));
    parts.shimmer = new MakeShimmer(parts.list, false, parent);
    parts.shimmer->setObjectName(objectName + QStringLiteral("Shimmer"));
    return parts;
}

void showOrderRows(const OrderListParts& parts, QList<OrderRow> rows, bool loading) {
    const int current = parts.list->currentIndex().row();
    parts.model->setRows(std::move(rows), loading);
    // Skipped for an empty list, where the upper bound would be -1 and std::clamp needs it to be
    // no lower than 0. Placeholders are never marked, so after a load the mark starts from the
    // first row.
    if (!loading && parts.model->rowCount() > 0) parts.list->setCurrentIndex(parts.model->index(std::clamp(current, 0, parts.model->rowCount() - 1), 0));
    // The rows are already replaced by now; only a change of loading state has to reach the
    // shimmer.
    if (parts.shimmer->isLoading() == loading) return;
    // The shimmer takes its picture of the rows once they are laid out.
    if (loading) parts.list->doItemsLayout();
    parts.shimmer->setLoading(loading);
}

PickList::PickList(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The rows follow the list's width (its scroll bar coming and going): never a sideways scroll.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // A single click is enough: it ticks a checkable row and opens any other.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (i.flags() & Qt::ItemIsUserCheckable) Q_EMIT rowToggled(i.row());
        else Q_EMIT rowActivated(i.row());
    });
}

void PickList::keyPressEvent(QKeyEvent* event) {
    // Ctrl+A is the sheet's "tick all", not the list's own selection of every row.
    if (event->matches(QKeySequence::SelectAll)) {
        // Ignoring the event lets Qt offer it to the parent widgets, where the sheet handles it.
        event->ignore();
        return;
    }
    const QModelIndex current = currentIndex();
    // Enter on the number pad carries KeypadModifier, so that flag is masked out; otherwise it
    // would count as a modified key.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool checkable = current.isValid() && (current.flags() & Qt::ItemIsUserCheckable);
    if (plain && enter && current.isValid() && !checkable) {
        Q_EMIT rowActivated(current.row());
        return;
    }
    // Space or Enter ticks a line; with a modifier Enter stays the sheet's.
    if (plain && (event->key() == Qt::Key_Space || enter) && checkable) {
        Q_EMIT rowToggled(current.row());
        return;
    }
    // Sideways keys never move along a one-column list: on a checkable row they step it.
    if (plain && checkable && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        Q_EMIT rowStepped(current.row(), event->key() == Qt::Key_Right ? 1 : -1);
        return;
    }
    // Everything else, such as Up and Down or Enter with Ctrl, takes the view's normal path.
    QListView::keyPressEvent(event);
}

}  // namespace tovix::return_exchange
