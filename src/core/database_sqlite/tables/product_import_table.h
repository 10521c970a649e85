/*
 * Maps a receipt document to the row its lines in product_import_items refer to. The document goes
 * in before its lines, and deleting it cascades to them. With foreign keys on, INSERT OR REPLACE
 * over an existing id deletes the old row first and so takes the lines along; change a stored
 * document with an update instead.
 */
#pragma once

// Goods-receipt documents. number counts per company from 1; 0 means not numbered yet, which
// the open-time back-fill mends.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ProductImportTableData {
    QString id;
    QString companyId;
    QString shopId;
    // The column's SQL default is 0 too, so a row inserted without a number counts as not yet
    // numbered. Rows are identified by id, not by number.
    qint64 number;
    QString name;
    QString nameLower;
    QString status;
    QString createdByUserId;
    QString createdByName;
    // QDateTime equality compares the instant, so rows whose times differ only in time zone still
    // compare equal.
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<qint64> serverConfirmedAtMs;
    qint64 localRevision;
    bool operator==(const ProductImportTableData&) const = default;
};
TOVIX_VALUE(ProductImportTableData, id, companyId, shopId, number, name, nameLower, status, createdByUserId, createdByName, createdAt, updatedAt, serverConfirmedAtMs, localRevision)

struct ProductImportTable : sql::Table<ProductImportTable, ProductImportTableData> {
    static constexpr const char* kName = "product_imports";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::shopId>("shop_id"),
        sql::col<&Row::number>("number").withDefault("0"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::nameLower>("name_lower"),
        sql::col<&Row::status>("status"),
        sql::col<&Row::createdByUserId>("created_by_user_id"),
        sql::col<&Row::createdByName>("created_by_name"),
        sql::col<&Row::createdAt>("created_at"),
        sql::col<&Row::updatedAt>("updated_at"),
        sql::col<&Row::serverConfirmedAtMs>("server_confirmed_at_ms"),
        sql::col<&Row::localRevision>("local_revision").withDefault("0"));
};
TOVIX_TABLE_EXTERN(ProductImportTable);
using ProductImportTableCompanion = sql::Companion<ProductImportTable>;

}  // namespace tovix
