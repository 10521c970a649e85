#pragma once

// What deleting or paying an order needs of the catalogue's stock: a product's type, a kit's
// components and moving a quantity in one shop. Calls run inside the caller's transaction and
// raise on failure, so a failed stock write rolls the deletion or payment back.

#include "core/database_sqlite/models/product_type_ids.h"
#include <QList>
#include <QString>

#include <optional>

namespace tovix {

namespace sql {
class Session;
}

struct OrderKitComponent {
    std::optional<QString> productId;
    std::optional<double> measurementValue;
};

class OrderStockAdjuster {
public:
    virtual ~OrderStockAdjuster() = default;
    // Whether the product is stored, and its type id.
    struct Product {
        std::optional<QString> productTypeId;
    };
    virtual std::optional<Product> product(sql::Session& s, const QString& productId) = 0;
    virtual QList<OrderKitComponent> kitComponents(sql::Session& s, const QString& kitId) = 0;
    // Adds `activeDelta` to the active and `inactiveDelta` to the inactive quantity of the
    // product's stock row for `shopId` (a null matching a null); no row, no change.
    virtual void moveStock(sql::Session& s, const QString& productId, const std::optional<QString>& shopId, double activeDelta,
                           double inactiveDelta) = 0;
};

// Straight over the catalogue tables (products, product_shop_stocks, product_set_products).
class CatalogueTableStockAdjuster final : public OrderStockAdjuster {
public:
    std::optional<Product> product(sql::Session& s, const QString& productId) override;
    QList<OrderKitComponent> kitComponents(sql::Session& s, const QString& kitId) override;
    void moveStock(sql::Session& s, const QString& productId, const std::optional<QString>& shopId, double activeDelta,
                   double inactiveDelta) override;
};

}  // namespace tovix
