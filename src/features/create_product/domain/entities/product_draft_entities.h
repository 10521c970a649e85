#pragma once

// What an unknown barcode starts: the draft that prefills the create sheet, the choice of the
// unknown-barcode dialog, and the classifier rows its lookup reads.

#include "features/create_product/domain/entities/product_card_entities.h"

#include <QCoroTask>

namespace tovix::create_product {

// The values a create product sheet starts with.
struct ProductDraftEntity {
    QString name;
    QString sku;
    std::optional<Number> supplyPrice;
    std::optional<Number> retailPrice;
    std::optional<Number> profitMargin;
    std::optional<Number> wholesalePrice;
    bool freePrice = false;
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    std::optional<QString> measurementUnitShortName;
    QList<ShopStockEntity> shopStocks;
    std::optional<Option> brand;
    std::optional<Option> supplier;
    QList<Option> categories;
    std::optional<QString> description;
    std::optional<QString> ikpu;
    std::optional<QString> packageCode;
    bool operator==(const ProductDraftEntity&) const = default;
};
TOVIX_VALUE(ProductDraftEntity, name, sku, supplyPrice, retailPrice, profitMargin, wholesalePrice, freePrice, measurementUnitId,
            measurementUnitName, measurementUnitShortName, shopStocks, brand, supplier, categories, description, ikpu, packageCode)

enum class UnknownBarcodeAction { create, link };
TOVIX_ENUM(UnknownBarcodeAction, create, link)

struct UnknownBarcodeResult {
    UnknownBarcodeAction action = UnknownBarcodeAction::create;
    std::optional<ProductDraftEntity> draft;
    bool operator==(const UnknownBarcodeResult&) const = default;
};
TOVIX_VALUE(UnknownBarcodeResult, action, draft)

// One row of the product classifier snapshot.
struct VevizaProductRow {
    QString barcode;
    QString name;
    QString ikpu;
    QString packageCode;
    QString brandName;
    QString categoryName;
    bool operator==(const VevizaProductRow&) const = default;
};
TOVIX_VALUE(VevizaProductRow, barcode, name, ikpu, packageCode, brandName, categoryName)

struct VevizaSnapshotState {
    std::optional<qint64> installedVersion;
    bool operator==(const VevizaSnapshotState&) const = default;
};
TOVIX_VALUE(VevizaSnapshotState, installedVersion)

// The classifier snapshot as the editor reads it; the snapshot's own store implements it.
class VevizaProductDao {
public:
    virtual ~VevizaProductDao() = default;
    // The row whose barcode equals `barcode` exactly, or none.
    virtual QCoro::Task<std::optional<VevizaProductRow>> findByBarcode(QString barcode) = 0;
    // The single state row; an empty state when there is none.
    virtual QCoro::Task<VevizaSnapshotState> readState() = 0;
};

}  // namespace tovix::create_product
