#include "features/shared/gcc_workarounds.h"

#include "features/new_sale/sale_bloc_fakes.h"

#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/database_sqlite/daos/hydrated_state_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/localization/translator.h"
#include "core/database_sqlite/sqlite_hydrated_storage.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/keyboard/keyboard_key.h"
#include "features/catalog/presentation/widgets/product_image_container.h"
#include "features/catalog/presentation/widgets/product_image_preview.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/keyboard/custom_keyboard.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/switches/switches.h"
#include "call_gate.h"
#include "drag_drop.h"
#include "fake_http_server.h"
#include "fake_scale_weight_repository.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "features/app_settings/app_settings_repository.h"
#include "features/grocery_sale/data/company_bookmark_repository_impl.h"
#include "features/grocery_sale/data/grocery_repository_impl.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/presentation/page/grocery_customer_card.h"
#include "features/grocery_sale/presentation/page/grocery_favorites_editor.h"
#include "features/grocery_sale/presentation/page/grocery_item_sheet.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sale/data/repositories/sale_repository_impl.h"
#include "features/sale/sale_store_fixture.h"
#include "core/network/http/http_client.h"
#include "features/sync_engine/demo_server_client.h"
#include "server/demo_server.h"
#include "support/shipped_texts.h"
#include "support/ui_settle.h"
#include "tovix_client/bookmarks/bookmarks_api_client.h"
#include "tovix_client/shared/isolate_compute.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

namespace tovix::grocery {
namespace {

using namespace std::chrono_literals;
using sale::test::FakeDiscountLimits;
using sale::test::FakeReference;
using sale::test::kShop;
using tovix::test::runTask;
using tovix::test::waitUntil;

// Answers both look-ups with an empty list at once, so the bloc has something to await. Paying is
// checked through the pay callback, which needs no payment types.
class ScreenPaymentTypes : public payment::CompanyPaymentTypesRepository {
public:
    QCoro::Task<QList<PaymentTypeEntity>> getCompanyPaymentTypes(std::optional<QString>) override { co_return QList<PaymentTypeEntity>{}; }
    QCoro::Task<QList<PaymentTypeEntity>> getAllCompanyPaymentTypes() override { co_return QList<PaymentTypeEntity>{}; }
};

// A missing right is a missing entry: without the discount the map stays empty and does not hold
// an inactive entry. open() builds this map twice from the same flag, for the session and for the
// later push, so the two agree.
PermissionMap screenPermissions(bool manualDiscount) {
    PermissionMap out;
    if (!manualDiscount) return out;
    PermissionEntity p;
    p.slug = QStringLiteral("manual-discount");
    p.isActive = true;
    out.insert(*p.slug, p);
    return out;
}

// The real sale store, whose order look-ups and new orders wait until the test lets them go (or
// fail), as on a till whose disk is busy.
class HeldSaleStore : public sale::SaleRepositoryImpl {
public:
    // The gate is closed in the constructor, so even a look-up the bloc makes while the screen is
    // being built has to wait. A test keeps its own pointer to the store in order to open the gate
    // later.
    explicit HeldSaleStore(std::shared_ptr<sale::SaleDbClient> db) : SaleRepositoryImpl(std::move(db)) { gate.close(); }
    QCoro::Task<bool> orderExists(QString orderId) override {
        co_await gate.pass();
        // The failure is decided after the gate, so it arrives as late as a slow answer would. The
        // flag can therefore still be set while calls are waiting.
        if (failLookups) throw std::runtime_error("the orders table is locked");
        co_return co_await SaleRepositoryImpl::orderExists(orderId);
    }
    QCoro::Task<sale::SaleOrderEntity> createOrder(QString cashboxId, QString historyId, QString shopId) override {
        // New orders wait at the same gate. This is what holds back a screen that restored nothing
        // and has to make its first cheque.
        co_await gate.pass();
        co_return co_await SaleRepositoryImpl::createOrder(cashboxId, historyId, shopId);
    }
    tovix::test::Gate gate;
    bool failLookups = false;
};

// One tea of a sold order, as a return takes it back.
OrderItemEntity oneTeaSold() {
    OrderItemEntity item;
    // The id stands on the line and again in its product. A test that turns this tea into
    // something else has to change both, as the badge test does for p2.
    item.productId = QStringLiteral("p1");
    item.measurementValue = 1;
    item.price = 1000;
    item.totalPrice = 1000;
    ProductEntity product;
    product.id = QStringLiteral("p1");
    item.product = product;
    return item;
}

// Dialogs lie in overlays inside the window.
template <class T>
T* openDialog() {
    // Looks through the widgets of the whole application, since a sheet need not be a child of the
    // module. Hidden ones are skipped, so a closed sheet that still waits for its deletion is not
    // found. Without a match it gives null, which is why callers poll it inside waitUntil.
    for (auto* w : QApplication::allWidgets()) {
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

// The grocery screen over the real sale store, catalogue and persisted-state table on a
// database file, driven with real key and mouse events offscreen.
// ANNA (c1) and Ivan (c2) in the customer table.
void putCustomers(TovixSqliteDatabase& db);

// The shared catalogue is Tea, p1, at 1000 with 10 in stock, and Rice, p2, at 500 with 20; scan()
// types their barcodes. `sales`, `bookmarks`, `listenConnectivity`, `financesEnabled` and
// `appSettings` are read while the services and the bloc are built, so a test sets them before
// open().
class GrocerySaleModuleTest : public sale::test::SaleStoreTest {
protected:
    void SetUp() override {
        SaleStoreTest::SetUp();
        setSetting(QStringLiteral("historyId"), QStringLiteral("h1"));
        auto tea = stocked(QStringLiteral("p1"), 1000, 10);
        tea.product.name = QStringLiteral("Tea");
        tea.product.barcode = QStringLiteral("4600001");
        putProduct(tea);
        auto rice = stocked(QStringLiteral("p2"), 500, 20);
        rice.product.name = QStringLiteral("Rice");
        rice.product.barcode = QStringLiteral("4600002");
        putProduct(rice);
        // The persisted state is kept in the same database as the sales and is installed globally.
        // That lets a test drop the module, call open() again and get its cheques back, as after a
        // restart.
        stateDao = std::make_unique<HydratedStateDao>(*db);
        hydrated = runTask(SqliteHydratedStorage::build(*stateDao));
        bloc::HydratedStorage::install(hydrated);
        reference = std::make_shared<FakeReference>();
    }
    // The order matters. The key feed comes off while its module still exists, and the module goes
    // before `appSettings`, which it was given as a bare pointer. The persisted storage is
    // uninstalled before it is freed, and the base class goes last because the DAO refers to its
    // database.
    void TearDown() override {
        new_sale::SaleScreenFocus::instance().removeKeyFeed();
        module.reset();
        appSettings.reset();
        bookmarks.reset();
        server.reset();
        bloc::HydratedStorage::install(nullptr);
        hydrated.reset();
        stateDao.reset();
        SaleStoreTest::TearDown();
    }

    // `settled`: waits until the screen shows a cheque.
    void open(bool manualDiscount = true, std::function<void(GroceryModuleServices&)> tailor = {}, bool settled = true) {
        GroceryModuleServices services;
        services.storage = storage;
        // Paying ends here: the request is stored and nothing is sold. A test completes a payment
        // by calling the request's onFinished itself, so until then the cheque stays open.
        services.callbacks.pay = [this](new_sale::SalePayRequest r) -> QCoro::Task<void> {
            payments.push_back(std::move(r));
            co_return;
        };
        services.callbacks.print = [this](QString orderId, bool) -> QCoro::Task<void> {
            printed << orderId;
            co_return;
        };
        // The marking-code sheet answers with the next prepared list of codes.
        services.callbacks.panels.scanMarkingCodes = [this](QWidget*, QStringList known, SaleProductEntity, bool editMode, QStringList taken)
            -> QCoro::Task<std::optional<QStringList>> {
            // The call is recorded before an answer is looked for, so a test sees how the sheet
            // was asked even if it prepared no codes. An empty queue answers nullopt, which is no
            // answer, as opposed to an empty list of codes.
            markingCalls.push_back({known, editMode});
            markingTaken.push_back(taken);
            if (markingAnswers.empty()) co_return std::nullopt;
            auto next = markingAnswers.front();
            markingAnswers.erase(markingAnswers.begin());
            co_return next;
        };
        services.callbacks.changeCashBox = [this](std::function<void()>) { ++cashBoxChanges; };
        services.appSettings = appSettings.get();
        // The session passed in by the module is ignored and a fixed one is built. Cashier, cash
        // box and shop are therefore the same for each screen, and just the discount right and the
        // finances flag vary. The key stream is handed on, as the bloc listens to it.
        services.createBloc = [this, manualDiscount](GrocerySession, GroceryModuleServices::KeyStream keys) {
            GrocceryBlocDeps deps;
            // A store set by the test takes the place of the real one, which is how HeldSaleStore
            // gets between the bloc and the orders. The look-up and search repositories stay real
            // in both cases.
            deps.sales = sales ? sales : std::make_shared<sale::SaleRepositoryImpl>(client);
            deps.lookup = std::make_shared<sale::SaleLookupRepositoryImpl>(db, storage, client);
            deps.reference = reference;
            deps.discountLimits = std::make_shared<FakeDiscountLimits>();
            deps.search = std::make_shared<sale::SaleSearchRepositoryImpl>(db, storage);
            deps.grocery = std::make_shared<GroceryRepositoryImpl>(std::make_shared<GroceryDataSource>(db), storage);
            deps.paymentTypes = std::make_shared<ScreenPaymentTypes>();
            deps.storage = storage;
            deps.bookmarks = bookmarks;
            deps.listenKeys = std::move(keys);
            deps.listenConnectivity = listenConnectivity;
            GrocerySession s;
            UserEntity u;
            u.id = sale::test::kCashier;
            u.currentCashboxId = QStringLiteral("cb1");
            u.currentShopId = kShop;
            s.user = u;
            s.shop.id = kShop;
            s.permissions = screenPermissions(manualDiscount);
            s.financesEnabled = financesEnabled;
            return std::make_unique<GrocceryBloc>(std::move(deps), std::move(s));
        };
        // Runs after the defaults are in place and before the services are moved away, so a test
        // can replace one callback and keep the rest.
        if (tailor) tailor(services);
        module = std::make_unique<GrocerySaleModule>(std::move(services));
        module->resize(1440, 860);
        module->show();
        // The feed is one shared instance, so each new module has to be installed in it. Keys
        // given to its post() reach the screen this way without going through a focused widget.
        new_sale::SaleScreenFocus::instance().installKeyFeed(module.get());
        // A failed ASSERT leaves just this helper, not the test that called it. Where that
        // matters, the caller checks HasFailure() or wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(module.get()));
        // With the store's gate closed the wait for a cheque could run out, so the loader's test
        // stops here and gets control while the cheques are still unsettled. The push of the
        // rights below is left out then as well.
        if (!settled) return;
        ASSERT_TRUE(waitUntil([&] { return !state().cheques.isEmpty(); }));
        // The callback is empty unless something listens to the rights. Calling it delivers them a
        // second time, the way reference data does, with the same content as the session.
        if (reference->permissions) reference->permissions(screenPermissions(manualDiscount));
    }

    const GrocceryState& state() const { return module->bloc()->state(); }
    // Takes the active cheque without checking that there is one. After a settled open() there is;
    // before that, look at state().cheques first.
    const GroceryChequeEntity& active() const { return *state().activeCheque(); }
    // A product without a line and a line without a quantity both give 0. The first matching line
    // decides, and the goods taken back by a return are not counted, as they are held in
    // returnItems.
    double quantityOf(const QString& id) const {
        for (const auto& l : active().items) {
            if (productIdOf(l) == id) return l.measurementValue ? double(*l.measurementValue) : 0.0;
        }
        return 0;
    }
    // A scanner's burst: each key and then Enter goes to whatever has the focus at that moment.
    void scan(const QString& code) {
        // The focus is asked for again at each character, because a key may move it: a digit typed
        // elsewhere on the screen can bring the search field the focus, and the rest has to follow
        // it there. Codes must be Latin-1, as toLatin1 turns other characters into 0.
        const auto target = [this]() -> QWidget* { return QApplication::focusWidget() ? QApplication::focusWidget() : module.get(); };
        for (const QChar c : code) QTest::keyClick(target(), c.toLatin1());
        QTest::keyClick(target(), Qt::Key_Return);
    }
    QAbstractButton* button(const QString& name) const { return module->findChild<QAbstractButton*>(name); }
    // The screen opened with a return from its menu of a paid sale to ANNA that sold `items`.
    void openReturnOfAnnasSale(QList<OrderItemEntity> items, std::optional<new_sale::ReturnChoice>& choice) {
        // Customer, paid order and panel answer belong together: the order is stored as "sold"
        // with two teas, and the choice names the same id and the customer c1. What is taken back
        // is `items`, which may be fewer than were sold.
        putCustomers(*db);
        auto stored = openOrder(QStringLiteral("sold"), {line(QStringLiteral("sold-l"), QStringLiteral("p1"), 1000, 2)});
        stored.isPaid = true;
        write(stored);
        OrderEntity o;
        o.id = QStringLiteral("sold");
        o.orderType = QStringLiteral("SALE");
        OrderDetailEntity detail;
        detail.customerId = QStringLiteral("c1");
        o.orderDetail = detail;
        choice = new_sale::ReturnChoice{o, std::move(items)};
        open(true, [&choice](GroceryModuleServices& services) {
            services.callbacks.panels.openReturnExchange = [&choice](QWidget*, std::optional<QString>) -> QCoro::Task<std::optional<new_sale::ReturnChoice>> {
                // Hands the choice out once and leaves nullopt behind, so opening the panel again
                // starts no second return. The caller owns `choice` because this callback outlives
                // the helper that installs it.
                auto next = std::exchange(choice, std::nullopt);
                co_return next;
            };
        });
        // The menu page has to be open before its button can be clicked. Nothing is awaited here,
        // so the caller waits for the return cheque.
        QTest::mouseClick(button(QStringLiteral("grocery_action_menu_button")), Qt::LeftButton);
        QTest::mouseClick(module->actionMenuPage()->button(QStringLiteral("groceryMenuReturns")), Qt::LeftButton);
    }

    std::unique_ptr<HydratedStateDao> stateDao;
    std::shared_ptr<SqliteHydratedStorage> hydrated;
    std::shared_ptr<FakeReference> reference;
    std::unique_ptr<GrocerySaleModule> module;
    // Filled by the pay callback in the order of the clicks. Tests that pay more than once clear
    // it in between, so that a wait for a request cannot be met by an old one.
    std::vector<new_sale::SalePayRequest> payments;
    QStringList printed;
    std::unique_ptr<demo::DemoServer> server;
    // The sale store the controller is given; none: the real one over the fixture's database.
    std::shared_ptr<sale::SaleRepository> sales;
    std::shared_ptr<CompanyBookmarkRepository> bookmarks;
    // The server reached again (or lost), as the program's watch tells the screen.
    std::function<Subscription(std::function<void(bool)>)> listenConnectivity;
    bool financesEnabled = false;
    std::unique_ptr<app_settings::AppSettingsCubit> appSettings;
    std::vector<std::pair<QStringList, bool>> markingCalls;  // the codes it was opened with, edit mode
    std::vector<QStringList> markingTaken;                   // the other lines' codes it was given
    std::vector<QStringList> markingAnswers;
    int cashBoxChanges = 0;
};

TEST_F(GrocerySaleModuleTest, ScannerBurstsFillTheCartAndEnterOnAnEmptySearchOpensTheSelectedLine) {
    open();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    EXPECT_TRUE(module->searchField()->text().isEmpty()) << "the burst's code leaves the field";
    // Two bursts with no wait between them: the second begins while the first may still be looked
    // up, and neither may get lost or run into the other.
    scan(QStringLiteral("4600002"));
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 2 && quantityOf(QStringLiteral("p2")) == 1; }));
    // The cart's model follows the state in a step of its own, so it gets its own wait. The title
    // counts units and not rows: two teas and one rice are 3 in 2 rows.
    ASSERT_TRUE(waitUntil([&] { return module->cart()->model()->rowCount() == 2; }));
    EXPECT_EQ(module->cart()->title()->text(), Translator::instance().tr(QStringLiteral("GROCERY_CART_TITLE"), {}, {{QStringLiteral("count"), QStringLiteral("3")}}));

    // Enter with nothing typed opens the line sheet of the selected line; its keys set the quantity.
    QTest::keyClick(module->searchField(), Qt::Key_Return);
    GroceryCartItemActionSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openDialog<GroceryCartItemActionSheet>()) != nullptr; }));
    // Row and product are noted before any key goes to the sheet. The checks after Apply then
    // speak of the line the sheet was opened for, even if the selection were to move.
    const int selected = state().selectedItemIndex;
    const QString product = productIdOf(active().items[selected]);
    // The cart's arrow keys do nothing while the sheet is open.
    new_sale::SaleScreenFocus::instance().post(Qt::Key_Down);
    // Whether the line shows 1 or 2, Backspace brings it to 0 and the 4 replaces that. The
    // expected figure so does not depend on which line was selected.
    QTest::keyClick(sheet, Qt::Key_Backspace);
    QTest::keyClick(sheet, Qt::Key_4);
    EXPECT_EQ(sheet->input().state().countText, QStringLiteral("4"));
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return quantityOf(product) == 4; }));
    EXPECT_EQ(state().selectedItemIndex, selected) << "Down under the sheet did not move the selection";

    // The sheet is an overlay of the grocery window, centred on its own card over the dimmed
    // screen; a tap beside it leaves the line as it was, and Apply gives the keys back to the search.
    QTest::keyClick(module->searchField(), Qt::Key_Return);
    // A QPointer becomes null once the sheet is deleted, and that is how the test sees it close. A
    // plain pointer would be left dangling.
    QPointer<GroceryCartItemActionSheet> again;
    ASSERT_TRUE(waitUntil([&] { return (again = openDialog<GroceryCartItemActionSheet>()) != nullptr; }));
    ModalRoute* route = ModalRoute::of(again);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->window(), module->window());
    EXPECT_EQ(route->barrierColor(), ModalRoute::kDialogBarrier);
    // Both rectangles are compared in the route's coordinates. One pixel of difference is allowed,
    // as halving an odd remainder cannot be exact.
    const QRect placed(again->mapTo(route, QPoint(0, 0)), again->size());
    EXPECT_LE((placed.center() - route->rect().center()).manhattanLength(), 1) << "centred";
    EXPECT_EQ(again->width(), 880);
    // A 7 is keyed and left unapplied, so that the tap outside has something to discard. If it
    // were applied after all, the quantity would be 7 and not 4.
    QTest::keyClick(again, Qt::Key_Backspace);
    QTest::keyClick(again, Qt::Key_7);
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(waitUntil([&] { return again.isNull(); }));
    // Gives a late change the time to arrive. Waiting for the quantity to be 4 would succeed at
    // once, as it is 4 already, and show nothing.
    tovix::test::pumpEvents(std::chrono::milliseconds(30));
    EXPECT_EQ(quantityOf(product), 4) << "nothing applied";
    module->searchField()->setFocus();
    QTest::keyClick(module->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return (again = openDialog<GroceryCartItemActionSheet>()) != nullptr; }));
    QTest::mouseClick(again->findChild<QWidget*>(QStringLiteral("grocery_apply_button")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return again.isNull(); }));
    EXPECT_TRUE(waitUntil([&] { return module->window()->focusWidget() == module->searchField(); })) << "the keys are back at the search";
}

// After a payment the window may be left without the activation (no window manager hands it
// back): the search field is its window's focus, so the keys go to it, while it does not report
// the focus. Each key of the scan is still typed once, by the one that receives it.
TEST_F(GrocerySaleModuleTest, AScanIntoAWindowThatIsNotActiveArrivesOnce) {
    open();
    // A second window takes the activation. Qt reports hasFocus() for widgets of the active
    // window, but a window that is not active still remembers its own focus widget, and that is
    // where the keys are sent.
    QWidget elsewhere;
    elsewhere.resize(200, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &elsewhere; }));
    module->searchField()->clearFocus();
    // Keys go where the window system sends them: the module window's own focus.
    const auto windowFocus = [this]() -> QWidget* { return module->focusWidget() ? module->focusWidget() : module.get(); };
    // The receiver is looked up for each key: the first may go to the module itself, and once the
    // field is its window's focus the rest go there. A digit handled by both would stand twice in
    // the text checked next.
    for (const QChar c : QStringLiteral("4600001")) QTest::keyClick(windowFocus(), c.toLatin1());
    EXPECT_EQ(module->searchField()->text(), QStringLiteral("4600001"));
    EXPECT_FALSE(module->searchField()->hasFocus()) << "the case the key's receiver decides";
    QTest::keyClick(windowFocus(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    EXPECT_TRUE(module->searchField()->text().isEmpty());
}

TEST_F(GrocerySaleModuleTest, TheLineSheetKeysADiscountWithinItsLimitAndAFreePriceIsRefusedWithoutTheRight) {
    open();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    module->cart()->list()->setFocus();
    // The centre of the row comes from the view in viewport coordinates, so the click has to go to
    // the viewport and not to the list around it.
    QTest::mouseClick(module->cart()->list()->viewport(), Qt::LeftButton, {}, module->cart()->list()->visualRect(module->cart()->model()->index(0)).center());
    GroceryCartItemActionSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openDialog<GroceryCartItemActionSheet>()) != nullptr; }));
    ASSERT_EQ(sheet->tabCount(), 2) << "quantity and discount; tea has no free price";
    QTest::keyClick(sheet, Qt::Key_Right);
    EXPECT_EQ(sheet->input().state().activeTab, InputFieldTab::discount);
    // The figure grows from 1 to 15 to 150, and the third key is the one that is cut.
    for (auto k : {Qt::Key_1, Qt::Key_5, Qt::Key_0}) QTest::keyClick(sheet, k);
    EXPECT_EQ(sheet->input().state().discountText, QStringLiteral("100")) << "150 % is clamped";
    EXPECT_TRUE(sheet->input().state().showError);
    // Three Backspaces take off the three characters of "100". The 20 % keyed afterwards brings
    // the tea from 1000 to 800.
    QTest::keyClick(sheet, Qt::Key_Backspace);
    QTest::keyClick(sheet, Qt::Key_Backspace);
    QTest::keyClick(sheet, Qt::Key_Backspace);
    QTest::keyClick(sheet, Qt::Key_2);
    QTest::keyClick(sheet, Qt::Key_0);
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        // A line may have no discount at all, so the value is tested before it is read; until the
        // bloc has handled the applied sheet there may be nothing to read.
        const auto& l = active().items.front();
        return l.discountPercent && double(*l.discountPercent) == 20;
    }));
    EXPECT_DOUBLE_EQ(double(*active().items.front().totalPrice), 800);
}

// Typed into the line sheet's quantity, a figure is grouped as it grows and the caret stays
// after the digit just keyed; the unit is drawn after the number but is no part of its text, so
// a click on it or a selection of all keeps to the number.
TEST_F(GrocerySaleModuleTest, TheLineSheetsQuantityKeepsTheCaretAtItsDigitAndTheUnitOutOfTheText) {
    // The large stock keeps figures such as 129 345 under the limit. With the tea's stock of 10,
    // the second digit would already be cut.
    auto sugar = stocked(QStringLiteral("p9"), 2500, 1000000);
    sugar.product.name = QStringLiteral("Sugar");
    sugar.product.barcode = QStringLiteral("4600009");
    putProduct(sugar);
    open();
    scan(QStringLiteral("4600009"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p9")) == 1; }));
    QTest::keyClick(module->searchField(), Qt::Key_Return);
    GroceryCartItemActionSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openDialog<GroceryCartItemActionSheet>()) != nullptr; }));
    SuffixedLineEdit* field = sheet->quantityField();
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    ASSERT_FALSE(field->suffix().isEmpty());
    EXPECT_FALSE(field->text().contains(field->suffix()));
    EXPECT_GT(field->suffixRect().left(), field->fontMetrics().horizontalAdvance(field->text())) << "the unit follows the number";

    QTest::mouseClick(field, Qt::LeftButton, {}, field->suffixRect().center());
    EXPECT_EQ(field->cursorPosition(), 1) << "a click on the unit puts the caret after the number";
    // The caret stands behind the 1, so the digits make 12345 and the field writes "12 345".
    // Position 6 counts the grouping space.
    QTest::keyClicks(field, QStringLiteral("2345"));
    EXPECT_EQ(field->text(), QStringLiteral("12 345"));
    EXPECT_EQ(field->cursorPosition(), 6);
    // The field groups its own text at once while the bloc holds the plain digits. Its state comes
    // back a moment later, and writing that into the field must not throw the caret about.
    ASSERT_TRUE(waitUntil([&] { return sheet->input().state().countText == QStringLiteral("12345"); }));
    EXPECT_EQ(field->cursorPosition(), 6) << "the controller's answer leaves the caret alone";

    field->setCursorPosition(2);  // after "12"
    // A 9 keyed after "12" makes 129345, which is regrouped as "129 345". The caret goes from 2 to
    // 3 and so stays right behind the 9, although the space has moved.
    QTest::keyClick(field, Qt::Key_9);
    EXPECT_EQ(field->text(), QStringLiteral("129 345"));
    EXPECT_EQ(field->cursorPosition(), 3);
    field->setCursorPosition(4);  // after the group's space
    // Taking off just the space would change nothing, since regrouping puts it back. The digit in
    // front of it goes instead: 129 345 without its 9 is 12 345, with the caret at 2.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("12 345")) << "Backspace over the space takes the digit before it";
    EXPECT_EQ(field->cursorPosition(), 2);
    // Select-all takes the number and leaves out the unit, which is painted beside the text and is
    // not part of it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("12 345"));

    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p9")) == 12345; }));
}

// A free price typed into its field is grouped as it grows, takes the place of a discount keyed
// before it and is what the line is sold at.
TEST_F(GrocerySaleModuleTest, AFreePriceTypedIntoItsFieldReplacesTheDiscountAndPricesTheLine) {
    auto melon = stocked(QStringLiteral("p8"), 2500, 10);
    melon.product.name = QStringLiteral("Melon");
    melon.product.barcode = QStringLiteral("4600008");
    // This flag on the product is what gives the sheet its third tab; the tea, which lacks it, has
    // two.
    melon.product.freePrice = true;
    putProduct(melon);
    open();
    scan(QStringLiteral("4600008"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p8")) == 1; }));
    QTest::keyClick(module->searchField(), Qt::Key_Return);
    GroceryCartItemActionSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openDialog<GroceryCartItemActionSheet>()) != nullptr; }));
    ASSERT_EQ(sheet->tabCount(), 3);
    // The first Right goes to the discount, the second to the free price. A discount of 5 is keyed
    // on the way, so that the free price has something to clear.
    QTest::keyClick(sheet, Qt::Key_Right);
    QTest::keyClick(sheet, Qt::Key_5);
    ASSERT_EQ(sheet->input().state().discountText, QStringLiteral("5"));
    QTest::keyClick(sheet, Qt::Key_Right);
    QLineEdit* field = sheet->freePriceField();
    ASSERT_TRUE(field && field->isVisible());
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("18005"));
    EXPECT_EQ(field->text(), QStringLiteral("18 005"));
    ASSERT_TRUE(waitUntil([&] { return sheet->input().state().freePriceText == QStringLiteral("18005"); }));
    EXPECT_TRUE(sheet->input().state().discountText.isEmpty()) << "the free price clears the discount";
    // 18005 loses its 5 and then a 0, which leaves 180. The grouping space goes with them, as
    // three digits need none.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("180"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const auto& l = active().items.front();
        return l.freePriceValue && double(*l.freePriceValue) == 180;
    }));
    // The free price is the price of one unit, and with a single melon the total is the same 180,
    // not the catalogue's 2500.
    EXPECT_DOUBLE_EQ(double(*active().items.front().totalPrice), 180);
}

TEST_F(GrocerySaleModuleTest, AChequeDiscountIsAppliedAndClearedAndNeedsTheRight) {
    open();
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) == 1; }));
    QTest::mouseClick(button(QStringLiteral("grocery_cheque_discount_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::chequeDiscount);
    // Digits typed anywhere reach the discount field.
    module->setFocus();
    // The 1 goes to the shared key feed while the module itself has the focus, so it gets to the
    // field by the screen's own routing. The 0 is sent to the field directly. "10" shows that both
    // ended up in one text, in order.
    new_sale::SaleScreenFocus::instance().post(Qt::Key_1, QStringLiteral("1"));
    QTest::keyClick(module->discountSection()->field(), Qt::Key_0);
    ASSERT_EQ(module->discountSection()->field()->text(), QStringLiteral("10"));
    QTest::keyClick(module->discountSection()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return active().discountType == DiscountType::percent && active().discountValue == 10; }));
    EXPECT_EQ(module->leftPage(), GrocerySaleModule::products);
    ASSERT_TRUE(waitUntil([&] { return module->findChild<QWidget*>(QStringLiteral("groceryDiscountCard"))->isVisible(); }));

    // Opened from the discount card, the page starts with the discount the cheque has, so the
    // cashier changes the present figure and does not begin from an empty field.
    QTest::mouseClick(module->findChild<QWidget*>(QStringLiteral("groceryDiscountCard")), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::chequeDiscount);
    EXPECT_EQ(module->discountSection()->field()->text(), QStringLiteral("10"));
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryChequeDiscountClear")), Qt::LeftButton);
    // Withdrawing sets the type to none. A percent type with a value of 0 would still count as a
    // discount having been chosen.
    ASSERT_TRUE(waitUntil([&] { return active().discountType == DiscountType::none; }));
    EXPECT_TRUE(module->discountSection()->field()->text().isEmpty());
}

// The point keyed on the main keys stays when the fraction's digits come from the on-screen
// keys ("12." and then 0 and 5 is 12.05 %, never 125 cut to 100), and each on-screen key on its
// own keeps the field's rules: digits only, one point.
TEST_F(GrocerySaleModuleTest, AChequeDiscountsFractionIsKeyedOnTheScreenKeysAfterThePoint) {
    open();
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) == 1; }));
    QTest::mouseClick(button(QStringLiteral("grocery_cheque_discount_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::chequeDiscount);
    ASSERT_TRUE(waitUntil([&] { return module->keyboard()->isVisible(); }));
    QLineEdit* field = module->discountSection()->field();
    QStringList seen;
    // Notes the field's text after each on-screen key and not just at the end. The step in between
    // is the telling one: "12.0" has to keep its point and its zero for the 5 to make 12.05.
    const auto screenKey = [&](const char* k) {
        QTest::mouseClick(module->keyboard()->key(QString::fromLatin1(k)), Qt::LeftButton);
        seen << field->text();
    };
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("12."));
    screenKey("0");
    screenKey("5");
    EXPECT_EQ(seen, (QStringList{"12.0", "12.05"}));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return active().discountType == DiscountType::percent && active().discountValue == 12.05; }));
}

// A digit of the numeric keypad, typed while no field has the keys, goes into none of the screen's
// fields; a digit of the main keys goes into the field of the page shown.
TEST_F(GrocerySaleModuleTest, AKeypadDigitTypedWithNoFieldFocusedGoesIntoNoField) {
    open();
    // Pairs a page with the field that receives main-key digits while that page shows.
    const std::pair<int, QLineEdit*> pages[] = {{GrocerySaleModule::products, module->searchField()},
                                                {GrocerySaleModule::client, module->clientSection()->field()},
                                                {GrocerySaleModule::chequeDiscount, module->discountSection()->field()}};
    for (const auto& [page, field] : pages) {
        SCOPED_TRACE(page);
        module->showLeftPage(page);
        ASSERT_TRUE(waitUntil([&] { return module->leftPage() == page; }));
        // The field is emptied and the module itself takes the focus, so no field has the keys.
        // What arrives in a field from here on was brought there by the screen.
        field->clear();
        module->setFocus();
        ASSERT_TRUE(waitUntil([&] { return module->hasFocus(); }));
        // The keypad digit goes first on purpose. A main-key digit may bring the field the focus,
        // and a keypad digit typed after that would land in it quite rightly.
        QTest::keyClick(module.get(), Qt::Key_7, Qt::KeypadModifier);
        EXPECT_TRUE(field->text().isEmpty()) << field->text().toStdString();
        EXPECT_TRUE(module->hasFocus()) << "the keypad's digit moved the keys into the field";
        QTest::keyClick(module.get(), Qt::Key_7);
        EXPECT_EQ(field->text(), QStringLiteral("7")) << "a digit of the main keys";
    }
}

// The line sheet opens with its figure marked: the first digit keyed replaces it (2 and then 5
// is 5, never 25), and a quantity beyond the stock becomes the stock with the message. A line
// whose cheque discount was withdrawn has none of its own: changing its quantity gives it no
// "0 %" badge and strikes no price on the line or the pay button.
TEST_F(GrocerySaleModuleTest, TheLineSheetsFirstDigitReplacesTheFigureAndAQuantityChangeAddsNoDiscount) {
    open();
    scan(QStringLiteral("4600001"));
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 2; }));
    // A cheque discount given and withdrawn again leaves the lines' units at "none".
    QTest::mouseClick(button(QStringLiteral("grocery_cheque_discount_button")), Qt::LeftButton);
    // The tea's line is given a cheque discount and loses it again. This differs from a line that
    // never had one, and it is the state in which the quantity is changed further down.
    QTest::keyClicks(module->discountSection()->field(), QStringLiteral("10"));
    QTest::keyClick(module->discountSection()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return active().discountType == DiscountType::percent; }));
    QTest::mouseClick(module->findChild<QWidget*>(QStringLiteral("groceryDiscountCard")), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryChequeDiscountClear")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return active().discountType == DiscountType::none; }));
    // The search field belongs to the products page, so that page is brought back before the field
    // is given the focus.
    module->showLeftPage(GrocerySaleModule::products);

    module->searchField()->setFocus();
    QTest::keyClick(module->searchField(), Qt::Key_Return);
    GroceryCartItemActionSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openDialog<GroceryCartItemActionSheet>()) != nullptr; }));
    // The mark may be set a moment after the sheet is found, so it is waited for. A digit sent too
    // early would be added to the 2 and not replace it.
    ASSERT_TRUE(waitUntil([&] { return sheet->quantityField()->selectedText() == QStringLiteral("2"); })) << "the figure is marked";
    QTest::keyClick(sheet, Qt::Key_5);
    EXPECT_EQ(sheet->input().state().countText, QStringLiteral("5"));
    EXPECT_FALSE(sheet->input().state().showError);
    // Just the first digit replaces the marked figure; this one is added to it. The 5 becomes 50,
    // is cut to 10, and Backspace leaves 1.
    QTest::keyClick(sheet, Qt::Key_0);
    EXPECT_EQ(sheet->input().state().countText, QStringLiteral("10")) << "50 is beyond the stock of 10";
    EXPECT_TRUE(sheet->input().state().showError);
    EXPECT_EQ(sheet->input().state().errorMessage,
              Translator::instance().tr(QStringLiteral("GROCERY_QUANTITY_EXCEEDS_STOCK"), {}, {{QStringLiteral("value"), QStringLiteral("10")}}));
    QTest::keyClick(sheet, Qt::Key_Backspace);
    EXPECT_EQ(sheet->input().state().countText, QStringLiteral("1"));
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    const auto& line = active().items.front();
    // The discount is read twice, once as the type shown for the line and once from the unit
    // stored on it. Both have to be none, since either could bring back a badge of 0 %.
    EXPECT_EQ(shownDiscountType(line), DiscountType::none) << line.discountUnit.value_or(QString()).toStdString();
    EXPECT_EQ(discountTypeOf(line.discountUnit), DiscountType::none) << "no discount of 0 % was given";
    EXPECT_FALSE(GrocceryHelper::hasDiscount(active())) << "the pay button strikes no price";
}

// Above 100 % the cheque's discount field becomes 100 and says so, once, with the words the line
// sheet and the sale screen use.
TEST_F(GrocerySaleModuleTest, AChequeDiscountAbove100PercentBecomes100WithTheMessage) {
    open();
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) == 1; }));
    QTest::mouseClick(button(QStringLiteral("grocery_cheque_discount_button")), Qt::LeftButton);
    auto* field = module->discountSection()->field();
    const QString message = tovix::tr(QStringLiteral("GROCERY_DISCOUNT_MAX_PERCENT"));
    // Counts the flash bars with this message wherever they are hosted. A plain "is one shown"
    // could not tell one bar from two, and the second is what the later check is about.
    const auto flashes = [&] {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets()) {
            auto* bar = qobject_cast<AppFlashBar*>(w);
            auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("flashMessage")) : nullptr;
            n += label && label->text() == message;
        }
        return n;
    };
    QTest::keyClicks(field, QStringLiteral("150"));
    EXPECT_EQ(field->text(), QStringLiteral("100"));
    EXPECT_EQ(flashes(), 1);
    // The 7 would make 1007 and is cut again, but without a new bar, as the figure has not been
    // under the limit in between.
    QTest::keyClicks(field, QStringLiteral("7"));
    EXPECT_EQ(field->text(), QStringLiteral("100"));
    EXPECT_EQ(flashes(), 1) << "once until the figure comes back under the limit";
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return active().discountType == DiscountType::percent && active().discountValue == 100; }));
}

// The keys that edit a typed search are the search's: Backspace takes a letter off and asks to
// remove no line of the cheque; with the search empty it asks, as the cart's key.
TEST_F(GrocerySaleModuleTest, BackspaceInATypedSearchTakesALetterOffAndRemovesNoLine) {
    open();
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) == 1; }));
    int asked = 0;
    // Adds up the states that carry the delete action, which is how the bloc asks for a removal.
    // The subscription is kept in a variable, so the count covers the typed search and the empty
    // one.
    const auto watching = module->bloc()->listen([&](const GrocceryState& s) { asked += s.action == GrocceryAction::deleteProduct; });
    auto* search = module->searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("ri"));
    QTest::keyClick(search, Qt::Key_Backspace);
    // Left changes a quantity when the cart has the keys. In a typed search it moves the caret,
    // and the rice has to stay at 1.
    QTest::keyClick(search, Qt::Key_Left);
    // Both checks below are about something that must not happen, so a late event gets 50 ms to
    // show itself first.
    tovix::test::pumpEvents(50ms);
    EXPECT_EQ(search->text(), QStringLiteral("r"));
    EXPECT_EQ(asked, 0) << "a letter taken off the search is no removal";
    EXPECT_EQ(quantityOf(QStringLiteral("p2")), 1) << "nor is the caret moved a quantity change";
    search->clear();
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_TRUE(waitUntil([&] { return asked == 1; })) << "from an empty search Backspace asks to remove the line";
}

// The weight the scale button reads is shown as the figure the first digit keyed replaces, as
// on opening: 1.25 kg and then 3 is 3 kg, never 1.253.
TEST_F(GrocerySaleModuleTest, TheFirstDigitAfterTheScaleButtonReplacesTheWeight) {
    open();
    // This line's product, p9, is built by hand and is not in the catalogue here, so no stock is
    // known for it. Allowing a negative balance keeps the stock limit from cutting the weight.
    runTask(storage->setAllowNegativeBalance(true));
    auto weights = std::make_shared<tovix::test::FakeScaleWeightRepository>();
    weights->push(1.25);
    WeightScaleCubit scale(weights);
    SaleOrderItemEntity line;
    line.productId = QStringLiteral("p9");
    line.measurementValue = Number(1);
    line.price = Number(1000);
    SaleProductEntity apples;
    apples.id = QStringLiteral("p9");
    apples.name = QStringLiteral("Apples");
    // The unit's precision of 0.001 makes this a weighed line, and for such a line the sheet
    // offers the scale button.
    apples.measurementUnit = sale::SaleMeasurementUnitEntity{QStringLiteral("кг"), QStringLiteral("0.001")};
    line.product = apples;
    GroceryCartItemActionSheet::Inputs inputs;
    inputs.line = line;
    inputs.bloc = module->bloc();
    inputs.storage = storage;
    inputs.scale = &scale;
    inputs.scaleReading = true;
    // The sheet holds the address of `scale` and is declared after it. Locals are destroyed in
    // reverse order, so the sheet goes first and is not left with a dangling pointer.
    GroceryCartItemActionSheet sheet(inputs, module.get());
    sheet.show();
    auto* weigh = sheet.findChild<QAbstractButton*>(QStringLiteral("groceryItemScale"));
    ASSERT_NE(weigh, nullptr) << "a weighed line offers the scale";
    QTest::mouseClick(weigh, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet.input().state().countText == QStringLiteral("1.25"); })) << sheet.input().state().countText.toStdString();
    QTest::keyClick(&sheet, Qt::Key_3);
    EXPECT_EQ(sheet.input().state().countText, QStringLiteral("3"));
}

TEST_F(GrocerySaleModuleTest, WithoutManualDiscountTheDiscountPageStaysClosed) {
    open(false);
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) == 1; }));
    // A page change shows in leftPage() right after the click, as the tests with the right rely
    // on. Reading it at once is therefore enough to see that nothing opened.
    QTest::mouseClick(button(QStringLiteral("grocery_cheque_discount_button")), Qt::LeftButton);
    EXPECT_EQ(module->leftPage(), GrocerySaleModule::products);
}

TEST_F(GrocerySaleModuleTest, ANoteTwoChequesAndThePaymentHandOver) {
    open();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    QTest::mouseClick(button(QStringLiteral("grocery_action_menu_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::actionMenu);
    QTest::mouseClick(module->actionMenuPage()->button(QStringLiteral("groceryMenuNote")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::notes);
    QTest::keyClicks(module->notesPage()->field(), QStringLiteral("call back"));
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryNoteSave")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return active().note == QStringLiteral("call back"); }));
    // Saving goes back to the menu the note was opened from and not to the products.
    EXPECT_EQ(module->leftPage(), GrocerySaleModule::actionMenu);

    const QString first = active().chequeId;
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryAddCheque")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state().cheques.size() == 2 && state().activeChequeIndex == 1; }));
    EXPECT_EQ(module->cart()->tabs()->count(), 2);
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) == 1; }));
    // Choosing a tab makes the cheque with the same index active, so tabs and cheques have to stay
    // in one order.
    module->cart()->tabs()->setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] { return state().activeChequeIndex == 0; }));
    EXPECT_EQ(active().chequeId, first);

    QTest::mouseClick(module->cart()->payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !payments.empty(); }));
    // A cheque and its order share one id, so the request can be matched to the tab it came from.
    // The total is the one tea at 1000; the rice in the other cheque must not be in it.
    EXPECT_EQ(payments.front().order.orderId, std::optional<QString>(first));
    EXPECT_DOUBLE_EQ(payments.front().totalPriceItems, 1000);
    // Reports the payment as done, in place of the payment screen. This is what closes the cheque;
    // the press on the pay button left it open. The cheque with the rice remains.
    payments.front().onFinished();
    ASSERT_TRUE(waitUntil([&] { return state().cheques.size() == 1; }));
    EXPECT_NE(active().chequeId, first) << "the paid cheque's tab is closed";
}

// Two returns from the menu in two tabs: each tab pays with the receipt and the loyalty share of
// the sale it returns, not those of the return opened last, and keeps them over a restart.
TEST_F(GrocerySaleModuleTest, EachReturnTabPaysWithItsOwnSoldReceiptAlsoAfterARestart) {
    std::vector<new_sale::ReturnChoice> choices;
    // Kept in a variable because the screen is opened twice with it. `choices` is captured by
    // reference and used up from the front, so after the restart the panel has nothing more to
    // offer.
    const auto tailor = [&](GroceryModuleServices& services) {
        services.callbacks.panels.openReturnExchange = [&](QWidget*, std::optional<QString>) -> QCoro::Task<std::optional<new_sale::ReturnChoice>> {
            if (choices.empty()) co_return std::nullopt;
            auto next = choices.front();
            choices.erase(choices.begin());
            co_return next;
        };
    };
    // Stores a paid order and builds the return choice that belongs to it. `seq` goes into the
    // receipt's number, sign, time and address, so two receipts differ in each of these and cannot
    // be taken for one another.
    const auto sold = [&](const QString& id, const QString& number, const QString& seq, double loyalty) {
        auto stored = openOrder(id, {line(id + QStringLiteral("-l"), QStringLiteral("p1"), 1000, 2)});
        stored.orderNumber = number;
        stored.isPaid = true;
        write(stored);
        OrderEntity o;
        o.id = id;
        o.orderNumber = number;
        o.orderType = QStringLiteral("SALE");
        EposInfoEntity receipt;
        receipt.terminalId = QStringLiteral("EP000001");
        receipt.receiptSeq = seq;
        receipt.fiscalSign = QStringLiteral("FS") + seq;
        receipt.dateTime = QStringLiteral("2026-03-01 09:0") + seq;
        receipt.qrCodeUrl = QStringLiteral("https://fiscal.invalid/") + seq;
        o.eposInfo = receipt;
        OrderDetailEntity detail;
        detail.loyaltyPayment = loyalty;
        o.orderDetail = detail;
        return new_sale::ReturnChoice{o, {oneTeaSold()}};
    };
    choices = {sold(QStringLiteral("sold-a"), QStringLiteral("1000000011"), QStringLiteral("6"), 200),
               sold(QStringLiteral("sold-b"), QStringLiteral("1000000012"), QStringLiteral("8"), 0)};
    // The receipts are copied before the panel takes the choices out of the list, as they are
    // compared again after the restart.
    const auto a = choices[0].order.eposInfo, b = choices[1].order.eposInfo;
    open(true, tailor);
    for (int k = 0; k < 2; ++k) {
        // The menu button is pressed just when the menu is not showing already, so the second
        // return starts from the menu whichever page the first one left open.
        if (module->leftPage() != GrocerySaleModule::actionMenu) QTest::mouseClick(button(QStringLiteral("grocery_action_menu_button")), Qt::LeftButton);
        QTest::mouseClick(module->actionMenuPage()->button(QStringLiteral("groceryMenuReturns")), Qt::LeftButton);
        // One choice is left after the first return and none after the second, hence 1 - k. The
        // tab is ready once it is a return and knows its receipt, and the next return is not
        // started before that.
        ASSERT_TRUE(waitUntil([&] { return int(choices.size()) == 1 - k && active().saleType == SaleType::returnSale && active().soldReceipt; }));
    }
    ASSERT_TRUE(waitUntil([&] { return state().cheques.size() == 2; }));
    {
        const auto& rows = module->cart()->model()->rows();
        // Searching from the end finds the last return row, as the closing dashed line belongs
        // below that one.
        const auto lastReturn = std::find_if(rows.rbegin(), rows.rend(), [](const CartRow& r) { return r.isReturn(); });
        ASSERT_NE(lastReturn, rows.rend());
        EXPECT_TRUE(lastReturn->separatorAfter) << "the dashed line closes the return lines";
    }
    // Switches to the tab, pays and gives back the request, or nullopt if one of the waits runs
    // out, which the caller's ASSERT then reports. The list is cleared between, so the other tab's
    // request cannot be picked up.
    const auto payTab = [&](int tab) -> std::optional<new_sale::SalePayRequest> {
        module->cart()->tabs()->setCurrentIndex(tab);
        if (!waitUntil([&] { return state().activeChequeIndex == tab; })) return std::nullopt;
        payments.clear();
        QTest::mouseClick(module->cart()->payButton(), Qt::LeftButton);
        if (!waitUntil([&] { return !payments.empty(); })) return std::nullopt;
        return payments.back();
    };
    // The first round checks the tabs as opened, the second after the module was thrown away and
    // built again over the kept state. A loyalty share of 200 in one tab and 0 in the other would
    // show at once if both used the return opened last.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as opened" : "after a restart");
        const auto first = payTab(0);
        ASSERT_TRUE(first && first->soldOrder);
        EXPECT_EQ(first->soldOrder->receipt, a);
        EXPECT_DOUBLE_EQ(first->soldOrder->loyaltyPayment, 200);
        const auto second = payTab(1);
        ASSERT_TRUE(second && second->soldOrder);
        EXPECT_EQ(second->soldOrder->receipt, b);
        EXPECT_DOUBLE_EQ(second->soldOrder->loyaltyPayment, 0);
        if (round == 1) break;
        // The program goes and starts again on its files: the cheques come back from the kept state.
        module.reset();
        open(true, tailor);
        ASSERT_TRUE(waitUntil([&] { return state().cheques.size() == 2; }));
    }
    // A plain sale's cheque names no sold order: the controller's last return is not its receipt.
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryAddCheque")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state().cheques.size() == 3 && state().activeChequeIndex == 2; }));
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) == 1; }));
    payments.clear();
    QTest::mouseClick(module->cart()->payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !payments.empty(); }));
    // A plain sale's request does carry the sold-order part, so it is the receipt inside it that
    // has to be missing, along with the parent payments.
    ASSERT_TRUE(payments.back().soldOrder);
    EXPECT_FALSE(payments.back().soldOrder->receipt);
    EXPECT_TRUE(payments.back().parentPayments.isEmpty());
}

// The park sheet starts with the cheque's note; a cheque whose order is deleted from the drafts
// closes, while another order's deletion leaves the cheques as they are.
TEST_F(GrocerySaleModuleTest, TheParkSheetKeepsTheNoteAndADeletedChequesOrderClosesIt) {
    QStringList parkNotes;
    QString toDelete;
    QStringList handedOpen;
    // The callbacks read and write these locals when the sheets open. Changing `toDelete` between
    // two clicks therefore changes what the next opening reports, without opening the screen
    // again.
    open(true, [&](GroceryModuleServices& services) {
        services.callbacks.openPostponeSheet = [&](QWidget*, QString note) -> QCoro::Task<std::optional<std::tuple<QString, QString, bool>>> {
            parkNotes << note;
            co_return std::nullopt;
        };
        services.callbacks.panels.openParkedOrders = [&](QWidget*, QString, sale::PermissionMap, QStringList open) -> QCoro::Task<new_sale::ParkedOutcome> {
            handedOpen = open;
            co_return new_sale::ParkedOutcome{std::nullopt, toDelete};
        };
    });
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    // The note goes straight to the bloc, as typing it is not the subject here. Cyrillic letters
    // and an emoji show that the park sheet gets the text unchanged.
    module->bloc()->add(SaveNoteEvent{QStringLiteral("Подарок 🎁 упаковать")});
    ASSERT_TRUE(waitUntil([&] { return active().note == QStringLiteral("Подарок 🎁 упаковать"); }));
    auto* menu = button(QStringLiteral("grocery_action_menu_button"));
    QTest::mouseClick(menu, Qt::LeftButton);
    QTest::mouseClick(module->actionMenuPage()->button(QStringLiteral("groceryMenuPostpone")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !parkNotes.isEmpty(); }));
    EXPECT_EQ(parkNotes, QStringList{QStringLiteral("Подарок 🎁 упаковать")});

    const QString first = active().chequeId;
    // The other order comes first. Deleting the cheque's own order replaces the cheque, and after
    // that there would be no `first` left to prove untouched.
    for (const QString& deleted : {QStringLiteral("another order"), first}) {
        toDelete = deleted;
        if (module->leftPage() != GrocerySaleModule::actionMenu) QTest::mouseClick(menu, Qt::LeftButton);
        ASSERT_EQ(module->leftPage(), GrocerySaleModule::actionMenu);
        // Emptied before each click, so that the wait below is met by this opening and not by the
        // one before.
        handedOpen.clear();
        QTest::mouseClick(module->actionMenuPage()->button(QStringLiteral("groceryMenuParked")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return handedOpen.contains(first); })) << "the sheet is told which cheques are open, to keep them";
        if (deleted == first) {
            ASSERT_TRUE(waitUntil([&] { return state().cheques.size() == 1 && active().chequeId != first; })) << "a new cheque in its place";
            EXPECT_TRUE(active().items.isEmpty());
        } else {
            // Nothing should happen in this case, so there is no change to wait for. The pause
            // gives a wrong closing the time to show.
            tovix::test::pumpEvents(100ms);
            EXPECT_EQ(active().chequeId, first) << "another order's deletion";
            EXPECT_EQ(quantityOf(QStringLiteral("p1")), 1);
        }
    }
}

// The favourites come from the store on the database file, drained to the demo server.
class GroceryFavoritesEditorTest : public GrocerySaleModuleTest {
protected:
    void SetUp() override {
        GrocerySaleModuleTest::SetUp();
        // The search page's products are priced for the current shop.
        setSetting(QStringLiteral("currentShopId"), kShop);
        api::setComputeHook(api::backgroundWorkerHook());
        demo::ServerOptions options;
        options.seed.products = 5;
        server = std::make_unique<demo::DemoServer>(options);
        ASSERT_TRUE(server->start());
        // Bookmarks the server may have been seeded with are dropped, so the lists and counts
        // below rest on the one favourite added here.
        server->store().bookmarks.clear();
        auto api = std::make_shared<api::bookmarks::BookmarksApiClientImpl>(::tovix::test::demoHttpClient(::tovix::test::demoAccessToken(*server)), server->baseUrl() + "/api",
                                                                            api::apiParseErrorLogger());
        auto repo = std::make_shared<CompanyBookmarkRepositoryImpl>(api, std::make_shared<BookmarkLocalDataSource>(db, storage), storage);
        // Tea is added before the repository is handed to the bloc, so a newly opened screen finds
        // one stored favourite. The server gets such a change with a later read and not with this
        // call.
        runTask(repo->addFavorite(QStringLiteral("p1"), std::nullopt, QStringLiteral("Tea")));
        bookmarks = repo;
    }
    // Reads the stored favourites, while workingIds() reads the editor's copy. Comparing the two
    // tells a change that is still being edited from one that was applied. Both keep the order, so
    // a moved tile shows up as well.
    QStringList favoriteIds() const {
        QStringList ids;
        for (const auto& f : state().favorites) ids << f.entityId;
        return ids;
    }
    QStringList workingIds() const {
        QStringList ids;
        for (const auto& f : module->bookmarkEdit()->state().favorites) ids << f.entityId;
        return ids;
    }
    // Delivers a drop to the middle of a cell without moving the mouse there. The payload lives on
    // the stack, so the grid must be done with it when this returns. Callers assert on the result,
    // so a refused drop stops the test.
    bool drop(BookmarkTileGrid* grid, int row, BookmarkDragData data) {
        BookmarkDragMime mime(std::move(data));
        return tovix::test::dropOnView(grid, tovix::test::rowCentre(grid, row), &mime);
    }
    void openEditor() {
        auto* grid = module->productsPart()->grid();
        // The grid is ready when it holds one row more than there are favourites. With the tea
        // alone that makes two rows, and the edit cell is row 1.
        ASSERT_TRUE(waitUntil([&] { return state().favoritesLoaded && module->productsPart()->model()->rowCount() == state().favorites.size() + 1; }));
        const int edit = module->productsPart()->model()->rowCount() - 1;
        ASSERT_EQ(module->productsPart()->model()->tile(edit).kind, ProductTile::edit) << "the grid ends with the edit cell";
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tovix::test::rowCentre(grid, edit));
        ASSERT_EQ(module->leftPage(), GrocerySaleModule::favoritesEditor);
        ASSERT_TRUE(module->bookmarksSearch()->isVisible()) << "the search page stands in for the cart";
        ASSERT_TRUE(waitUntil([&] { return module->bookmarkEdit()->state().isEditing; }));
    }
};

TEST_F(GroceryFavoritesEditorTest, TilesAreDroppedMovedAndRemovedAndOnlyApplyStoresThem) {
    open();
    // openEditor() uses ASSERTs, which leave just the helper. This wrapper ends the test too, so
    // it does not go on with an editor that never opened.
    ASSERT_NO_FATAL_FAILURE(openEditor());
    auto* editor = module->bookmarksEditor()->grid();
    EXPECT_EQ(editor->tiles()->rowCount(), 30) << "one favourite: thirty cells";
    // The F-key is the row plus one, for free cells as well as filled ones: row 0 has F1 and row
    // 11 has F12. The numbers run on past that.
    EXPECT_EQ(editor->tiles()->tile(0).hotKey, 1);
    EXPECT_EQ(editor->tiles()->tile(11).kind, ProductTile::placeholder);
    EXPECT_EQ(editor->tiles()->tile(11).hotKey, 12) << "a free cell shows its F-key";
    EXPECT_EQ(editor->tiles()->tile(12).hotKey, 13);

    // A search result dropped on a free cell goes to the end, whichever free cell it is.
    module->bookmarksSearch()->field()->setFocus();
    QTest::keyClicks(module->bookmarksSearch()->field(), QStringLiteral("Rice"));
    auto* results = module->bookmarksSearch()->results();
    ASSERT_TRUE(waitUntil([&] { return results->tiles()->rowCount() == 1; }))
        << state().searchItems.size() << " found for '" << state().searchedQuery.toStdString() << "', status " << int(state().searchStatus)
        << ", field '" << module->bookmarksSearch()->field()->text().toStdString() << "', notice " << module->bookmarksSearch()->notice()->text().toStdString();
    // The tile is copied, so the same product can be dropped again later whatever the result list
    // shows by then.
    const ProductTile rice = results->tiles()->tile(0);
    EXPECT_EQ(rice.badge, ProductTile::plusBadge);
    // The payload holds a product, a row and whether it comes from the search. A tile dragged
    // inside the editor has no product and is named by its row, as in the drops further down.
    ASSERT_TRUE(drop(editor, 7, {rice.item, 0, true}));
    ASSERT_TRUE(waitUntil([&] { return workingIds() == QStringList{QStringLiteral("p1"), QStringLiteral("p2")}; }));
    EXPECT_EQ(results->tiles()->tile(0).badge, ProductTile::noBadge) << "a favourite has no plus and ignores taps";
    // A tap on a product that is in the list already must not add it twice, so the count stays at
    // 2.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, tovix::test::rowCentre(results, 0));
    EXPECT_EQ(workingIds().size(), 2);

    // The first tile dragged onto itself stays; onto a free cell it goes last.
    ASSERT_TRUE(drop(editor, 0, {std::nullopt, 0, false}));
    EXPECT_EQ(workingIds(), (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));
    ASSERT_TRUE(drop(editor, 20, {std::nullopt, 0, false}));
    ASSERT_TRUE(waitUntil([&] { return workingIds() == QStringList{QStringLiteral("p2"), QStringLiteral("p1")}; }));
    // Dropped on an occupied tile, a search result takes its place and leaves its old one.
    ASSERT_TRUE(drop(editor, 1, {rice.item, 0, true}));
    ASSERT_TRUE(waitUntil([&] { return workingIds() == QStringList{QStringLiteral("p2")}; }));
    EXPECT_EQ(favoriteIds(), QStringList{QStringLiteral("p1")}) << "nothing is stored before apply";

    // Close discards; the next opening starts from the stored favourites again.
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryFavoritesEditorClose")), Qt::LeftButton);
    EXPECT_EQ(module->leftPage(), GrocerySaleModule::products);
    EXPECT_TRUE(module->cart()->isVisible());
    ASSERT_NO_FATAL_FAILURE(openEditor());
    // The rice, the move and the replacement made before Close are gone, and just the stored tea
    // is back.
    ASSERT_TRUE(waitUntil([&] { return workingIds() == QStringList{QStringLiteral("p1")}; }));

    // By keys: Delete removes the current tile; apply stores the list and shows the products.
    module->bookmarksSearch()->field()->setFocus();
    QTest::keyClicks(module->bookmarksSearch()->field(), QStringLiteral("Rice"));
    ASSERT_TRUE(waitUntil([&] { return results->tiles()->rowCount() == 1 && results->tiles()->tile(0).badge == ProductTile::plusBadge; }));
    results->setFocus();
    // The result is made current by hand, because Enter in the list acts on the current tile. It
    // adds the rice just as a tap would.
    results->setCurrentIndex(results->model()->index(0, 0));
    QTest::keyClick(results, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return workingIds().size() == 2; }));
    editor->setFocus();
    editor->setCurrentIndex(editor->model()->index(0, 0));
    // The tea is the current tile at row 0, so Delete leaves the rice alone in the list.
    QTest::keyClick(editor, Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return workingIds() == QStringList{QStringLiteral("p2")}; }));
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryFavoritesApply")), Qt::LeftButton);
    EXPECT_EQ(module->leftPage(), GrocerySaleModule::products);
    // Applying takes effect here first and on the server afterwards, so each has its own wait. Ten
    // seconds allow for the requests over HTTP.
    ASSERT_TRUE(waitUntil([&] { return favoriteIds() == QStringList{QStringLiteral("p2")}; }, 10s));
    EXPECT_FALSE(module->bookmarkEdit()->state().isEditing);
    ASSERT_TRUE(waitUntil([&] {
        const auto& held = server->store().bookmarks;
        return held.size() == 1 && held.front().value("entity_id", std::string()) == "p2";
    },
                          10s))
        << "the next read sends the change";
}

// A till that holds no favourites yet (a fresh download) meets an outage: the screen says that
// they could not be read and why, not that there are none, and shows them once the server serves.
TEST_F(GroceryFavoritesEditorTest, NoStoredFavouritesInAnOutageSaysWhyAndTheyComeWhenTheServerServes) {
    const ::tovix::test::ShippedTextsAndIcons texts;
    ASSERT_EQ(runTask(bookmarks->getFavorites(FavoritesSource::remote)).size(), 1) << "the server holds the favourite";
    // The read above put the server's favourite into the local table. It is emptied again for the
    // company, so the till holds none while the server still has one.
    runTask(CompanyBookmarkDao(*db).replaceForCompany(QStringLiteral("c1"), {}));
    // From now on reads of the bookmarks fail with a 503 whose text is "down". This is the reason
    // the notice has to show.
    server->faults().addFailure({QStringLiteral("/api/v2/company-bookmark*"), QStringLiteral("GET"), 503, 100, QStringLiteral("down")});
    // Shared: the screen ends its watch after this body, at tear-down.
    auto serving = std::make_shared<std::function<void(bool)>>();
    // Keeps the function the screen registers, so the test can report the connection itself.
    // Ending the subscription empties it again, and the shared pointer captured by value keeps it
    // alive until then.
    listenConnectivity = [serving](std::function<void(bool)> fn) {
        *serving = std::move(fn);
        return Subscription([serving] { *serving = nullptr; });
    };
    open();
    ASSERT_TRUE(waitUntil([&] { return !state().favoritesReadError.isEmpty(); }, 10s));
    auto* notice = module->productsPart()->notice();
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    // The notice holds HTML, so the expected title is escaped in the same way before it is
    // searched for.
    EXPECT_TRUE(notice->text().contains(tovix::tr(QStringLiteral("GROCERY_FAVORITES_READ_FAILED_TITLE")).toHtmlEscaped()))
        << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("down"))) << "the reason";
    EXPECT_FALSE(notice->text().contains(tovix::tr(QStringLiteral("GROCERY_FAVORITES_EMPTY_TITLE")).toHtmlEscaped()));

    server->faults().clear();
    // The test first makes sure that the screen did register, as calling an empty std::function
    // would throw. Clearing the faults alone tells the screen nothing; the call that follows
    // reports the server as reached.
    ASSERT_TRUE(*serving);
    (*serving)(true);
    ASSERT_TRUE(waitUntil([&] { return favoriteIds() == QStringList{QStringLiteral("p1")}; }, 10s));
    EXPECT_TRUE(state().favoritesReadError.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
}

// The pages that lie over the products (the favourites editor, the action menu, the customer,
// the discount, the note) keep the cart's keys: arrows, Ctrl+arrows, Delete and the favourites'
// F-keys change nothing in the cart behind; back on the products they work again.
TEST_F(GroceryFavoritesEditorTest, PagesOverTheProductsKeepTheCartsKeys) {
    open();
    // The rice in the cart gives the arrows a line to change, and the wait for the favourites
    // gives F1 something to add. Without them the keys could do nothing anyway, and the pages
    // would prove nothing.
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return state().favoritesLoaded && !state().favorites.isEmpty(); }));
    // The lambda's return type drops the reference, so this gives a copy. `before` then stays as
    // it was while the bloc's state moves on.
    const auto cart = [&] { return active().items; };
    // The key goes to whatever has the focus, as a real one would. The short pause lets a key that
    // was wrongly handled reach the cart before it is compared.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : module.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        tovix::test::pumpEvents(30ms);
    };
    const auto pressAll = [&] {
        for (int key : {int(Qt::Key_Right), int(Qt::Key_Left), int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_F1), int(Qt::Key_F2)}) press(key);
        press(Qt::Key_Right, Qt::ControlModifier);
        press(Qt::Key_Left, Qt::ControlModifier);
    };
    struct Page {
        const char* name;
        std::function<void()> open;
    };
    const QList<Page> pages = {
        {"the favourites editor", [&] { openEditor(); }},
        {"the action menu", [&] { QTest::mouseClick(button(QStringLiteral("grocery_action_menu_button")), Qt::LeftButton); }},
        {"the customer", [&] { QTest::mouseClick(button(QStringLiteral("grocery_client_button")), Qt::LeftButton); }},
        {"the discount", [&] { QTest::mouseClick(button(QStringLiteral("grocery_cheque_discount_button")), Qt::LeftButton); }},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const auto before = cart();
        ASSERT_NO_FATAL_FAILURE(page.open());
        ASSERT_NE(module->leftPage(), GrocerySaleModule::products);
        pressAll();
        EXPECT_EQ(cart(), before);
        // The editor is left by its own close button, which also ends the editing. The other pages
        // have no such session and are simply switched away from.
        if (module->leftPage() == GrocerySaleModule::favoritesEditor) QTest::mouseClick(button(QStringLiteral("groceryFavoritesEditorClose")), Qt::LeftButton);
        else module->showLeftPage(GrocerySaleModule::products);
        ASSERT_EQ(module->leftPage(), GrocerySaleModule::products);
    }

    // On the products page the same keys act: F1 adds the first favourite.
    module->searchField()->clearFocus();
    // The screen itself takes the keys and not the search field, so F1 arrives as a key of the
    // cart.
    new_sale::SaleScreenFocus::instance().requestMainFocus();
    press(Qt::Key_F1);
    EXPECT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; })) << "F1 on the products page adds the tea";
}

// The products page and the favourites search page host the same search bar: typing shows its
// clear button; the clear empties the field, searches nothing and keeps the caret there; the
// toggle is filled blue while its keyboard shows.
TEST_F(GroceryFavoritesEditorTest, TheProductsAndTheFavouritesSearchShareOneSearchBar) {
    open();
    struct Host {
        const char* name;
        GrocerySearchBar* bar;
        std::function<bool()> keyboardShown;
    };
    // Each host brings its own bar and its own keyboard: the products page uses the module's, the
    // favourites search has another. The same steps then run on both.
    std::vector<Host> hosts{{"the products", module->productsPart()->searchBar(), [&] { return module->keyboard()->isVisible(); }},
                            {"the favourites search", module->bookmarksSearch()->searchBar(),
                             [&] { return module->bookmarksSearch()->keyboard()->isVisible(); }}};
    for (const auto& host : hosts) {
        SCOPED_TRACE(host.name);
        // The second bar cannot be seen before the editor is open, so this host needs one more
        // step than the first.
        if (host.bar == module->bookmarksSearch()->searchBar()) {
            ASSERT_NO_FATAL_FAILURE(openEditor());
        }
        auto* bar = host.bar;
        ASSERT_TRUE(bar->isVisible());
        EXPECT_FALSE(bar->clearButton()->isVisible());
        bar->input()->setFocus();
        QTest::keyClicks(bar->input(), QStringLiteral("Ri"));
        // Both bars search through the same state. The query is checked along with the status, so
        // that an earlier success is not taken for this one, and the wait for empty results below
        // leaves a clean state for the next host.
        ASSERT_TRUE(waitUntil([&] { return state().searchedQuery == QStringLiteral("Ri") && state().searchStatus == SubmissionStatus::success; }));
        EXPECT_FALSE(state().searchItems.isEmpty());
        EXPECT_TRUE(bar->clearButton()->isVisible());
        QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
        EXPECT_TRUE(bar->input()->text().isEmpty());
        EXPECT_FALSE(bar->clearButton()->isVisible());
        EXPECT_TRUE(bar->input()->hasFocus()) << "the caret stays for the next scan";
        ASSERT_TRUE(waitUntil([&] { return state().searchedQuery.isEmpty() && state().searchItems.isEmpty(); }));

        EXPECT_FALSE(host.keyboardShown());
        // An alpha of 0 means the toggle has no fill, whatever its colour values say.
        EXPECT_EQ(bar->keyboardToggle()->fill().alpha(), 0);
        QTest::mouseClick(bar->keyboardToggle(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil(host.keyboardShown));
        EXPECT_EQ(bar->keyboardToggle()->fill(), QColor(0x1F, 0x78, 0xFF));
        QTest::mouseClick(bar->keyboardToggle(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !host.keyboardShown(); }));
        EXPECT_EQ(bar->keyboardToggle()->fill().alpha(), 0);
    }
}

TEST_F(GrocerySaleModuleTest, TheMenuShowsTheCashBoxTilesWithFinancesAndItsScaleSwitchStoresTheSetting) {
    // Made before open(), which hands its pointer to the screen, and waited for until the stored
    // settings are loaded. The switch then starts from the stored value.
    appSettings = std::make_unique<app_settings::AppSettingsCubit>(
        std::make_shared<app_settings::AppSettingsRepositoryImpl>(std::make_shared<AppSettingsDao>(*db)));
    ASSERT_TRUE(waitUntil([&] { return !appSettings->state().isLoading; }));
    financesEnabled = true;
    open();
    QTest::mouseClick(button(QStringLiteral("grocery_action_menu_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::actionMenu);
    auto* menu = module->actionMenuPage();
    EXPECT_TRUE(menu->cashBoxRow()->isVisibleTo(menu));
    EXPECT_EQ(menu->printModeRow(), nullptr) << "no printer settings here: the row is left out";

    // Offline, the cash box cannot change.
    setSetting(QStringLiteral("internetConnection"), QStringLiteral("false"));
    // The connection setting is read when the tile is tapped, so storing it is enough and the menu
    // need not be opened again.
    QTest::mouseClick(menu->button(QStringLiteral("groceryMenuChangeCashBox")), Qt::LeftButton);
    EXPECT_EQ(cashBoxChanges, 0);
    setSetting(QStringLiteral("internetConnection"), QStringLiteral("true"));
    QTest::mouseClick(menu->button(QStringLiteral("groceryMenuChangeCashBox")), Qt::LeftButton);
    EXPECT_EQ(cashBoxChanges, 1);

    ASSERT_NE(menu->scaleRow(), nullptr);
    EXPECT_FALSE(menu->scaleRow()->value());
    QTest::mouseClick(menu->scaleRow()->toggle(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return appSettings->state().settings.readScaleWeight; }));
    // Read back through a DAO of its own, so a value held just in the cubit's memory would not
    // pass.
    EXPECT_TRUE(runTask(AppSettingsDao(*db).readScaleWeight())) << "stored in the settings row";
    EXPECT_TRUE(menu->scaleRow()->value());
}

TEST_F(GrocerySaleModuleTest, AMarkedLineAsksForItsCodesAndTheSheetsCountReopensThem) {
    auto shoes = stocked(QStringLiteral("p5"), 300, 10);
    shoes.product.name = QStringLiteral("Shoes");
    shoes.product.barcode = QStringLiteral("4600005");
    shoes.product.isMarked = true;
    putProduct(shoes);
    // The quantity follows the number of codes: the first answer has two and makes 2, the second
    // has three and makes 3.
    markingAnswers = {{QStringLiteral("code-1"), QStringLiteral("code-2")}, {QStringLiteral("code-1"), QStringLiteral("code-2"), QStringLiteral("code-3")}};
    open();
    module->bloc()->add(SetGroceryEposEnabledEvent{true});
    ASSERT_TRUE(waitUntil([&] { return state().eposEnabled; }));
    scan(QStringLiteral("4600005"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p5")) == 2; }));
    ASSERT_EQ(markingCalls.size(), 1u);
    EXPECT_FALSE(markingCalls[0].second) << "asked in scan mode";

    auto* list = module->cart()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, tovix::test::rowCentre(list, 0));
    GroceryCartItemActionSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openDialog<GroceryCartItemActionSheet>()) != nullptr; }));
    // The count is shown in its dashed box, not keyed, and the pencil beside it is how the
    // cashier reaches the codes.
    tovix::test::settleWidgets();
    // For such a line the quantity may change through the codes alone, so the field that could be
    // keyed is out of sight, and so are the step and mode buttons checked below.
    EXPECT_FALSE(sheet->quantityField()->isVisible());
    ASSERT_TRUE(sheet->markedCount()->isVisible());
    EXPECT_NE(qobject_cast<DashedBorder*>(sheet->markedCount()), nullptr);
    EXPECT_EQ(sheet->markedCount()->height(), 96);
    // The label holds markup, so it is turned into plain text first. The space after the 2 keeps
    // figures such as 20 or 2.5 from passing.
    EXPECT_TRUE(QTextDocumentFragment::fromHtml(sheet->markedCountText()->text()).toPlainText().startsWith(QStringLiteral("2 ")))
        << sheet->markedCountText()->text().toStdString();
    ASSERT_TRUE(sheet->editMarkingsButton()->isVisible());
    EXPECT_EQ(sheet->editMarkingsButton()->size(), QSize(96, 96));
    for (const char* name : {"groceryItemPlus", "groceryItemMinus", "groceryItemMode"}) {
        auto* w = sheet->findChild<QWidget*>(QString::fromLatin1(name));
        // A button that was not built and one that is hidden are both fine here.
        EXPECT_TRUE(!w || !w->isVisible()) << name << " is shown on a marked line";
    }
    QTest::mouseClick(sheet->editMarkingsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p5")) == 3; }));
    ASSERT_EQ(markingCalls.size(), 2u);
    EXPECT_TRUE(markingCalls[1].second) << "opened to edit";
    EXPECT_EQ(markingCalls[1].first, (QStringList{QStringLiteral("code-1"), QStringLiteral("code-2")})) << "seeded with the line's codes";
}

// A marked product's tile asks its codes while the fiscal module is on, seeded with the codes its
// line holds (a scan adds to them); with the module off it is added as any product.
TEST_F(GrocerySaleModuleTest, AMarkedTileAsksItsCodesOnlyWithTheFiscalModuleSeededWithItsLine) {
    // The barcode takes the digit of the id: p5 becomes 4600005 and p6 becomes 4600006.
    for (const auto& [id, name] : {std::pair{"p5", "Shoes"}, std::pair{"p6", "Boots"}}) {
        auto marked = stocked(QString::fromLatin1(id), 300, 10);
        marked.product.name = QString::fromLatin1(name);
        marked.product.barcode = QStringLiteral("460000") + QString::fromLatin1(id).mid(1);
        marked.product.isMarked = true;
        putProduct(marked);
    }
    open();
    auto* grid = module->productsPart()->grid();
    // Types the name and waits until that product is the single tile, so row 0 is the one meant.
    // The name is compared too, as the tile of the search before may also stand alone for a
    // moment.
    const auto tap = [&](const QString& name) {
        module->searchField()->setFocus();
        module->searchField()->clear();
        QTest::keyClicks(module->searchField(), name);
        EXPECT_TRUE(waitUntil([&] {
            return module->productsPart()->model()->rowCount() == 1 && module->productsPart()->model()->tile(0).kind == ProductTile::product &&
                   module->productsPart()->model()->tile(0).item.name == name;
        }));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tovix::test::rowCentre(grid, 0));
    };
    tap(QStringLiteral("Shoes"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p5")) == 1; }));
    EXPECT_TRUE(markingCalls.empty()) << "no codes without the fiscal module";

    module->bloc()->add(SetGroceryEposEnabledEvent{true});
    ASSERT_TRUE(waitUntil([&] { return state().eposEnabled; }));
    markingAnswers = {{QStringLiteral("code-1")}, {QStringLiteral("code-1"), QStringLiteral("code-2")}};
    // The boots are not in the cart yet, so their first tap is asked without codes. The second tap
    // finds the line and passes the code it holds.
    tap(QStringLiteral("Boots"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p6")) == 1; }));
    ASSERT_EQ(markingCalls.size(), 1u);
    EXPECT_TRUE(markingCalls[0].first.isEmpty());
    tap(QStringLiteral("Boots"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p6")) == 2; }));
    ASSERT_EQ(markingCalls.size(), 2u);
    EXPECT_EQ(markingCalls[1].first, QStringList{QStringLiteral("code-1")}) << "seeded with the line's code";
}

TEST_F(GrocerySaleModuleTest, TilePicturesComeOverHttpOrFromTheImageCacheOnly) {
    QTemporaryDir cache;
    QTemporaryDir elsewhere;
    // The image cache is one shared instance. It gets a temporary folder for this test and is set
    // back at the end, before that folder is removed.
    ImageCache::instance().setFolder(cache.filePath(QStringLiteral("images")));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QByteArray png = tovix::test::pngBytes({8, 8}, Qt::red);
    tovix::test::FakeHttpServer images;
    ASSERT_TRUE(images.start());
    images.on(QStringLiteral("GET"), QStringLiteral("/tea.png"),
              [png](const tovix::test::RecordedRequest&) { return tovix::test::FakeResponse::text(png, 200, "image/png"); });
    open();
    auto* tiles = qobject_cast<ProductTileDelegate*>(module->productsPart()->grid()->itemDelegate());
    ASSERT_NE(tiles, nullptr);
    // A picture file outside the cache folder is never read, whatever it holds.
    const QString local = elsewhere.filePath(QStringLiteral("tea.png"));
    ASSERT_TRUE(red.save(local));
    EXPECT_FALSE(tiles->picture(local));
    const QString web = images.baseUrl() + QStringLiteral("/tea.png");
    // The first request answers with nothing and starts the download; a later one finds the
    // picture. The wait asks again and again, and the single GET counted below shows that this
    // causes no further downloads.
    EXPECT_FALSE(tiles->picture(web)) << "none while it loads";
    ASSERT_TRUE(waitUntil([&] { return tiles->picture(web).has_value(); }));
    // The picture served is 8 by 8, so a red pixel at 40, 40 shows that it was scaled up for the
    // tile.
    EXPECT_EQ(tiles->picture(web)->pixelColor(40, 40), QColor(Qt::red));
    EXPECT_FALSE(tiles->picture(local));
    EXPECT_EQ(images.countOf(QStringLiteral("GET"), QStringLiteral("/tea.png")), 1) << "asked once";
    ImageCache::instance().setFolder({});
}

// A red photo in an image cache folder of its own, for as long as it lives.
struct CachedRedPhoto {
    // The photo is saved under the file name the cache uses for this address, so a look-up finds
    // it without a network. `ready` stays false if the folder or the file could not be made; a
    // constructor cannot use ASSERT, so each test checks it.
    QTemporaryDir cache;
    const QString url = QStringLiteral("http://images.invalid/milk.png");
    bool ready = false;
    CachedRedPhoto() {
        ImageCache::instance().setFolder(cache.filePath(QStringLiteral("images")));
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        ready = QDir().mkpath(ImageCache::instance().folder()) && red.save(ImageCache::instance().fileFor(url), "PNG");
    }
    // The body of a destructor runs before the members go, so the cache lets go of the folder
    // before `cache` deletes it.
    ~CachedRedPhoto() { ImageCache::instance().setFolder({}); }
};

// The line card shows the product's photo once the image cache has it, the network image's
// placeholder for a product without one, and a dashed line under the last return line.
TEST(GroceryCartLines, TheCardDrawsThePhotoOrThePlaceholderAndALineAfterTheReturns) {
    // Cached already: read from the cache folder, never fetched.
    const CachedRedPhoto cached;
    ASSERT_TRUE(cached.ready);
    const QString url = cached.url;
    // Return and sale rows are built alike, down to the returned quantity, so what differs on the
    // screen comes from the kind and the picture.
    const auto row = [](const QString& name, std::optional<QString> image, SaleType kind) {
        CartRow r;
        SaleProductEntity product;
        product.name = name;
        product.image = std::move(image);
        r.line.product = product;
        r.line.price = 1000;
        r.line.measurementValue = 1;
        r.line.returnedMeasurementValue = 1;
        r.kind = kind;
        return r;
    };
    CartRow back = row(QStringLiteral("Milk"), url, SaleType::returnSale);
    back.separatorAfter = true;
    CartRow sold = row(QStringLiteral("Rice"), std::nullopt, SaleType::sale);
    sold.selected = true;
    QListView list;
    CartLinesModel model;
    list.setModel(&model);
    // The list is the delegate's parent and deletes it, since setItemDelegate takes no ownership.
    list.setItemDelegate(new CartLineDelegate(QStringLiteral("UZS"), {}, &list));
    list.setUniformItemSizes(false);
    list.setFrameShape(QFrame::NoFrame);
    list.resize(600, 400);
    model.setRows({back, sold});
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Grabs a new picture at each call, so a wait sees the repaint that follows once the photo is
    // read.
    const auto shot = [&] { return list.viewport()->grab().toImage(); };
    const QRect first = list.visualRect(model.index(0));
    const QRect second = list.visualRect(model.index(1));
    const QPoint photo = CartLineDelegate::pictureRect(first, back).center();
    EXPECT_TRUE(waitUntil([&] { return shot().pixelColor(photo) == QColor(Qt::red); })) << "the photo comes from the cache";

    // Without a photo: the placeholder's light tile on the selected card, no letter.
    const QImage now = shot();
    const QRect empty = CartLineDelegate::pictureRect(second, sold);
    EXPECT_EQ(now.pixelColor(empty.topLeft() + QPoint(6, 6)), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(now.pixelColor(empty.center() + QPoint(0, 17)), QColor(0xF5, 0xF5, 0xF5));

    // The dashed line: dashes and gaps across the band under the return card.
    EXPECT_EQ(first.height(), CartLineDelegate::kRowHeight + 8 + CartLineDelegate::kSeparator);
    // The first row of pixels inside the separator band: past the card's height, past the 8 pixels
    // under it, and one further down.
    const int y = first.top() + CartLineDelegate::kRowHeight + 8 + 1;
    int dashes = 0, gaps = 0;
    for (int x = 0; x < 60; ++x) (now.pixelColor(x, y) == QColor(0xCF, 0xCF, 0xCF) ? dashes : gaps) += 1;
    // Of the 60 pixels sampled, at least 30 have to be dash and 18 gap. The 12 left over may be
    // either, so the exact phase of the pattern does not matter, while a solid line or a missing
    // one fails.
    EXPECT_GE(dashes, 30);
    EXPECT_GE(gaps, 18);
    // A sale line has no line under it.
    for (int x = 0; x < 60; ++x) EXPECT_NE(now.pixelColor(x, second.top() + CartLineDelegate::kRowHeight + 4), QColor(0xCF, 0xCF, 0xCF));
}

// The title's details line joins the SKU, the barcode and (but for a service or a kit) the stock
// with " / ", leaving out the empty ones.
TEST(GroceryLineSheet, TheTitlesDetailsJoinTheCodesAndTheStockWithSlashes) {
    struct Case {
        const char* name;
        std::optional<QString> sku;
        std::optional<QString> barcode;
        std::optional<QString> typeId;
        QString expectedStart;
        bool stockShown;
    };
    const QList<Case> cases = {
        {"goods", QStringLiteral("S1"), QStringLiteral("4780001"), std::nullopt, QStringLiteral("S1 / 4780001 / "), true},
        {"no SKU", std::nullopt, QStringLiteral("4780001"), std::nullopt, QStringLiteral("4780001 / "), true},
        {"service", QStringLiteral("S1"), QStringLiteral("4780001"), QStringLiteral("5a0e556a-15f8-47ac-ae07-46972f3c6ab4"), QStringLiteral("S1 / 4780001"), false},
        {"kit", std::nullopt, QStringLiteral("4780001"), QStringLiteral("864c77c7-5407-45dc-8289-3162b71dc653"), QStringLiteral("4780001"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroceryCartItemActionSheet::Inputs in;
        SaleProductEntity product;
        product.name = QStringLiteral("Milk");
        product.sku = c.sku;
        product.barcode = c.barcode;
        product.productTypeId = c.typeId;
        in.line.product = product;
        in.line.price = 1000;
        in.line.measurementValue = 1;
        // The sheet is built from a line alone, with no bloc, storage or scale, as the title takes
        // its text from the product.
        GroceryCartItemActionSheet sheet(in);
        auto* details = sheet.findChild<QLabel*>(QStringLiteral("groceryItemSheetDetails"));
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(details->text().startsWith(c.expectedStart)) << details->text().toStdString();
        // Where no stock is shown the text must end with the last code and no slash after it, so
        // it is compared whole. With a stock only the beginning is fixed, and something has to
        // follow it.
        if (!c.stockShown) {
            EXPECT_EQ(details->text(), c.expectedStart);
        } else {
            EXPECT_GT(details->text().size(), c.expectedStart.size()) << "the stock follows the codes";
        }
    }
}

// The line sheet's title shows the product's photo 56 across; a tap on it opens the preview of
// that one photo, and a line without one has only the placeholder, which opens nothing.
TEST(GroceryLineSheet, TheTitlesPhotoOpensItsPreview) {
    const CachedRedPhoto cached;
    ASSERT_TRUE(cached.ready);
    const QString url = cached.url;
    // Gathers the previews on view anywhere in the application, so the count can also show that
    // none, or more than one, was opened.
    const auto previews = [] {
        QList<catalog::ProductImagePreview*> shown;
        for (auto* w : QApplication::allWidgets()) {
            if (auto* p = qobject_cast<catalog::ProductImagePreview*>(w); p && p->isVisible()) shown << p;
        }
        return shown;
    };
    for (const std::optional<QString>& image : {std::optional<QString>(url), std::optional<QString>()}) {
        SCOPED_TRACE(image.value_or(QStringLiteral("none")).toStdString());
        GroceryCartItemActionSheet::Inputs in;
        SaleProductEntity product;
        product.name = QStringLiteral("Milk");
        product.image = image;
        in.line.product = product;
        in.line.price = 1000;
        in.line.measurementValue = 1;
        GroceryCartItemActionSheet sheet(in);
        sheet.show();
        auto* picture = sheet.findChild<catalog::ProductImageContainer*>(QStringLiteral("groceryItemSheetPicture"));
        ASSERT_NE(picture, nullptr) << "the catalogue's picture box";
        EXPECT_EQ(picture->size(), QSize(56, 56));
        // The box gets to its image phase once the photo is loaded. A line without a photo would
        // wait for that in vain, so it goes straight to the tap.
        if (image) {
            ASSERT_TRUE(waitUntil([&] { return picture->phase() == catalog::ProductImageContainer::Phase::image; }));
        }
        QTest::mouseClick(picture, Qt::LeftButton);
        // Lets a preview that should not open come up before it is looked for.
        tovix::test::pumpEvents(std::chrono::milliseconds(20));
        const auto shown = previews();
        if (!image) {
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first()->imageCount(), 1);
        // Closed so that the next round, which expects no preview, does not find this one.
        shown.first()->close();
    }
}

// The tiles take as many columns as fit and widen to the grid's whole width: no band as wide as
// a tile stays empty at the right, whatever the pane's width.
TEST(GroceryTileGrid, TilesWidenToFillTheGridsWidth) {
    QListView grid;
    grid.setViewMode(QListView::IconMode);
    grid.setResizeMode(QListView::Adjust);
    grid.setMovement(QListView::Static);
    grid.setUniformItemSizes(true);
    grid.setSpacing(0);
    ProductTilesModel model;
    model.setTiles(QList<ProductTile>(14, ProductTile{ProductTile::placeholder}));
    grid.setModel(&model);
    auto* tiles = new ProductTileDelegate(
        QStringLiteral("UZS"), [] { return false; }, [] { return QString(); }, &grid);
    grid.setItemDelegate(tiles);
    // Ties the tile's width to the grid's. The delegate's size changes with each resize below,
    // which is why it is read again and not kept.
    ProductTileDelegate::fitToWidth(&grid, tiles);
    grid.show();
    for (const int width : {360, 521, 700, 1013}) {
        grid.resize(width, 500);
        // Laid out again once the cells have the width the new size gives.
        ASSERT_TRUE(waitUntil([&] { return grid.visualRect(model.index(0)).width() == tiles->tileSize().width(); }));
        const QRect first = grid.visualRect(model.index(0));
        // Counts the tiles that share the first one's top edge, which is the number of columns.
        int perRow = 0;
        while (perRow < model.rowCount() && grid.visualRect(model.index(perRow)).top() == first.top()) ++perRow;
        const QRect last = grid.visualRect(model.index(perRow - 1));
        EXPECT_GE(first.width(), ProductTileDelegate::kTile.width()) << width;
        EXPECT_LE(last.right(), grid.viewport()->width()) << width << ": the row lies inside the grid";
        // The space to the right of the last tile has to be less than one tile, or another column
        // would have fitted.
        EXPECT_GT(last.right(), grid.viewport()->width() - first.width()) << width << ": " << perRow << " tiles of " << first.width()
                                                                          << " leave a band at the right";
    }
}

// A name that needs a third line at the tile's size is drawn smaller and whole, its pack size at
// the end; only a name too long even then is cut.
TEST(GroceryTileGrid, ANameKeepsItsPackSizeWhereASmallerSizeHoldsIt) {
    // The texts of the narrowest tile: its cell less the card's and the texts' insets.
    const int width = ProductTileDelegate::kTile.width() - 8 - 24;
    QFont font;
    font.setBold(true);
    const struct {
        const char* name;
        bool whole;
    } cases[] = {{"Сок Lactel 0.5 л №1", true},
                 {"Печенье Toshkent Non 1 кг №7", true},
                 {"Рис Uzbegim 200 г №1244", true},
                 {"Печенье овсяное с изюмом и орехами Toshkent Non 1 кг №7", false}};
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // nameLines picks the size by changing the font it is given, so each name starts from a
        // copy. Otherwise a long name would leave its small size to the next. The widths below are
        // measured with the size it chose.
        QFont f = font;
        const QStringList lines = ProductTileDelegate::nameLines(name, f, width);
        ASSERT_FALSE(lines.isEmpty()) << c.name;
        ASSERT_LE(lines.size(), 2) << c.name;
        EXPECT_GE(f.pixelSize(), 12) << c.name;
        for (const QString& line : lines) EXPECT_LE(QFontMetrics(f).horizontalAdvance(line), width) << c.name;
        // The lines are joined with a space again: if that gives the name back, nothing was cut.
        // The last case expects the opposite.
        EXPECT_EQ(lines.join(QLatin1Char(' ')) == name, c.whole) << c.name << ": " << lines.join(QStringLiteral(" | ")).toStdString();
    }
}


// While the screen settles the cheques it restored (each one's order looked up) or makes the
// first one, the page loader stands in for both columns and the keyboard: a cart drawn before
// then could show a cheque about to go, or none at all. The loader goes once they are settled,
// a failed look-up included, and the cart then shows the cheques as they were.
TEST_F(GrocerySaleModuleTest, TheLoaderStandsInForTheBodyUntilTheChequesAreSettled) {
    const struct {
        const char* name;
        bool restored;
        bool lookupFails;
    } cases[] = {{"restored cheque", true, false}, {"look-up fails", true, true}, {"nothing restored", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without kept cheques. The store is reset as well, since the one of the
        // round before may still fail its look-ups, and the cheque to be restored has to be made
        // with the real one.
        hydrated->clear();
        sales.reset();
        if (c.restored) {
            open();
            scan(QStringLiteral("4600001"));
            scan(QStringLiteral("4600002"));
            scan(QStringLiteral("4600001"));
            ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 2 && quantityOf(QStringLiteral("p2")) == 1; }));
            // The module goes but its state stays persisted. This is the cheque the next open()
            // restores.
            module.reset();
        }
        auto held = std::make_shared<HeldSaleStore>(client);
        held->failLookups = c.lookupFails;
        sales = held;
        open(true, {}, false);
        // open() may fail in its own ASSERT and return here all the same, so the test stops before
        // it uses a module that is not ready.
        ASSERT_FALSE(HasFailure());
        EXPECT_TRUE(module->loader()->isVisible());
        EXPECT_FALSE(module->cart()->isVisible());
        EXPECT_FALSE(module->keyboard()->isVisible());
        EXPECT_FALSE(module->productsPart()->isVisible());
        // Nothing lets the look-ups go: the loader stays.
        QTest::qWait(50);
        EXPECT_TRUE(module->loader()->isVisible());

        held->gate.open();
        ASSERT_TRUE(waitUntil([&] { return !module->loader()->isVisible(); }));
        EXPECT_TRUE(module->cart()->isVisible());
        EXPECT_TRUE(module->productsPart()->isVisible());
        // There is one cheque in each of the three cases: restored, kept in spite of the failed
        // look-up, or newly made.
        ASSERT_EQ(state().cheques.size(), 1);
        if (c.restored) {
            EXPECT_EQ(quantityOf(QStringLiteral("p1")), 2);
            EXPECT_EQ(quantityOf(QStringLiteral("p2")), 1);
            EXPECT_EQ(module->cart()->model()->rowCount(), 2);
        } else {
            EXPECT_TRUE(active().items.isEmpty());
        }
        EXPECT_TRUE(waitUntil([&] { return module->searchField()->hasFocus(); })) << "the caret is back in the search";
        module.reset();
    }
}

// Where the search marks a customer card: the pixels that differ from the same card painted
// without a search text on the list's background, and whether each of them is in the accent blue.
struct CardMarks {
    // `top` starts beyond any card and `bottom` above it, so the first marked pixel sets them
    // both. Both are counted from the card's top, which lets cards in different rows be compared.
    // With a count of 0, middle() has no meaning.
    int count = 0;
    int notBlue = 0;
    int top = 1 << 20;
    int bottom = -1;
    int middle() const { return (top + bottom) / 2; }
};
CardMarks marksOn(const QImage& shown, const QRect& card, const CustomerEntity& customer, const QFont& font) {
    // Paints the same card again without a search text and compares pixel by pixel, so the test
    // need not know where the name or the phone is drawn. The background is taken from the gap
    // below the card, so the card's corners match as well.
    QImage plain(shown.size(), shown.format());
    plain.fill(shown.pixelColor(card.center().x(), card.bottom() + GroceryCustomerCardDelegate::kGap / 2));
    {
        // The braces end the painter before its image is read.
        QPainter p(&plain);
        GroceryCustomerCard::paint(p, card, font, {customer, QString(), QStringLiteral("UZS")});
    }
    CardMarks out;
    for (int y = card.top(); y <= card.bottom(); ++y) {
        for (int x = card.left(); x <= card.right(); ++x) {
            const QColor now = shown.pixelColor(x, y);
            if (now == plain.pixelColor(x, y)) continue;
            ++out.count;
            // The accent has more blue than red. A differing pixel that does not is counted as a
            // wrong colour.
            if (now.blue() <= now.red()) ++out.notBlue;
            out.top = std::min(out.top, y - card.top());
            out.bottom = std::max(out.bottom, y - card.top());
        }
    }
    return out;
}

void putCustomers(TovixSqliteDatabase& db) {
    const auto customer = [](const char* id, const char* first, const char* last, QList<QString> phones, double balance) {
        CustomerSnapshot c;
        c.id = QString::fromUtf8(id);
        c.firstName = QString::fromUtf8(first);
        c.lastName = QString::fromUtf8(last);
        // An empty list leaves the phones unset, so Ivan has no phone and a search by digits can
        // find just ANNA.
        if (!phones.isEmpty()) c.phoneNumbers = std::move(phones);
        c.balance = balance;
        return c;
    };
    ASSERT_TRUE(runTask(CustomerDao(db).importAll({customer("c1", "ANNA", "Karimova", {QStringLiteral("+998901122334")}, 15000),
                                                   customer("c2", "Ivan", "Bannaev", {}, -2500)})));
}

// The search's rows are customer cards with the typed text marked in the name or the phone,
// whatever its case; the arrows and Enter attach one, and the cart's card then detaches it.
TEST_F(GrocerySaleModuleTest, TheClientSearchMarksTheTypedTextAndTheCartsCardDetachesTheCustomer) {
    putCustomers(*db);
    open();
    QTest::mouseClick(button(QStringLiteral("grocery_client_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::client);
    auto* section = module->clientSection();
    auto* list = section->list();
    const auto rowsMarks = [&](const QString& query, int expectedRows) {
        section->field()->clear();
        QTest::keyClicks(section->field(), query);
        std::vector<CardMarks> out;
        // If the rows do not come, the list given back is empty, and the size check at the caller
        // stops the test before it reads a missing entry.
        if (!waitUntil([&] { return list->isVisible() && list->model()->rowCount() == expectedRows; })) return out;
        const QImage shown = list->viewport()->grab().toImage();
        const auto& results = state().clientSearchResults;
        for (int i = 0; i < expectedRows; ++i) {
            // A row also holds the gap under its card. Cut to the card's height, the rectangle
            // matches what marksOn paints.
            QRect card = list->visualRect(list->model()->index(i, 0));
            card.setHeight(GroceryCustomerCard::kHeight);
            out.push_back(marksOn(shown, card, results[i], list->font()));
        }
        return out;
    };
    const auto byName = rowsMarks(QStringLiteral("an"), 2);
    ASSERT_EQ(byName.size(), 2u);
    for (const auto& m : byName) {
        EXPECT_GT(m.count, 20) << "\"an\" is marked in ANNA and in Ivan Bannaev";
        EXPECT_EQ(m.notBlue, 0);
    }
    ASSERT_EQ(state().clientSearchResults.front().id, std::optional<QString>(QStringLiteral("c1")));
    const auto byPhone = rowsMarks(QStringLiteral("1122"), 1);
    ASSERT_EQ(byPhone.size(), 1u);
    EXPECT_GT(byPhone[0].count, 20);
    EXPECT_EQ(byPhone[0].notBlue, 0);
    // The marks are compared by height within the card: those for the name have to end above the
    // middle of those for the phone, so a mark put into the wrong line of text fails.
    EXPECT_LT(byName[0].bottom, byPhone[0].middle()) << "ANNA's name is marked above her phone";
    EXPECT_GT(byPhone[0].top, byName[0].middle());

    // Down from the query into the list, Enter there attaches the marked customer.
    QTest::keyClick(section->field(), Qt::Key_Down);
    ASSERT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return active().customer.id == std::optional<QString>(QStringLiteral("c1")); }));
    auto* card = module->cart()->customerCard();
    ASSERT_TRUE(waitUntil([&] { return card->isVisible(); }));
    EXPECT_EQ(card->height(), GroceryCustomerCard::kHeight);
    ASSERT_NE(card->removeButton(), nullptr) << "a sale cheque's customer can be removed";

    // A tap on the card elsewhere opens the client page and keeps the customer.
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::products) << "attaching goes back to the products";
    // A point near the left edge, well away from the remove button at the right.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, card->height() / 2));
    EXPECT_EQ(module->leftPage(), GrocerySaleModule::client);
    EXPECT_TRUE(active().hasCustomer());

    // The pointer over the cross lightens the card, and leaving it brings the fill back.
    const auto fill = [&] { return card->grab().toImage().pixelColor(8, card->height() / 2); };
    // Taken before the pointer moves, so it serves both the lighter fill and the return to normal.
    const QColor plain = fill();
    QTest::mouseMove(card->removeButton(), card->removeButton()->rect().center());
    EXPECT_TRUE(waitUntil([&] { return fill().lightness() > plain.lightness(); }));
    QTest::mouseMove(card, QPoint(40, card->height() / 2));
    EXPECT_TRUE(waitUntil([&] { return fill() == plain; }));

    QTest::mouseClick(card->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !active().hasCustomer(); }));
    EXPECT_TRUE(waitUntil([&] { return !card->isVisible(); }));
    EXPECT_EQ(module->leftPage(), GrocerySaleModule::client) << "the remove button is not a tap on the card";
}

// The cart's client button is lit while the client page shows and goes out with it, whichever
// way the page was left: a second tap, Escape, a tap on a result, the arrows and Enter, or Enter
// on a query with one match.
TEST_F(GrocerySaleModuleTest, TheClientButtonIsLitOnlyWhileTheClientPageShows) {
    putCustomers(*db);
    open();
    // button() gives the base class, while the fill belongs to CircularButton. The cast is not
    // checked at run time, so the name has to stay with a button of that kind.
    auto* clientButton = static_cast<CircularButton*>(button(QStringLiteral("grocery_client_button")));
    ASSERT_NE(clientButton, nullptr);
    const QColor plain = clientButton->fill();
    auto* section = module->clientSection();
    // Succeeds if the page shows and the button is lit, both right after the tap, so a button that
    // lights up without its page is a failure too.
    const auto openPage = [&] {
        QTest::mouseClick(clientButton, Qt::LeftButton);
        return module->leftPage() == GrocerySaleModule::client && clientButton->fill() != plain;
    };
    const auto search = [&](const QString& query, int rows) {
        QTest::keyClicks(section->field(), query);
        return waitUntil([&] { return section->list()->isVisible() && section->list()->model()->rowCount() == rows; });
    };
    // Takes the customer off through the bloc, so that no further click changes the page in
    // between.
    const auto detach = [&] {
        module->bloc()->add(RemoveClientEvent{active().chequeId});
        return waitUntil([&] { return !active().hasCustomer(); });
    };
    // Each way tells whether its own steps worked; the loop checks the page and the button after
    // it. Those that attach a customer wait for that first, as the page closes along with it.
    const std::vector<std::pair<const char*, std::function<bool()>>> ways = {
        {"a second tap", [&] {
             QTest::mouseClick(clientButton, Qt::LeftButton);
             return true;
         }},
        {"Escape", [&] {
             QTest::keyClick(module.get(), Qt::Key_Escape);
             return true;
         }},
        {"a tap on a result", [&] {
             if (!search(QStringLiteral("an"), 2)) return false;
             auto* list = section->list();
             // Row 1 is Ivan, since ANNA comes first for "an". The tap so picks another customer
             // than the arrows, which stop at the first row.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
             return waitUntil([&] { return active().hasCustomer(); });
         }},
        {"the arrows and Enter", [&] {
             if (!search(QStringLiteral("an"), 2)) return false;
             QTest::keyClick(section->field(), Qt::Key_Down);
             QTest::keyClick(section->list(), Qt::Key_Return);
             return waitUntil([&] { return active().hasCustomer(); });
         }},
        {"Enter on a single match", [&] {
             if (!search(QStringLiteral("1122"), 1)) return false;
             // With a single match, Enter takes it straight from the query and there is no need to
             // go down into the list.
             QTest::keyClick(section->field(), Qt::Key_Return);
             return waitUntil([&] { return active().customer.id == std::optional<QString>(QStringLiteral("c1")); });
         }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(openPage()) << "the page opens with its button lit";
        ASSERT_TRUE(leave());
        ASSERT_TRUE(waitUntil([&] { return module->leftPage() == GrocerySaleModule::products; }));
        // Lets the widgets come to rest, so the fill that is read is the final one.
        test::settleWidgets();
        EXPECT_EQ(clientButton->fill(), plain) << "the button goes out with the page";
        // The ways that attach a customer leave one behind. It is removed so that the next way
        // starts from the same cheque without a customer.
        if (active().hasCustomer()) {
            ASSERT_TRUE(detach());
        }
    }
}

// A return keeps the sold order's customer: its card shows them with no remove button, and a
// tap where that button would be is a tap on the card.
TEST_F(GrocerySaleModuleTest, AReturnChequesCustomerCardHasNoRemoveButton) {
    std::optional<new_sale::ReturnChoice> choice;
    ASSERT_NO_FATAL_FAILURE(openReturnOfAnnasSale({oneTeaSold()}, choice));
    ASSERT_TRUE(waitUntil([&] { return active().saleType == SaleType::returnSale && active().hasCustomer(); }));
    auto* card = module->cart()->customerCard();
    ASSERT_TRUE(waitUntil([&] { return card->isVisible(); }));
    EXPECT_EQ(card->customer().firstName, std::optional<QString>(QStringLiteral("ANNA")));
    EXPECT_EQ(card->removeButton(), nullptr);
    // If starting the return left the client page open, its button closes it. The tap below has to
    // be seen to open the page, which needs another page before it.
    if (module->leftPage() == GrocerySaleModule::client) QTest::mouseClick(button(QStringLiteral("grocery_client_button")), Qt::LeftButton);
    ASSERT_NE(module->leftPage(), GrocerySaleModule::client);
    // The middle of the strip where a sale cheque's card has its remove button. Here it has to act
    // like the rest of the card and keep the customer.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - GroceryCustomerCard::kRemoveWidth / 2, card->height() / 2));
    EXPECT_EQ(module->leftPage(), GrocerySaleModule::client);
    EXPECT_TRUE(active().hasCustomer());
}

// A return cheque lists its return lines, then the issue title with what is issued (none yet),
// then the customer's card, all in the one list; a return line shows a discount badge only for a
// discount that takes something off.
TEST_F(GrocerySaleModuleTest, AReturnChequeShowsItsLinesThenTheIssueTitleThenTheCards) {
    OrderItemEntity plain = oneTeaSold();
    // A percent unit with a value of 0 is the case in question: a discount is named but takes
    // nothing off. The second line's 10 % brings 1000 down to 900 and has to show.
    plain.discountUnit = QStringLiteral("PERCENTAGE");
    plain.discountPercent = 0;
    OrderItemEntity discounted = oneTeaSold();
    discounted.productId = QStringLiteral("p2");
    discounted.product->id = QStringLiteral("p2");
    discounted.discountUnit = QStringLiteral("PERCENTAGE");
    discounted.discountPercent = 10;
    discounted.totalPrice = 900;
    std::optional<new_sale::ReturnChoice> choice;
    ASSERT_NO_FATAL_FAILURE(openReturnOfAnnasSale({plain, discounted}, choice));
    ASSERT_TRUE(waitUntil([&] { return active().saleType == SaleType::returnSale && active().hasCustomer() && active().returnItems.size() == 2; }));
    auto* cart = module->cart();
    auto* card = cart->customerCard();
    auto* title = cart->findChild<QLabel*>(QStringLiteral("groceryIssueTitle"));
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(waitUntil([&] { return card->isVisible() && title->isVisible(); }));
    test::settleWidgets();
    EXPECT_EQ(title->text(), Translator::instance().tr(QStringLiteral("GROCERY_ISSUE_ITEMS_TITLE"), {}, {{QStringLiteral("count"), QStringLiteral("0")}}));
    auto* list = cart->list();
    EXPECT_TRUE(list->viewport()->isAncestorOf(card) && list->viewport()->isAncestorOf(title)) << "the cards scroll with the lines";
    // The title, the card and the rows have different parents, so their heights are compared in
    // the cart's coordinates.
    const auto top = [&](QWidget* w) { return w->mapTo(cart, QPoint(0, 0)).y(); };
    const QImage shown = list->viewport()->grab().toImage();
    const std::vector<std::pair<QString, bool>> badges = {{QStringLiteral("p1"), false}, {QStringLiteral("p2"), true}};
    for (const auto& [product, badge] : badges) {
        SCOPED_TRACE(product.toStdString());
        int row = -1;
        const auto& rows = cart->model()->rows();
        for (int i = 0; i < rows.size(); ++i) {
            // The row is looked up by product and by being a return, so the test does not depend
            // on the order in which the lines were stored.
            if (rows[i].isReturn() && productIdOf(rows[i].line) == product) row = i;
        }
        ASSERT_GE(row, 0);
        const QRect rect = list->visualRect(cart->model()->index(row));
        EXPECT_LT(list->viewport()->mapTo(cart, rect.bottomLeft()).y(), top(title)) << "the return line stands above the issue title";
        // The badge and the net after a discount are the cart's red; a line without one has none.
        int red = 0;
        for (int y = rect.top(); y <= rect.bottom() && y < shown.height(); ++y) {
            for (int x = rect.left(); x <= rect.right() && x < shown.width(); ++x) {
                // On a dense display the grabbed image has more pixels than the viewport has
                // points. The position is scaled by their ratio: with twice the pixels, point 10
                // is read at 20.
                const QColor c = shown.pixelColor(x * shown.width() / list->viewport()->width(), y * shown.height() / list->viewport()->height());
                // Strong red with little green and blue. The bounds are loose enough to take in
                // softened letter edges as well as the full colour.
                if (c.red() > 200 && c.green() < 120 && c.blue() < 120) ++red;
            }
        }
        EXPECT_EQ(red > 0, badge);
    }
    EXPECT_LE(top(title) + title->height(), top(card)) << "the customer's card comes after the issue title";
    // The label is there for the return too but stays hidden, so the test looks for it first and
    // then at its visibility.
    auto* barcode = cart->findChild<QLabel*>(QStringLiteral("groceryEmptyBarcode"));
    ASSERT_NE(barcode, nullptr);
    EXPECT_FALSE(barcode->isVisible()) << "a return's placeholder has no barcode picture";
}

}  // namespace
}  // namespace tovix::grocery
