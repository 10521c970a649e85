#pragma once

// Goods-receipt documents, their lines and hidden columns. For now the two back-fills that the
// opening of the database runs.

#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_table.h"

namespace tovix {

class TovixSqliteDatabase;

class ProductImportDao {
public:
    explicit ProductImportDao(TovixSqliteDatabase& db) : db_(db) {}

    // Numbers every document whose number is 0 after its company's highest number, in order
    // of creation (then id).
    static void backfillNumbers(sql::Session& s);
    // Fills the search text of every line that has none.
    static void backfillLineSearch(sql::Session& s);

    // The company's highest number plus 1; 1 for a company without documents.
    static qint64 nextNumber(sql::Session& s, const QString& companyId);
    // Lower-cased "name\nsku\nbarcode": what line searches look in.
    static QString lineSearch(const QString& productName, const QString& sku, const QString& barcode);

private:
    [[maybe_unused]] TovixSqliteDatabase& db_;
};

}  // namespace tovix
