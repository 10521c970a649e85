/*
 * Shows one stored product in a form, sends the corrected values to the bloc and closes with the
 * outcome. States arrive in onState(), which fills the fields once, reports failures and then
 * calls rebuild(). The input fields live as long as the page and hold the typed text, while the
 * header and sections around them are made anew on each rebuild; choices such as unit and brand
 * are kept in members for the same reason. The way back is values(), which lays the form over the
 * loaded product. Once closed_ is set, states and rebuilds are ignored.
 */
#include "features/create_product/presentation/pages/edit_product_page.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/create_product/domain/rules/product_form_rules.h"
#include "features/create_product/presentation/widgets/description_html_converter.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix::create_product {

// The order matters: the stock field is made first, the listener is in place before the load is
// asked for, and the first rebuild puts up a loader for the time until the product arrives.
EditProductPage::EditProductPage(std::shared_ptr<EditProductBloc> bloc, std::shared_ptr<LocalStorage> storage, QWidget* parent)
    : ProductFormHost(parent), bloc_(std::move(bloc)), storage_(std::move(storage)) {
    setObjectName(QStringLiteral("editProductPage"));
    quantity_ = makeStock(QStringLiteral("productQuantity"));
    subscription_ = bloc_->listen([this](const EditProductState& s) { onState(s); });
    rebuild();
    bloc_->add(EditProductLoadEvent{});
}

// Ends the subscription before members and child widgets are torn down, so no state can reach a
// half destroyed page.
EditProductPage::~EditProductPage() { subscription_ = Subscription(); }

QLineEdit* EditProductPage::quantityInput() const { return quantity_->input(); }

void EditProductPage::onState(const EditProductState& s) {
    if (closed_) return;
    // Filling happens once. Later states carry the loaded product too, and filling again would
    // overwrite what the user has typed.
    if (s.loadStatus == SubmissionStatus::success && s.product && !filled_) fillForm(s);
    // Comes after the filling, so when product and references are present in the same state, the
    // tree already sees the product's categories. The flag keeps later states from opening
    // branches again that the user has closed.
    if (s.referencesStatus == SubmissionStatus::success && !treeApplied_) {
        treeApplied_ = true;
        applyCategoryTree(s);
    }
    if (s.saveStatus == SubmissionStatus::success || s.deleteStatus == SubmissionStatus::success) {
        // Should both statuses read success, the deletion is the outcome reported.
        finish(s.deleteStatus == SubmissionStatus::success ? EditProductOutcome::deleted : EditProductOutcome::saved);
        return;
    }
    if (s.saveStatus == SubmissionStatus::failure) {
        flashError(s.errorMessage.value_or(tovix::tr(QStringLiteral("PRODUCT_EDIT_FAILED"))));
        // The failure is taken back at once; left in the state, it would flash the same message
        // again with the next unrelated change.
        bloc_->add(EditProductResetSaveStatusEvent{});
    } else if (s.deleteStatus == SubmissionStatus::failure) {
        flashError(s.errorMessage.value_or(tovix::tr(QStringLiteral("PRODUCT_DELETE_FAILED"))));
        bloc_->add(EditProductResetDeleteStatusEvent{});
    }
    // The generated code stays in the state, so the flag lets it into the field once per request.
    // Without it, each later state would replace a code corrected by hand.
    if (awaitingSku_ && s.skuStatus == SubmissionStatus::success && s.generatedSku) {
        awaitingSku_ = false;
        sku_->setText(*s.generatedSku);
    }
    rebuild();
}

void EditProductPage::fillForm(const EditProductState& s) {
    filled_ = true;
    const auto& p = *s.product;
    // Has to be set before the markup below, which is worked out with this rate when the product
    // has no stored margin.
    exchangeRate_ = s.exchangeRate;
    name_->setText(p.name);
    sku_->setText(p.sku);
    barcode_->setText(p.barcode);
    supply_->setText(formatNumber(p.supplyPrice.toDouble()));
    retail_->setText(formatNumber(p.retailPrice.toDouble()));
    wholesale_->setText(p.wholesalePrice ? formatNumber(p.wholesalePrice->toDouble()) : QString());
    // The stored margin comes first; only without one is the markup derived from the supply and
    // retail prices.
    markup_->setText(formatNumber(p.profitMargin ? p.profitMargin->toDouble()
                                                 : markupFromRetail(p.supplyPrice.toDouble(), p.retailPrice.toDouble(), exchangeRate_)));
    // A stored stock may have decimals: the digits-only filter is for typing.
    quantity_->setText(p.quantity.toDouble() > 0 ? formatNumber(p.quantity.toDouble()) : QString());
    // Remembers the text as the field shows it after formatting. values() compares against it to
    // tell an edited stock from an untouched one.
    quantityAtFill_ = quantity_->text();
    for (const auto& f : p.customFields) setCustomValue(f.characteristicId, f.value);
    // An id that is listed twice, or is already selected, is taken only once.
    for (const auto& id : p.categoryIds)
        if (!selectedCategories_.contains(id)) selectedCategories_.push_back(id);
    documentFromHtml(*description_, p.description);
    freePrice_ = p.freePrice;
    // The product holds ids, while the form needs whole entries to show a name. An id that is not
    // in the loaded list leaves the choice as it was, and the same goes for brand and supplier
    // below.
    for (const auto& u : s.units)
        if (p.measurementUnitId && u.id == *p.measurementUnitId) unit_ = u;
    for (const auto& b : s.brands)
        if (p.brandId && b.key == p.brandId) brand_ = b;
    for (const auto& o : s.suppliers)
        if (p.supplierId && o.key == p.supplierId) supplier_ = o;
}

void EditProductPage::applyCategoryTree(const EditProductState& s) {
    // An empty tree says nothing about which categories exist, so the selection is left alone
    // instead of being emptied.
    if (s.categoryTree.isEmpty()) return;
    QSet<QString> ids;
    for (const auto& n : s.categoryTree) ids.insert(n.id);
    // Ids the tree no longer has are dropped: with A and B selected and only A in the tree, A
    // remains. The branches above the remaining ones are then opened, so the selection can be
    // seen.
    selectedCategories_.removeIf([&ids](const QString& id) { return !ids.contains(id); });
    expandAncestors(s.categoryTree, selectedCategories_, expanded_);
}

// Starts from a copy of the loaded product, so whatever the form has no field for is kept. Supply
// price, retail price and markup that cannot be read as a number count as 0, while an unreadable
// or blank wholesale price becomes no price at all.
std::optional<OfflineProductEntity> EditProductPage::values() const {
    const auto& s = bloc_->state();
    if (!s.product || !filled_) return std::nullopt;
    OfflineProductEntity v = *s.product;
    auto num = [](const CustomTextField* e) { return toNumNull(e->text()); };
    v.name = name_->text().trimmed();
    v.sku = sku_->text().trimmed();
    v.barcode = barcode_->text().trimmed();
    v.supplyPrice = num(supply_).value_or(0).toDouble();
    v.retailPrice = num(retail_).value_or(0).toDouble();
    v.wholesalePrice = num(wholesale_) ? std::optional<Number>(num(wholesale_)->toDouble()) : std::nullopt;
    v.profitMargin = Number(num(markup_).value_or(0).toDouble());
    v.freePrice = freePrice_;
    v.measurementUnitId = unit_ ? std::optional<QString>(unit_->id) : std::nullopt;
    v.brandId = brand_ ? brand_->key : std::nullopt;
    v.supplierId = supplier_ ? supplier_->key : std::nullopt;
    v.categoryIds = selectedCategories_;
    v.description = htmlFromEditorDocument(*description_);
    v.customFields = customFieldValues();
    // Untouched, the stored number stays (the shown text is rounded and grouped).
    if (quantity_->text() != quantityAtFill_) v.quantity = num(quantity_).value_or(0).toDouble();
    return v;
}

// Reached from the button and from the keys, so the check for running work has to be here and not
// only in the button's look. Before the product is filled in, values() is empty and nothing is
// sent.
void EditProductPage::save() {
    const auto& s = bloc_->state();
    if (s.saveStatus == SubmissionStatus::inProgress || s.deleteStatus == SubmissionStatus::inProgress) return;
    if (auto v = values()) bloc_->add(EditProductSaveEvent{*v});
}

// Asks, then sends the delete event. The guard is the same for the button and for F8, and also
// covers a product that is not loaded yet.
QCoro::Task<void> EditProductPage::confirmDelete() {
    const auto& s = bloc_->state();
    if (!s.product || s.saveStatus == SubmissionStatus::inProgress || s.deleteStatus == SubmissionStatus::inProgress) co_return;
    // With at least one order attached, the text names their number, so the user knows what else
    // is affected.
    const QString text = s.orderCount < 1 ? tovix::tr(QStringLiteral("PRODUCT_DELETE_DESCRIPTION"))
                                          : Translator::instance().tr(QStringLiteral("PRODUCT_DELETE_WITH_ORDERS"), {},
                                                                      {{QStringLiteral("count"), QString::number(s.orderCount)}});
    QPointer<EditProductPage> self(this);
    auto* dialog = new CommonAlertDialog(
        QStringLiteral("warning_circular"), tovix::tr(QStringLiteral("PRODUCT_DELETE_TITLE")), text,
        [](QDialog& d) { d.accept(); }, tovix::tr(QStringLiteral("CANCEL")), tovix::tr(QStringLiteral("DELETE")), this);
    dialog->setObjectName(QStringLiteral("productDeleteConfirm"));
    auto waiting = showKitDialog(this, dialog);
    const bool confirmed = co_await std::move(waiting);
    // The page may have been destroyed or closed while the question was open, so the weak pointer
    // is tested before any member is touched.
    if (!self || self->closed_ || !confirmed) co_return;
    self->bloc_->add(EditProductDeleteEvent{});
}

// The flag is set before closing: a state or a second success that arrives during the close then
// finds the page closed and does nothing.
void EditProductPage::finish(EditProductOutcome outcome) {
    if (closed_) return;
    closed_ = true;
    closeModal(this, QVariant::fromValue(outcome));
}

// Builds the header and all sections again from the present state and the page's own members. It
// may run at any time, since nothing the user entered is held only by the widgets being replaced.
void EditProductPage::rebuild() {
    if (closed_) return;
    const auto& s = bloc_->state();
    const bool hasProduct = s.product.has_value() && filled_;
    // Runs before the new sections are built, as they take over the same input fields the old ones
    // used.
    releaseHolders();
    const QColor red(0xFF, 0x4D, 0x4F);
    delete_ = new CustomButton(tovix::tr(QStringLiteral("DELETE")), QColor(0xFF, 0xF1, 0xF0), red);
    delete_->setObjectName(QStringLiteral("productDelete"));
    delete_->setSpinnerColor(red);
    delete_->setFixedSize(196, 48);
    delete_->setLoading(s.deleteStatus == SubmissionStatus::inProgress);
    // Saving and deleting lock each other: while one runs, its own button shows the spinner and
    // the other one looks disabled. Both look disabled until a product is in the form.
    delete_->setDisabledLook(!hasProduct || s.saveStatus == SubmissionStatus::inProgress);
    connect(delete_, &CustomButton::clicked, this, [this] { confirmDelete(); });
    apply_ = new CustomButton(tovix::tr(QStringLiteral("APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white);
    apply_->setObjectName(QStringLiteral("productApply"));
    apply_->setFixedSize(196, 48);
    apply_->setLoading(s.saveStatus == SubmissionStatus::inProgress);
    apply_->setDisabledLook(!hasProduct || s.deleteStatus == SubmissionStatus::inProgress);
    connect(apply_, &CustomButton::clicked, this, [this] { save(); });
    // Going back closes without a value, which the caller reads as nothing saved and nothing
    // deleted. The flag is set here directly because finish() would pass an outcome.
    auto* header = new ProductFormHeader(tovix::tr(QStringLiteral("PRODUCT_EDIT_TITLE")), [this] {
        closed_ = true;
        closeModal(this);
    },
                                         {delete_, apply_});
    // Until the product is in the fields, the page shows either the load error or a loader, and
    // the sections are not built at all.
    if (!hasProduct) {
        QWidget* placeholder = nullptr;
        if (s.loadStatus == SubmissionStatus::failure) {
            auto* failed = new QLabel(s.errorMessage.value_or(tovix::tr(QStringLiteral("PRODUCT_EDIT_LOAD_FAILED"))));
            failed->setAlignment(Qt::AlignCenter);
            failed->setWordWrap(true);
            placeholder = failed;
        } else {
            placeholder = new MainLoader;
        }
        placeholder->setObjectName(QStringLiteral("productEditPlaceholder"));
        layout_ = new ProductFullLayout(header, {}, placeholder, true);
        showForm(layout_);
        return;
    }
    QPointer<EditProductPage> self(this);
    // Puts a change off to the next turn of the event loop. The callback comes from a widget
    // inside a section that rebuild() replaces, so rebuilding right away would pull it out from
    // under its own signal. The page is tested twice, as it may be gone by either moment.
    auto later = [self](std::function<void(EditProductPage&)> change) {
        if (!self) return;
        QTimer::singleShot(0, self, [self, change] {
            if (!self) return;
            change(*self);
            self->rebuild();
        });
    };
    ProductMainInputs main = identityInputs(s.errorName, s.errorSku, s.errorBarcode, s.skuStatus, [this] {
        awaitingSku_ = true;
        bloc_->add(EditProductGenerateSkuEvent{});
    });
    main.units = s.units;
    main.unit = unit_;
    main.onUnitChanged = [later](MeasurementUnitItemEntity u) { later([u](EditProductPage& p) { p.unit_ = u; }); };
    ProductPriceInputs prices = priceInputs(s.errorSupply, s.errorRetail, storage_.get());
    prices.wholesale = wholesale_;
    prices.onFreePriceChanged = [later](bool on) { later([on](EditProductPage& p) { p.freePrice_ = on; }); };
    ProductStocksInputs stocks;
    // A product whose shop is not in the list still gets its stock row, under the product's shop
    // id and with a dash for a name.
    ShopItemEntity shop{s.product->shopId, QStringLiteral("—")};
    for (const auto& candidate : s.shops)
        if (candidate.id == s.product->shopId) shop = candidate;
    stocks.shops = {shop};
    stocks.quantities.insert(shop.id, quantity_);
    stocks.unitShortName = unit_ ? unit_->shortName : QString();
    stocks.quantityError = s.errorQuantity;
    ProductCharacteristicsInputs c;
    c.brands = s.brands;
    c.suppliers = s.suppliers;
    c.brand = brand_;
    c.supplier = supplier_;
    c.onBrandChanged = [later](std::optional<Option> o) { later([o](EditProductPage& p) { p.brand_ = o; }); };
    c.onSupplierChanged = [later](std::optional<Option> o) { later([o](EditProductPage& p) { p.supplier_ = o; }); };
    c.customFields = s.customFields;
    c.customFieldValues = customValueMap();
    c.customFieldOptions = s.customFieldValues;
    c.customFieldsLoading = s.loadingCustomFieldIds;
    // Typing in a custom field only stores the value; a rebuild on every letter would replace the
    // section being typed in.
    c.onCustomFieldChanged = [self](QString id, QString text) {
        if (self) self->setCustomValue(id, text);
    };
    auto* bloc = bloc_.get();
    c.onCustomFieldOpened = [bloc](QString id) { bloc->add(EditProductLoadCustomFieldValuesEvent{id}); };
    c.categories = categoryInputs(s.categoryTree, s.referencesStatus == SubmissionStatus::inProgress);
    c.descriptionEditor = descriptionEditor_;
    QList<QWidget*> sections{new ProductMainSection(main), new ProductPricesSection(prices), new ProductStocksSection(stocks),
                             new ProductCharacteristicsSection(c)};
    layout_ = new ProductFullLayout(header, sections, nullptr, true);
    const auto target = firstErrorSection(s.errorName || s.errorSku || s.errorBarcode, s.errorSupply || s.errorRetail, s.errorQuantity);
    // The exchange stores the new target and hands over the previous one, so the layout receives
    // both and can tell a new error from one already shown.
    layout_->setScrollTarget(target, std::exchange(scrollTarget_, target));
    showForm(layout_);
}

void EditProductPage::keyPressEvent(QKeyEvent* e) {
    // Ctrl+S or Ctrl+Enter applies; F8 deletes (line edits keep Ctrl+Delete for themselves).
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // The main Enter key and the one on the number pad are different key codes, so both are
    // listed.
    if (ctrl && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_S)) {
        save();
        return;
    }
    if (e->key() == Qt::Key_F8) {
        confirmDelete();
        return;
    }
    ProductFormHost::keyPressEvent(e);
}

// The bloc is shared with the page, which keeps it for as long as it exists. A click beside the
// sheet does not close it, so typed changes are not lost by accident.
QCoro::Task<std::optional<EditProductOutcome>> showEditProductFlow(QWidget* context, QString productId, std::shared_ptr<ProductRepository> repository,
                                                                   std::shared_ptr<LocalStorage> storage) {
    auto bloc = std::make_shared<EditProductBloc>(productId, repository);
    SheetOptions o;
    o.side = Side::right;
    o.radius = 0;
    o.isFirstLayer = false;
    o.barrierDismissible = false;
    // Without a context there is no window to measure, and the sheet keeps the default size of its
    // options.
    if (QWidget* window = context ? context->window() : nullptr) {
        o.width = window->width();
        o.height = window->height();
    }
    auto opening = showModalSheet<EditProductOutcome>(
        context, [bloc, storage] { return new EditProductPage(bloc, storage); }, o);
    co_return co_await std::move(opening);
}

}  // namespace tovix::create_product
