#pragma once

// What the order card and the order line row show, worked out from the entities.

#include "core/shared_ui/status/outbound_status.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/order_item_entity.h"
#include "shared/domain/models/orders_stats_entity.h"

#include <QColor>
#include <QStringList>

namespace tovix {

// The company's retail currency from the settings ("UZS" without settings).
QString orderRetailCurrency();

struct OrderCardFigures {
    double totalQuantity = 0;  // products + services + sets
    double returnedQuantity = 0;
    double loyaltyMovement = 0;  // income - outcome
    double totalPrice = 0;
    bool hasDiscount = false;
    QString shopName;
    bool hasCustomerFirstName = false;
};
OrderCardFigures orderCardFigures(const OrderEntity& order);

// The unit the order's goods are counted in: the short name every line's unit shares ("кг" for a
// weighed sale), else "SHARED_UNITS_SHORT".
QString orderGoodsUnit(const OrderEntity& order);
// The goods of an order per unit, from its lines (a return's counted out); empty without lines.
QList<UnitQuantityEntity> orderGoodsQuantities(const OrderEntity& order);
// The goods of an order in their units, as a list row shows them: "1.25 кг", a return's quantity
// counted out ("-1 шт"), and a sum per unit where the lines have several ("2 шт + 1.25 кг").
QString orderGoodsQuantityText(const OrderEntity& order);
// Quantities in their units joined as a row shows them ("1 шт + 1.25 кг"); no unit is pieces.
QString unitQuantitiesText(const QList<UnitQuantityEntity>& amounts);
// The short name goods of no unit are shown with.
QString piecesUnit();

// Yellow for "expired", blue for "active", green otherwise.
QColor parkStatusColor(const std::optional<QString>& parkStatus);
// The caption key of the card's status strip.
QString outboundCaptionKey(OutboundEntityStatus status);
// "+ " or "- " and the absolute movement in the currency.
QString loyaltyMovementText(double movement, const QString& currency);

// The line's discount percent rounded half away from zero; 0 for what is not a finite number.
int lineDiscountPercent(const std::optional<double>& discountPercent);
// The amount a row shows: the sale price on a returned row that has one (signed like the
// total), else the unit amount (the total over the sold quantity; on a line that sold nothing,
// over the returned one), times the row's quantity on a row that is not returned.
double lineAmount(const OrderItemEntity& item, bool returned, double quantity);
// The struck-through full price: price times the base quantity.
double lineFullPrice(const OrderItemEntity& item, bool returned);
// Red for a discount of 1 % or more, else orange for a free price, violet for a wholesale
// price, blue otherwise.
QColor lineAmountColor(const OrderItemEntity& item, int discountPercent);
// Grey, or orange / violet by the same free-price and wholesale rule.
QColor lineFullPriceColor(const OrderItemEntity& item);
// The marking codes a row lists: all on a return order; those already taken back on a row
// with a negative quantity; those still sold otherwise.
QStringList listedMarkingCodes(const OrderItemEntity& item, const QString& orderType, double quantity);

}  // namespace tovix
