/*
 * Works out what of a past order can still be returned and builds the lines to return. On stored
 * records it corrects quantities, spreads the paid returns over the lines and refreshes catalogue
 * data; on entities it computes the remainder and the selection. The functions change nothing they
 * are given and hand back copies. The remainder is right only once the returned quantities have
 * been merged into the order.
 */
#include "features/return_exchange/domain/returnable_items.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace tovix::return_exchange {

namespace {

// A missing product gives none, while a product without characteristics gives an empty list, so
// the two cases stay apart.
std::optional<QList<OrderCustomFieldRecord>> customFieldsOf(const std::optional<ProductSnapshot>& product) {
    if (!product) return std::nullopt;
    QList<OrderCustomFieldRecord> out;
    for (const auto& f : product->customFields)
        out.push_back(OrderCustomFieldRecord{f.customFieldName, f.customFieldSystemName, f.customFieldId, f.customFieldValue, f.fromParent});
    return out;
}
}  // namespace

// A price of 200 with 10 percent off gives 200 - 10 / 100 * 200 = 180. A unit of "amount" takes
// `discountValue` itself as the unit price, not as a sum to subtract.
double unitValueOf(const OrderItemRecord& line) {
    const double price = line.price.value_or(0);
    const QString unit = line.discountUnit.value_or(QString());
    if (unit == QLatin1String("amount") || unit == QLatin1String("CURRENCY") || unit == QLatin1String("currency"))
        return line.discountValue.value_or(price);
    if (unit == QLatin1String("percent") || unit == QLatin1String("PERCENTAGE")) return price - line.discountPercent.value_or(0) / 100.0 * price;
    return price;
}

OrderItemRecord withCorrectedQuantity(const OrderItemRecord& line) {
    const double total = line.totalPrice.value_or(0);
    const double quantity = line.measurementValue.value_or(0);
    const double unit = unitValueOf(line);
    // A zero unit value cannot divide, and a zero total would read every quantity as 0.
    if (unit == 0 || total == 0) return line;
    const double read = total / unit;
    const double gap = std::abs(read - quantity);
    // A total of 30 at 100 a unit reads 0.3 against a stored 0.30000000000000004 and replaces it.
    // A wider gap, such as 1 against 0.9, is a real difference and the stored quantity stays.
    if (!(gap > 0 && gap <= 0.000001)) return line;
    OrderItemRecord out = line;
    out.measurementValue = read;
    return out;
}

OrderSnapshot withReturnedQuantities(const OrderSnapshot& order, const QList<OrderSnapshot>& returns) {
    // Quantity taken back per product, summed over all returns and used up line by line below.
    // With 4 returned of a product standing on lines of 2 and 3, the first line gets 2 and the
    // second the other 2.
    QHash<QString, double> left;
    for (const auto& child : returns) {
        if (!child.orderDetail || !child.orderDetail->orderItems) continue;
        for (const auto& line : *child.orderDetail->orderItems) left[line.productId.value_or(QString())] += line.returnedMeasurementValue.value_or(0);
    }
    return order.mapItems([&](const OrderItemRecord& item) {
        OrderItemRecord line = withCorrectedQuantity(item);
        auto it = left.find(line.productId.value_or(QString()));
        if (it == left.end()) return line;
        // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
        const double share = std::clamp(*it, 0.0, std::max(0.0, line.measurementValue.value_or(0)));
        *it -= share;
        if (share > line.returnedMeasurementValue.value_or(0)) line.returnedMeasurementValue = share;
        return line;
    });
}

OrderItemRecord withCatalogueCustomFields(const OrderItemRecord& line, const std::optional<ProductSnapshot>& product) {
    if (!line.product) return line;
    OrderItemRecord out = line;
    out.product->customFields = customFieldsOf(product);
    return out;
}

OrderItemRecord withCatalogueData(const OrderItemRecord& line, const std::optional<ProductSnapshot>& product) {
    if (!line.product) return line;
    OrderItemRecord out = withCatalogueCustomFields(line, product);
    out.product->mainImageUrl = product ? product->product.mainImageUrl : std::nullopt;
    // A marking flag already on the line wins over the catalogue's, unlike the image and the
    // characteristics, which are replaced.
    if (!out.product->isMarked && product) out.product->isMarked = product->product.isMarked;
    return out;
}

double remainingOf(const OrderItemEntity& line) { return line.measurementValue.value_or(0) - line.returnedMeasurementValue.value_or(0); }

namespace {
QList<OrderItemEntity> linesOf(const OrderEntity& order) {
    return order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems : QList<OrderItemEntity>{};
}
}  // namespace

int returnableItemCount(const OrderEntity& order) {
    const auto lines = linesOf(order);
    return int(std::count_if(lines.begin(), lines.end(), [](const OrderItemEntity& l) { return remainingOf(l) > 0; }));
}

OrderItemEntity chooseLine(const OrderItemEntity& line, double quantity) {
    OrderItemEntity out = line;
    out.measurementValue = quantity;
    // A line of 3 with a total of 300 gives 200 for a quantity of 2. A missing quantity counts as
    // 1.
    out.totalPrice = line.totalPrice.value_or(0) / line.measurementValue.value_or(1) * quantity;
    return out;
}

ItemSelection returnableSelection(const OrderEntity& order) {
    ItemSelection out;
    for (const auto& line : linesOf(order)) {
        if (remainingOf(line) > 0) out.insert(line.id.value_or(QString()), chooseLine(line, remainingOf(line)));
    }
    return out;
}

// The selection is a map sorted by line id, so the order's own lines are walked to restore their
// sequence. A selected id that the order lacks is left out.
QList<OrderItemEntity> chosenInLineOrder(const OrderEntity& order, const ItemSelection& selection) {
    QList<OrderItemEntity> out;
    for (const auto& line : linesOf(order)) {
        const auto it = selection.constFind(line.id.value_or(QString()));
        if (it != selection.constEnd()) out.push_back(*it);
    }
    return out;
}

}  // namespace tovix::return_exchange
