/*
 * Turns goods-receipt requests into DAO calls and maps the rows that come back to domain values.
 * Reads take two forms: streams that map each emission, and tasks that answer once. Most line
 * edits pass a change holding just the touched field, with the document id and the current time.
 * Scanning, adding by product id and acceptance each run as one transaction body, because their
 * later steps rest on what the earlier ones read or wrote. The ids, times and settings such a body
 * needs are taken before the transaction starts and captured by value.
 */
#include "features/product_import/data/repositories/product_import_repository_impl.h"

#include "core/database_sqlite/daos/catalogue_reference_daos.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/product_catalog_query.h"
#include "core/database_sqlite/tables/product_tables.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/utils/state_error.h"
#include "features/catalog/data/mappers/catalog_mappers.h"
#include "features/product_import/data/mappers/product_import_mappers.h"
#include "shared/data/mappers/company_store_mappers.h"

#include <QHash>
#include <QUuid>

namespace tovix::product_import {

namespace {

using ItemRow = ProductImportItemTableData;
using ItemChange = ProductImportItemTableCompanion;

// Midnight of the day, local time.
QDateTime startOfDay(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

// Two empty values are equal, and an empty one differs from 0: going from no price to 0.0 counts
// as a change. Values are compared exactly, without a rounding tolerance.
bool sameNumber(const std::optional<double>& a, const std::optional<double>& b) { return a.has_value() == b.has_value() && (!a || *a == *b); }

// Name, codes and unit are copied from the row's catalogue fields, so the line carries its own
// text of them. Quantity, prices and supplier come from the arguments, and `row.line` is not read:
// a caller that wants to keep an existing line's values must pass them in.
ItemChange fullLine(const QString& lineId, const QString& importId, const ProductImportDraftRowEntity& row, double quantity,
                    const std::optional<double>& supplyPrice, const std::optional<double>& retailPrice,
                    const std::optional<QString>& supplierId) {
    ItemChange c;
    c.set(&ItemRow::id, lineId)
        .set(&ItemRow::importId, importId)
        .set(&ItemRow::productId, row.productId)
        .set(&ItemRow::measurementValue, quantity)
        .set(&ItemRow::supplyPrice, supplyPrice)
        .set(&ItemRow::retailPrice, retailPrice)
        .set(&ItemRow::supplierId, supplierId)
        .set(&ItemRow::productName, row.name)
        .set(&ItemRow::sku, row.sku)
        .set(&ItemRow::barcode, row.barcode)
        .set(&ItemRow::measurementUnitId, row.measurementUnitId)
        .set(&ItemRow::measurementUnitName, row.measurementUnitName);
    return c;
}

// One unit of the product into the document's line of it, inside the caller's transaction.
ProductImportScanEntity addOneUnit(sql::Session& s, const ProductImportTableData& doc, const ProductSnapshot& product, const QString& lineId,
                                   const QDateTime& now) {
    const auto lines = ProductImportDao::readLinesOf(s, doc.id, {product.product.id});
    // A missing currency record is no error here: the mapper then gets an empty list of rates.
    const auto currency = CompanyCurrencyDao::first(s);
    const auto row = ProductImportDraftRowMapper::toEntity(lines.isEmpty() ? std::nullopt : std::optional<ItemRow>(lines.front()), product,
                                                           doc.shopId, currency ? currency->currencyRates : QList<CurrencyRateSnapshot>{});
    // The 1.0 is the amount to add, not the line's new total. Prices and supplier are the row's
    // catalogue values, not those of a line the document may already have.
    const auto line = fullLine(lineId, doc.id, row, 1.0, row.supplyPrice, row.retailPrice, row.supplierId);
    // A refused write carries no product name, since the name belongs to the `added` outcome
    // alone.
    if (!ProductImportDao::addToLine(s, line, now)) return {ProductImportScanOutcome::refused, {}};
    return {ProductImportScanOutcome::added, row.name};
}

// Visible products whose main barcode (or, with `additional`, any barcode) is the code, letter
// case ignored; inside the caller's transaction, so the scan and its write see one store.
QList<ProductSnapshot> productsWithCode(sql::Session& s, const QString& code, bool additional) {
    // The parentheses around the barcode conditions matter: AND binds tighter than OR in SQL, so
    // without them a hidden product could be found through its additional barcode. `?1` appears in
    // both conditions, so one bound value serves either form of the query.
    std::string where = "WHERE \"is_visible\" = 1 AND (\"barcode_lower\" = ?1";
    if (additional) where += " OR \"id\" IN (SELECT \"product_id\" FROM \"product_barcodes\" WHERE \"barcode_lower\" = ?1)";
    where += ") ORDER BY \"id\"";
    // The code is lowered before binding because it is compared with a lowered column: a scanned
    // "AB12c" is looked up as "ab12c".
    return ProductDao::hydrate(s, ProductTable::select(s, where, code.toLower()));
}

// A missing document and one that is no longer a draft give the same empty result, which both
// callers report as `refused`. Calling it inside the transaction ties the status check to the
// write that follows.
std::optional<ProductImportTableData> draftIn(sql::Session& s, const QString& id) {
    auto doc = ProductImportDao::readDocument(s, id);
    if (!doc || doc->status != QLatin1String(ProductImportDao::kDraft)) return std::nullopt;
    return doc;
}

QList<ProductImportLineEntity> linesOf(const QList<ItemRow>& rows) {
    QList<ProductImportLineEntity> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(ProductImportLineRowMapper::toEntity(r));
    return out;
}

}  // namespace

// Only the id source and the clock get defaults. The database and the DAOs are dereferenced
// without a check, so they must be set before a method that needs them is called, whereas
// `storage`, `mayAccept` and `queueAcceptance` may stay unset.
ProductImportRepositoryImpl::ProductImportRepositoryImpl(ProductImportStores stores) : stores_(std::move(stores)) {
    // Ids are random UUIDs in their 36-character text form, so they can be made locally before the
    // row is written.
    if (!stores_.newId) stores_.newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    if (!stores_.clock) stores_.clock = &QDateTime::currentDateTime;
}

QDateTime ProductImportRepositoryImpl::now() const { return stores_.clock(); }
QString ProductImportRepositoryImpl::companyId() const { return stores_.storage ? stores_.storage->companyId() : QString(); }
// The shop chosen on this till, which need not be the shop of a document. Here it serves just to
// key the hidden columns; no storage and no chosen shop both give an empty text.
QString ProductImportRepositoryImpl::tillShopId() const {
    return stores_.storage ? stores_.storage->currentShopId().value_or(QString()) : QString();
}

// ---------------------------------------------------------------- documents and views

QCoro::Task<ProductImportEntity> ProductImportRepositoryImpl::createDraft(QString name, QString shopId) {
    const QString userId = stores_.storage ? stores_.storage->userId() : QString();
    // Read once, so a new document's created and updated times are equal, in the stored row as in
    // the returned value.
    const QDateTime at = now();
    const QString id = stores_.newId();
    auto finding = stores_.users->find(userId);
    const auto user = co_await std::move(finding);
    // Stays empty when the user is not found. Absent name parts are skipped before joining, so
    // "Ann" without a last name gives "Ann" and not "Ann ", while "Ann" and "Lee" give "Ann Lee".
    QString creator;
    if (user) {
        QStringList parts;
        if (user->firstName) parts << *user->firstName;
        if (user->lastName) parts << *user->lastName;
        creator = parts.join(QLatin1Char(' ')).trimmed();
    }
    // A new document starts unconfirmed by the server (empty time) and at local revision 0; the
    // returned entity below repeats both values and must be kept in step with this row.
    ProductImportTableCompanion row;
    row.set(&ProductImportTableData::id, id)
        .set(&ProductImportTableData::companyId, companyId())
        .set(&ProductImportTableData::shopId, shopId)
        .set(&ProductImportTableData::name, name)
        .set(&ProductImportTableData::nameLower, name.toLower())
        .set(&ProductImportTableData::status, QString::fromLatin1(ProductImportDao::kDraft))
        .set(&ProductImportTableData::createdByUserId, userId)
        .set(&ProductImportTableData::createdByName, creator)
        .set(&ProductImportTableData::createdAt, at)
        .set(&ProductImportTableData::updatedAt, at)
        .set(&ProductImportTableData::serverConfirmedAtMs, std::optional<qint64>())
        .set(&ProductImportTableData::localRevision, qint64(0));
    auto creating = stores_.imports->createDraft(row);
    // The document number is the one value not known beforehand: the DAO hands it back, and the
    // rest of the entity is built from the values just written, without a second read.
    const qint64 number = co_await std::move(creating);
    co_return ProductImportEntity{id, number, shopId, name, ProductImportStatus::draft, userId, creator, at, at, std::nullopt, 0};
}

QCoro::Task<bool> ProductImportRepositoryImpl::updateHeader(QString id, QString name, QString shopId) {
    return stores_.imports->updateHeader(std::move(id), std::move(name), std::move(shopId), now());
}

Stream<ProductImportPageEntity> ProductImportRepositoryImpl::watchImportPage(ProductImportListFilterEntity filter, int limit, int page,
                                                                             QString search, QSet<QString> matchingShopIds) {
    ProductImportListFilter f;
    f.companyId = companyId();
    f.shopId = filter.shopId;
    // With no status chosen the field is left untouched. A filter of `unknown` does set it, to an
    // empty text, and so does not mean "any status".
    if (filter.status) f.status = statusText(*filter.status);
    if (filter.createdFrom) f.createdFrom = startOfDay(*filter.createdFrom);
    if (filter.createdTo) f.createdTo = startOfDay(*filter.createdTo).addSecs(24 * 3600);
    f.supplySumFrom = filter.supplySumFrom;
    f.supplySumTo = filter.supplySumTo;
    f.search = search;
    f.matchingShopIds = std::move(matchingShopIds);
    return stores_.imports->watchPage(f, limit, page).map([](const ProductImportPageRecord& record) {
        ProductImportPageEntity out;
        out.total = record.total;
        out.imports.reserve(record.rows.size());
        for (const auto& r : record.rows) {
            out.imports.push_back({ProductImportRowMapper::toEntity(r.document), r.lineCount, r.totalQuantity, r.totalSupplySum, r.totalRetailSum});
        }
        return out;
    });
}

// The user id is read once, at the call, so a stream already open stays with that user. `distinct`
// drops repeats: a change of the user's name alone does not announce the same shop again. A user
// without a current shop gives an empty text.
Stream<QString> ProductImportRepositoryImpl::watchCurrentShopId() {
    const QString userId = stores_.storage ? stores_.storage->userId() : QString();
    return stores_.users->watch(userId).map([](const UserSnapshot& u) { return u.currentShopId.value_or(QString()); }).distinct();
}

// Emits an empty value when there is no such document, so a page that has it open can tell a
// deleted draft from one still there.
Stream<std::optional<ProductImportEntity>> ProductImportRepositoryImpl::watchImport(QString id) {
    return stores_.imports->watchDocument(std::move(id)).map([](const std::optional<ProductImportTableData>& row) {
        return row ? std::optional<ProductImportEntity>(ProductImportRowMapper::toEntity(*row)) : std::nullopt;
    });
}

Stream<QList<ShopEntity>> ProductImportRepositoryImpl::watchShops() {
    return stores_.shops->watchAll().map([](const QList<ShopSnapshot>& shops) {
        QList<ShopEntity> out;
        out.reserve(shops.size());
        for (const auto& s : shops) out.push_back(ShopTableMapper::toEntity(s));
        return out;
    });
}

Stream<QList<SupplierEntity>> ProductImportRepositoryImpl::watchSuppliers() {
    return stores_.suppliers->watchAll().map([](const QList<SupplierSnapshot>& suppliers) {
        QList<SupplierEntity> out;
        out.reserve(suppliers.size());
        for (const auto& s : suppliers) out.push_back(SupplierTableMapper::toEntity(s));
        return out;
    });
}

Stream<ProductImportTotalsEntity> ProductImportRepositoryImpl::watchTotals(QString id) {
    return stores_.imports->watchTotals(std::move(id)).map([](const ProductImportTotalsRecord& t) {
        return ProductImportTotalsEntity{t.lineCount, t.totalQuantity, t.totalSupplySum, t.totalRetailSum};
    });
}

QCoro::Task<QList<ProductImportLineEntity>> ProductImportRepositoryImpl::readLines(QString id) {
    auto reading = stores_.imports->readLines(std::move(id));
    const auto rows = co_await std::move(reading);
    co_return linesOf(rows);
}

// Both tabs read catalogue products page by page, and each product is joined with its line in the
// document, if any. The tab decides whether the query is narrowed to products that have a line.
Stream<ProductImportDraftPageEntity> ProductImportRepositoryImpl::watchDraftPage(ProductImportDraftQuery q) {
    ProductCatalogQuery query;
    query.search = q.search.trimmed();
    if (q.tab == ProductImportDraftTab::toImport) {
        query.lineInImportId = q.importId;
        // The price range looks at the line's supply price, so it is applied on the `toImport` tab
        // alone and ignored on the other. One bound is enough: from 10 with no upper bound gives
        // an open-ended range.
        if (q.supplyPriceFrom || q.supplyPriceTo) query.lineSupplyPrice = ProductPriceRange{q.supplyPriceFrom, q.supplyPriceTo};
    }
    query.excludedProductTypeIds = {QString::fromLatin1(kProductTypeService), QString::fromLatin1(kProductTypeKit)};
    query.order = ProductCatalogOrder::name;
    // Pages count from 1: page 3 with a limit of 50 skips 100 rows, and page 1 or lower has no
    // offset. The cast comes before the multiplication so that the product is computed in 64 bits.
    query.offset = q.page > 1 ? std::optional<qint64>(qint64(q.limit) * (q.page - 1)) : std::nullopt;
    query.limit = q.limit;
    // Copied for the lambda below, which runs on later emissions, after this call has returned and
    // `q` is gone.
    const QString shopId = q.shopId;
    return stores_.imports->watchDraftPage(q.importId, query).map([shopId](const ProductImportDraftPageRecord& record) {
        ProductImportDraftPageEntity out;
        out.total = record.total;
        out.catalogueTotal = record.catalogueTotal;
        out.rows.reserve(record.rows.size());
        for (const auto& r : record.rows) out.rows.push_back(ProductImportDraftRowMapper::toEntity(r.line, r.product, shopId, record.rates));
        return out;
    });
}

QCoro::Task<QSet<ProductImportColumn>> ProductImportRepositoryImpl::getHiddenColumns() {
    auto reading = stores_.hiddenColumns->read(companyId(), tillShopId());
    const QStringList names = co_await std::move(reading);
    QSet<ProductImportColumn> out;
    for (const auto& n : names) {
        // Stored names that match no column are dropped silently, so a leftover name does not keep
        // the others from loading.
        if (auto c = columnOf(n)) out.insert(*c);
    }
    co_return out;
}

QCoro::Task<void> ProductImportRepositoryImpl::saveHiddenColumns(QSet<ProductImportColumn> columns) {
    QStringList names;
    // Walks the fixed column array and not the set, since a QSet has no dependable order: the
    // names are written in the same order each time. An empty set writes an empty list, which
    // means that no column is hidden.
    for (auto c : kProductImportColumns) {
        if (columns.contains(c)) names << columnName(c);
    }
    auto writing = stores_.hiddenColumns->replace(names, companyId(), tillShopId());
    co_await std::move(writing);
}

// ---------------------------------------------------------------- scanning and lines

QCoro::Task<ProductImportScanEntity> ProductImportRepositoryImpl::addScannedCard(QString barcode, QString id) {
    // Without storage, the main barcode alone is searched.
    const bool additional = stores_.storage && stores_.storage->multipleBarcodesEnabled();
    const QDateTime at = now();
    const QString lineId = stores_.newId();
    auto body = [barcode, id, additional, at, lineId](sql::Session& s) -> ProductImportScanEntity {
        const auto doc = draftIn(s, id);
        if (!doc) return {ProductImportScanOutcome::refused, {}};
        const auto candidates = productsWithCode(s, barcode, additional);
        if (candidates.isEmpty()) return {ProductImportScanOutcome::unknown, {}};
        // Filtering before counting keeps a service product from making a code ambiguous. A code
        // shared by one service and one ordinary product adds the ordinary one; shared by two
        // receivable products it gives `ambiguous`.
        QList<ProductSnapshot> receivable;
        for (const auto& c : candidates) {
            if (isReceivable(c)) receivable.push_back(c);
        }
        if (receivable.isEmpty()) return {ProductImportScanOutcome::notReceivable, {}};
        if (receivable.size() > 1) return {ProductImportScanOutcome::ambiguous, {}};
        return addOneUnit(s, *doc, receivable.front(), lineId, at);
    };
    auto running = stores_.db->transaction(std::move(body));
    co_return co_await std::move(running);
}

// Same path as a scan, but the product is named by id, so `ambiguous` cannot arise. Mind the
// parameters: here the document id comes first, in `addScannedCard` it comes last, and as all are
// QString a swap would compile.
QCoro::Task<ProductImportScanEntity> ProductImportRepositoryImpl::addCard(QString id, QString productId) {
    const QDateTime at = now();
    const QString lineId = stores_.newId();
    auto body = [id, productId, at, lineId](sql::Session& s) -> ProductImportScanEntity {
        const auto doc = draftIn(s, id);
        if (!doc) return {ProductImportScanOutcome::refused, {}};
        const auto found = ProductDao::hydrateIds(s, {productId});
        if (found.isEmpty()) return {ProductImportScanOutcome::unknown, {}};
        if (!isReceivable(found.front())) return {ProductImportScanOutcome::notReceivable, {}};
        return addOneUnit(s, *doc, found.front(), lineId, at);
    };
    auto running = stores_.db->transaction(std::move(body));
    co_return co_await std::move(running);
}

// Sends the DAO two versions of the edit: the full line, and, for a row shown without one, the
// partial change to use if a line has appeared since. `changes` stays empty when the row already
// had its line.
QCoro::Task<bool> ProductImportRepositoryImpl::putLine(QString id, double quantity, std::optional<double> retailPrice,
                                                       ProductImportDraftRowEntity row, std::optional<QString> supplierId,
                                                       std::optional<double> supplyPrice) {
    // A row shown without line may have got one meanwhile (a scan): then only what the user
    // changed is written, and the scanned quantity stays.
    std::optional<ItemChange> changes;
    if (!row.line) {
        ItemChange c;
        // Quantity 0 counts as not entered and is left out. For example, quantity 0 with the
        // retail price edited from 100 to 120 yields a change of the retail price alone.
        if (quantity != 0) c.set(&ItemRow::measurementValue, quantity);
        // Compared with the catalogue values in `row`, which are what such a row shows before
        // editing. A price the user cleared differs from a present one, so the empty value is
        // written as a change.
        if (!sameNumber(supplyPrice, row.supplyPrice)) c.set(&ItemRow::supplyPrice, supplyPrice);
        if (!sameNumber(retailPrice, row.retailPrice)) c.set(&ItemRow::retailPrice, retailPrice);
        if (supplierId != row.supplierId) c.set(&ItemRow::supplierId, supplierId);
        changes = std::move(c);
    }
    // An existing line keeps its id; a new id is made for a row without line, even if the partial
    // change ends up being used.
    const QString lineId = row.line ? row.line->id : stores_.newId();
    auto line = fullLine(lineId, id, row, quantity, supplyPrice, retailPrice, supplierId);
    return stores_.imports->putLine(std::move(changes), std::move(line), now());
}

QCoro::Task<bool> ProductImportRepositoryImpl::changeLineQuantity(QString id, double quantity, QString productId) {
    ItemChange c;
    c.set(&ItemRow::measurementValue, quantity);
    // The DAO takes the document id before the product id. Both are QString, so the order in this
    // and the other `updateLine` calls is not checked by the compiler.
    return stores_.imports->updateLine(std::move(c), std::move(id), std::move(productId), now());
}

QCoro::Task<bool> ProductImportRepositoryImpl::changeLineRetailPrice(QString id, QString productId, std::optional<double> retailPrice) {
    ItemChange c;
    // The field is set even when `retailPrice` is empty: an empty price is itself the requested
    // change, unlike a field left out of the companion.
    c.set(&ItemRow::retailPrice, retailPrice);
    return stores_.imports->updateLine(std::move(c), std::move(id), std::move(productId), now());
}

QCoro::Task<bool> ProductImportRepositoryImpl::changeLineSupplyPrice(QString id, QString productId, std::optional<double> supplyPrice) {
    ItemChange c;
    c.set(&ItemRow::supplyPrice, supplyPrice);
    return stores_.imports->updateLine(std::move(c), std::move(id), std::move(productId), now());
}

QCoro::Task<bool> ProductImportRepositoryImpl::changeLineSupplier(QString id, QString productId, std::optional<QString> supplierId) {
    ItemChange c;
    c.set(&ItemRow::supplierId, supplierId);
    return stores_.imports->updateLine(std::move(c), std::move(id), std::move(productId), now());
}

// One change for the document's lines as a whole, hence no product id; an empty supplier is passed
// on as a value too.
QCoro::Task<bool> ProductImportRepositoryImpl::applySupplierToLines(QString id, std::optional<QString> supplierId) {
    ItemChange c;
    c.set(&ItemRow::supplierId, supplierId);
    return stores_.imports->updateLines(std::move(c), std::move(id), now());
}

QCoro::Task<bool> ProductImportRepositoryImpl::applyMarkupToLines(QString id, double percent) {
    // The number of decimals for the new retail prices comes from the till's settings, and is 0
    // without storage. The calculation itself is left to the DAO.
    const int digits = stores_.storage ? int(stores_.storage->retailPrecision()) : 0;
    return stores_.imports->markUpLines(std::move(id), percent, digits, now());
}

QCoro::Task<bool> ProductImportRepositoryImpl::applyRetailPriceToLines(QString id, std::optional<double> retailPrice) {
    ItemChange c;
    c.set(&ItemRow::retailPrice, retailPrice);
    return stores_.imports->updateLines(std::move(c), std::move(id), now());
}

QCoro::Task<bool> ProductImportRepositoryImpl::applySupplyPriceToLines(QString id, std::optional<double> supplyPrice) {
    ItemChange c;
    c.set(&ItemRow::supplyPrice, supplyPrice);
    return stores_.imports->updateLines(std::move(c), std::move(id), now());
}

QCoro::Task<bool> ProductImportRepositoryImpl::deleteLine(QString id, QString productId) {
    return stores_.imports->deleteLine(std::move(id), std::move(productId), now());
}

// ---------------------------------------------------------------- acceptance, deletion, price tags

QCoro::Task<bool> ProductImportRepositoryImpl::acceptDraft(QString id) {
    // A right taken away while the page was open holds here too.
    if (!mayOperate()) co_return false;
    const QDateTime at = now();
    auto queue = stores_.queueAcceptance;
    // The order matters: the status change comes first and decides whether goods are received at
    // all, so a document that cannot be accepted adds no stock. Queueing comes last, after the
    // lines have been received.
    auto body = [id, at, queue](sql::Session& s) {
        if (!ProductImportDao::acceptDraft(s, id, at)) return false;
        const auto doc = ProductImportDao::readDocument(s, id);
        if (!doc) {
            // Throws instead of returning false, because the acceptance above has already
            // succeeded: false would report an unaccepted document.
            throw StateError(("ProductImportRepository: import " + id + " is gone, its goods cannot be received").toStdString());
        }
        // `receiveLines` gives back the ids of products missing from the catalogue. They are
        // logged and do not stop the acceptance, so the call still returns true.
        for (const auto& productId : ProductImportDao::receiveLines(s, id, doc->shopId)) {
            Log::e(QStringLiteral("ProductImportRepository: card ") + productId + QStringLiteral(" of import ") + id +
                   QStringLiteral(" is not in the catalogue"));
        }
        // Runs in the same session as the stock changes. With no callback set, the acceptance
        // completes without queueing.
        if (queue) queue(s, id);
        return true;
    };
    auto running = stores_.db->transaction(std::move(body));
    co_return co_await std::move(running);
}

QCoro::Task<bool> ProductImportRepositoryImpl::deleteDraft(QString id) { return stores_.imports->deleteDraft(std::move(id)); }

QCoro::Task<QList<catalog::PriceTagProductEntity>> ProductImportRepositoryImpl::readPriceTagProducts(QString id) {
    auto reading = stores_.imports->readLines(std::move(id));
    const auto lines = co_await std::move(reading);
    QStringList ids;
    for (const auto& l : lines) {
        // Lines with quantity 0 get no price tag, as nothing of them is received.
        if (l.measurementValue > 0) ids << l.productId;
    }
    auto loading = stores_.products->getAll(ids);
    const auto products = co_await std::move(loading);
    // The hash restores the order of the lines, whatever order the products are loaded in. With
    // lines A (2), B (0) and C (1), where C has left the catalogue, the result holds A alone.
    QHash<QString, ProductSnapshot> byId;
    for (const auto& p : products) byId.insert(p.product.id, p);
    QList<catalog::PriceTagProductEntity> out;
    for (const auto& productId : ids) {
        const auto found = byId.constFind(productId);
        if (found == byId.cend()) continue;
        out.push_back(catalog::toPriceTagProduct(catalog::ProductSnapshotCatalogMapper::toCatalogProduct(*found)));
    }
    co_return out;
}

}  // namespace tovix::product_import
