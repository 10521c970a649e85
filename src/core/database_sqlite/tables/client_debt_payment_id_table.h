/*
 * Keeps the links as bare id pairs under client_debts: the debt must exist first, and deleting it
 * removes its links where foreign keys are enforced.
 */
#pragma once

// Payment ids the server links to a debt.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ClientDebtPaymentIdTableData {
    QString debtId;
    // Not a foreign key, so a link can name a payment that this database does not hold.
    QString paymentId;
    bool operator==(const ClientDebtPaymentIdTableData&) const = default;
};
TOVIX_VALUE(ClientDebtPaymentIdTableData, debtId, paymentId)

struct ClientDebtPaymentIdTable : sql::Table<ClientDebtPaymentIdTable, ClientDebtPaymentIdTableData> {
    static constexpr const char* kName = "client_debt_payment_ids";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::debtId>("debt_id").primaryKey(0).references("client_debts", "id", sql::FkAction::Cascade),
        sql::col<&Row::paymentId>("payment_id").primaryKey(1));
};
TOVIX_TABLE_EXTERN(ClientDebtPaymentIdTable);

}  // namespace tovix
