#pragma once

// The controller of the create product sheet: the reference lists, validation and the online or
// offline save, photos and their uploads, SKU and PLU, quick creation of brands, suppliers and
// custom fields, and custom field suggestions. Handlers run in parallel and each builds its
// states from the current one; a create that arrives while one runs is dropped, so a double
// press never makes two products.

#include "core/bloc/controller.h"
#include "features/create_product/domain/repositories/product_repository.h"
#include "features/create_product/presentation/blocs/create_product/create_product_state.h"

#include <QHash>

#include <memory>

namespace tovix::create_product {

class CreateProductBloc : public bloc::Bloc<CreateProductState> {
public:
    explicit CreateProductBloc(std::shared_ptr<ProductRepository> repository, QObject* parent = nullptr);
    ~CreateProductBloc() override;

protected:
    void onClosing() override;

private:
    QCoro::Task<void> onLoadReferences(Emitter emit);
    QCoro::Task<void> onCreate(ProductCreateEvent event, Emitter emit);
    QCoro::Task<void> onPhotosPicked(ProductPhotosPickedEvent event, Emitter emit);
    QCoro::Task<void> onPhotoReplaced(ProductPhotoReplacedEvent event, Emitter emit);
    QCoro::Task<void> onGenerateSku(Emitter emit);
    QCoro::Task<void> onGeneratePlu(Emitter emit);
    QCoro::Task<void> onLoadCustomFieldValues(ProductLoadCustomFieldValuesEvent event, Emitter emit);
    QCoro::Task<void> onCreateOption(QString name, bool brand, Emitter emit);
    QCoro::Task<void> onAddCustomField(ProductAddCustomFieldEvent event, Emitter emit);

    // Uploads one photo's file and settles it by id, unless a newer upload of that photo started.
    QCoro::Task<void> uploadAndSettle(QString photoId, QString path, Emitter emit);
    void settleUpload(const Emitter& emit, const QString& photoId, const std::function<void(ProductPhotoEntity&)>& change);

    std::shared_ptr<ProductRepository> repository_;
    int photoCounter_ = 0;
    QList<ProductPhotoEntity> offlinePhotos_;
    std::optional<qint64> offlinePlu_;
    QHash<QString, int> uploadGeneration_;
    std::optional<Subscription> connectivity_;
    std::optional<Subscription> scales_;
};

}  // namespace tovix::create_product
