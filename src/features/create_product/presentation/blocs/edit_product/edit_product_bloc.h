/*
 * Declares the state the edit page shows, the events it sends and the controller between them.
 * Each operation has its own status in the state, so a load, a SKU request and a save can be
 * followed separately, while one errorMessage serves them jointly. Events are small comparable
 * values, with a text form tied to each by macro. Results come back only through emitted states,
 * as the handlers return no value.
 */
#pragma once

// The controller of the edit page of an offline-created product whose creation the server
// refused for good: a two-phase load, the save that writes the corrected product and puts its
// creation back in line, the deletion with its unsent orders, SKU generation and custom field
// suggestions. Handlers run concurrently; the page keeps a save and a delete apart.

#include "core/bloc/controller.h"
#include "features/create_product/domain/repositories/product_repository.h"
#include "shared/presentation/submission_status.h"

#include <memory>

namespace tovix::create_product {

// One snapshot of the page. Handlers copy it, change the copy and emit it, so a field they don't
// touch carries over.
struct EditProductState {
    SubmissionStatus loadStatus = SubmissionStatus::initial;
    // Covers only custom fields and the category tree. It turns to inProgress in the same emission
    // that makes loadStatus success.
    SubmissionStatus referencesStatus = SubmissionStatus::initial;
    SubmissionStatus saveStatus = SubmissionStatus::initial;
    SubmissionStatus deleteStatus = SubmissionStatus::initial;
    SubmissionStatus skuStatus = SubmissionStatus::initial;
    // Read it together with skuStatus: an empty answer is stored here too, with the status
    // failure, and a throw leaves the earlier value.
    std::optional<QString> generatedSku;
    // Set by a successful load and left alone by a save, so it holds what was loaded, not what was
    // last written.
    std::optional<OfflineProductEntity> product;
    qint64 orderCount = 0;
    // Shared by load, save and delete. Success and the reset events don't clear it, so it has
    // meaning only beside a status that is failure.
    std::optional<QString> errorMessage;
    QList<MeasurementUnitItemEntity> units;
    QList<ShopItemEntity> shops;
    QList<Option> brands;
    QList<Option> suppliers;
    QList<CategoryNodeEntity> categoryTree;
    QList<ProductCustomFieldEntity> customFields;
    CustomFieldSuggestions customFieldValues;
    // An id enters before its request starts, which makes a second request for the same field
    // return at once while the first is running.
    IdSet loadingCustomFieldIds;
    // Stays 1 until the first load phase delivers the rate.
    double exchangeRate = 1;
    // The six flags are recomputed together on each save attempt, so a corrected field loses its
    // mark at the next save and not while typing.
    bool errorName = false;
    bool errorSku = false;
    bool errorBarcode = false;
    bool errorSupply = false;
    bool errorRetail = false;
    bool errorQuantity = false;
    bool operator==(const EditProductState&) const = default;
};
// Repeats the struct's fields by hand, so a new field has to be added here as well; operator==
// picks it up by itself.
TOVIX_VALUE(EditProductState, loadStatus, referencesStatus, saveStatus, deleteStatus, skuStatus, generatedSku, product, orderCount,
            errorMessage, units, shops, brands, suppliers, categoryTree, customFields, customFieldValues, loadingCustomFieldIds,
            exchangeRate, errorName, errorSku, errorBarcode, errorSupply, errorRetail, errorQuantity)

// ---- events; text forms "EditProductEvent.<name>(<fields>)" ----

struct EditProductLoadEvent {
    bool operator==(const EditProductLoadEvent&) const = default;
};
TOVIX_VALUE_NO_FIELDS(EditProductLoadEvent)
struct EditProductSaveEvent {
    // The complete product, not a set of changes. It is the only argument of the update call, so
    // productId_ is not consulted when saving.
    OfflineProductEntity values;
    bool operator==(const EditProductSaveEvent&) const = default;
};
TOVIX_VALUE(EditProductSaveEvent, values)
struct EditProductDeleteEvent {
    bool operator==(const EditProductDeleteEvent&) const = default;
};
TOVIX_VALUE_NO_FIELDS(EditProductDeleteEvent)
struct EditProductGenerateSkuEvent {
    bool operator==(const EditProductGenerateSkuEvent&) const = default;
};
TOVIX_VALUE_NO_FIELDS(EditProductGenerateSkuEvent)
struct EditProductLoadCustomFieldValuesEvent {
    QString characteristicId;
    bool operator==(const EditProductLoadCustomFieldValuesEvent&) const = default;
};
TOVIX_VALUE(EditProductLoadCustomFieldValuesEvent, characteristicId)
struct EditProductResetSaveStatusEvent {
    bool operator==(const EditProductResetSaveStatusEvent&) const = default;
};
TOVIX_VALUE_NO_FIELDS(EditProductResetSaveStatusEvent)
struct EditProductResetDeleteStatusEvent {
    bool operator==(const EditProductResetDeleteStatusEvent&) const = default;
};
TOVIX_VALUE_NO_FIELDS(EditProductResetDeleteStatusEvent)

QString editProductLoadEventText(const EditProductLoadEvent&);
QString editProductSaveEventText(const EditProductSaveEvent&);
QString editProductDeleteEventText(const EditProductDeleteEvent&);
QString editProductGenerateSkuEventText(const EditProductGenerateSkuEvent&);
QString editProductLoadCustomFieldValuesEventText(const EditProductLoadCustomFieldValuesEvent&);
QString editProductResetSaveStatusEventText(const EditProductResetSaveStatusEvent&);
QString editProductResetDeleteStatusEventText(const EditProductResetDeleteStatusEvent&);
TOVIX_TEXT_FORM(EditProductLoadEvent, editProductLoadEventText)
TOVIX_TEXT_FORM(EditProductSaveEvent, editProductSaveEventText)
TOVIX_TEXT_FORM(EditProductDeleteEvent, editProductDeleteEventText)
TOVIX_TEXT_FORM(EditProductGenerateSkuEvent, editProductGenerateSkuEventText)
TOVIX_TEXT_FORM(EditProductLoadCustomFieldValuesEvent, editProductLoadCustomFieldValuesEventText)
TOVIX_TEXT_FORM(EditProductResetSaveStatusEvent, editProductResetSaveStatusEventText)
TOVIX_TEXT_FORM(EditProductResetDeleteStatusEvent, editProductResetDeleteStatusEventText)

class EditProductBloc : public bloc::Bloc<EditProductState> {
public:
    EditProductBloc(QString productId, std::shared_ptr<ProductRepository> repository, QObject* parent = nullptr);
    ~EditProductBloc() override;

    // The reference is good only as long as the bloc lives; the id does not change after
    // construction.
    const QString& productId() const { return productId_; }

private:
    QCoro::Task<void> onLoad(Emitter emit);
    // Takes the event by value because the coroutine reads it again after suspensions.
    QCoro::Task<void> onSave(EditProductSaveEvent event, Emitter emit);
    QCoro::Task<void> onDelete(Emitter emit);
    QCoro::Task<void> onGenerateSku(Emitter emit);
    QCoro::Task<void> onLoadCustomFieldValues(EditProductLoadCustomFieldValuesEvent event, Emitter emit);

    QString productId_;
    // Shared handlers receive a copy of this pointer, so a running task holds its own share of the
    // repository.
    std::shared_ptr<ProductRepository> repository_;
};

}  // namespace tovix::create_product
