/*
 * Finds products by the codes a till works with: main and additional barcodes, scale codes, and
 * the pair of SKU and barcode. The barcode searches share one path: a condition fragment and the
 * lower-cased code go to visibleWhere, directly on a Session or through selectVisible, which wraps
 * it in a transaction so that the rows and their children match. The remaining methods carry their
 * own SQL and return only what they need, such as a yes or no, a number or an id.
 */
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_dao_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

namespace tovix {

using namespace product_sql;

namespace {
// Both fragments name the code as ?1, so they can be joined by OR and still take a single bound
// value.
constexpr const char* kMainBarcode = "\"barcode_lower\" = ?1";
constexpr const char* kAdditionalBarcode = "\"id\" IN (SELECT \"product_id\" FROM \"product_barcodes\" WHERE \"barcode_lower\" = ?1)";

QList<ProductSnapshot> visibleWhere(sql::Session& s, const std::string& condition, const QString& code) {
    // The brackets matter for anyBarcodeSearch: without them "visible AND main OR additional"
    // would let a hidden product through on its additional barcode. `condition` becomes part of
    // the SQL text, so it must be one of the fixed fragments; the code itself is bound, and must
    // already be lower-cased.
    const auto rows = ProductTable::select(s, "WHERE \"is_visible\" = 1 AND (" + condition + ") ORDER BY \"id\"", code);
    return ProductDao::hydrate(s, rows);
}
}  // namespace

QCoro::Task<QList<ProductSnapshot>> ProductDao::selectVisible(QString condition, QString code) {
    auto body = [condition, code](sql::Session& s) { return visibleWhere(s, condition.toStdString(), code); };
    auto reading = db_.transaction(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<QList<ProductSnapshot>> ProductDao::barcodeSearch(QString code) {
    return selectVisible(QString::fromLatin1(kMainBarcode), code.toLower());
}

QList<ProductSnapshot> ProductDao::barcodeSearch(sql::Session& s, const QString& code) {
    return visibleWhere(s, kMainBarcode, code.toLower());
}

QCoro::Task<QList<ProductSnapshot>> ProductDao::additionalBarcodesSearch(QString code) {
    return selectVisible(QString::fromLatin1(kAdditionalBarcode), code.toLower());
}

QList<ProductSnapshot> ProductDao::additionalBarcodesSearch(sql::Session& s, const QString& code) {
    return visibleWhere(s, kAdditionalBarcode, code.toLower());
}

QCoro::Task<QList<ProductSnapshot>> ProductDao::anyBarcodeSearch(QString code) {
    // One SELECT over products with an IN test returns a product once, even if the code is both
    // its main and an additional barcode.
    return selectVisible(QString::fromLatin1(kMainBarcode) + QStringLiteral(" OR ") + QString::fromLatin1(kAdditionalBarcode), code.toLower());
}

bool ProductDao::holdsBarcode(sql::Session& s, const QString& code) {
    const auto found = s.scalar(
        "SELECT EXISTS (SELECT 1 FROM \"products\" WHERE \"barcode_lower\" = ?1 AND \"is_visible\" = 1) OR EXISTS (SELECT 1 FROM "
        "\"product_barcodes\" b JOIN \"products\" p ON p.\"id\" = b.\"product_id\" WHERE b.\"barcode_lower\" = ?1 AND p.\"is_visible\" = 1)",
        code.toLower());
    // EXISTS gives 0 or 1, never NULL, so the OR of the two is an integer as well; anything else
    // is read as not found.
    return found && std::holds_alternative<qint64>(*found) && std::get<qint64>(*found) != 0;
}

QCoro::Task<std::optional<ProductSnapshot>> ProductDao::getByScaleCode(qint64 scaleCode) {
    auto body = [scaleCode](sql::Session& s) -> std::optional<ProductSnapshot> {
        // When two visible products share a scale code, the one with the smaller id is chosen, so
        // repeated scans give the same product.
        const auto row = ProductTable::selectOne(s, "WHERE \"scale_code\" = ? AND \"is_scalable\" = 1 AND \"is_visible\" = 1 ORDER BY \"id\" LIMIT 1",
                                                 scaleCode);
        if (!row) return std::nullopt;
        // front() relies on hydrate returning a snapshot for the one row passed in.
        return hydrate(s, {*row}).front();
    };
    try {
        auto reading = db_.transaction(std::move(body));
        co_return co_await std::move(reading);
    } catch (...) {
        // Every exception ends here, so a caller cannot tell a failed search from an unknown code
        // except by the log.
        Log::e(QStringLiteral("product search by scale code error"), std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> ProductDao::getHighestScalePlu() {
    auto body = [](sql::Session& s) -> std::optional<qint64> {
        // No filter is applied, so hidden and deleted products still hold their number. With no
        // number stored max() is NULL, which is not an integer and gives an empty result instead
        // of 0.
        const auto v = s.scalar("SELECT max(\"scale_plu\") FROM \"products\"");
        if (v && std::holds_alternative<qint64>(*v)) return std::get<qint64>(*v);
        return std::nullopt;
    };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

std::optional<QString> ProductDao::pairOwner(sql::Session& s, const QString& barcode, const QString& companyId,
                                             const std::optional<QString>& ownId, const QString& sku) {
    // With any of the three parts empty there is no pair to own, and no query is made.
    if (companyId.isEmpty() || sku.isEmpty() || barcode.isEmpty()) return std::nullopt;
    const auto candidates =
        ProductTable::select(s, "WHERE \"company_id\" = ? AND \"sku\" = ? AND \"barcode\" = ? ORDER BY \"id\"", companyId, sku, barcode);
    QList<ProductTableData> kept;
    for (const auto& row : candidates) {
        // A NULL flag counts as not deleted. Archived products are not skipped, so they go on
        // owning their pair.
        if (row.deleted.value_or(false)) continue;
        // Stored values are trimmed before this comparison but the arguments are not, so callers
        // must pass trimmed ones: for a SKU of " A1" a stored " A1" becomes "A1", differs, and is
        // dropped.
        if (row.sku.value_or(QString()).trimmed() != sku || row.barcode.value_or(QString()).trimmed() != barcode) continue;
        kept.push_back(row);
    }
    for (const auto& snap : hydrate(s, kept)) {
        // Without an `ownId`, as for a product not saved yet, the first candidate by id is the
        // owner. With one, the product's own row is passed over, so saving it unchanged is no
        // conflict.
        if (!ownId || snap.product.id != *ownId) return snap.product.id;
    }
    return std::nullopt;
}

QCoro::Task<QStringList> ProductDao::getDistinctSkus() {
    auto body = [](sql::Session& s) {
        QStringList out;
        auto stmt = s.prepare("select distinct sku from products where is_visible = 1 and sku is not null and sku != '' order by sku");
        while (stmt->step()) out.push_back(stmt->text(0));
        return out;
    };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

}  // namespace tovix
