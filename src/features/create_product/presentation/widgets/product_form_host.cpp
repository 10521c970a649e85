#include "features/create_product/presentation/widgets/product_form_host.h"

#include "core/local_source/local_storage.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/focus_chain.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/files/file_dialog_words.h"
#include "features/create_product/domain/rules/product_form_rules.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix::create_product {

namespace {

const QString kPhotoFilter = QStringLiteral("images (*.jpg *.jpeg *.png)");

QPointer<QFileDialog> photoDialog(QWidget* parent, QFileDialog::FileMode mode) {
    QPointer<QFileDialog> dialog = new QFileDialog(fileDialogOwner(parent));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    speakProgramLanguage(dialog);
    dialog->setFileMode(mode);
    dialog->setNameFilter(kPhotoFilter);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
    return dialog;
}

}  // namespace

QCoro::Task<QStringList> FileDialogPhotoPicker::pickPhotos(QWidget* parent) {
    QPointer<QFileDialog> dialog = photoDialog(parent, QFileDialog::ExistingFiles);
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || result != QDialog::Accepted) co_return QStringList{};
    co_return dialog->selectedFiles();
}

QCoro::Task<std::optional<QString>> FileDialogPhotoPicker::pickPhoto(QWidget* parent) {
    QPointer<QFileDialog> dialog = photoDialog(parent, QFileDialog::ExistingFile);
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

ProductFormHost::ProductFormHost(QWidget* parent) : QWidget(parent) {
    frame_ = new QVBoxLayout(this);
    frame_->setContentsMargins(0, 0, 0, 0);
    name_ = makeInput(QStringLiteral("productName"));
    sku_ = makeInput(QStringLiteral("productSku"));
    barcode_ = makeInput(QStringLiteral("productBarcode"));
    supply_ = makeInput(QStringLiteral("productSupply"));
    markup_ = makeInput(QStringLiteral("productMarkup"));
    retail_ = makeInput(QStringLiteral("productRetail"));
    wholesale_ = makeInput(QStringLiteral("productWholesale"));
    for (CustomTextField* money : {supply_, markup_, retail_, wholesale_}) makeMoneyInput(money);
    // textEdited fires for the user's typing only, never for setText.
    connect(supply_->input(), &QLineEdit::textEdited, this, [this] { syncFromSupplyMarkup(); });
    connect(markup_->input(), &QLineEdit::textEdited, this, [this] { syncFromSupplyMarkup(); });
    connect(retail_->input(), &QLineEdit::textEdited, this, [this] { syncFromRetail(); });
    description_ = new QTextDocument(this);
    descriptionEditor_ = new ProductDescriptionEditor(description_, this);
    descriptionEditor_->hide();
    holders_.push_back(descriptionEditor_);
}

ProductFormHost::~ProductFormHost() = default;

QLineEdit* ProductFormHost::nameInput() const { return name_->input(); }
QLineEdit* ProductFormHost::skuInput() const { return sku_->input(); }
QLineEdit* ProductFormHost::barcodeInput() const { return barcode_->input(); }
QLineEdit* ProductFormHost::supplyInput() const { return supply_->input(); }
QLineEdit* ProductFormHost::markupInput() const { return markup_->input(); }
QLineEdit* ProductFormHost::retailInput() const { return retail_->input(); }
QLineEdit* ProductFormHost::wholesaleInput() const { return wholesale_->input(); }

CustomTextField* ProductFormHost::makeInput(const QString& name) {
    auto* field = new CustomTextField(this);
    field->setObjectName(name);
    field->hide();
    holders_.push_back(field);
    return field;
}

CustomTextField* ProductFormHost::makeStock(const QString& name) {
    CustomTextField* field = makeInput(name);
    makeStockInput(field);
    return field;
}

void ProductFormHost::releaseHolders() {
    focused_ = widgetWithTheKeys();
    scroll_ = -1;
    if (form_) {
        if (auto* area = form_->findChild<QScrollArea*>()) scroll_ = area->verticalScrollBar()->value();
    }
    // The holders outlive every layout: take them back before the old one goes.
    for (const auto& h : holders_) {
        if (!h || h->parentWidget() == this) continue;
        h->hide();
        h->setParent(this);
    }
}

void ProductFormHost::showForm(QWidget* next) {
    if (form_) {
        form_->hide();
        form_->deleteLater();
    }
    form_ = next;
    frame_->addWidget(next);
    next->show();
    if (scroll_ >= 0) {
        if (auto* area = next->findChild<QScrollArea*>()) {
            QPointer<QScrollArea> keep(area);
            const int scroll = scroll_;
            QTimer::singleShot(0, area, [keep, scroll] {
                if (keep) keep->verticalScrollBar()->setValue(scroll);
            });
        }
    }
    for (const auto& h : holders_) {
        if (!h || !focused_ || !h->isVisible()) continue;
        if (h == focused_ || h->isAncestorOf(focused_)) focused_->setFocus();
    }
}

void ProductFormHost::flashError(const QString& message) { AppFlashBar::show(this, message, FlashBarType::error); }
void ProductFormHost::flashInfo(const QString& message) { AppFlashBar::show(this, message, FlashBarType::info); }

void ProductFormHost::syncFromSupplyMarkup() {
    if (coupling_) return;
    coupling_ = true;
    const double retail = retailFromMarkup(couplingValue(supply_->text()), couplingValue(markup_->text()), exchangeRate_);
    retail_->setText(formatNumber(retail));
    coupling_ = false;
}

void ProductFormHost::syncFromRetail() {
    if (coupling_) return;
    coupling_ = true;
    const double markup = markupFromRetail(couplingValue(supply_->text()), couplingValue(retail_->text()), exchangeRate_);
    markup_->setText(formatNumber(markup));
    coupling_ = false;
}

void ProductFormHost::toggleCategory(const QString& id) {
    if (!selectedCategories_.removeOne(id)) selectedCategories_.push_back(id);
    rebuild();
}

void ProductFormHost::toggleExpanded(const QString& id) {
    if (!expanded_.remove(id)) expanded_.insert(id);
    rebuild();
}

void ProductFormHost::setCustomValue(const QString& id, const QString& text) {
    if (!customValues_.contains(id)) customOrder_.push_back(id);
    customValues_.insert(id, text);
}

QList<ProductCustomFieldValueEntity> ProductFormHost::customFieldValues() const {
    QList<ProductCustomFieldValueEntity> out;
    for (const auto& id : customOrder_) {
        const QString value = customValues_.value(id).trimmed();
        if (!value.isEmpty()) out.push_back({id, value});
    }
    return out;
}

QHash<QString, QString> ProductFormHost::customValueMap() const { return customValues_; }

CategoryInputs ProductFormHost::categoryInputs(const QList<CategoryNodeEntity>& tree, bool loading) {
    CategoryInputs c;
    c.categories = tree;
    c.loading = loading;
    c.selected = QSet<QString>(selectedCategories_.cbegin(), selectedCategories_.cend());
    c.expanded = expanded_;
    c.query = categoryQuery_;
    QPointer<ProductFormHost> self(this);
    c.onQueryChanged = [self](QString q) {
        if (!self) return;
        self->categoryQuery_ = q;
        // Rebuilt after the key, so the search field is not pulled from under the typing.
        QTimer::singleShot(0, self, [self] {
            if (!self) return;
            self->rebuild();
            if (auto* search = self->findChild<QLineEdit*>(QStringLiteral("productCategorySearch"))) {
                search->setFocus();
                search->setCursorPosition(int(search->text().size()));
            }
        });
    };
    c.onToggle = [self](QString id) {
        if (self) QTimer::singleShot(0, self, [self, id] {
            if (self) self->toggleCategory(id);
        });
    };
    c.onToggleExpanded = [self](QString id) {
        if (self) QTimer::singleShot(0, self, [self, id] {
            if (self) self->toggleExpanded(id);
        });
    };
    return c;
}

ProductMainInputs ProductFormHost::identityInputs(bool nameError, bool skuError, bool barcodeError, SubmissionStatus skuStatus,
                                                  std::function<void()> onGenerateSku) const {
    ProductMainInputs main;
    main.name = name_;
    main.nameError = nameError;
    main.sku = sku_;
    main.skuError = skuError;
    main.barcode = barcode_;
    main.barcodeError = barcodeError;
    main.skuStatus = skuStatus;
    main.onGenerateSku = std::move(onGenerateSku);
    return main;
}

ProductPriceInputs ProductFormHost::priceInputs(bool supplyError, bool retailError, const LocalStorage* storage) const {
    ProductPriceInputs prices;
    prices.supply = supply_;
    prices.supplyError = supplyError;
    prices.markup = markup_;
    prices.retail = retail_;
    prices.retailError = retailError;
    prices.freePrice = freePrice_;
    if (storage) {
        prices.supplyCurrency = storage->supplyCurrency();
        prices.retailCurrency = storage->retailCurrency();
    }
    return prices;
}

}  // namespace tovix::create_product
