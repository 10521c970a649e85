/*
 * Declares the abstract interface through which goods receipts are listed, watched, edited,
 * accepted and deleted. Data that can change while a screen is open comes as a Stream; single
 * reads and writes are QCoro tasks. The draft bloc takes a true result as done, false as refused
 * and an exception as failed, and shows a different message for the last two, so an implementation
 * has to keep them apart. After a line edit the bloc takes new rows and totals from the watch
 * streams, not from the write's result.
 */
#pragma once

// The goods receipts' only way to the local store. Every draft write is one store transaction
// that refuses a document that is gone or no longer a draft.

#include "core/database_sqlite/stream.h"
#include "features/catalog/domain/entities/price_tag_product_entity.h"
#include "features/product_import/domain/entities/product_import_entities.h"
#include "shared/domain/entities/shop_entity.h"

#include <QCoroTask>
#include <QSet>

namespace tovix::product_import {

// One page request for the draft table. The bloc fills it by position, so a reordered field can
// still compile and be wrong: limit and page are both int, and the two price bounds share a type.
// An empty bound differs from a bound of 0.
struct ProductImportDraftQuery {
    QString importId;
    int limit = 10;
    int page = 1;
    QString search;
    QString shopId;
    std::optional<double> supplyPriceFrom;
    std::optional<double> supplyPriceTo;
    ProductImportDraftTab tab = ProductImportDraftTab::all;
    bool operator==(const ProductImportDraftQuery&) const = default;
};
TOVIX_VALUE(ProductImportDraftQuery, importId, limit, page, search, shopId, supplyPriceFrom, supplyPriceTo, tab)

class ProductImportRepository {
public:
    virtual ~ProductImportRepository() = default;

    // The signed-in user holds the goods-receipt right; without it the controllers start
    // nothing and acceptance is refused.
    virtual bool mayOperate() const { return true; }

    // ---- documents and views ----
    virtual QCoro::Task<ProductImportEntity> createDraft(QString name, QString shopId) = 0;
    virtual QCoro::Task<bool> updateHeader(QString id, QString name, QString shopId) = 0;
    virtual Stream<ProductImportPageEntity> watchImportPage(ProductImportListFilterEntity filter, int limit, int page, QString search,
                                                            QSet<QString> matchingShopIds) = 0;
    virtual Stream<QString> watchCurrentShopId() = 0;
    virtual Stream<std::optional<ProductImportEntity>> watchImport(QString id) = 0;
    virtual Stream<QList<ShopEntity>> watchShops() = 0;
    virtual Stream<QList<SupplierEntity>> watchSuppliers() = 0;
    // The document's figures, again after every change of its lines.
    virtual Stream<ProductImportTotalsEntity> watchTotals(QString id) = 0;
    // A single read, not a watch. It may return lines with quantity 0, which the bloc's download
    // leaves out itself.
    virtual QCoro::Task<QList<ProductImportLineEntity>> readLines(QString id) = 0;
    virtual Stream<ProductImportDraftPageEntity> watchDraftPage(ProductImportDraftQuery query) = 0;
    virtual QCoro::Task<QSet<ProductImportColumn>> getHiddenColumns() = 0;
    virtual QCoro::Task<void> saveHiddenColumns(QSet<ProductImportColumn> columns) = 0;

    // ---- scanning and lines ----
    virtual QCoro::Task<ProductImportScanEntity> addScannedCard(QString barcode, QString id) = 0;
    // The document id comes first here but last in addScannedCard; both arguments are QString, so
    // a swap compiles.
    virtual QCoro::Task<ProductImportScanEntity> addCard(QString id, QString productId) = 0;
    // Quantity may be 0: the bloc makes such a line when a price or a supplier is entered on a row
    // that has none yet.
    virtual QCoro::Task<bool> putLine(QString id, double quantity, std::optional<double> retailPrice, ProductImportDraftRowEntity row,
                                      std::optional<QString> supplierId, std::optional<double> supplyPrice) = 0;
    // The bloc sends quantities above 0 here and calls deleteLine for 0 or less.
    virtual QCoro::Task<bool> changeLineQuantity(QString id, double quantity, QString productId) = 0;
    virtual QCoro::Task<bool> changeLineRetailPrice(QString id, QString productId, std::optional<double> retailPrice) = 0;
    virtual QCoro::Task<bool> changeLineSupplyPrice(QString id, QString productId, std::optional<double> supplyPrice) = 0;
    virtual QCoro::Task<bool> changeLineSupplier(QString id, QString productId, std::optional<QString> supplierId) = 0;
    virtual QCoro::Task<bool> applySupplierToLines(QString id, std::optional<QString> supplierId) = 0;
    virtual QCoro::Task<bool> applyMarkupToLines(QString id, double percent) = 0;
    virtual QCoro::Task<bool> applyRetailPriceToLines(QString id, std::optional<double> retailPrice) = 0;
    virtual QCoro::Task<bool> applySupplyPriceToLines(QString id, std::optional<double> supplyPrice) = 0;
    virtual QCoro::Task<bool> deleteLine(QString id, QString productId) = 0;

    // ---- acceptance, deletion, price tags ----
    virtual QCoro::Task<bool> acceptDraft(QString id) = 0;
    virtual QCoro::Task<bool> deleteDraft(QString id) = 0;
    virtual QCoro::Task<QList<catalog::PriceTagProductEntity>> readPriceTagProducts(QString id) = 0;
};

}  // namespace tovix::product_import
