/*
 * Maps three SQLite tables that together hold a company's currency setup: one head row, with the
 * rate rows and supply rows that hang from it. Each table is a plain row struct paired with a
 * table type whose kColumns ties every member to an SQL column. Both child tables reference the
 * head row by company_id, so it has to be written first. Deleting it takes the children along
 * while SQLite's foreign_keys setting is on.
 */
#pragma once

// The company's retail currency, exchange rates and supply currencies.

#include "core/database_sqlite/table.h"

namespace tovix {

struct CompanyCurrencyTableData {
    QString companyId;
    std::optional<QString> retailCurrencyType;
    std::optional<QString> retailCurrencyCode;
    std::optional<qint64> retailCurrencyPrecision;
    bool operator==(const CompanyCurrencyTableData&) const = default;
};
TOVIX_VALUE(CompanyCurrencyTableData, companyId, retailCurrencyType, retailCurrencyCode, retailCurrencyPrecision)

struct CompanyCurrencyTable : sql::Table<CompanyCurrencyTable, CompanyCurrencyTableData> {
    // Both child tables below repeat this name as text in references(), so a rename has to be made
    // in all three places.
    static constexpr const char* kName = "company_currencies";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::companyId>("company_id").primaryKey(),
        sql::col<&Row::retailCurrencyType>("retail_currency_type"),
        sql::col<&Row::retailCurrencyCode>("retail_currency_code"),
        sql::col<&Row::retailCurrencyPrecision>("retail_currency_precision"));
};
TOVIX_TABLE_EXTERN(CompanyCurrencyTable);
using CompanyCurrencyTableCompanion = sql::Companion<CompanyCurrencyTable>;

struct CompanyCurrencyRateTableData {
    QString companyId;
    std::optional<QString> sourceCurrency;
    std::optional<QString> targetCurrency;
    std::optional<double> rate;
    // Doubles compare exactly here: a rate computed as 0.1 + 0.2 is not equal to a stored 0.3.
    bool operator==(const CompanyCurrencyRateTableData&) const = default;
};
TOVIX_VALUE(CompanyCurrencyRateTableData, companyId, sourceCurrency, targetCurrency, rate)

struct CompanyCurrencyRateTable : sql::Table<CompanyCurrencyRateTable, CompanyCurrencyRateTableData> {
    static constexpr const char* kName = "company_currency_rates";
    // The key marks cover company, source and target, so USD to EUR and EUR to USD are two rows
    // with a rate each.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::companyId>("company_id").primaryKey().references("company_currencies", "company_id", sql::FkAction::Cascade),
        sql::col<&Row::sourceCurrency>("source_currency").primaryKey(),
        sql::col<&Row::targetCurrency>("target_currency").primaryKey(),
        sql::col<&Row::rate>("rate"));
};
TOVIX_TABLE_EXTERN(CompanyCurrencyRateTable);

struct CompanySupplyCurrencyTableData {
    QString companyId;
    std::optional<QString> code;
    std::optional<QString> type;
    bool operator==(const CompanySupplyCurrencyTableData&) const = default;
};
TOVIX_VALUE(CompanySupplyCurrencyTableData, companyId, code, type)

struct CompanySupplyCurrencyTable : sql::Table<CompanySupplyCurrencyTable, CompanySupplyCurrencyTableData> {
    static constexpr const char* kName = "company_supply_currencies";
    // Type is outside the key, so changing it for a code is an update, not a second row. INSERT OR
    // REPLACE on company_currencies deletes the old head row first and so cascades into this
    // table; an in-place update keeps these rows.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::companyId>("company_id").primaryKey().references("company_currencies", "company_id", sql::FkAction::Cascade),
        sql::col<&Row::code>("code").primaryKey(),
        sql::col<&Row::type>("type"));
};
TOVIX_TABLE_EXTERN(CompanySupplyCurrencyTable);

}  // namespace tovix
