#include "database/mappers/deep_copy.h"
#include "database/mappers/legacy_row_mappers.h"
#include "database/order/isar_order.h"
#include "database/product/isar_product.h"

namespace tovix::legacy {

namespace {

bool legacySettled(const std::optional<QString>& status) { return status && *status == QLatin1String("SUCCESS"); }

template <class Row, class Element>
QList<Row> childRowsOf(const std::optional<QList<Element>>& list, const QString& productId) {
    QList<Row> rows;
    if (!list) return rows;
    rows.reserve(list->size());
    for (const Element& e : *list) {
        Row& row = rows.emplaceBack();
        copyDeep(row, e);
        row.productId = productId;
    }
    return rows;
}

}  // namespace

ProductSnapshot IsarProductTableMapper::toSqliteSnapshot(const IsarProduct& p, qint64 nowMs) {
    const QString id = p.id.value_or(QString());
    ProductSnapshot out;
    ProductTableData& row = out.product;
    copyDeep(row, p);
    row.id = id;
    const bool unconfirmed = p.createdOffline.value_or(false) && p.outboundSyncState != OutboundProductSyncState::synced;
    if (!unconfirmed) row.serverConfirmedAtMs = nowMs;
    row.localRevision = p.outboundRevision.value_or(0);
    if (p.measurementUnit) {
        row.measurementUnitId = p.measurementUnit->id;
        row.measurementUnitName = p.measurementUnit->name;
        row.measurementUnitCompanyId = p.measurementUnit->companyId;
        row.measurementUnitShortName = p.measurementUnit->shortName;
        row.measurementUnitPrecision = p.measurementUnit->precision;
        row.measurementUnitIsDefault = p.measurementUnit->isDefault;
    }
    if (p.archivedBy) {
        row.archivedById = p.archivedBy->id;
        row.archivedByName = p.archivedBy->name;
    }
    if (p.prices) copyDeep(row, *p.prices);
    if (p.measurementValues) copyDeep(row, *p.measurementValues);
    // The lower-case copies and the visibility are the store's to derive on write.
    row.nameLower.reset();
    row.baseNameLower.reset();
    row.skuLower.reset();
    row.barcodeLower.reset();
    row.isVisible = false;

    if (p.additionalBarcodes) {
        for (const QString& code : *p.additionalBarcodes) out.barcodes.push_back({id, code, QString()});
    }
    out.shopStocks = childRowsOf<ProductShopStockTableData>(p.shopMeasurementValues, id);
    if (p.shopPrices) {
        for (const ShopPrice& s : *p.shopPrices) {
            ProductShopPriceTableData& price = out.shopPrices.emplaceBack();
            copyDeep(price, s);
            price.productId = id;
            for (ProductCurrencyPriceTableData c : childRowsOf<ProductCurrencyPriceTableData>(s.currencyPrices, id)) {
                c.shopId = s.shopId;
                out.currencyPrices.push_back(c);
            }
            if (!s.promos) continue;
            for (const IsarProductPromo& promo : *s.promos) {
                ProductPromoTableData& row = out.promos.emplaceBack();
                copyDeep(row, promo);
                row.productId = id;
                row.shopId = s.shopId;
                row.promoId = promo.id;
                for (const QString& shop : promo.shopIds.value_or(QList<QString>{})) {
                    ProductPromoShopTableData& ps = out.promoShops.emplaceBack();
                    ps.productId = id;
                    ps.shopId = s.shopId;
                    ps.promoId = promo.id;
                    ps.promoShopId = shop;
                }
            }
        }
    }
    if (p.categories) {
        for (const Category& c : *p.categories) {
            ProductCategoryLinkTableData& link = out.categories.emplaceBack();
            copyDeep(link, c);
            link.productId = id;
            link.categoryId = c.id;
            for (const QString& parent : c.allParentIds.value_or(QList<QString>{})) {
                ProductCategoryParentIdTableData& row = out.categoryParentIds.emplaceBack();
                row.productId = id;
                row.categoryId = c.id;
                row.parentId = parent;
            }
        }
    }
    if (p.suppliers) {
        for (const Supplier& s : *p.suppliers) {
            if (!s.id) continue;
            ProductSupplierTableData& row = out.suppliers.emplaceBack();
            copyDeep(row, s);
            row.productId = id;
            row.supplierId = *s.id;
        }
    }
    out.customFields = childRowsOf<ProductCustomFieldTableData>(p.customFields, id);
    if (p.setProducts) {
        for (const SetProduct& s : *p.setProducts) {
            ProductSetProductTableData& row = out.setProducts.emplaceBack();
            copyDeep(row, s);
            row.kitId = id;
        }
    }
    if (p.productAttributes) {
        for (const ProductAttribute& a : *p.productAttributes) {
            ProductAttributeTableData& row = out.productAttributes.emplaceBack();
            copyDeep(row, a);
            row.productId = id;
            row.productAttributeId = a.id;
        }
    }
    out.productSupplierStock = childRowsOf<ProductSupplierStockTableData>(p.productSupplierStock, id);
    return out;
}

OrderSnapshot IsarOrderTableMapper::toSqliteSnapshot(const IsarOrder& o, qint64 nowMs) {
    OrderSnapshot out;
    copyDeep(out, o);
    const bool hasSyncStatus = o.syncStatus && !o.syncStatus->isEmpty();
    out.createdOffline = hasSyncStatus;
    const bool confirmed = legacySettled(o.syncStatus) || legacySettled(o.editStatus) || legacySettled(o.deleteStatus) ||
                           (!hasSyncStatus && o.parkStatus && *o.parkStatus == QLatin1String("completed"));
    out.serverConfirmedAtMs = confirmed ? std::optional<qint64>(nowMs) : std::nullopt;
    out.localRevision = 0;
    return out;
}

}  // namespace tovix::legacy
