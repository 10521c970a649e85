#pragma once

// The stored order as the sale entity its controllers hold, and order lines as cart lines.

#include "core/database_sqlite/models/order_snapshot.h"
#include "features/sale/domain/entities/sale_entities.h"
#include "shared/domain/entities/order_item_entity.h"

#include <QHash>

#include <optional>

namespace tovix::sale {

// Available quantities by product id, copied into each line.
using AvailableQuantities = QHash<QString, Number>;

// Only lines with a quantity above 0 enter the cart; a second line of a product moves the
// first into duplicateItems. Throws std::invalid_argument for such a line without a product id.
SaleOrderEntity parseOrderResponse(const OrderSnapshot& order, const std::optional<AvailableQuantities>& available);

// Every line under its product id ("" without one), a later line replacing an earlier one in
// place. Throws std::invalid_argument for a line without a product.
SaleItems mapOrderItemToEntity(const QList<OrderItemEntity>& lines, const AvailableQuantities& available, bool isReturnItems = false);

}  // namespace tovix::sale
