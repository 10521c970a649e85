#include "core/database_sqlite/daos/product_import_dao.h"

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

}  // namespace tovix
