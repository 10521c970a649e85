#pragma once

// What an unknown barcode starts: the draft that prefills the create sheet, the choice of the
// unknown-barcode dialog, and the classifier rows its lookup reads.

#include "features/create_product/domain/entities/product_card_entities.h"

#include <QCoroTask>

namespace tovix {
struct VevizaProductTableData;
struct VevizaSnapshotState;
class VevizaProductDao;
}  // namespace tovix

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

enum class UnknownBarcodeAction { create,
                                  link };
TOVIX_ENUM(UnknownBarcodeAction, create, link)

struct UnknownBarcodeResult {
    UnknownBarcodeAction action = UnknownBarcodeAction::create;
    std::optional<ProductDraftEntity> draft;
    bool operator==(const UnknownBarcodeResult&) const = default;
};
TOVIX_VALUE(UnknownBarcodeResult, action, draft)

// The classifier snapshot as the editor reads it: the classifier database's own DAO and rows
// (core/database_veviza).
using VevizaProductRow = ::tovix::VevizaProductTableData;
using VevizaSnapshotState = ::tovix::VevizaSnapshotState;
using VevizaProductDao = ::tovix::VevizaProductDao;

}  // namespace tovix::create_product
