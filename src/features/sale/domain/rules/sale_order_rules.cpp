/*
 * Builds the stored records of sales and returns and reads returned lines back out of them. A new
 * sale starts without lines; rewriteOrder later replaces its lines and quantity totals from the
 * edited entity, passing each line through toOrderItemRecord and giving stored line ids out again
 * where it can. buildReturnOrder makes a return from sold lines, with returned goods as negative
 * totals, and returnLinesOf and returnedDebtAmountOfOrder rely on that sign. Times are prepared as
 * text beforehand by creationTimes or rewriteTimes, and new ids come from the callback passed in.
 */
#include "features/sale/domain/rules/sale_order_rules.h"

#include "core/utils/extensions/format_number.h"
#include "core/utils/functions/app_functions.h"
#include "features/sale/domain/rules/sale_cart_rules.h"

#include <algorithm>
#include <cmath>

namespace tovix::sale {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A missing number counts as 0, so callers that must tell "none" from 0 test the optional itself.
double n0(const std::optional<Number>& v) { return v ? v->toDouble() : 0.0; }

QString wall(const QDateTime& t) { return t.toString(kTimeFormat); }

// The device's wall clock shifted into the shop's zone, as a UTC value whose fields read as it.
QDateTime shopWallClock(const QDateTime& nowUtc, int deviceOffsetSeconds, const QString& timeZone) {
    // Adding the offset to a UTC value makes its fields show the device's local time, and
    // formatting then applies no further zone conversion.
    const QDateTime device = nowUtc.toUTC().addSecs(deviceOffsetSeconds);
    if (timeZone.isEmpty()) return device;
    const int deviceMinutes = deviceOffsetSeconds / 60;
    // On a device at 10800 seconds (180 minutes) with a shop zone of 300 minutes the difference is
    // 120, so the clock moves two hours ahead. Without a zone the device's time is used as it is.
    const int difference = AppFunctions::calculateTimezoneOffsetInMinutes(timeZone) - deviceMinutes;
    return device.addSecs(qint64(difference) * 60);
}

QString joinedName(const std::optional<QString>& first, const std::optional<QString>& last) {
    // Trimming removes the joining space when one of the names is missing.
    return (first.value_or(QString()) + QLatin1Char(' ') + last.value_or(QString())).trimmed();
}

bool isEmptyText(const std::optional<QString>& t) { return !t || t->isEmpty(); }

}  // namespace

// ---------------------------------------------------------------- numbering

QString orderNumberFor(const QString& prefix, qint64 sequence) {
    // A short sequence is lifted into the ten-digit range, and one already there is just increased
    // by one. Thus 41 and 1000000041 both lead to 1000000042, and either way of writing the
    // sequence gives the same next number.
    const qint64 digits = sequence > 999999999 ? sequence + 1 : sequence + 1000000001;
    return prefix + QString::number(digits);
}

// Decides whether an order that holds a number is an empty shell that may go. Each test below
// rules out one reason to keep it, and the order has to pass them all.
bool isRemovableNumberHolder(const OrderSnapshot& order, bool hasOutboundOperation) {
    if (order.errorType == kUserNotFoundError) return false;
    // Only an explicit false passes: an order whose paid state is unknown is kept.
    if (order.isPaid != false) return false;
    if (!isEmptyText(order.parkStatus) || !isEmptyText(order.futureTime)) return false;
    // Lines make it a cashier's work (a draft, a sale the till lost power on): the new order
    // numbers past it.
    if (order.orderDetail && order.orderDetail->orderItems && !order.orderDetail->orderItems->isEmpty()) return false;
    return !hasOutboundOperation;
}

// ---------------------------------------------------------------- times

SaleTimes creationTimes(const QDateTime& nowUtc, int deviceOffsetSeconds, const QString& timeZone,
                        std::optional<qint64> serverUtcDifferenceSeconds) {
    const QDateTime shop = shopWallClock(nowUtc, deviceOffsetSeconds, timeZone);
    // The instant itself, not the shop's wall clock read in the device's zone: the two differ by
    // hours on a till whose clock is set to another zone than the shop's.
    const QDateTime utc = nowUtc.toUTC().addSecs(serverUtcDifferenceSeconds.value_or(0));
    return {wall(shop), wall(utc)};
}

SaleTimes rewriteTimes(const QDateTime& nowUtc, int deviceOffsetSeconds, const QString& timeZone) {
    const QDateTime shop = shopWallClock(nowUtc, deviceOffsetSeconds, timeZone);
    const qint64 offset = AppFunctions::calculateTimezoneOffsetInMinutes(timeZone);
    // The UTC time is found by taking the shop's offset back off the shop's clock, so the server
    // difference that creationTimes allows for plays no part. In the example of a shop at 300
    // minutes, 15:00 on its clock is stored as 10:00.
    return {wall(shop), wall(shop.addSecs(-offset * 60))};
}

// ---------------------------------------------------------------- a new sale

OrderSnapshot newSaleOrder(const NewSaleOrder& o) {
    OrderSnapshot out;
    out.id = o.id;
    out.createdOffline = true;
    out.localRevision = 0;
    out.companyId = o.companyId;
    out.orderNumber = o.number;
    out.orderType = kOrderTypeSale;
    out.createdAt = o.times.shopTime;
    out.createdAtUtc = o.times.utcTime;
    // The explicit false matters: isRemovableNumberHolder does not treat a missing value as
    // unpaid.
    out.isPaid = false;
    OrderDetailRecord d;
    d.orderId = o.id;
    d.userId = o.userId;
    OrderUserRecord user;
    user.id = o.userId;
    user.name = joinedName(o.userFirstName, o.userLastName);
    user.firstName = o.userFirstName;
    user.lastName = o.userLastName;
    d.user = user;
    d.cashboxId = o.cashboxId;
    d.cashboxHistoryId = o.cashboxHistoryId;
    d.shopId = o.shopId;
    d.shop = OrderShopRecord{o.shopId, o.shopName};
    d.createdAt = o.times.shopTime;
    // Lines and totals are left unset, so readers have to cope with an order detail that has no
    // line list yet.
    out.orderDetail = d;
    return out;
}

// ---------------------------------------------------------------- rewrite

QList<OrderSellersRecord> resolveOrderItemSellers(const SaleOrderItemEntity& line, const std::optional<OrderUserRecord>& user,
                                                  const QString& userId, const NewId& newId) {
    const auto& seller = line.seller;
    // A line without a seller, or with an empty seller id, is credited to the order's user.
    const QString sellerId = seller && !isEmptyText(seller->id) ? *seller->id : userId;
    std::optional<QString> first = seller ? seller->firstName : std::nullopt;
    // First and last name fall back to the user separately, each when the seller lacks it.
    if (!first && user) first = user->firstName;
    std::optional<QString> last = seller ? seller->lastName : std::nullopt;
    if (!last && user) last = user->lastName;
    QString name;
    // A full name given on the seller wins. Otherwise it is put together from the parts that are
    // not empty, so no stray space appears.
    if (seller && !isEmptyText(seller->name)) {
        name = *seller->name;
    } else {
        QStringList parts;
        if (!isEmptyText(first)) parts.push_back(*first);
        if (!isEmptyText(last)) parts.push_back(*last);
        name = parts.join(QLatin1Char(' '));
    }
    OrderSellersRecord entry;
    entry.id = newId();
    entry.sellerId = sellerId;
    OrderSellerRecord person;
    person.name = name;
    person.firstName = first;
    person.lastName = last;
    entry.seller = person;
    return {entry};
}

// Collects the stored line ids under their product, in line order, so that a rewrite can hand them
// out again.
ReusableLineIds reusableLineIds(const OrderSnapshot& stored) {
    ReusableLineIds out;
    if (!stored.orderDetail || !stored.orderDetail->orderItems) return out;
    for (const auto& line : *stored.orderDetail->orderItems) {
        // An id equal to the product's id does not identify a line of its own, as two lines of
        // that product would share it, so it is not offered for reuse.
        if (!line.productId || !line.id || *line.id == *line.productId) continue;
        out[*line.productId].push_back(*line.id);
    }
    return out;
}

// Takes line ids out of reusable as it goes, so the lines of one order must share the same map and
// be converted in order.
OrderItemRecord toOrderItemRecord(const SaleOrderItemEntity& line, const QString& entityOrderType, ReusableLineIds& reusable,
                                  const std::optional<OrderUserRecord>& user, const QString& userId, const NewId& newId) {
    QString unit;
    // Lines read back from the store carry "CURRENCY" themselves; only "amount" was mapped, so a
    // rewrite dropped every unit-price discount of such a line.
    if (isPercentUnit(line.discountUnit)) {
        unit = kUnitPercentage;
    } else if (isAmountUnit(line.discountUnit)) {
        unit = kUnitCurrency;
    }
    const double p = n0(line.discountPercent);
    const double price = n0(line.price);
    const double q = n0(line.measurementValue);
    double gross = price * q;
    if (unit == kUnitPercentage) {
        gross = (price - price * p / 100.0) * q;
    } else if (unit == kUnitCurrency) {
        // With a currency discount the entity's discountPercent field holds the new unit price: a
        // price of 200, a field of 150 and a quantity of 2 give 300.
        gross = p * q;
    }
    const double r = n0(line.returnedMeasurementValue);
    // The absolute value is taken so that the sign of the returned total does not matter; it is
    // subtracted once, at the total price below.
    const double returnedAmount = r > 0 ? std::abs(line.returnedTotalPrice()) : 0.0;
    const double returnedUnit = r == 0 ? price : returnedAmount / r;
    std::optional<double> discountValue;
    // Goods taken back below their price are recorded as a currency discount. For a price of 100
    // and 2 pieces returned for 160 the unit is 80, so the discount value is 80 and the percent
    // below becomes 20. The gross amount was computed before this switch and is not affected by
    // it.
    if (r > 0 && returnedUnit < price) {
        unit = kUnitCurrency;
        discountValue = returnedUnit;
    } else if (line.discountPercent) {
        discountValue = line.discountPercent->toDouble();
    }
    std::optional<double> discountPercent;
    if (unit == kUnitPercentage) {
        if (line.discountPercent) discountPercent = line.discountPercent->toDouble();
    } else {
        double h = 0;
        if (unit == kUnitCurrency && price > 0 && discountValue) h = std::clamp(100.0 - *discountValue / price * 100.0, 0.0, 100.0);
        // The small threshold keeps a rounding remainder from being stored as a discount. With no
        // discount the percent stays empty rather than 0.
        if (h > 1e-9) discountPercent = h;
    }

    const auto& product = line.product;
    const std::optional<QString> productId = product && product->id ? product->id : line.productId;
    QString id;
    // A returned line keeps its own id unless that is merely the product's id. Other lines of a
    // return or an exchange get new ids, and only those of a sale take over stored ones.
    if (r > 0 && line.id && *line.id != line.productId.value_or(QString())) {
        id = *line.id;
    } else if (entityOrderType == kOrderTypeReturn || entityOrderType == kOrderTypeExchange) {
        id = newId();
    } else {
        auto it = productId ? reusable.find(*productId) : reusable.end();
        if (it != reusable.end() && !it->isEmpty()) {
            // Taking the id out of the list keeps two lines of the same product from receiving the
            // same one. When the list runs dry, new ids follow.
            id = it->takeFirst();
        } else {
            id = newId();
        }
    }

    OrderItemRecord out;
    out.id = id;
    if (product) {
        OrderProductRecord copy;
        copy.id = product->id;
        copy.name = product->name;
        copy.barcode = product->barcode;
        copy.sku = product->sku;
        copy.mainImageUrl = product->image;
        copy.retailPrice = product->retailPrice;
        OrderMeasurementUnitRecord measurement;
        if (product->measurementUnit) {
            measurement.name = product->measurementUnit->shortName;
            measurement.shortName = product->measurementUnit->shortName;
            measurement.precision = product->measurementUnit->precision;
        }
        copy.measurementUnit = measurement;
        copy.productTypeId = product->productTypeId;
        copy.freePrice = product->freePrice;
        copy.isMarked = product->isMarked;
        if (product->customFields) {
            QList<OrderCustomFieldRecord> fields;
            for (const auto& f : *product->customFields) {
                fields.push_back({f.customFieldName, f.customFieldSystemName, f.customFieldId, f.customFieldValue, std::nullopt});
            }
            copy.customFields = fields;
        }
        out.product = copy;
        out.productTypeId = product->productTypeId;
        out.name = product->name;
        out.sku = product->sku;
        out.barcode = product->barcode;
    }
    out.productId = productId;
    // A purely returned line has a gross of 0 and so ends up negative: 2 pieces returned for 160
    // are stored as -160.
    out.totalPrice = gross - returnedAmount;
    out.price = price;
    out.discountUnit = unit;
    out.discountPercent = discountPercent;
    out.discountValue = discountValue;
    out.measurementValue = q;
    if (line.returnedMeasurementValue) out.returnedMeasurementValue = line.returnedMeasurementValue->toDouble();
    // An empty unit means no discount, so the unit decides the mark, including the currency unit
    // set above for a cheaper return.
    out.hasManualDiscount = !unit.isEmpty();
    out.usedWholesalePrice = line.usedWholesalePrice;
    out.freePrice = line.freePrice;
    out.sellers = resolveOrderItemSellers(line, user, userId, newId);
    out.markingCodes = line.markingCodes;
    return out;
}

OrderSnapshot rewriteOrder(const OrderSnapshot& stored, const SaleOrderEntity& entity, const OrderRewrite& rw, const NewId& newId) {
    double services = 0, sets = 0, products = 0, returned = 0;
    // A line adds to one total only. The type is tested first, so services and sets are counted by
    // their sold quantity even if they carry a returned one.
    for (const auto& line : rw.lines) {
        const auto type = line.product ? line.product->productTypeId : std::nullopt;
        if (type == kServiceTypeId) {
            services += n0(line.measurementValue);
        } else if (type == kSetTypeId) {
            sets += n0(line.measurementValue);
        } else if (const double back = n0(line.returnedMeasurementValue); back > 0) {
            // Goods taken back are returned, not sold: the history counts them so.
            returned += back;
        } else {
            products += n0(line.measurementValue);
        }
    }
    const std::optional<OrderUserRecord> user = stored.orderDetail ? stored.orderDetail->user : std::nullopt;
    // The user who opened the order stays its owner; the one from the settings steps in when none
    // is stored.
    const QString userId = stored.orderDetail && stored.orderDetail->userId ? *stored.orderDetail->userId : rw.settingsUserId;
    // The ids are read from the stored order before its lines are replaced, and the one map serves
    // the whole loop below.
    ReusableLineIds reusable = reusableLineIds(stored);
    const QString entityType = entity.orderType.value_or(QString());
    // Any other or missing type on the entity is stored as a sale.
    QString type = kOrderTypeSale;
    if (entityType == kOrderTypeReturn) type = kOrderTypeReturn;
    if (entityType == kOrderTypeExchange) type = kOrderTypeExchange;

    OrderSnapshot out = stored;
    out.orderNumber = entity.orderNumber ? entity.orderNumber : stored.orderNumber;
    out.orderType = type;
    out.createdAt = rw.times.shopTime;
    out.createdAtUtc = rw.times.utcTime;
    // Without a stored detail just the number, type and times are rewritten; the lines and totals
    // computed here have nowhere to go.
    if (stored.orderDetail) {
        OrderDetailRecord d = *stored.orderDetail;
        // Here and below, a value the entity leaves out does not erase the stored one.
        if (entity.orderId) d.orderId = entity.orderId;
        const std::optional<QString> customerId = entity.customer ? entity.customer->id : std::nullopt;
        if (customerId) d.customerId = customerId;
        if (!isEmptyText(customerId)) {
            OrderCustomerRecord c;
            c.firstName = entity.customer->firstName;
            c.lastName = entity.customer->lastName;
            c.name = entity.customer->firstName.value_or(QString()) + QLatin1Char(' ') + entity.customer->lastName.value_or(QString());
            c.phoneNumbers = entity.customer->phoneNumbers;
            if (entity.customer->balance) c.balance = entity.customer->balance->toDouble();
            d.customer = c;
        }
        // Cashbox and shop are taken from the rewrite without such a test, so the order moves to
        // the place where it is being rewritten.
        d.cashboxName = rw.cashboxName;
        d.cashboxId = rw.cashboxId;
        d.cashboxHistoryId = rw.cashboxHistoryId;
        d.shopId = rw.shopId;
        d.shop = OrderShopRecord{rw.shopId, rw.shopName};
        if (entity.totalPrice) d.totalPrice = entity.totalPrice->toDouble();
        if (entity.discountValue) d.discountValue = entity.discountValue->toDouble();
        if (entity.discountUnit) d.discountUnit = entity.discountUnit;
        d.hasDiscount = n0(entity.discountValue) > 0;
        d.totalProductsMeasurementValue = products;
        d.totalSetsMeasurementValue = sets;
        d.totalServicesMeasurementValue = services;
        d.totalReturnedMeasurementValue = returned;
        if (entity.comment) d.comment = entity.comment;
        QList<OrderItemRecord> items;
        for (const auto& line : rw.lines) items.push_back(toOrderItemRecord(line, entityType, reusable, user, userId, newId));
        d.orderItems = items;
        out.orderDetail = d;
    }
    if (entityType == kOrderTypeReturn) {
        // Turning a sale into a return needs a new id so that it does not overwrite the sale,
        // while rewriting an existing return keeps its id. The test reads the stored order because
        // the type in the copy has already been changed.
        if (stored.orderType != kOrderTypeReturn) out.id = newId();
        // A parent already recorded is kept, so repeated rewrites go on pointing at the same sale.
        out.parentId = stored.parentId ? stored.parentId : entity.orderId;
        out.debt = OrderDebtRecord{};
    }
    return out;
}

// ---------------------------------------------------------------- returns

OrderSnapshot buildReturnOrder(const ReturnOrderRequest& r, const NewId& newId) {
    double total = 0, returned = 0;
    QList<OrderItemRecord> lines;
    for (const auto& sold : r.soldLines) {
        const std::optional<QString> productId = sold.product ? sold.product->id : std::nullopt;
        const auto codes = productId ? r.labels.find(*productId) : r.labels.end();
        // A product with an empty code list is handled like one without codes and goes back in
        // full.
        const bool byCodes = codes != r.labels.end() && !codes->isEmpty();
        OrderItemRecord line;
        line.id = newId();
        line.productId = productId;
        line.productTypeId = sold.product ? sold.product->productTypeId : std::nullopt;
        if (byCodes) {
            line.returnedMeasurementValue = double(codes->size());
            // A sold quantity of 0 divides like a missing one.
            const double soldQuantity = sold.measurementValue && *sold.measurementValue != 0 ? *sold.measurementValue : 1.0;
            // Each code stands for one piece. If 3 were sold for 300 and 2 codes were scanned, the
            // total is -(300 / 3) * 2 = -200.
            line.totalPrice = -(valueOrZero(sold.totalPrice) / soldQuantity) * double(codes->size());
        } else {
            line.returnedMeasurementValue = sold.measurementValue;
            // Without codes the whole sold quantity is returned, so the sold total just changes
            // its sign.
            line.totalPrice = -valueOrZero(sold.totalPrice);
        }
        // Nothing is sold on this line. The 0 also keeps it out of the base of a receipt discount,
        // which multiplies price by this quantity.
        line.measurementValue = 0.0;
        line.price = sold.price;
        line.discountUnit = sold.discountUnit;
        line.discountPercent = sold.discountPercent;
        line.discountValue = sold.discountValue;
        line.usedWholesalePrice = sold.usedWholesalePrice;
        line.freePrice = sold.freePrice;
        OrderSellersRecord seller;
        // Just the first seller is carried over, with the entry id it had on the sale. A line
        // without sellers still gets one entry with an empty person, so the list is never empty.
        if (sold.sellers && !sold.sellers->isEmpty()) {
            const auto& first = sold.sellers->front();
            seller.id = first.id;
            seller.sellerId = first.sellerId;
            OrderSellerRecord person;
            if (first.seller) {
                person.name = first.seller->name;
                person.firstName = first.seller->firstName;
                person.lastName = first.seller->lastName;
            }
            seller.seller = person;
        } else {
            seller.seller = OrderSellerRecord{};
        }
        line.sellers = QList<OrderSellersRecord>{seller};
        if (codes != r.labels.end()) line.markingCodes = *codes;
        if (sold.product) {
            const auto& p = *sold.product;
            OrderProductRecord copy;
            copy.id = p.id;
            copy.name = p.name;
            copy.baseName = p.baseName;
            copy.barcode = p.barcode;
            copy.sku = p.sku;
            copy.mainImage = p.mainImageUrl;
            if (p.measurementUnit) {
                OrderMeasurementUnitRecord unit;
                unit.name = p.measurementUnit->name;
                unit.shortName = p.measurementUnit->shortName;
                unit.precision = p.measurementUnit->precision;
                copy.measurementUnit = unit;
            }
            copy.freePrice = p.freePrice;
            copy.isMarked = p.isMarked;
            if (p.customFields) {
                QList<OrderCustomFieldRecord> fields;
                for (const auto& f : *p.customFields) fields.push_back({f.customFieldName, f.customFieldSystemName, std::nullopt, f.customFieldValue, std::nullopt});
                copy.customFields = fields;
            }
            line.product = copy;
        }
        // The line totals are normally negative, which makes the order total the amount owed to
        // the customer with a minus sign.
        total += valueOrZero(line.totalPrice);
        returned += valueOrZero(line.returnedMeasurementValue);
        lines.push_back(line);
    }

    OrderSnapshot out;
    out.id = r.id;
    out.createdOffline = false;
    out.localRevision = 0;
    out.parentId = r.parentId;
    // The return carries the number of the sale it came from; its own id and the parent id tell
    // the two apart.
    out.orderNumber = r.parentNumber;
    out.orderType = kOrderTypeReturn;
    out.createdAt = r.times.shopTime;
    out.createdAtUtc = r.times.utcTime;
    out.isPaid = false;
    OrderDetailRecord d;
    d.orderId = r.id;
    d.userId = r.userId;
    OrderUserRecord user;
    user.id = r.userId;
    user.firstName = r.userFirstName;
    user.lastName = r.userLastName;
    user.name = joinedName(r.userFirstName, r.userLastName);
    d.user = user;
    d.cashboxId = r.cashboxId;
    d.cashboxHistoryId = r.cashboxHistoryId;
    d.customerId = r.customerId;
    d.customer = r.customer;
    d.shopId = r.shopId;
    d.shop = OrderShopRecord{r.shopId, r.shopName.value_or(QString())};
    d.totalPrice = total;
    d.totalReturnedMeasurementValue = returned;
    d.orderItems = lines;
    out.orderDetail = d;
    return out;
}

// Reads back the lines with a returned quantity above 0 and skips sold lines, so an exchange
// yields just its returned part. After a quantity change, the type, product free price, discount
// value and marking codes are left empty.
QList<OrderItemEntity> returnLinesOf(const OrderSnapshot& order, bool afterQuantityChange) {
    QList<OrderItemEntity> out;
    if (!order.orderDetail || !order.orderDetail->orderItems) return out;
    const auto whole = [](const std::optional<double>& v) -> std::optional<double> {
        if (!v) return std::nullopt;
        return v;  // doubles keep whole values whole
    };
    for (const auto& line : *order.orderDetail->orderItems) {
        if (valueOrZero(line.returnedMeasurementValue) <= 0) continue;
        OrderItemEntity e;
        e.id = line.id;
        e.productId = line.productId;
        // The stored total is negative for returned goods, while the entity carries the plain
        // amount.
        e.totalPrice = std::abs(valueOrZero(line.totalPrice));
        e.price = line.price;
        e.discountUnit = line.discountUnit;
        e.discountPercent = whole(line.discountPercent);
        e.measurementValue = whole(line.measurementValue);
        e.returnedMeasurementValue = whole(line.returnedMeasurementValue);
        e.usedWholesalePrice = line.usedWholesalePrice;
        e.freePrice = line.freePrice;
        if (line.sellers && !line.sellers->isEmpty()) {
            const auto& f = line.sellers->front();
            SellersEntity s;
            s.id = f.id;
            s.sellerId = f.sellerId;
            SellerEntity person;
            if (f.seller) {
                person.name = f.seller->name;
                person.firstName = f.seller->firstName;
                person.lastName = f.seller->lastName;
            }
            s.seller = person;
            e.sellers = QList<SellersEntity>{s};
        }
        if (line.product) {
            const auto& p = *line.product;
            ProductEntity product;
            product.id = p.id;
            product.name = p.name;
            product.baseName = p.baseName;
            product.barcode = p.barcode;
            product.sku = p.sku;
            product.brandName = p.brandName;
            product.amount = p.amount;
            product.giftCardId = p.giftCardId;
            product.giftCardUseType = p.giftCardUseType;
            if (p.customFields) {
                QList<CustomFieldEntity> fields;
                for (const auto& f : *p.customFields) fields.push_back({f.customFieldName, f.customFieldSystemName, std::nullopt, f.customFieldValue});
                product.customFields = fields;
            }
            if (p.measurementUnit) {
                const auto& u = *p.measurementUnit;
                product.measurementUnit = MeasurementUnitEntity{u.id, u.name, u.companyId, u.shortName, u.precision, u.isDefault};
            }
            if (!afterQuantityChange) {
                product.productTypeId = p.productTypeId;
                product.freePrice = p.freePrice;
            }
            e.product = product;
        }
        if (!afterQuantityChange) {
            e.productTypeId = line.productTypeId;
            e.discountValue = line.discountValue;
            e.markingCodes = line.markingCodes;
        }
        out.push_back(e);
    }
    return out;
}

double returnedDebtAmountOfOrder(const OrderSnapshot& order) {
    if (!order.orderDetail) return 0;
    const auto& d = *order.orderDetail;
    const double total = valueOrZero(d.totalPrice);
    // A negative total means money is owed to the customer; otherwise there is nothing to give
    // back.
    if (total >= 0) return 0;
    double covered = std::abs(valueOrZero(d.withCashback));
    for (const auto& payment : d.orderPayments.value_or(QList<OrderPaymentRecord>{})) {
        // A payment counts with what was paid less what was returned, both without their signs.
        // For a total of -500 with one payment of -200 and no cashback, 200 is covered and 300 is
        // left before rounding.
        covered += std::abs(valueOrZero(payment.paidAmount)) - std::abs(valueOrZero(payment.returnedAmount));
    }
    const double rest = roundUp(std::abs(total) - covered);
    // If more was covered than owed, the rest is negative and counts as 0.
    return rest > 0 ? rest : 0;
}

}  // namespace tovix::sale
