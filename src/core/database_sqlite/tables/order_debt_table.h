/*
 * Maps the order_debts table, keyed by order and kind, so writing a kind again for the same order
 * meets the existing row. Each record is flat: the debt's own fields and its creator's sit side by
 * side in one row, tied to SQL columns by kColumns. The order has to be stored first, and deleting
 * it removes its debt rows.
 */
#pragma once

// Up to two debt records per order, told apart by kind: its own debt and its parent order's.
// has_created_by, not the four creator columns, says whether a creator is present.

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/models/order_records.h"

namespace tovix {

struct OrderDebtTableData {
    // The order that carries the record, and the only column here tied to the orders table.
    QString orderId;
    OrderDebtKind kind;
    std::optional<QString> debtId;
    // Separate from orderId and without a foreign key, so it may name an order that is not stored
    // locally, and deleting that order does not touch this row.
    std::optional<QString> debtOrderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<double> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<double> paidAmount;
    std::optional<QString> updatedAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    // Write it together with the creator columns. It defaults to 0, so an insert that fills
    // createdByName but leaves this out reads as a debt without a creator; 1 with four NULLs reads
    // as a creator with no details.
    bool hasCreatedBy;
    std::optional<QString> createdById;
    std::optional<QString> createdByName;
    std::optional<QString> createdByFirstName;
    std::optional<QString> createdByLastName;
    bool operator==(const OrderDebtTableData&) const = default;
};
TOVIX_VALUE(OrderDebtTableData, orderId, kind, debtId, debtOrderId, orderNumber, externalId, amount, comment, repaymentDate, createdAt, status, paidAmount, updatedAt, createdAtTz, repaymentAtTz, hasCreatedBy, createdById, createdByName, createdByFirstName, createdByLastName)

struct OrderDebtTable : sql::Table<OrderDebtTable, OrderDebtTableData> {
    static constexpr const char* kName = "order_debts";
    // An order A can hold one row for its own debt and one for its parent's; both have order_id A
    // and go when A is deleted.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0).references("orders", "id", sql::FkAction::Cascade),
        sql::col<&Row::kind>("kind").primaryKey(1),
        sql::col<&Row::debtId>("debt_id"),
        sql::col<&Row::debtOrderId>("debt_order_id"),
        sql::col<&Row::orderNumber>("order_number"),
        sql::col<&Row::externalId>("external_id"),
        sql::col<&Row::amount>("amount"),
        sql::col<&Row::comment>("comment"),
        sql::col<&Row::repaymentDate>("repayment_date"),
        sql::col<&Row::createdAt>("created_at"),
        sql::col<&Row::status>("status"),
        sql::col<&Row::paidAmount>("paid_amount"),
        sql::col<&Row::updatedAt>("updated_at"),
        sql::col<&Row::createdAtTz>("created_at_tz"),
        sql::col<&Row::repaymentAtTz>("repayment_at_tz"),
        sql::col<&Row::hasCreatedBy>("has_created_by").withDefault("0"),
        sql::col<&Row::createdById>("created_by_id"),
        sql::col<&Row::createdByName>("created_by_name"),
        sql::col<&Row::createdByFirstName>("created_by_first_name"),
        sql::col<&Row::createdByLastName>("created_by_last_name"));
};
TOVIX_TABLE_EXTERN(OrderDebtTable);

}  // namespace tovix
