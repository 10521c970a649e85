#pragma once

// What of a past order can still be returned: its lines' quantities read back from their
// totals, the quantities its paid returns took back, and the choice of lines to return.

#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "shared/domain/entities/order_entity.h"

#include <QMap>

namespace tovix::return_exchange {

using ItemSelection = QMap<QString, OrderItemEntity>;

// The price a unit of the line was sold at: the discount's amount, the price less the discount
// percent, or the price.
double unitValueOf(const OrderItemRecord& line);
// A stored quantity such as 0.30000000000000004 read back as total / unit value when the two
// differ by at most a millionth.
OrderItemRecord withCorrectedQuantity(const OrderItemRecord& line);

// The order's lines with their quantities corrected and their returned quantities raised to
// what the paid returns of the order took back. A product standing on several lines has its
// returned quantity spread over them in line order, each line taking at most its own quantity;
// a line keeps its own record when that is larger.
OrderSnapshot withReturnedQuantities(const OrderSnapshot& order, const QList<OrderSnapshot>& returns);

// The line's catalogue image, characteristics and (when the line has none) marking flag; a
// product gone from the catalogue leaves the line without image and characteristics.
OrderItemRecord withCatalogueData(const OrderItemRecord& line, const std::optional<ProductSnapshot>& product);
// Only the characteristics, from the catalogue or none.
OrderItemRecord withCatalogueCustomFields(const OrderItemRecord& line, const std::optional<ProductSnapshot>& product);

double remainingOf(const OrderItemEntity& line);
// The lines with something left to return.
int returnableItemCount(const OrderEntity& order);
// The line with quantity q, priced pro rata from its total.
OrderItemEntity chooseLine(const OrderItemEntity& line, double quantity);
// Every returnable line with its whole remaining quantity, by line id.
ItemSelection returnableSelection(const OrderEntity& order);
// The chosen lines in the order's line order.
QList<OrderItemEntity> chosenInLineOrder(const OrderEntity& order, const ItemSelection& selection);

}  // namespace tovix::return_exchange
