#pragma once

// The catalogue's small value records: figures, currency, reference lists, table layout and
// the sync record of one product.

#include "core/database_sqlite/models/product_type_ids.h"
#include "core/value/value.h"
#include "features/catalog/domain/entities/catalog_search_filter.h"
#include "shared/domain/entities/permission_entity.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace tovix::catalog {

// The all, active, inactive and negative tabs show stock quantities of simple products summed
// over the tab shops; the low-stock, zero and scales tabs show product counts.
struct CatalogStatistics {
    qint64 totalCount = 0;
    double allQuantity = 0;
    double activeQuantity = 0;
    double inactiveQuantity = 0;
    qint64 smallLeftProductsCount = 0;
    qint64 zeroLeftProductsCount = 0;
    double negativeQuantity = 0;
    qint64 scalableProductsCount = 0;
    double totalQuantity = 0;
    double totalSupplyPrice = 0;
    double totalRetailPrice = 0;
    bool operator==(const CatalogStatistics&) const = default;
};
TOVIX_VALUE(CatalogStatistics, totalCount, allQuantity, activeQuantity, inactiveQuantity, smallLeftProductsCount, zeroLeftProductsCount,
            negativeQuantity, scalableProductsCount, totalQuantity, totalSupplyPrice, totalRetailPrice)

// What decides whether computed figures still answer the filter: every selection as a set,
// the search text in lower case, the layout's company and shop and the permissions. Page, page
// size, sort, stock tab and the scales switch are left out on purpose.
struct CatalogStatisticsKey {
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    QString search;
    QSet<QString> shopIds;
    std::optional<double> supplyMinPrice;
    std::optional<double> supplyMaxPrice;
    std::optional<double> retailMinPrice;
    std::optional<double> retailMaxPrice;
    std::optional<double> wholesaleMinPrice;
    std::optional<double> wholesaleMaxPrice;
    QSet<QString> brandIds;
    QSet<QString> categoryIds;
    QSet<QString> supplierIds;
    QSet<QString> customFieldIds;
    QSet<QString> skuIds;
    QSet<QString> measurementUnitIds;
    ShowFreePrice showFreePrice = ShowFreePrice::all;
    QSet<int> syncStatuses;
    double currencyRate = 1;
    QMap<QString, PermissionEntity> permissions;
    bool operator==(const CatalogStatisticsKey&) const = default;
};

struct CompanyCurrencyEntity {
    QString companyId;
    double currencyRate = 0;
    QString retailCurrency;
    QString supplyCurrency;
    bool operator==(const CompanyCurrencyEntity&) const = default;
    // The rate the figures are converted with: 0 (unknown) counts as 1.
    double effectiveRate() const { return currencyRate == 0 ? 1 : currencyRate; }
};
TOVIX_VALUE(CompanyCurrencyEntity, companyId, currencyRate, retailCurrency, supplyCurrency)

struct BrandEntity {
    QString id;
    QString name;
    bool operator==(const BrandEntity&) const = default;
};
TOVIX_VALUE(BrandEntity, id, name)

struct CatalogCategoryEntity {
    QString id;
    QString name;
    qint64 deletedAt = 0;
    bool isOpen = false;
    bool operator==(const CatalogCategoryEntity&) const = default;
};
TOVIX_VALUE(CatalogCategoryEntity, id, name, deletedAt, isOpen)

struct CatalogSupplierEntity {
    QString id;
    QString name;
    QList<QString> phoneNumbers;
    bool operator==(const CatalogSupplierEntity&) const = default;
};
TOVIX_VALUE(CatalogSupplierEntity, id, name, phoneNumbers)

// A custom field definition (the shared domain's CustomFieldEntity is a product's value).
struct CustomFieldEntity {
    QString id;
    QString name;
    QString systemName;
    bool isEditable = false;
    bool visibleWhenDeleted = false;
    bool isDeletable = false;
    bool isDynamic = false;
    QString type;
    bool operator==(const CustomFieldEntity&) const = default;
};
TOVIX_VALUE(CustomFieldEntity, id, name, systemName, isEditable, visibleWhenDeleted, isDeletable, isDynamic, type)

struct MeasurmentUnitEntity {
    QString id;
    QString name;
    QString companyId;
    QString shortName;
    QString precision;
    bool isEditable = false;
    bool isDefault = false;
    bool operator==(const MeasurmentUnitEntity&) const = default;
};
TOVIX_VALUE(MeasurmentUnitEntity, id, name, companyId, shortName, precision, isEditable, isDefault)

struct SkuEntity {
    QString fieldValue;
    QString fieldValueName;
    bool operator==(const SkuEntity&) const = default;
};
TOVIX_VALUE(SkuEntity, fieldValue, fieldValueName)

// One column of the product table: list order is display order. `id` is the shop id of a
// per-shop column and the translated title otherwise.
struct TableSettingOption {
    CatalogTableColumnTypes type = CatalogTableColumnTypes::name;
    bool isSelected = true;
    QString title;
    QString id;
    bool operator==(const TableSettingOption&) const = default;
};
TOVIX_VALUE(TableSettingOption, type, isSelected, title, id)

struct CatalogTableColumnSettingEntity {
    CatalogTableColumnTypes type = CatalogTableColumnTypes::name;
    std::optional<QString> shopId;
    bool isSelected = true;
    bool operator==(const CatalogTableColumnSettingEntity&) const = default;
};
TOVIX_VALUE(CatalogTableColumnSettingEntity, type, shopId, isSelected)

struct CatalogTableSettingsEntity {
    QList<CatalogTableColumnSettingEntity> columns;
    bool showByShops = false;
    bool operator==(const CatalogTableSettingsEntity&) const = default;
};
TOVIX_VALUE(CatalogTableSettingsEntity, columns, showByShops)

struct ProductSyncRecordEntity {
    QString productId;
    bool createdOffline = false;
    std::optional<qint64> serverConfirmedAtMs;
    bool operator==(const ProductSyncRecordEntity&) const = default;
};
TOVIX_VALUE(ProductSyncRecordEntity, productId, createdOffline, serverConfirmedAtMs)

// A product as the label scale takes it.
struct ScalableProductEntity {
    qint64 plu = 0;
    qint64 code = 0;
    QString name;
    double retailPrice = 0;
    bool operator==(const ScalableProductEntity&) const = default;
};
TOVIX_VALUE(ScalableProductEntity, plu, code, name, retailPrice)

// The fixed id of the label-scales application.
inline constexpr const char* kScalesApplicationId = "b1ab72a1-1327-449f-b669-3ac34cfcadd2";

// Permission slugs the catalogue reads.
namespace catalog_permissions {
inline const QString statistics = QStringLiteral("catalog-statistics");
inline const QString excelExport = QStringLiteral("product-excel-export");
inline const QString productList = QStringLiteral("product-list");
inline const QString supplyPrice = QStringLiteral("product-supply-price");
inline const QString productEdit = QStringLiteral("product-edit");
}  // namespace catalog_permissions

using CatalogPermissions = QMap<QString, PermissionEntity>;

}  // namespace tovix::catalog
