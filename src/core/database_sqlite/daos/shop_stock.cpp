/*
 * Moves a product's stock figures in one shop, either on a row in memory (`moved`) or on the
 * stored row (`move`). Both add the same amounts in the same order, and `move` uses `moved` to
 * fill a row it has to create. A change is then noted for the stock table and the product table.
 */
#include "core/database_sqlite/daos/shop_stock.h"

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tables/product_tables.h"

namespace tovix::shop_stock {

ProductShopStockTableData moved(const ProductShopStockTableData& row, Move move) {
    ProductShopStockTableData out = row;
    if (move.none()) return out;
    out.totalActiveMeasurementValue = row.totalActiveMeasurementValue.value_or(0.0) + move.active;
    if (move.inactive != 0) out.totalInactiveMeasurementValue = row.totalInactiveMeasurementValue.value_or(0.0) + move.inactive;
    // The total moves from its own stored value and is not summed anew. Parking 3 of 10 is {-3,
    // 3}: active 7, inactive 3, total still 10.
    out.totalMeasurementValue = row.totalMeasurementValue.value_or(0.0) + (move.active + move.inactive);
    return out;
}

bool move(sql::Session& s, const QString& productId, const std::optional<QString>& shopId, Move move, Missing missing) {
    // A zero move creates no row, even with Missing::create, and wakes no watcher.
    if (move.none()) return false;
    // The same arithmetic as `moved`, so a row moved here and one moved in memory agree bit for bit.
    auto update = s.prepare(
        "UPDATE \"product_shop_stocks\" SET "
        "\"total_active_measurement_value\" = coalesce(\"total_active_measurement_value\", 0.0) + ?1, "
        "\"total_inactive_measurement_value\" = CASE WHEN ?2 = 0 THEN \"total_inactive_measurement_value\" "
        "ELSE coalesce(\"total_inactive_measurement_value\", 0.0) + ?2 END, "
        "\"total_measurement_value\" = coalesce(\"total_measurement_value\", 0.0) + (?1 + ?2) "
        "WHERE \"product_id\" = ?3 AND \"shop_id\" IS ?4");
    update->bind(1, move.active);
    update->bind(2, move.inactive);
    update->bind(3, productId);
    // Compared with IS in the statement, since `=` would never match a null shop.
    update->bind(4, shopId);
    bool changed = update->run() > 0;
    if (!changed && missing == Missing::create) {
        ProductShopStockTableData row;
        row.productId = productId;
        row.shopId = shopId;
        row.smallLeftMeasurementValue = 0.0;
        row.hasTrigger = false;
        // Starts from empty figures, so a sale of 2 gives active and total -2 and leaves inactive
        // missing.
        ProductShopStockTable::insert(s, moved(row, move));
        changed = true;
    }
    if (!changed) return false;
    // A product's own watchers read its stock with it.
    s.noteWrite(ProductShopStockTable::kName);
    s.noteWrite(ProductTable::kName);
    return true;
}

}  // namespace tovix::shop_stock
