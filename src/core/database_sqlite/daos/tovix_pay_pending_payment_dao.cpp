/*
 * Tracks pending payments by order id, with an invoice id that may come later. An order can be
 * entered first without an invoice and completed by upsert, then read or deleted by its id. Each
 * call builds a closure holding copies of its arguments and awaits it on the database.
 */
#include "core/database_sqlite/daos/tovix_pay_pending_payment_dao.h"

#include "core/database_sqlite/daos/product_stock_holds.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

QCoro::Task<void> TovixPayPendingPaymentDao::insertIfAbsent(QString orderId) {
    auto body = [orderId](sql::Session& s) {
        TovixPayPendingPaymentTableCompanion c;
        // Only the order id is set, so the row starts without an invoice. On a repeated call the
        // insert is ignored and a stored invoice survives.
        c.set(&TovixPayPendingPaymentTableData::orderId, orderId);
        TovixPayPendingPaymentTable::insert(s, c, sql::InsertMode::InsertOrIgnore);
    };
    co_await db_.run(std::move(body));
}

QCoro::Task<void> TovixPayPendingPaymentDao::upsert(QString orderId, QString invoiceId) {
    auto body = [orderId, invoiceId](sql::Session& s) {
        // Unlike insertIfAbsent, this writes the invoice over whatever the order's row held.
        TovixPayPendingPaymentTable::upsert(s, TovixPayPendingPaymentTableData{orderId, invoiceId});
    };
    co_await db_.run(std::move(body));
}

QCoro::Task<std::optional<TovixPayPendingPaymentTableData>> TovixPayPendingPaymentDao::readByOrderId(QString orderId) {
    auto body = [orderId](sql::Session& s) { return TovixPayPendingPaymentTable::selectOne(s, "WHERE \"order_id\" = ?", orderId); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QList<TovixPayPendingPaymentTableData>> TovixPayPendingPaymentDao::readAll() {
    auto body = [](sql::Session& s) { return TovixPayPendingPaymentTable::select(s); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<int> TovixPayPendingPaymentDao::deleteByOrderId(QString orderId) {
    auto body = [orderId](sql::Session& s) { return TovixPayPendingPaymentTable::deleteWhere(s, "\"order_id\" = ?", orderId); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<void> TovixPayPendingPaymentDao::serverCopyWithdrawn(QString orderId) {
    // Uses transaction instead of run, so the changes made for the order take effect together.
    auto forgetting = db_.transaction([orderId](sql::Session& s) { stock_holds::serverCopyWithdrawn(s, orderId); });
    co_await std::move(forgetting);
}

}  // namespace tovix
