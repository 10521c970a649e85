/*
 * Gathers a new product in a right-hand sheet that switches between a small and a full form, and
 * closes with the product once the bloc has created it. Typed text lives in fields that outlast
 * every rebuild, with a stock and a minimum field per shop, so both forms show the same values.
 * States enter through onState(), which applies one-time answers and then schedules a single
 * rebuild; rebuild() picks buildMini() or buildFull(). values() collects everything for submit().
 * Being offline narrows the form: actions that need the server vanish, and stock counts for the
 * sheet's own shop only.
 */
#include "features/create_product/presentation/sheets/create_product_sheet.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/create_product/domain/rules/product_form_rules.h"
#include "features/create_product/presentation/dialogs/unknown_barcode_dialogs.h"
#include "features/create_product/presentation/widgets/description_html_converter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix::create_product {

namespace {

const QColor kSheetBlue(0x1F, 0x78, 0xFF);

// Zero and negative amounts show as an empty field, so the user does not have to delete a 0 before
// typing.
QString draftStockText(double v) { return v > 0 ? formatNumber(v) : QString(); }

}  // namespace

// Takes the simple draft values at once; what depends on the reference lists, such as unit, shop
// stocks and matched categories, waits for applyReferences().
CreateProductSheet::CreateProductSheet(QString barcode, QString shopId, std::optional<ProductDraftEntity> draft, Services services, QWidget* parent)
    : ProductFormHost(parent), barcodeArg_(std::move(barcode)), shopId_(std::move(shopId)), draft_(draft.value_or(ProductDraftEntity{})),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("createProductSheet"));
    plu_ = makeStock(QStringLiteral("productPlu"));
    // The sheet's own shop gets its fields before anything else, so it comes first in shopOrder_
    // and its stock field can be used without a null check, even before the shops are loaded.
    ensureShopInputs(shopId_);
    barcode_->setText(barcodeArg_);
    name_->setText(draft_.name);
    sku_->setText(draft_.sku);
    freePrice_ = draft_.freePrice;
    brand_ = draft_.brand;
    supplier_ = draft_.supplier;
    for (const auto& c : draft_.categories) selectedCategories_.push_back(c.key.value_or(QString()));
    // Ctrl+Enter creates wherever the caret is in the form: taken before the focused field, so no
    // field of the full layout (a stock cell, a switch, the category list) keeps it for itself.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Remembers the last line edit inside the sheet; buttons and other widgets are passed
        // over. rebuild() returns the caret there when the focused widget was no line edit.
        if (qobject_cast<QLineEdit*>(now) && isAncestorOf(now)) lastField_ = now;
    });
    // Qt tells the main Enter key from the one on the number pad, so each gets its own shortcut.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* create = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        create->setContext(Qt::WidgetWithChildrenShortcut);
        connect(create, &QShortcut::activated, this, [this] { submit(); });
    }
    if (services_.bloc) {
        // Taken before listening, so only a real change of the connection counts as one in
        // onState().
        lastOnline_ = services_.bloc->state().isOnline;
        subscription_ = services_.bloc->listen([this](const CreateProductState& s) { onState(s); });
        // Draws the form before the references are asked for, so the sheet is not empty while they
        // load. Without a bloc, no form is built.
        rebuild();
        services_.bloc->add(ProductLoadReferencesEvent{});
    }
}

CreateProductSheet::~CreateProductSheet() {
    // The fields give up the focus as QWidget's destructor deletes them, after this one.
    disconnect(focusWatch_);
    // No state may reach the sheet while its members and child widgets are being destroyed.
    subscription_ = Subscription();
}

// Gives null for a shop that has no fields yet, so callers have to test the result.
QLineEdit* CreateProductSheet::stockInput(const QString& shopId) const {
    CustomTextField* field = stocks_.value(shopId);
    return field ? field->input() : nullptr;
}

QLineEdit* CreateProductSheet::minimumInput(const QString& shopId) const {
    CustomTextField* field = minimums_.value(shopId);
    return field ? field->input() : nullptr;
}

QLineEdit* CreateProductSheet::pluInput() const { return plu_->input(); }

// Can be called again for the same shop without harm: the existing fields, and the text in them,
// stay. The order list and both maps grow together, so every id in shopOrder_ has a stock and a
// minimum field.
void CreateProductSheet::ensureShopInputs(const QString& shopId) {
    if (stocks_.contains(shopId)) return;
    shopOrder_.push_back(shopId);
    stocks_.insert(shopId, makeStock(QStringLiteral("productStock_") + shopId));
    minimums_.insert(shopId, makeStock(QStringLiteral("productMinimum_") + shopId));
}

// Handles the answers in a fixed order: references first, then a finished creation, which ends the
// sheet, then failures and generated values, and last the limits of being offline. The form itself
// is not touched here but rebuilt later.
void CreateProductSheet::onState(const CreateProductState& s) {
    if (closed_) return;
    if (s.referencesStatus == SubmissionStatus::success && !referencesApplied_) applyReferences(s);
    auto* bloc = services_.bloc.get();
    if (s.createStatus == SubmissionStatus::success && s.createdProduct) {
        // Set before closing, so states that still arrive do not close the sheet a second time or
        // build a form in it.
        closed_ = true;
        closeModal(this, QVariant::fromValue(*s.createdProduct));
        return;
    }
    if (s.createStatus == SubmissionStatus::failure) {
        flashError(s.errorMessage.value_or(tovix::tr(QStringLiteral("PRODUCT_CREATE_FAILED"))));
        // Puts only this status back to initial. Left at failure, it would flash the message again
        // with every later state.
        ProductResetStatusEvent reset;
        reset.createStatus = SubmissionStatus::initial;
        bloc->add(reset);
    }
    if (s.addFieldStatus == SubmissionStatus::failure) {
        flashError(s.errorMessage.value_or(tovix::tr(QStringLiteral("ADD_FIELD_FAILED"))));
        ProductResetStatusEvent reset;
        reset.addFieldStatus = SubmissionStatus::initial;
        bloc->add(reset);
    }
    // Brand and supplier follow the same steps, so one loop serves both. The references point at
    // the sheet's own members and the state, which lets the loop clear the right flag and set the
    // right choice.
    struct Quick {
        bool& awaiting;
        SubmissionStatus status;
        const std::optional<Option>& created;
        std::optional<Option>& chosen;
        std::optional<Option>& atStart;
        const char* failKey;
        bool brand;
    };
    for (Quick q : {Quick{awaitingBrand_, s.brandStatus, s.createdBrand, brand_, brandAtStart_, "BRAND_CREATE_FAILED", true},
                    Quick{awaitingSupplier_, s.supplierStatus, s.createdSupplier, supplier_, supplierAtStart_, "SUPPLIER_CREATE_FAILED", false}}) {
        // Only a creation this sheet asked for and still waits for is handled; each answer is thus
        // used once.
        if (!q.awaiting) continue;
        ProductResetStatusEvent reset;
        (q.brand ? reset.brandStatus : reset.supplierStatus) = SubmissionStatus::initial;
        if (q.status == SubmissionStatus::success && q.created) {
            q.awaiting = false;
            // The new entry is chosen only if the user left the choice alone meanwhile. Started
            // with A and still at A, the new C is taken; switched to B during the wait, B stays.
            // Empty at both moments also counts as unchanged.
            const bool same = (!q.chosen && !q.atStart) || (q.chosen && q.atStart && q.chosen->key == q.atStart->key);
            if (same) q.chosen = q.created;
            bloc->add(reset);
        } else if (q.status == SubmissionStatus::failure) {
            q.awaiting = false;
            flashError(s.errorMessage.value_or(tovix::tr(QString::fromLatin1(q.failKey))));
            bloc->add(reset);
        }
    }
    // The flag lets a generated code into the field once; the state keeps it, and later states
    // would otherwise overwrite what was typed since.
    if (awaitingSku_ && s.skuStatus == SubmissionStatus::success && s.generatedSku) {
        awaitingSku_ = false;
        sku_->setText(*s.generatedSku);
    }
    if (awaitingPlu_ && s.pluStatus == SubmissionStatus::success && s.generatedPlu) {
        awaitingPlu_ = false;
        plu_->setText(*s.generatedPlu);
    } else if (awaitingPlu_ && s.pluStatus == SubmissionStatus::failure) {
        awaitingPlu_ = false;
        flashError(tovix::tr(QStringLiteral("PLU_GENERATE_FAILED")));
    }
    // Without scales or without a connection the full form has no switch for this, so the option
    // and its number are cleared and not sent unseen.
    if ((!s.scalesInstalled || !s.isOnline) && isScalable_) {
        isScalable_ = false;
        plu_->setText(QString());
    }
    // Acts on the moment the connection is lost, not on every offline state, so stock typed
    // afterwards is kept.
    if (s.isOnline != lastOnline_) {
        lastOnline_ = s.isOnline;
        if (!s.isOnline) clearOfflineInputs();
    }
    // Waits for the references to succeed, since empty lists before that would make every brand,
    // supplier and category look unknown.
    if (!s.isOnline && s.referencesStatus == SubmissionStatus::success) dropUncreatableEntries(s);
    scheduleRebuild();
}

void CreateProductSheet::scheduleRebuild() {
    // The reference reads answer as several states in a row: one layout for all of them.
    if (std::exchange(rebuildPending_, true)) return;
    QTimer::singleShot(0, this, [this] {
        // A direct rebuild in the meantime has cleared the flag, and the delayed one then has
        // nothing left to do.
        if (rebuildPending_) rebuild();
    });
}

// Runs once, on the first state with loaded references, because it writes into fields the user may
// change afterwards.
void CreateProductSheet::applyReferences(const CreateProductState& s) {
    referencesApplied_ = true;
    exchangeRate_ = s.exchangeRate;
    // Puts a draft value into the first custom field with this system name. A blank value, or a
    // name no field has, changes nothing.
    auto seed = [&](const char* systemName, const std::optional<QString>& value) {
        const QString v = value.value_or(QString()).trimmed();
        if (v.isEmpty()) return;
        for (const auto& f : s.customFields) {
            if (f.systemName == QLatin1String(systemName)) {
                setCustomValue(f.id, v);
                return;
            }
        }
    };
    seed("CLASS_CODE", draft_.ikpu);
    seed("PACKAGE_CODE_OFD", draft_.packageCode);
    // Every known shop gets its pair of fields, and those the draft has numbers for are filled.
    // Draft stocks of a shop that is not in the list are left out.
    for (const auto& shop : s.shops) {
        ensureShopInputs(shop.id);
        for (const auto& stock : draft_.shopStocks) {
            if (stock.shopId != shop.id) continue;
            stocks_.value(shop.id)->setText(draftStockText(stock.quantity.toDouble()));
            minimums_.value(shop.id)->setText(draftStockText(stock.minQuantity.toDouble()));
        }
    }
    const auto match = matchDraftCategories(draft_.categories, s.categoryTree, selectedCategories_);
    // The matching returns the selection in the tree's terms, along with the draft keys it found
    // there. Those keys are kept so that characteristics() can tell which draft categories the
    // tree already has.
    selectedCategories_ = match.selected;
    matchedDraftKeys_ = match.matchedKeys;
    expandAncestors(s.categoryTree, selectedCategories_, expanded_);
    // The unit is found in steps: the draft's own, else the first one marked as default, else the
    // first in the list. With kg and piece loaded, piece as default and a draft without a unit,
    // piece is chosen. An empty list leaves none.
    unit_.reset();
    for (const auto& u : s.units)
        if (draft_.measurementUnitId && u.id == *draft_.measurementUnitId) unit_ = u;
    if (!unit_)
        for (const auto& u : s.units)
            if (u.isDefault && !unit_) unit_ = u;
    if (!unit_ && !s.units.isEmpty()) unit_ = s.units.constFirst();
}

// Offline, only the sheet's own shop can take stock, and minimums are not offered, so the fields
// that vanish from the form are emptied. The own shop keeps its quantity.
void CreateProductSheet::clearOfflineInputs() {
    for (const auto& id : shopOrder_) {
        if (id != shopId_) stocks_.value(id)->setText(QString());
        minimums_.value(id)->setText(QString());
    }
}

// Offline, nothing new can be made on the server, so a choice has to be in the loaded lists;
// entries are compared by key. Categories that came with the draft count as known even when the
// tree lacks them.
void CreateProductSheet::dropUncreatableEntries(const CreateProductState& s) {
    auto known = [](const QList<Option>& list, const std::optional<Option>& o) {
        // Reads the option without a check, so it may be called only with one that is set; both
        // calls below test that first.
        return std::any_of(list.cbegin(), list.cend(), [&o](const Option& x) { return x.key == o->key; });
    };
    if (brand_ && !known(s.brands, brand_)) brand_.reset();
    if (supplier_ && !known(s.suppliers, supplier_)) supplier_.reset();
    QSet<QString> ids;
    for (const auto& n : s.categoryTree) ids.insert(n.id);
    for (const auto& c : draft_.categories) ids.insert(c.key.value_or(QString()));
    selectedCategories_.removeIf([&ids](const QString& k) { return !ids.contains(k); });
}

// Reads the fields and members as they are now, in either form. Changes nothing, so it can be
// called at any time.
CreateProductEntity CreateProductSheet::values() const {
    auto read = [](const CustomTextField* e) { return couplingValue(e->text()); };
    CreateProductEntity v;
    v.name = name_->text().trimmed();
    v.sku = sku_->text().trimmed();
    v.barcode = barcode_->text().trimmed();
    v.supplyPrice = read(supply_);
    v.retailPrice = read(retail_);
    v.profitMargin = read(markup_);
    // Blank or unreadable text leaves the wholesale price unset, which is different from a price
    // of 0.
    if (auto w = toNumNull(wholesale_->text())) v.wholesalePrice = w->toDouble();
    v.quantity = read(stocks_.value(shopId_));
    v.freePrice = freePrice_;
    v.isScalable = isScalable_;
    if (unit_) {
        v.measurementUnitId = unit_->id;
        v.measurementUnitName = unit_->name;
        v.measurementUnitShortName = unit_->shortName;
    }
    // Only a text that is a whole number throughout is taken: 0042 gives 42, while an empty field
    // or 12a leaves the number unset.
    bool whole = false;
    const qint64 plu = plu_->text().trimmed().toLongLong(&whole);
    if (whole) v.scalePlu = plu;
    if (brand_) v.brandId = brand_->key;
    if (supplier_) v.supplierId = supplier_->key;
    v.categoryIds = selectedCategories_;
    v.description = htmlFromEditorDocument(*description_);
    v.customFields = customFieldValues();
    QList<ShopStockInput> inputs;
    for (const auto& id : shopOrder_) inputs.push_back({id, stocks_.value(id)->text(), minimums_.value(id)->text()});
    const bool online = services_.bloc && services_.bloc->state().isOnline;
    // The small form shows one shop, and offline only that one may be stocked; in both cases the
    // others are held back. With shops A and B and the sheet opened for A, the full form online
    // passes no limit, any other case limits to A.
    const bool limited = !full_ || !online;
    v.shopStocks = collectShopStocks(inputs, limited ? std::optional<QString>(shopId_) : std::nullopt);
    return v;
}

void CreateProductSheet::submit() {
    // The button, the shortcuts and the key handler all end here, so the lock is tested in this
    // one place and a second press during a creation does nothing.
    if (!services_.bloc || services_.bloc->state().createLocked()) return;
    services_.bloc->add(ProductCreateEvent{values(), shopId_, full_});
}

// The flag comes first, as both the width and the choice of the form depend on it.
void CreateProductSheet::expand() {
    full_ = true;
    resize();
    rebuild();
}

// Going back to the small form gives up the other shops' stock, the PLU number and the scale
// switch, which would be sent without being seen. The own shop's fields are left alone, minimum
// included.
void CreateProductSheet::collapse() {
    for (const auto& id : shopOrder_) {
        if (id == shopId_) continue;
        stocks_.value(id)->setText(QString());
        minimums_.value(id)->setText(QString());
    }
    plu_->setText(QString());
    full_ = false;
    isScalable_ = false;
    resize();
    rebuild();
}

void CreateProductSheet::resize() {
    const int width = full_ ? 1152 : 832;
    setFixedWidth(width);
    if (auto* route = ModalRoute::of(this)) {
        // The surface follows the sheet's own width, still against the right edge.
        QWidget* surface = route->surface();
        const QRect r = surface->geometry();
        // Keeps the right edge in place by moving the left one. In a route 1920 wide, the full
        // form starts at 768 and the small one at 1088.
        surface->setGeometry(route->width() - width, r.y(), width, r.height());
    }
}

// Serves both forms; only the full one gets the button to collapse. The create button is made anew
// each time, so create_ points at the one in the latest form.
QWidget* CreateProductSheet::buildHeader(const CreateProductState& s) {
    QList<QWidget*> actions;
    if (full_) {
        // Later: collapsing builds the form again, this button included.
        auto* collapse = new ProductChevronButton(tovix::tr(QStringLiteral("COLLAPSE_FIELDS")),
                                                  [this] { QTimer::singleShot(0, this, [this] { this->collapse(); }); });
        collapse->setObjectName(QStringLiteral("productCollapse"));
        actions.push_back(collapse);
    }
    create_ = new CustomButton(tovix::tr(QStringLiteral("CREATE")), kSheetBlue, Qt::white);
    create_->setObjectName(QStringLiteral("productCreate"));
    create_->setFixedSize(196, 48);
    // The spinner follows the same lock that submit() tests, so look and behaviour agree.
    create_->setLoading(s.createLocked());
    connect(create_, &CustomButton::clicked, this, [this] { submit(); });
    actions.push_back(create_);
    return new ProductFormHeader(
        tovix::tr(QStringLiteral("NEW_PRODUCT")), [this] {
            // Marks the sheet as closed first, so answers still under way are ignored, and closes
            // without a product.
            closed_ = true;
            closeModal(this);
        },
        actions);
}

// Lays out the few fields needed for a quick entry. The fields are the same objects the full form
// uses, so text typed here is still there after expanding.
QWidget* CreateProductSheet::buildMini(const CreateProductState& s) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(64, 40, 64, 40);
    column->setSpacing(32);
    column->addWidget(buildHeader(s));
    column->addWidget(productNameField(name_, s.errorName, page));
    ProductMainInputs main = identityInputs(s.errorName, s.errorSku, s.errorBarcode, s.skuStatus, [this] {
        awaitingSku_ = true;
        services_.bloc->add(ProductGenerateSkuEvent{});
    });
    main.barcodeFixed = true;
    column->addWidget(productSkuBarcodeRow(main, page));
    const ProductPriceInputs prices = priceInputs(s.errorSupply, s.errorRetail, services_.storage.get());
    column->addWidget(productPricesRow(prices, page));
    column->addWidget(productStockField(stocks_.value(shopId_), s.errorQuantity, unit_ ? unit_->shortName : QString(), page));
    // Expanding replaces the form this button stands in, so it is put off until the click has been
    // dealt with.
    auto* expandButton = new ProductExpandButton([this] { QTimer::singleShot(0, this, [this] { expand(); }); }, page);
    expandButton->setObjectName(QStringLiteral("productExpand"));
    column->addWidget(expandButton);
    column->addStretch(1);
    // The small form has no sections to scroll to; null also keeps the pointer from naming a
    // layout that has been replaced.
    layout_ = nullptr;
    return page;
}

ProductCharacteristicsInputs CreateProductSheet::characteristics(const CreateProductState& s) {
    QPointer<CreateProductSheet> self(this);
    ProductCharacteristicsInputs c;
    c.brands = s.brands;
    c.suppliers = s.suppliers;
    c.brand = brand_;
    c.supplier = supplier_;
    c.onBrandChanged = [self](std::optional<Option> o) {
        // The choice comes from a widget that the rebuild replaces, so both wait for the next turn
        // of the event loop. The sheet may be gone by then, hence the second test.
        if (self) QTimer::singleShot(0, self, [self, o] {
            if (!self) return;
            self->brand_ = o;
            self->rebuild();
        });
    };
    c.onSupplierChanged = [self](std::optional<Option> o) {
        if (self) QTimer::singleShot(0, self, [self, o] {
            if (!self) return;
            self->supplier_ = o;
            self->rebuild();
        });
    };
    // Making a brand, a supplier or a field needs the server. Offline the callbacks stay empty, so
    // the section gets nothing to call.
    if (s.isOnline) {
        c.onCreateBrand = [self](QString name) {
            if (!self) return;
            self->awaitingBrand_ = true;
            // Notes the choice at the start of the creation; onState() compares with it before the
            // new brand is put in.
            self->brandAtStart_ = self->brand_;
            self->services_.bloc->add(ProductCreateBrandEvent{name});
        };
        c.onCreateSupplier = [self](QString name) {
            if (!self) return;
            self->awaitingSupplier_ = true;
            self->supplierAtStart_ = self->supplier_;
            self->services_.bloc->add(ProductCreateSupplierEvent{name});
        };
        c.onAddCustomField = [self] {
            if (self) self->addCustomField();
        };
    }
    c.brandBusy = s.brandStatus == SubmissionStatus::inProgress;
    c.supplierBusy = s.supplierStatus == SubmissionStatus::inProgress;
    c.customFields = s.customFields;
    c.customFieldValues = customValueMap();
    c.customFieldOptions = s.customFieldValues;
    c.customFieldsLoading = s.loadingCustomFieldIds;
    // Only stores the text. Rebuilding on each letter would replace the field's section while the
    // user is typing.
    c.onCustomFieldChanged = [self](QString id, QString text) {
        if (self) self->setCustomValue(id, text);
    };
    c.onCustomFieldOpened = [self](QString id) {
        if (self) self->services_.bloc->add(ProductLoadCustomFieldValuesEvent{id});
    };
    // Draft categories the tree does not have are added to what is shown, so they can be seen and
    // unselected; the matched keys say which are there already.
    c.categories = categoryInputs(categoryTreeWithDraft(s.categoryTree, draft_.categories, matchedDraftKeys_),
                                  s.referencesStatus == SubmissionStatus::inProgress);
    if (s.isOnline) {
        c.categories.onAddCategory = [self] {
            if (self) self->flashInfo(tovix::tr(QStringLiteral("FEATURE_NOT_AVAILABLE_YET")));
        };
    }
    c.descriptionEditor = descriptionEditor_;
    return c;
}

// Builds the four sections with their options from the state and the sheet's members. Changes that
// alter the layout are delayed and followed by a rebuild, while those held by the bloc are sent as
// events and come back as a new state.
QWidget* CreateProductSheet::buildFull(const CreateProductState& s) {
    QPointer<CreateProductSheet> self(this);
    ProductMainInputs main = identityInputs(s.errorName, s.errorSku, s.errorBarcode, s.skuStatus, [this] {
        awaitingSku_ = true;
        services_.bloc->add(ProductGenerateSkuEvent{});
    });
    main.barcodeFixed = true;
    main.units = s.units;
    main.unit = unit_;
    main.onUnitChanged = [self](MeasurementUnitItemEntity u) {
        if (self) QTimer::singleShot(0, self, [self, u] {
            if (!self) return;
            self->unit_ = u;
            self->rebuild();
        });
    };
    // The condition is the opposite of the one in onState() that clears the scale values, so the
    // switch is offered just when they can be kept.
    if (s.scalesInstalled && s.isOnline) {
        ProductScalesOptions scales;
        scales.isScalable = isScalable_;
        scales.onScalableChanged = [self](bool on) {
            if (self) QTimer::singleShot(0, self, [self, on] {
                if (!self) return;
                self->isScalable_ = on;
                // A number without the scale switch would still be read by values(), so turning
                // the switch off empties it.
                if (!on) self->plu_->setText(QString());
                self->rebuild();
            });
        };
        scales.plu = plu_;
        scales.pluError = s.errorPlu;
        scales.pluStatus = s.pluStatus;
        scales.onGeneratePlu = [this] {
            awaitingPlu_ = true;
            services_.bloc->add(ProductGeneratePluEvent{});
        };
        main.scales = scales;
    }
    // Photos are offered only with a connection; offline the option is left unset.
    if (s.isOnline) {
        ProductPhotosOptions photos;
        photos.photos = s.photos;
        auto* bloc = services_.bloc.get();
        photos.onPick = [self] {
            if (self) self->pickPhotos();
        };
        photos.onRemove = [bloc](QString id) { bloc->add(ProductPhotoRemovedEvent{id}); };
        photos.onMakeMain = [bloc](QString id) { bloc->add(ProductPhotoMainSelectedEvent{id}); };
        photos.onReplace = [self](QString id) {
            if (self) self->replacePhoto(id);
        };
        photos.onReorder = [bloc](qint64 a, qint64 b) { bloc->add(ProductPhotosReorderedEvent{a, b}); };
        main.photos = photos;
    }
    ProductPriceInputs prices = priceInputs(s.errorSupply, s.errorRetail, services_.storage.get());
    prices.wholesale = wholesale_;
    prices.onFreePriceChanged = [self](bool on) {
        if (self) QTimer::singleShot(0, self, [self, on] {
            if (!self) return;
            self->freePrice_ = on;
            self->rebuild();
        });
    };
    ProductStocksInputs stocks;
    for (const auto& shop : s.shops)
        if (s.isOnline || shop.id == shopId_) stocks.shops.push_back(shop);
    // Fields of all shops are handed over, while the list of shops above decides which rows are
    // wanted: offline, just the sheet's own.
    stocks.quantities = stocks_;
    stocks.minimums = minimums_;
    stocks.unitShortName = unit_ ? unit_->shortName : QString();
    stocks.quantityError = s.errorQuantity;
    stocks.minimumColumn = s.isOnline;
    QList<QWidget*> sections{new ProductMainSection(main), new ProductPricesSection(prices), new ProductStocksSection(stocks),
                             new ProductCharacteristicsSection(characteristics(s))};
    layout_ = new ProductFullLayout(buildHeader(s), sections, nullptr, false);
    // The errors are grouped in the order of the sections, with the PLU number counted under the
    // main one, where its field stands.
    const auto target = firstErrorSection(s.errorName || s.errorSku || s.errorBarcode || s.errorPlu, s.errorSupply || s.errorRetail, s.errorQuantity);
    // Stores the new target and passes the former one along, so the layout can see whether the
    // target has changed since the last build.
    layout_->setScrollTarget(target, std::exchange(scrollTarget_, target));
    return layout_;
}

// Replaces the whole form and then puts the keyboard focus back. The focus is noted before the old
// form goes and checked after the new one is shown, as the exchange itself can move it.
void CreateProductSheet::rebuild() {
    // Cleared before the early return, so a later state can schedule a rebuild again.
    rebuildPending_ = false;
    if (!services_.bloc || closed_) return;
    const auto& s = services_.bloc->state();
    // A rebuild replaces the widget that had the keys (the generate button turns into its
    // spinner): the caret goes back to the field it was in, or the name, so Ctrl+Enter still
    // reaches the sheet.
    QWidget* keys = window()->focusWidget();
    // Focus is given back only if the sheet or its route had it; a rebuild must not take the keys
    // from another window part, such as a dialog lying on top.
    const bool hadKeys = keys && (isAncestorOf(keys) || keys == ModalRoute::of(this));
    // The line edit that has the caret comes first, else the last one that had it. The weak
    // pointer turns null if the rebuild deletes that field.
    QPointer<QWidget> field(qobject_cast<QLineEdit*>(keys) && isAncestorOf(keys) ? keys : lastField_.data());
    releaseHolders();
    QWidget* form = full_ ? buildFull(s) : buildMini(s);
    showForm(form);
    // Hiding the focused field may have passed the keys to a widget of the old form, which is
    // about to be deleted: only the new form or a kept field still holds them.
    QWidget* now = window()->focusWidget();
    const bool kept = now && isAncestorOf(now) && (form->isAncestorOf(now) || now == field.data() || now == nameInput());
    if (hadKeys && !kept) {
        // A field that the new form does not show cannot take the caret, as after collapsing from
        // another shop's stock; the name field, present in both forms, is used then.
        QWidget* back = field && field->isVisible() && isAncestorOf(field) ? field.data() : nameInput();
        if (back && back->isVisible()) back->setFocus(Qt::OtherFocusReason);
    }
}

void CreateProductSheet::keyPressEvent(QKeyEvent* e) {
    // The shortcut's key where the caret is on no field.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier)) {
        submit();
        return;
    }
    // F4 switches between the forms. Unlike the buttons it needs no delay, since the key is
    // handled by the sheet itself and not by a widget of the form.
    if (e->key() == Qt::Key_F4) {
        full_ ? collapse() : expand();
        return;
    }
    ProductFormHost::keyPressEvent(e);
}

// The caret starts in the name field once the sheet is on screen; before that nothing holds it.
void CreateProductSheet::showEvent(QShowEvent* e) {
    ProductFormHost::showEvent(e);
    // Being shown again, for instance after the window was minimised, must not pull the caret out
    // of the field being edited.
    if (std::exchange(shownOnce_, true)) return;
    nameInput()->setFocus(Qt::OtherFocusReason);
}

// Does nothing without a photo service. The sheet can be closed or destroyed while the picker is
// open, so it is reached through a weak pointer afterwards; an empty list means that nothing was
// picked.
QCoro::Task<void> CreateProductSheet::pickPhotos() {
    if (!services_.photos) co_return;
    QPointer<CreateProductSheet> self(this);
    auto picking = services_.photos->pickPhotos(this);
    const QStringList paths = co_await std::move(picking);
    if (!self || self->closed_ || paths.isEmpty()) co_return;
    self->services_.bloc->add(ProductPhotosPickedEvent{paths});
}

// The id is taken by value, so it is still valid after the wait, even if the form that passed it
// has been rebuilt. No path leaves the photo as it is.
QCoro::Task<void> CreateProductSheet::replacePhoto(QString id) {
    if (!services_.photos) co_return;
    QPointer<CreateProductSheet> self(this);
    auto picking = services_.photos->pickPhoto(this);
    const std::optional<QString> path = co_await std::move(picking);
    if (!self || self->closed_ || !path) co_return;
    self->services_.bloc->add(ProductPhotoReplacedEvent{id, *path});
}

QCoro::Task<void> CreateProductSheet::addCustomField() {
    QPointer<CreateProductSheet> self(this);
    // The question can be supplied from outside through the services; otherwise the dialog for the
    // field name is used.
    auto ask = services_.askFieldName ? services_.askFieldName : [](QWidget* context) { return AddCustomFieldDialog::open(context); };
    auto asking = ask(this);
    const std::optional<QString> name = co_await std::move(asking);
    // A supplied question is not bound to return a trimmed text, so blanks are refused and trimmed
    // here as well.
    if (!self || self->closed_ || !name || name->trimmed().isEmpty()) co_return;
    self->services_.bloc->add(ProductAddCustomFieldEvent{name->trimmed()});
}

QCoro::Task<std::optional<sale::SaleProductEntity>> CreateProductSheet::open(QWidget* context, QString barcode, QString shopId,
                                                                             std::optional<ProductDraftEntity> draft, Services services) {
    SheetOptions o;
    o.side = Side::right;
    // Matches the width resize() gives the small form, in which the sheet opens; the height
    // follows the window, or is 768 when there is none.
    o.width = 832;
    o.height = context && context->window() ? context->window()->height() : 768;
    o.radius = 0;
    // A click beside the sheet does not close it, so a half-filled form is not lost by accident.
    o.barrierDismissible = false;
    auto opening = showModalSheet<sale::SaleProductEntity>(
        context, [barcode, shopId, draft, services] { return new CreateProductSheet(barcode, shopId, draft, services); }, o);
    co_return co_await std::move(opening);
}

}  // namespace tovix::create_product
