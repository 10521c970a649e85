/*
 * Read helpers over a stored product's flat rows: they gather scattered columns into small
 * records, pick out the child rows that belong to a given parent row, and make a changed copy of
 * the stock. Parent and child rows are joined here by comparing ids in a linear scan, and the
 * results keep the order of the stored lists. None of the methods changes the snapshot it is
 * called on.
 */
#include "core/database_sqlite/models/product_snapshot.h"

namespace tovix {

std::optional<ProductMeasurementUnitRecord> ProductSnapshot::measurementUnit() const {
    const auto& p = product;
    if (!p.measurementUnitId && !p.measurementUnitName && !p.measurementUnitCompanyId && !p.measurementUnitShortName &&
        !p.measurementUnitPrecision && !p.measurementUnitIsDefault) {
        return std::nullopt;
    }
    // Filled by position, and several neighbouring members share a type, so a swapped pair would
    // still compile. Keep this order the same as in the record's declaration.
    return ProductMeasurementUnitRecord{p.measurementUnitId, p.measurementUnitName, p.measurementUnitCompanyId,
                                        p.measurementUnitShortName, p.measurementUnitPrecision, p.measurementUnitIsDefault};
}

std::optional<ProductArchivedByRecord> ProductSnapshot::archivedBy() const {
    // One of the two is enough: a row with a name but no id still gives a record, with its id left
    // empty.
    if (!product.archivedById && !product.archivedByName) return std::nullopt;
    return ProductArchivedByRecord{product.archivedById, product.archivedByName};
}

QStringList ProductSnapshot::additionalBarcodes() const {
    QStringList out;
    out.reserve(barcodes.size());
    for (const auto& b : barcodes) out.push_back(b.barcode);
    return out;
}

QStringList ProductSnapshot::supplierIds() const {
    QStringList out;
    out.reserve(suppliers.size());
    for (const auto& s : suppliers) out.push_back(s.supplierId);
    return out;
}

QList<ProductCurrencyPriceTableData> ProductSnapshot::currencyPricesOf(const ProductShopPriceTableData& price) const {
    QList<ProductCurrencyPriceTableData> out;
    for (const auto& c : currencyPrices) {
        // Only the shop is compared, so two price rows of the same shop would get the same
        // currency rows.
        if (c.shopId == price.shopId) out.push_back(c);
    }
    return out;
}

QList<ProductPromoTableData> ProductSnapshot::promosOf(const ProductShopPriceTableData& price) const {
    QList<ProductPromoTableData> out;
    for (const auto& p : promos) {
        if (p.shopId == price.shopId) out.push_back(p);
    }
    return out;
}

QList<ProductPromoShopTableData> ProductSnapshot::promoShopsOf(const ProductPromoTableData& promo) const {
    QList<ProductPromoShopTableData> out;
    for (const auto& s : promoShops) {
        // Both ids have to match. If promotion P runs under shops A and B, the row for A gets only
        // the links stored under A.
        if (s.shopId == promo.shopId && s.promoId == promo.promoId) out.push_back(s);
    }
    return out;
}

QStringList ProductSnapshot::allParentIdsOf(const ProductCategoryLinkTableData& link) const {
    QStringList out;
    for (const auto& p : categoryParentIds) {
        if (p.categoryId == link.categoryId) out.push_back(p.parentId);
    }
    return out;
}

ProductSnapshot ProductSnapshot::mapShopStock(const QString& shopId,
                                              const std::function<ProductShopStockTableData(const ProductShopStockTableData&)>& transform) const {
    ProductSnapshot out = *this;
    QList<ProductShopStockTableData> stocks;
    stocks.reserve(shopStocks.size());
    // transform runs once for each matching row, in list order, and other rows are copied as they
    // are. With no matching row the copy equals the original.
    for (const auto& s : shopStocks) stocks.push_back(s.shopId == shopId ? transform(s) : s);
    out.shopStocks = std::move(stocks);
    return out;
}

}  // namespace tovix
