#pragma once

// The form in which a cashier creates a product for a scanned barcode: small at first (name,
// SKU, the fixed barcode, three prices, the stock here), full on demand (every section). It
// closes with the created product, or with nothing when the user closes it.

#include "features/create_product/presentation/blocs/create_product/create_product_bloc.h"
#include "features/create_product/presentation/widgets/product_form_host.h"

#include <QPointer>

#include <memory>

namespace tovix {
class LocalStorage;
class CustomButton;
}  // namespace tovix

namespace tovix::create_product {

class CreateProductSheet : public ProductFormHost {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<CreateProductBloc> bloc;
        std::shared_ptr<LocalStorage> storage;
        std::shared_ptr<ProductPhotoPicker> photos;
        // The name of a new custom field; none when cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QWidget*)> askFieldName;
    };

    CreateProductSheet(QString barcode, QString shopId, std::optional<ProductDraftEntity> draft, Services services, QWidget* parent = nullptr);
    ~CreateProductSheet() override;

    // A side sheet from the right over the whole height; 832 wide, 1152 in the full layout.
    static QCoro::Task<std::optional<sale::SaleProductEntity>> open(QWidget* context, QString barcode, QString shopId,
                                                                    std::optional<ProductDraftEntity> draft, Services services);

    CreateProductBloc* bloc() const { return services_.bloc.get(); }
    bool isFullLayout() const { return full_; }
    CustomButton* createButton() const { return create_; }
    // The typing lines of the stock fields (none for a shop without them) and of the PLU.
    QLineEdit* stockInput(const QString& shopId) const;
    QLineEdit* minimumInput(const QString& shopId) const;
    QLineEdit* pluInput() const;
    ProductFullLayout* fullLayout() const { return layout_; }
    bool isScalable() const { return isScalable_; }
    const std::optional<Option>& brand() const { return brand_; }
    const std::optional<Option>& supplier() const { return supplier_; }
    const std::optional<MeasurementUnitItemEntity>& unit() const { return unit_; }

    void expand();
    void collapse();
    void submit();
    // The values CREATE sends now.
    CreateProductEntity values() const;

protected:
    void rebuild() override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void onState(const CreateProductState& s);
    void applyReferences(const CreateProductState& s);
    void ensureShopInputs(const QString& shopId);
    void clearOfflineInputs();
    void dropUncreatableEntries(const CreateProductState& s);
    void resize();
    void scheduleRebuild();
    QWidget* buildMini(const CreateProductState& s);
    QWidget* buildFull(const CreateProductState& s);
    QWidget* buildHeader(const CreateProductState& s);
    ProductCharacteristicsInputs characteristics(const CreateProductState& s);
    QCoro::Task<void> pickPhotos();
    QCoro::Task<void> replacePhoto(QString id);
    QCoro::Task<void> addCustomField();

    QString barcodeArg_;
    QString shopId_;
    ProductDraftEntity draft_;
    Services services_;
    Subscription subscription_;
    CustomTextField* plu_ = nullptr;
    QHash<QString, CustomTextField*> stocks_;
    QHash<QString, CustomTextField*> minimums_;
    QList<QString> shopOrder_;
    bool full_ = false;
    bool isScalable_ = false;
    bool referencesApplied_ = false;
    bool lastOnline_ = true;
    bool awaitingSku_ = false;
    // The form's field that last had the keys: a click on the form's background or on the
    // generate button gives them to the modal barrier, and the form built again puts them back.
    QPointer<QWidget> lastField_;
    QMetaObject::Connection focusWatch_;
    bool awaitingPlu_ = false;
    bool awaitingBrand_ = false;
    bool awaitingSupplier_ = false;
    bool closed_ = false;
    bool shownOnce_ = false;
    bool rebuildPending_ = false;
    std::optional<Option> brandAtStart_;
    std::optional<Option> supplierAtStart_;
    QSet<QString> matchedDraftKeys_;
    CustomButton* create_ = nullptr;
    ProductFullLayout* layout_ = nullptr;
};

}  // namespace tovix::create_product
