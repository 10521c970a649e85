#pragma once

// What each of this till's paid orders takes from (or, a return, gives back to) a product's stock
// in a shop, kept until the server is known to count the order: a server page read before then
// still shows the stock without it, and the held quantity goes back over that page. No foreign
// key: a hold may outlive its order and its product.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ProductStockHoldTableData {
    QString orderId;
    QString productId;
    QString shopId;
    double activeDelta = 0;  // added to the shop's active quantity
    qint64 heldAtMs = 0;
    bool operator==(const ProductStockHoldTableData&) const = default;
};
TOVIX_VALUE(ProductStockHoldTableData, orderId, productId, shopId, activeDelta, heldAtMs)

struct ProductStockHoldTable : sql::Table<ProductStockHoldTable, ProductStockHoldTableData> {
    static constexpr const char* kName = "product_stock_holds";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(),
        sql::col<&Row::productId>("product_id").primaryKey(),
        sql::col<&Row::shopId>("shop_id").primaryKey(),
        sql::col<&Row::activeDelta>("active_delta").withDefault("0"),
        sql::col<&Row::heldAtMs>("held_at_ms").withDefault("0"));
};
TOVIX_TABLE_EXTERN(ProductStockHoldTable);

}  // namespace tovix
