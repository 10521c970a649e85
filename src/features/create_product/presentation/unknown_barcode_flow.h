#pragma once

// The flow for a scanned code that no product carries: the choice dialog, then the link sheet
// or the create sheet, until a product comes back or the user leaves; the product goes to the
// caller once, after its marking codes when the caller needs them.

#include "features/create_product/domain/entities/product_draft_entities.h"
#include "features/sale/domain/entities/sale_entities.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

namespace tovix {
class LocalStorage;
}
namespace tovix::sale {
class SaleSearchRepository;
}

namespace tovix::create_product {

class ProductRepository;
class ProductPhotoPicker;

using OnProductAdded = std::function<void(sale::SaleProductEntity, std::optional<QStringList>)>;

// The modal steps of the flow; each resumes when its dialog or sheet closes.
struct UnknownBarcodeFlowSteps {
    std::function<QCoro::Task<std::optional<UnknownBarcodeResult>>(QWidget*, QString barcode, bool canCreate, bool canLink)> choose;
    std::function<QCoro::Task<std::optional<sale::SaleProductEntity>>(QWidget*, QString barcode)> link;
    std::function<QCoro::Task<std::optional<sale::SaleProductEntity>>(QWidget*, QString barcode, std::optional<ProductDraftEntity>)> create;
    std::function<QCoro::Task<std::optional<QStringList>>(QWidget*, sale::SaleProductEntity)> scanMarkingCodes;
    std::function<void(QWidget*, QString key)> success;
};

QCoro::Task<void> runUnknownBarcodeFlow(QPointer<QWidget> context, QString barcode, bool canCreate, bool canLink,
                                        std::optional<bool> eposEnabled, OnProductAdded onAdd, UnknownBarcodeFlowSteps steps);

struct UnknownBarcodeFlowServices {
    std::shared_ptr<ProductRepository> repository;
    std::shared_ptr<sale::SaleSearchRepository> search;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<ProductPhotoPicker> photos;
    std::function<QCoro::Task<std::optional<QStringList>>(QWidget*, sale::SaleProductEntity)> scanMarkingCodes;
};

// The steps over the real dialog and sheets, each with a fresh controller.
UnknownBarcodeFlowSteps unknownBarcodeSteps(UnknownBarcodeFlowServices services, QString shopId, QSet<QString> excludedProductTypeIds);

QCoro::Task<void> showUnknownBarcodeFlow(QPointer<QWidget> context, QString barcode, bool canCreate, bool canLink, QString shopId,
                                         std::optional<bool> eposEnabled, OnProductAdded onAdd, UnknownBarcodeFlowServices services,
                                         QSet<QString> excludedProductTypeIds = {});

}  // namespace tovix::create_product
