#pragma once

// Orders with a QR payment in flight and their invoice. No foreign key: a row may outlive its
// order.

#include "core/database_sqlite/table.h"

namespace tovix {

struct TovixPayPendingPaymentTableData {
    QString orderId;
    std::optional<QString> invoiceId;
    bool operator==(const TovixPayPendingPaymentTableData&) const = default;
};
TOVIX_VALUE(TovixPayPendingPaymentTableData, orderId, invoiceId)

struct TovixPayPendingPaymentTable : sql::Table<TovixPayPendingPaymentTable, TovixPayPendingPaymentTableData> {
    static constexpr const char* kName = "tovix_pay_pending_payment";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(),
        sql::col<&Row::invoiceId>("invoice_id"));
};
TOVIX_TABLE_EXTERN(TovixPayPendingPaymentTable);
using TovixPayPendingPaymentTableCompanion = sql::Companion<TovixPayPendingPaymentTable>;

}  // namespace tovix
