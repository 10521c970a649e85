#pragma once

// Orders for the order-store tests: a full order whose every part survives a write and a
// read, and a database with the order DAO on a fresh file.

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "database_fixture.h"

namespace tovix::test {

// A line with sellers, marking codes and a full product copy (stocks, prices, promos, kit
// components, custom fields).
OrderItemRecord fullLine(const QString& id, const QString& productId, double quantity);
// An order with a detail, customer, user, shop, `lines` lines, two payments, both debts, debt
// payments, skip fields, promo codes and fiscal data: it reads back equal to itself.
OrderSnapshot fullOrder(const QString& id, int lines = 2);
// An order with a detail holding only the given lines.
OrderSnapshot simpleOrder(const QString& id, QList<OrderItemRecord> lines = {});
OrderItemRecord simpleLine(const QString& id, const QString& productId, double quantity, std::optional<double> returned = std::nullopt);

class OrderStoreTest : public DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;
    OrderDao& dao() { return *dao_; }
    void write(const QList<OrderSnapshot>& orders) { runTask(dao().addUpdateBulk(orders)); }
    std::optional<OrderSnapshot> read(const QString& id) { return runTask(dao().get(id)); }
    // The number of rows of `table` that belong to the order.
    qint64 rowsOf(const char* table, const QString& orderId);
    qint64 scalar(const std::string& text);
    void exec(const std::string& text);

    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<OrderDao> dao_;
};

}  // namespace tovix::test
