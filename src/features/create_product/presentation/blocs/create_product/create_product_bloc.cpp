/*
 * Turns the sheet's events into states. The constructor binds one handler to each event type, and
 * a handler copies the current state, changes the fields it owns and emits the whole copy.
 * Handlers that await the repository mark a status as in progress first and copy the state again
 * after the await, because other handlers may have emitted in between. The two repository streams
 * never write the state themselves; they add events that go through the same handlers. A photo's
 * id ties a finished upload to its entry, whether that entry is in the visible strip or in the
 * stash kept while offline.
 */
#include "features/create_product/presentation/blocs/create_product/create_product_bloc.h"

#include "core/localization/translator.h"
#include "features/create_product/domain/rules/product_card_rules.h"
#include "features/create_product/presentation/blocs/product_card_handlers.h"

#include <QFileInfo>

#include <algorithm>

namespace tovix::create_product {

namespace {

// Main rule: with no main photo the first one becomes main.
QList<ProductPhotoEntity> ensureMain(QList<ProductPhotoEntity> photos) {
    // An empty strip has no main photo; the next pick gives it one.
    if (photos.isEmpty()) return photos;
    for (const auto& p : photos)
        if (p.isMain) return photos;
    // Reached only when no photo is main, so index 0 gets the flag and the rest keep false.
    for (qsizetype i = 0; i < photos.size(); ++i) photos[i].isMain = i == 0;
    return photos;
}

// Works on its own copy of the list and returns it. An id that is not in the list changes nothing,
// which is how the result of an upload whose photo was removed meanwhile falls away.
QList<ProductPhotoEntity> updatePhoto(QList<ProductPhotoEntity> photos, const QString& id, const std::function<void(ProductPhotoEntity&)>& change) {
    for (auto& p : photos)
        if (p.id == id) change(p);
    return photos;
}

// An upload can end without an exception and still bring no result; that counts as failed, and the
// url and file name are left as they were.
void markUploaded(ProductPhotoEntity& p, const std::optional<UploadedImage>& result) {
    if (result) {
        p.status = ProductPhotoStatus::uploaded;
        p.fileUrl = result->fileUrl;
        p.filename = result->filename;
    } else {
        p.status = ProductPhotoStatus::failed;
    }
}

}  // namespace

// The base class is built before repository_, so the start state is read through the parameter
// while it still holds the pointer; the move into the member comes after. The start state thus
// carries the real connectivity from the first moment.
CreateProductBloc::CreateProductBloc(std::shared_ptr<ProductRepository> repository, QObject* parent)
    : Bloc(
          QStringLiteral("CreateProductBloc"),
          [&repository] {
              CreateProductState s;
              s.isOnline = repository->checkInternetConnection();
              return s;
          }(),
          parent),
      repository_(std::move(repository)) {
    on<ProductLoadReferencesEvent>([this](ProductLoadReferencesEvent, Emitter emit) { return onLoadReferences(emit); });
    on<ProductCreateEvent>([this](ProductCreateEvent e, Emitter emit) { return onCreate(std::move(e), emit); }, bloc::EventMode::Droppable);
    on<ProductScalesInstalledChangedEvent>([](ProductScalesInstalledChangedEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.scalesInstalled = e.installed;
        emit(std::move(s));
        co_return;
    });
    on<ProductConnectivityChangedEvent>([this](ProductConnectivityChangedEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        // A repeated value must stop here. A second offline event would overwrite the stash with
        // the photos picked since the first one, and the stashed ones would be lost.
        if (e.isOnline == s.isOnline) co_return;
        if (!e.isOnline) {
            // Going offline sets the current photos aside and starts an empty strip; coming back
            // puts them in front of those picked offline. With A and B online and C picked
            // offline, the strip goes A B, then empty, then C, then A B C.
            offlinePhotos_ = s.photos;
            s.photos.clear();
        } else {
            s.photos = offlinePhotos_ + s.photos;
            offlinePhotos_.clear();
        }
        s.isOnline = e.isOnline;
        emit(std::move(s));
    });
    // The callbacks only add events or report errors, so a stream error leaves the last known
    // connectivity in the state.
    connectivity_ = repository_->watchInternetConnection().listen([this](const bool& online) { add(ProductConnectivityChangedEvent{online}); },
                                                                  [this](std::exception_ptr error) { reportError(error); });
    on<ProductGenerateSkuEvent>([this](ProductGenerateSkuEvent, Emitter emit) { return onGenerateSku(emit); });
    on<ProductGeneratePluEvent>([this](ProductGeneratePluEvent, Emitter emit) { return onGeneratePlu(emit); });
    scales_ = repository_->watchScalesInstalled().listen([this](const bool& installed) { add(ProductScalesInstalledChangedEvent{installed}); },
                                                         [this](std::exception_ptr error) { reportError(error); });
    on<ProductResetStatusEvent>([](ProductResetStatusEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        // An absent value leaves its status alone. Only statuses are written: messages, error
        // flags and created or generated values stay in the state.
        if (e.createStatus) s.createStatus = *e.createStatus;
        if (e.skuStatus) s.skuStatus = *e.skuStatus;
        if (e.pluStatus) s.pluStatus = *e.pluStatus;
        if (e.addFieldStatus) s.addFieldStatus = *e.addFieldStatus;
        if (e.brandStatus) s.brandStatus = *e.brandStatus;
        if (e.supplierStatus) s.supplierStatus = *e.supplierStatus;
        emit(std::move(s));
        co_return;
    });
    on<ProductPhotosPickedEvent>([this](ProductPhotosPickedEvent e, Emitter emit) { return onPhotosPicked(std::move(e), emit); });
    on<ProductPhotoRemovedEvent>([](ProductPhotoRemovedEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        const auto it = std::find_if(s.photos.begin(), s.photos.end(), [&e](const ProductPhotoEntity& p) { return p.id == e.id; });
        // An id that is already gone emits nothing.
        if (it == s.photos.end()) co_return;
        // Read before the erase, which invalidates the iterator.
        const bool wasMain = it->isMain;
        s.photos.erase(it);
        // The first remaining photo inherits the flag: removing main B from A B C makes A main.
        // Removing a photo that is not main leaves the flags untouched.
        if (wasMain)
            for (qsizetype i = 0; i < s.photos.size(); ++i) s.photos[i].isMain = i == 0;
        emit(std::move(s));
    });
    on<ProductPhotoMainSelectedEvent>([](ProductPhotoMainSelectedEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        // Every flag is rewritten, so the former main photo loses its flag in the same pass.
        for (auto& p : s.photos) p.isMain = p.id == e.id;
        emit(std::move(s));
        co_return;
    });
    on<ProductPhotoReplacedEvent>([this](ProductPhotoReplacedEvent e, Emitter emit) { return onPhotoReplaced(std::move(e), emit); });
    on<ProductPhotosReorderedEvent>([](ProductPhotosReorderedEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        // takeAt needs a valid index, so a move from outside the list is ignored.
        if (e.oldIndex < 0 || e.oldIndex >= s.photos.size()) co_return;
        const ProductPhotoEntity moved = s.photos.takeAt(e.oldIndex);
        // newIndex counts positions before the photo is taken out, so a move towards the end drops
        // by one. With A B C, 0 to 3 leaves B C, gives target 2 and ends as B C A; 2 to 0 needs no
        // shift and ends as C A B. The upper bound is the size after the removal, where an insert
        // appends.
        const qint64 target = std::clamp<qint64>(e.newIndex > e.oldIndex ? e.newIndex - 1 : e.newIndex, 0, s.photos.size());
        s.photos.insert(target, moved);
        emit(std::move(s));
    });
    on<ProductLoadCustomFieldValuesEvent>([this](ProductLoadCustomFieldValuesEvent e, Emitter emit) { return onLoadCustomFieldValues(std::move(e), emit); });
    on<ProductAddCustomFieldEvent>([this](ProductAddCustomFieldEvent e, Emitter emit) { return onAddCustomField(std::move(e), emit); });
    on<ProductCreateBrandEvent>([this](ProductCreateBrandEvent e, Emitter emit) { return onCreateOption(std::move(e.name), true, emit); });
    on<ProductCreateSupplierEvent>([this](ProductCreateSupplierEvent e, Emitter emit) { return onCreateOption(std::move(e.name), false, emit); });
}

// Closes while this class is still whole; from the base destructor a virtual call would no longer
// reach the onClosing override.
CreateProductBloc::~CreateProductBloc() { close(); }

// Drops both subscriptions, whose callbacks hold this and would add events to it.
void CreateProductBloc::onClosing() {
    scales_.reset();
    connectivity_.reset();
}

// ---------------------------------------------------------------- references

QCoro::Task<void> CreateProductBloc::onLoadReferences(Emitter emit) {
    // The loads run one after another into locals, and the state is filled only when all have
    // succeeded. One failure therefore leaves every list and the rate as they were, never half of
    // them new.
    emitStatus(emit, &CreateProductState::referencesStatus, SubmissionStatus::inProgress);
    std::exception_ptr failure;
    try {
        const auto units = co_await emit.await(repository_->loadUnits());
        const auto shops = co_await emit.await(repository_->loadShops());
        const auto brands = co_await emit.await(repository_->loadBrands());
        const auto suppliers = co_await emit.await(repository_->loadSuppliers());
        const auto customFields = co_await emit.await(repository_->loadCustomFields());
        const auto tree = co_await emit.await(repository_->loadCategoryTree());
        const double rate = co_await emit.await(repository_->loadExchangeRate());
        // Copied after the last await, so photos or statuses that changed during the loads are
        // kept.
        auto s = emit.state();
        s.referencesStatus = SubmissionStatus::success;
        s.units = units;
        s.shops = shops;
        s.brands = brands;
        s.suppliers = suppliers;
        s.customFields = customFields;
        s.categoryTree = tree;
        s.exchangeRate = rate;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        // Cancellation is not a failure: it passes on with no report and no failure status. The
        // other handlers with this catch do the same.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(failure);
    emitStatus(emit, &CreateProductState::referencesStatus, SubmissionStatus::failure);
}

// ---------------------------------------------------------------- create

QCoro::Task<void> CreateProductBloc::onCreate(ProductCreateEvent event, Emitter emit) {
    // The event is taken by value and lives in the coroutine's frame, so this reference holds
    // across the awaits below.
    const auto& v = event.values;
    {
        auto s = emit.state();
        double quantity = v.quantity.toDouble();
        // In the full layout the sum of the shops' stocks replaces the single quantity field:
        // stocks of 2 and 3.5 are checked as 5.5.
        if (event.isFullLayout) {
            quantity = 0;
            for (const auto& stock : v.shopStocks) quantity += stock.quantity.toDouble();
        }
        const bool others = flagMissingFields(s, v, quantity);
        // Set even when other fields are missing, so both problems can be marked in one attempt;
        // the general message then wins over the PLU one.
        s.errorPlu = v.isScalable && !v.scalePlu;
        if (others || s.errorPlu) {
            s.createStatus = SubmissionStatus::failure;
            s.errorMessage = tovix::tr(others ? QStringLiteral("FILL_ALL_FIELDS") : QStringLiteral("PLU_REQUIRED_ERROR"));
            emit(std::move(s));
            co_return;
        }
        // A passing form is emitted too, so errorPlu from an earlier attempt is back to false
        // before the save starts.
        emit(std::move(s));
    }
    const CreateProductState& now = emit.state();
    // Only a running upload blocks the save, since its photo has no url yet. Failed photos and
    // those pending upload do not block it.
    if (std::any_of(now.photos.cbegin(), now.photos.cend(), [](const ProductPhotoEntity& p) { return p.status == ProductPhotoStatus::uploading; })) {
        emitFailure(emit, &CreateProductState::createStatus, tovix::tr(QStringLiteral("PHOTOS_STILL_UPLOADING")));
        co_return;
    }
    // Copied before the status emit and the awaits, so the save works with the connectivity and
    // photos of the moment it began, even if a connectivity change empties the strip meanwhile.
    const bool isOnline = now.isOnline;
    const QList<ProductPhotoEntity> photos = now.photos;
    // True only while the form still holds the last PLU generated offline: with 105 generated,
    // submitting 105 gives true, and an edit to 106 gives false.
    const bool offlinePlu = offlinePlu_ && v.scalePlu && *offlinePlu_ == *v.scalePlu;
    emitStatus(emit, &CreateProductState::createStatus, SubmissionStatus::inProgress);

    std::exception_ptr failure;
    try {
        // Awaited before createProduct, so a refused pair of prices ends here and creates nothing.
        if (co_await emit.await(negativeMarginBlocked(repository_, v.retailPrice.toDouble(), v.supplyPrice.toDouble()))) {
            emitFailure(emit, &CreateProductState::createStatus, tovix::tr(QStringLiteral("NEGATIVE_MARGINALITY_ERROR")));
            co_return;
        }
        const auto product = co_await emit.await(repository_->createProduct(event.values, event.currentShopId, !isOnline, photos, offlinePlu));
        auto s = emit.state();
        s.createStatus = SubmissionStatus::success;
        s.createdProduct = product;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    emitSaveFailure(emit, &CreateProductState::createStatus, failure, QStringLiteral("create: product creation failed"),
                    [this](std::exception_ptr e) { reportError(e); });
}

// ---------------------------------------------------------------- photos

void CreateProductBloc::settleUpload(const Emitter& emit, const QString& photoId, const std::function<void(ProductPhotoEntity&)>& change) {
    // The photo may sit in either list, because going offline during its upload moves it to the
    // stash. If only the visible strip were updated, it would come back still marked as uploading
    // and onCreate would refuse every save.
    offlinePhotos_ = updatePhoto(offlinePhotos_, photoId, change);
    auto s = emit.state();
    s.photos = updatePhoto(s.photos, photoId, change);
    emit(std::move(s));
}

QCoro::Task<void> CreateProductBloc::uploadAndSettle(QString photoId, QString path, Emitter emit) {
    // Each start raises the photo's counter and keeps its own number across the await. A first
    // upload holds 1; a replacement makes the counter 2; when the first one ends, 2 differs from 1
    // and its result is dropped.
    const int generation = ++uploadGeneration_[photoId];
    std::optional<UploadedImage> result;
    bool failed = false;
    try {
        result = co_await emit.await(repository_->uploadImage(path));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        // Reported before the generation check, so the error of an outdated upload is still logged
        // while the photo stays untouched.
        reportError(std::current_exception());
        failed = true;
    }
    // A replacement started meanwhile owns the photo now.
    if (uploadGeneration_.value(photoId) != generation) co_return;
    settleUpload(emit, photoId, [&](ProductPhotoEntity& p) {
        if (failed) {
            p.status = ProductPhotoStatus::failed;
        } else {
            markUploaded(p, result);
        }
    });
}

QCoro::Task<void> CreateProductBloc::onPhotosPicked(ProductPhotosPickedEvent event, Emitter emit) {
    if (event.paths.isEmpty()) co_return;
    QList<QString> paths = event.paths;
    // Sorts by file name without regard to case, so a.png comes before B.png whatever their
    // folders; equal names keep the order of the pick. The order matters because the first photo
    // becomes main in an empty strip.
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName().toLower() < QFileInfo(b).fileName().toLower();
    });
    // Asks the repository now instead of trusting the state's isOnline, which changes only once
    // the stream's event has been handled.
    const bool online = repository_->checkInternetConnection();
    QList<ProductPhotoEntity> added;
    for (const auto& path : paths) {
        ProductPhotoEntity p;
        // The counter only rises, so an id is not reused after a removal and a late upload cannot
        // settle a newer photo.
        p.id = QStringLiteral("photo_") + QString::number(photoCounter_++);
        p.localPath = path;
        p.status = online ? ProductPhotoStatus::uploading : ProductPhotoStatus::pendingUpload;
        added.push_back(p);
    }
    {
        auto s = emit.state();
        // An existing main photo keeps its flag; otherwise the first of the whole strip gets it.
        s.photos = ensureMain(s.photos + added);
        emit(std::move(s));
    }
    // Photos picked offline stay pending, and onCreate hands them to the repository with the rest.
    if (!online) co_return;
    // Uploads run one at a time, though all were shown as uploading above. uploadAndSettle catches
    // an upload's failure itself, so the next photo still gets its turn.
    for (const auto& p : added) {
        auto settling = uploadAndSettle(p.id, p.localPath, emit);
        co_await std::move(settling);
    }
}

QCoro::Task<void> CreateProductBloc::onPhotoReplaced(ProductPhotoReplacedEvent event, Emitter emit) {
    {
        const auto& photos = emit.state().photos;
        // An unknown id stops here, before the generation is raised or anything is uploaded.
        if (std::none_of(photos.cbegin(), photos.cend(), [&event](const ProductPhotoEntity& p) { return p.id == event.id; })) co_return;
    }
    const bool online = repository_->checkInternetConnection();
    {
        auto s = emit.state();
        // The old file's name and url are cleared, so the new picture cannot be saved under the
        // former upload. The id, the place in the strip and the main flag stay.
        s.photos = updatePhoto(s.photos, event.id, [&](ProductPhotoEntity& p) {
            p.localPath = event.path;
            p.filename.reset();
            p.fileUrl.reset();
            p.status = online ? ProductPhotoStatus::uploading : ProductPhotoStatus::pendingUpload;
        });
        emit(std::move(s));
    }
    if (!online) {
        ++uploadGeneration_[event.id];  // an upload of the old file no longer counts
        co_return;
    }
    auto settling = uploadAndSettle(event.id, event.path, emit);
    co_await std::move(settling);
}

// ---------------------------------------------------------------- SKU and PLU

QCoro::Task<void> CreateProductBloc::onGenerateSku(Emitter emit) {
    // Not a coroutine itself: it returns the task of the shared handler.
    return generateSkuInto(emit, repository_, [this](std::exception_ptr e) { reportError(e); });
}

QCoro::Task<void> CreateProductBloc::onGeneratePlu(Emitter emit) {
    emitStatus(emit, &CreateProductState::pluStatus, SubmissionStatus::inProgress);
    std::exception_ptr failure;
    try {
        const auto plu = co_await emit.await(repository_->generatePlu());
        // No PLU, or one with an empty code, is a failure even though nothing was thrown.
        const bool ok = plu && !plu->code.isEmpty();
        if (ok) {
            bool numeric = false;
            const qint64 value = plu->code.toLongLong(&numeric);
            // Remembered for the comparison in onCreate. A PLU generated online, or a code that
            // does not parse as a whole number, clears the earlier offline one; a failed
            // generation leaves it.
            offlinePlu_ = plu->generatedOffline && numeric ? std::optional<qint64>(value) : std::nullopt;
        }
        auto s = emit.state();
        s.pluStatus = ok ? SubmissionStatus::success : SubmissionStatus::failure;
        s.generatedPlu = plu ? std::optional<QString>(plu->code) : std::nullopt;
        // A generated PLU answers the missing PLU error of an earlier create attempt.
        if (ok) s.errorPlu = false;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(failure);
    emitStatus(emit, &CreateProductState::pluStatus, SubmissionStatus::failure);
}

// ---------------------------------------------------------------- custom fields and options

QCoro::Task<void> CreateProductBloc::onLoadCustomFieldValues(ProductLoadCustomFieldValuesEvent event, Emitter emit) {
    return loadSuggestionsOnce(emit, repository_, std::move(event.characteristicId));
}

QCoro::Task<void> CreateProductBloc::onCreateOption(QString name, bool brand, Emitter emit) {
    const QString trimmed = name.trimmed();
    // A blank name ends quietly, with the status unchanged.
    if (trimmed.isEmpty()) co_return;
    // Returns a reference into the state it is given, so assigning to it changes that copy. The
    // same flag picks the repository call, the list and the status on failure.
    auto statusOf = [brand](CreateProductState& s) -> SubmissionStatus& { return brand ? s.brandStatus : s.supplierStatus; };
    {
        auto s = emit.state();
        statusOf(s) = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    std::exception_ptr failure;
    try {
        // One awaited call a branch: GCC 12 mishandles a conditional operator around co_await.
        Option created;
        if (brand) {
            created = co_await emit.await(repository_->createBrand(trimmed));
        } else {
            created = co_await emit.await(repository_->createSupplier(trimmed));
        }
        // The list is extended on a fresh copy, so an option added by a parallel handler stays.
        auto s = emit.state();
        statusOf(s) = SubmissionStatus::success;
        if (brand) {
            s.brands.prepend(created);
            s.createdBrand = created;
        } else {
            s.suppliers.prepend(created);
            s.createdSupplier = created;
        }
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    emitCaughtFailure(emit, brand ? &CreateProductState::brandStatus : &CreateProductState::supplierStatus, failure,
                      brand ? QStringLiteral("create: brand creation failed") : QStringLiteral("create: supplier creation failed"),
                      [this](std::exception_ptr e) { reportError(e); });
}

QCoro::Task<void> CreateProductBloc::onAddCustomField(ProductAddCustomFieldEvent event, Emitter emit) {
    const QString trimmed = event.name.trimmed();
    if (trimmed.isEmpty()) co_return;
    emitStatus(emit, &CreateProductState::addFieldStatus, SubmissionStatus::inProgress);
    std::exception_ptr failure;
    try {
        const auto field = co_await emit.await(repository_->createCustomField(trimmed));
        auto s = emit.state();
        s.addFieldStatus = SubmissionStatus::success;
        // A new field goes to the end of its list, while new brands and suppliers go to the front.
        s.customFields.push_back(field);
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    emitCaughtFailure(emit, &CreateProductState::addFieldStatus, failure, QStringLiteral("create: custom field creation failed"),
                      [this](std::exception_ptr e) { reportError(e); });
}

}  // namespace tovix::create_product
