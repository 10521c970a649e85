/*
 * Joins the parts of the grocery sale screen into one widget and runs the flows between them, the
 * bloc, the sheets and the scale. Each state the bloc reports passes through holdOpenCheques,
 * render and listen: first the cheque ids, then the picture, then one-off reactions such as
 * messages and dialogs. Input goes back as events, often after a coroutine has awaited a sheet.
 * The module can be destroyed during such a wait, so coroutines hold it by QPointer; sheets opened
 * inside a ModalScope are counted in modals_, which blocks the cart's hardware keys.
 */
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include "core/database_sqlite/daos/open_orders.h"
#include "core/local_source/local_storage.h"
#include "core/services/keyboard_listener_service.h"
#include "features/catalog/presentation/widgets/product_image_preview.h"
#include "core/localization/translator.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/keyboard/custom_keyboard.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/domain/sum_input_unit.h"
#include "features/grocery_sale/presentation/bookmark_edit/bookmark_edit_bloc.h"
#include "features/grocery_sale/presentation/page/grocery_favorites_editor.h"
#include "features/grocery_sale/presentation/page/grocery_item_sheet.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/shared/gcc_workarounds.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tovix::grocery {

namespace {

// A missing amount counts as 0, so tapItem's "one more" turns it into 1.
double numberOfLine(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }

QString unitOf(const SaleProductEntity& p) {
    return p.measurementUnit ? p.measurementUnit->shortName.value_or(QString()) : QString();
}

// Gives an empty name when the user's cash box is not in the list or has no name.
QString cashboxNameOf(const sale::SaleState& s) {
    for (const auto& box : s.cashBoxes) {
        if (box.id == s.user.currentCashboxId) return box.name.value_or(QString());
    }
    return {};
}

// The marking codes sold on the open cheques other than the product's own line of `chequeId`:
// one item is sold once.
QStringList markingCodesBesides(const GrocceryState& s, const QString& chequeId, const QString& productId) {
    QStringList out;
    for (const auto& cheque : s.cheques) {
        for (const auto& line : cheque.items) {
            // Both the cheque and the product have to match to be left out. Codes of the same
            // product on another cheque still go into the list, since those items are taken there.
            const bool own = cheque.chequeId == chequeId && line.product && line.product->id.value_or(QString()) == productId;
            if (!own && line.markingCodes) out += *line.markingCodes;
        }
    }
    return out;
}

}  // namespace

// Keeps the module's count of open sheets and dialogs while a flow awaits one.
struct GrocerySaleModule::ModalScope {
    explicit ModalScope(GrocerySaleModule* m) : module(m) { ++module->modals_; }
    ~ModalScope() {
        // The module may be gone when the coroutine's frame unwinds; the guarded pointer then
        // skips the count.
        if (module) --module->modals_;
    }
    // A copy would lower the count a second time and let keys through under an open sheet.
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
    QPointer<GrocerySaleModule> module;
};

// Creates the bloc from the sale session as it is now, then the pages, the cart and the
// subscriptions. The order matters in two places: the bloc comes first because the parts keep a
// reference to it, and the first render comes last because it touches every part.
GrocerySaleModule::GrocerySaleModule(GroceryModuleServices services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("grocerySaleModule"));
    const auto sale = saleState();
    GrocerySession session;
    session.user = sale.user;
    session.shop = sale.shop;
    session.loyaltyProgram = sale.loyaltyProgram;
    session.cashBoxes = sale.cashBoxes;
    session.users = sale.users;
    session.permissions = sale.permissions;
    session.userId = sale.userId;
    session.financesEnabled = sale.financesEnabled;
    // The bloc subscribes to keys through this function and hears what onHardwareKey passes to
    // keyListeners_, not raw key events.
    GroceryModuleServices::KeyStream keys = [this](std::function<void(int)> fn) { return keyListeners_.subscribe(std::move(fn)); };
    if (services_.createBloc) bloc_ = services_.createBloc(session, keys);
    // The working surface, or in its place the page loader while the cheques are being settled.
    body_ = new QStackedLayout(this);
    surface_ = new QWidget(this);
    body_->addWidget(surface_);
    auto* root = new QHBoxLayout(surface_);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(8);
    // Without a bloc the constructor stops at a message, and the pages, cart and keyboard are not
    // created. That is why many methods test bloc_, left_ or products_ first.
    if (!bloc_) {
        root->addWidget(new QLabel(tovix::tr(QStringLiteral("SOMETHING_WENT_WRONG")), surface_));
        return;
    }
    loader_ = new MainLoader(this);
    body_->addWidget(loader_);
    const QString currency = services_.storage ? services_.storage->retailCurrency() : QStringLiteral("UZS");
    auto& bloc = *bloc_;

    auto* leftColumn = new QVBoxLayout;
    leftColumn->setSpacing(8);
    left_ = new QStackedWidget(this);
    left_->setObjectName(QStringLiteral("groceryLeftPages"));
    left_->setAttribute(Qt::WA_StyledBackground, true);
    left_->setStyleSheet(QStringLiteral("#groceryLeftPages{background:white;border-radius:24px;}"));
    leftColumn->addWidget(left_, 1);

    bookmarkEdit_ = std::make_unique<BookmarkEditBloc>();
    // The search callback does nothing here, because the products part tells the bloc about the
    // word itself.
    products_ = new GrocceryProductsPart(bloc, currency,
                                         {[this](const SaleProductEntity& p, bool) { tapProduct(p); },
                                          [](const QString&) {}, [this] { openFavoritesEditor(); }},
                                         left_);
    client_ = new GroceryClientSection(bloc, currency,
                                       {[this] { showLeftPage(products); }, [this](const CustomerEntity& c) { selectClient(c); },
                                        [this](const QString& name) { registerCustomer(name); }},
                                       left_);
    discount_ = new GroceryTotalDiscountSection(currency,
                                                {[this] { showLeftPage(products); },
                                                 [this](DiscountType t, double v) { applyChequeDiscount(t, v); },
                                                 [this](const QString& key) { flashError(key); }},
                                                left_);
    GroceryActionMenuPage::Callbacks menu;
    menu.close = [this] { showLeftPage(products); };
    menu.openNotes = [this] { showLeftPage(notes); };
    menu.toggleWholesale = [this] { bloc_->add(WholeSaleToggleEvent{}); };
    menu.park = [this] { park(); };
    menu.returns = [this] { startReturn(); };
    menu.parked = [this] { openParked(); };
    menu.changeCashBox = [this] { changeCashBox(); };
    menu.closeCashBox = [this] { closeCashBox(); };
    menu_ = new GroceryActionMenuPage(std::move(menu), {services_.appSettings, services_.printerSettings}, left_);
    editor_ = new EditBookmarksScreen(
        bloc, *bookmarkEdit_, currency, [this] { closeFavoritesEditor(); }, left_);
    GrocerySaleNotesPage::Callbacks notesCallbacks;
    // The notes page is opened from the action menu, so both going back and saving return there,
    // not to the products.
    notesCallbacks.back = [this] { showLeftPage(actionMenu); };
    notesCallbacks.save = [this](const QString& note) {
        flashText(tovix::tr(QStringLiteral("GROCERY_NOTE_SAVED")), false);
        bloc_->add(SaveNoteEvent{note});
        showLeftPage(actionMenu);
    };
    // Clearing saves an empty note and leaves the page open.
    notesCallbacks.clear = [this] { bloc_->add(SaveNoteEvent{QString()}); };
    notes_ = new GrocerySaleNotesPage(std::move(notesCallbacks), left_);
    // leftPage and showLeftPage use the page constants as stack indexes, so the order of this list
    // has to match them. A page added in the middle without its constant would open the wrong one.
    for (QWidget* page : {static_cast<QWidget*>(products_), static_cast<QWidget*>(client_), static_cast<QWidget*>(discount_),
                          static_cast<QWidget*>(menu_), static_cast<QWidget*>(editor_), static_cast<QWidget*>(notes_)}) {
        left_->addWidget(page);
    }
    for (QWidget* field : {static_cast<QWidget*>(client_->field()), static_cast<QWidget*>(discount_->field()),
                           static_cast<QWidget*>(notes_->field())}) {
        new_sale::followFocusForHotkeys(field);
    }

    keyboard_ = new CustomKeyboard(services_.storage ? services_.storage->keyboardType() : QStringLiteral("cyrillic"), this);
    keyboard_->setObjectName(QStringLiteral("groceryScreenKeyboard"));
    keyboard_->setFixedHeight(256);
    leftColumn->addWidget(keyboard_);
    connect(keyboard_, &CustomKeyboard::keyPressed, this, [this](const QString& k) { onScreenKey(k); });
    // The layout picked by the cashier is stored, and updateKeyboard reads it back the next time a
    // text page is shown.
    connect(keyboard_, &CustomKeyboard::layoutChanged, this, [this](const QString& layout) {
        if (services_.storage) services_.storage->setKeyboardType(layout);
    });
    root->addLayout(leftColumn, 1);

    GroceryCartPart::Callbacks cart;
    // Asking for the page that is already open is ignored, so the cart's buttons do not close it.
    cart.selectPage = [this](int page) {
        if (page != leftPage()) showLeftPage(page);
    };
    cart.pay = [this](payment::PaymentSelection selection) { pay(std::move(selection)); };
    // Checks run from the strictest: a postponed line cannot be edited at all, and a return line
    // cannot when the parent sale was fully paid through Tovix Pay. A sale line is selected in the
    // bloc before its sheet opens; a return line is not, because the selection refers to the
    // cheque's sale lines.
    cart.tapLine = [this](const CartRow& row) {
        const auto cheque = activeCheque();
        if (row.kind == SaleType::postponeSale) {
            flashError(QStringLiteral("GROCERY_POSTPONED_EDIT_UNAVAILABLE"));
            return;
        }
        if (row.isReturn() && cheque.parentFullyPaidByTovixPay) {
            flashError(QStringLiteral("TOVIX_PAY_REFUND_FULL_ONLY"));
            return;
        }
        if (!row.isReturn()) bloc_->add(SelectProductEvent{row.index, cheque.chequeId});
        openLineSheet(row.index, row.line, cheque.chequeId, row.kind);
    };
    cart.readScale = [this](const CartRow& row) { readScale(row.target); };
    cart.clearCheque = [this] { clearCheque(); };
    cart.error = [this](const QString& key) { flashError(key); };
    cart.previewImage = [this](const QString& image) {
        auto* preview = catalog::ProductImagePreview::showOver(this, {image});
        // The caret goes back to the search for the next scan.
        connect(preview, &QDialog::finished, this, [this] { focusSearch(); });
    };
    cart_ = new GroceryCartPart(bloc, currency, std::move(cart), this);
    // Held weakly, so that the list draws an empty scale state once the scale object is gone.
    QPointer<WeightScaleCubit> scale = services_.scale;
    cart_->list()->setItemDelegate(new CartLineDelegate(
        currency, [scale] { return scale ? scale->state() : WeightScaleState{}; }, cart_->list()));
    right_ = new QStackedWidget(this);
    right_->setObjectName(QStringLiteral("groceryRightPages"));
    right_->addWidget(cart_);
    favoritesSearch_ = new SearchBookmarkProductsPage(bloc, *bookmarkEdit_, currency,
                                                      services_.storage ? services_.storage->keyboardType() : QString(), right_);
    new_sale::followFocusForHotkeys(favoritesSearch_->field());
    right_->addWidget(favoritesSearch_);
    root->addWidget(right_, 1);

    // Runs on each change of the left page, whoever caused it, so focus, note text and the right
    // side are put in order here and not in every caller. The render at the end lets the cart and
    // the keyboard follow the new page.
    connect(left_, &QStackedWidget::currentChanged, this, [this](int page) {
        new_sale::SaleScreenFocus::instance().takeKeysFrom(this);
        if (page == notes) notes_->open(activeCheque().note, GrocceryHelper::getActionMenuSubtitle(bloc_->state().user, bloc_->state().cashBoxes, bloc_->state().shop));
        if (page == client) client_->field()->setFocus();
        // The search page belongs to the editor: any other left page brings the cart back.
        if (page != favoritesEditor && right_->currentWidget() != cart_) right_->setCurrentWidget(cart_);
        render(bloc_->state());
    });
    connect(products_->searchField(), &QLineEdit::textChanged, this, [this] { updateKeyboard(); });

    // The header names the shop and cash box the sale session has now, not those of the moment
    // the mode opened (or of a state restored from before a shop change).
    if (auto* sale = services_.callbacks.saleBloc.data()) {
        connect(sale, &bloc::ControllerBase::stateChanged, this, [this] { followSaleSession(); });
    }
    followSaleSession();
    // The order counts: listen may open a sheet or move the focus, and by then the parts already
    // show the state it reacts to.
    stateSub_ = bloc.listen([this](const GrocceryState& s) {
        holdOpenCheques(s);
        render(s);
        listen(s);
    });
    if (services_.scale) scaleSub_ = services_.scale->listen([this](const WeightScaleState& s) { onScaleState(s); });
    keySub_ = connect(&new_sale::SaleScreenFocus::instance(), &new_sale::SaleScreenFocus::keyPressed, this,
                      [this](int key, const QString& text, Qt::KeyboardModifiers modifiers) { onHardwareKey(key, text, modifiers); });

    // Asks for the data first; the two calls below then show the state the bloc has at this
    // moment, without waiting for the next change.
    start();
    holdOpenCheques(bloc.state());
    render(bloc.state());
}

// Passes on the complete list each time, so a cheque that was closed drops out of it by itself.
// The module is the owner, and the destructor releases what was held under it.
void GrocerySaleModule::holdOpenCheques(const GrocceryState& s) {
    QStringList ids;
    for (const auto& cheque : s.cheques) ids << cheque.chequeId;
    open_orders::hold(this, ids);
}

// Loads a cheque, the payment types of the current cash box and the favourites. It serves the
// first opening and, through showEvent, the return after a shift was left.
void GrocerySaleModule::start() {
    bloc_->add(GroceryInitialEvent{false});
    bloc_->add(GetPaymentTypesEvent{saleState().user.currentCashboxId});
    bloc_->add(GetBookmarkedProdcutsEvent{});
}

// Cuts the inputs first, the held orders, keys, children and both subscriptions, and closes the
// blocs last. In the other order, closing could still report a state to a module that is half
// destroyed.
GrocerySaleModule::~GrocerySaleModule() {
    open_orders::release(this);
    disconnect(keySub_);
    new_sale::detachChildren(this);
    stateSub_ = {};
    scaleSub_ = {};
    if (bloc_) bloc_->close();
    if (bookmarkEdit_) bookmarkEdit_->close();
}

void GrocerySaleModule::openFavoritesEditor() {
    // Opening an open editor again would restart it and lose the edit in progress.
    if (!bloc_ || leftPage() == favoritesEditor) return;
    showLeftPage(favoritesEditor);
    right_->setCurrentWidget(favoritesSearch_);
    editor_->start();
    bloc_->add(RefreshGroceryCategoriesEvent{});
}

// The search page is reset before it is hidden, so the next edit begins without the old word.
// focusSearch works on the products page alone, so the page is switched before it is called.
void GrocerySaleModule::closeFavoritesEditor() {
    if (!bloc_) return;
    favoritesSearch_->reset();
    right_->setCurrentWidget(cart_);
    showLeftPage(products);
    focusSearch();
}

void GrocerySaleModule::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!bloc_) return;
    // Back from the shift screen after the shift was left: a cheque and the favourites, as when
    // the screen first opened.
    if (std::exchange(restartWhenShown_, false)) {
        showLeftPage(products);
        start();
    }
    // The focus is set from the event loop, once showing has finished. With this as context the
    // call is dropped if the module goes away before that.
    QTimer::singleShot(0, this, [this] { focusSearch(); });
}

int GrocerySaleModule::leftPage() const { return left_ ? left_->currentIndex() : 0; }

// A number outside the stack, or a call before the stack exists, changes nothing.
void GrocerySaleModule::showLeftPage(int page) {
    if (left_ && page >= 0 && page < left_->count()) left_->setCurrentIndex(page);
}

QLineEdit* GrocerySaleModule::searchField() const { return products_ ? products_->searchField() : nullptr; }

// modals_ knows the sheets opened by this module's flows, and activeModalWidget covers modal
// windows opened by anyone else. While a field has switched the hotkeys off, the keys are not
// accepted either.
bool GrocerySaleModule::acceptsKeys() const {
    return bloc_ && modals_ == 0 && !QApplication::activeModalWidget() && new_sale::SaleScreenFocus::instance().hotkeysEnabled() &&
           isVisible();
}

void GrocerySaleModule::followSaleSession() {
    if (!bloc_ || !services_.callbacks.saleBloc) return;
    const auto sale = saleState();
    const auto& now = bloc_->state();
    // The sale bloc reports many changes that do not concern the header. The event is sent when
    // the user, the shop or the cash boxes differ, which also keeps the bloc from being told the
    // same session over and over.
    if (now.user == std::optional<UserEntity>(sale.user) && now.shop == sale.shop && now.cashBoxes == sale.cashBoxes) return;
    bloc_->add(SaleSessionChangedEvent{sale.user, sale.shop, sale.cashBoxes});
}

// Gives a default state when the sale bloc is gone, so callers need no test of their own but may
// find empty ids.
sale::SaleState GrocerySaleModule::saleState() const {
    return services_.callbacks.saleBloc ? services_.callbacks.saleBloc->state() : sale::SaleState{};
}

// Returns a copy on purpose: the flows hold it across awaits and events, where a pointer into the
// bloc's state could dangle. With no active cheque it is an empty one, with no id and no lines.
GroceryChequeEntity GrocerySaleModule::activeCheque() const {
    if (const auto* c = bloc_ ? bloc_->state().activeCheque() : nullptr) return *c;
    return GroceryChequeEntity{};
}

// Takes a translation key, while flashText takes text that is ready to show.
void GrocerySaleModule::flashError(const QString& key, int width) { flashText(tovix::tr(key), true, width); }

void GrocerySaleModule::flashText(const QString& text, bool error, int width) {
    AppFlashBar::show(this, text, error ? FlashBarType::error : FlashBarType::success, width);
}

void GrocerySaleModule::focusSearch() {
    // On other pages the caret belongs to that page's own field, so the call does nothing there.
    if (leftPage() != products || !searchField()) return;
    if (!searchField()->hasFocus()) searchField()->setFocus();
}

void GrocerySaleModule::updateKeyboard() {
    if (!bloc_) return;
    const int page = leftPage();
    // The customer, discount and note pages always need the keyboard. On the products page it
    // follows the cashier's toggle, and on the menu and the editor it is hidden.
    const bool shown = page == client || page == chequeDiscount || page == notes || (page == products && bloc_->state().showScreenKeyboard);
    keyboard_->setVisible(shown);
    // The customer and discount fields get the numeric layout without touching the stored one, so
    // the search and the note come back with the layout last picked.
    const QString layout = page == client || page == chequeDiscount
                               ? QStringLiteral("numeric")
                               : (services_.storage ? services_.storage->keyboardType() : QStringLiteral("cyrillic"));
    keyboard_->setHostLayout(layout);
}

// ---- state ----

void GrocerySaleModule::render(const GrocceryState& s) {
    // Asked anew on each render, because the setting can change while the screen is open. Without
    // the function, reading is off.
    const bool scaleReading = services_.readScaleWeight && services_.readScaleWeight();
    products_->render(s);
    client_->render(s);
    const auto cheque = activeCheque();
    // The notice's sequence number goes along with the amounts, so the page can tell a new refusal
    // from the one it has already shown.
    discount_->render(GrocceryHelper::totalWithoutDiscount(cheque), cheque.discountType, cheque.discountValue, s.quickDiscounts(),
                      s.discountLimitNotice ? std::optional<int>(s.discountLimitNotice->sequence) : std::nullopt);
    menu_->render(s, GrocceryHelper::getActionMenuSubtitle(s.user, s.cashBoxes, s.shop));
    // Read after the parts: the client section's single match goes back to the products while it
    // renders, and the cart's buttons light the page shown now.
    cart_->render(s, leftPage(), scaleReading);
    updateKeyboard();
    // The loader takes the place of the whole surface, so nothing on it can be tapped while the
    // cheques are being settled.
    QWidget* shown = s.grocceryCartStatus == SubmissionStatus::inProgress ? static_cast<QWidget*>(loader_) : surface_;
    if (body_->currentWidget() != shown) {
        body_->setCurrentWidget(shown);
        // The search field was hidden under the loader: the caret goes back to it.
        if (shown == surface_ && isVisible()) focusSearch();
    }
}

// Turns a state into one-off effects. Several branches return early: the stock warning ends the
// handling, and a delete or card request with a word in the search does too. A reaction added
// below them is therefore skipped for such states.
void GrocerySaleModule::listen(const GrocceryState& s) {
    if (s.discountLimitNotice) {
        flashText(sale::DiscountLimitMessage::message(s.discountLimitNotice->violation, s.discountLimitNotice->productNames), true, 650);
    }
    if (s.error == GrocceryError::quantityExceeded) {
        auto warn = [this](const QString& productId, double value, const QString& unit) {
            flashText(Translator::instance().tr(QStringLiteral("GROCERY_CART_QUANTITY_EXCEEDS_STOCK"), {},
                                                {{QStringLiteral("value"), formatNumber(value)}, {QStringLiteral("unit"), unit}}),
                      true, 650);
            if (productId.isEmpty()) return;
            QPointer<GrocceryBloc> bloc(bloc_.get());
            // The warning is cleared after one second through its own event, so the line does not
            // stay marked. The bloc is held weakly, because it may be closed within that second.
            QTimer::singleShot(1000, this, [bloc, productId] {
                if (bloc) bloc->add(ClearQuantityErrorEvent{productId});
            });
        };
        // The state may name the refused product directly, as for one not yet on the cheque.
        // Otherwise the selected line is the one meant, and its index is checked before it is
        // used.
        if (s.errorProduct) {
            warn(s.errorProduct->id.value_or(QString()), bloc_->availableAfterCartItem(*s.errorProduct), unitOf(*s.errorProduct));
            return;
        }
        const auto* cheque = s.activeCheque();
        if (!cheque || s.selectedItemIndex < 0 || s.selectedItemIndex >= cheque->items.size()) return;
        const auto& line = cheque->items[s.selectedItemIndex];
        QString unit = line.product ? unitOf(*line.product) : QString();
        // A line whose product has no unit is spoken of in pieces.
        if (unit.isEmpty()) unit = tovix::tr(QStringLiteral("GROCERY_UNIT_PCS"));
        warn(productIdOf(line), numberOfLine(line.availableMeasurementValue), unit);
        return;
    }
    const bool searchEmpty = searchField()->text().isEmpty();
    // An empty search has nothing for Delete to take off, even while it has the caret (it takes
    // it as the screen opens and after every product added): the key is the marked line's.
    if (s.action == GrocceryAction::deleteProduct && leftPage() == products) {
        if (!searchEmpty) return;
        onDeletePopUp();
    }
    if (s.action == GrocceryAction::openProductCard) {
        if (!searchEmpty) return;
        onProductCardOpen();
    }
    // An add (an F key, a scan) or a closed cheque empties the results of no word in particular: a
    // word still in the field shows its results again, never "nothing found" for what matched.
    if (const QString word = searchField()->text();
        !word.isEmpty() && s.searchedQuery.isEmpty() && s.searchStatus != SubmissionStatus::inProgress && !s.selectedFavoriteCategory) {
        bloc_->add(SearchGrocceryProductEvent{word});
    }
    if (s.action == GrocceryAction::productAdded) focusSearch();
    // The receipt is printed and then the cheque's tab is closed. The flag is true here and after
    // a payment, as opposed to the false that clearCheque sends when the cashier throws a cheque
    // away.
    if (s.action == GrocceryAction::postponeCreated) {
        flashText(tovix::tr(QStringLiteral("GROCERY_SALE_POSTPONED")), false);
        // The parked cheque's own id: the receipt and the closed tab are that cheque's, whatever
        // tab is active now.
        const QString parked = s.postponedChequeId.value_or(activeCheque().chequeId);
        if (services_.callbacks.print) services_.callbacks.print(parked, s.showCheque);
        bloc_->add(DeleteChequeEvent{true, parked});
    }
    // The first group has nothing to show at this point: there is no error, or the stock warning
    // was handled above, or the error stays silent. The default shows a message when messageKeyOf
    // knows one.
    switch (s.error) {
    case GrocceryError::none:
    case GrocceryError::orderCannotCreate:
    case GrocceryError::paymentTypesCannotFetch:
    case GrocceryError::quantityExceeded:
        break;
    case GrocceryError::notExistingProduct:
        // With a barcode the cashier can go on to create or attach the product; without one there
        // is just the message.
        if (s.createProductBarcode && !s.createProductBarcode->isEmpty()) {
            unknownBarcode(*s.createProductBarcode);
        } else {
            flashError(QStringLiteral("PRODUCT_NOT_FOUND_IN_CATALOG"));
        }
        break;
    case GrocceryError::duplicateProducts:
        chooseDuplicate(s.productsWithSameBarcode.value_or(QList<SaleProductEntity>{}), s.wholeSaleEnabled);
        break;
    default:
        if (const QString key = messageKeyOf(s.error); !key.isEmpty()) flashError(key);
        break;
    }
    // Runs on each state that still carries the request, and onPendingMarking itself makes sure
    // that a single sheet is open.
    if (s.pendingMarking) onPendingMarking(*s.pendingMarking);
}

// ---- keys ----

void GrocerySaleModule::onHardwareKey(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    // Escape steps back from a side page also while the page's field has the keys (its hotkeys
    // are off meanwhile); the editor's grid answers it by itself.
    const bool keysFree = bloc_ && !bloc_->isClosed() && modals_ == 0 && !QApplication::activeModalWidget() && isVisible() && !modalOver(this);
    if (key == Qt::Key_Escape && keysFree && leftPage() != products) {
        const int page = leftPage();
        // Steps back one level at a time: from the note to the action menu, from the editor
        // through its own closing, from other side pages to the products.
        if (page == notes) showLeftPage(actionMenu);
        else if (page == favoritesEditor && !editor_->grid()->hasFocus()) editor_->closeEditor();
        else if (page != favoritesEditor) showLeftPage(products);
        return;
    }
    if (!acceptsKeys()) return;
    auto* search = searchField();
    const auto& focus = new_sale::SaleScreenFocus::instance();
    // The keys that edit a typed search (a letter taken off, the caret moved) are the search's:
    // they neither ask to remove a line nor change its quantity.
    const bool deletes = KeybaordListenerService::isBackSpaceOrDelete(key);
    // With "12" in the focused search, Backspace leaves "1" and the cart does not hear of it. With
    // the search empty, the same key goes on to the cart.
    const bool editsSearch = (deletes || key == Qt::Key_Left || key == Qt::Key_Right) && search &&
                             !search->text().isEmpty() && focus.keyReaches(search);
    // The cart's keys (favourites by F-keys, arrows, Delete) are the products page's: a page over
    // it (the action menu, the favourites editor, a customer, the discount, the note) keeps them.
    if (leftPage() == products && !editsSearch) keyListeners_.notify(key);
    // Checked again because a listener notified just above may have closed the bloc.
    if (!bloc_ || bloc_->isClosed()) return;
    const int page = leftPage();
    if (key == Qt::Key_Escape) {
        // Out of a category's products first, as its back arrow does.
        if (page == products && bloc_->state().selectedFavoriteCategory) bloc_->add(CloseFavoriteCategoryEvent{});
        else if (page == products) new_sale::SaleScreenFocus::instance().takeKeysFrom(search);
        return;
    }
    QLineEdit* clientField = client_->field();
    QLineEdit* discountField = discount_->field();
    // A key that reaches a field by itself is the field's alone: typed here too, it would arrive twice.
    if (deletes) {
        // The field is shortened by hand when the key does not get to it; if it does, Qt has
        // already removed the letter.
        if (page == client && !clientField->text().isEmpty() && !focus.keyReaches(clientField)) clientField->backspace();
        if (page == chequeDiscount && !discountField->text().isEmpty() && !focus.keyReaches(discountField)) discountField->backspace();
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        // The numeric keypad types nowhere here: only the main keys' digits and letters do.
        const bool digit = KeybaordListenerService::isNumber(key, modifiers);
        if (!(digit || KeybaordListenerService::isCharacter(key)) || text.isEmpty()) return;
        // The first letter typed with the focus elsewhere is appended and the focus moves to the
        // field, so the letters after it arrive by the normal way. With "12" in the field and 3
        // pressed, it reads "123".
        if (page == products && !focus.keyReaches(search)) {
            search->setFocus();
            search->setText(search->text() + text);
        } else if (page == client && !focus.keyReaches(clientField)) {
            clientField->setText(clientField->text() + text);
            clientField->setFocus();
        } else if (page == favoritesEditor && !focus.keyReaches(favoritesSearch_->field())) {
            favoritesSearch_->onScreenKey(text);
            // The discount takes digits alone, while the customer and the two search fields take
            // letters as well.
            favoritesSearch_->field()->setFocus();
        } else if (page == chequeDiscount && digit && !focus.keyReaches(discountField)) {
            discountField->setText(discountField->text() + text);
            discountField->setFocus();
        }
        return;
    }
    if (page != products) return;
    const QString code = search->text();
    // Enter on a filled search treats the text as a barcode, then empties the field and the
    // results. Enter on an empty one asks for the card of the selected line, which listen opens
    // once the state's action says so.
    if (!code.isEmpty()) {
        bloc_->add(AddProductByBarcodeEvent{code});
        search->clear();
        bloc_->add(SearchGrocceryProductEvent{QString()});
    } else {
        bloc_->add(OpenProductCardEvent{});
    }
}

void GrocerySaleModule::scan(const QString& code) {
    // Blank input is dropped here, so an empty read does not end in a "not found" message.
    if (!bloc_ || bloc_->isClosed() || code.trimmed().isEmpty()) return;
    bloc_->add(AddProductByBarcodeEvent{code});
}

void GrocerySaleModule::onScreenKey(const QString& key) {
    if (!bloc_) return;
    const int page = leftPage();
    // The note has several lines and a caret of its own, so its page handles the keys itself.
    if (page == notes) {
        notes_->onScreenKey(key);
        return;
    }
    QLineEdit* target = page == client ? client_->field() : page == chequeDiscount ? discount_->field()
                                                                                   : searchField();
    // The keyboard sends Backspace and Enter as one-character strings; anything else is text to
    // add.
    if (key == QStringLiteral("\b")) {
        target->backspace();
    } else if (key == QStringLiteral("\n")) {
        bloc_->add(AddProductByBarcodeEvent{searchField()->text()});
        searchField()->clear();
    } else {
        // The field keeps its own rules (digits and one point); a point keyed last stays.
        target->setText(target->text() + key);
    }
    // On the products page each screen key starts a search with what the field holds now, also
    // after a letter was removed.
    if (page == products) bloc_->add(SearchGrocceryProductEvent{searchField()->text()});
    searchField()->setFocus();
    // Setting the text or the focus may move the caret, so it goes back to the end, where the next
    // key is expected.
    target->setCursorPosition(int(target->text().size()));
}

// ---- cheque actions ----

void GrocerySaleModule::selectClient(const CustomerEntity& customer) {
    const auto cheque = activeCheque();
    if (cheque.saleType != SaleType::sale) {
        flashError(cheque.saleType == SaleType::postponeSale ? QStringLiteral("GROCERY_POSTPONED_CLIENT_CHANGE_UNAVAILABLE")
                                                             : QStringLiteral("GROCERY_RETURN_CLIENT_CHANGE_UNAVAILABLE"));
        return;
    }
    bloc_->add(AddClientEvent{customer});
    client_->field()->clear();
    showLeftPage(products);
}

void GrocerySaleModule::applyChequeDiscount(DiscountType type, double value) {
    const auto cheque = activeCheque();
    if (cheque.saleType == SaleType::postponeSale) {
        flashError(QStringLiteral("GROCERY_POSTPONED_DISCOUNT_CHANGE_UNAVAILABLE"));
        return;
    }
    // A return that also has sale lines, which makes it an exchange, may be discounted; a pure
    // return may not.
    if (cheque.saleType == SaleType::returnSale && cheque.items.isEmpty()) {
        flashError(QStringLiteral("GROCERY_RETURN_DISCOUNT_CHANGE_UNAVAILABLE"));
        return;
    }
    // Removing a discount leaves the page open for another choice, while setting one goes back to
    // the products.
    if (type == DiscountType::none) {
        bloc_->add(RemoveChequeDiscountEvent{});
        return;
    }
    bloc_->add(UpdateTotalDiscountForCheque{value, type});
    showLeftPage(products);
}

void GrocerySaleModule::readScale(WeightScaleReadTarget target) {
    // The line is selected even when scale reading is off, so tapping its weight at least marks
    // it.
    bloc_->add(SelectProductEvent{target.productIndex, target.chequeId});
    if (!services_.readScaleWeight || !services_.readScaleWeight()) return;
    if (!services_.scale) {
        ModalScope scope(this);
        showScaleDisconnectedDialog(this);
        return;
    }
    services_.scale->readWeight(target);
}

// Each state of the scale redraws the cart's live weight. Beyond that, a failure leads to a dialog
// or a message, and a finished immediate reading changes the line's quantity.
void GrocerySaleModule::onScaleState(const WeightScaleState& s) {
    cart_->renderScale();
    if (s.status == WeightScaleReadStatus::failure && s.error && !s.error->isEmpty()) {
        if (s.failureType == scales::ScaleWeightReadFailureType::disconnected) {
            showScaleDisconnectedDialog(this);
        } else {
            flashText(*s.error, true, 500);
        }
        return;
    }
    // Readings in another mode, or without a target or weight, leave the cheque unchanged.
    if (s.status != WeightScaleReadStatus::success || !s.target || !s.weight || s.target->mode != WeightScaleReadMode::immediate) return;
    const auto& st = bloc_->state();
    // The cheque is found by id, not taken as the active one, since the cashier may have switched
    // tabs while the scale was settling. If it has been closed meanwhile, the reading is dropped.
    const int at = st.chequeIndexOf(s.target->chequeId);
    if (at < 0) return;
    const auto& cheque = st.cheques[at];
    const bool isReturn = s.target->saleType == SaleType::returnSale;
    // Return lines are a list of their own, so the same index means a different line depending on
    // the sale type.
    const auto& lines = isReturn ? cheque.returnItems : cheque.items;
    std::optional<QString> unit;
    if (s.target->productIndex >= 0 && s.target->productIndex < lines.size()) {
        const auto& line = lines[s.target->productIndex];
        if (line.product && line.product->measurementUnit) unit = line.product->measurementUnit->shortName;
    }
    // The line's unit decides how the weight is turned into a quantity. A line that is gone or has
    // no unit passes no unit to the conversion.
    const double quantity = SumInputUnits::convertKgToUnit(unit, *s.weight);
    if (isReturn) {
        bloc_->add(UpdateReturnItemQuantityEvent{s.target->productIndex, s.target->chequeId, quantity});
    } else {
        bloc_->add(UpdateQuantityEvent{s.target->productIndex, s.target->chequeId, quantity, false, 0, std::nullopt});
    }
}

// The task is not awaited: QCoro coroutines start at once and run on after the task object is
// dropped.
void GrocerySaleModule::tapProduct(const SaleProductEntity& product) { tapItem(product); }

// Takes the product by value, because the tile it came from may be replaced while the codes are
// being scanned. A product that is already on the cheque gets a larger quantity on its last
// matching line; a new one gets a line of its own.
QCoro::Task<void> GrocerySaleModule::tapItem(SaleProductEntity product) {
    QPointer<GrocerySaleModule> self(this);
    const auto& s = bloc_->state();
    const bool service = isStockExemptType(product.productTypeId);
    const double available = availableAfterCartItem(s, product);
    // Stops the tap before any sheet opens. Types exempt from stock, and shops that allow a
    // negative balance, pass with nothing left.
    if (!service && available <= 0 && !bloc_->allowNegativeBalance()) {
        flashText(Translator::instance().tr(QStringLiteral("GROCERY_QUANTITY_EXCEEDS_STOCK"), {},
                                            {{QStringLiteral("value"), formatNumber(std::max(0.0, available))}, {QStringLiteral("unit"), unitOf(product)}}),
                  true, 650);
        co_return;
    }
    std::optional<QStringList> codes;
    {
        // The codes are asked for a marked product while the fiscal module is on, and for a line
        // that carries codes already (seeded with them, so a scan adds to them).
        const auto before = activeCheque();
        int line = -1;
        // No break, so with several lines of one product the last one wins, as in the search after
        // the scan.
        for (int i = 0; i < before.items.size(); ++i) {
            if (productIdOf(before.items[i]) == product.id.value_or(QString())) line = i;
        }
        const QStringList seeds = line >= 0 ? before.items[line].markingCodes.value_or(QStringList{}) : QStringList{};
        const bool needed = !seeds.isEmpty() || (s.eposEnabled && product.isMarked.value_or(false));
        if (needed && services_.callbacks.panels.scanMarkingCodes) {
            ModalScope scope(this);
            auto scanning = services_.callbacks.panels.scanMarkingCodes(this, seeds, product, false,
                                                                        markingCodesBesides(s, before.chequeId, product.id.value_or(QString())));
            codes = co_await std::move(scanning);
            // Closing the sheet and confirming no codes mean the same here: the cheque stays as it
            // was.
            if (!self || !codes || codes->isEmpty()) co_return;
        }
    }
    // Read again after the wait, as lines may have been added or removed meanwhile and the earlier
    // index may point to another line.
    const auto cheque = self->activeCheque();
    int last = -1;
    for (int i = 0; i < cheque.items.size(); ++i) {
        if (productIdOf(cheque.items[i]) == product.id.value_or(QString())) last = i;
    }
    if (last >= 0) {
        // Each code stands for one item, so a marked line's quantity is the number of codes. A
        // line with code A that comes back as A and B gets 2; a line without codes at 3 gets 4.
        const double quantity = codes ? double(codes->size()) : numberOfLine(cheque.items[last].measurementValue) + 1;
        self->bloc_->add(UpdateQuantityEvent{last, cheque.chequeId, quantity, false, 0, codes});
        co_return;
    }
    const double quantity = codes ? double(codes->size()) : 1.0;
    // Stock and the wholesale switch are taken from the present state too, not from the one before
    // the scan.
    const auto& now = self->bloc_->state();
    self->bloc_->add(AddProductEvent{toCartProduct(product, availableAfterCartItem(now, product), quantity, now.wholeSaleEnabled, codes),
                                     now.activeChequeIndex, false, quantity, codes});
    // Reached for a new line alone: adding one more of a product already on the cheque returns
    // earlier and keeps the typed word.
    self->products_->clearSearch();
}

QCoro::Task<void> GrocerySaleModule::clearCheque() {
    QPointer<GrocerySaleModule> self(this);
    bool confirmed = false;
    {
        ModalScope scope(this);
        auto asking = showClearGroceryCardSheet(this);
        confirmed = co_await std::move(asking);
    }
    if (!self) co_return;
    if (confirmed) self->bloc_->add(DeleteChequeEvent{false, std::nullopt});
    // The products page comes back whether the cashier agreed or not.
    self->showLeftPage(products);
}

void GrocerySaleModule::changeCashBox() {
    // Refused while the storage says there is no connection; with no storage the check is skipped.
    if (services_.storage && !services_.storage->internetConnection()) {
        flashError(QStringLiteral("NO_INTERNET_CONNECTION"));
        return;
    }
    if (!services_.callbacks.changeCashBox) return;
    QPointer<GrocerySaleModule> self(this);
    services_.callbacks.changeCashBox([self] {
        if (!self || !self->bloc_) return;
        // The sale session is emptied and the user read anew before this screen loads again, since
        // its header and payment types depend on the new cash box.
        if (auto* sale = self->services_.callbacks.saleBloc.data()) {
            sale->add(sale::ClearStateEvent{});
            sale->add(sale::GetUserSelfEvent{true});
        }
        self->bloc_->add(GroceryInitialEvent{true});
    });
}

void GrocerySaleModule::closeCashBox() {
    if (!services_.callbacks.exitCashBox || !bloc_) return;
    // The screen starts afresh once the shift is left: the question names what that clears.
    const QString currency = services_.storage ? services_.storage->retailCurrency() : QStringLiteral("UZS");
    QStringList open;
    // Cheques with lines are named to the cashier; empty ones lose nothing and are left out.
    for (const auto& c : GrocceryHelper::openChequesWithLines(bloc_->state())) open << GrocceryHelper::openChequeName(c, currency);
    QPointer<GrocerySaleModule> self(this);
    services_.callbacks.exitCashBox(open, [self] {
        if (!self || !self->bloc_) return;
        // The screen is left without a cheque behind the shift screen until a shift is joined.
        self->bloc_->add(RefreshGroceryEvent{});
        // The loading waits for showEvent, as the shift screen covers this one until the next
        // shift begins.
        self->restartWhenShown_ = true;
    });
}

QCoro::Task<void> GrocerySaleModule::onDeletePopUp() {
    QPointer<GrocerySaleModule> self(this);
    bool confirmed = false;
    {
        ModalScope scope(this);
        // The dialog is awaited inside the scope, so Delete or Enter pressed meanwhile does not
        // get to the cart behind it.
        auto asking = deleteItemFromGroceryCartSheet(this);
        confirmed = co_await std::move(asking);
    }
    if (self && confirmed) self->bloc_->add(DeleteItemFromChequeEvent{});
}

QCoro::Task<void> GrocerySaleModule::onProductCardOpen() {
    const auto cheque = activeCheque();
    const int index = bloc_->state().selectedItemIndex;
    // The selected index can be out of range, for instance on an empty cheque; Enter then does
    // nothing.
    if (cheque.items.isEmpty() || index < 0 || index >= cheque.items.size()) co_return;
    if (cheque.saleType == SaleType::postponeSale) {
        flashError(QStringLiteral("GROCERY_POSTPONED_EDIT_UNAVAILABLE"));
        co_return;
    }
    auto opening = openLineSheet(index, cheque.items[index], cheque.chequeId, cheque.saleType);
    co_await std::move(opening);
}

// The parameters are copies because the coroutine uses them after the sheet has closed, when the
// caller's row may no longer exist. The sheet itself changes nothing through this method: its
// result is applied below by cheque id and line index.
QCoro::Task<void> GrocerySaleModule::openLineSheet(int lineIndex, SaleOrderItemEntity line, QString chequeId, SaleType saleType) {
    QPointer<GrocerySaleModule> self(this);
    GroceryCartItemActionSheet::Inputs inputs;
    inputs.line = line;
    inputs.bloc = bloc_.get();
    inputs.chequeId = chequeId;
    inputs.lineIndex = lineIndex;
    inputs.saleType = saleType;
    // A manual discount in the sheet depends on the user's permission at the moment it opens.
    inputs.manualDiscount = isActive(bloc_->state().permissions, QStringLiteral("manual-discount"));
    inputs.storage = services_.storage;
    inputs.scale = services_.scale;
    inputs.scaleReading = services_.readScaleWeight && services_.readScaleWeight();
    ItemSheetResult result;
    {
        ModalScope scope(this);
        auto opening = GroceryCartItemActionSheet::open(this, std::move(inputs));
        result = co_await std::move(opening);
    }
    if (!self || !self->bloc_) co_return;
    // The result has two cases that lead on: new values for the line, or a wish to edit its codes.
    // Any other result means that the sheet was closed and the line stays.
    if (const auto* r = std::get_if<GrocceryBloc::ProductSheetResponse>(&result)) {
        if (saleType == SaleType::returnSale) {
            self->bloc_->add(UpdateReturnItemQuantityEvent{lineIndex, chequeId, r->quantity});
        } else {
            self->bloc_->applyProductSheetResult(*r, chequeId, lineIndex);
        }
    } else if (std::holds_alternative<ItemSheetEditMarkings>(result) && self->isVisible()) {
        // The first sheet's scope has ended by now, and editMarkings opens one of its own, so the
        // count goes up and down once for each.
        auto editing = self->editMarkings(lineIndex, line, chequeId);
        co_await std::move(editing);
    }
}

// Starts the scan with the line's present codes and replaces them with the answer.
QCoro::Task<void> GrocerySaleModule::editMarkings(int lineIndex, SaleOrderItemEntity line, QString chequeId) {
    if (!services_.callbacks.panels.scanMarkingCodes || !line.product) co_return;
    QPointer<GrocerySaleModule> self(this);
    std::optional<QStringList> codes;
    {
        ModalScope scope(this);
        auto scanning = services_.callbacks.panels.scanMarkingCodes(
            this, line.markingCodes.value_or(QStringList{}), *line.product, true,
            markingCodesBesides(bloc_->state(), chequeId, line.product->id.value_or(QString())));
        codes = co_await std::move(scanning);
    }
    if (!self) co_return;
    self->focusSearch();
    // No answer leaves the line alone, but a confirmed empty list is sent on: two codes taken off
    // to none gives a quantity of 0. That differs from a tap on a tile, where an empty list counts
    // as cancelled.
    if (!codes) co_return;
    self->bloc_->add(UpdateQuantityEvent{lineIndex, chequeId, double(codes->size()), false, 0, codes});
}

QCoro::Task<void> GrocerySaleModule::onPendingMarking(GroceryPendingMarkingEntity pending) {
    // listen calls this for each state that carries the request, so without the flag every further
    // state would put another sheet on top.
    if (!pending.item.product || markingDialogOpen_ || !services_.callbacks.panels.scanMarkingCodes) co_return;
    markingDialogOpen_ = true;
    QPointer<GrocerySaleModule> self(this);
    std::optional<QStringList> codes;
    try {
        ModalScope scope(this);
        auto scanning = services_.callbacks.panels.scanMarkingCodes(
            this, pending.seedCodes, *pending.item.product, false,
            markingCodesBesides(bloc_->state(), pending.chequeId, pending.item.product->id.value_or(QString())));
        codes = co_await std::move(scanning);
    } catch (...) {
        // The flag is lowered before the exception goes on; left set, it would keep every later
        // marking request from opening.
        if (self) self->markingDialogOpen_ = false;
        throw;
    }
    if (!self) co_return;
    self->markingDialogOpen_ = false;
    // However the sheet was closed, the next scan goes to the search.
    self->focusSearch();
    if (!codes || codes->isEmpty()) co_return;
    const auto& s = self->bloc_->state();
    const auto* cheque = s.activeCheque();
    // The codes were asked for one particular cheque. If another is active by now, they are
    // dropped and not put on the wrong one.
    if (!cheque || cheque->chequeId != pending.chequeId) co_return;
    const QString productId = pending.item.product->id.value_or(QString());
    int found = -1;
    // The product may have got onto the cheque during the scan, so its line is looked for now: an
    // existing one is updated, otherwise a new one is added.
    for (int i = 0; i < cheque->items.size() && found < 0; ++i) {
        if (cheque->items[i].product && cheque->items[i].product->id.value_or(QString()) == productId) found = i;
    }
    if (found < 0) {
        auto item = pending.item;
        item.measurementValue = double(codes->size());
        item.markingCodes = *codes;
        // The codes travel inside the item in this branch, so the separate codes argument stays
        // empty.
        self->bloc_->add(AddProductEvent{item, s.activeChequeIndex, false, double(codes->size()), std::nullopt});
    } else {
        self->bloc_->add(UpdateQuantityEvent{found, cheque->chequeId, double(codes->size()), false, 0, codes});
    }
    self->focusSearch();
}

QCoro::Task<void> GrocerySaleModule::unknownBarcode(QString barcode) {
    // With no flow to hand the barcode to, the plain message is all that is shown.
    if (!services_.callbacks.showUnknownBarcodeFlow) {
        flashError(QStringLiteral("PRODUCT_NOT_FOUND_IN_CATALOG"));
        co_return;
    }
    const auto& s = bloc_->state();
    new_sale::UnknownBarcodeRequest request;
    request.barcode = barcode;
    request.mayCreate = isActive(s.permissions, QStringLiteral("product-create"));
    // A setting that was not stored yet counts as being online, as value_or(true) below shows.
    const auto online = services_.storage ? services_.storage->store().getBool(storage_keys::internetConnection) : std::nullopt;
    // Attaching the code to an existing product needs three things: the permission, the shop's
    // support for several barcodes, and a connection.
    request.mayAttach = isActive(s.permissions, QStringLiteral("product-edit")) && s.multipleBarcodesEnabled && online.value_or(true);
    request.shopId = services_.storage ? services_.storage->currentShopId().value_or(QString()) : QString();
    request.fiscalMode = s.eposEnabled;
    QPointer<GrocerySaleModule> self(this);
    // May be called long after this method has ended, so it holds the module weakly and reads a
    // new state instead of using s from above.
    request.onProduct = [self](SaleProductEntity product, std::optional<QStringList> codes) {
        if (!self || !self->bloc_) return;
        const auto& st = self->bloc_->state();
        // A product found or created this way passes the same stock question as others before it
        // reaches the cheque.
        if (isStockExceeded(st, product, self->bloc_->allowNegativeBalance())) {
            self->flashText(Translator::instance().tr(QStringLiteral("PRODUCT_QUANTITY_EXCEEDS_STOCK"), {},
                                                      {{QStringLiteral("value"), formatNumber(self->bloc_->availableAfterCartItem(product))}}),
                            true, 650);
        } else {
            // Scanned codes give the quantity, three codes meaning 3; with none it is 1.
            const double q = codes && !codes->isEmpty() ? double(codes->size()) : 1.0;
            self->bloc_->add(AddProductEvent{toCartProduct(product, product.totalActiveMeasurementValue.value_or(0), q, st.wholeSaleEnabled, codes),
                                             st.activeChequeIndex, false, q, codes});
        }
        self->focusSearch();
    };
    services_.callbacks.showUnknownBarcodeFlow(this, request);
}

// Several products share the scanned barcode and the cashier picks one. Closing the choice adds
// nothing.
QCoro::Task<void> GrocerySaleModule::chooseDuplicate(QList<SaleProductEntity> productsWithBarcode, bool wholesale) {
    if (!services_.callbacks.selectProduct) co_return;
    QPointer<GrocerySaleModule> self(this);
    std::optional<SaleProductEntity> chosen;
    {
        ModalScope scope(this);
        auto choosing = services_.callbacks.selectProduct(this, std::move(productsWithBarcode), wholesale);
        chosen = co_await std::move(choosing);
    }
    if (!self || !chosen) co_return;
    // The wholesale argument serves for the list that is shown; the line is priced by the switch
    // as it stands after the choice.
    const auto& st = self->bloc_->state();
    self->bloc_->add(AddProductEvent{toCartProduct(*chosen, chosen->totalActiveMeasurementValue.value_or(0), 1, st.wholeSaleEnabled),
                                     st.activeChequeIndex, true, chosen->measurementValue, std::nullopt});
    self->focusSearch();
}

// ---- flows of the menu and the cart ----

QCoro::Task<void> GrocerySaleModule::pay(payment::PaymentSelection selected) {
    if (!bloc_ || !services_.callbacks.pay) co_return;
    QPointer<GrocerySaleModule> self(this);
    const auto sale = saleState();
    auto ordering = bloc_->currentOrder(sale.user.currentCashboxId, cashboxNameOf(sale));
    const auto order = co_await std::move(ordering);
    // Preparing the order takes time. If it gave none, or the cashier has left the screen by then,
    // the payment does not open over another screen.
    if (!self || !order || !self->isVisible()) co_return;
    const auto cheque = self->activeCheque();
    // Returned goods are taken off the goods sold, before any discount: 50000 sold and 20000
    // returned gives 30000. When more is returned than sold the figure is negative, as with 10000
    // and 25000 giving -15000.
    const double total = GrocceryHelper::totalWithoutDiscount(cheque) - GrocceryHelper::getTotalPriceOfReturnItems(cheque);
    QPointer<GrocceryBloc> bloc(self->bloc_.get());
    new_sale::SalePayRequest request;
    request.order = *order;
    request.customer = cheque.customer;
    request.totalPriceItems = total;
    // Taking the customer off is sent as an empty customer, since the event carries a customer and
    // not an optional one.
    request.onClientSelected = [bloc](std::optional<CustomerEntity> customer) {
        if (bloc) bloc->add(AddClientEvent{customer.value_or(CustomerEntity{})});
    };
    // A paid cheque is closed and the screen made ready for the next one: an empty search and the
    // products page.
    request.onFinished = [self] {
        if (!self || !self->bloc_) return;
        self->bloc_->add(DeleteChequeEvent{true, std::nullopt});
        self->searchField()->clear();
        self->showLeftPage(products);
    };
    request.selectedPaymentTypes = std::move(selected);
    request.returnItems = cheque.returnItems;
    request.debtAmount = debtAmountForCheque(cheque, total);
    request.tovixPayRefundableAmount = cheque.tovixPayRefundableAmount;
    request.parentPayments = cheque.parentPayments;
    request.soldOrder = new_sale::SalePayRequest::SoldOrder{cheque.soldReceipt, cheque.parentLoyaltyPayment};
    auto paying = self->services_.callbacks.pay(std::move(request));
    co_await std::move(paying);
}

QCoro::Task<void> GrocerySaleModule::park() {
    const auto cheque = activeCheque();
    // Returns, cheques already postponed and empty cheques cannot be parked.
    if (cheque.items.isEmpty() || cheque.saleType != SaleType::sale) {
        flashError(QStringLiteral("ACTION_CANNOT_POSTPONE"));
        co_return;
    }
    if (!services_.callbacks.openPostponeSheet) co_return;
    QPointer<GrocerySaleModule> self(this);
    // The cash box is taken from the session before the sheet opens and used for the event after
    // it.
    const auto sale = saleState();
    std::optional<std::tuple<QString, QString, bool>> answer;
    {
        ModalScope scope(this);
        // The sheet's note starts with the cheque's, which parking would otherwise replace.
        auto opening = services_.callbacks.openPostponeSheet(this, cheque.note);
        answer = co_await std::move(opening);
    }
    if (!self || !answer) co_return;
    const auto& [comment, time, print] = *answer;
    // This asks for the postponing; the cheque stays open until the state reports postponeCreated,
    // when listen prints and closes it.
    self->bloc_->add(CreateGroceryPostponeEvent{comment, time, sale.user.currentCashboxId, cashboxNameOf(sale), print});
    self->showLeftPage(products);
}

// Walks through up to two sheets, the choice of the sold order and its marking codes, and nothing
// is changed before both are done. Leaving either one ends the return.
QCoro::Task<void> GrocerySaleModule::startReturn() {
    auto& panels = services_.callbacks.panels;
    if (!panels.openReturnExchange) co_return;
    QPointer<GrocerySaleModule> self(this);
    const auto& s = bloc_->state();
    panels.analytics(QStringLiteral("new_sale_transaction_restored_to_return"));
    std::optional<QString> shop;
    // Without the permission the search is bound to the user's current shop; with it no shop is
    // passed, so there is no such bound.
    if (!isActive(s.permissions, QStringLiteral("return-from-another-store"))) shop = s.user ? s.user->currentShopId : std::nullopt;
    std::optional<new_sale::ReturnChoice> choice;
    std::optional<QHash<QString, QStringList>> labels;
    {
        // One scope spans both sheets, so the count does not fall to 0 between them and let a key
        // through.
        ModalScope scope(this);
        auto opening = panels.openReturnExchange(this, shop);
        choice = co_await std::move(opening);
        if (!self || !choice) co_return;
        // When there is no function for collecting codes the step is skipped, and the return goes
        // on with an empty set.
        if (panels.collectReturnMarkingCodes) {
            auto collecting = panels.collectReturnMarkingCodes(this, choice->items, self->bloc_->state().eposEnabled);
            labels = co_await std::move(collecting);
            if (!self || !labels) co_return;
        }
    }
    const auto codes = labels.value_or(QHash<QString, QStringList>{});
    // The sale controller holds the sold order for the payment as on the sale screen: its
    // receipt, its customer and the customer's debt.
    if (auto* sale = self->services_.callbacks.saleBloc.data()) {
        const auto& detail = choice->order.orderDetail;
        // The old sale is cleared before the return is loaded; sent afterwards, the event would
        // wipe what was just set. The customer and the debt follow with an empty id when the order
        // has no customer.
        sale->add(sale::ClearStateEvent{});
        sale::ReturnOrderEvent e;
        e.cashBoxId = detail ? detail->cashboxId.value_or(QString()) : QString();
        const auto& user = self->bloc_->state().user;
        e.shopId = user && user->currentShopId ? *user->currentShopId : QString();
        e.returnItems = choice->items;
        e.order = choice->order;
        e.labels = codes;
        sale->add(std::move(e));
        const QString customerId = detail ? detail->customerId.value_or(QString()) : QString();
        sale->add(sale::GetCustomerEvent{customerId});
        sale->add(sale::GetCustomerDebtEvent{customerId});
    }
    // The cash box's fiscal flag is read from the sale session here, after the sheets, so a change
    // made meanwhile is taken in.
    self->bloc_->add(CreateReturnSaleEvent{choice->items, choice->order, codes, self->saleState().cashboxHasEpos});
    self->showLeftPage(products);
}

QCoro::Task<void> GrocerySaleModule::openParked() {
    auto& panels = services_.callbacks.panels;
    if (!panels.openParkedOrders) co_return;
    QPointer<GrocerySaleModule> self(this);
    const auto sale = saleState();
    new_sale::ParkedOutcome outcome;
    {
        ModalScope scope(this);
        QStringList open;
        // The ids of the cheques open here go along, so the list can tell them from orders that
        // are merely parked.
        for (const auto& cheque : bloc_->state().cheques) {
            if (!cheque.chequeId.isEmpty()) open << cheque.chequeId;
        }
        auto opening = panels.openParkedOrders(this, sale.user.currentShopId.value_or(QString()), sale.permissions, open);
        outcome = co_await std::move(opening);
    }
    if (!self) co_return;
    // A cheque's order is listed there once its lines were written (a payment opened and closed);
    // deleted there, its cheque closes rather than go on writing into a deleted order.
    const QString& deleted = outcome.deletedOrderId;
    // Checked against the open cheques, since an order deleted in the list need not be open here.
    // This comes before the take-over test, so a deletion counts even when nothing was picked.
    if (!deleted.isEmpty() && self->bloc_->state().chequeIndexOf(deleted) >= 0) self->bloc_->add(DeleteChequeEvent{false, deleted});
    const auto& choice = outcome.takeOver;
    // Looking at the list without taking an order over leaves the cashier on the same page.
    if (!choice) co_return;
    self->bloc_->add(SetPostponeOrderEvent{choice->order, choice->customer, choice->isPostpone});
    self->showLeftPage(products);
}

QCoro::Task<void> GrocerySaleModule::registerCustomer(QString firstName) {
    auto& panels = services_.callbacks.panels;
    if (!panels.createCustomer) co_return;
    QPointer<GrocerySaleModule> self(this);
    const QString shopId = bloc_->state().shop.id.value_or(QString());
    std::optional<CustomerEntity> customer;
    {
        ModalScope scope(this);
        // The name typed in the customer field goes along to start the form.
        auto opening = panels.createCustomer(this, shopId, firstName);
        customer = co_await std::move(opening);
    }
    if (!self || !customer) co_return;
    self->services_.callbacks.panels.analytics(QStringLiteral("new_sale_create_assign_client"));
    // The new customer goes through the same checks as a chosen one, so on a return or a postponed
    // cheque they are registered but not assigned.
    self->selectClient(*customer);
}

QWidget* createGrocerySaleModule(GroceryModuleServices services) {
    // Gives nullptr when the bloc factory or the sale bloc is missing, so the caller has to test
    // the result. The widget is created without a parent, which leaves its ownership to the
    // caller.
    if (!services.createBloc || !services.callbacks.saleBloc) return nullptr;
    return new GrocerySaleModule(std::move(services));
}

}  // namespace tovix::grocery
