/*
 * Plain value types that carry a catalogue request and its figures; nothing here runs a query. A
 * page request and a statistics request are separate structs that share the price-range and
 * sync-filter types, and the figures come back in a struct of their own. Every struct compares
 * field by field through its defaulted equality, so two requests are equal when all their settings
 * match, including the order of entries in each list. Optional fields keep "not set" apart from a
 * set value such as 0 or false.
 */
#pragma once

// What the catalogue page asks the product search store: filters, sort and window of a page,
// and the filters of its statistics.

#include "core/value/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovix {

struct ProductSnapshot;

// Each bound may be missing on its own, so a range can be open at one end: minPrice 10 with no
// maxPrice has only a lower bound. Nothing here orders the two bounds, so a minPrice above the
// maxPrice can be held too.
struct ProductPriceRange {
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    bool operator==(const ProductPriceRange&) const = default;
};
TOVIX_VALUE(ProductPriceRange, minPrice, maxPrice)

// One entry of the sync-status map: whether the product's recorded status is a chosen one.
struct ProductSyncMatch {
    QString productId;
    bool matches = false;
    bool operator==(const ProductSyncMatch&) const = default;
};
TOVIX_VALUE(ProductSyncMatch, productId, matches)

struct ProductCatalogSyncFilter {
    // Map semantics: a later entry of the same product replaces an earlier one.
    QList<ProductSyncMatch> matchesByProductId;
    bool matchesConfirmedCreatedHere = false;
    // Equality compares the raw lists, not the maps they stand for. The entries (p1, false), (p1,
    // true) mean the same as the single entry (p1, true), yet the two filters compare unequal.
    bool operator==(const ProductCatalogSyncFilter&) const = default;
};
TOVIX_VALUE(ProductCatalogSyncFilter, matchesByProductId, matchesConfirmedCreatedHere)

enum class ProductStockCondition { any,
                                   active,
                                   inactive,
                                   smallLeft,
                                   zeroActive,
                                   negativeActive };
TOVIX_ENUM(ProductStockCondition, any, active, inactive, smallLeft, zeroActive, negativeActive)

enum class ProductCatalogOrder {
    createdAt,
    name,
    sku,
    barcode,
    brandName,
    description,
    quantity,
    supplyPrice,
    retailPrice,
    wholesalePrice,
    promoPrice,
    supplierNames,
    categoryNames
};
TOVIX_ENUM(ProductCatalogOrder, createdAt, name, sku, barcode, brandName, description, quantity, supplyPrice, retailPrice, wholesalePrice,
           promoPrice, supplierNames, categoryNames)

struct ProductCatalogQuery {
    QString search;
    QStringList stockShopIds;
    std::optional<QString> currentShopId;
    QStringList priceShopIds;
    // Two levels of absence: no range at all, or a range whose two bounds are both missing. They
    // compare as different queries although neither names a price.
    std::optional<ProductPriceRange> supplyPrice;
    std::optional<ProductPriceRange> retailPrice;
    std::optional<ProductPriceRange> wholesalePrice;
    QStringList brandIds;
    QStringList categoryIds;
    QStringList supplierIds;
    QStringList skuIds;
    QStringList measurementUnitIds;
    std::optional<QString> lineInImportId;
    std::optional<ProductPriceRange> lineSupplyPrice;
    QStringList excludedProductTypeIds;
    // Three states: unset, true and false. Test has_value() before the value, because a plain
    // condition on the optional is also true for a stored false.
    std::optional<bool> showFreePrice;
    std::optional<ProductCatalogSyncFilter> syncFilter;
    ProductStockCondition stockCondition = ProductStockCondition::any;
    std::optional<QString> simpleProductTypeId;
    bool scalableOnly = false;
    // A query left at its defaults is ordered by createdAt, ascending, because descending starts
    // out false.
    ProductCatalogOrder order = ProductCatalogOrder::createdAt;
    bool descending = false;
    // Both parts of the window are optional and independent. An unset limit is not a limit of 0,
    // and an unset offset does not compare equal to an offset of 0.
    std::optional<qint64> offset;
    std::optional<qint64> limit;
    bool operator==(const ProductCatalogQuery&) const = default;
};
TOVIX_VALUE(ProductCatalogQuery, search, stockShopIds, currentShopId, priceShopIds, supplyPrice, retailPrice, wholesalePrice, brandIds,
            categoryIds, supplierIds, skuIds, measurementUnitIds, lineInImportId, lineSupplyPrice, excludedProductTypeIds, showFreePrice,
            syncFilter, stockCondition, simpleProductTypeId, scalableOnly, order, descending, offset, limit)

struct ProductCatalogStatisticsQuery {
    QString search;
    QStringList stockShopIds;
    QStringList priceShopIds;
    std::optional<ProductPriceRange> supplyPrice;
    std::optional<ProductPriceRange> retailPrice;
    std::optional<ProductPriceRange> wholesalePrice;
    QStringList brandIds;
    QStringList categoryIds;
    QStringList supplierIds;
    QStringList skuIds;
    QStringList measurementUnitIds;
    std::optional<bool> showFreePrice;
    std::optional<ProductCatalogSyncFilter> syncFilter;
    std::optional<QString> currentShopId;
    // This request has no stock condition, sort or window; it carries two more shop lists instead,
    // kept apart from stockShopIds and priceShopIds above.
    QStringList tabShopIds;
    QStringList valueShopIds;
    bool supplyFromCurrencyPrice = false;
    // A plain string here, while the page query holds the same id as an optional, so copying from
    // one to the other has to settle what an unset id becomes.
    QString simpleProductTypeId;
    bool operator==(const ProductCatalogStatisticsQuery&) const = default;
};
TOVIX_VALUE(ProductCatalogStatisticsQuery, search, stockShopIds, priceShopIds, supplyPrice, retailPrice, wholesalePrice, brandIds, categoryIds,
            supplierIds, skuIds, measurementUnitIds, showFreePrice, syncFilter, currentShopId, tabShopIds, valueShopIds,
            supplyFromCurrencyPrice, simpleProductTypeId)

struct ProductCatalogStatistics {
    qint64 totalCount = 0;
    double totalQuantity = 0;
    double totalRetailPrice = 0;
    double totalSupplyPrice = 0;
    // Over the stock rows in the tab shops: the positive total, active and inactive quantities of
    // simple products and how far their active quantities lie below 0; then the products at or
    // below their low-stock level, the simple ones at 0 and the scalable ones.
    double allQuantity = 0;
    double activeQuantity = 0;
    double inactiveQuantity = 0;
    double negativeQuantity = 0;
    qint64 smallLeftCount = 0;
    qint64 zeroLeftCount = 0;
    qint64 scalableCount = 0;
    // The quantities and sums are doubles and compare exactly, so the same rows added in another
    // order can give figures that differ in the last digits and count as unequal.
    bool operator==(const ProductCatalogStatistics&) const = default;
};
TOVIX_VALUE(ProductCatalogStatistics, totalCount, totalQuantity, totalRetailPrice, totalSupplyPrice, allQuantity, activeQuantity,
            inactiveQuantity, negativeQuantity, smallLeftCount, zeroLeftCount, scalableCount)

}  // namespace tovix
