#pragma once

// Pure conversions between the editor's values and the stored product: the local copy of a new
// product, the editable form of an offline-created one and the edit applied back to it.

#include "core/database_sqlite/models/catalogue_reference_snapshots.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "features/create_product/domain/entities/product_card_entities.h"

#include <QHash>

namespace tovix::create_product {

// Settings the mappers read, passed in so that they stay pure.
struct ProductCardSettings {
    QString companyId;
    QString retailCurrency = QStringLiteral("UZS");
    QString supplyCurrency = QStringLiteral("USD");
};

// Per-shop figures of a create, in the order the shops first appear.
struct ShopFigures {
    QList<std::pair<QString, double>> entries;
    double valueOf(const QString& shopId) const;
    bool contains(const QString& shopId) const;
};

// Quantities and thresholds of a create: the last entry of a shop counts; without entries the
// current shop holds the form's quantity and there are no thresholds.
struct CreateStockPlan {
    ShopFigures quantities;
    ShopFigures thresholds;
};
CreateStockPlan planStocks(const CreateProductEntity& values, const QString& currentShopId);
// The plan over every shop a new product goes to (`shopIds`, which hold the plan's shops), in
// that order, a shop without a quantity at 0: the stock rows the server makes for it.
CreateStockPlan inEveryShop(const CreateStockPlan& stocks, const QStringList& shopIds);

using CharacteristicsById = QHash<QString, ProductCharacteristicSnapshot>;

// The stored copy of a new product (row, custom fields, one price row of the current shop, the
// stock rows, the supplier rows); other child lists empty.
ProductSnapshot buildLocalProduct(const CreateProductEntity& values, const CharacteristicsById& characteristics, const QString& currentShopId,
                                  const QString& productId, const std::optional<QString>& mainImageUrl, const CreateStockPlan& stocks,
                                  const QList<ProductSupplierTableData>& suppliers, const ProductCardSettings& settings);

// One link per id in order, named from the catalogue; an unknown id is named by itself unless it
// is a UUID.
QList<ProductCategoryLinkTableData> categoryLinks(const QString& productId, const QStringList& categoryIds,
                                                  const QHash<QString, QString>& categoryNames);
QList<ProductSupplierTableData> supplierLinks(const QString& productId, const QStringList& supplierIds,
                                              const QHash<QString, SupplierSnapshot>& suppliers);

// The editable form of a stored product, for its outbound shop.
OfflineProductEntity toOfflineProductEntity(const ProductSnapshot& product);

// The stock rows with the shop's active stock set to `quantity` and its total keeping what was
// already sold; a shop without a row gets one.
QList<ProductShopStockTableData> withShopStock(const QList<ProductShopStockTableData>& rows, const QString& productId, double quantity,
                                               const QString& shopId);
QList<ProductShopPriceTableData> withShopPrice(const QList<ProductShopPriceTableData>& rows, const QString& productId, const QString& shopId,
                                               const OfflineProductEntity& values, const ProductCardSettings& settings);

// The unit record an edit stores: the stored one when its id is kept, else one built from the
// picked unit (none found: only the id).
ProductMeasurementUnitRecord editedUnitRecord(const ProductSnapshot& stored, const QString& unitId,
                                              const std::optional<MeasurementUnitSnapshot>& picked);

// The stored product with the edited values applied. An absent value clears its column.
ProductSnapshot applyOfflineEdit(const ProductSnapshot& stored, const OfflineProductEntity& values,
                                 const QList<ProductCategoryLinkTableData>& categories, const CharacteristicsById& characteristics,
                                 const ProductMeasurementUnitRecord& unit, const QList<ProductSupplierTableData>& suppliers,
                                 const ProductCardSettings& settings);

}  // namespace tovix::create_product
