/*
 * Turns order entities into the figures, texts and colours that an order card or an order line row
 * shows. The functions keep no state of their own: they read the entity, and for some texts the
 * translator or the stored settings. Absent amounts count as zero. The unit functions name a
 * line's unit in the same way, by its trimmed short name or else pieces, so the single unit of an
 * order and its quantities per unit agree.
 */
#include "shared/presentation/widgets/orders/order_card_logic.h"

#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"

#include <algorithm>
#include <cmath>

namespace tovix {

QString orderRetailCurrency() {
    auto& container = di::Container::instance();
    // The registration is asked before the instance, and the instance is tested too, so a
    // container without settings falls through to the default currency.
    if (container.isRegistered<LocalStorage>()) {
        if (auto storage = container.get<LocalStorage>()) return storage->retailCurrency();
    }
    return QStringLiteral("UZS");
}

OrderCardFigures orderCardFigures(const OrderEntity& order) {
    OrderCardFigures f;
    if (!order.orderDetail) return f;
    const OrderDetailEntity& d = *order.orderDetail;
    f.totalQuantity = d.totalProductsMeasurementValue.value_or(0) + d.totalServicesMeasurementValue.value_or(0) +
                      d.totalSetsMeasurementValue.value_or(0);
    f.returnedQuantity = d.totalReturnedMeasurementValue.value_or(0);
    // The order's own returned total wins. The lines are summed just when that total is absent or
    // zero, so one return is not counted twice: no total and lines with 1 and 2 returned give 3.
    if (f.returnedQuantity == 0 && d.orderItems) {
        for (const auto& line : *d.orderItems) f.returnedQuantity += line.returnedMeasurementValue.value_or(0);
    }
    // A return sells nothing: its quantity is what came back, counted out.
    if (order.orderType == QStringLiteral("RETURN")) {
        // Subtract first, then zero: a return with nothing sold and 3 brought back becomes a total
        // of -3 with 0 returned, and the card shows no separate returned figure for it.
        f.totalQuantity -= f.returnedQuantity;
        f.returnedQuantity = 0;
    }
    // Signed: 50 earned and 200 spent give -150.
    f.loyaltyMovement = d.loyaltyBalanceIncome.value_or(0) - d.loyaltyBalanceOutcome.value_or(0);
    f.totalPrice = d.totalPrice.value_or(0);
    f.hasDiscount = d.hasDiscount.value_or(false);
    f.shopName = d.shop ? d.shop->name.value_or(QString()) : QString();
    f.hasCustomerFirstName = d.customer && d.customer->firstName.has_value();
    return f;
}

QString piecesUnit() { return tovix::tr(QStringLiteral("SHARED_UNITS_SHORT")); }

namespace {

// A line's unit, or none when the line names none.
std::optional<MeasurementUnitEntity> unitOf(const OrderItemEntity& line) {
    if (!line.product || !line.product->measurementUnit) return std::nullopt;
    const auto& unit = *line.product->measurementUnit;
    // A blank short name counts as no unit. Callers rely on this and read shortName without
    // testing it again.
    if (!unit.shortName || unit.shortName->trimmed().isEmpty()) return std::nullopt;
    return unit;
}

}  // namespace

QString orderGoodsUnit(const OrderEntity& order) {
    std::optional<QString> shared;
    if (order.orderDetail && order.orderDetail->orderItems) {
        for (const auto& line : *order.orderDetail->orderItems) {
            const auto unit = unitOf(line);
            const QString name = unit ? unit->shortName->trimmed() : piecesUnit();
            // The first differing name settles it. A line without a unit takes part as pieces, so
            // one line in "кг" and one without a unit give pieces.
            if (shared && *shared != name) return piecesUnit();
            shared = name;
        }
    }
    // An order without detail or lines never sets a name and is counted in pieces.
    return shared.value_or(piecesUnit());
}

QString unitQuantitiesText(const QList<UnitQuantityEntity>& amounts) {
    QStringList parts;
    for (const auto& a : amounts) parts << formatMeasure(a.quantity, a.precision) + QLatin1Char(' ') + (a.unit.isEmpty() ? piecesUnit() : a.unit);
    return parts.join(QStringLiteral(" + "));
}

QList<UnitQuantityEntity> orderGoodsQuantities(const OrderEntity& order) {
    const bool isReturn = order.orderType == QStringLiteral("RETURN");
    QList<UnitQuantityEntity> amounts;
    if (order.orderDetail && order.orderDetail->orderItems) {
        for (const auto& line : *order.orderDetail->orderItems) {
            const auto unit = unitOf(line);
            const QString name = unit ? unit->shortName->trimmed() : piecesUnit();
            // A return's line counts by what came back, negated: 2 returned give -2, whatever the
            // line's sold quantity says.
            const double quantity = isReturn ? -line.returnedMeasurementValue.value_or(0) : line.measurementValue.value_or(0);
            // Units are matched by shown name and keep the order of their first line. Lines of
            // 1.25 and 0.5 in "кг" become one entry of 1.75, with the precision of the first of
            // them.
            auto it = std::find_if(amounts.begin(), amounts.end(), [&](const UnitQuantityEntity& a) { return a.unit == name; });
            if (it == amounts.end()) {
                amounts.push_back(UnitQuantityEntity{name, unit ? unit->precision : std::nullopt, quantity});
            } else {
                it->quantity += quantity;
            }
        }
    }
    return amounts;
}

QString orderGoodsQuantityText(const OrderEntity& order) {
    const QList<UnitQuantityEntity> amounts = orderGoodsQuantities(order);
    // Without its lines the order's own totals: a count in pieces.
    if (amounts.isEmpty()) return formatNumber(orderCardFigures(order).totalQuantity) + QLatin1Char(' ') + piecesUnit();
    return unitQuantitiesText(amounts);
}

QColor parkStatusColor(const std::optional<QString>& parkStatus) {
    if (parkStatus == QStringLiteral("expired")) return QColor(0xF2, 0xC9, 0x4C);
    if (parkStatus == QStringLiteral("active")) return QColor(0x1F, 0x78, 0xFF);
    return QColor(0x6F, 0xCF, 0x97);
}

QString outboundCaptionKey(OutboundEntityStatus status) {
    // Not queued has no strip; its caption is never shown.
    switch (syncGroupOf(status).value_or(OutboundSyncGroup::notSynced)) {
    case OutboundSyncGroup::synced: return QStringLiteral("SYNCHRONIZED");
    case OutboundSyncGroup::syncError: return QStringLiteral("SYNCHRONIZED_WITH_ERROR");
    case OutboundSyncGroup::notSynced: return QStringLiteral("NOT_SYNCHRONIZED");
    }
    return QStringLiteral("NOT_SYNCHRONIZED");
}

QString loyaltyMovementText(double movement, const QString& currency) {
    // The sign is written by hand, so the amount goes in without its own: -150 shows as "- " and
    // 150. Zero would take the minus; orderCardFace asks for this text only when the movement is
    // not zero.
    return (movement > 0 ? QStringLiteral("+ ") : QStringLiteral("- ")) + formatMoneyWithCurrency(std::abs(movement), currency);
}

int lineDiscountPercent(const std::optional<double>& discountPercent) {
    const double v = discountPercent.value_or(0);
    // Tested before the cast, because converting a NaN or a double beyond the int range is
    // undefined. The bound of 1e9 fits an int.
    if (!std::isfinite(v) || std::abs(v) > 1e9) return 0;
    return int(std::round(v));  // std::round takes halves away from zero
}

namespace {
double baseQuantity(const OrderItemEntity& item, bool returned) {
    return returned ? item.returnedMeasurementValue.value_or(0) : item.measurementValue.value_or(0);
}
}  // namespace

double lineAmount(const OrderItemEntity& item, bool returned, double quantity) {
    const double total = item.totalPrice.value_or(0);
    // A returned row with a sale price shows the price of one piece, not multiplied by the
    // quantity, and takes its sign from the total: a total of -300 with a sale price of 100 gives
    // -100.
    if (returned && item.salePrice && *item.salePrice != 0 && total != 0) {
        return total < 0 ? -*item.salePrice : *item.salePrice;
    }
    // A returned part of a sold line is worth what a piece of it sold for; a return's own line
    // (nothing sold on it) counts by what it takes back.
    const double sold = item.measurementValue.value_or(0);
    const double base = returned && sold <= 0 ? item.returnedMeasurementValue.value_or(0) : sold;
    // A total of 400 over 4 sold is 100 a piece. A return's own line with 0 sold, 2 returned and a
    // total of -200 gives -100. With both quantities zero the divisor is 1 and the total stands.
    const double unit = total / (base == 0 ? 1 : base);
    return returned ? unit : unit * quantity;
}

double lineFullPrice(const OrderItemEntity& item, bool returned) {
    return item.price.value_or(0) * baseQuantity(item, returned);
}

namespace {
bool freePrice(const OrderItemEntity& item) { return item.product && item.product->freePrice.value_or(false); }
}  // namespace

QColor lineAmountColor(const OrderItemEntity& item, int discountPercent) {
    // The order of the tests is the precedence: a discounted line with a free price is red, not
    // orange.
    if (discountPercent >= 1) return QColor(0xEB, 0x57, 0x57);
    if (freePrice(item)) return QColor(0xFB, 0x92, 0x3C);
    if (item.usedWholesalePrice.value_or(false)) return QColor(0x8B, 0x5C, 0xF6);
    return QColor(0x49, 0x93, 0xDD);
}

QColor lineFullPriceColor(const OrderItemEntity& item) {
    if (freePrice(item)) return QColor(0xFB, 0x92, 0x3C);
    if (item.usedWholesalePrice.value_or(false)) return QColor(0x8B, 0x5C, 0xF6);
    return QColor(0xBD, 0xBD, 0xBD);
}

QStringList listedMarkingCodes(const OrderItemEntity& item, const QString& orderType, double quantity) {
    QStringList out;
    if (!item.markingCodes) return out;
    for (const QString& code : *item.markingCodes) {
        // Points into the item's own list, so it holds as long as the item does; it stays null for
        // a code without details.
        const MarkingCodeInfoEntity* info = nullptr;
        if (item.markingCodeInfos) {
            for (const auto& i : *item.markingCodeInfos) {
                if (i.markingCode == code) {
                    info = &i;
                    break;
                }
            }
        }
        const bool takenBack = info && info->returnedByOrderId && !info->returnedByOrderId->isEmpty();
        if (orderType == QStringLiteral("RETURN")) {
            out << code;
        } else if (quantity < 0) {
            // This branch and the next split the codes between the two rows of a partly returned
            // line. With codes A and B and B taken back, the negative row lists B and the sold row
            // lists A. A code without details counts as still sold.
            if (takenBack) out << code;
        } else if (!takenBack) {
            out << code;
        }
    }
    return out;
}

}  // namespace tovix
