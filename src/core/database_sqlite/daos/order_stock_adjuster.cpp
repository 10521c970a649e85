#include "core/database_sqlite/daos/order_stock_adjuster.h"

#include "core/database_sqlite/session.h"

namespace tovix {

std::optional<OrderStockAdjuster::Product> CatalogueTableStockAdjuster::product(sql::Session& s, const QString& productId) {
    auto stmt = s.prepare("SELECT \"product_type_id\" FROM \"products\" WHERE \"id\" = ?");
    stmt->bind(1, productId);
    if (!stmt->step()) return std::nullopt;
    Product p;
    if (!stmt->isNull(0)) p.productTypeId = stmt->text(0);
    return p;
}

QList<OrderKitComponent> CatalogueTableStockAdjuster::kitComponents(sql::Session& s, const QString& kitId) {
    auto stmt = s.prepare("SELECT \"product_id\", \"measurement_value\" FROM \"product_set_products\" WHERE \"kit_id\" = ? ORDER BY rowid");
    stmt->bind(1, kitId);
    QList<OrderKitComponent> out;
    while (stmt->step()) {
        OrderKitComponent c;
        if (!stmt->isNull(0)) c.productId = stmt->text(0);
        if (!stmt->isNull(1)) c.measurementValue = stmt->real(1);
        out.push_back(c);
    }
    return out;
}

void CatalogueTableStockAdjuster::moveStock(sql::Session& s, const QString& productId, const std::optional<QString>& shopId, double activeDelta,
                                            double inactiveDelta) {
    if (activeDelta == 0 && inactiveDelta == 0) return;
    auto stmt = s.prepare(
        "UPDATE \"product_shop_stocks\" SET "
        "\"total_active_measurement_value\" = coalesce(\"total_active_measurement_value\", 0) + ?1, "
        "\"total_inactive_measurement_value\" = CASE WHEN ?2 = 0 THEN \"total_inactive_measurement_value\" "
        "ELSE coalesce(\"total_inactive_measurement_value\", 0) + ?2 END "
        "WHERE \"product_id\" = ?3 AND \"shop_id\" IS ?4");
    stmt->bind(1, activeDelta);
    stmt->bind(2, inactiveDelta);
    stmt->bind(3, productId);
    stmt->bind(4, shopId);
    if (stmt->run() > 0) s.noteWrite("product_shop_stocks");
}

}  // namespace tovix
