#pragma once

// The full-window page on which an offline-created product whose creation the server refused
// for good is corrected and queued again, or deleted with its unsent orders.

#include "features/create_product/presentation/blocs/edit_product/edit_product_bloc.h"
#include "features/create_product/presentation/widgets/product_form_host.h"

#include <memory>

namespace tovix {
class CustomButton;
class LocalStorage;
}  // namespace tovix

namespace tovix::create_product {

class EditProductPage : public ProductFormHost {
    Q_OBJECT
public:
    EditProductPage(std::shared_ptr<EditProductBloc> bloc, std::shared_ptr<LocalStorage> storage, QWidget* parent = nullptr);
    ~EditProductPage() override;

    EditProductBloc* bloc() const { return bloc_.get(); }
    CustomButton* applyButton() const { return apply_; }
    CustomButton* deleteButton() const { return delete_; }
    QLineEdit* quantityInput() const;
    ProductFullLayout* fullLayout() const { return layout_; }
    // The values Apply sends now; none before the product is loaded.
    std::optional<OfflineProductEntity> values() const;
    void save();
    // Asks first; the delete runs only when confirmed.
    QCoro::Task<void> confirmDelete();

protected:
    void rebuild() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onState(const EditProductState& s);
    void fillForm(const EditProductState& s);
    void applyCategoryTree(const EditProductState& s);
    void finish(EditProductOutcome outcome);

    std::shared_ptr<EditProductBloc> bloc_;
    std::shared_ptr<LocalStorage> storage_;
    Subscription subscription_;
    CustomTextField* quantity_ = nullptr;
    QString quantityAtFill_;
    bool filled_ = false;
    bool treeApplied_ = false;
    bool awaitingSku_ = false;
    bool closed_ = false;
    CustomButton* apply_ = nullptr;
    CustomButton* delete_ = nullptr;
    ProductFullLayout* layout_ = nullptr;
};

// Opens the page over the whole window; saved or deleted when it closes after one, none when
// the user goes back.
QCoro::Task<std::optional<EditProductOutcome>> showEditProductFlow(QWidget* context, QString productId, std::shared_ptr<ProductRepository> repository,
                                                                   std::shared_ptr<LocalStorage> storage);

}  // namespace tovix::create_product
