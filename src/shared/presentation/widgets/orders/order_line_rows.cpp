/*
 * Turns the order lines handed to setRows into the texts, colours and flags that a row delegate
 * asks for by role. Each lookup goes through rowAt, which settles whether the row exists, and the
 * values are worked out anew on each request, so nothing derived is stored. The currency and order
 * type are shared by all rows and are replaced together with them.
 */
#include "shared/presentation/widgets/orders/order_line_rows.h"

#include "core/localization/translator.h"
#include "core/shared_ui/kit_text.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"

namespace tovix {

namespace {

// The product's name wins over the name kept on the line; a product without a name falls back to
// the line's, and with neither the text is empty.
QString lineRowName(const OrderItemEntity& item) {
    return item.product ? item.product->name.value_or(item.name.value_or(QString())) : item.name.value_or(QString());
}

QString firstSellerName(const OrderItemEntity& item) {
    if (!item.sellers || item.sellers->isEmpty()) return {};
    const auto& seller = item.sellers->first();
    return seller.seller ? seller.seller->name.value_or(QString()) : QString();
}

}  // namespace

// The reset spans all three fields because a new currency or order type changes the roles of every
// row. Views lose their selection and persistent indexes here.
void OrderLineRowsModel::setRows(QList<OrderLineRow> rows, QString currency, QString orderType) {
    beginResetModel();
    rows_ = std::move(rows);
    currency_ = std::move(currency);
    orderType_ = std::move(orderType);
    endResetModel();
}

int OrderLineRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// Gives null for a row outside the list, including the -1 of an invalid index. The pointer goes
// into `rows_`, so it must not be kept across setRows.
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
        // With part 1, quantity 3 and unit "kg" the text reads "1 / 3 kg"; without a part it is "3
        // kg", and a missing unit leaves no trailing space.
        const QString part = r->part ? formatMeasure(*r->part, precision) + QStringLiteral(" / ") : QString();
        return part + formatMeasure(r->quantity, precision) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
    }
    // The amount follows the chosen part when there is one, while the marking codes below are
    // listed for the whole quantity.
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

}  // namespace tovix
