#pragma once

#include "core/bloc/owned.h"

// The grocery sale mode inside the sale page: it owns the grocery controller while it is shown
// and lays out two columns of pages switched by index, never by swiping. Left: product search
// with favourites (0), client (1), cheque discount (2), action menu (3), notes (5), with the
// on-screen keyboard below them on the pages that type. Right: the cart of the active cheque.
// The state listener here is the one place where the controller's one-shot values become
// messages, dialogs and sheets.

#include "core/async/subscription.h"
#include "features/grocery_sale/presentation/groccery_bloc/groccery_bloc.h"
#include "features/grocery_sale/presentation/weight_scale/weight_scale_cubit.h"
#include "features/new_sale/presentation/pages/sale_page.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QStackedLayout;
class QStackedWidget;

namespace tovix {
class CustomKeyboard;
class LocalStorage;
namespace app_settings {
class AppSettingsCubit;
}
namespace printing {
class PrinterSettingsStore;
}
}  // namespace tovix

namespace tovix::grocery {

class BookmarkEditBloc;
class EditBookmarksScreen;
class SearchBookmarkProductsPage;
class GroceryCartPart;
class GrocceryProductsPart;
class GroceryClientSection;
class GroceryTotalDiscountSection;
class GroceryActionMenuPage;
class GrocerySaleNotesPage;

struct GroceryModuleServices {
    // The sale page's callbacks and dialogs.
    new_sale::GroceryCallbacks callbacks;
    // Builds the grocery controller for the signed-in session over the module's key stream.
    using KeyStream = std::function<Subscription(std::function<void(int)>)>;
    std::function<std::unique_ptr<GrocceryBloc>(GrocerySession, KeyStream)> createBloc;
    std::shared_ptr<LocalStorage> storage;
    // The program's scale reader; none: weighing shows the disconnected dialog.
    QPointer<WeightScaleCubit> scale;
    // The setting "read the scale weight"; none counts as off.
    std::function<bool()> readScaleWeight;
    // The action menu's scale switch and receipt print mode; none leaves the row out.
    QPointer<app_settings::AppSettingsCubit> appSettings;
    std::shared_ptr<printing::PrinterSettingsStore> printerSettings;
};

class GrocerySaleModule : public QWidget {
    Q_OBJECT
public:
    enum LeftPage { products = 0,
                    client = 1,
                    chequeDiscount = 2,
                    actionMenu = 3,
                    favoritesEditor = 4,
                    notes = 5 };

    explicit GrocerySaleModule(GroceryModuleServices services, QWidget* parent = nullptr);
    ~GrocerySaleModule() override;

    GrocceryBloc* bloc() const { return bloc_.get(); }
    int leftPage() const;
    void showLeftPage(int page);
    QLineEdit* searchField() const;
    GroceryCartPart* cart() const { return cart_; }
    // The page loader that stands in for both columns while the cheques are being settled.
    QWidget* loader() const { return loader_; }
    QWidget* surface() const { return surface_; }
    GrocceryProductsPart* productsPart() const { return products_; }
    GroceryClientSection* clientSection() const { return client_; }
    GroceryTotalDiscountSection* discountSection() const { return discount_; }
    GroceryActionMenuPage* actionMenuPage() const { return menu_; }
    GrocerySaleNotesPage* notesPage() const { return notes_; }
    EditBookmarksScreen* bookmarksEditor() const { return editor_; }
    SearchBookmarkProductsPage* bookmarksSearch() const { return favoritesSearch_; }
    BookmarkEditBloc* bookmarkEdit() const { return bookmarkEdit_.get(); }
    // The favourites editor on the left and its search page in place of the cart, and back.
    void openFavoritesEditor();
    void closeFavoritesEditor();
    CustomKeyboard* keyboard() const { return keyboard_; }
    // Keys reach the controller and the page only while this is true: hotkeys on and no sheet
    // or dialog open.
    bool acceptsKeys() const;

    // The on-screen keyboard's key ("\b" backspace, "\n" enter).
    void onScreenKey(const QString& key);

    // Flow entry points the menu and the cart use.
    QCoro::Task<void> pay(payment::PaymentSelection selected);
    QCoro::Task<void> startReturn();
    QCoro::Task<void> openParked();
    QCoro::Task<void> park();
    QCoro::Task<void> registerCustomer(QString firstName);
    QCoro::Task<void> openLineSheet(int lineIndex, SaleOrderItemEntity line, QString chequeId, SaleType saleType);

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The three events that open the screen: its cheque, the cash box's payment types, the favourites.
    void start();
    void render(const GrocceryState& s);
    void listen(const GrocceryState& s);
    // The cheques' orders are open on this screen (open_orders).
    void holdOpenCheques(const GrocceryState& s);
    void onHardwareKey(int key, const QString& text, Qt::KeyboardModifiers modifiers);
    // A scanner's code, read by the sale page's scanner listener wherever the focus is: added as
    // the search's Enter adds a typed code.
    Q_INVOKABLE void scan(const QString& code);
    void onScaleState(const WeightScaleState& s);
    void readScale(WeightScaleReadTarget target);
    void flashError(const QString& key, int width = 420);
    void flashText(const QString& text, bool error, int width = 420);
    void focusSearch();
    void updateKeyboard();
    void selectClient(const CustomerEntity& customer);
    void tapProduct(const SaleProductEntity& product);
    QCoro::Task<void> tapItem(SaleProductEntity product);
    void applyChequeDiscount(DiscountType type, double value);
    GroceryChequeEntity activeCheque() const;
    sale::SaleState saleState() const;
    void followSaleSession();

    QCoro::Task<void> onPendingMarking(GroceryPendingMarkingEntity pending);
    QCoro::Task<void> onProductCardOpen();
    QCoro::Task<void> onDeletePopUp();
    QCoro::Task<void> unknownBarcode(QString barcode);
    QCoro::Task<void> chooseDuplicate(QList<SaleProductEntity> products, bool wholesale);
    QCoro::Task<void> editMarkings(int lineIndex, SaleOrderItemEntity line, QString chequeId);
    QCoro::Task<void> clearCheque();
    void changeCashBox();
    void closeCashBox();
    // Sheets and dialogs count as open while one of these runs.
    struct ModalScope;

    GroceryModuleServices services_;
    bloc::Owned<GrocceryBloc> bloc_;
    bloc::Owned<BookmarkEditBloc> bookmarkEdit_;
    Subscription stateSub_;
    Subscription scaleSub_;
    QMetaObject::Connection keySub_;
    Listeners<int> keyListeners_;
    bool markingDialogOpen_ = false;
    bool restartWhenShown_ = false;
    int modals_ = 0;
    std::function<void(const QString&)> notesKeyHandler_;

    // The working surface and the loader shown in its place while the cart status is in progress.
    QStackedLayout* body_ = nullptr;
    QWidget* surface_ = nullptr;
    QWidget* loader_ = nullptr;
    QStackedWidget* left_ = nullptr;
    CustomKeyboard* keyboard_ = nullptr;
    GrocceryProductsPart* products_ = nullptr;
    GroceryClientSection* client_ = nullptr;
    GroceryTotalDiscountSection* discount_ = nullptr;
    GroceryActionMenuPage* menu_ = nullptr;
    GrocerySaleNotesPage* notes_ = nullptr;
    EditBookmarksScreen* editor_ = nullptr;
    QStackedWidget* right_ = nullptr;
    GroceryCartPart* cart_ = nullptr;
    SearchBookmarkProductsPage* favoritesSearch_ = nullptr;
};

// The module for the sale page, or none when the session lacks what the controller needs.
QWidget* createGrocerySaleModule(GroceryModuleServices services);

}  // namespace tovix::grocery
