#include "core/database_sqlite/daos/product_stock_holds.h"

#include "core/database_sqlite/daos/shop_stock.h"
#include "core/database_sqlite/tables/product_stock_hold_table.h"

#include <QHash>
#include <QSet>

#include <array>

namespace tovix::stock_holds {

void hold(sql::Session& s, const QString& orderId, const QString& productId, const QString& shopId, double activeDelta, qint64 nowMs) {
    if (activeDelta == 0) return;
    s.execute("INSERT INTO \"product_stock_holds\" (\"order_id\", \"product_id\", \"shop_id\", \"active_delta\", \"held_at_ms\") "
              "VALUES (?, ?, ?, ?, ?) ON CONFLICT (\"order_id\", \"product_id\", \"shop_id\") DO UPDATE SET "
              "\"active_delta\" = \"active_delta\" + excluded.\"active_delta\"",
              orderId, productId, shopId, activeDelta, nowMs);
    s.noteWrite(ProductStockHoldTable::kName);
}

const std::string& parkedGoodsQuery() {
    // From the few parked orders to their lines (CROSS JOIN keeps that order): left to itself the
    // planner walked every line of the sales history in product order, a lookup of its order
    // each, hundreds of milliseconds at a shop's size, and a page is written in slices of a few
    // milliseconds that each ran it. A park of this till is written unpaid; an order without the
    // mark came from the server, which counts its goods already.
    static const std::string query =
        "SELECT i.\"product_id\", o.\"shop_id\", total(i.\"measurement_value\") FROM \"orders\" o CROSS JOIN \"order_items\" i ON i.\"order_id\" = o.\"id\" "
        "WHERE o.\"future_time\" > '' AND o.\"is_paid\" = 0 AND coalesce(o.\"deleted\", 0) = 0 GROUP BY 1, 2";
    return query;
}

void serverCopyRegistered(sql::Session& s, const OrderSnapshot& copy, qint64 nowMs) {
    const QString orderId = copy.id.value_or(QString());
    auto stored = s.prepare("SELECT coalesce(\"is_paid\", 0), coalesce(\"shop_id\", '') FROM \"orders\" WHERE \"id\" = ? AND coalesce(\"deleted\", 0) = 0");
    stored->bind(1, orderId);
    if (!stored->step()) return;
    const bool paid = stored->int64(0) != 0;
    const QString shopId = stored->text(1);
    // As the server counts the copy it was sent: each line takes what it sells and gives back what
    // it returns.
    QHash<QString, double> held;  // product -> what goes back over a page
    const auto copied = copy.orderDetail ? copy.orderDetail->orderItems.value_or(QList<OrderItemRecord>()) : QList<OrderItemRecord>();
    for (const auto& line : copied) {
        if (!line.productId || line.productId->isEmpty()) continue;
        held[*line.productId] += line.measurementValue.value_or(0) - line.returnedMeasurementValue.value_or(0);
    }
    if (!paid) {
        s.execute("DELETE FROM \"product_stock_holds\" WHERE \"order_id\" = ?", orderId);
    } else {
        // Paid meanwhile: its hold takes the paid lines off every page that lacks the paid upload,
        // and the copy, which that upload replaces on the server, has them off already.
        auto lines = s.prepare("SELECT \"product_id\", total(coalesce(\"measurement_value\", 0) - coalesce(\"returned_measurement_value\", 0)) "
                               "FROM \"order_items\" WHERE \"order_id\" = ? AND \"product_id\" IS NOT NULL GROUP BY 1");
        lines->bind(1, orderId);
        while (lines->step()) held[lines->text(0)] -= lines->real(1);
        for (auto it = held.constBegin(); it != held.constEnd(); ++it) {
            s.execute("DELETE FROM \"product_stock_holds\" WHERE \"order_id\" = ? AND \"product_id\" = ? AND \"shop_id\" = ?", orderId, it.key(),
                      shopId);
        }
    }
    for (auto it = held.constBegin(); it != held.constEnd(); ++it) hold(s, orderId, it.key(), shopId, it.value(), nowMs);
    s.noteWrite(ProductStockHoldTable::kName);
}

void serverCopyWithdrawn(sql::Session& s, const QString& orderId) {
    s.execute("DELETE FROM \"product_stock_holds\" WHERE \"order_id\" = ? AND NOT EXISTS (SELECT 1 FROM \"orders\" o WHERE o.\"id\" = ? AND "
              "coalesce(o.\"is_paid\", 0) = 1)",
              orderId, orderId);
    s.noteWrite(ProductStockHoldTable::kName);
}

void applyOverServerPage(sql::Session& s, QList<ProductSnapshot>& page, const QSet<QString>& keepStored, qint64 askedAtMs) {
    QSet<QString> ids;
    for (const auto& p : page) {
        if (!keepStored.contains(p.product.id)) ids.insert(p.product.id);
    }
    if (ids.isEmpty()) return;
    QHash<QString, QHash<QString, shop_stock::Move>> held;  // product -> shop -> what goes back over the page

    // Few rows: the orders of this till the server has not been seen to count yet.
    auto stmt = s.prepare(
        "SELECT h.\"order_id\", h.\"product_id\", h.\"shop_id\", h.\"active_delta\", o.\"status\", o.\"completed_at_ms\", "
        "EXISTS (SELECT 1 FROM \"orders\" u WHERE u.\"id\" = h.\"order_id\" AND u.\"is_paid\" = 0 AND coalesce(u.\"deleted\", 0) = 0) "
        "FROM \"product_stock_holds\" h LEFT JOIN \"outbound_operations\" o ON o.\"entity_id\" = h.\"order_id\" AND o.\"kind\" = 'orderCreate'");
    QList<std::array<QString, 3>> counted;
    while (stmt->step()) {
        const QString productId = stmt->text(1);
        if (!ids.contains(productId)) continue;
        const QString status = stmt->isNull(4) ? QString() : stmt->text(4);
        // No upload owed (none was queued, or it was dropped or cleared away): nothing to wait for;
        // but an unpaid order's hold is what the server's copy of it takes, for as long as it stays.
        // An order without the paid mark came from the server (a sign-out wiped this till's own
        // copy), which counts it.
        bool isCounted = (status.isEmpty() || status == QLatin1String("cancelled")) && stmt->int64(6) == 0;
        if (status == QLatin1String("succeeded")) isCounted = askedAtMs == 0 || (!stmt->isNull(5) && stmt->int64(5) < askedAtMs);
        if (isCounted) counted.push_back({stmt->text(0), productId, stmt->text(2)});
        else held[productId][stmt->text(2)].active += stmt->real(3);
    }
    for (const auto& key : counted) {
        s.execute("DELETE FROM \"product_stock_holds\" WHERE \"order_id\" = ? AND \"product_id\" = ? AND \"shop_id\" = ?", key[0], key[1], key[2]);
    }
    if (!counted.isEmpty()) s.noteWrite(ProductStockHoldTable::kName);

    // A park stays on this till: the server has its goods on hand until the order is paid (then
    // the sale's hold above takes over) or deleted, so what the unpaid parked orders hold goes
    // from on hand to held again over every page.
    auto parks = s.prepare(parkedGoodsQuery());
    while (parks->step()) {
        const QString productId = parks->isNull(0) ? QString() : parks->text(0);
        if (!ids.contains(productId)) continue;
        const double quantity = parks->real(2);
        auto& move = held[productId][parks->isNull(1) ? QString() : parks->text(1)];
        move.active -= quantity;
        move.inactive += quantity;
    }

    if (held.isEmpty()) return;
    for (auto& p : page) {
        const auto it = held.constFind(p.product.id);
        if (it == held.constEnd()) continue;  // only products off the kept list were held
        for (auto& stock : p.shopStocks) {
            const auto shop = it->constFind(stock.shopId.value_or(QString()));
            if (shop == it->constEnd()) continue;
            stock = shop_stock::moved(stock, *shop);
        }
    }
}

}  // namespace tovix::stock_holds
