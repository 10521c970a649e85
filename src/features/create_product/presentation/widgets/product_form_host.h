#pragma once

// What the create sheet and the edit page hold alike: the text fields of the form, the price
// coupling with its guard, the chosen unit, brand, supplier and categories, the custom field
// texts in the order they were first given, the description document, and the rebuild of the
// form's layout that keeps the fields (and the focus) alive.

#include "features/create_product/presentation/widgets/product_form_parts.h"

#include <QCoroTask>
#include <QWidget>

class QLineEdit;
class QTextDocument;
class QVBoxLayout;

namespace tovix {
class CustomTextField;
class LocalStorage;
}

namespace tovix::create_product {

// The image chooser of the photo section: "jpg", "jpeg" and "png" files only.
class ProductPhotoPicker {
public:
    virtual ~ProductPhotoPicker() = default;
    virtual QCoro::Task<QStringList> pickPhotos(QWidget* parent) = 0;
    virtual QCoro::Task<std::optional<QString>> pickPhoto(QWidget* parent) = 0;
};

class FileDialogPhotoPicker final : public ProductPhotoPicker {
public:
    QCoro::Task<QStringList> pickPhotos(QWidget* parent) override;
    QCoro::Task<std::optional<QString>> pickPhoto(QWidget* parent) override;
};

class ProductFormHost : public QWidget {
    Q_OBJECT
public:
    explicit ProductFormHost(QWidget* parent = nullptr);
    ~ProductFormHost() override;

    // The typing line of each field.
    QLineEdit* nameInput() const;
    QLineEdit* skuInput() const;
    QLineEdit* barcodeInput() const;
    QLineEdit* supplyInput() const;
    QLineEdit* markupInput() const;
    QLineEdit* retailInput() const;
    QLineEdit* wholesaleInput() const;
    QTextDocument* descriptionDocument() const { return description_; }
    ProductDescriptionEditor* descriptionEditor() const { return descriptionEditor_; }
    QWidget* form() const { return form_; }
    const QList<QString>& selectedCategories() const { return selectedCategories_; }
    const QSet<QString>& expandedCategories() const { return expanded_; }

    // The user's edits of the prices keep the other price in step; setText never does.
    void syncFromSupplyMarkup();
    void syncFromRetail();

protected:
    CustomTextField* makeInput(const QString& name);
    CustomTextField* makeStock(const QString& name);
    // Takes the fields out of the shown form (before a new one is built around them), keeping
    // the focus and the scroll position for showForm.
    void releaseHolders();
    // Replaces the shown form by `next`.
    void showForm(QWidget* next);
    void flashError(const QString& message);
    void flashInfo(const QString& message);

    void toggleCategory(const QString& id);
    void toggleExpanded(const QString& id);
    // Custom field texts: set keeps the first position of an id.
    void setCustomValue(const QString& id, const QString& text);
    QList<ProductCustomFieldValueEntity> customFieldValues() const;
    QHash<QString, QString> customValueMap() const;
    CategoryInputs categoryInputs(const QList<CategoryNodeEntity>& tree, bool loading);
    // The identity fields with their error flags and the SKU generation.
    ProductMainInputs identityInputs(bool nameError, bool skuError, bool barcodeError, SubmissionStatus skuStatus,
                                     std::function<void()> onGenerateSku) const;
    // The three coupled prices with their flags and the currencies of the settings.
    ProductPriceInputs priceInputs(bool supplyError, bool retailError, const LocalStorage* storage) const;

    virtual void rebuild() = 0;

    CustomTextField* name_ = nullptr;
    CustomTextField* sku_ = nullptr;
    CustomTextField* barcode_ = nullptr;
    CustomTextField* supply_ = nullptr;
    CustomTextField* markup_ = nullptr;
    CustomTextField* retail_ = nullptr;
    CustomTextField* wholesale_ = nullptr;
    QTextDocument* description_ = nullptr;
    ProductDescriptionEditor* descriptionEditor_ = nullptr;
    double exchangeRate_ = 1;
    bool coupling_ = false;
    std::optional<MeasurementUnitItemEntity> unit_;
    std::optional<Option> brand_;
    std::optional<Option> supplier_;
    QList<QString> selectedCategories_;
    QSet<QString> expanded_;
    QString categoryQuery_;
    QList<QString> customOrder_;
    QHash<QString, QString> customValues_;
    bool freePrice_ = false;
    std::optional<int> scrollTarget_;

private:
    QVBoxLayout* frame_ = nullptr;
    QWidget* form_ = nullptr;
    QList<QPointer<QWidget>> holders_;
    QPointer<QWidget> focused_;
    int scroll_ = -1;
};

}  // namespace tovix::create_product
