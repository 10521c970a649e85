/*
 * Maps five child tables of a product, each with a composite key that begins with the owner's id.
 * That id references products with a cascade, so the product row is written first, and deleting it
 * clears its rows in all five. Apart from the owner, the ids are plain values: shops, promotions,
 * attributes and kit components may be missing from the database. SQLite applies the cascade only
 * on connections that have foreign keys switched on.
 */
#pragma once

// A product's custom-field values, attribute values, promotions with the shops they cover, and
// the components of a kit (owned through `kit_id`; the component itself carries no foreign key).

#include "core/database_sqlite/table.h"

namespace tovix {

struct ProductCustomFieldTableData {
    QString productId;
    // Optional although in the key. SQLite does not treat two nulls as equal there, so inserting a
    // row with a null id twice gives two rows rather than a conflict. The same holds for the other
    // optional key members in this header.
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldValue;
    std::optional<bool> fromParent;
    bool operator==(const ProductCustomFieldTableData&) const = default;
};
TOVIX_VALUE(ProductCustomFieldTableData, productId, customFieldId, customFieldName, customFieldSystemName, customFieldValue, fromParent)

struct ProductCustomFieldTable : sql::Table<ProductCustomFieldTable, ProductCustomFieldTableData> {
    static constexpr const char* kName = "product_custom_fields";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
        sql::col<&Row::customFieldId>("custom_field_id").primaryKey(),
        sql::col<&Row::customFieldName>("custom_field_name"),
        sql::col<&Row::customFieldSystemName>("custom_field_system_name"),
        sql::col<&Row::customFieldValue>("custom_field_value"),
        sql::col<&Row::fromParent>("from_parent"));
};
TOVIX_TABLE_EXTERN(ProductCustomFieldTable);

struct ProductAttributeTableData {
    QString productId;
    // The key uses this id rather than attributeId, so one product may hold several rows for the
    // same attribute.
    std::optional<QString> productAttributeId;
    std::optional<QString> attributeId;
    std::optional<QString> attributeName;
    std::optional<QString> attributeValueId;
    std::optional<qint64> sequenceNumber;
    std::optional<QString> name;
    bool operator==(const ProductAttributeTableData&) const = default;
};
TOVIX_VALUE(ProductAttributeTableData, productId, productAttributeId, attributeId, attributeName, attributeValueId, sequenceNumber, name)

struct ProductAttributeTable : sql::Table<ProductAttributeTable, ProductAttributeTableData> {
    static constexpr const char* kName = "product_attributes";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
        sql::col<&Row::productAttributeId>("product_attribute_id").primaryKey(),
        sql::col<&Row::attributeId>("attribute_id"),
        sql::col<&Row::attributeName>("attribute_name"),
        sql::col<&Row::attributeValueId>("attribute_value_id"),
        sql::col<&Row::sequenceNumber>("sequence_number"),
        sql::col<&Row::name>("name"));
};
TOVIX_TABLE_EXTERN(ProductAttributeTable);

struct ProductPromoTableData {
    QString productId;
    // In the key together with promoId, so the same promotion may be stored for one product once
    // per shop, each row with its own discount.
    std::optional<QString> shopId;
    std::optional<QString> promoId;
    std::optional<QString> externalId;
    std::optional<QString> name;
    // Means nothing without discountType, and both can be null, so read them together.
    std::optional<double> discountValue;
    std::optional<QString> discountType;
    bool operator==(const ProductPromoTableData&) const = default;
};
TOVIX_VALUE(ProductPromoTableData, productId, shopId, promoId, externalId, name, discountValue, discountType)

struct ProductPromoTable : sql::Table<ProductPromoTable, ProductPromoTableData> {
    static constexpr const char* kName = "product_promos";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
        sql::col<&Row::shopId>("shop_id").primaryKey(),
        sql::col<&Row::promoId>("promo_id").primaryKey(),
        sql::col<&Row::externalId>("external_id"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::discountValue>("discount_value"),
        sql::col<&Row::discountType>("discount_type"));
};
TOVIX_TABLE_EXTERN(ProductPromoTable);

struct ProductPromoShopTableData {
    // The first three members repeat the key of a product_promos row, and promoShopId adds one
    // covered shop. A promotion covering three shops has three rows here that differ only in
    // promoShopId.
    QString productId;
    std::optional<QString> shopId;
    std::optional<QString> promoId;
    QString promoShopId;
    bool operator==(const ProductPromoShopTableData&) const = default;
};
TOVIX_VALUE(ProductPromoShopTableData, productId, shopId, promoId, promoShopId)

struct ProductPromoShopTable : sql::Table<ProductPromoShopTable, ProductPromoShopTableData> {
    static constexpr const char* kName = "product_promo_shops";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
        sql::col<&Row::shopId>("shop_id").primaryKey(),
        sql::col<&Row::promoId>("promo_id").primaryKey(),
        sql::col<&Row::promoShopId>("promo_shop_id").primaryKey());
};
TOVIX_TABLE_EXTERN(ProductPromoShopTable);

struct ProductSetProductTableData {
    // The product that is the kit. Deleting it removes its component list, whereas deleting a
    // component's own product leaves the row here.
    QString kitId;
    // No foreign key, so a lookup of the component may come back empty. It is in the key with
    // kitId, so a component appears once per kit: two units are one row with a measurementValue of
    // 2, not two rows.
    std::optional<QString> productId;
    std::optional<double> measurementValue;
    std::optional<QString> imageUrl;
    bool operator==(const ProductSetProductTableData&) const = default;
};
TOVIX_VALUE(ProductSetProductTableData, kitId, productId, measurementValue, imageUrl)

struct ProductSetProductTable : sql::Table<ProductSetProductTable, ProductSetProductTableData> {
    static constexpr const char* kName = "product_set_products";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::kitId>("kit_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
        sql::col<&Row::productId>("product_id").primaryKey(),
        sql::col<&Row::measurementValue>("measurement_value"),
        sql::col<&Row::imageUrl>("image_url"));
};
TOVIX_TABLE_EXTERN(ProductSetProductTable);

}  // namespace tovix
