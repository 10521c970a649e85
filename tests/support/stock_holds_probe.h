#pragma once

// What an order holds over the server's stock pages, all its products together, read from the
// store as the stock screens add it up.

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "coro_test.h"

namespace tovix::test {

inline double stockHeldFor(TovixSqliteDatabase& db, const QString& orderId) {
    return runTask(db.run([orderId](sql::Session& s) {
        auto stmt = s.prepare("SELECT total(active_delta) FROM product_stock_holds WHERE order_id = ?");
        stmt->bind(1, orderId);
        stmt->step();
        return stmt->real(0);
    }));
}

}  // namespace tovix::test
