#pragma once

// The device's own preferences, in the one row "default".

#include "core/database_sqlite/table.h"

namespace tovix {

struct AppSettingsTableData {
    QString id;
    bool readScaleWeight = false;
    QString localeCode;
    QString printerType;
    std::optional<QString> priceTagId;
    QString priceTagQuantityMode;
    bool operator==(const AppSettingsTableData&) const = default;
};
TOVIX_VALUE(AppSettingsTableData, id, readScaleWeight, localeCode, printerType, priceTagId, priceTagQuantityMode)

struct AppSettingsTable : sql::Table<AppSettingsTable, AppSettingsTableData> {
    static constexpr const char* kName = "app_settings";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::readScaleWeight>("read_scale_weight").withDefault("0"),
        sql::col<&Row::localeCode>("locale_code").withDefault("'ru'"),
        sql::col<&Row::printerType>("printer_type").withDefault("'pdf'"),
        sql::col<&Row::priceTagId>("price_tag_id"),
        sql::col<&Row::priceTagQuantityMode>("price_tag_quantity_mode").withDefault("'leftover'"));
};
TOVIX_TABLE_EXTERN(AppSettingsTable);
using AppSettingsTableCompanion = sql::Companion<AppSettingsTable>;

}  // namespace tovix
