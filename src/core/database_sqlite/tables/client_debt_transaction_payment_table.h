/*
 * Stores payments as rows tied to a transaction by debt_id and transaction_id together. Only
 * debt_id is a foreign key, so deleting the debt clears them where foreign keys are enforced,
 * while deleting a single transaction does not.
 */
#pragma once

// The payments inside a debt transaction.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ClientDebtTransactionPaymentTableData {
    QString debtId;
    std::optional<QString> transactionId;
    std::optional<QString> paymentId;
    std::optional<double> amount;
    std::optional<QString> companyPaymentTypeId;
    std::optional<QString> companyPaymentTypeName;
    std::optional<QString> paymentTypeId;
    bool operator==(const ClientDebtTransactionPaymentTableData&) const = default;
};
TOVIX_VALUE(ClientDebtTransactionPaymentTableData, debtId, transactionId, paymentId, amount, companyPaymentTypeId, companyPaymentTypeName, paymentTypeId)

struct ClientDebtTransactionPaymentTable : sql::Table<ClientDebtTransactionPaymentTable, ClientDebtTransactionPaymentTableData> {
    static constexpr const char* kName = "client_debt_transaction_payments";
    // A second ("d1", "t1", "p1") conflicts, but ("d1", "t1", NULL) can be stored again and again.
    // Saving payments without ids anew therefore adds to the old rows unless those are deleted
    // first.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::debtId>("debt_id").primaryKey(0).references("client_debts", "id", sql::FkAction::Cascade),
        sql::col<&Row::transactionId>("transaction_id").primaryKey(1),
        sql::col<&Row::paymentId>("payment_id").primaryKey(2),
        sql::col<&Row::amount>("amount"),
        sql::col<&Row::companyPaymentTypeId>("company_payment_type_id"),
        sql::col<&Row::companyPaymentTypeName>("company_payment_type_name"),
        sql::col<&Row::paymentTypeId>("payment_type_id"));
};
TOVIX_TABLE_EXTERN(ClientDebtTransactionPaymentTable);

}  // namespace tovix
