#pragma once

// What the grocery controller asks of its own stores: clients by text and a product by scale
// code (GroceryRepository), and the company's favourites with their server outbox
// (CompanyBookmarkRepository).

#include "features/grocery_sale/domain/grocery_entities.h"

#include <QCoroTask>
#include <QSet>

#include <utility>

namespace tovix::grocery {

class GroceryRepository {
public:
    virtual ~GroceryRepository() = default;
    // The number of matches and at most 10 clients; a failure is thrown as "Error: ...".
    virtual QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> searchClient(int limit, int page, QString query) = 0;
    // The visible scalable product with that scale code, priced for the current shop.
    virtual QCoro::Task<std::optional<SaleProductEntity>> getByScaleCode(qint64 scaleCode) = 0;
};

enum class FavoritesSource { cache,
                             remote };

class CompanyBookmarkRepository {
public:
    virtual ~CompanyBookmarkRepository() = default;
    // Serialised: one at a time, in call order.
    virtual QCoro::Task<QList<GroceryFavorite>> getFavorites(FavoritesSource source = FavoritesSource::remote) = 0;
    virtual QCoro::Task<void> replaceFavorites(QList<GroceryFavorite> favorites, QSet<QString> deletableKeys) = 0;
    virtual QCoro::Task<void> addFavorite(QString productId, std::optional<QString> image, std::optional<QString> name) = 0;
    virtual QCoro::Task<void> retryFailed() = 0;
    // Not serialised.
    virtual QCoro::Task<QList<GroceryCategoryEntity>> searchCategories(QString query) = 0;
    virtual QCoro::Task<QList<SaleProductEntity>> getCategoryProducts(QString categoryId) = 0;
    virtual void invalidateLastSoldCache() = 0;
};

}  // namespace tovix::grocery
