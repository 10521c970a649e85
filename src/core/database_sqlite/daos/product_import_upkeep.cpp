/*
 * Maintains stored goods receipts in bulk: moves lines to another product id, refreshes their
 * codes, deletes documents, and fills in missing numbers and search text. The static methods work
 * on a given session; the coroutine overloads at the end wrap some of them in a database
 * transaction. A line's search text is derived from its product name, sku and barcode, so the
 * updates that change a code write the text in the same statement.
 */
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/utils/state_error.h"

#include <QHash>


// Upkeep of goods-receipt lines: none of it stamps a document's revision or update time.

namespace tovix {

namespace {

using Item = ProductImportItemTable;
using ItemRow = ProductImportItemTableData;

// The product name goes only into the search text; the line's stored name is left alone.
void rewriteCodes(sql::Session& s, const QString& lineId, const QString& productId, double quantity, const QString& sku,
                  const QString& barcode, const QString& productName) {
    s.execute("UPDATE \"product_import_items\" SET \"product_id\" = ?, \"measurement_value\" = ?, \"sku\" = ?, \"barcode\" = ?, "
              "\"search_text_lower\" = ? WHERE \"id\" = ?",
              productId, quantity, sku, barcode, ProductImportDao::lineSearch(productName, sku, barcode), lineId);
}

}  // namespace

void ProductImportDao::repointProduct(sql::Session& s, const QString& oldId, const QString& newId, const std::optional<QString>& barcode,
                                      const std::optional<QString>& sku) {
    s.transaction([&](sql::Session& tx) {
        // A document being accepted is no longer a draft, yet its lines still have to follow the
        // new id while its accept operation is among the outbound ones.
        const auto pending = OutboundOperationDao::getEntityIds(tx, {OutboundOperationKind::productImportAccept});
        const auto lines = Item::select(tx, "WHERE \"product_id\" = ?", oldId);
        bool wrote = false;
        for (const auto& line : lines) {
            const auto doc = readDocument(tx, line.importId);
            if (!doc) continue;
            // An accepted document whose acceptance is settled keeps what it was received with.
            if (doc->status != QLatin1String(kDraft) && !pending.contains(doc->id)) continue;
            // The document may already have a line for the new product. The two then become one: a
            // line of 3 and a target of 2 leave the target with 5. Prices and supplier must agree,
            // since one line can hold only one of each.
            const auto target = Item::selectOne(tx, "WHERE \"import_id\" = ? AND \"product_id\" = ?", line.importId, newId);
            if (target && (target->supplyPrice != line.supplyPrice || target->retailPrice != line.retailPrice ||
                           target->supplierId != line.supplierId)) {
                throw StateError(QStringLiteral("Cannot adopt product %1: import %2 holds lines with different prices or suppliers")
                                     .arg(newId, doc->id)
                                     .toStdString());
            }
            // The survivor is the target if there is one, and its own sku and barcode stay where
            // no new value was passed. Both candidates are copies in memory, so deleting the old
            // row next does not disturb them.
            const ItemRow& kept = target ? *target : line;
            const QString newSku = sku.value_or(kept.sku);
            const QString newBarcode = barcode.value_or(kept.barcode);
            if (target) Item::deleteWhere(tx, "\"id\" = ?", line.id);
            const double quantity = target ? target->measurementValue + line.measurementValue : line.measurementValue;
            rewriteCodes(tx, kept.id, newId, quantity, newSku, newBarcode, kept.productName);
            wrote = true;
        }
        if (wrote) tx.noteWrite(Item::kName, true);
    });
}

// Only drafts are touched, without the allowance for pending acceptances that repointProduct
// makes. Lines are read first because the search text needs each line's own product name.
void ProductImportDao::refreshDraftLines(sql::Session& s, const QString& productId, const QString& barcode, const QString& sku) {
    s.transaction([&](sql::Session& tx) {
        const auto lines = Item::select(tx,
                                        "WHERE \"product_id\" = ? AND \"import_id\" IN "
                                        "(SELECT \"id\" FROM \"product_imports\" WHERE \"status\" = 'draft')",
                                        productId);
        for (const auto& line : lines) {
            tx.execute("UPDATE \"product_import_items\" SET \"sku\" = ?, \"barcode\" = ?, \"search_text_lower\" = ? WHERE \"id\" = ?", sku,
                       barcode, lineSearch(line.productName, sku, barcode), line.id);
        }
        if (!lines.isEmpty()) tx.noteWrite(Item::kName, true);
    });
}

void ProductImportDao::clear(sql::Session& s) {
    s.transaction([](sql::Session& tx) {
        Item::deleteAll(tx);
        ProductImportTable::deleteAll(tx);
    });
}

void ProductImportDao::clearExcept(sql::Session& s, const QSet<QString>& keep) {
    // With nothing to keep, clear empties both tables without collecting ids.
    if (keep.isEmpty()) return clear(s);
    s.transaction([&](sql::Session& tx) {
        QStringList drop;
        {
            auto stmt = tx.prepare("SELECT \"id\" FROM \"product_imports\"");
            while (stmt->step()) {
                QString id = stmt->text(0);
                if (!keep.contains(id)) drop.push_back(std::move(id));
            }
        }
        // SQLite limits the number of bound values in a statement, so the ids go in chunks. Within
        // a chunk the lines are deleted before their documents, and parameter numbers start again
        // at 1 for each statement.
        for (const auto& chunk : splitIntoSqlChunks(drop)) {
            const std::string in = " IN (" + sqlPlaceholders(chunk.size()) + ")";
            for (const char* sql : {"DELETE FROM \"product_import_items\" WHERE \"import_id\"", "DELETE FROM \"product_imports\" WHERE \"id\""}) {
                auto stmt = tx.prepare(std::string(sql) + in);
                int i = 1;
                for (const auto& id : chunk) stmt->bind(i++, id);
                stmt->run();
            }
        }
        if (!drop.isEmpty()) {
            tx.noteWrite(Item::kName, true);
            tx.noteWrite(ProductImportTable::kName, true);
        }
    });
}

QList<ProductImportTableData> ProductImportDao::draftsWithLines(sql::Session& s) {
    // Newest drafts first, with the id settling equal times. A draft without lines is left out.
    return ProductImportTable::select(s,
                                      "WHERE \"status\" = 'draft' AND EXISTS (SELECT 1 FROM \"product_import_items\" AS \"i\" "
                                      "WHERE \"i\".\"import_id\" = \"product_imports\".\"id\") ORDER BY \"created_at\" DESC, \"id\"");
}

void ProductImportDao::backfillNumbers(sql::Session& s) {
    // Only the two columns it needs: a document with an unreadable date still gets its number.
    QList<std::pair<QString, QString>> rows;
    {
        // Number 0 marks a document that has none yet. The oldest is numbered first, and the rows
        // are read in full before the updates change the column being filtered on.
        auto stmt = s.prepare("SELECT \"id\", \"company_id\" FROM \"product_imports\" WHERE \"number\" = 0 ORDER BY \"created_at\" ASC, \"id\" ASC");
        while (stmt->step()) rows.push_back({stmt->text(0), stmt->text(1)});
    }
    if (rows.isEmpty()) return;
    QHash<QString, qint64> next;
    for (const auto& [id, companyId] : rows) {
        // nextNumber is asked once per company and the map counts on from there: if it gives 7,
        // three documents of that company get 7, 8 and 9.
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
                // Rounds of 500 bound the memory used: 1200 lines take rounds of 500, 500 and 200,
                // and a fourth read finds nothing and stops. No offset is needed, since filled
                // lines no longer match.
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
        if (wrote) tx.noteWrite(Item::kName);
    });
}

QCoro::Task<void> ProductImportDao::repointProduct(QString oldId, QString newId, std::optional<QString> barcode, std::optional<QString> sku) {
    // The lambda owns its arguments, so it does not depend on this call's parameters still being
    // there when it runs. The static overload it calls opens its own transaction inside this one.
    return db_.transaction([oldId = std::move(oldId), newId = std::move(newId), barcode = std::move(barcode), sku = std::move(sku)](sql::Session& s) {
        repointProduct(s, oldId, newId, barcode, sku);
    });
}

QCoro::Task<void> ProductImportDao::refreshDraftLines(QString productId, QString barcode, QString sku) {
    return db_.transaction([productId = std::move(productId), barcode = std::move(barcode), sku = std::move(sku)](sql::Session& s) {
        refreshDraftLines(s, productId, barcode, sku);
    });
}

QCoro::Task<void> ProductImportDao::clear() {
    return db_.transaction([](sql::Session& s) { clear(s); });
}

QCoro::Task<void> ProductImportDao::clearExcept(QSet<QString> keep) {
    return db_.transaction([keep = std::move(keep)](sql::Session& s) { clearExcept(s, keep); });
}

}  // namespace tovix
