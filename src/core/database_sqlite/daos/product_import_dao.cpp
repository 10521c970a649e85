/*
 * Carries out goods-receipt work in SQLite: numbering and editing drafts, accepting them, and
 * moving a document's lines into a shop's stock and prices. The static forms do the work on a
 * session of the database thread; the member forms of the same names take their arguments by
 * value, move them into a lambda and hand that to the database. An edit of an existing draft loads
 * it through draftOf, makes its change, and stamps the document with the revision counted from
 * that same read, so the three belong in one transaction. Acceptance and receiving are separate
 * steps that a caller combines. Where raw SQL changes a table, noteWrite follows so that watchers
 * hear of it. A small second class stores the hidden columns.
 */
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/shop_stock.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tables/product_import_hidden_column_table.h"
#include "core/database_sqlite/tables/product_stock_price_tables.h"
#include "core/database_sqlite/tables/product_tables.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/utils/extensions/decimal.h"

#include <QHash>

#include <stdexcept>

namespace tovix {

namespace {

using Item = ProductImportItemTable;
using ItemRow = ProductImportItemTableData;
using Doc = ProductImportTable;

// A column without a value and a column holding something other than text, NULL included, both
// give nothing; callers cannot tell the two apart.
std::optional<QString> textOf(const ProductImportItemTableCompanion& c, std::string_view column) {
    const auto v = c.value(column);
    if (!v || !std::holds_alternative<QString>(*v)) return std::nullopt;
    return std::get<QString>(*v);
}

// Asks only that the text be present: an empty string passes. The exception names the column.
QString requiredText(const ProductImportItemTableCompanion& c, std::string_view column) {
    auto v = textOf(c, column);
    if (!v) throw std::invalid_argument("a goods-receipt line needs its " + std::string(column));
    return *v;
}

// A draft read inside the caller's transaction, or nothing when it is missing or accepted.
std::optional<ProductImportTableData> draftOf(sql::Session& s, const QString& id) {
    auto doc = ProductImportDao::readDocument(s, id);
    // A missing document and an accepted one look the same to the callers, whose edits then answer
    // false without writing.
    if (!doc || doc->status != QLatin1String(ProductImportDao::kDraft)) return std::nullopt;
    return doc;
}

// Uses the revision read at the start of the operation: the whole operation is one transaction.
void bumpRevision(sql::Session& s, const ProductImportTableData& doc, const QDateTime& now) {
    ProductImportTableCompanion c;
    // The next revision is counted from the row as it was read, not in SQL: a document read at
    // revision 4 becomes 5, and a second call with the same `doc` would write 5 again. Call it
    // once per operation.
    c.set(&ProductImportTableData::updatedAt, now).set(&ProductImportTableData::localRevision, doc.localRevision + 1);
    Doc::update(s, c, "\"id\" = ?", doc.id);
}

// The quantity may be held as a real or as an integer, so both are accepted. A missing or
// non-numeric one counts as 0.
double quantityOf(const ProductImportItemTableCompanion& line) {
    const auto v = line.value("measurement_value");
    if (v && std::holds_alternative<double>(*v)) return std::get<double>(*v);
    if (v && std::holds_alternative<qint64>(*v)) return double(std::get<qint64>(*v));
    return 0.0;
}

}  // namespace

// Reads the number but reserves nothing, so the insert that uses it must share the transaction;
// otherwise two drafts could be given the same one. MAX over no rows is NULL, which is not an
// integer and so falls through to 1.
qint64 ProductImportDao::nextNumber(sql::Session& s, const QString& companyId) {
    const auto max = s.scalar("SELECT MAX(\"number\") FROM \"product_imports\" WHERE \"company_id\" = ?", companyId);
    if (max && std::holds_alternative<qint64>(*max)) return std::get<qint64>(*max) + 1;
    return 1;
}

// The line breaks keep the fields apart: with "Tea" and "A1" simply joined, a search for "eaa"
// would match a product that has no such text. Lower-casing is done by Qt because SQLite's
// built-in lower() folds ASCII letters only.
QString ProductImportDao::lineSearch(const QString& productName, const QString& sku, const QString& barcode) {
    return (productName + QLatin1Char('\n') + sku + QLatin1Char('\n') + barcode).toLower();
}

// Replaces whatever search text the line came with. Running it again on its own result changes
// nothing, which addToLine and putLine count on: their asynchronous forms call it first and the
// static forms call it once more.
ProductImportItemTableCompanion ProductImportDao::withSearchText(ProductImportItemTableCompanion line) {
    const QString name = requiredText(line, "product_name");
    const QString sku = requiredText(line, "sku");
    const QString barcode = requiredText(line, "barcode");
    line.set(&ItemRow::searchTextLower, lineSearch(name, sku, barcode));
    return line;
}

// ---- documents and lines (database thread) ----

qint64 ProductImportDao::createDraft(sql::Session& s, const ProductImportTableCompanion& document) {
    return s.transaction([&](sql::Session& tx) {
        const auto company = document.value("company_id");
        const QString companyId = company && std::holds_alternative<QString>(*company) ? std::get<QString>(*company) : QString();
        const qint64 n = nextNumber(tx, companyId);
        // The caller's document stays untouched; a number it already carries is overwritten in
        // this copy.
        auto row = document;
        row.set(&ProductImportTableData::number, n);
        Doc::insert(tx, row);
        return n;
    });
}

bool ProductImportDao::updateHeader(sql::Session& s, const QString& id, const QString& name, const QString& shopId, const QDateTime& now) {
    return s.transaction([&](sql::Session& tx) {
        const auto doc = draftOf(tx, id);
        if (!doc) return false;
        // The stamp goes into the same update as the header fields, so bumpRevision is not called
        // here. nameLower has to be written together with name, or the two would drift apart.
        ProductImportTableCompanion c;
        c.set(&ProductImportTableData::name, name)
            .set(&ProductImportTableData::nameLower, name.toLower())
            .set(&ProductImportTableData::shopId, shopId)
            .set(&ProductImportTableData::updatedAt, now)
            .set(&ProductImportTableData::localRevision, doc->localRevision + 1);
        Doc::update(tx, c, "\"id\" = ?", id);
        return true;
    });
}

bool ProductImportDao::addToLine(sql::Session& s, const ProductImportItemTableCompanion& given, const QDateTime& now) {
    // The line is checked before the transaction opens, so a line lacking a required text throws
    // with nothing begun.
    const auto line = withSearchText(given);
    const QString importId = requiredText(line, "import_id");
    const QString productId = requiredText(line, "product_id");
    return s.transaction([&](sql::Session& tx) {
        const auto doc = draftOf(tx, importId);
        if (!doc) return false;
        // The update doubles as the test for an existing line: 2 on the line and 3 scanned gives 5
        // and a row count above 0, while a count of 0 leads to the insert. An existing line takes
        // only the quantity; the name, codes and prices of the given line are ignored.
        const int grown = tx.execute("UPDATE \"product_import_items\" SET \"measurement_value\" = \"measurement_value\" + ? "
                                     "WHERE \"import_id\" = ? AND \"product_id\" = ?",
                                     quantityOf(line), importId, productId);
        // The quantity was changed by raw SQL, so the write to the lines table is announced by
        // hand.
        if (grown > 0) tx.noteWrite(Item::kName, true);
        else Item::insert(tx, line);
        bumpRevision(tx, *doc, now);
        return true;
    });
}

// Has four outcomes for a draft: no such line yet, and `given` is inserted whole; `changes`
// present but empty, and nothing is written; `changes` with columns, and only those are updated;
// no `changes` at all, and the line is overwritten from `given`. All four answer true; false means
// there is no such draft.
bool ProductImportDao::putLine(sql::Session& s, const std::optional<ProductImportItemTableCompanion>& changes,
                               const ProductImportItemTableCompanion& given, const QDateTime& now) {
    const auto line = withSearchText(given);
    const QString importId = requiredText(line, "import_id");
    const QString productId = requiredText(line, "product_id");
    return s.transaction([&](sql::Session& tx) {
        const auto doc = draftOf(tx, importId);
        if (!doc) return false;
        const auto existing = Item::selectOne(tx, "WHERE \"import_id\" = ? AND \"product_id\" = ?", importId, productId);
        if (!existing) {
            Item::insert(tx, line);
        } else if (changes && changes->presentColumns().empty()) {
            // Nothing differs, so the revision and the update time stay as they were.
            return true;
        } else if (changes) {
            Item::update(tx, *changes, "\"id\" = ?", existing->id);
        } else {
            auto whole = line;
            // The stored row keeps its own id. Without this line the update would write the id
            // `given` may carry, and the row would change its identity.
            whole.set(&ItemRow::id, existing->id);
            Item::update(tx, whole, "\"id\" = ?", existing->id);
        }
        bumpRevision(tx, *doc, now);
        return true;
    });
}

// Unlike putLine, this never creates a line. The changes are written just as given, and `given`
// texts are not run through withSearchText.
bool ProductImportDao::updateLine(sql::Session& s, const ProductImportItemTableCompanion& changes, const QString& importId,
                                  const QString& productId, const QDateTime& now) {
    return s.transaction([&](sql::Session& tx) {
        const auto doc = draftOf(tx, importId);
        if (!doc) return false;
        // Tested before the stamp, so a product without a line in the draft answers false and
        // leaves the revision alone.
        if (Item::update(tx, changes, "\"import_id\" = ? AND \"product_id\" = ?", importId, productId) == 0) return false;
        bumpRevision(tx, *doc, now);
        return true;
    });
}

// Writes the same columns to all lines of the draft, so it suits values they share. A draft
// without lines answers false and is not stamped.
bool ProductImportDao::updateLines(sql::Session& s, const ProductImportItemTableCompanion& changes, const QString& importId,
                                   const QDateTime& now) {
    return s.transaction([&](sql::Session& tx) {
        const auto doc = draftOf(tx, importId);
        if (!doc) return false;
        if (Item::update(tx, changes, "\"import_id\" = ?", importId) == 0) return false;
        bumpRevision(tx, *doc, now);
        return true;
    });
}

bool ProductImportDao::deleteLine(sql::Session& s, const QString& importId, const QString& productId, const QDateTime& now) {
    return s.transaction([&](sql::Session& tx) {
        const auto doc = draftOf(tx, importId);
        if (!doc) return false;
        // Deleting a line that is already gone still answers true, but only a real deletion raises
        // the revision.
        if (Item::deleteWhere(tx, "\"import_id\" = ? AND \"product_id\" = ?", importId, productId) > 0) bumpRevision(tx, *doc, now);
        return true;
    });
}

bool ProductImportDao::markUpLines(sql::Session& s, const QString& importId, double percent, int digits, const QDateTime& now) {
    return s.transaction([&](sql::Session& tx) {
        const auto doc = draftOf(tx, importId);
        if (!doc) return false;
        // Rounded on the decimal values, as every other price is: SQL's round works on the
        // binary product and turns a half into less than a half.
        int changed = 0;
        // The NULL filter is what allows `*line.supplyPrice` to be dereferenced below. Lines
        // without a supply price keep their retail price.
        for (const auto& line : Item::select(tx, "WHERE \"import_id\" = ? AND \"supply_price\" IS NOT NULL", importId)) {
            ProductImportItemTableCompanion c;
            c.set(&ItemRow::retailPrice, std::optional<double>(decimal::markedUp(*line.supplyPrice, percent, digits)));
            changed += Item::update(tx, c, "\"id\" = ?", line.id);
        }
        // A draft in which no line has a supply price answers false, with its revision unchanged.
        if (changed == 0) return false;
        bumpRevision(tx, *doc, now);
        return true;
    });
}

// Changes the document and its lines only; stock and prices are entered by receiveLines, which the
// caller runs itself.
bool ProductImportDao::acceptDraft(sql::Session& s, const QString& id, const QDateTime& now) {
    return s.transaction([&](sql::Session& tx) {
        const auto doc = draftOf(tx, id);
        if (!doc) return false;
        // EXISTS yields the integer 0 or 1. The question comes before the deletion below so that a
        // refused draft keeps its lines: with quantities 0 and 0 the answer is false and both
        // lines remain.
        const auto receivable = tx.scalar("SELECT EXISTS (SELECT 1 FROM \"product_import_items\" WHERE \"import_id\" = ? AND \"measurement_value\" > 0.0)", id);
        if (!receivable || !std::holds_alternative<qint64>(*receivable) || std::get<qint64>(*receivable) == 0) return false;
        // Lines that bring in no goods do not stay in the accepted document: of quantities 3, 0
        // and -1 only the 3 is left.
        Item::deleteWhere(tx, "\"import_id\" = ? AND \"measurement_value\" <= 0.0", id);
        ProductImportTableCompanion c;
        c.set(&ProductImportTableData::status, QString::fromLatin1(kAccepted))
            .set(&ProductImportTableData::updatedAt, now)
            .set(&ProductImportTableData::localRevision, doc->localRevision + 1);
        Doc::update(tx, c, "\"id\" = ?", id);
        return true;
    });
}

namespace {

// Per catalogued product of document ?1: its first line and the last supply and retail prices of
// its lines, for products with a priced line.
const char* const kPricedLines =
    "WITH \"r\" AS (SELECT \"g\".\"product_id\" AS \"product_id\", \"g\".\"first\" AS \"first\", "
    "(SELECT \"x\".\"supply_price\" FROM \"product_import_items\" AS \"x\" WHERE \"x\".\"import_id\" = ?1 AND \"x\".\"product_id\" = \"g\".\"product_id\" "
    "AND \"x\".\"measurement_value\" > 0.0 AND \"x\".\"supply_price\" IS NOT NULL ORDER BY \"x\".\"rowid\" DESC LIMIT 1) AS \"supply\", "
    "(SELECT \"x\".\"retail_price\" FROM \"product_import_items\" AS \"x\" WHERE \"x\".\"import_id\" = ?1 AND \"x\".\"product_id\" = \"g\".\"product_id\" "
    "AND \"x\".\"measurement_value\" > 0.0 AND \"x\".\"retail_price\" IS NOT NULL ORDER BY \"x\".\"rowid\" DESC LIMIT 1) AS \"retail\" "
    "FROM (SELECT \"i\".\"product_id\" AS \"product_id\", MIN(\"i\".\"rowid\") AS \"first\" FROM \"product_import_items\" AS \"i\" "
    "JOIN \"products\" AS \"p\" ON \"p\".\"id\" = \"i\".\"product_id\" WHERE \"i\".\"import_id\" = ?1 AND \"i\".\"measurement_value\" > 0.0 "
    "AND (\"i\".\"supply_price\" IS NOT NULL OR \"i\".\"retail_price\" IS NOT NULL) GROUP BY \"i\".\"product_id\") AS \"g\") ";

}  // namespace

// Works in this order: stock, prices of existing price rows, new price rows, announcements, then
// the list of uncatalogued products. It does not look at the document's status, and each call adds
// the quantities again, so it belongs in the caller's transaction once per acceptance.
QStringList ProductImportDao::receiveLines(sql::Session& s, const QString& importId, const QString& shopId) {
    return s.transaction([&](sql::Session& tx) {
        // The goods go on hand in the shop, a row made for a product that has none there, in the
        // order of the products' first lines.
        {
            // Lines are added up per product first, so stock moves once for each: A 2, B 1, A 3
            // become A 5, then B 1. The inner join leaves out products the catalogue does not
            // hold, and MIN of the rowid keeps first-line order.
            auto received = tx.prepare("SELECT \"i\".\"product_id\", SUM(\"i\".\"measurement_value\") FROM \"product_import_items\" AS \"i\" "
                                       "JOIN \"products\" AS \"p\" ON \"p\".\"id\" = \"i\".\"product_id\" "
                                       "WHERE \"i\".\"import_id\" = ? AND \"i\".\"measurement_value\" > 0.0 "
                                       "GROUP BY \"i\".\"product_id\" ORDER BY MIN(\"i\".\"rowid\")");
            // Parameters count from 1, while the result columns read below count from 0.
            received->bind(1, importId);
            while (received->step()) shop_stock::move(tx, received->text(0), shopId, {received->real(1), 0}, shop_stock::Missing::create);
        }
        // A rate is retail currency per unit of supply currency, hence the division: a receipt
        // price of 1200 at rate 12 is stored as 100. With equal currencies, no supply currency or
        // no positive rate, the divisor is 1. The largest percentage promotion wins: 10 and 20 on
        // a retail price of 150 give 150 * 0.8 = 120. The right-hand sides see the row as it was
        // before the update, so the promotion test compares the new retail price with the old one.
        // A NULL in "r" leaves the stored price through COALESCE.
        tx.execute(std::string(kPricedLines) +
                       // A receipt's prices are in the retail currency; a supply price kept in
                       // another currency stays in it, taken at the company's rate of that pair.
                       "UPDATE \"product_shop_prices\" SET \"supply_price\" = COALESCE(\"r\".\"supply\" / COALESCE((SELECT \"k\".\"rate\" "
                       "FROM \"company_currency_rates\" AS \"k\" WHERE \"k\".\"source_currency\" = \"product_shop_prices\".\"supply_currency\" "
                       "AND \"k\".\"target_currency\" = COALESCE(\"product_shop_prices\".\"retail_currency\", \"k\".\"target_currency\") "
                       "AND \"product_shop_prices\".\"supply_currency\" <> COALESCE(\"product_shop_prices\".\"retail_currency\", '') AND \"k\".\"rate\" > 0 "
                       "ORDER BY \"k\".\"rowid\" LIMIT 1), 1.0), \"product_shop_prices\".\"supply_price\"), "
                       "\"retail_price\" = COALESCE(\"r\".\"retail\", \"product_shop_prices\".\"retail_price\"), "
                       // A percentage promotion of the shop takes its share off a changed retail price,
                       // as the server works it out; any other promotion price stays as it was.
                       "\"promo_price\" = COALESCE((SELECT \"r\".\"retail\" * (1.0 - MAX(\"m\".\"discount_value\") / 100.0) FROM \"product_promos\" AS \"m\" "
                       "WHERE \"m\".\"product_id\" = \"r\".\"product_id\" AND \"m\".\"shop_id\" = ?2 AND upper(\"m\".\"discount_type\") LIKE 'PERCENT%' "
                       "AND \"m\".\"discount_value\" > 0.0 AND \"r\".\"retail\" IS NOT \"product_shop_prices\".\"retail_price\"), "
                       "\"product_shop_prices\".\"promo_price\") FROM \"r\" "
                       "WHERE \"product_shop_prices\".\"product_id\" = \"r\".\"product_id\" AND \"product_shop_prices\".\"shop_id\" = ?2",
                   importId, shopId);
        // Adds a row for products with no price in this shop. No currency is set, so the supply
        // price goes in undivided; a price the receipt lacks is stored as NULL. "r" holds one row
        // per product, so a product with several lines still gets one row.
        tx.execute(std::string(kPricedLines) +
                       "INSERT INTO \"product_shop_prices\" (\"product_id\", \"shop_id\", \"retail_price\", \"supply_price\") "
                       "SELECT \"r\".\"product_id\", ?2, \"r\".\"retail\", \"r\".\"supply\" FROM \"r\" WHERE NOT EXISTS "
                       "(SELECT 1 FROM \"product_shop_prices\" AS \"t\" WHERE \"t\".\"product_id\" = \"r\".\"product_id\" AND \"t\".\"shop_id\" = ?2) "
                       "ORDER BY \"r\".\"first\"",
                   importId, shopId);
        // Watchers of a product follow its products row alone: they hear of it as they did when
        // the whole product was written.
        tx.noteWrite(ProductTable::kName);
        tx.noteWrite(ProductShopPriceTable::kName);
        QStringList missing;
        // The counterpart of the joins above: exactly the lines they passed over. There is no
        // DISTINCT, so a product on two lines is listed twice.
        auto stmt = tx.prepare("SELECT \"product_id\" FROM \"product_import_items\" WHERE \"import_id\" = ? AND \"measurement_value\" > 0.0 "
                               "AND \"product_id\" NOT IN (SELECT \"id\" FROM \"products\") ORDER BY \"rowid\"");
        stmt->bind(1, importId);
        while (stmt->step()) missing.push_back(stmt->text(0));
        return missing;
    });
}

bool ProductImportDao::deleteDraft(sql::Session& s, const QString& id) {
    // The status test sits inside the DELETE, so no separate read is needed and an accepted
    // document is simply not matched. The literal must stay equal to kDraft.
    const int deleted = Doc::deleteWhere(s, "\"id\" = ? AND \"status\" = 'draft'", id);
    // The lines go by the cascade; watchers of the lines must hear of it too.
    if (deleted > 0) s.noteWrite(Item::kName, true);
    return deleted > 0;
}

// Finds a document of any status; edits go through draftOf instead.
std::optional<ProductImportTableData> ProductImportDao::readDocument(sql::Session& s, const QString& id) {
    return Doc::selectOne(s, "WHERE \"id\" = ?", id);
}

QList<ProductImportItemTableData> ProductImportDao::readLines(sql::Session& s, const QString& id) {
    // Rowid order is also what receiveLines goes by when it speaks of first and last lines.
    return Item::select(s, "WHERE \"import_id\" = ? ORDER BY rowid ASC", id);
}

// Answers in whatever order SQLite finds the lines, not in the order of `productIds`; ids without
// a line are simply absent. The list is split because SQLite limits the parameters of one
// statement.
QList<ProductImportItemTableData> ProductImportDao::readLinesOf(sql::Session& s, const QString& importId, const QStringList& productIds) {
    QList<ItemRow> out;
    if (productIds.isEmpty()) return out;
    for (const auto& chunk : splitIntoSqlChunks(productIds)) {
        auto stmt = s.prepare(Item::selectSql() + " WHERE \"import_id\" = ? AND \"product_id\" IN (" + sqlPlaceholders(chunk.size()) + ")");
        // The document id takes parameter 1 and the products follow: three ids are bound at 2, 3
        // and 4. Each statement thus has one parameter more than its chunk has ids.
        int i = 1;
        stmt->bind(i++, importId);
        for (const auto& id : chunk) stmt->bind(i++, id);
        while (stmt->step()) out.push_back(Item::read(*stmt));
    }
    return out;
}

// ---- asynchronous forms ----

QCoro::Task<qint64> ProductImportDao::createDraft(ProductImportTableCompanion document) {
    // The session as first argument selects the static overload, here and in the other
    // asynchronous forms. Its own s.transaction call then runs inside this transaction.
    return db_.transaction([document = std::move(document)](sql::Session& s) { return createDraft(s, document); });
}

QCoro::Task<bool> ProductImportDao::updateHeader(QString id, QString name, QString shopId, QDateTime now) {
    return db_.transaction([id = std::move(id), name = std::move(name), shopId = std::move(shopId), now](sql::Session& s) {
        return updateHeader(s, id, name, shopId, now);
    });
}

// Has no co_await or co_return, so a missing name, SKU or barcode throws at the call itself and
// not from the awaited task. A missing import or product id is noticed only by the static form, on
// the database thread.
QCoro::Task<bool> ProductImportDao::addToLine(ProductImportItemTableCompanion line, QDateTime now) {
    // Checked here, before the call reaches the database thread.
    auto ready = withSearchText(std::move(line));
    return db_.transaction([ready = std::move(ready), now](sql::Session& s) { return addToLine(s, ready, now); });
}

QCoro::Task<bool> ProductImportDao::putLine(std::optional<ProductImportItemTableCompanion> changes, ProductImportItemTableCompanion line,
                                            QDateTime now) {
    // Prepared on the calling thread as in addToLine, with the same early exception.
    auto ready = withSearchText(std::move(line));
    return db_.transaction(
        [changes = std::move(changes), ready = std::move(ready), now](sql::Session& s) { return putLine(s, changes, ready, now); });
}

QCoro::Task<bool> ProductImportDao::updateLine(ProductImportItemTableCompanion changes, QString importId, QString productId, QDateTime now) {
    return db_.transaction([changes = std::move(changes), importId = std::move(importId), productId = std::move(productId), now](sql::Session& s) {
        return updateLine(s, changes, importId, productId, now);
    });
}

QCoro::Task<bool> ProductImportDao::updateLines(ProductImportItemTableCompanion changes, QString importId, QDateTime now) {
    return db_.transaction([changes = std::move(changes), importId = std::move(importId), now](sql::Session& s) {
        return updateLines(s, changes, importId, now);
    });
}

QCoro::Task<bool> ProductImportDao::deleteLine(QString importId, QString productId, QDateTime now) {
    return db_.transaction([importId = std::move(importId), productId = std::move(productId), now](sql::Session& s) {
        return deleteLine(s, importId, productId, now);
    });
}

QCoro::Task<bool> ProductImportDao::markUpLines(QString importId, double percent, int digits, QDateTime now) {
    return db_.transaction(
        [importId = std::move(importId), percent, digits, now](sql::Session& s) { return markUpLines(s, importId, percent, digits, now); });
}

// receiveLines has no asynchronous form. To accept a document and receive its goods as one step,
// call both static forms on one session inside one transaction.
QCoro::Task<bool> ProductImportDao::acceptDraft(QString id, QDateTime now) {
    return db_.transaction([id = std::move(id), now](sql::Session& s) { return acceptDraft(s, id, now); });
}

QCoro::Task<bool> ProductImportDao::deleteDraft(QString id) {
    // A plain run is enough, since the static form changes the data with a single DELETE.
    return db_.run([id = std::move(id)](sql::Session& s) { return deleteDraft(s, id); });
}

QCoro::Task<std::optional<ProductImportTableData>> ProductImportDao::readDocument(QString id) {
    return db_.run([id = std::move(id)](sql::Session& s) { return readDocument(s, id); });
}

QCoro::Task<QList<ProductImportItemTableData>> ProductImportDao::readLines(QString id) {
    return db_.run([id = std::move(id)](sql::Session& s) { return readLines(s, id); });
}

QCoro::Task<QList<ProductImportItemTableData>> ProductImportDao::readLinesOf(QString importId, QStringList productIds) {
    return db_.run([importId = std::move(importId), productIds = std::move(productIds)](sql::Session& s) {
        return readLinesOf(s, importId, productIds);
    });
}

Stream<std::optional<ProductImportTableData>> ProductImportDao::watchDocument(QString id) {
    // The lambda holds a pointer to the database instead of `this`, so the stream may outlive this
    // DAO but not the database.
    TovixSqliteDatabase* db = &db_;
    std::function<QCoro::Task<std::optional<ProductImportTableData>>()> read = [db, id] {
        // The id is copied, not moved, into the inner lambda because `read` can be called again
        // for later reads.
        return db->run([id](sql::Session& s) { return readDocument(s, id); });
    };
    // Only the documents table is named. Edits of lines still show up here because bumpRevision
    // writes the document's row.
    return watchReads<std::optional<ProductImportTableData>>(db_, {Doc::kName}, read);
}


// ---- hidden columns ----

QCoro::Task<void> ProductImportHiddenColumnDao::replace(QStringList keys, QString companyId, QString shopId) {
    // Clearing and refilling share one transaction, so a failure part way does not lose the old
    // set. An empty `keys` leaves the shop with no hidden columns.
    return db_.transaction([keys = std::move(keys), companyId = std::move(companyId), shopId = std::move(shopId)](sql::Session& s) {
        ProductImportHiddenColumnTable::deleteWhere(s, "\"company_id\" = ? AND \"shop_id\" = ?", companyId, shopId);
        QList<ProductImportHiddenColumnTableData> rows;
        // The row is filled by position: company, shop, key. All three are strings, so a different
        // field order in the struct would still compile and mix them up.
        for (const auto& key : keys) rows.push_back({companyId, shopId, key});
        ProductImportHiddenColumnTable::insertAll(s, rows);
    });
}

// The keys come in no promised order, as the query has no ORDER BY. A company and shop with
// nothing stored give an empty list.
QCoro::Task<QStringList> ProductImportHiddenColumnDao::read(QString companyId, QString shopId) {
    return db_.run([companyId = std::move(companyId), shopId = std::move(shopId)](sql::Session& s) {
        QStringList keys;
        auto stmt = s.prepare("SELECT \"column_name\" FROM \"product_import_hidden_columns\" WHERE \"company_id\" = ? AND \"shop_id\" = ?");
        stmt->bindAll(companyId, shopId);
        while (stmt->step()) keys.push_back(stmt->text(0));
        return keys;
    });
}

}  // namespace tovix
