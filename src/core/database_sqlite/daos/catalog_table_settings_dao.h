#pragma once

// The catalogue table's saved column layout, one row per company and shop. The layout is
// opaque JSON text to the store.

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tables/catalog_table_settings_table.h"

#include <QCoroTask>

#include <optional>

namespace tovix {

class TovixSqliteDatabase;

class CatalogTableSettingsDao {
public:
    explicit CatalogTableSettingsDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<std::optional<CatalogTableSettingsTableData>> read(QString companyId, QString shopId);
    // Inserts or overwrites the company and shop's row.
    QCoro::Task<void> write(QString columnsJson, QString companyId, QString shopId, bool showByShops, QDateTime updatedAt);

    static std::optional<CatalogTableSettingsTableData> read(sql::Session& s, const QString& companyId, const QString& shopId);
    static void write(sql::Session& s, const CatalogTableSettingsTableData& row);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
