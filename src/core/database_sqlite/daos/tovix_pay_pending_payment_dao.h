#pragma once

// Orders whose QR payment has been started and not resolved, with the invoice once it exists.
// Statements join the caller's open transaction; nothing is caught here.

#include "core/database_sqlite/tables/tovix_pay_pending_payment_table.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class TovixPayPendingPaymentDao {
public:
    explicit TovixPayPendingPaymentDao(TovixSqliteDatabase& db) : db_(db) {}

    // A row without invoice; an order that already has one keeps it untouched.
    QCoro::Task<void> insertIfAbsent(QString orderId);
    QCoro::Task<void> upsert(QString orderId, QString invoiceId);
    QCoro::Task<std::optional<TovixPayPendingPaymentTableData>> readByOrderId(QString orderId);
    QCoro::Task<QList<TovixPayPendingPaymentTableData>> readAll();
    QCoro::Task<int> deleteByOrderId(QString orderId);
    // The server's unpaid copy of the order was withdrawn: the stock its lines held goes.
    QCoro::Task<void> serverCopyWithdrawn(QString orderId);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
