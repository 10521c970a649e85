/*
 * Implements the data rules of a sale: recognising discount units, pricing returned lines, reading
 * products and lines from JSON, and keeping an order's lines in display order. SaleItems is a list
 * of key and line pairs that behaves like a map which remembers insertion order. When an order is
 * read again, copyWithItems passes the new lines to newItems, which merges them into the current
 * ones so that known lines keep their places.
 */
#include "features/sale/domain/entities/sale_entities.h"

#include <cmath>

namespace tovix::sale {

// The match is exact and case-sensitive. A missing or unknown unit fails both this test and
// isAmountUnit, and the line is then priced as undiscounted.
bool isPercentUnit(const std::optional<QString>& unit) {
    return unit && (*unit == QLatin1String("percent") || *unit == QLatin1String("PERCENTAGE"));
}

bool isAmountUnit(const std::optional<QString>& unit) {
    return unit && (*unit == QLatin1String("amount") || *unit == QLatin1String("CURRENCY") || *unit == QLatin1String("currency"));
}

// ---------------------------------------------------------------- product

Json SaleProductEntity::toJson() const { return tovix::toJson(*this); }

SaleProductEntity SaleProductEntity::fromJson(const Json& j) {
    auto out = tovix::fromJson<SaleProductEntity>(j);
    // The snake_case key is only a fallback: if isScalable is present, even as null, is_scalable
    // is ignored.
    if (j.is_object() && !j.contains("isScalable")) {
        const auto it = j.find("is_scalable");
        if (it != j.end() && !it->is_null()) {
            if (!it->is_boolean()) throw JsonReadError("is_scalable: expected a boolean");
            out.isScalable = it->get<bool>();
        }
    }
    return out;
}

// ---------------------------------------------------------------- line

namespace {
double numberOrZero(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }
}  // namespace

double SaleOrderItemEntity::returnedTotalPrice() const {
    const double q = numberOrZero(returnedMeasurementValue);
    double p = numberOrZero(price);
    const double d = numberOrZero(discountPercent);
    if (isPercentUnit(discountUnit) || isAmountUnit(discountUnit)) {
        // A stored total wins over the calculation. Without one, a price of 200 with 10 percent
        // off and 3 returned gives 180 * 3 = 540.
        if (totalPrice) return totalPrice->toDouble();
        const double u = isPercentUnit(discountUnit) ? p - p * (d / 100.0) : d;
        return u * q;
    }
    if (freePrice == true) p = numberOrZero(freePriceValue);
    return p * q;
}

double SaleOrderItemEntity::returnedUnitPrice() const {
    const double q = numberOrZero(returnedMeasurementValue);
    // Guards the division below. The absolute value then keeps the unit price positive for
    // negative totals: -540 over 3 gives 180.
    if (q <= 0) return 0;
    return std::abs(returnedTotalPrice()) / q;
}

Json SaleOrderItemEntity::toJson() const { return tovix::toJson(*this); }

SaleOrderItemEntity SaleOrderItemEntity::fromJson(const Json& j) {
    auto out = tovix::fromJson<SaleOrderItemEntity>(j);
    if (j.is_object()) {
        // Only an absent key becomes zero; an explicit null does not.
        if (!j.contains("freePriceValue") && !out.freePriceValue) out.freePriceValue = Number(0);
        const auto it = j.find("product");
        // The product is read again through its own fromJson so that the is_scalable fallback also
        // applies inside a line.
        if (it != j.end() && !it->is_null()) out.product = SaleProductEntity::fromJson(*it);
    }
    return out;
}

// ---------------------------------------------------------------- items

SaleItems::SaleItems(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) put(e.first, e.second);
}

qsizetype SaleItems::indexOf(const QString& key) const {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first == key) return i;
    }
    return -1;
}

// The pointer refers into the list, so do not keep it across a put or remove. It is null for an
// unknown key.
const SaleOrderItemEntity* SaleItems::find(const QString& key) const {
    const auto i = indexOf(key);
    return i < 0 ? nullptr : &entries_[i].second;
}

QStringList SaleItems::keys() const {
    QStringList out;
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

// A known key keeps its position and only its line changes; a new key goes to the end.
void SaleItems::put(const QString& key, SaleOrderItemEntity line) {
    const auto i = indexOf(key);
    if (i >= 0) {
        entries_[i].second = std::move(line);
    } else {
        entries_.push_back({key, std::move(line)});
    }
}

void SaleItems::remove(const QString& key) {
    const auto i = indexOf(key);
    if (i >= 0) entries_.removeAt(i);
}

// ---------------------------------------------------------------- order

SaleItems SaleOrderEntity::sortLastAddedItem(const SaleItems& lines, const QString& productId) {
    // An unknown product leaves the order as it is. Otherwise, lines A, B, C with product B become
    // B, A, C.
    const auto* line = lines.find(productId);
    if (!line) return lines;
    SaleItems out;
    out.put(productId, *line);
    for (const auto& [key, value] : lines) {
        if (key != productId) out.put(key, value);
    }
    return out;
}

SaleItems SaleOrderEntity::newItems(const std::optional<SaleItems>& reread, const QString& productId, bool sortByLastAdd) const {
    // No reread lines means no change, while an empty set means the order was emptied.
    if (!reread) return items;
    if (reread->isEmpty()) return {};
    SaleItems result = items;
    std::optional<SaleOrderItemEntity> added;
    std::optional<SaleOrderItemEntity> removed;
    if (reread->size() >= items.size()) {
        for (const auto& [key, line] : *reread) {
            if (result.contains(key)) {
                result.put(key, line);
            } else {
                added = line;
            }
        }
    } else {
        for (const auto& [key, line] : result) {
            // The line is only noted here and removed after the loop, since removing it now would
            // disturb the iteration over result.
            if (!reread->contains(key)) removed = line;
        }
    }
    if (added) {
        // Lines must be keyed by their productId: the comparison above uses the key, but this put
        // and the remove below use the product id.
        result.put(added->productId.value_or(QString()), *added);
    } else if (removed) {
        result.remove(removed->productId.value_or(QString()));
    }
    return sortByLastAdd ? sortLastAddedItem(result, productId) : result;
}

SaleOrderEntity SaleOrderEntity::copyWithItems(const SaleOrderChanges& c) const {
    SaleOrderEntity out = *this;
    // An empty optional means keep the current value, so this method cannot reset such a field to
    // empty.
    if (c.orderId) out.orderId = c.orderId;
    if (c.orderNumber) out.orderNumber = c.orderNumber;
    if (c.orderType) out.orderType = c.orderType;
    if (c.discountUnit) out.discountUnit = c.discountUnit;
    if (c.discountValue) out.discountValue = c.discountValue;
    out.items = newItems(c.items, c.productId, c.sortByLastAdd);
    if (c.duplicateItems) out.duplicateItems = *c.duplicateItems;
    if (c.customer) out.customer = c.customer;
    if (c.totalPrice) out.totalPrice = c.totalPrice;
    if (c.comment) out.comment = c.comment;
    if (c.promoCodes) out.promoCodes = c.promoCodes;
    return out;
}

}  // namespace tovix::sale
