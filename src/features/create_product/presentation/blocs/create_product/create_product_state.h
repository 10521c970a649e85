/*
 * Defines the state as one plain value, and each event as a small struct carrying just its input.
 * Handlers replace the state whole, and the defaulted equality compares it member by member. The
 * TOVIX_VALUE lists name each type's fields, and the event text is built by walking those
 * described fields. The macro that ties a text to each event is therefore applied at the end,
 * after every event has been described, and is then undefined.
 */
#pragma once

// The create product sheet's events and state.

#include "features/create_product/domain/entities/product_card_entities.h"
#include "features/sale/domain/entities/sale_entities.h"
#include "shared/presentation/submission_status.h"

namespace tovix::create_product {

// Each kind of work has its own status, so a brand can be created while the reference lists load
// without either overwriting the other's progress.
struct CreateProductState {
    SubmissionStatus createStatus = SubmissionStatus::initial;
    SubmissionStatus skuStatus = SubmissionStatus::initial;
    SubmissionStatus pluStatus = SubmissionStatus::initial;
    SubmissionStatus referencesStatus = SubmissionStatus::initial;
    SubmissionStatus addFieldStatus = SubmissionStatus::initial;
    SubmissionStatus brandStatus = SubmissionStatus::initial;
    SubmissionStatus supplierStatus = SubmissionStatus::initial;
    std::optional<QString> generatedSku;
    // May hold an empty code after a failed generation, so it counts only together with a
    // successful pluStatus.
    std::optional<QString> generatedPlu;
    // The last brand created here, which is also put at the front of brands. Resetting brandStatus
    // does not clear it.
    std::optional<Option> createdBrand;
    std::optional<Option> createdSupplier;
    // Stays false until the repository's stream first reports.
    bool scalesInstalled = false;
    // The default is replaced at once by the bloc's own connectivity check.
    bool isOnline = true;
    std::optional<sale::SaleProductEntity> createdProduct;
    // Outlives a status reset, so it has meaning only beside a failure status.
    std::optional<QString> errorMessage;
    std::optional<QString> duplicateProductId;
    // The units, shops, brands, suppliers, categories, custom fields and exchange rate arrive in
    // one emit once all have loaded; until then the lists are empty.
    QList<MeasurementUnitItemEntity> units;
    QList<ShopItemEntity> shops;
    QList<Option> brands;
    QList<Option> suppliers;
    QList<CategoryNodeEntity> categoryTree;
    QList<ProductCustomFieldEntity> customFields;
    CustomFieldSuggestions customFieldValues;
    IdSet loadingCustomFieldIds;
    // The visible strip only. Going offline empties it, and the bloc holds those photos until the
    // connection is back.
    QList<ProductPhotoEntity> photos;
    // A neutral rate until the real one loads: with cost as supply times rate, a supply price of
    // 40 costs 40.
    double exchangeRate = 1;
    bool errorName = false;
    bool errorSku = false;
    bool errorBarcode = false;
    bool errorSupply = false;
    bool errorRetail = false;
    bool errorQuantity = false;
    // Set by a create attempt for a scalable product without a PLU; a later attempt or a generated
    // PLU clears it.
    bool errorPlu = false;

    // The sheet's create button is busy while any of these runs.
    bool createLocked() const {
        // SKU, PLU and custom field work does not lock the button. Nor do running uploads, which
        // are refused when the create is handled.
        return createStatus == SubmissionStatus::inProgress || brandStatus == SubmissionStatus::inProgress ||
               supplierStatus == SubmissionStatus::inProgress;
    }
    bool operator==(const CreateProductState&) const = default;
};
// The fields are named by hand, so a new member has to be added here as well.
TOVIX_VALUE(CreateProductState, createStatus, skuStatus, pluStatus, referencesStatus, addFieldStatus, brandStatus, supplierStatus,
            generatedSku, generatedPlu, createdBrand, createdSupplier, scalesInstalled, isOnline, createdProduct, errorMessage,
            duplicateProductId, units, shops, brands, suppliers, categoryTree, customFields, customFieldValues, loadingCustomFieldIds,
            photos, exchangeRate, errorName, errorSku, errorBarcode, errorSupply, errorRetail, errorQuantity, errorPlu)

// ---- events; text forms "CreateProductEvent.<name>(<fields>)" ----

inline QString createProductEventText(const char* name, const QString& fields) {
    // For photosReordered with the fields "(oldIndex: 0, newIndex: 2)" this gives
    // "CreateProductEvent.photosReordered(oldIndex: 0, newIndex: 2)". The name is read as Latin-1.
    return QStringLiteral("CreateProductEvent.") + QLatin1String(name) + fields;
}

// Pastes the type's name into a function name, such as ProductCreateEventText, and registers that
// function as the type's text form. It can name eventFieldsText before its definition because it
// is expanded only further down.
#define TOVIX_CREATE_PRODUCT_EVENT(C, NAME)                                                         \
    inline QString C##Text(const C& e) { return createProductEventText(NAME, eventFieldsText(e)); } \
    TOVIX_TEXT_FORM(C, C##Text)

// "(a: 1, b: 2)" of a described event.
template <class E>
QString eventFieldsText(const E& e) {
    // An event without fields never enters the loop and gives "()".
    QString out = QStringLiteral("(");
    bool first = true;
    // Runs at compile time over the described members. Each d carries a member's name and its
    // pointer, so a field that is not described would not show in the text.
    boost::mp11::mp_for_each<boost::describe::describe_members<E, boost::describe::mod_any_access>>([&](auto d) {
        if (!first) out += QStringLiteral(", ");
        first = false;
        out += QLatin1String(d.name) + QStringLiteral(": ") + value_detail::textOf(e.*d.pointer);
    });
    return out + QLatin1Char(')');
}

struct ProductCreateEvent {
    CreateProductEntity values;
    QString currentShopId;
    // When set, the checked quantity is the sum of the shops' stocks and not the single quantity
    // field.
    bool isFullLayout = false;
    bool operator==(const ProductCreateEvent&) const = default;
};
TOVIX_VALUE(ProductCreateEvent, values, currentShopId, isFullLayout)

struct ProductPhotosPickedEvent {
    // The order of the pick is not kept, as the handler sorts by file name; an empty list is
    // ignored.
    QList<QString> paths;
    bool operator==(const ProductPhotosPickedEvent&) const = default;
};
TOVIX_VALUE(ProductPhotosPickedEvent, paths)

struct ProductPhotoRemovedEvent {
    QString id;
    bool operator==(const ProductPhotoRemovedEvent&) const = default;
};
TOVIX_VALUE(ProductPhotoRemovedEvent, id)

struct ProductPhotoMainSelectedEvent {
    QString id;
    bool operator==(const ProductPhotoMainSelectedEvent&) const = default;
};
TOVIX_VALUE(ProductPhotoMainSelectedEvent, id)

struct ProductPhotoReplacedEvent {
    // Stays the photo's id after the replacement; only its file changes.
    QString id;
    QString path;
    bool operator==(const ProductPhotoReplacedEvent&) const = default;
};
TOVIX_VALUE(ProductPhotoReplacedEvent, id, path)

struct ProductPhotosReorderedEvent {
    qint64 oldIndex = 0;
    // Counted before the photo is taken out: from 0, a value of 1 leaves the photo in place and 2
    // moves it one step on.
    qint64 newIndex = 0;
    bool operator==(const ProductPhotosReorderedEvent&) const = default;
};
TOVIX_VALUE(ProductPhotosReorderedEvent, oldIndex, newIndex)

struct ProductLoadReferencesEvent {
    bool operator==(const ProductLoadReferencesEvent&) const = default;
};
TOVIX_VALUE_NO_FIELDS(ProductLoadReferencesEvent)

struct ProductScalesInstalledChangedEvent {
    // Added by the bloc itself from the repository's stream.
    bool installed = false;
    bool operator==(const ProductScalesInstalledChangedEvent&) const = default;
};
TOVIX_VALUE(ProductScalesInstalledChangedEvent, installed)

struct ProductConnectivityChangedEvent {
    // A value equal to the state's current one is ignored.
    bool isOnline = true;
    bool operator==(const ProductConnectivityChangedEvent&) const = default;
};
TOVIX_VALUE(ProductConnectivityChangedEvent, isOnline)

struct ProductGenerateSkuEvent {
    bool operator==(const ProductGenerateSkuEvent&) const = default;
};
TOVIX_VALUE_NO_FIELDS(ProductGenerateSkuEvent)

struct ProductGeneratePluEvent {
    bool operator==(const ProductGeneratePluEvent&) const = default;
};
TOVIX_VALUE_NO_FIELDS(ProductGeneratePluEvent)

struct ProductLoadCustomFieldValuesEvent {
    QString characteristicId;
    bool operator==(const ProductLoadCustomFieldValuesEvent&) const = default;
};
TOVIX_VALUE(ProductLoadCustomFieldValuesEvent, characteristicId)

struct ProductAddCustomFieldEvent {
    // Trimmed by the handler, and ignored when blank; the brand and supplier names below are
    // treated alike.
    QString name;
    bool operator==(const ProductAddCustomFieldEvent&) const = default;
};
TOVIX_VALUE(ProductAddCustomFieldEvent, name)

struct ProductCreateBrandEvent {
    QString name;
    bool operator==(const ProductCreateBrandEvent&) const = default;
};
TOVIX_VALUE(ProductCreateBrandEvent, name)

struct ProductCreateSupplierEvent {
    QString name;
    bool operator==(const ProductCreateSupplierEvent&) const = default;
};
TOVIX_VALUE(ProductCreateSupplierEvent, name)

struct ProductResetStatusEvent {
    // Only the values given are written, so createStatus can go back to initial while a brand
    // creation keeps its in-progress status.
    std::optional<SubmissionStatus> createStatus;
    std::optional<SubmissionStatus> skuStatus;
    std::optional<SubmissionStatus> pluStatus;
    std::optional<SubmissionStatus> addFieldStatus;
    std::optional<SubmissionStatus> brandStatus;
    std::optional<SubmissionStatus> supplierStatus;
    bool operator==(const ProductResetStatusEvent&) const = default;
};
TOVIX_VALUE(ProductResetStatusEvent, createStatus, skuStatus, pluStatus, addFieldStatus, brandStatus, supplierStatus)

TOVIX_CREATE_PRODUCT_EVENT(ProductCreateEvent, "create")
TOVIX_CREATE_PRODUCT_EVENT(ProductPhotosPickedEvent, "photosPicked")
TOVIX_CREATE_PRODUCT_EVENT(ProductPhotoRemovedEvent, "photoRemoved")
TOVIX_CREATE_PRODUCT_EVENT(ProductPhotoMainSelectedEvent, "photoMainSelected")
TOVIX_CREATE_PRODUCT_EVENT(ProductPhotoReplacedEvent, "photoReplaced")
TOVIX_CREATE_PRODUCT_EVENT(ProductPhotosReorderedEvent, "photosReordered")
TOVIX_CREATE_PRODUCT_EVENT(ProductLoadReferencesEvent, "loadReferences")
TOVIX_CREATE_PRODUCT_EVENT(ProductScalesInstalledChangedEvent, "scalesInstalledChanged")
TOVIX_CREATE_PRODUCT_EVENT(ProductConnectivityChangedEvent, "connectivityChanged")
TOVIX_CREATE_PRODUCT_EVENT(ProductGenerateSkuEvent, "generateSku")
TOVIX_CREATE_PRODUCT_EVENT(ProductGeneratePluEvent, "generatePlu")
TOVIX_CREATE_PRODUCT_EVENT(ProductLoadCustomFieldValuesEvent, "loadCustomFieldValues")
TOVIX_CREATE_PRODUCT_EVENT(ProductAddCustomFieldEvent, "addCustomField")
TOVIX_CREATE_PRODUCT_EVENT(ProductCreateBrandEvent, "createBrand")
TOVIX_CREATE_PRODUCT_EVENT(ProductCreateSupplierEvent, "createSupplier")
TOVIX_CREATE_PRODUCT_EVENT(ProductResetStatusEvent, "resetStatus")
#undef TOVIX_CREATE_PRODUCT_EVENT

}  // namespace tovix::create_product
