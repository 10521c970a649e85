/*
 * Holds the fixed vocabularies and small rules behind the catalogue's table, filter and export.
 * Column kinds are turned into translation keys, price bounds are normalised as they are set, and
 * a filter can tell whether it narrows anything. The functions keep no changing state, and the
 * filter setters return altered copies. Unknown column values and discount texts end in an empty
 * string, which callers have to expect.
 */
#include "features/catalog/domain/entities/catalog_entities.h"
#include "features/catalog/domain/entities/catalog_export_entities.h"
#include "features/catalog/domain/entities/price_tag_product_entity.h"
#include "features/scales/domain/shtrih_scales_repository.h"

#include <algorithm>

namespace tovix::catalog {

const QList<CatalogTableColumnTypes>& allCatalogColumnTypes() {
    using C = CatalogTableColumnTypes;
    // Built on the first call and then shared, so the returned reference stays valid until the
    // program ends. A new column kind has to be added here and in the title switch below.
    static const QList<C> all{C::photo, C::name, C::articule, C::barcode, C::category, C::suppliers,
                              C::quantity, C::supplyPrice, C::supplyPriceUSD, C::retailPrice, C::retailPriceUSD, C::shopsInRetail,
                              C::shopsInSupply, C::discountPrice, C::brand, C::wholesalePrice, C::description, C::plu};
    return all;
}

// These two kinds can appear once per shop, so the type alone does not identify such a column; its
// shop id is needed too.
bool isPerShopColumn(CatalogTableColumnTypes type) {
    return type == CatalogTableColumnTypes::shopsInRetail || type == CatalogTableColumnTypes::shopsInSupply;
}

QString catalogColumnTitleKey(CatalogTableColumnTypes type) {
    using C = CatalogTableColumnTypes;
    // The switch has no default branch, which lets a compiler warn about an enumerator without a
    // case. A value outside the enum falls through to the empty string.
    switch (type) {
    case C::photo: return QStringLiteral("PHOTO");
    case C::name: return QStringLiteral("NAME");
    case C::articule: return QStringLiteral("ARTICULE");
    case C::barcode: return QStringLiteral("BARCODE");
    case C::category: return QStringLiteral("CATEGORY");
    case C::suppliers: return QStringLiteral("SUPPLIERS");
    case C::quantity: return QStringLiteral("QUANTITY");
    case C::supplyPrice: return QStringLiteral("SUPPLY_PRICE");
    case C::supplyPriceUSD: return QStringLiteral("SUPPLY_PRICE_USD");
    case C::retailPrice: return QStringLiteral("RETAIL_PRICE");
    case C::retailPriceUSD: return QStringLiteral("RETAIL_PRICE_USD");
    case C::shopsInRetail: return QStringLiteral("SHOPS_IN_RETAIL");
    case C::shopsInSupply: return QStringLiteral("SHOPS_IN_SUPPLY");
    case C::discountPrice: return QStringLiteral("DISCOUNT_PRICE");
    case C::brand: return QStringLiteral("BRAND");
    case C::wholesalePrice: return QStringLiteral("WHOLESALE_PRICE");
    case C::description: return QStringLiteral("DESCRIPTION");
    case C::plu: return QStringLiteral("PLU");
    }
    return {};
}

namespace {
// Zero means "no bound", so it is stored as an empty optional: 0 clears the bound, 12.5 is kept.
// Negative values pass through unchanged.
std::optional<double> keptBound(std::optional<double> value) {
    if (!value || *value == 0) return std::nullopt;
    return value;
}
}  // namespace

// Changes only the minimum and leaves the original filter as it was. The result is not compared
// with maxPrice.
PriceFilter PriceFilter::withMin(std::optional<double> value) const {
    PriceFilter out = *this;
    out.minPrice = keptBound(value);
    return out;
}

PriceFilter PriceFilter::withMax(std::optional<double> value) const {
    PriceFilter out = *this;
    out.maxPrice = keptBound(value);
    return out;
}

// True when no selection narrows the products. A price filter that is present but has no bound
// counts as unset, which is what remains after its bounds were cleared with 0. Fields not named
// here, such as limit, do not affect the answer.
bool CatalogSearchFilter::isFilterEmpty() const {
    const auto bounded = [](const std::optional<PriceFilter>& f) { return f && f->hasBound(); };
    return !bounded(supplyPriceFilter) && !bounded(retailPriceFilter) && !bounded(wholesalePriceFilter) && shopIds.isEmpty() &&
           brands.isEmpty() && categories.isEmpty() && suppliers.isEmpty() && skus.isEmpty() && mesurmentUnitIds.isEmpty() &&
           syncStatuses.isEmpty() && showFreePrice == ShowFreePrice::all;
}

QStringList optionKeys(const QList<Option>& options) {
    QStringList keys;
    keys.reserve(options.size());
    // An option without a key yields an empty string and is not skipped, so the keys stay aligned
    // with the options: "a", none, "b" becomes "a", "", "b".
    for (const auto& o : options) keys.push_back(o.key.value_or(QString()));
    return keys;
}

QString catalogXlsxHeaderKey(CatalogXlsxColumn column) {
    using X = CatalogXlsxColumn;
    // Shop columns have keys of their own, apart from those of the matching overall columns. As
    // with the table titles, a value outside the enum gives an empty key.
    switch (column) {
    case X::name: return QStringLiteral("CATALOG_XLSX_NAME");
    case X::articule: return QStringLiteral("CATALOG_XLSX_ARTICULE");
    case X::barcode: return QStringLiteral("CATALOG_XLSX_BARCODE");
    case X::category: return QStringLiteral("CATALOG_XLSX_CATEGORY");
    case X::suppliers: return QStringLiteral("CATALOG_XLSX_SUPPLIER");
    case X::quantity: return QStringLiteral("CATALOG_XLSX_QUANTITY");
    case X::shopQuantity: return QStringLiteral("CATALOG_XLSX_SHOP_QUANTITY");
    case X::supplyPrice: return QStringLiteral("CATALOG_XLSX_SUPPLY_PRICE");
    case X::supplyPriceUsd: return QStringLiteral("CATALOG_XLSX_SUPPLY_PRICE_USD");
    case X::shopSupplyPrice: return QStringLiteral("CATALOG_XLSX_SHOP_SUPPLY_PRICE");
    case X::shopSupplyPriceUsd: return QStringLiteral("CATALOG_XLSX_SHOP_SUPPLY_PRICE_USD");
    case X::retailPrice: return QStringLiteral("CATALOG_XLSX_RETAIL_PRICE");
    case X::retailPriceUsd: return QStringLiteral("CATALOG_XLSX_RETAIL_PRICE_USD");
    case X::shopRetailPrice: return QStringLiteral("CATALOG_XLSX_SHOP_RETAIL_PRICE");
    case X::shopRetailPriceUsd: return QStringLiteral("CATALOG_XLSX_SHOP_RETAIL_PRICE_USD");
    case X::discountPrice: return QStringLiteral("CATALOG_XLSX_DISCOUNT_PRICE");
    case X::brand: return QStringLiteral("CATALOG_XLSX_BRAND");
    case X::wholesalePrice: return QStringLiteral("CATALOG_XLSX_WHOLESALE_PRICE");
    case X::shopWholesalePrice: return QStringLiteral("CATALOG_XLSX_SHOP_WHOLESALE_PRICE");
    case X::shopWholesalePriceUsd: return QStringLiteral("CATALOG_XLSX_SHOP_WHOLESALE_PRICE_USD");
    }
    return {};
}

// Reduces stored spellings to "percent", "amount" or an empty string, ignoring case and outer
// spaces. A missing value is treated like an empty text and gives the empty string.
QString parsePriceTagDiscountType(const std::optional<QString>& stored) {
    const QString t = stored.value_or(QString()).trimmed().toLower();
    // A prefix match, so " Percentage " also becomes "percent". The amount words must match in
    // full: "sum" gives "amount", but "summary" gives an empty string.
    if (t.startsWith(QLatin1String("percent"))) return QStringLiteral("percent");
    if (t == QLatin1String("amount") || t == QLatin1String("fixed") || t == QLatin1String("sum")) return QStringLiteral("amount");
    return {};
}

// Delegates to the scales snapshot, so a hash taken here can be compared with one taken there.
QString scalesSnapshotHashOf(const QList<ScalableProductEntity>& products) {
    return scales::ShtrihScalesSnapshot::hashOf(products);
}

}  // namespace tovix::catalog
