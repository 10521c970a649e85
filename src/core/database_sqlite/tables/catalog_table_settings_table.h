/*
 * Keeps one layout row for each pair of company and shop, and offers a companion that builds such
 * a row for insertion. The layout itself is a single text that the table stores without checking
 * that it is valid JSON, so its reader has to handle a text that does not parse.
 */
#pragma once

// The catalogue page's table layout per company and shop; it never leaves this device.

#include "core/database_sqlite/table.h"

namespace tovix {

struct CatalogTableSettingsTableData {
    QString companyId;
    QString shopId;
    QString columnsJson;
    bool showByShops = false;
    QDateTime updatedAt;
    bool operator==(const CatalogTableSettingsTableData&) const = default;
};
TOVIX_VALUE(CatalogTableSettingsTableData, companyId, shopId, columnsJson, showByShops, updatedAt)

struct CatalogTableSettingsTable : sql::Table<CatalogTableSettingsTable, CatalogTableSettingsTableData> {
    static constexpr const char* kName = "catalog_table_settings";
    // The pair is the key: ("A", "s1") and ("A", "s2") keep separate layouts, and a second plain
    // insert for ("A", "s1") conflicts.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::companyId>("company_id").primaryKey(),
        sql::col<&Row::shopId>("shop_id").primaryKey(),
        sql::col<&Row::columnsJson>("columns_json"),
        sql::col<&Row::showByShops>("show_by_shops").withDefault("0"),
        sql::col<&Row::updatedAt>("updated_at"));
};
TOVIX_TABLE_EXTERN(CatalogTableSettingsTable);

struct CatalogTableSettingsTableCompanion : sql::Companion<CatalogTableSettingsTable> {
    // The insert form: the four required slots present; `showByShops` absent (the column default,
    // false) unless given.
    static CatalogTableSettingsTableCompanion insert(QString companyId, QString shopId, QString columnsJson, QDateTime updatedAt,
                                                     std::optional<bool> showByShops = std::nullopt) {
        CatalogTableSettingsTableCompanion c;
        c.set(&Row::companyId, std::move(companyId));
        c.set(&Row::shopId, std::move(shopId));
        c.set(&Row::columnsJson, std::move(columnsJson));
        // Tests whether a value was given, not whether it is true, so an explicit false is set as
        // well. With nothing given, the slot stays absent and the column default fills in 0, so
        // both cases store the same value.
        if (showByShops) c.set(&Row::showByShops, *showByShops);
        c.set(&Row::updatedAt, std::move(updatedAt));
        return c;
    }
};

}  // namespace tovix
