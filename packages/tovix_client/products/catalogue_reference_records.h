#pragma once

// The catalogue's reference data: the category tree, brands, suppliers, characteristics,
// measurement units, preset discounts, product cache chunks, and the two short references a
// catalogue product carries (value records). The others are plain records.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::products {

// One node of the category tree; every key but the two lists is required.
struct ProductCategoryDto {
    QString id;
    QString name;
    QString parentId;
    std::optional<QList<QString>> allParentIds;
    std::optional<QList<ProductCategoryDto>> subRows;  // the children, to any depth
    qint64 productCount = 0;
    QString companyId;
    bool isOpen = false;
    qint64 levelNumber = 0;
    bool fromParent = false;
    QString superParentId;
    qint64 deletedAt = 0;  // 0 for a live category
    TOVIX_API_PLAIN_RECORD(ProductCategoryDto)
};

// Every key required.
struct BrandDto {
    QString id;
    QString name;
    QString companyId;
    QString logo;
    TOVIX_API_PLAIN_RECORD(BrandDto)
};

struct SupplierDto {
    QString id;
    QString externalId;
    QString companyId;
    QString name;
    Number debtValue;  // the integer 0 when absent
    Number totalPurchasePrice;
    Number totalPaidPurchasePrice;
    Number totalPurchaseMeasurementValue;
    std::optional<QList<QString>> phoneNumbers;
    Number balance;
    TOVIX_API_PLAIN_RECORD(SupplierDto)
};

struct ProductCharacteristicDto {
    QString id;
    QString companyId;
    QString name;
    QString systemName;  // "NTIN" names a system characteristic
    bool isEditable = false;
    bool visibleWhenDeleted = false;
    bool isDeletable = false;
    bool isDynamic = false;
    QString type;
    qint64 deletedAt = 0;
    TOVIX_API_PLAIN_RECORD(ProductCharacteristicDto)
};

struct ProductMeasurementUnitDto {
    QString id;
    QString name;
    QString companyId;
    QString shortName;
    QString precision;  // a text; a number there is a decode failure
    bool isEditable = false;
    bool isDefault = false;
    TOVIX_API_PLAIN_RECORD(ProductMeasurementUnitDto)
};

// Read only.
struct ProductSettingDiscountDto {
    std::optional<QString> id;
    std::optional<double> value;
    std::optional<qint64> sequence;
    TOVIX_API_PLAIN_ANSWER(ProductSettingDiscountDto)
};

struct ProductCacheDto {
    std::optional<QString> companyId;
    std::optional<QString> createdAt;
    std::optional<Number> currentRecords;
    std::optional<Number> id;  // a number, not a text
    std::optional<QString> method;
    std::optional<Number> totalRecords;
    std::optional<QString> unionId;
    std::optional<QString> updatedAt;
    std::optional<QString> url;  // the chunk holds its products under "products"
    TOVIX_API_PLAIN_RECORD(ProductCacheDto)
};

// value; "subRows" is kept as received and compared deeply.
struct CategoriesDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> parentId;
    QList<QString> allParentIds;  // empty when absent
    Json subRows;
    std::optional<Number> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<Number> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    std::optional<Number> deletedAt;
    static CategoriesDto fromJson(const ::tovix::Json& json);
    ::tovix::Json toJson() const;
    QString toString() const;
    std::size_t hash() const;
    bool operator==(const CategoriesDto&) const;
};

// value
struct SuppliersDto {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    TOVIX_API_RECORD(SuppliersDto)
};

}  // namespace tovix::api::products
