/*
 * Keeps saved table settings by passing arguments to one table class, with the company id and shop
 * id together naming a row. The task overloads copy their arguments into a closure, which db_.run
 * carries to a session, and the static overloads do the table work there.
 */
#include "core/database_sqlite/daos/catalog_table_settings_dao.h"

#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

std::optional<CatalogTableSettingsTableData> CatalogTableSettingsDao::read(sql::Session& s, const QString& companyId, const QString& shopId) {
    return CatalogTableSettingsTable::selectOne(s, "WHERE \"company_id\" = ? AND \"shop_id\" = ?", companyId, shopId);
}

void CatalogTableSettingsDao::write(sql::Session& s, const CatalogTableSettingsTableData& row) {
    CatalogTableSettingsTable::upsert(s, CatalogTableSettingsTableCompanion::insert(row.companyId, row.shopId, row.columnsJson, row.updatedAt,
                                                                                    row.showByShops));
}

QCoro::Task<std::optional<CatalogTableSettingsTableData>> CatalogTableSettingsDao::read(QString companyId, QString shopId) {
    auto body = [companyId, shopId](sql::Session& s) { return read(s, companyId, shopId); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<void> CatalogTableSettingsDao::write(QString columnsJson, QString companyId, QString shopId, bool showByShops,
                                                 QDateTime updatedAt) {
    // The method takes the columns text first, but the row lists company and shop first. These are
    // all QString, so a swapped pair would still compile.
    auto body = [row = CatalogTableSettingsTableData{companyId, shopId, columnsJson, showByShops, updatedAt}](sql::Session& s) {
        write(s, row);
    };
    auto writing = db_.run(std::move(body));
    co_await std::move(writing);
}

}  // namespace tovix
