/*
 * Reads product types and kit components straight from the catalogue tables with prepared selects
 * on the caller's session, and hands quantity changes to shop_stock::move. It opens no transaction
 * of its own.
 */
#include "core/database_sqlite/daos/order_stock_adjuster.h"

#include "core/database_sqlite/daos/shop_stock.h"
#include "core/database_sqlite/session.h"

namespace tovix {

std::optional<OrderStockAdjuster::Product> CatalogueTableStockAdjuster::product(sql::Session& s, const QString& productId) {
    auto stmt = s.prepare("SELECT \"product_type_id\" FROM \"products\" WHERE \"id\" = ?");
    stmt->bind(1, productId);
    // No row gives nullopt, while a stored product with a NULL type gives a Product with an empty
    // productTypeId, so a caller can tell the two apart.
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
        // A NULL column leaves its optional empty, so an unset measurement isn't read as 0.
        if (!stmt->isNull(0)) c.productId = stmt->text(0);
        if (!stmt->isNull(1)) c.measurementValue = stmt->real(1);
        out.push_back(c);
    }
    return out;
}

void CatalogueTableStockAdjuster::moveStock(sql::Session& s, const QString& productId, const std::optional<QString>& shopId, double activeDelta,
                                            double inactiveDelta) {
    shop_stock::move(s, productId, shopId, {activeDelta, inactiveDelta});
}

}  // namespace tovix
