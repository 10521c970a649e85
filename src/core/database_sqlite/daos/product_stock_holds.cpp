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

void applyOverServerPage(sql::Session& s, QList<ProductSnapshot>& page, const QSet<QString>& keepStored, qint64 askedAtMs) {
    // Few rows: the orders of this till the server has not been seen to count yet.
    auto stmt = s.prepare(
        "SELECT h.\"order_id\", h.\"product_id\", h.\"shop_id\", h.\"active_delta\", o.\"status\", o.\"completed_at_ms\" "
        "FROM \"product_stock_holds\" h LEFT JOIN \"outbound_operations\" o ON o.\"entity_id\" = h.\"order_id\" AND o.\"kind\" = 'orderCreate'");
    struct Held {
        QString orderId, productId, shopId;
        double delta;
        bool counted;
    };
    QList<Held> rows;
    while (stmt->step()) {
        const QString status = stmt->isNull(4) ? QString() : stmt->text(4);
        // No upload owed (none was queued, or it was dropped or cleared away): nothing to wait for.
        bool counted = status.isEmpty() || status == QLatin1String("cancelled");
        if (status == QLatin1String("succeeded")) counted = askedAtMs == 0 || (!stmt->isNull(5) && stmt->int64(5) < askedAtMs);
        rows.push_back({stmt->text(0), stmt->text(1), stmt->text(2), stmt->real(3), counted});
    }
    if (rows.isEmpty()) return;
    QSet<QString> ids;
    for (const auto& p : page) {
        if (!keepStored.contains(p.product.id)) ids.insert(p.product.id);
    }
    QHash<QString, QHash<QString, double>> held;  // product -> shop -> quantity
    QList<std::array<QString, 3>> counted;
    for (const auto& r : rows) {
        if (!ids.contains(r.productId)) continue;
        if (r.counted) counted.push_back({r.orderId, r.productId, r.shopId});
        else held[r.productId][r.shopId] += r.delta;
    }
    for (const auto& key : counted) {
        s.execute("DELETE FROM \"product_stock_holds\" WHERE \"order_id\" = ? AND \"product_id\" = ? AND \"shop_id\" = ?", key[0], key[1], key[2]);
    }
    if (!counted.isEmpty()) s.noteWrite(ProductStockHoldTable::kName);
    if (held.isEmpty()) return;
    for (auto& p : page) {
        const auto it = held.constFind(p.product.id);
        if (it == held.constEnd()) continue;  // only products off the kept list were held
        for (auto& stock : p.shopStocks) {
            const auto shop = it->constFind(stock.shopId.value_or(QString()));
            if (shop == it->constEnd()) continue;
            stock = shop_stock::moved(stock, {*shop, 0});
        }
    }
}

}  // namespace tovix::stock_holds
