#pragma once

// The sale's product lookups over the local catalogue: by scanned code (main, additional or any
// barcode, label-scale PLU) with the open order's line for the product, and the paged text
// search. Products are priced and stocked for the given shop.

#include "core/database_sqlite/models/product_snapshot.h"
#include "features/sale/domain/repositories/sale_data_sources.h"

#include <memory>

namespace tovix {
class TovixSqliteDatabase;
class LocalStorage;
}  // namespace tovix

namespace tovix::sale {

class SaleDbClient;

namespace SaleHelpers {
// The sale's view of a catalogue product in one shop: that shop's prices and stock (none
// without a row for the shop), the unit, flags and custom fields.
SaleProductEntity parseFromProduct(const ProductSnapshot& product, const QString& shopId);
}  // namespace SaleHelpers

// Products of these types have no counted stock and are always on sale.
bool isUncountedProductType(const std::optional<QString>& productTypeId);

class SaleLookupRepositoryImpl : public SaleLookupRepository {
public:
    SaleLookupRepositoryImpl(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> storage,
                             std::shared_ptr<SaleDbClient> orders);

    QCoro::Task<QList<SaleProductEntity>> getByBarcode(QString code, QString shopId) override;
    // One read of the database: the products, the order when some were found, the scales' row.
    QCoro::Task<SaleBarcodeScan> scanBarcode(QString code, QString orderId, QString shopId) override;
    QCoro::Task<QList<SaleProductEntity>> getByAnyBarcode(QString code, QString shopId) override;
    QCoro::Task<SaleScanResult> searchByBarcode(QString code, QString orderId, QString shopId) override;
    QCoro::Task<SaleScanResult> searchByAdditionalBarcode(QString code, QString orderId, QString shopId) override;
    QCoro::Task<SaleScanResult> searchByScaleCode(QString orderId, qint64 plu, double quantity, QString shopId) override;
    QCoro::Task<ApplicationEntity> getApplication(QString applicationId) override;
    // Off the UI thread, beside the writer, on the scans' read connection.
    QCoro::Task<bool> isProductBarcode(QString code) override;

private:
    QCoro::Task<QList<ProductSnapshot>> byMain(QString code, QString prefix);
    QCoro::Task<SaleScanResult> scanResult(QList<ProductSnapshot> found, QString orderId, QString shopId);

    std::shared_ptr<TovixSqliteDatabase> db_;
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<SaleDbClient> orders_;
};

class SaleSearchRepositoryImpl : public SaleSearchRepository {
public:
    SaleSearchRepositoryImpl(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> storage);
    QCoro::Task<SaleSearchPage> search(qint64 pageSize, qint64 page, QString text, QString shopId,
                                       std::optional<bool> includeOutOfStock = std::nullopt) override;
    QCoro::Task<SaleSearchPage> listPage(qint64 pageSize, qint64 page, QString text, QString shopId,
                                         std::optional<bool> includeOutOfStock = std::nullopt) override;

private:
    QCoro::Task<SaleSearchPage> find(qint64 pageSize, qint64 page, QString text, QString shopId, std::optional<bool> includeOutOfStock, bool counted);

    std::shared_ptr<TovixSqliteDatabase> db_;
    std::shared_ptr<LocalStorage> storage_;
};

}  // namespace tovix::sale
