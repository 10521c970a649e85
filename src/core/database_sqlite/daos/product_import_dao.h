#pragma once

// Goods-receipt documents, their lines and hidden columns. For now the two back-fills that the
// opening of the database runs.

#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_table.h"

#include <QCoroTask>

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

    // The document row, or nothing.
    static std::optional<ProductImportTableData> readDocument(sql::Session& s, const QString& documentId);
    // The document's lines in the order they were written.
    static QList<ProductImportItemTableData> readLines(sql::Session& s, const QString& documentId);
    // Every line of the product in a draft document takes the pair (and a rebuilt search text).
    static void refreshDraftLines(sql::Session& s, const QString& barcode, const QString& productId, const QString& sku);
    // Moves the source product's lines of draft documents and of documents whose acceptance is
    // still queued onto the target product, merging into a line of the target with the same
    // prices and supplier; throws when a document holds both with different ones. An absent
    // SKU or barcode keeps the line's own.
    static void repointProduct(sql::Session& s, const std::optional<QString>& barcode, const QString& targetId, const QString& sourceId,
                               const std::optional<QString>& sku);
    QCoro::Task<std::optional<ProductImportTableData>> readDocument(QString documentId);
    QCoro::Task<QList<ProductImportItemTableData>> readLines(QString documentId);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
