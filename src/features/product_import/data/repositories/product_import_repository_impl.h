/*
 * Declares the repository and the bundle of collaborators it is built from. The caller fills
 * `ProductImportStores` once and hands it over; from then on the methods reach the database, DAOs,
 * settings, clock and callbacks through that one member. The `watch` methods return streams that
 * go on emitting, the rest of the data methods return tasks to be awaited, and `mayOperate`
 * answers at once.
 */
#pragma once

// The goods-receipt repository over the local store's DAOs. It keeps no state: every read goes
// to the store, and every setting is read again at each use.

#include "features/product_import/domain/repositories/product_import_repository.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace tovix {
// Declarations are enough here, since the types appear just as pointers, references and template
// arguments. Includers are spared the SQLite headers; the .cpp includes the full definitions.
class TovixSqliteDatabase;
class ProductImportDao;
class ProductImportHiddenColumnDao;
class ProductDao;
class ShopDao;
class SupplierDao;
class UserDao;
class LocalStorage;
struct ProductSnapshot;
namespace sql {
class Session;
}
}  // namespace tovix

namespace tovix::product_import {

// Passed by value and moved into the repository, so later changes to the caller's copy have no
// effect.
struct ProductImportStores {
    // Not owned: the database must outlive the repository and its running tasks. The DAOs below
    // are shared instead.
    TovixSqliteDatabase* db = nullptr;
    std::shared_ptr<ProductImportDao> imports;
    std::shared_ptr<ProductImportHiddenColumnDao> hiddenColumns;
    std::shared_ptr<ProductDao> products;
    std::shared_ptr<ShopDao> shops;
    std::shared_ptr<SupplierDao> suppliers;
    std::shared_ptr<UserDao> users;
    // May be null: company, user and till shop then read as empty, additional barcodes are off and
    // the markup uses 0 decimals.
    std::shared_ptr<LocalStorage> storage;
    // Queues the accepted document for the server inside the acceptance's transaction.
    std::function<void(sql::Session&, const QString& documentId)> queueAcceptance;
    // Whether the signed-in user may receive goods ("catalog-operations"); unset: yes.
    std::function<bool()> mayAccept;
    // Unset, these two fall back to random UUIDs and the system's local time; setting them makes
    // ids and times predictable.
    std::function<QString()> newId;
    std::function<QDateTime()> clock;
};

class ProductImportRepositoryImpl final : public ProductImportRepository {
public:
    explicit ProductImportRepositoryImpl(ProductImportStores stores);

    QCoro::Task<ProductImportEntity> createDraft(QString name, QString shopId) override;
    QCoro::Task<bool> updateHeader(QString id, QString name, QString shopId) override;
    Stream<ProductImportPageEntity> watchImportPage(ProductImportListFilterEntity filter, int limit, int page, QString search,
                                                    QSet<QString> matchingShopIds) override;
    Stream<QString> watchCurrentShopId() override;
    Stream<std::optional<ProductImportEntity>> watchImport(QString id) override;
    Stream<QList<ShopEntity>> watchShops() override;
    Stream<QList<SupplierEntity>> watchSuppliers() override;
    Stream<ProductImportTotalsEntity> watchTotals(QString id) override;
    QCoro::Task<QList<ProductImportLineEntity>> readLines(QString id) override;
    Stream<ProductImportDraftPageEntity> watchDraftPage(ProductImportDraftQuery query) override;
    QCoro::Task<QSet<ProductImportColumn>> getHiddenColumns() override;
    QCoro::Task<void> saveHiddenColumns(QSet<ProductImportColumn> columns) override;

    QCoro::Task<ProductImportScanEntity> addScannedCard(QString barcode, QString id) override;
    QCoro::Task<ProductImportScanEntity> addCard(QString id, QString productId) override;
    // `row` must be the row as it was shown, not with the edits merged in: its catalogue values
    // are the baseline that tells which fields the user changed.
    QCoro::Task<bool> putLine(QString id, double quantity, std::optional<double> retailPrice, ProductImportDraftRowEntity row,
                              std::optional<QString> supplierId, std::optional<double> supplyPrice) override;
    QCoro::Task<bool> changeLineQuantity(QString id, double quantity, QString productId) override;
    QCoro::Task<bool> changeLineRetailPrice(QString id, QString productId, std::optional<double> retailPrice) override;
    QCoro::Task<bool> changeLineSupplyPrice(QString id, QString productId, std::optional<double> supplyPrice) override;
    QCoro::Task<bool> changeLineSupplier(QString id, QString productId, std::optional<QString> supplierId) override;
    QCoro::Task<bool> applySupplierToLines(QString id, std::optional<QString> supplierId) override;
    QCoro::Task<bool> applyMarkupToLines(QString id, double percent) override;
    QCoro::Task<bool> applyRetailPriceToLines(QString id, std::optional<double> retailPrice) override;
    QCoro::Task<bool> applySupplyPriceToLines(QString id, std::optional<double> supplyPrice) override;
    QCoro::Task<bool> deleteLine(QString id, QString productId) override;

    QCoro::Task<bool> acceptDraft(QString id) override;
    // Asked anew on each call, and `acceptDraft` asks it again before opening its transaction.
    bool mayOperate() const override { return !stores_.mayAccept || stores_.mayAccept(); }
    QCoro::Task<bool> deleteDraft(QString id) override;
    QCoro::Task<QList<catalog::PriceTagProductEntity>> readPriceTagProducts(QString id) override;

private:
    QDateTime now() const;
    QString companyId() const;
    QString tillShopId() const;

    ProductImportStores stores_;
};

}  // namespace tovix::product_import
