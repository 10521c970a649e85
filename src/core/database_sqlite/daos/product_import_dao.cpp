#include "core/database_sqlite/daos/product_import_dao.h"

#include "core/database_sqlite/tovix_sqlite_database.h"

#include <QHash>

namespace tovix {

qint64 ProductImportDao::nextNumber(sql::Session& s, const QString& companyId) {
    const auto max = s.scalar("SELECT MAX(\"number\") FROM \"product_imports\" WHERE \"company_id\" = ?", companyId);
    if (max && std::holds_alternative<qint64>(*max)) return std::get<qint64>(*max) + 1;
    return 1;
}

QString ProductImportDao::lineSearch(const QString& productName, const QString& sku, const QString& barcode) {
    return (productName + QLatin1Char('\n') + sku + QLatin1Char('\n') + barcode).toLower();
}

void ProductImportDao::backfillNumbers(sql::Session& s) {
    // Only the two columns it needs: a document with an unreadable date still gets its number.
    QList<std::pair<QString, QString>> rows;
    {
        auto stmt = s.prepare("SELECT \"id\", \"company_id\" FROM \"product_imports\" WHERE \"number\" = 0 ORDER BY \"created_at\" ASC, \"id\" ASC");
        while (stmt->step()) rows.push_back({stmt->text(0), stmt->text(1)});
    }
    if (rows.isEmpty()) return;
    QHash<QString, qint64> next;
    for (const auto& [id, companyId] : rows) {
        const qint64 n = next.contains(companyId) ? next.value(companyId) : nextNumber(s, companyId);
        s.execute("UPDATE \"product_imports\" SET \"number\" = ? WHERE \"id\" = ?", n, id);
        next.insert(companyId, n + 1);
    }
    s.noteWrite(ProductImportTable::kName);
}

void ProductImportDao::backfillLineSearch(sql::Session& s) {
    s.transaction([](sql::Session& tx) {
        bool wrote = false;
        // Each round fills what it read, and a filled text is never empty, so the rounds end.
        for (;;) {
            struct Line {
                QString id, productName, sku, barcode;
            };
            QList<Line> rows;
            {
                auto stmt = tx.prepare("SELECT \"id\", \"product_name\", \"sku\", \"barcode\" FROM \"product_import_items\" "
                                       "WHERE \"search_text_lower\" = '' LIMIT 500");
                while (stmt->step()) rows.push_back({stmt->text(0), stmt->text(1), stmt->text(2), stmt->text(3)});
            }
            if (rows.isEmpty()) break;
            for (const auto& row : rows) {
                tx.execute("UPDATE \"product_import_items\" SET \"search_text_lower\" = ? WHERE \"id\" = ?",
                           lineSearch(row.productName, row.sku, row.barcode), row.id);
            }
            wrote = true;
        }
        if (wrote) tx.noteWrite(ProductImportItemTable::kName);
    });
}

std::optional<ProductImportTableData> ProductImportDao::readDocument(sql::Session& s, const QString& documentId) {
    return ProductImportTable::selectOne(s, "WHERE \"id\" = ?", documentId);
}

QList<ProductImportItemTableData> ProductImportDao::readLines(sql::Session& s, const QString& documentId) {
    return ProductImportItemTable::select(s, "WHERE \"import_id\" = ? ORDER BY rowid", documentId);
}

QCoro::Task<std::optional<ProductImportTableData>> ProductImportDao::readDocument(QString documentId) {
    auto body = [documentId](sql::Session& s) { return readDocument(s, documentId); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QList<ProductImportItemTableData>> ProductImportDao::readLines(QString documentId) {
    auto body = [documentId](sql::Session& s) { return readLines(s, documentId); };
    co_return co_await db_.run(std::move(body));
}

void ProductImportDao::refreshDraftLines(sql::Session& s, const QString& barcode, const QString& productId, const QString& sku) {
    QList<ProductImportItemTableData> lines = ProductImportItemTable::select(
        s, "WHERE \"product_id\" = ? AND \"import_id\" IN (SELECT \"id\" FROM \"product_imports\" WHERE \"status\" = 'draft')", productId);
    if (lines.isEmpty()) return;
    for (const auto& line : lines) {
        s.execute("UPDATE \"product_import_items\" SET \"sku\" = ?, \"barcode\" = ?, \"search_text_lower\" = ? WHERE \"id\" = ?", sku, barcode,
                  lineSearch(line.productName, sku, barcode), line.id);
    }
    s.noteWrite(ProductImportItemTable::kName);
}

void ProductImportDao::repointProduct(sql::Session& s, const std::optional<QString>& barcode, const QString& targetId, const QString& sourceId,
                                      const std::optional<QString>& sku) {
    s.transaction([&](sql::Session& tx) {
        // Documents still open to change: drafts, and accepted ones whose receipt is not sent yet.
        const QList<ProductImportItemTableData> lines = ProductImportItemTable::select(
            tx,
            "WHERE \"product_id\" = ? AND \"import_id\" IN (SELECT \"id\" FROM \"product_imports\" WHERE \"status\" = 'draft' OR "
            "('product-import:accept:' || \"id\") IN (SELECT \"deduplication_key\" FROM \"outbound_operations\" WHERE \"status\" IS NULL OR "
            "\"status\" NOT IN ('succeeded', 'cancelled')))",
            sourceId);
        bool wrote = false;
        for (const auto& line : lines) {
            const QString newSku = sku.value_or(line.sku);
            const QString newBarcode = barcode.value_or(line.barcode);
            const auto target = ProductImportItemTable::selectOne(tx, "WHERE \"import_id\" = ? AND \"product_id\" = ?", line.importId, targetId);
            if (!target) {
                tx.execute("UPDATE \"product_import_items\" SET \"product_id\" = ?, \"sku\" = ?, \"barcode\" = ?, \"search_text_lower\" = ? WHERE \"id\" = ?",
                           targetId, newSku, newBarcode, lineSearch(line.productName, newSku, newBarcode), line.id);
            } else if (target->supplyPrice == line.supplyPrice && target->retailPrice == line.retailPrice && target->supplierId == line.supplierId) {
                tx.execute("DELETE FROM \"product_import_items\" WHERE \"id\" = ?", line.id);
                tx.execute("UPDATE \"product_import_items\" SET \"measurement_value\" = ?, \"sku\" = ?, \"barcode\" = ?, \"search_text_lower\" = ? WHERE \"id\" = ?",
                           target->measurementValue + line.measurementValue, newSku, newBarcode,
                           lineSearch(target->productName, newSku, newBarcode), target->id);
            } else {
                throw std::runtime_error(("Cannot adopt product " + targetId + ": import " + line.importId +
                                          " holds lines with different prices or suppliers").toStdString());
            }
            wrote = true;
        }
        if (wrote) tx.noteWrite(ProductImportItemTable::kName);
    });
}

}  // namespace tovix
