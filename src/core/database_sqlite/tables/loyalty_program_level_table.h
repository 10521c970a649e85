/*
 * Maps the loyalty_program_levels table, whose rows belong to a loyalty_programs row and are
 * deleted with it. The program has to be stored before its levels.
 */
#pragma once

// The levels of a loyalty program; a NULL level_id never collides with another.

#include "core/database_sqlite/table.h"

namespace tovix {

struct LoyaltyProgramLevelTableData {
    QString programId;
    std::optional<QString> levelId;
    std::optional<QString> name;
    std::optional<double> purchasePrice;
    std::optional<double> discount;
    // Orders the levels only if a query sorts by it; the key does not keep it unique, so two
    // levels may share a number.
    std::optional<qint64> sequenceNumber;
    bool operator==(const LoyaltyProgramLevelTableData&) const = default;
};
TOVIX_VALUE(LoyaltyProgramLevelTableData, programId, levelId, name, purchasePrice, discount, sequenceNumber)

struct LoyaltyProgramLevelTable : sql::Table<LoyaltyProgramLevelTable, LoyaltyProgramLevelTableData> {
    static constexpr const char* kName = "loyalty_program_levels";
    // Levels without an id pile up when the same list is inserted twice, so clear the program's
    // rows before writing the list again.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::programId>("program_id").primaryKey(0).references("loyalty_programs", "id", sql::FkAction::Cascade),
        sql::col<&Row::levelId>("level_id").primaryKey(1),
        sql::col<&Row::name>("name"),
        sql::col<&Row::purchasePrice>("purchase_price"),
        sql::col<&Row::discount>("discount"),
        sql::col<&Row::sequenceNumber>("sequence_number"));
};
TOVIX_TABLE_EXTERN(LoyaltyProgramLevelTable);

}  // namespace tovix
