/*
 * Maps the customer_cards table, where a card is keyed by customer and card id together and goes
 * when its customer row is deleted.
 */
#pragma once

// A customer's loyalty cards; a NULL card_id never collides with another.

#include "core/database_sqlite/table.h"

namespace tovix {

struct CustomerCardTableData {
    QString customerId;
    std::optional<QString> cardId;
    std::optional<QString> name;
    std::optional<QString> code;
    std::optional<bool> isActive;
    bool operator==(const CustomerCardTableData&) const = default;
};
TOVIX_VALUE(CustomerCardTableData, customerId, cardId, name, code, isActive)

struct CustomerCardTable : sql::Table<CustomerCardTable, CustomerCardTableData> {
    static constexpr const char* kName = "customer_cards";
    // Rows ('c1', NULL) and ('c1', NULL) can both be stored. Inserting the same cards again
    // therefore adds copies of those without an id, unless the customer's old rows are deleted
    // first.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::customerId>("customer_id").primaryKey(0).references("customers", "id", sql::FkAction::Cascade),
        sql::col<&Row::cardId>("card_id").primaryKey(1),
        sql::col<&Row::name>("name"),
        sql::col<&Row::code>("code"),
        sql::col<&Row::isActive>("is_active"));
};
TOVIX_TABLE_EXTERN(CustomerCardTable);

}  // namespace tovix
