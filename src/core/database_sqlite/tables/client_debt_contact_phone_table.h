/*
 * Maps each pair of debt and phone number to one row under client_debts, so the debt is inserted
 * first and its phones go with it, where foreign keys are enforced.
 */
#pragma once

// A debt's contact phones.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ClientDebtContactPhoneTableData {
    QString debtId;
    QString phoneNumber;
    bool operator==(const ClientDebtContactPhoneTableData&) const = default;
};
TOVIX_VALUE(ClientDebtContactPhoneTableData, debtId, phoneNumber)

struct ClientDebtContactPhoneTable : sql::Table<ClientDebtContactPhoneTable, ClientDebtContactPhoneTableData> {
    static constexpr const char* kName = "client_debt_contact_phones";
    // The debt leads the key, so a lookup by debt_id alone can use the key's index.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::debtId>("debt_id").primaryKey(0).references("client_debts", "id", sql::FkAction::Cascade),
        sql::col<&Row::phoneNumber>("phone_number").primaryKey(1));
};
TOVIX_TABLE_EXTERN(ClientDebtContactPhoneTable);

}  // namespace tovix
