#pragma once

// Past orders shown for return or take-over carry their lines' products as sold; these read
// the products' current catalogue cards (all lines in one read) and refresh each line from its
// card, or from none when the product left the catalogue.

#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"

#include <QCoroTask>

#include <functional>

namespace tovix {
class ProductDao;
}

namespace tovix::return_exchange {

using LineRefresh = std::function<OrderItemRecord(const OrderItemRecord&, const std::optional<ProductSnapshot>&)>;

QCoro::Task<OrderSnapshot> withCatalogueLines(ProductDao& products, OrderSnapshot order, LineRefresh refresh);

}  // namespace tovix::return_exchange
