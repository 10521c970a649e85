/*
 * Maps the loyalty_programs table, the parent of the loyalty program levels, by tying each member
 * of a plain struct to its SQL column. Settings are optional, so one that was not given stays
 * apart from a zero or a false.
 */
#pragma once

// The company's loyalty program; a program without id is stored under the empty text.

#include "core/database_sqlite/table.h"

namespace tovix {

struct LoyaltyProgramTableData {
    // Unlike NULL, the empty text is an ordinary key value, so at most one program without an id
    // fits in the table and a second one collides with it.
    QString id;
    std::optional<QString> companyId;
    std::optional<QString> loyaltyProgramType;
    std::optional<bool> isAddedByOneTimePurchase;
    std::optional<double> oneTimePurchaseAmount;
    std::optional<bool> notifyOnEntrance;
    std::optional<bool> notifyOnNewLevel;
    std::optional<double> cashbackPaymentPercent;
    std::optional<double> bonusExpirePeriod;
    std::optional<double> joiningPoint;
    bool operator==(const LoyaltyProgramTableData&) const = default;
};
TOVIX_VALUE(LoyaltyProgramTableData, id, companyId, loyaltyProgramType, isAddedByOneTimePurchase, oneTimePurchaseAmount, notifyOnEntrance, notifyOnNewLevel, cashbackPaymentPercent, bonusExpirePeriod, joiningPoint)

struct LoyaltyProgramTable : sql::Table<LoyaltyProgramTable, LoyaltyProgramTableData> {
    static constexpr const char* kName = "loyalty_programs";
    // Replacing a program with INSERT OR REPLACE deletes the old row and, through the cascade, its
    // levels. Update it in place, or write the levels again afterwards.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::loyaltyProgramType>("loyalty_program_type"),
        sql::col<&Row::isAddedByOneTimePurchase>("is_added_by_one_time_purchase"),
        sql::col<&Row::oneTimePurchaseAmount>("one_time_purchase_amount"),
        sql::col<&Row::notifyOnEntrance>("notify_on_entrance"),
        sql::col<&Row::notifyOnNewLevel>("notify_on_new_level"),
        sql::col<&Row::cashbackPaymentPercent>("cashback_payment_percent"),
        sql::col<&Row::bonusExpirePeriod>("bonus_expire_period"),
        sql::col<&Row::joiningPoint>("joining_point"));
};
TOVIX_TABLE_EXTERN(LoyaltyProgramTable);
using LoyaltyProgramTableCompanion = sql::Companion<LoyaltyProgramTable>;

}  // namespace tovix
