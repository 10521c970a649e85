#pragma once

// A product's details over the screen that asked for them: the catalogue table, an order's page
// and its sync errors open them the same way and get the edit's outcome back.

#include "features/catalog/domain/repository/catalog_repository.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tovix {
class LocalStorage;
}

namespace tovix::catalog {

struct ProductDetailsFlowServices {
    std::shared_ptr<CatalogRepository> repository;
    // The retail and supply currencies; both stay at their defaults without one.
    std::shared_ptr<LocalStorage> storage;
    std::function<void(QWidget* parent, QList<PriceTagProductEntity> products, QString shopId)> openPriceTags;
    std::function<QCoro::Task<std::optional<QString>>(QString productId)> openEditProduct;

    bool canOpen() const { return bool(repository); }
};

// "saved" or "deleted" when the sheet closed after an edit; none when it closed without one or
// the product is not in the store (an error flash says so over `context`).
QCoro::Task<std::optional<QString>> showProductDetailsFlow(QWidget* context, CatalogPermissions permissions, QString productId,
                                                           ProductDetailsFlowServices services);

}  // namespace tovix::catalog
