/*
 * Turns the editor's values into product snapshots and back, without reading a store or the
 * network: the caller passes in settings, names and stock plans. A create runs planStocks, then
 * inEveryShop, then buildLocalProduct, so each plan feeds the next step. An edit starts from
 * toOfflineProductEntity, which splits stock into what is left and what was sold, and returns
 * through applyOfflineEdit, which puts the two together again with withShopStock and
 * withShopPrice. Both directions must keep to the same rule, total = active + sold, or an edit
 * would change the sales history.
 */
#include "features/create_product/data/mappers/product_card_mappers.h"

#include "features/create_product/domain/rules/product_card_rules.h"

#include <algorithm>

namespace tovix::create_product {

// A shop without an entry reads as 0, the same as a shop entered with 0; contains tells the two
// apart.
double ShopFigures::valueOf(const QString& shopId) const {
    for (const auto& [id, value] : entries)
        if (id == shopId) return value;
    return 0;
}

bool ShopFigures::contains(const QString& shopId) const {
    for (const auto& e : entries)
        if (e.first == shopId) return true;
    return false;
}

namespace {

// Overwrites in place, so a repeated shop keeps its first position but takes the last figure: A=1,
// B=2, A=3 ends as A=3, B=2.
void setFigure(ShopFigures& figures, const QString& shopId, double value) {
    for (auto& e : figures.entries) {
        if (e.first == shopId) {
            e.second = value;
            return;
        }
    }
    figures.entries.push_back({shopId, value});
}

QList<ProductCustomFieldTableData> customFieldRows(const QString& productId, const QList<ProductCustomFieldValueEntity>& values,
                                                   const CharacteristicsById& characteristics) {
    QList<ProductCustomFieldTableData> rows;
    for (const auto& v : values) {
        // Blank is judged on the trimmed text, but the row below stores the value as typed, outer
        // spaces included.
        if (v.value.trimmed().isEmpty()) continue;
        ProductCustomFieldTableData row;
        row.productId = productId;
        row.customFieldId = v.characteristicId;
        // A characteristic missing from the map still gives a row with its id and value; just the
        // two name columns stay unset. Callers may therefore pass an empty map when the names
        // could not be read.
        if (const auto it = characteristics.constFind(v.characteristicId); it != characteristics.cend()) {
            row.customFieldName = it->name;
            row.customFieldSystemName = it->systemName;
        }
        row.customFieldValue = v.value;
        rows.push_back(row);
    }
    return rows;
}

// Keeps absent apart from zero: no wholesale price or margin stays an empty column instead of
// becoming 0.
std::optional<double> optionalReal(const std::optional<Number>& v) {
    if (!v) return std::nullopt;
    return v->toDouble();
}

}  // namespace

CreateStockPlan planStocks(const CreateProductEntity& values, const QString& currentShopId) {
    CreateStockPlan plan;
    // The form's own quantity counts in this branch alone; once there are per-shop entries it is
    // ignored. The thresholds stay empty here, so valueOf later reads 0 for them and no low-stock
    // trigger is set.
    if (values.shopStocks.isEmpty()) {
        plan.quantities.entries.push_back({currentShopId, values.quantity.toDouble()});
        return plan;
    }
    for (const auto& s : values.shopStocks) {
        // Quantity and threshold are set together, so both lists hold the same shops in the same
        // order.
        setFigure(plan.quantities, s.shopId, s.quantity.toDouble());
        setFigure(plan.thresholds, s.shopId, s.minQuantity.toDouble());
    }
    return plan;
}

CreateStockPlan inEveryShop(const CreateStockPlan& stocks, const QStringList& shopIds) {
    CreateStockPlan out;
    out.thresholds = stocks.thresholds;
    // The result follows shopIds, not the plan: with B=5 and shops A, B, C the quantities become
    // 0, 5, 0. A planned shop that shopIds lacks would be dropped, and a repeated id would give
    // two entries, so the caller has to pass a complete list without duplicates. Thresholds need
    // no such filling, as they are looked up by shop id.
    for (const auto& shopId : shopIds) out.quantities.entries.push_back({shopId, stocks.quantities.valueOf(shopId)});
    return out;
}

ProductSnapshot buildLocalProduct(const CreateProductEntity& values, const CharacteristicsById& characteristics, const QString& currentShopId,
                                  const QString& productId, const std::optional<QString>& mainImageUrl, const CreateStockPlan& stocks,
                                  const QList<ProductSupplierTableData>& suppliers, const ProductCardSettings& settings) {
    // Child lists that are not filled here, such as the category links, stay empty; a caller that
    // needs them adds them to the returned snapshot.
    ProductSnapshot p;
    auto& row = p.product;
    row.id = productId;
    row.companyId = settings.companyId;
    // The row has room for one category, so the first id is the one that counts; the order of
    // categoryIds matters.
    if (!values.categoryIds.isEmpty()) row.categoryId = values.categoryIds.first();
    row.name = values.name;
    row.sku = values.sku;
    row.barcode = values.barcode;
    row.description = values.description;
    row.mainImageUrl = mainImageUrl;
    row.retailPrice = values.retailPrice.toDouble();
    row.supplyPrice = values.supplyPrice.toDouble();
    row.measurementUnitId = values.measurementUnitId;
    row.measurementUnitName = values.measurementUnitName;
    row.measurementUnitShortName = values.measurementUnitShortName;
    row.supplierId = values.supplierId;
    row.brandId = values.brandId;
    row.freePrice = values.freePrice;
    row.productTypeId = QString::fromLatin1(kProductTypeProduct);
    row.isMarked = false;
    row.isVisible = false;
    row.isScalable = values.isScalable;
    // A PLU left over in the form is not stored for a product that is not sold by scale.
    if (values.isScalable) row.scalePlu = values.scalePlu;
    row.localRevision = 0;

    p.customFields = customFieldRows(productId, values.customFields, characteristics);

    // The prices are written twice, on the product row and on this shop row. Just the current shop
    // gets a price row, although the loop below writes stock for each shop of the plan.
    ProductShopPriceTableData price;
    price.productId = productId;
    price.shopId = currentShopId;
    price.retailPrice = values.retailPrice.toDouble();
    price.supplyPrice = values.supplyPrice.toDouble();
    price.retailCurrency = settings.retailCurrency;
    price.supplyCurrency = settings.supplyCurrency;
    price.wholesalePrice = optionalReal(values.wholesalePrice);
    p.shopPrices.push_back(price);

    for (const auto& [shopId, quantity] : stocks.quantities.entries) {
        ProductShopStockTableData stock;
        stock.productId = productId;
        stock.shopId = shopId;
        // A threshold of 0 means no warning, so the trigger is on only above it: 5 gives
        // hasTrigger true, 0 gives false.
        const double threshold = stocks.thresholds.valueOf(shopId);
        stock.smallLeftMeasurementValue = threshold;
        stock.hasTrigger = threshold > 0;
        // Total and active start equal because nothing has been sold yet; the sold quantity is
        // later read as total minus active, here 0.
        stock.totalMeasurementValue = quantity;
        stock.totalActiveMeasurementValue = quantity;
        p.shopStocks.push_back(stock);
    }
    p.suppliers = suppliers;
    return p;
}

QList<ProductCategoryLinkTableData> categoryLinks(const QString& productId, const QStringList& categoryIds,
                                                  const QHash<QString, QString>& categoryNames) {
    QList<ProductCategoryLinkTableData> links;
    for (const auto& id : categoryIds) {
        ProductCategoryLinkTableData link;
        link.productId = productId;
        link.categoryId = id;
        // Three outcomes: a known id takes its catalogue name, an unknown id that is plain text
        // serves as its own name, and an unknown UUID stays without a name rather than showing the
        // raw id.
        if (const auto it = categoryNames.constFind(id); it != categoryNames.cend()) {
            link.name = *it;
        } else if (!isStrictUuid(id)) {
            link.name = id;
        }
        links.push_back(link);
    }
    return links;
}

QList<ProductSupplierTableData> supplierLinks(const QString& productId, const QStringList& supplierIds,
                                              const QHash<QString, SupplierSnapshot>& suppliers) {
    QList<ProductSupplierTableData> rows;
    for (const auto& id : supplierIds) {
        ProductSupplierTableData row;
        row.productId = productId;
        row.supplierId = id;
        // An unknown supplier keeps its row with the id alone, so the link is not lost when the
        // supplier list could not be read.
        if (const auto it = suppliers.constFind(id); it != suppliers.cend()) {
            row.companyId = it->companyId;
            row.name = it->name;
        }
        rows.push_back(row);
    }
    return rows;
}

OfflineProductEntity toOfflineProductEntity(const ProductSnapshot& product) {
    const auto& row = product.product;
    OfflineProductEntity e;
    e.id = row.id;
    e.name = row.name.value_or(QString());
    e.sku = row.sku.value_or(QString());
    e.barcode = row.barcode.value_or(QString());
    // An absent outbound shop becomes an empty id. The searches below map an absent row shop the
    // same way, so in that case they pick the first row that has no shop.
    e.shopId = row.outboundShopId.value_or(QString());

    const ProductShopPriceTableData* price = nullptr;
    for (const auto& p : product.shopPrices) {
        if (p.shopId.value_or(QString()) == e.shopId) {
            price = &p;
            break;
        }
    }
    const ProductShopStockTableData* stock = nullptr;
    for (const auto& s : product.shopStocks) {
        if (s.shopId.value_or(QString()) == e.shopId) {
            stock = &s;
            break;
        }
    }
    // The product row's price wins, then the shop's price row, then 0. A price of 0 on the product
    // row is a present value and does not fall through.
    e.supplyPrice = row.supplyPrice ? *row.supplyPrice : (price && price->supplyPrice ? *price->supplyPrice : 0.0);
    e.retailPrice = row.retailPrice ? *row.retailPrice : (price && price->retailPrice ? *price->retailPrice : 0.0);
    if (price && price->wholesalePrice) e.wholesalePrice = *price->wholesalePrice;
    if (row.outboundProfitMargin) e.profitMargin = *row.outboundProfitMargin;
    e.freePrice = row.freePrice.value_or(false);
    if (const auto unit = product.measurementUnit()) e.measurementUnitId = unit->id;
    e.brandId = row.brandId;
    e.supplierId = row.supplierId;
    // The supplier column comes first; the first supplier link is used only when the column is
    // empty. The categories below go the other way round: the links first, the single column as
    // the fallback.
    if (!e.supplierId && !product.suppliers.isEmpty()) e.supplierId = product.suppliers.first().supplierId;
    for (const auto& link : product.categories)
        if (link.categoryId) e.categoryIds.push_back(*link.categoryId);
    if (e.categoryIds.isEmpty() && row.categoryId) e.categoryIds.push_back(*row.categoryId);
    e.description = row.description;
    for (const auto& f : product.customFields) {
        // Fields without an id or with blank text are left out, the same test customFieldRows
        // makes when writing.
        if (!f.customFieldId || !f.customFieldValue || f.customFieldValue->trimmed().isEmpty()) continue;
        e.customFields.push_back({*f.customFieldId, *f.customFieldValue});
    }
    const double total = stock ? stock->totalMeasurementValue.value_or(0) : 0;
    // A missing active figure counts as the total, meaning nothing sold. With total 10 and active
    // 7 the form shows quantity 7 and sold 3; without a stock row both are 0.
    const double active = stock ? stock->totalActiveMeasurementValue.value_or(total) : 0;
    e.quantity = active;
    e.soldQuantity = total - active;
    return e;
}

QList<ProductShopStockTableData> withShopStock(const QList<ProductShopStockTableData>& rows, const QString& productId, double quantity,
                                               const QString& shopId) {
    QList<ProductShopStockTableData> out = rows;
    for (auto& row : out) {
        if (row.shopId.value_or(QString()) != shopId) continue;
        const double total = row.totalMeasurementValue.value_or(0);
        const double active = row.totalActiveMeasurementValue.value_or(total);
        // What was sold is kept while the remaining stock changes: total 10 and active 7 mean 3
        // sold, so a new quantity of 20 gives total 23 and active 20. Both old figures must be
        // read before either column is written. The row's threshold and trigger are left as they
        // are.
        row.totalMeasurementValue = quantity + (total - active);
        row.totalActiveMeasurementValue = quantity;
        return out;
    }
    ProductShopStockTableData added;
    added.productId = productId;
    added.shopId = shopId;
    added.smallLeftMeasurementValue = 0.0;
    added.hasTrigger = false;
    added.totalMeasurementValue = quantity;
    added.totalActiveMeasurementValue = quantity;
    out.push_back(added);
    return out;
}

QList<ProductShopPriceTableData> withShopPrice(const QList<ProductShopPriceTableData>& rows, const QString& productId, const QString& shopId,
                                               const OfflineProductEntity& values, const ProductCardSettings& settings) {
    // Shared by the found row and the added one. It writes just the three prices, so an existing
    // row keeps its currencies and promotion price, while an absent wholesale price clears the
    // column.
    auto apply = [&values](ProductShopPriceTableData& row) {
        row.retailPrice = values.retailPrice.toDouble();
        row.supplyPrice = values.supplyPrice.toDouble();
        row.wholesalePrice = optionalReal(values.wholesalePrice);
    };
    QList<ProductShopPriceTableData> out = rows;
    for (auto& row : out) {
        if (row.shopId.value_or(QString()) != shopId) continue;
        apply(row);
        return out;
    }
    ProductShopPriceTableData added;
    added.productId = productId;
    added.shopId = shopId;
    // Currencies come from the settings for a new row only.
    added.retailCurrency = settings.retailCurrency;
    added.supplyCurrency = settings.supplyCurrency;
    apply(added);
    out.push_back(added);
    return out;
}

ProductMeasurementUnitRecord editedUnitRecord(const ProductSnapshot& stored, const QString& unitId,
                                              const std::optional<MeasurementUnitSnapshot>& picked) {
    // With an unchanged unit the whole stored record is returned, because the picked snapshot
    // fills only name and short name; building it anew would lose the company, precision and
    // default flag.
    if (auto current = stored.measurementUnit(); current && current->id == unitId) return *current;
    ProductMeasurementUnitRecord unit;
    unit.id = unitId;
    if (picked) {
        unit.name = picked->name;
        unit.shortName = picked->shortName;
    }
    return unit;
}

ProductSnapshot applyOfflineEdit(const ProductSnapshot& stored, const OfflineProductEntity& values,
                                 const QList<ProductCategoryLinkTableData>& categories, const CharacteristicsById& characteristics,
                                 const ProductMeasurementUnitRecord& unit, const QList<ProductSupplierTableData>& suppliers,
                                 const ProductCardSettings& settings) {
    // Starts from a full copy, so a column not assigned below, such as the main image or the PLU,
    // keeps its stored value.
    ProductSnapshot edited = stored;
    auto& row = edited.product;
    // The stored outbound shop wins over the form's shop, and it decides which price and stock
    // rows are changed; rows of other shops pass through untouched.
    const QString shopId = row.outboundShopId.value_or(values.shopId);
    row.name = values.name;
    row.sku = values.sku;
    row.barcode = values.barcode;
    row.freePrice = values.freePrice;
    row.retailPrice = values.retailPrice.toDouble();
    row.supplyPrice = values.supplyPrice.toDouble();
    row.brandId = values.brandId;
    row.supplierId = values.supplierId;
    row.categoryId = values.categoryIds.isEmpty() ? std::nullopt : std::optional<QString>(values.categoryIds.first());
    row.description = values.description;
    row.measurementUnitId = unit.id;
    row.measurementUnitName = unit.name;
    row.measurementUnitCompanyId = unit.companyId;
    row.measurementUnitShortName = unit.shortName;
    row.measurementUnitPrecision = unit.precision;
    row.measurementUnitIsDefault = unit.isDefault;
    row.outboundProfitMargin = optionalReal(values.profitMargin);

    // The fields are replaced as a whole: one that was cleared or removed in the form disappears
    // from the product.
    edited.customFields = customFieldRows(row.id, values.customFields, characteristics);
    edited.shopPrices = withShopPrice(stored.shopPrices, row.id, shopId, values, settings);
    // A percentage promotion of the shop takes its share off a changed retail price, as the
    // server works it out and as a goods receipt does; any other promotion price stays.
    for (auto& price : edited.shopPrices) {
        if (price.shopId.value_or(QString()) != shopId) continue;
        // Looks up the same shop's row as it was before the edit. If the retail price did not
        // change, the loop ends and the promotion price stays; a shop that had no row counts as
        // changed.
        const auto before = std::find_if(stored.shopPrices.begin(), stored.shopPrices.end(), [&](const auto& p) { return p.shopId == price.shopId; });
        if (before != stored.shopPrices.end() && before->retailPrice == price.retailPrice) break;
        std::optional<double> percent;
        for (const auto& promo : stored.promosOf(price)) {
            if (!promo.discountType || !promo.discountType->toUpper().startsWith(QStringLiteral("PERCENT"))) continue;
            if (promo.discountValue.value_or(0) <= 0) continue;
            // Of several percentage promotions the largest counts. With 10 and 25 percent on a new
            // retail price of 200, the promotion price becomes 200 * (1 - 0.25) = 150. Without a
            // positive percentage the stored promotion price is kept.
            percent = std::max(percent.value_or(0), *promo.discountValue);
        }
        if (percent && price.retailPrice) price.promoPrice = *price.retailPrice * (1.0 - *percent / 100.0);
        break;
    }
    edited.shopStocks = withShopStock(stored.shopStocks, row.id, values.quantity.toDouble(), shopId);
    edited.categories = categories;
    // The parent ids are emptied on the links and on the product together, so no ancestor of a
    // category chosen earlier stays behind.
    for (auto& link : edited.categories) link.parentId.reset();
    edited.categoryParentIds.clear();
    edited.suppliers = suppliers;
    return edited;
}

}  // namespace tovix::create_product
