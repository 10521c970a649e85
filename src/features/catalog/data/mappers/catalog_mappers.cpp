/*
 * Turns stored product snapshots, export slices and reference rows into the catalogue's entities,
 * and table column settings into JSON text and back. A snapshot takes one of three routes: the
 * list product, the details entity or the scale product. The details route also runs the list
 * mapping, because the price tag is built from the list product and not from the stored rows.
 * Export slices have their own route, in which products refer to shared arrays by place and range,
 * so a product can only be read together with the slice it came from. The functions keep no state
 * between calls. Most of them replace missing values with defaults, while the column decoder
 * throws on malformed input.
 */
#include "features/catalog/data/mappers/catalog_mappers.h"

#include <stdexcept>

namespace tovix::catalog {

namespace fam1 = catalog_product_entity;
namespace fam2 = catalog_product_details_entity;

namespace {

// The snapshot is passed along with the row because currency prices and promos are not in the row
// itself; the snapshot looks up those that belong to it. Both are filled by position, here supply,
// minimum, maximum, so reordering the members of the target structs would silently swap prices.
fam1::CatalogProductShopPriceEntity catalogShopPriceOf(const ProductSnapshot& s, const ProductShopPriceTableData& row) {
    fam1::CatalogProductShopPriceEntity price;
    price.shopId = row.shopId;
    price.supplyPrice = row.supplyPrice;
    price.retailPrice = row.retailPrice;
    price.wholesalePrice = row.wholesalePrice;
    price.minSupplyPrice = row.minSupplyPrice;
    price.maxSupplyPrice = row.maxSupplyPrice;
    price.promoPrice = row.promoPrice;
    price.supplyCurrency = row.supplyCurrency;
    for (const auto& c : s.currencyPricesOf(row)) price.currencyPrices.push_back({c.supplyPrice, c.minSupplyPrice, c.maxSupplyPrice});
    for (const auto& p : s.promosOf(row)) price.promos.push_back({p.promoId, p.name, p.discountType, p.discountValue});
    return price;
}

// The names joined with "," (a missing one as the empty text), made from the stored bytes at once.
QString joinedNames(const ProductExportSlice& slice, const std::vector<ProductExportSlice::Text>& names, ProductExportSlice::Range range) {
    // An empty range must return before names is indexed, and a single name skips the temporary
    // buffer.
    if (range.count == 0) return {};
    if (range.count == 1) return slice.texts.text(names[range.first]);
    std::string joined;
    for (std::size_t i = range.first; i < range.first + range.count; ++i) {
        // The separator goes before every name but the first, so a range with first 4 and count 3
        // reads places 4, 5 and 6 and gives "A,,C" when the middle name is missing.
        if (i > range.first) joined += ',';
        joined += slice.utf8(names[i]);
    }
    // Converting once at the end works because the pieces are UTF-8 and the comma is a single
    // ASCII byte, so joining cannot break a character.
    return QString::fromUtf8(joined.data(), qsizetype(joined.size()));
}

}  // namespace

// Missing texts and prices are passed on as they are rather than turned into empty text or 0,
// which leaves the choice of default to later steps such as toPriceTagProduct.
CatalogProductEntity ProductSnapshotCatalogMapper::toCatalogProduct(const ProductSnapshot& s) {
    const ProductTableData& row = s.product;
    CatalogProductEntity p;
    p.id = row.id;
    p.name = row.name;
    p.sku = row.sku;
    p.barcode = row.barcode;
    p.additionalBarcodes = s.additionalBarcodes();
    p.mainImageUrl = row.mainImageUrl;
    p.description = row.description;
    p.brandName = row.brandName;
    p.productTypeId = row.productTypeId;
    p.retailPrice = row.retailPrice;
    p.scalePlu = row.scalePlu;
    for (const auto& c : s.categories) p.categories.push_back({c.categoryId, c.name});
    for (const auto& sup : s.suppliers) p.suppliers.push_back({sup.supplierId, sup.name});
    // Without a unit the field keeps its default, so a reader can tell "no unit" from a unit whose
    // names are missing.
    if (auto unit = s.measurementUnit()) p.measurementUnit = fam1::CatalogProductUnitEntity{unit->name, unit->shortName};
    p.shopPrices.reserve(s.shopPrices.size());
    for (const auto& price : s.shopPrices) p.shopPrices.push_back(catalogShopPriceOf(s, price));
    p.shopMeasurementValues.reserve(s.shopStocks.size());
    for (const auto& st : s.shopStocks) {
        p.shopMeasurementValues.push_back(
            {st.shopId, st.totalMeasurementValue, st.totalActiveMeasurementValue, st.totalInactiveMeasurementValue, st.smallLeftMeasurementValue});
    }
    for (const auto& f : s.customFields) p.customFields.push_back({f.customFieldName, f.customFieldValue});
    for (const auto& a : s.productAttributes) p.productAttributes.push_back({a.attributeName, a.name});
    p.createdOffline = row.createdOffline;
    p.serverConfirmedAtMs = row.serverConfirmedAtMs;
    return p;
}

// Flattens the list product into lookups by name and by shop id. Where a key repeats, the first
// accepted entry stays and later ones are ignored, so the order of the source lists decides the
// result.
PriceTagProductEntity toPriceTagProduct(const CatalogProductEntity& p) {
    PriceTagProductEntity tag;
    tag.id = p.id;
    tag.name = p.name.value_or(QString());
    tag.sku = p.sku.value_or(QString());
    tag.barcode = p.barcode.value_or(QString());
    tag.brandName = p.brandName.value_or(QString());
    tag.scalePlu = p.scalePlu;
    for (const auto& c : p.categories) {
        // Unnamed categories are left out, but equal names are not merged.
        if (c.name && !c.name->isEmpty()) tag.categoryNames.push_back(*c.name);
    }
    for (const auto& f : p.customFields) {
        // A field with a name but no value is stored as empty text and still takes the key:
        // "Colour" without a value followed by "Colour" = "red" leaves "Colour" empty.
        if (f.name && !f.name->isEmpty() && !tag.customFields.contains(*f.name)) tag.customFields.insert(*f.name, f.value.value_or(QString()));
    }
    for (const auto& a : p.productAttributes) {
        if (a.attributeName && !a.attributeName->isEmpty() && !tag.attributes.contains(*a.attributeName)) {
            tag.attributes.insert(*a.attributeName, a.value.value_or(QString()));
        }
    }
    tag.retailPrice = p.retailPrice;
    for (const auto& price : p.shopPrices) {
        // A price without a shop id could not be looked up, so it is dropped before any work is
        // done on it.
        if (!price.shopId || price.shopId->isEmpty() || tag.pricesByShopId.contains(*price.shopId)) continue;
        // The discount starts out as that of a shop without promos: no value, and whatever type
        // the parser gives for a missing text. It is replaced below only if there is a promo.
        PriceTagShopPriceEntity shop{price.retailPrice, price.wholesalePrice, price.promoPrice, std::nullopt,
                                     parsePriceTagDiscountType(std::nullopt)};
        // Only the first promo reaches the tag; the check is needed because first() requires a
        // non-empty list.
        if (!price.promos.isEmpty()) {
            shop.discountValue = price.promos.first().discountValue;
            shop.discountType = parsePriceTagDiscountType(price.promos.first().discountType);
        }
        tag.pricesByShopId.insert(*price.shopId, shop);
    }
    for (const auto& stock : p.shopMeasurementValues) {
        // A stock row without a total is skipped, not stored as 0, so an unknown stock stays apart
        // from an empty one. It does not take the key either: a later row of the same shop that
        // has a total is still accepted.
        if (!stock.shopId || stock.shopId->isEmpty() || !stock.totalMeasurementValue || tag.stockByShopId.contains(*stock.shopId)) continue;
        tag.stockByShopId.insert(*stock.shopId, *stock.totalMeasurementValue);
    }
    return tag;
}

// Unlike the list product, most missing texts become empty and missing flags become false here.
// The description and the shop prices are handed on without a default.
CatalogProductDetailsEntity CatalogProductDetailsMapper::toDetailsEntity(const ProductSnapshot& s) {
    const ProductTableData& row = s.product;
    CatalogProductDetailsEntity d;
    d.id = row.id;
    d.name = row.name.value_or(QString());
    d.sku = row.sku.value_or(QString());
    d.barcode = row.barcode.value_or(QString());
    d.additionalBarcodes = s.additionalBarcodes();
    d.productTypeId = row.productTypeId.value_or(QString());
    d.mainImageUrl = row.mainImageUrl.value_or(QString());
    d.description = row.description;
    d.brandName = row.brandName.value_or(QString());
    if (auto unit = s.measurementUnit()) d.measurementUnitShortName = unit->shortName.value_or(QString());
    // A supplier or category without a name keeps its place as empty text, whereas the price tag
    // drops unnamed categories.
    for (const auto& sup : s.suppliers) d.supplierNames.push_back(sup.name.value_or(QString()));
    for (const auto& c : s.categories) d.categoryNames.push_back(c.name.value_or(QString()));
    d.createdOffline = row.createdOffline.value_or(false);
    d.isScalable = row.isScalable.value_or(false);
    d.isMarked = row.isMarked.value_or(false);
    for (const auto& price : s.shopPrices) {
        fam2::CatalogProductShopPriceEntity shop;
        shop.shopId = price.shopId;
        shop.retailPrice = price.retailPrice;
        shop.wholesalePrice = price.wholesalePrice;
        shop.supplyPrice = price.supplyPrice;
        shop.promoPrice = price.promoPrice;
        shop.retailCurrency = price.retailCurrency;
        shop.supplyCurrency = price.supplyCurrency;
        const auto currency = s.currencyPricesOf(price);
        // Only the first currency price of the shop supplies the minimum and maximum; without one
        // both fields keep their defaults.
        if (!currency.isEmpty()) {
            shop.currencyMinSupplyPrice = currency.first().minSupplyPrice;
            shop.currencyMaxSupplyPrice = currency.first().maxSupplyPrice;
        }
        for (const auto& promo : s.promosOf(price)) {
            shop.promos.push_back({promo.promoId.value_or(QString()), promo.name.value_or(QString()), promo.discountType.value_or(QString())});
        }
        d.shopPrices.push_back(std::move(shop));
    }
    for (const auto& st : s.shopStocks) {
        d.shopStocks.push_back({st.shopId, st.totalActiveMeasurementValue, st.totalInactiveMeasurementValue, st.smallLeftMeasurementValue});
    }
    // Going through the list product keeps the price tag rules in one place, at the cost of
    // mapping the snapshot a second time.
    d.priceTag = toPriceTagProduct(ProductSnapshotCatalogMapper::toCatalogProduct(s));
    return d;
}

// shopIds must be the list made from this same slice, with one entry per slice shop in the same
// order, because stocks and prices name their shop by its place in it.
CatalogExportProductEntity CatalogExportProductMapper::toCatalogExportProductEntity(const ProductExportSlice& slice,
                                                                                    const ProductExportSlice::Product& r,
                                                                                    const QList<std::optional<QString>>& shopIds) {
    CatalogExportProductEntity e;
    // r.id is a place in the slice's id list, not the product id itself.
    e.productId = slice.ids.at(r.id);
    e.name = slice.texts.text(r.name);
    e.barcode = slice.texts.textOrNone(r.barcode);
    e.categoryNames = joinedNames(slice, slice.categoryNames, r.categoryNames);
    e.supplierNames = joinedNames(slice, slice.supplierNames, r.supplierNames);
    e.brand = slice.texts.textOrNone(r.brandName);
    e.article = slice.texts.textOrNone(r.sku);
    e.unitName = slice.texts.textOrNone(r.measurementUnitName);
    e.measurements.reserve(qsizetype(r.stocks.count));
    // Ranges are a start and a count into an array shared by the slice's products: first 10 with
    // count 3 reads 10, 11 and 12, and count 0 reads nothing.
    for (std::size_t i = r.stocks.first; i < r.stocks.first + r.stocks.count; ++i) {
        const auto& st = slice.stocks[i];
        e.measurements.push_back({shopIds.at(st.shop), st.totalMeasurementValue, st.totalActiveMeasurementValue, st.totalInactiveMeasurementValue});
    }
    e.prices.reserve(qsizetype(r.prices.count));
    for (std::size_t i = r.prices.first; i < r.prices.first + r.prices.count; ++i) {
        const auto& p = slice.prices[i];
        // The empty braces stand for the currency prices, which the inner loop fills. The values
        // are matched by position, so their order must follow the entity's members.
        CatalogExportPriceEntity price{shopIds.at(p.shop), p.retailPrice, p.supplyPrice, p.minSupplyPrice, p.maxSupplyPrice, p.wholesalePrice, p.promoPrice, {}, p.supplyRate};
        // The slice keeps one place a shop id, so the same shop is the same place.
        for (std::size_t k = r.currencyPrices.first; k < r.currencyPrices.first + r.currencyPrices.count; ++k) {
            const auto& c = slice.currencyPrices[k];
            // The currency range covers the whole product, so each price picks out the entries of
            // its own shop by comparing places instead of id texts. The order here is minimum,
            // maximum, supply, which differs from the list product's.
            if (c.shop == p.shop) price.currencyPrices.push_back({c.minSupplyPrice, c.maxSupplyPrice, c.supplyPrice});
        }
        e.prices.push_back(std::move(price));
    }
    return e;
}

// Shop ids are decoded once per slice and then shared by its products, instead of being decoded
// again for each stock and price row.
QList<CatalogExportProductEntity> CatalogExportProductMapper::toCatalogExportProductEntities(const ProductExportSlice& slice) {
    QList<std::optional<QString>> shopIds;
    shopIds.reserve(qsizetype(slice.shops.size()));
    // A shop without an id still gets an entry. With shops A, none and B, place 2 must give B;
    // leaving out the missing one would shift it to place 1.
    for (const auto& shop : slice.shops) shopIds.push_back(slice.texts.textOrNone(shop));
    QList<CatalogExportProductEntity> out;
    out.reserve(qsizetype(slice.products.size()));
    for (const auto& p : slice.products) out.push_back(toCatalogExportProductEntity(slice, p, shopIds));
    return out;
}

// Picks the price in three steps: the product's own price if there are no shop prices, then the
// current shop's, then the first shop's. With A = 10 and B = 12, current shop B gives 12, while an
// unlisted shop C or no current shop gives 10.
std::optional<double> resolveScaleRetailPrice(const ProductSnapshot& s, const std::optional<QString>& currentShopId) {
    if (s.shopPrices.isEmpty()) return s.product.retailPrice;
    if (currentShopId && !currentShopId->isEmpty()) {
        for (const auto& p : s.shopPrices) {
            // A matching shop ends the search even if its price is missing; the first shop's price
            // is not tried then.
            if (p.shopId == currentShopId) return p.retailPrice;
        }
    }
    return s.shopPrices.first().retailPrice;
}

// The scale entity gets plain values, so a missing PLU, scale code or price becomes 0 and can no
// longer be told from a stored 0.
ScalableProductEntity toScalableProduct(const ProductSnapshot& s, const std::optional<QString>& currentShopId) {
    return ScalableProductEntity{s.product.scalePlu.value_or(0), s.product.scaleCode.value_or(0), s.product.name.value_or(QString()),
                                 resolveScaleRetailPrice(s, currentShopId).value_or(0)};
}

ProductSyncRecordEntity ProductSyncRecordMapper::toSyncRecordEntity(const ProductTableData& row) {
    return ProductSyncRecordEntity{row.id, row.createdOffline.value_or(false), row.serverConfirmedAtMs};
}

// The figures arrive already computed and are only carried over; no total is derived or checked
// here.
CatalogStatistics ProductCatalogStatisticsMapper::toCatalogStatistics(const ProductCatalogStatistics& f) {
    CatalogStatistics s;
    s.totalCount = f.totalCount;
    s.allQuantity = f.allQuantity;
    s.activeQuantity = f.activeQuantity;
    s.inactiveQuantity = f.inactiveQuantity;
    s.smallLeftProductsCount = f.smallLeftCount;
    s.zeroLeftProductsCount = f.zeroLeftCount;
    s.negativeQuantity = f.negativeQuantity;
    s.scalableProductsCount = f.scalableCount;
    s.totalQuantity = f.totalQuantity;
    s.totalSupplyPrice = f.totalSupplyPrice;
    s.totalRetailPrice = f.totalRetailPrice;
    return s;
}

// totalItems is the snapshot's total, not the number of products on this page, and limit comes
// from the caller and is passed through unchanged.
CatalogProductsPageEntity ProductCatalogPageMapper::toEntity(const ProductCatalogPageSnapshot& page, int limit) {
    CatalogProductsPageEntity out;
    out.products.reserve(page.products.size());
    for (const auto& p : page.products) out.products.push_back(ProductSnapshotCatalogMapper::toCatalogProduct(p));
    out.totalItems = page.total;
    out.page = int(page.page);
    out.limit = limit;
    return out;
}

CompanyCurrencyEntity companyCurrencyOf(const std::optional<CompanyCurrencySnapshot>& snapshot) {
    // Without a rate the whole entity stays at its defaults, company id included. The check also
    // guards first(), which needs a non-empty list.
    if (!snapshot || snapshot->currencyRates.isEmpty()) return {};
    const CurrencyRateSnapshot& rate = snapshot->currencyRates.first();
    CompanyCurrencyEntity c;
    c.companyId = snapshot->companyId.value_or(QString());
    c.retailCurrency = rate.targetCurrency.value_or(QString());
    c.supplyCurrency = rate.sourceCurrency.value_or(QString());
    // Equal currencies always give 1.0, whatever rate is stored: a stored 12.5 between the same
    // two codes is ignored. Two missing codes are both empty and so count as equal. Different
    // currencies without a stored rate also fall back to 1.0.
    c.currencyRate = c.retailCurrency == c.supplyCurrency ? 1.0 : rate.rate.value_or(1.0);
    return c;
}

BrandEntity brandEntityOf(const BrandSnapshot& s) { return {s.id, s.name}; }

CatalogCategoryEntity categoryEntityOf(const CatalogCategorySnapshot& s) {
    // A missing deletedAt becomes 0, the same as a stored 0.
    return {s.id, s.name, s.deletedAt.value_or(0), s.isOpen.value_or(false)};
}

CatalogSupplierEntity supplierEntityOf(const SupplierSnapshot& s) { return {s.id, s.name, s.phoneNumbers}; }

CustomFieldEntity customFieldEntityOf(const ProductCharacteristicSnapshot& s) {
    return {s.id, s.name, s.systemName, s.isEditable, s.visibleWhenDeleted, s.isDeletable, s.isDynamic, s.type};
}

MeasurmentUnitEntity measurementUnitEntityOf(const MeasurementUnitSnapshot& s) {
    return {s.id, s.name, s.companyId, s.shortName, s.precision, s.isEditable, s.isDefault};
}

// Writes the layout that decodeTableColumns reads, so the three keys and the type names must
// change in both together. List order is kept.
QString encodeTableColumns(const QList<CatalogTableColumnSettingEntity>& columns) {
    Json array = Json::array();
    for (const auto& c : columns) {
        Json element = Json::object();
        element["type"] = std::string(enumName(c.type));
        // A column without a shop writes an explicit null, which the decoder reads back as no shop
        // id because it accepts only strings.
        element["shop_id"] = c.shopId ? Json(c.shopId->toStdString()) : Json(nullptr);
        element["is_selected"] = c.isSelected;
        array.push_back(std::move(element));
    }
    return QString::fromStdString(array.dump());
}

// Broken structure throws, while an unknown type or an unusable optional key is tolerated. Text
// that is not valid JSON, an empty one included, already throws in the parser, so callers must
// expect its exceptions as well as invalid_argument.
QList<CatalogTableColumnSettingEntity> decodeTableColumns(const QString& text) {
    const Json array = Json::parse(text.toStdString());
    if (!array.is_array()) throw std::invalid_argument("the stored columns are not a list");
    QList<CatalogTableColumnSettingEntity> out;
    for (const auto& element : array) {
        if (!element.is_object()) throw std::invalid_argument("a stored column is not an object");
        const auto type = element.find("type");
        // The string check has to come before get_ref below, which throws an error of its own on
        // any other kind of value.
        if (type == element.end() || !type->is_string()) throw std::invalid_argument("a stored column has no type");
        const auto kind = enumFromName<CatalogTableColumnTypes>(type->get_ref<const std::string&>());
        // A type name this build does not know drops just that column: of three stored columns
        // with an unknown middle one, the first and third are returned in order.
        if (!kind) continue;
        CatalogTableColumnSettingEntity column;
        column.type = *kind;
        if (const auto shop = element.find("shop_id"); shop != element.end() && shop->is_string()) {
            column.shopId = QString::fromStdString(shop->get<std::string>());
        }
        // A missing or non-boolean flag leaves the entity's default selection in place.
        if (const auto selected = element.find("is_selected"); selected != element.end() && selected->is_boolean()) {
            column.isSelected = selected->get<bool>();
        }
        out.push_back(column);
    }
    return out;
}

// Keeps every slug of the input and fills the gaps, so readers find each of these four fields set.
CatalogPermissions catalogPermissionsOf(const PermissionsBySlug& permissions) {
    CatalogPermissions out;
    for (const auto& slug : permissions.keys()) {
        // A slug without a permission becomes a blank entity instead of being dropped, and the
        // defaults below then make it inactive.
        auto entity = permissions.value(slug).value_or(PermissionEntity{});
        entity.id = entity.id.value_or(QString());
        entity.name = entity.name.value_or(QString());
        entity.slug = entity.slug.value_or(QString());
        entity.isActive = entity.isActive.value_or(false);
        out.insert(slug, entity);
    }
    return out;
}

}  // namespace tovix::catalog
