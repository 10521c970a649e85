#pragma once

// What the catalogue page asks for: search text, selections, price ranges, stock tab, sorting
// and the page window, plus the enums they are made of.

#include "core/shared_ui/status/outbound_entity_status.h"
#include "core/value/value.h"
#include "shared/domain/entities/option.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix::catalog {

enum class ShowFreePrice { on,
                           off,
                           all };
TOVIX_ENUM(ShowFreePrice, on, off, all)

using CatalogSyncStatus = OutboundSyncGroup;

enum class CatalogTableColumnTypes {
    photo,
    name,
    articule,
    barcode,
    category,
    suppliers,
    quantity,
    supplyPrice,
    supplyPriceUSD,
    retailPrice,
    retailPriceUSD,
    shopsInRetail,
    shopsInSupply,
    discountPrice,
    brand,
    wholesalePrice,
    description,
    plu
};
TOVIX_ENUM(CatalogTableColumnTypes, photo, name, articule, barcode, category, suppliers, quantity, supplyPrice, supplyPriceUSD, retailPrice,
           retailPriceUSD, shopsInRetail, shopsInSupply, discountPrice, brand, wholesalePrice, description, plu)

// Every kind in declaration order.
const QList<CatalogTableColumnTypes>& allCatalogColumnTypes();
bool isPerShopColumn(CatalogTableColumnTypes type);
// The title's translation key ("PHOTO", "NAME", ...).
QString catalogColumnTitleKey(CatalogTableColumnTypes type);

enum class CatalogTableSort { none,
                              asc,
                              desc };
TOVIX_ENUM(CatalogTableSort, none, asc, desc)

struct CatalogTableSorting {
    CatalogTableSort sort = CatalogTableSort::none;
    CatalogTableColumnTypes columnType = CatalogTableColumnTypes::photo;
    bool operator==(const CatalogTableSorting&) const = default;
};
TOVIX_VALUE(CatalogTableSorting, sort, columnType)

// The stock tabs, in tab order.
enum class ProductQuantityTab { all,
                                active,
                                noneActive,
                                smallReminded,
                                zero,
                                negative };
TOVIX_ENUM(ProductQuantityTab, all, active, noneActive, smallReminded, zero, negative)

// One price range; a bound of 0 is never kept (it means "no bound").
struct PriceFilter {
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    bool operator==(const PriceFilter&) const = default;

    PriceFilter withMin(std::optional<double> value) const;
    PriceFilter withMax(std::optional<double> value) const;
    bool hasBound() const { return minPrice.has_value() || maxPrice.has_value(); }
};
TOVIX_VALUE(PriceFilter, minPrice, maxPrice)

struct CatalogSearchFilter {
    std::optional<QString> query;
    int page = 1;
    int limit = 5;
    QList<Option> shopIds;
    std::optional<PriceFilter> supplyPriceFilter;
    std::optional<PriceFilter> retailPriceFilter;
    std::optional<PriceFilter> wholesalePriceFilter;
    QList<Option> brands;
    QList<Option> categories;
    QList<Option> suppliers;
    QList<Option> customFields;
    QList<Option> skus;
    QList<Option> mesurmentUnitIds;
    ShowFreePrice showFreePrice = ShowFreePrice::all;
    QList<CatalogSyncStatus> syncStatuses;
    double currencyRate = 1;
    ProductQuantityTab productQuantityTab = ProductQuantityTab::all;
    CatalogTableSorting sort;
    bool isScalable = false;
    bool operator==(const CatalogSearchFilter&) const = default;

    // No selection, range, free-price choice or sync status; text, tab, sort and window do not count.
    bool isFilterEmpty() const;
};
TOVIX_VALUE(CatalogSearchFilter, query, page, limit, shopIds, supplyPriceFilter, retailPriceFilter, wholesalePriceFilter, brands, categories,
            suppliers, customFields, skus, mesurmentUnitIds, showFreePrice, syncStatuses, currencyRate, productQuantityTab, sort, isScalable)

QStringList optionKeys(const QList<Option>& options);

}  // namespace tovix::catalog
