#pragma once

// Debt payments attached to an order. payment_id may be NULL: such rows never collide, so every
// payment without an id keeps a row of its own.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderDebtPaymentTableData {
    QString orderId;
    std::optional<QString> paymentId;
    std::optional<double> amount;
    bool operator==(const OrderDebtPaymentTableData&) const = default;
};
TOVIX_VALUE(OrderDebtPaymentTableData, orderId, paymentId, amount)

struct OrderDebtPaymentTable : sql::Table<OrderDebtPaymentTable, OrderDebtPaymentTableData> {
    static constexpr const char* kName = "order_debt_payments";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0).references("orders", "id", sql::FkAction::Cascade),
        sql::col<&Row::paymentId>("payment_id").primaryKey(1),
        sql::col<&Row::amount>("amount"));
};
TOVIX_TABLE_EXTERN(OrderDebtPaymentTable);

}  // namespace tovix
