#include "features/return_exchange/presentation/widgets/order_list_view.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace tovix::return_exchange {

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

QString shownTime(const QString& stored) { return shopTimeText(stored, QStringLiteral("dd.MM.yyyy | HH:mm:ss")); }

}  // namespace

QString orderCustomerName(const OrderEntity& order) {
    const auto& d = order.orderDetail;
    if (!d || !d->customer) return {};
    const auto& c = *d->customer;
    const QString first = c.firstName.value_or(c.name.value_or(QString()));
    return (first + QLatin1Char(' ') + c.lastName.value_or(QString())).trimmed();
}

void OrderRowsModel::setRows(QList<OrderRow> rows, bool loading, QString currency) {
    beginResetModel();
    rows_ = std::move(rows);
    loading_ = loading;
    currency_ = std::move(currency);
    endResetModel();
}

int OrderRowsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return loading_ ? kPlaceholderRows : int(rows_.size());
}

const OrderRow* OrderRowsModel::rowAt(int row) const { return loading_ || row < 0 || row >= rows_.size() ? nullptr : &rows_[row]; }

QVariant OrderRowsModel::data(const QModelIndex& index, int role) const {
    if (role == PlaceholderRole) return loading_;
    const OrderRow* r = rowAt(index.row());
    if (!r) return {};
    switch (role) {
    case Qt::DisplayRole:
    case HeadingRole: return r->heading + QStringLiteral(" #") + r->order.orderNumber.value_or(QString());
    case CustomerRole: return r->customerName;
    case TimeRole: return shownTime(r->time);
    case TotalRole: return formatWithCurrency(r->order.orderDetail ? r->order.orderDetail->totalPrice : std::nullopt, currency_);
    case ParkColorRole: return r->parked ? QVariant(parkStatusColor(r->order.parkStatus)) : QVariant();
    default: return {};
    }
}

namespace {

// A row as wide as the list shows it now: the width the view last laid the rows out at is wider
// once its vertical scroll bar has appeared, and the rows would scroll sideways.
int rowWidth(const QObject* delegate, const QStyleOptionViewItem& option) {
    const auto* view = qobject_cast<const QAbstractItemView*>(delegate->parent());
    return view ? view->viewport()->width() : option.rect.width();
}

}  // namespace

QSize OrderRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const { return QSize(rowWidth(this, option), 88); }

void OrderRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    drawOrderRowCard(p, r, selected);
    if (index.data(OrderRowsModel::PlaceholderRole).toBool()) {
        p->fillRect(QRect(r.left() + 20, r.top() + 24, r.width() / 3, 14), QColor(0xEC, 0xEC, 0xEC));
        p->fillRect(QRect(r.left() + 20, r.top() + 50, r.width() / 2, 12), QColor(0xF0, 0xF0, 0xF0));
        p->restore();
        return;
    }
    QFont bold = option.font;
    bold.setBold(true);
    bold.setPixelSize(16);
    QFont small = option.font;
    small.setPixelSize(13);
    int x = r.left() + 20;
    const QVariant dot = index.data(OrderRowsModel::ParkColorRole);
    if (dot.isValid()) {
        p->setPen(Qt::NoPen);
        p->setBrush(dot.value<QColor>());
        p->drawEllipse(QPoint(x + 5, r.top() + 30), 5, 5);
        x += 18;
    }
    p->setPen(QColor(0x16, 0x16, 0x16));
    p->setFont(bold);
    // The left text takes what the right one leaves, 16 apart; only what still does not fit is elided.
    const auto pair = [&](int left, int top, int height, const QString& start, const QString& end) {
        const QFontMetrics metrics(p->font());
        const int right = r.right() - 20;
        const int endWidth = std::min(metrics.horizontalAdvance(end), (right - left) / 2);
        const int startWidth = std::max(0, right - left - endWidth - (end.isEmpty() ? 0 : 16));
        p->drawText(QRect(left, top, startWidth, height), Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(start, Qt::ElideRight, startWidth));
        p->drawText(QRect(right - endWidth, top, endWidth, height), Qt::AlignRight | Qt::AlignVCenter, metrics.elidedText(end, Qt::ElideRight, endWidth));
    };
    pair(x, r.top() + 16, 26, index.data(OrderRowsModel::HeadingRole).toString(), index.data(OrderRowsModel::TotalRole).toString());
    p->setFont(small);
    p->setPen(QColor(0x6B, 0x6B, 0x6B));
    pair(r.left() + 20, r.top() + 48, 22, index.data(OrderRowsModel::TimeRole).toString(), index.data(OrderRowsModel::CustomerRole).toString());
    p->restore();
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
    connect(this, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (i.flags() & Qt::ItemIsUserCheckable) Q_EMIT rowToggled(i.row());
        else Q_EMIT rowActivated(i.row());
    });
}

void PickList::keyPressEvent(QKeyEvent* event) {
    // Ctrl+A is the sheet's "tick all", not the list's own selection of every row.
    if (event->matches(QKeySequence::SelectAll)) {
        event->ignore();
        return;
    }
    const QModelIndex current = currentIndex();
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
    QListView::keyPressEvent(event);
}

}  // namespace tovix::return_exchange
