#pragma once

// The product table's columns: the defaults for a shop list and the merge of a stored layout.

#include "features/catalog/domain/entities/catalog_entities.h"
#include "shared/domain/entities/shop_entity.h"

namespace tovix::catalog {

// Every kind but `plu`, the USD kinds only at a rate other than 0 and 1, and one retail and
// one supply column per shop.
QList<TableSettingOption> buildDefaultTableOptions(const QList<ShopEntity>& shops, double currencyRate, const QString& supplyCurrency);
bool isSameColumn(const TableSettingOption& option, const CatalogTableColumnSettingEntity& stored);
// Stored columns keep their order and visibility; columns the layout does not know come last.
QList<TableSettingOption> buildTableOptions(const QList<ShopEntity>& shops, const std::optional<CatalogTableSettingsEntity>& saved,
                                            double currencyRate, const QString& supplyCurrency);
CatalogTableColumnSettingEntity toColumnSetting(const TableSettingOption& option);

// The layout after a column of `type` was dragged to `visibleIndex` among the shown columns:
// the unselected ones, the per-shop ones while not shown by shops and the supply prices
// without their right keep their places.
QList<TableSettingOption> reorderVisibleTableOption(CatalogTableColumnTypes type, int visibleIndex, bool showByShops,
                                                    const QList<TableSettingOption>& options, bool showSupplyPrice = true);

}  // namespace tovix::catalog
