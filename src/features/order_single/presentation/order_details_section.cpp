/*
 * Turns a stored order into the widgets of its transaction details: the payments, the cart lines
 * and a wrapping set of fact tiles. OrderDetailsSection::setOrder hands the same order to the
 * three blocks, and each refreshes in its own way: the cart refills one list model, the facts are
 * compared with the last ones and rebuilt on a change, and the payments widget is replaced
 * outright. No block here subscribes to the order, so the caller has to call setOrder again
 * whenever the order, the cash box name, the finances flag or the currency changes.
 */
#include "features/order_single/presentation/order_details_section.h"

#include "core/localization/translator.h"
#include "core/shared_ui/layout/flow_layout.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/widgets/orders/order_item_widget.h"
#include "shared/presentation/widgets/orders/order_line_rows.h"
#include "shared/presentation/widgets/totals_panels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

namespace tovix::order_single {

namespace {

constexpr int kOrderDetailsTileWidth = 200;

QString orderSaleTimeText(const std::optional<QString>& text) { return shopTimeText(text, QStringLiteral("dd.MM.yyyy | HH:mm:ss")); }

QLabel* orderSectionTitle(const QString& key, QWidget* parent) {
    auto* title = new QLabel(tovix::tr(key), parent);
    title->setObjectName(QStringLiteral("orderSectionTitle"));
    return title;
}

QWidget* orderDetailsTile(const DetailsSection::Tile& t, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("orderDetailsTile"));
    // A wide tile covers two ordinary ones and the gap of 16 between them: 2 * 200 + 16 = 416. The
    // 16 repeats the value given to the FlowLayout in DetailsSection, so change them together or
    // wide tiles stop lining up.
    box->setFixedWidth(t.wide ? 2 * kOrderDetailsTileWidth + 16 : kOrderDetailsTileWidth);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto* label = new QLabel(tovix::tr(t.labelKey), box);
    label->setObjectName(QStringLiteral("orderDetailsTileLabel"));
    auto* value = new QLabel(t.value, box);
    value->setObjectName(QStringLiteral("orderDetailsTileValue"));
    value->setWordWrap(true);
    column->addWidget(label);
    column->addWidget(value);
    return box;
}

}  // namespace

// ---------------------------------------------------------------- cart

CartSection::CartSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orderCartSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(orderSectionTitle(QStringLiteral("ORDER_CART"), this), 1);
    cashier_ = new QLabel(this);
    cashier_->setObjectName(QStringLiteral("orderCashier"));
    header->addWidget(cashier_);
    column->addLayout(header);
    model_ = new OrderLineRowsModel(this);
    lines_ = new QListView(this);
    lines_->setObjectName(QStringLiteral("orderLines"));
    lines_->setModel(model_);
    // A view does not own its delegate; the list as parent is what frees it.
    lines_->setItemDelegate(new ProductItem(lines_));
    lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines_->setSelectionMode(QAbstractItemView::NoSelection);
    lines_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The rows follow the list's width (its scroll bar coming and going): never a sideways scroll.
    lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines_->setResizeMode(QListView::Adjust);
    lines_->setFrameShape(QFrame::NoFrame);
    lines_->setMouseTracking(true);
    column->addWidget(lines_, 1);
}

void CartSection::setOrder(const OrderEntity& order, const QString& currency) {
    const auto& d = order.orderDetail;
    // Without a detail, a user or a name the label still shows its caption, with nothing after the
    // colon.
    cashier_->setText(tovix::tr(QStringLiteral("ORDER_CASHIER")) + QStringLiteral(": ") + (d && d->user ? d->user->name.value_or(QString()) : QString()));
    QList<OrderLineRow> rows;
    if (d && d->orderItems) {
        for (const auto& item : *d->orderItems) {
            // The sold row only while something of it stays sold: a return's or an exchange's
            // returned line sells nothing.
            const double returned = item.returnedMeasurementValue.value_or(0);
            // The test uses what is left, but the row shows the full sold quantity: 5 sold and 2
            // returned give a row of 5 and a row of -2, while 2 sold and 2 returned give the -2
            // row alone. A missing quantity counts as 0.
            if (item.measurementValue.value_or(0) - returned > 0) rows.push_back(OrderLineRow{item, item.measurementValue.value_or(0)});
            if (returned > 0) rows.push_back(OrderLineRow{item, -returned, true});
        }
    }
    // Runs for an order without lines too: the empty list clears the rows of the order shown
    // before.
    model_->setRows(std::move(rows), currency, order.orderType.value_or(QString()));
}

QString CartSection::cashierText() const { return cashier_->text(); }

// ---------------------------------------------------------------- details

QList<DetailsSection::Tile> DetailsSection::tilesOf(const OrderEntity& order, const std::optional<QString>& cashboxName, bool financesEnabled,
                                                    const QString& currency) {
    // Works out the tiles without touching a widget, so setOrder can compare them with those on
    // screen. The order of the push_back calls is the order on the page. The date and the shop get
    // a tile even when their value is missing; the others are left out.
    QList<Tile> out;
    const auto& d = order.orderDetail;
    out.push_back({QStringLiteral("ORDER_DATE_TIME"), orderSaleTimeText(order.displaySoldAt)});
    out.push_back({QStringLiteral("ORDER_SHOP"), QStringLiteral("\u25CF ") + (d && d->shop ? d->shop->name.value_or(QString()) : QString())});
    // The name decides: phone numbers alone give no tile. This check also makes the dereference of
    // the name below valid.
    if (d && d->customer && !d->customer->name.value_or(QString()).isEmpty()) {
        out.push_back({QStringLiteral("ORDER_CLIENT"),
                       *d->customer->name + QStringLiteral("\n") + QStringList(d->customer->phoneNumbers.value_or(QList<QString>{})).join(QStringLiteral(", "))});
    }
    if (financesEnabled && cashboxName) out.push_back({QStringLiteral("ORDER_CASHBOX"), *cashboxName});
    // The shift's number as the server gives it; the cash-box history id is an inner key.
    if (financesEnabled && d && d->shiftId) out.push_back({QStringLiteral("ORDER_CASHBOX_SHIFT"), QString::number(*d->shiftId)});
    if (d && d->loyaltyBalanceIncome.value_or(0) > 0)
        out.push_back({QStringLiteral("ORDER_CASHBACK"), QStringLiteral("+ ") + formatWithCurrency(d->loyaltyBalanceIncome, currency)});
    // Line breaks become spaces, so "a\nb" reads "a b" and wraps by the tile's width alone.
    if (d && !d->comment.value_or(QString()).isEmpty())
        out.push_back({QStringLiteral("ORDER_DESCRIPTION"), QString(*d->comment).replace(QLatin1Char('\n'), QLatin1Char(' ')), true});
    return out;
}

DetailsSection::DetailsSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orderFacts"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(orderSectionTitle(QStringLiteral("ORDER_DETAILS"), this));
    host_ = new QWidget(this);
    new FlowLayout(16, 16, host_);
    column->addWidget(host_);
}

void DetailsSection::setOrder(const OrderEntity& order, const std::optional<QString>& cashboxName, bool financesEnabled, const QString& currency) {
    QList<Tile> tiles = tilesOf(order, cashboxName, financesEnabled, currency);
    // A new order state often leaves the facts alike, and then the widgets stay as they are. The
    // count makes sure that there are tiles on screen to keep.
    if (tiles == tiles_ && host_->layout()->count() > 0) return;
    tiles_ = std::move(tiles);
    auto* flow = host_->layout();
    // takeAt gives up the layout item but not its widget, so both are freed here. The widget is
    // hidden at once because deleteLater leaves it alive until the event loop runs, where it would
    // show beside the new tiles.
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const auto& t : tiles_) flow->addWidget(orderDetailsTile(t, host_));
}

// ---------------------------------------------------------------- payments and the whole

OrderPaymentsBlock::OrderPaymentsBlock(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orderPayments"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
}

void OrderPaymentsBlock::setOrder(const OrderEntity& order, const QString& currency) {
    // The old block is hidden first, since it lives on until the event loop deletes it; Qt then
    // takes it out of the layout by itself.
    if (shown_) {
        shown_->hide();
        shown_->deleteLater();
    }
    shown_ = new PaymentsSection(order, currency, this);
    column_->addWidget(shown_);
}

OrderDetailsSection::OrderDetailsSection(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    payments_ = new OrderPaymentsBlock(this);
    cart_ = new CartSection(this);
    details_ = new DetailsSection(this);
    column->addWidget(payments_);
    // The cart alone stretches: it takes the spare height and scrolls inside it, while the
    // payments and the facts keep their own height.
    column->addWidget(cart_, 1);
    column->addWidget(details_);
}

void OrderDetailsSection::setOrder(const OrderEntity& order, const std::optional<QString>& cashboxName, bool financesEnabled, const QString& currency) {
    payments_->setOrder(order, currency);
    cart_->setOrder(order, currency);
    details_->setOrder(order, cashboxName, financesEnabled, currency);
}

}  // namespace tovix::order_single
