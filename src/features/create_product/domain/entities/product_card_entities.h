/*
 * Carries form data, reference rows and refusals between the editor's layers as plain values with
 * memberwise equality. A new field joins the defaulted operator== by itself, but the TOVIX_VALUE
 * list under each struct is written by hand and needs the field added. Optional members keep "not
 * given" apart from a real 0 or an empty string. CustomFieldSuggestions and IdSet list no fields
 * there and take their text and hash from functions instead. The three exceptions carry the issue
 * or product id, and localSaveRefusal picks the message by their type.
 */
#pragma once

// The values the product card editor's controllers, repository and form parts exchange: the
// create and offline-edit form values, the reference lists the form offers, the photos of a new
// product and the refusals of a local save.

#include "core/database_sqlite/models/product_type_ids.h"
#include "core/value/value.h"
#include "shared/domain/entities/option.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <stdexcept>

namespace tovix::create_product {


// validationMessage has one case for each of these values; a value added here without a case there
// would give an empty message.
enum class ProductValidationIssue { skuAndBarcodeRequired,
                                    measurementUnitRequired };
TOVIX_ENUM(ProductValidationIssue, skuAndBarcodeRequired, measurementUnitRequired)

enum class ProductPhotoStatus { pendingUpload,
                                uploading,
                                uploaded,
                                failed };
TOVIX_ENUM(ProductPhotoStatus, pendingUpload, uploading, uploaded, failed)

enum class EditProductOutcome { saved,
                                deleted };
TOVIX_ENUM(EditProductOutcome, saved, deleted)

struct CategoryNodeEntity {
    QString id;
    QString name;
    // The parent is named by id only, so it may be missing from the list at hand;
    // filterVisibleCategories then treats the category as top-level.
    std::optional<QString> parentId;  // absent for a top-level category
    qint64 level = 0;
    bool operator==(const CategoryNodeEntity&) const = default;
};
TOVIX_VALUE(CategoryNodeEntity, id, name, parentId, level)

struct MeasurementUnitItemEntity {
    QString id;
    QString name;
    QString shortName;
    bool isDefault = false;
    bool operator==(const MeasurementUnitItemEntity&) const = default;
};
TOVIX_VALUE(MeasurementUnitItemEntity, id, name, shortName, isDefault)

struct ShopItemEntity {
    QString id;
    QString name;
    bool operator==(const ShopItemEntity&) const = default;
};
TOVIX_VALUE(ShopItemEntity, id, name)

struct ShopStockEntity {
    // collectShopStocks makes an entry when the quantity or the minimum is above 0, so an entry
    // with quantity 0 is valid and carries just the minimum.
    QString shopId;
    Number quantity = 0;
    Number minQuantity = 0;
    bool operator==(const ShopStockEntity&) const = default;
};
TOVIX_VALUE(ShopStockEntity, shopId, quantity, minQuantity)

struct ProductCustomFieldEntity {
    QString id;
    QString name;
    QString systemName;  // empty for fields created by users
    bool operator==(const ProductCustomFieldEntity&) const = default;
};
TOVIX_VALUE(ProductCustomFieldEntity, id, name, systemName)

struct ProductCustomFieldValueEntity {
    QString characteristicId;
    QString value;
    bool operator==(const ProductCustomFieldValueEntity&) const = default;
};
TOVIX_VALUE(ProductCustomFieldValueEntity, characteristicId, value)

struct CreateProductEntity {
    QString name;
    QString sku;
    QString barcode;
    Number supplyPrice = 0;
    Number retailPrice = 0;
    Number quantity = 0;
    Number profitMargin = 0;
    // Absent means no wholesale price was given, which differs from a price of 0; supplyPrice and
    // retailPrice have no such state and start at 0.
    std::optional<Number> wholesalePrice;
    bool freePrice = false;
    // Optional because the form can be submitted without a unit;
    // ProductValidationIssue::measurementUnitRequired is the refusal for that case.
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    std::optional<QString> measurementUnitShortName;
    bool isMarked = false;
    bool isScalable = false;
    std::optional<qint64> scalePlu;
    std::optional<QString> brandId;
    std::optional<QString> supplierId;
    QList<QString> categoryIds;
    std::optional<QString> description;
    QList<ProductCustomFieldValueEntity> customFields;
    QList<ShopStockEntity> shopStocks;
    bool operator==(const CreateProductEntity&) const = default;
};
TOVIX_VALUE(CreateProductEntity, name, sku, barcode, supplyPrice, retailPrice, quantity, profitMargin, wholesalePrice, freePrice,
            measurementUnitId, measurementUnitName, measurementUnitShortName, isMarked, isScalable, scalePlu, brandId, supplierId,
            categoryIds, description, customFields, shopStocks)

// The editable values of a product created offline.
struct OfflineProductEntity {
    QString id;
    QString name;
    QString sku;
    QString barcode;
    Number supplyPrice = 0;
    Number retailPrice = 0;
    std::optional<Number> wholesalePrice;
    std::optional<Number> profitMargin;
    bool freePrice = false;
    std::optional<QString> measurementUnitId;
    std::optional<QString> brandId;
    std::optional<QString> supplierId;
    QList<QString> categoryIds;
    std::optional<QString> description;
    QList<ProductCustomFieldValueEntity> customFields;
    QString shopId;           // the product's outbound shop; empty when it has none
    // Active stock leaves out what is counted in soldQuantity, so the total is the sum of both: 7
    // active and 3 sold stand for a total of 10.
    Number quantity = 0;      // active stock in that shop
    double soldQuantity = 0;  // total minus active stock in that shop
    bool operator==(const OfflineProductEntity&) const = default;
};
TOVIX_VALUE(OfflineProductEntity, id, name, sku, barcode, supplyPrice, retailPrice, wholesalePrice, profitMargin, freePrice,
            measurementUnitId, brandId, supplierId, categoryIds, description, customFields, shopId, quantity, soldQuantity)

struct ProductPhotoEntity {
    QString id;         // "photo_" and the controller's counter
    QString localPath;  // a file picked on this device
    std::optional<QString> filename;
    // May stay empty even after an upload, since UploadedImage requires a filename but not a URL;
    // test status or filename rather than this member.
    std::optional<QString> fileUrl;
    bool isMain = false;
    ProductPhotoStatus status = ProductPhotoStatus::pendingUpload;
    bool operator==(const ProductPhotoEntity&) const = default;
};
TOVIX_VALUE(ProductPhotoEntity, id, localPath, filename, fileUrl, isMain, status)

// The classifier record of a barcode the catalogue lacks.
struct Gs1LookupEntity {
    // gs1LookupOf stores an empty classifier text as an absent member, so a present value made by
    // it is never an empty string.
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> brandName;
    std::optional<QString> categoryName;
    std::optional<QString> ikpu;
    std::optional<QString> packageCode;
    bool operator==(const Gs1LookupEntity&) const = default;
};
TOVIX_VALUE(Gs1LookupEntity, name, sku, brandName, categoryName, ikpu, packageCode)

// Suggested values per characteristic id; compared by keys and values, whatever order the
// keys were added in.
struct CustomFieldSuggestions {
    QMap<QString, QList<Option>> byField;
    bool operator==(const CustomFieldSuggestions&) const = default;
    bool contains(const QString& id) const { return byField.contains(id); }
    // An unknown id yields an empty list, the same as an id stored with no suggestions; use
    // contains to tell the two apart.
    QList<Option> of(const QString& id) const { return byField.value(id); }
};
TOVIX_VALUE_NO_FIELDS(CustomFieldSuggestions)
QString customFieldSuggestionsText(const CustomFieldSuggestions& v);
// Must cover the same data as operator==, because equal values have to give equal hashes.
std::size_t customFieldSuggestionsHash(const CustomFieldSuggestions& v);
TOVIX_TEXT_FORM(CustomFieldSuggestions, customFieldSuggestionsText)
TOVIX_HASH(CustomFieldSuggestions, customFieldSuggestionsHash)

// A set of ids, compared by members.
struct IdSet {
    QSet<QString> ids;
    // QSet equality ignores order, which is why idSetHash must not depend on iteration order
    // either.
    bool operator==(const IdSet&) const = default;
    bool contains(const QString& id) const { return ids.contains(id); }
};
TOVIX_VALUE_NO_FIELDS(IdSet)
QString idSetText(const IdSet& v);
std::size_t idSetHash(const IdSet& v);
TOVIX_TEXT_FORM(IdSet, idSetText)
TOVIX_HASH(IdSet, idSetHash)

// ---- refusals of a local save ----

class LocalProductValidationException : public std::runtime_error {
public:
    // The issue is kept as an enum so that the translated message can be chosen from it; what()
    // holds an untranslated diagnostic text.
    explicit LocalProductValidationException(ProductValidationIssue issue);
    ProductValidationIssue issue;
    QString toString() const;
};

class LocalDuplicateProductException : public std::runtime_error {
public:
    explicit LocalDuplicateProductException(QString existingProductId);
    // The product that already holds the SKU and barcode pair, not the one being saved.
    QString existingProductId;
    QString toString() const;
};

class OfflineProductLockedException : public std::runtime_error {
public:
    explicit OfflineProductLockedException(QString productId);
    // The product whose change was refused because its create is no longer parked.
    QString productId;
    QString toString() const;
};

}  // namespace tovix::create_product
