/*
 * Stores one row per phone under a debt and a transaction; the foreign key covers only the debt,
 * so deleting a transaction alone leaves its phones, which have to be deleted by both ids.
 */
#pragma once

// Phone numbers of a debt transaction's customer.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ClientDebtTransactionCustomerPhoneTableData {
    QString debtId;
    std::optional<QString> transactionId;
    QString phoneNumber;
    bool operator==(const ClientDebtTransactionCustomerPhoneTableData&) const = default;
};
TOVIX_VALUE(ClientDebtTransactionCustomerPhoneTableData, debtId, transactionId, phoneNumber)

struct ClientDebtTransactionCustomerPhoneTable : sql::Table<ClientDebtTransactionCustomerPhoneTable, ClientDebtTransactionCustomerPhoneTableData> {
    static constexpr const char* kName = "client_debt_transaction_customer_phones";
    // An empty transaction_id switches off the duplicate check: ("d1", NULL, "123") can be stored
    // twice, ("d1", "t1", "123") only once.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::debtId>("debt_id").primaryKey(0).references("client_debts", "id", sql::FkAction::Cascade),
        sql::col<&Row::transactionId>("transaction_id").primaryKey(1),
        sql::col<&Row::phoneNumber>("phone_number").primaryKey(2));
};
TOVIX_TABLE_EXTERN(ClientDebtTransactionCustomerPhoneTable);

}  // namespace tovix
