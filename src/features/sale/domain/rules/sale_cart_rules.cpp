/*
 * Recomputes an open order from its stored snapshot: the order functions work on a copy and return
 * it, and nothing is remembered between calls. putProductLine rebuilds the cart lines and their
 * totals in one pass, while the discount functions put free-priced lines back to a base price and
 * then derive line totals from unit price and quantity. The order total is summed from the line
 * totals, so changing a line total calls for a new sum. Without an order detail the discount and
 * returned-quantity functions hand the order back as it came, whereas putProductLine and
 * clearCartLines create a detail.
 */
#include "features/sale/domain/rules/sale_cart_rules.h"

#include "core/utils/extensions/format_number.h"

#include <algorithm>
#include <cmath>

namespace tovix::sale {

namespace {


// The pointer leads into the snapshot's own list, so it must not outlive p. The first row of the
// shop wins, and null means the shop has none.
const ProductShopStockTableData* stockRowOf(const ProductSnapshot& p, const QString& shopId) {
    for (const auto& row : p.shopStocks) {
        if (row.shopId == shopId) return &row;
    }
    return nullptr;
}

const ProductShopPriceTableData* priceRowOf(const ProductSnapshot& p, const QString& shopId) {
    for (const auto& row : p.shopPrices) {
        if (row.shopId == shopId) return &row;
    }
    return nullptr;
}

// A missing returned quantity counts as 0, which makes the line a sold one.
bool isReturnedLine(const OrderItemRecord& line) { return valueOrZero(line.returnedMeasurementValue) > 0; }

// Freezes the catalogue data into the order line. The price copied here is the shop's retail price
// even when the line itself is sold at wholesale or at a typed price, and it stays empty without a
// price row.
OrderProductRecord productCopy(const ProductSnapshot& p, const ProductShopPriceTableData* priceRow) {
    OrderProductRecord out;
    const auto& row = p.product;
    out.id = row.id;
    out.name = row.name;
    out.baseName = row.baseName;
    out.barcode = row.barcode;
    out.sku = row.sku;
    out.mainImage = row.mainImageUrl;
    out.retailPrice = priceRow ? priceRow->retailPrice : std::nullopt;
    OrderMeasurementUnitRecord unit;
    unit.name = row.measurementUnitName;
    unit.shortName = row.measurementUnitShortName;
    unit.precision = row.measurementUnitPrecision;
    out.measurementUnit = unit;
    out.freePrice = row.freePrice;
    out.isMarked = row.isMarked;
    QList<OrderCustomFieldRecord> fields;
    for (const auto& f : p.customFields) {
        fields.push_back({f.customFieldName, f.customFieldSystemName, f.customFieldId, f.customFieldValue, f.fromParent});
    }
    out.customFields = fields;
    return out;
}

OrderDetailRecord detailOf(const OrderSnapshot& order) { return order.orderDetail.value_or(OrderDetailRecord{}); }

}  // namespace

bool isServiceOrSet(const std::optional<QString>& productTypeId) {
    return productTypeId && (*productTypeId == kServiceTypeId || *productTypeId == kSetTypeId);
}

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

std::optional<StockShortage> stockShortage(const std::optional<ProductSnapshot>& product, const CartLineRequest& request) {
    const ProductShopStockTableData* row = product ? stockRowOf(*product, request.shopId) : nullptr;
    // A missing product, stock row or quantity counts as 0 in stock, so any quantity above 0 is
    // then a shortage unless one of the exemptions below applies.
    const double active = row ? valueOrZero(row->totalActiveMeasurementValue) : 0.0;
    const std::optional<QString> type = product ? product->product.productTypeId : std::nullopt;
    if (request.allowNegativeBalance || request.quantity <= active || isServiceOrSet(type)) return std::nullopt;
    if (!product) return StockShortage{};
    return StockShortage{row ? formatNumber(row->totalActiveMeasurementValue.value_or(0.0)) : QString()};
}

double keptDiscountPercent(std::optional<double> total, std::optional<double> price, std::optional<double> quantity) {
    // With a total of 180, a price of 100 and a quantity of 2 this is (1 - 180 / 200) * 100 = 10
    // percent. A quantity of 0 or none divides by zero, and finiteOrZero turns the infinite or
    // undefined result into 0.
    const double k = (1.0 - total.value_or(0.0) / (price.value_or(1.0) * quantity.value_or(0.0))) * 100.0;
    return finiteOrZero(k);
}

// Sorts the stored lines into returned ones, the requested product's own line and the rest, then
// appends a freshly built line for the product. Because the product's line is left out of the
// first pass, its quantity and total enter the sums once, from the new line.
OrderSnapshot putProductLine(const OrderSnapshot& order, const std::optional<ProductSnapshot>& product, const CartLineRequest& request,
                             const std::function<QString()>& newId) {
    const std::optional<QString> productId = product ? std::optional<QString>(product->product.id) : std::nullopt;
    const QList<OrderItemRecord> stored =
        order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems : QList<OrderItemRecord>{};

    double total = 0, products = 0, sets = 0, returned = 0;
    QList<OrderItemRecord> returnedLines;
    QList<OrderItemRecord> lines;
    std::optional<OrderItemRecord> current;
    for (const auto& line : stored) {
        // This test comes before the product match, so a returned line of the same product is
        // carried over untouched and is not mistaken for the sold line being replaced.
        if (isReturnedLine(line)) {
            total += valueOrZero(line.totalPrice);
            returned += valueOrZero(line.returnedMeasurementValue);
            returnedLines.push_back(line);
        } else if (productId && line.productId == productId) {
            // The line is held back from the new list. If the product has several sold lines, the
            // last one supplies the id, price and discount of the merged line.
            current = line;
        } else {
            OrderItemRecord copy = line;
            const double price = valueOrZero(line.price);
            // The total is worked out again from price and percent: a price of 100 with 10 percent
            // off and a quantity of 3 gives 270. This works for currency discounts too, as
            // applyLineDiscount stores the matching percent beside them.
            copy.totalPrice = (price - price * valueOrZero(line.discountPercent) / 100.0) * (valueOrZero(line.measurementValue) - valueOrZero(line.returnedMeasurementValue));
            total += *copy.totalPrice;
            returned += valueOrZero(line.returnedMeasurementValue);
            if (line.productTypeId == kSetTypeId) {
                sets += valueOrZero(line.measurementValue);
            } else {
                products += valueOrZero(line.measurementValue);
            }
            lines.push_back(copy);
        }
    }

    const double q = request.quantity;
    // With a quantity of 0 or below no line is built, and since the current one was held back
    // above, the product leaves the cart.
    if (q > 0) {
        const ProductShopPriceTableData* priceRow = product ? priceRowOf(*product, request.shopId) : nullptr;
        // A wholesale price that is missing or 0 must not make the goods free, so such a request
        // falls through to the typed or the retail price.
        const bool wholesaleUsable = request.wholesale && priceRow && valueOrZero(priceRow->wholesalePrice) > 0;
        std::optional<double> unit;
        if (wholesaleUsable) {
            unit = priceRow->wholesalePrice;
        } else if (request.freePrice || (current && current->freePrice == true)) {
            unit = request.price;
        } else {
            unit = priceRow ? priceRow->retailPrice : std::nullopt;
        }
        double kept = 0;
        // A product already in the cart keeps its stored unit price and discount when its quantity
        // changes, overriding the catalogue price chosen above. A newly typed free price starts
        // afresh without the old discount.
        const bool keepsStored = current && !request.freePrice;
        if (keepsStored) {
            unit = current->price;
            kept = keptDiscountPercent(current->totalPrice, current->price, current->measurementValue);
        }
        // On a wholesale request the branch above may have picked the wholesale price, so the
        // typed price is put back here, with the stored price as the fallback.
        if (request.wholesale && request.freePrice) unit = request.price ? request.price : (current ? current->price : std::nullopt);

        OrderItemRecord line;
        // Reusing the id keeps the line the same record across quantity changes. The callback runs
        // for a line id only when there is nothing to reuse, but it runs for the seller entry each
        // time.
        line.id = current && current->id ? current->id : std::optional<QString>(newId());
        if (keepsStored) {
            line.discountUnit = current->discountUnit;
            line.discountPercent = current->discountPercent;
            line.discountValue = current->discountValue;
        }
        line.freePrice = request.freePrice ? true : (current ? current->freePrice.value_or(false) : false);
        line.usedWholesalePrice = wholesaleUsable;
        if (product) line.product = productCopy(*product, priceRow);
        OrderSellersRecord seller;
        seller.id = newId();
        seller.sellerId = request.sellerId.isEmpty() ? std::nullopt : std::optional<QString>(request.sellerId);
        OrderSellerRecord person;
        person.name = request.sellerFirstName.value_or(QString()) + QLatin1Char(' ') + request.sellerLastName.value_or(QString());
        person.firstName = request.sellerFirstName;
        person.lastName = request.sellerLastName;
        seller.seller = person;
        line.sellers = QList<OrderSellersRecord>{seller};

        const double u = valueOrZero(unit);
        double lineTotal = 0;
        if (request.freePrice) {
            lineTotal = (u - u * kept / 100.0) * q;
        } else if (line.discountUnit == kUnitPercentage) {
            lineTotal = (u - u * valueOrZero(line.discountPercent) / 100.0) * q;
        } else if (line.discountUnit == kUnitCurrency) {
            // For a currency discount the value is the new unit price, not the amount taken off: a
            // value of 80 and a quantity of 3 give 240 whatever the list price is.
            lineTotal = valueOrZero(line.discountValue) * q;
        } else {
            // Without a discount unit the percent comes from the stored total. This keeps a
            // receipt discount that applyReceiptDiscount spread without recording a unit on the
            // lines.
            lineTotal = (u - u * kept / 100.0) * q;
        }
        line.totalPrice = finiteOrZero(lineTotal);
        line.price = unit;
        line.measurementValue = q;
        line.returnedMeasurementValue = 0.0;
        line.markingCodes = request.markingCodes;
        line.productId = productId;
        line.productTypeId = product ? product->product.productTypeId : std::nullopt;
        lines.push_back(line);
        total += *line.totalPrice;
        // Only sets are counted apart here; a service line adds to the products total.
        if (line.productTypeId == kSetTypeId) {
            sets += q;
        } else {
            products += q;
        }
    }

    OrderSnapshot out = order;
    OrderDetailRecord detail = detailOf(order);
    detail.totalPrice = total;
    detail.totalProductsMeasurementValue = products;
    detail.totalSetsMeasurementValue = sets;
    detail.totalReturnedMeasurementValue = returned;
    // The type is decided anew on each call, so an exchange turns back into a plain sale once no
    // returned quantity is left.
    if (returned > 0) {
        out.orderType = kOrderTypeExchange;
        detail.orderItems = returnedLines + lines;
    } else {
        out.orderType = kOrderTypeSale;
        detail.orderItems = lines;
    }
    out.orderDetail = detail;
    return out;
}

OrderSnapshot clearCartLines(const OrderSnapshot& order) {
    OrderSnapshot out = order;
    OrderDetailRecord detail = detailOf(order);
    detail.orderItems = QList<OrderItemRecord>{};
    detail.totalPrice = 0.0;
    detail.totalProductsMeasurementValue = 0.0;
    detail.totalReturnedMeasurementValue = 0.0;
    out.orderDetail = detail;
    return out;
}

OrderSnapshot setReturnedQuantity(const OrderSnapshot& order, const QString& productId, std::optional<double> quantity) {
    if (!order.orderDetail) return order;
    double total = 0, products = 0, returned = 0;
    // The totals are gathered while mapItems walks the lines, so they must be assigned only after
    // it has returned.
    OrderSnapshot out = order.mapItems([&](const OrderItemRecord& line) {
        OrderItemRecord copy = line;
        // A line without a returned quantity has nothing to rescale: it keeps its total.
        const double before = valueOrZero(line.returnedMeasurementValue);
        if (line.productId == productId) copy.returnedMeasurementValue = quantity;
        // The old quantity is read before it is overwritten because it gives the total per unit:
        // -300 for 3 returned becomes -300 / 3 * 2 = -200 for 2. A null quantity counts as 0 and
        // brings the total to 0.
        if (before != 0) copy.totalPrice = valueOrZero(line.totalPrice) / before * valueOrZero(copy.returnedMeasurementValue);
        total += valueOrZero(copy.totalPrice);
        products += valueOrZero(copy.measurementValue);
        returned += valueOrZero(copy.returnedMeasurementValue);
        return copy;
    });
    out.orderDetail->totalPrice = total;
    out.orderDetail->totalProductsMeasurementValue = products;
    out.orderDetail->totalReturnedMeasurementValue = returned;
    return out;
}

// ---------------------------------------------------------------- discounts

OrderItemRecord revertFreePriceToBase(const OrderItemRecord& line, const BasePriceOf& basePrice) {
    // A missing free-price mark counts as unset. Returned lines keep the price they were sold at.
    if (line.freePrice != true || valueOrZero(line.returnedMeasurementValue) != 0) return line;
    std::optional<double> base = basePrice ? basePrice(line) : std::nullopt;
    if (!base || *base <= 0) base = line.price;
    OrderItemRecord out = line;
    out.price = base;
    out.freePrice = false;
    return out;
}

std::optional<double> baseUnitPrice(const std::optional<ProductSnapshot>& product, const QString& shopId, bool usedWholesalePrice) {
    if (!product) return std::nullopt;
    const auto* row = priceRowOf(*product, shopId);
    if (!row) return std::nullopt;
    if (usedWholesalePrice && valueOrZero(row->wholesalePrice) > 0) return row->wholesalePrice;
    return row->retailPrice;
}

OrderSnapshot applyLineDiscount(const OrderSnapshot& order, const QString& unit, double value, const QString& productId,
                                const BasePriceOf& basePrice) {
    if (!order.orderDetail) return order;
    OrderSnapshot out = order.mapItems([&](const OrderItemRecord& stored) {
        if (stored.productId != productId) return stored;
        // The revert has to come first, since both the percentage and the new unit price are
        // measured against the base price.
        OrderItemRecord line = revertFreePriceToBase(stored, basePrice);
        const double price = valueOrZero(line.price);
        const double quantity = valueOrZero(line.measurementValue);
        if (unit == kUnitPercentage) {
            line.totalPrice = (price - price * value / 100.0) * quantity;
            line.discountPercent = value;
        } else {
            // A price of 200 lowered to 150 is stored as 100 - 75 = 25 percent. putProductLine
            // recomputes other lines from this percent, so it has to be kept in step with the
            // value. A price of 0 gives 0 instead of a division by zero.
            line.discountPercent = price != 0 ? finiteOrZero(100.0 - (value / price) * 100.0) : 0.0;
            line.totalPrice = value * quantity;
        }
        line.discountUnit = unit;
        line.discountValue = value;
        line.hasManualDiscount = true;
        return line;
    });
    double total = 0;
    // Lines of other products and returned lines are part of the sum as well.
    for (const auto& line : out.orderDetail->orderItems.value_or(QList<OrderItemRecord>{})) total += valueOrZero(line.totalPrice);
    out.orderDetail->totalPrice = total;
    out.orderDetail->discountValue = 0.0;
    out.orderDetail->hasDiscount = value > 0;
    return out;
}

double receiptPercent(double base, const QString& unit, double value, bool isDiscountApplied) {
    if (!isDiscountApplied) return 0;
    if (unit == kUnitPercentage) return value;
    if (base == 0) return 0;
    // Any unit other than a percentage makes the value the amount left to pay: a base of 1000 and
    // a value of 900 give 10 percent. A value above the base gives 0 and a negative one 100, while
    // a value entered as a percentage is passed on unclamped.
    return std::clamp((base - value) / base * 100.0, 0.0, 100.0);
}

OrderSnapshot applyReceiptDiscount(const OrderSnapshot& order, const QString& unit, double value, bool isDiscountApplied,
                                   bool isUserEntered, const BasePriceOf& basePrice) {
    if (!order.orderDetail) return order;
    // Prices are reverted in a pass of their own because the base below needs the final unit
    // prices of the whole order before one percent can be derived.
    OrderSnapshot out = isDiscountApplied ? order.mapItems([&](const OrderItemRecord& l) { return revertFreePriceToBase(l, basePrice); }) : order;
    const QList<OrderItemRecord> lines = out.orderDetail->orderItems.value_or(QList<OrderItemRecord>{});
    double base = 0;
    // Line discounts are ignored here. Returned lines made by buildReturnOrder have a sold
    // quantity of 0 and add nothing.
    for (const auto& line : lines) base += valueOrZero(line.price) * valueOrZero(line.measurementValue);
    const double percent = receiptPercent(base, unit, value, isDiscountApplied);
    out = out.mapItems([&](const OrderItemRecord& stored) {
        if (isReturnedLine(stored)) return stored;
        OrderItemRecord line = stored;
        const double price = valueOrZero(line.price);
        // The total starts from the unit price and not from the previous total, so applying the
        // discount twice does not compound and an earlier line discount is replaced. With the
        // discount switched off the percent is 0 and the full price comes back.
        line.totalPrice = (price - price * percent / 100.0) * valueOrZero(line.measurementValue);
        line.discountPercent = percent;
        line.discountValue = percent;
        line.discountUnit = isUserEntered ? std::optional<QString>(kUnitPercentage) : std::nullopt;
        line.hasManualDiscount = isUserEntered;
        return line;
    });
    double total = 0;
    for (const auto& line : out.orderDetail->orderItems.value_or(QList<OrderItemRecord>{})) total += valueOrZero(line.totalPrice);
    out.orderDetail->totalPrice = total;
    // An amount entered for the receipt is stored as its percent too, which is why the unit below
    // is fixed.
    out.orderDetail->discountValue = percent;
    out.orderDetail->discountUnit = kUnitPercentage;
    out.orderDetail->hasDiscount = percent > 0;
    return out;
}

OrderSnapshot clearReceiptDiscount(const OrderSnapshot& order) {
    if (!order.orderDetail) return order;
    OrderSnapshot out = order;
    double total = 0;
    for (const auto& line : order.orderDetail->orderItems.value_or(QList<OrderItemRecord>{})) total += valueOrZero(line.totalPrice);
    out.orderDetail->totalPrice = total;
    out.orderDetail->discountValue = 0.0;
    out.orderDetail->hasDiscount = false;
    return out;
}

// ---------------------------------------------------------------- parking

OrderSnapshot parkOrder(const OrderSnapshot& order, const QString& futureTime, const std::optional<QString>& comment) {
    OrderSnapshot out = order;
    out.futureTime = futureTime;
    // A park status or a future time is enough for isRemovableNumberHolder to spare the order.
    out.parkStatus = QStringLiteral("active");
    // A call without a comment clears the one stored before.
    if (out.orderDetail) out.orderDetail->comment = comment;
    return out;
}

}  // namespace tovix::sale
