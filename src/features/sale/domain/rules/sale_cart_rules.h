#pragma once

// The arithmetic of the open sale on the stored order: putting a product's line into the cart,
// line and receipt discounts, returned quantities, clearing the cart and parking. Plain
// functions of their inputs; the store reads and writes around them.

#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace tovix::sale {

inline const QString kOrderTypeSale = QStringLiteral("SALE");
inline const QString kOrderTypeReturn = QStringLiteral("RETURN");
inline const QString kOrderTypeExchange = QStringLiteral("EXCHANGE");
inline const QString kUnitPercentage = QStringLiteral("PERCENTAGE");
inline const QString kUnitCurrency = QStringLiteral("CURRENCY");
inline const QString kServiceTypeId = QString::fromLatin1(kProductTypeService);
inline const QString kSetTypeId = QString::fromLatin1(kProductTypeKit);

// A quantity or amount the record leaves out counts as zero.
inline double valueOrZero(const std::optional<double>& v) { return v.value_or(0.0); }

// Products of these types are never limited by stock.
bool isServiceOrSet(const std::optional<QString>& productTypeId);
// A number that is infinite or undefined counts as 0.
double finiteOrZero(double v);

// ---- putting a product's line into the cart ----

struct CartLineRequest {
    bool allowNegativeBalance = false;
    QStringList markingCodes;
    std::optional<double> price;  // typed at the till
    double quantity = 0;
    bool freePrice = false;
    bool wholesale = false;
    QString shopId;
    QString sellerId;
    std::optional<QString> sellerFirstName;
    std::optional<QString> sellerLastName;
};

// A request above the shop's active quantity: the available quantity as shown to the cashier
// (empty without a stock row of the shop, none when the product is not stored).
struct StockShortage {
    std::optional<QString> available;
};
// None when the line may be written: enough stock, negative balance allowed, or a service or set.
std::optional<StockShortage> stockShortage(const std::optional<ProductSnapshot>& product, const CartLineRequest& request);

// The discount a line keeps when its quantity changes: the share by which its stored total is
// below price x quantity, in percent; a missing price counts as 1, a result that is not
// finite as 0.
double keptDiscountPercent(std::optional<double> total, std::optional<double> price, std::optional<double> quantity);

// The order with the product's sold lines merged into one line of the requested quantity (no
// line when the quantity is 0 or below), the other lines recomputed, the totals summed and
// the type set ("EXCHANGE" while returned lines are held, which then come first).
OrderSnapshot putProductLine(const OrderSnapshot& order, const std::optional<ProductSnapshot>& product, const CartLineRequest& request,
                             const std::function<QString()>& newId);

// The order without lines; the sets and services totals, the receipt discount and the type stay.
OrderSnapshot clearCartLines(const OrderSnapshot& order);

// The returned quantity of the product's lines replaced, each line total rescaled to the new
// returned quantity, the totals summed again.
OrderSnapshot setReturnedQuantity(const OrderSnapshot& order, const QString& productId, std::optional<double> quantity);

// ---- discounts ----

// The catalogue unit price of a line's product in the current shop, or none.
using BasePriceOf = std::function<std::optional<double>(const OrderItemRecord&)>;

// A sold line at a typed free price gets its base price back (its own price when there is
// none above 0) and loses the free-price mark; every other line is returned unchanged.
OrderItemRecord revertFreePriceToBase(const OrderItemRecord& line, const BasePriceOf& basePrice);

// The catalogue price a line is sold at: the wholesale price when the line uses it and it is
// above 0, else the retail price; none without a price row of the shop.
std::optional<double> baseUnitPrice(const std::optional<ProductSnapshot>& product, const QString& shopId, bool usedWholesalePrice);

// Every line of the product discounted: a percent off its unit price, or ("CURRENCY") the
// given new unit price.
OrderSnapshot applyLineDiscount(const OrderSnapshot& order, const QString& unit, double value, const QString& productId,
                                const BasePriceOf& basePrice);

// The receipt percent of a receipt discount over `base` (price x quantity of every line).
double receiptPercent(double base, const QString& unit, double value, bool isDiscountApplied);

// The receipt discount spread as one percent over every line that is not returned.
OrderSnapshot applyReceiptDiscount(const OrderSnapshot& order, const QString& unit, double value, bool isDiscountApplied,
                                   bool isUserEntered, const BasePriceOf& basePrice);

// The receipt discount record removed; the lines keep their totals.
OrderSnapshot clearReceiptDiscount(const OrderSnapshot& order);

// ---- parking ----

OrderSnapshot parkOrder(const OrderSnapshot& order, const QString& futureTime, const std::optional<QString>& comment);

}  // namespace tovix::sale
