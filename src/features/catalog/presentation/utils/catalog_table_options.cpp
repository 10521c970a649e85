/*
 * Produces the product table's column options and reconciles them with a stored layout. The
 * default list for the given shops and rate serves as a pool: a stored layout draws its columns
 * out of it in its own order, and what is left follows. The matching rule that pairs an option
 * with its stored form ignores the shop unless the column is per shop, and the conversion back to
 * stored form follows the same split. Nothing is kept between calls.
 */
#include "features/catalog/presentation/utils/catalog_table_options.h"

#include "core/localization/translator.h"
#include "core/shared_ui/table/table_column_option.h"

namespace tovix::catalog {

QList<TableSettingOption> buildDefaultTableOptions(const QList<ShopEntity>& shops, double currencyRate, const QString& supplyCurrency) {
    using C = CatalogTableColumnTypes;
    // Rates 0 and 1 both mean there is no separate supply currency to show, so the two USD columns
    // drop out.
    const bool usd = currencyRate != 0 && currencyRate != 1;
    QList<TableSettingOption> out;
    for (C type : allCatalogColumnTypes()) {
        if (type == C::plu) continue;
        if (!usd && (type == C::supplyPriceUSD || type == C::retailPriceUSD)) continue;
        // A per-shop kind expands in place to one option per shop, keyed by the shop id; with no
        // shops it gives none.
        if (type == C::shopsInRetail || type == C::shopsInSupply) {
            for (const auto& shop : shops) {
                QString title = shop.name.value_or(QString());
                if (type == C::shopsInSupply) title += QStringLiteral(" (") + supplyCurrency + QLatin1Char(')');
                out.push_back({type, true, title, shop.id.value_or(QString())});
            }
            continue;
        }
        // The translated title doubles as the id here, so the id changes with the language and
        // must not be used to match stored columns.
        const QString title = tr(catalogColumnTitleKey(type));
        out.push_back({type, true, title, title});
    }
    return out;
}

bool isSameColumn(const TableSettingOption& option, const CatalogTableColumnSettingEntity& stored) {
    if (option.type != stored.type) return false;
    return !isPerShopColumn(option.type) || option.id == stored.shopId;
}

QList<TableSettingOption> buildTableOptions(const QList<ShopEntity>& shops, const std::optional<CatalogTableSettingsEntity>& saved,
                                            double currencyRate, const QString& supplyCurrency) {
    QList<TableSettingOption> remaining = buildDefaultTableOptions(shops, currencyRate, supplyCurrency);
    if (!saved) return remaining;
    QList<TableSettingOption> out;
    out.reserve(remaining.size());
    for (const auto& stored : saved->columns) {
        // A match is erased from the pool once used, so a column stored twice appears once. A
        // stored column without a match, such as one of a removed shop, is dropped. With defaults
        // A, B, C and stored C, A the result is C, A, B.
        const auto it = std::find_if(remaining.begin(), remaining.end(), [&](const TableSettingOption& o) { return isSameColumn(o, stored); });
        if (it == remaining.end()) continue;
        // Copied before the erase, which invalidates the iterator.
        TableSettingOption option = *it;
        option.isSelected = stored.isSelected;
        remaining.erase(it);
        out.push_back(std::move(option));
    }
    out.append(remaining);
    return out;
}

CatalogTableColumnSettingEntity toColumnSetting(const TableSettingOption& option) {
    CatalogTableColumnSettingEntity column;
    column.type = option.type;
    column.isSelected = option.isSelected;
    if (isPerShopColumn(option.type)) column.shopId = option.id;
    return column;
}

QList<TableSettingOption> reorderVisibleTableOption(CatalogTableColumnTypes type, int visibleIndex, bool showByShops,
                                                    const QList<TableSettingOption>& options, bool showSupplyPrice) {
    using C = CatalogTableColumnTypes;
    const auto isMoved = [type](const TableSettingOption& o) { return o.type == type; };
    // Must accept the same options as productTableColumnsOf, since the drop index counts the
    // columns on screen.
    const auto isVisible = [showByShops, showSupplyPrice](const TableSettingOption& o) {
        if (!o.isSelected || o.type == C::plu) return false;
        if (isPerShopColumn(o.type) && !showByShops) return false;
        return showSupplyPrice || (o.type != C::supplyPrice && o.type != C::supplyPriceUSD);
    };
    return moveVisibleOption<TableSettingOption>(options, isMoved, isVisible, visibleIndex);
}

}  // namespace tovix::catalog
