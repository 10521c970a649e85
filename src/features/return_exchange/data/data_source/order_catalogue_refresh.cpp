/*
 * Refreshes an order's lines from the current catalogue. It gathers the distinct product ids,
 * reads their cards in one call, and maps each line through the caller's `refresh` with its card
 * or nullopt.
 */
#include "features/return_exchange/data/data_source/order_catalogue_refresh.h"

#include "core/database_sqlite/daos/product_dao.h"

#include <QHash>

namespace tovix::return_exchange {

namespace {
// An empty id stands for a line without a product or without a product id; such lines are left out
// of the read.
QString lineProductId(const OrderItemRecord& line) { return line.product ? line.product->id.value_or(QString()) : QString(); }
}  // namespace

QCoro::Task<OrderSnapshot> withCatalogueLines(ProductDao& products, OrderSnapshot order, LineRefresh refresh) {
    // An order without details or without a line list comes back unchanged.
    if (!order.orderDetail || !order.orderDetail->orderItems) co_return order;
    QStringList ids;
    for (const auto& line : *order.orderDetail->orderItems) {
        const QString id = lineProductId(line);
        if (!id.isEmpty() && !ids.contains(id)) ids.push_back(id);
    }
    QHash<QString, ProductSnapshot> cards;
    if (!ids.isEmpty()) {
        auto reading = products.getAll(ids);
        for (auto& p : co_await std::move(reading)) cards.insert(p.product.id, std::move(p));
    }
    co_return order.mapItems([&](const OrderItemRecord& line) {
        const auto it = cards.constFind(lineProductId(line));
        // `refresh` also runs for lines without a card, so it has to handle nullopt.
        return refresh(line, it == cards.constEnd() ? std::nullopt : std::optional<ProductSnapshot>(*it));
    });
}

}  // namespace tovix::return_exchange
