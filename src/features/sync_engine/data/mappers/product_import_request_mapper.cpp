/*
 * Checks a locally stored product and maps it to an import item that creates it, or returns an
 * error that says what is missing. All checks come before the item is filled, so a rejected
 * product leaves no partial item behind. The product type decides the quantity, and most optional
 * values fall back to an empty text, 0 or false.
 */
#include "features/sync_engine/data/mappers/product_import_request_mapper.h"

namespace tovix::ProductImportRequestMapper {

using api::product_import::ProductImportCustomFieldDto;
using api::product_import::ProductImportItemDto;

namespace {

OutboundError invalid(const QString& message) { return OutboundError::invariantViolation(QStringLiteral("local_validation"), message); }

QString orNull(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

// The first stock entry of the outbound shop decides. If its total is missing, zero or negative
// there is no initial stock, even when a later entry for the same shop holds a positive one.
std::optional<double> initialStock(const ProductSnapshot& p) {
    const auto& shop = p.product.outboundShopId;
    if (!shop || shop->isEmpty()) return std::nullopt;
    for (const auto& stock : p.shopStocks) {
        if (stock.shopId != shop) continue;
        if (stock.totalMeasurementValue && *stock.totalMeasurementValue > 0) return stock.totalMeasurementValue;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::variant<ProductImportItemDto, OutboundError> toProductImportItem(const ProductSnapshot& p, const QString& importItemId) {
    const auto& row = p.product;
    if (row.id.isEmpty()) return invalid(QStringLiteral("the product has no id"));
    // The trimmed texts are both checked and sent, so a name made only of spaces is rejected as
    // missing.
    const QString name = row.name.value_or(QString()).trimmed();
    const QString sku = row.sku.value_or(QString()).trimmed();
    const QString barcode = row.barcode.value_or(QString()).trimmed();
    if (name.isEmpty() || sku.isEmpty() || barcode.isEmpty()) {
        return invalid(QStringLiteral("name, SKU and barcode are all required for an offline product"));
    }
    double quantity = 0;
    // A service needs no stock entry and goes out with quantity 1.
    if (row.productTypeId == QLatin1String(kProductTypeService)) {
        quantity = 1;
    } else if (row.productTypeId == QLatin1String(kProductTypeProduct)) {
        const auto stock = initialStock(p);
        if (!stock) {
            return invalid(QStringLiteral("no positive initial stock for shop ") + orNull(row.outboundShopId) +
                           QStringLiteral(" — the import will not guess one"));
        }
        quantity = *stock;
    } else {
        return invalid(QStringLiteral("product type ") + orNull(row.productTypeId) + QStringLiteral(" cannot be created offline"));
    }

    ProductImportItemDto item;
    item.importItemId = importItemId;
    item.id = row.id;
    item.operation = QStringLiteral("create");
    item.productTypeId = row.productTypeId;
    item.name = name;
    item.sku = sku;
    item.barcode = barcode;
    item.description = row.description.value_or(QString());
    item.brandId = row.brandId.value_or(QString());
    // The product's own supplier id wins whenever it is set. The linked suppliers are searched
    // only when it is absent, and the first non-empty id is taken.
    if (row.supplierId) {
        item.supplierId = *row.supplierId;
    } else {
        QString supplier;
        for (const auto& id : p.supplierIds()) {
            if (!id.isEmpty()) {
                supplier = id;
                break;
            }
        }
        item.supplierId = supplier;
    }
    for (const auto& link : p.categories) {
        if (link.categoryId && !link.categoryId->isEmpty()) item.categoryIds.push_back(*link.categoryId);
    }
    // The product's single category is used only when the links gave none.
    if (item.categoryIds.isEmpty() && row.categoryId && !row.categoryId->isEmpty()) item.categoryIds.push_back(*row.categoryId);
    const auto unit = p.measurementUnit();
    item.measurementUnitId = unit && unit->id ? *unit->id : QString();
    // Takes the first wholesale price set for the outbound shop. For shop A, the entries B 50, A
    // without a price and A 40 give 40. Without an outbound shop the first wholesale price of any
    // shop is used, and with no match it stays 0.
    double wholesale = 0;
    for (const auto& price : p.shopPrices) {
        if (row.outboundShopId && price.shopId != row.outboundShopId) continue;
        if (price.wholesalePrice) {
            wholesale = *price.wholesalePrice;
            break;
        }
    }
    item.supplyPrice = row.supplyPrice.value_or(0);
    item.retailPrice = row.retailPrice.value_or(0);
    item.wholesalePrice = wholesale;
    item.freePrice = row.freePrice.value_or(false);
    item.measurementValue = quantity;
    for (const auto& field : p.customFields) {
        const QString id = field.customFieldId.value_or(QString());
        const QString value = field.customFieldValue.value_or(QString());
        // Trimming serves only to detect a blank value; a value that passes is sent with its
        // spaces.
        if (id.isEmpty() || value.trimmed().isEmpty()) continue;
        ProductImportCustomFieldDto dto;
        dto.productCharacteristicId = id;
        dto.value = value;
        item.productCustomFields.push_back(std::move(dto));
    }
    return item;
}

}  // namespace tovix::ProductImportRequestMapper
