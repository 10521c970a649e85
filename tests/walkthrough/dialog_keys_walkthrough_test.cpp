// Every dialog, sheet and message of the program belongs to the keyboard while it is open: each is
// opened as a person opens it, then a key that would change the page behind is pressed, Tab
// (which reaches one of its buttons, ringed, and never the destructive one first), Escape (which
// leaves it) and, where it has a safe default, Return (which takes it). Keys go where the window
// system sends them: to the window that has the keyboard.

#include "walkthrough_fixture.h"

#include "core/services/connectivity_service.h"
#include "core/services/feature_flags.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/focus_ring.h"
#include "features/clients_debt_module/presentation/clients_debt_page.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_right_panel.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListView>
#include <QSet>

#include <algorithm>

namespace tovix::app::dialog_keys {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::runTask;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

// One dialog: how a person opens it, and what its keys may do.
struct Dialog {
    QString name;
    std::function<void()> open;
    bool returnCloses = false;  // it has a safe default that Return takes
    QString destructive;        // the button the first Tab must not reach
};

class DialogKeysWalkthrough : public ShellWalkthrough {
protected:
    // The feature flags answer: an unknown code opens its dialog only where products may be
    // created from the sale.
    QByteArray flagServiceLine(const QString& demoBaseUrl) const override {
        return "VITE_APP_UNLEASH_URL=" + demoBaseUrl.toUtf8() + "/flags/frontend\n";
    }
    // A key to the window with the keyboard, and what it starts played to its end.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        keyToTheFocusWindow(key, modifiers);
        settle();
    }
    // The keys are on the open dialog, not on the page under it.
    // A pop-up is open: Qt hands it the keys itself (in a scaled-down window it lies in the
    // view's scene, where it is no active pop-up of the application).
    static bool popupOpen() {
        if (QApplication::activePopupWidget()) return true;
        const auto tops = QApplication::topLevelWidgets();
        return std::any_of(tops.begin(), tops.end(), [](QWidget* w) { return w->isVisible() && w->windowType() == Qt::Popup && !w->inherits("QMenu"); });
    }
    bool keysOnTheDialog() {
        if (popupOpen()) return true;
        QWidget* keys = widgetWithTheKeys();
        if (!keys || modalOver(keys)) return false;
        return ModalRoute::of(keys) != nullptr || (keys->window() != pageWindow() && keys->window() != &window_);
    }
    std::string keysName() {
        QWidget* keys = widgetWithTheKeys();
        return keys ? std::string(keys->metaObject()->className()) + " " + keys->objectName().toStdString() : std::string("none");
    }
    void giveThePageTheKeys() {
        window_.activateWindow();
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window_; })) << "the main window has the keyboard again";
    }

    // Opens each dialog and presses its keys; `pageKeys` would change the page behind, whose
    // look `page` gives.
    template <class Page>
    void pressOnEach(const QString& tag, const QList<Dialog>& dialogs, const QList<QKeyCombination>& pageKeys, Page page) {
        for (const auto& d : dialogs) {
            SCOPED_TRACE(d.name.toStdString());
            const auto before = page();
            const int closed = openOverlays();
            const auto openIt = [&] {
                d.open();
                EXPECT_TRUE(waitUntil([&] { return openOverlays() > closed; }, 10s)) << "it opens";
                EXPECT_TRUE(waitUntil([&] { return keysOnTheDialog(); }, 10s)) << "it takes the keys: " << keysName();
            };
            openIt();
            if (HasFailure()) return;
            settle();
            shot(tag + QStringLiteral("_") + d.name);
            for (const QKeyCombination& key : pageKeys) pressKey(key.key(), key.keyboardModifiers());
            EXPECT_GT(openOverlays(), closed) << "the page's keys leave it open";
            EXPECT_EQ(page(), before) << "no key reached the page behind";
            // A pop-up menu's rows are its own keys' (arrows); Tab goes round a dialog's buttons.
            if (!popupOpen()) {
                pressKey(Qt::Key_Tab);
                QWidget* reached = widgetWithTheKeys();
                EXPECT_TRUE(keysOnTheDialog()) << "Tab stays on it: " << keysName();
                EXPECT_TRUE(qobject_cast<QAbstractButton*>(reached) || (reached && reached->focusPolicy() & Qt::TabFocus)) << keysName();
                EXPECT_TRUE(showsTheFocus(reached)) << "the button Tab reached is ringed: " << keysName();
                if (!d.destructive.isEmpty()) {
                    EXPECT_NE(reached ? reached->objectName() : QString(), d.destructive) << "the safe button comes first";
                }
            }
            shot(tag + QStringLiteral("_") + d.name + QStringLiteral("_tab"));
            pressKey(Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([&] { return openOverlays() == closed; }, 10s)) << "Escape leaves it";
            EXPECT_EQ(page(), before) << "leaving changed nothing";
            giveThePageTheKeys();
            if (openOverlays() != closed) return;
            if (d.returnCloses) {
                openIt();
                settle();
                pressKey(Qt::Key_Return);
                EXPECT_TRUE(waitUntil([&] { return openOverlays() == closed; }, 10s)) << "Return takes its default; the keys are on " << keysName();
                if (openOverlays() != closed) shot(tag + QStringLiteral("_") + d.name + QStringLiteral("_return_left_it_open"));
                EXPECT_EQ(page(), before) << "its default is the safe one";
                giveThePageTheKeys();
            }
        }
    }

    void signedIn(const QString& tag) {
        signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
        ASSERT_FALSE(HasFatalFailure());
        // The first-load dialog over the dashboard: its one button is Tab's and Return's.
        ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("downloadDataDialog")) != nullptr; }, 10s));
        ASSERT_TRUE(waitUntil([&] { return keysOnTheDialog(); }, 10s)) << "the first-load dialog takes the keys: " << keysName();
        shot(tag + QStringLiteral("_first_load"));
        pressKey(Qt::Key_Tab);
        EXPECT_TRUE(keysOnTheDialog()) << keysName();
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return shown<CustomButton>(QStringLiteral("downloadStartWork")) != nullptr; }, 60s)) << "Return started the load";
        ASSERT_TRUE(waitUntil([&] { return keysOnTheDialog(); }, 10s)) << keysName();
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("downloadDataDialog")) == nullptr; }, 10s)) << "Return closed it";
        ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    }

    // A piece product with a barcode and stock enough in every shop, other than `other`.
    QString stockedBarcode(const QString& other = {}) {
        for (const Json& p : server_->store().products) {
            if (walkthrough::jsonText(p, "product_type_id") != QLatin1String(kProductTypeProduct) || p.value("is_marked", false) || p.value("is_scalable", false)) continue;
            const QString code = walkthrough::jsonText(p, "barcode");
            if (walkthrough::jsonText(p, "measurement_type") != QLatin1String("pcs") || code.isEmpty() || code == other) continue;
            bool stocked = true;
            for (const Json& st : p.value("stocks", Json::array())) stocked = stocked && st.value("total_measurement_value", 0.0) >= 5;
            if (stocked) return code;
        }
        return {};
    }
};

TEST_F(DialogKeysWalkthrough, TheSaleScreensDialogsAndTheSignOutTakeTheirKeys) {
    const QString tag = QStringLiteral("dialog_keys_sale");
    ASSERT_NO_FATAL_FAILURE(signedIn(tag));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    giveThePageTheKeys();
    const QString first = stockedBarcode();
    const QString second = stockedBarcode(first);
    ASSERT_FALSE(second.isEmpty());
    for (const auto& code : {first, second}) {
        const auto lines = page->bloc()->state().order.items.size();
        scan(page, code);
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == lines + 1; }, 10s)) << code.toStdString();
    }
    // The company's flags and the classifier's setting come a moment after the download (later on
    // a loaded machine); before them an unknown code is only "not in the catalogue".
    ASSERT_TRUE(waitUntil([&] { return getIt().get<CompanyFeatureFlags>()->isSalesQuickCreateProductEnabled() && page->bloc()->state().gs1Enabled; }, 30s))
        << "the quick-create flag is on";
    auto* left = page->body()->leftPanel();
    new_sale::SaleScreenFocus::instance().requestMainFocus();
    press(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return left->selectedIndex() == 0; }, 5s));
    shot(tag + QStringLiteral("_cart"));
    const auto cart = [&] { return page->bloc()->state().order.items; };
    const auto click = [](QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    };
    const QList<Dialog> dialogs = {
        // A code the catalogue does not know.
        {QStringLiteral("unknown_barcode"), [&] { scan(page, QStringLiteral("4781000000099")); }},
        {QStringLiteral("clear_cart_confirm"), [&] { click(left->clearButton()); }, true, QStringLiteral("alertConfirm")},
        {QStringLiteral("park_sheet"), [&] { press(Qt::Key_O); }},
        {QStringLiteral("line_discount"), [&] { press(Qt::Key_S); }},
        {QStringLiteral("new_customer"), [&] { click(page->body()->rightPanel()->createCustomerButton()); }},
        {QStringLiteral("cash_box_popup"), [&] { click(left->searchBar()->cashboxButton()); }},
    };
    // Right adds one to the selected line, D removes it.
    ASSERT_NO_FATAL_FAILURE(pressOnEach(tag, dialogs, {QKeyCombination(Qt::Key_Right), QKeyCombination(Qt::Key_D)}, cart));
    // On the page itself the same key acts.
    new_sale::SaleScreenFocus::instance().requestMainFocus();
    const auto before = cart();
    press(Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return cart() != before; }, 5s)) << "the page's own keys still work";

    // The sign-out's confirmation over the profile sheet.
    QTest::mouseClick(mainPage()->profileButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<main_page::ProfileSheet>() != nullptr; }));
    const int sheets = openOverlays();
    QTest::mouseClick(shown<main_page::ProfileSheet>()->logoutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("logoutConfirmSheet")) != nullptr && openOverlays() > sheets; }));
    EXPECT_TRUE(waitUntil([&] { return keysOnTheDialog(); }, 10s)) << keysName();
    shot(tag + QStringLiteral("_sign_out_confirm"));
    const auto keysOn = [] { return widgetWithTheKeys() ? widgetWithTheKeys()->objectName() : QString(); };
    // Tab goes as the buttons stand: back, "Да, выйти", "Отмена".
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(keysOn(), QStringLiteral("sheetClose")) << "the safe button comes first";
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(keysOn(), QStringLiteral("logoutYes"));
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(keysOn(), QStringLiteral("logoutCancel"));
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return openOverlays() == sheets; }, 10s)) << "Escape leaves the confirmation";
    EXPECT_EQ(getIt().get<SessionScopeController>()->state(), SessionState::active) << "nobody signed out";

    // Every action of the profile sheet is reached by Tab, ringed, and Enter on "О программе"
    // opens it over the sheet.
    auto* profile = shown<main_page::ProfileSheet>();
    ASSERT_NE(profile, nullptr);
    QSet<QWidget*> reached;
    for (int i = 0; i < 8 && !reached.contains(profile->aboutTile()); ++i) {
        pressKey(Qt::Key_Tab);
        QWidget* keys = widgetWithTheKeys();
        reached.insert(keys);
        if (keys == profile->changeShopTile() || keys == profile->logsTile() || keys == profile->aboutTile()) {
            EXPECT_EQ(ringedWidget(), keys) << "the tile Tab reached is ringed: " << keysName();
        }
    }
    EXPECT_TRUE(reached.contains(profile->changeShopTile())) << "\"Сменить магазин\" takes the keys";
    EXPECT_TRUE(reached.contains(profile->logsTile())) << "\"Скачать логи\" takes the keys";
    ASSERT_EQ(widgetWithTheKeys(), profile->aboutTile()) << keysName();
    shot(tag + QStringLiteral("_profile_tab"));
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("appInfoDialog")) != nullptr && openOverlays() > sheets; }, 10s))
        << "Enter opens the information";
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return openOverlays() == sheets; }, 10s)) << "Escape leaves the information, the sheet stays";
    pressKey(Qt::Key_Escape);

    // Enter on the ringed "Да, выйти" signs out.
    ASSERT_NO_FATAL_FAILURE(signOut(tag, {}, [&](QWidget*) {
        EXPECT_TRUE(waitUntil([&] { return keysOnTheDialog(); }, 10s)) << keysName();
        pressKey(Qt::Key_Tab);
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(keysOn(), QStringLiteral("logoutYes"));
        EXPECT_TRUE(static_cast<CustomButton*>(widgetWithTheKeys())->showsFocusRing()) << "the ring marks it";
        shot(tag + QStringLiteral("_sign_out_ringed"));
        pressKey(Qt::Key_Return);
    }));
}

TEST_F(DialogKeysWalkthrough, TheDebtsDialogsTakeTheirKeysAlsoWithoutAConnection) {
    const QString tag = QStringLiteral("dialog_keys_debts");
    ASSERT_NO_FATAL_FAILURE(signedIn(tag));
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().permissions.isActive(QStringLiteral("order-debt")); }, 10s));
    // The debts come with the inbound sync's round after the first download (every 15 s): it runs now.
    runTask(getIt().get<sync::InboundSyncEngine>()->runPeriodicPass(), 60s);
    router().go(routes::clientsDebt);
    clients_debt::ClientsDebtPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<clients_debt::ClientsDebtPage*>(router().currentPage())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().debtsGroups.isEmpty() && page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress; }, 30s));
    auto* model = static_cast<clients_debt::ClientDebtsModel*>(page->list()->model());
    int row = -1;
    for (int r = 0; r < model->rowCount() && row < 0; ++r) {
        const auto* rowAt = model->rowAt(r);
        if (rowAt && rowAt->debt && !rowAt->repayment && rowAt->debt->getStatus() != clients_debt::ClientDebtStatus::fullyPaid) row = r;
    }
    ASSERT_GE(row, 0) << "an unpaid debt is listed";
    const auto status = [&] { return std::make_pair(page->bloc()->state().filter.status, page->bloc()->state().page); };
    // Ctrl+P pays the marked debt, as "Погасить" does.
    const auto repay = [&] {
        page->list()->setFocus();
        page->list()->setCurrentIndex(model->index(row, 0));
        pressKey(Qt::Key_P, Qt::ControlModifier);
    };
    // Down from wherever the page put the keys marks a card, Enter opens it.
    giveThePageTheKeys();
    settle();
    pressKey(Qt::Key_Down);
    EXPECT_TRUE(page->list()->hasFocus() && page->list()->currentIndex().isValid()) << "Down reaches the cards: " << keysName();
    for (int i = 0; i < 4 && page->list()->hasFocus() && !(model->rowAt(page->list()->currentIndex().row()) && model->rowAt(page->list()->currentIndex().row())->debt); ++i) {
        pressKey(Qt::Key_Down);
    }
    const int closedDetails = openOverlays();
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("debtDetailsSheet")) != nullptr && openOverlays() > closedDetails; }, 10s))
        << "Enter opens the marked debt";
    shot(tag + QStringLiteral("_down_enter"));
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return openOverlays() == closedDetails; }, 10s));
    giveThePageTheKeys();
    // Ctrl+5 switches the page to the partly paid debts.
    const QList<QKeyCombination> pageKeys = {QKeyCombination(Qt::ControlModifier, Qt::Key_5), QKeyCombination(Qt::ControlModifier, Qt::Key_2)};
    ASSERT_NO_FATAL_FAILURE(pressOnEach(tag, {{QStringLiteral("payment_sheet"), repay}}, pageKeys, status));

    runTask(getIt().get<ConnectivityService>()->setDebugNetworkEnabled(false));
    ASSERT_TRUE(waitUntil([&] { return !storage()->internetConnection(); }, 5s));
    giveThePageTheKeys();
    ASSERT_NO_FATAL_FAILURE(pressOnEach(tag, {{QStringLiteral("no_connection"), repay, true}}, pageKeys, status));
    // Tab, then Space presses the button reached.
    const int closed = openOverlays();
    repay();
    ASSERT_TRUE(waitUntil([&] { return openOverlays() > closed; }, 10s));
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return openOverlays() == closed; }, 10s)) << "Space pressed its close button";
    runTask(getIt().get<ConnectivityService>()->setDebugNetworkEnabled(true));
}

// A scanner burst on the shift form is no cash amount, and its Enter opens no shift: the scan
// waits and reaches the cart once the shift is open.
TEST_F(DialogKeysWalkthrough, AScanOnTheShiftFormIsNoAmountAndReachesTheCartOnceTheShiftIsOpen) {
    const QString tag = QStringLiteral("dialog_keys_shift_scan");
    ASSERT_NO_FATAL_FAILURE(signedIn(tag));
    openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_NEW_SALE"), routes::newSale);
    new_sale::NewSalePage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = shown<new_sale::NewSalePage>()) != nullptr; }, 5s));
    using View = new_sale::NewSalePage::View;
    ASSERT_TRUE(waitUntil([&] { return page->view() == View::gate; }, 20s)) << "no shift is open yet";
    auto* gate = qobject_cast<open_cashbox::OpenCashboxPage*>(page->gatePage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->bloc()->state().getCashBoxesStatus == SubmissionStatus::success; }, 10s));
    ASSERT_NO_FATAL_FAILURE(chooseFirstCashbox(gate));
    ASSERT_TRUE(waitUntil([&] { return gate->bloc()->state().getCashboxStatus == SubmissionStatus::success; }, 10s));
    QTest::mouseClick(gate->amountField()->input(), Qt::LeftButton);
    ASSERT_TRUE(gate->amountField()->input()->hasFocus());
    const QString code = stockedBarcode();
    ASSERT_FALSE(code.isEmpty());
    scan(page, code);
    // Nothing may come of the burst: a while for a wrong amount or a shift request to show.
    pumpEvents(500ms);
    shot(tag + QStringLiteral("_scanned_on_the_form"));
    EXPECT_TRUE(gate->amountField()->input()->text().isEmpty()) << "the code is no amount: " << gate->amountField()->input()->text().toStdString();
    EXPECT_EQ(page->view(), View::gate) << "the burst's Enter opened no shift";
    EXPECT_TRUE(server_->store().shifts.isEmpty()) << "no shift was asked for";
    // The cashier types the float and opens the shift with Enter, as the guide says.
    QTest::keyClicks(gate->amountField()->input(), QStringLiteral("50000"));
    ASSERT_TRUE(waitUntil([&] { return gate->amountField()->input()->text().remove(QLatin1Char(' ')) == QStringLiteral("50000"); }, 5s))
        << gate->amountField()->input()->text().toStdString();
    QTest::keyClick(gate->amountField()->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->view() == View::body; }, 30s)) << page->lastGateReason().toStdString();
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == 1; }, 15s)) << "the scan reached the cart";
    for (const auto& [key, line] : page->bloc()->state().order.items) {
        EXPECT_TRUE(line.measurementValue && line.measurementValue->toDouble() == 1.0) << "once: " << key.toStdString();
    }
    shot(tag + QStringLiteral("_in_the_cart"));
}

// The grocery screen's side pages step back by Escape, also while their field has the keys;
// its line sheet is a dialog like the others.
TEST_F(DialogKeysWalkthrough, TheGroceryScreensPagesAndLineSheetAreLeftByEscape) {
    const QString tag = QStringLiteral("dialog_keys_grocery");
    ASSERT_NO_FATAL_FAILURE(signedIn(tag));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_QUICK_SALE"), routes::grocerySale, page));
    grocery::GrocerySaleModule* module = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (module = page->findChild<grocery::GrocerySaleModule*>()) != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque() != nullptr && !module->bloc()->state().favorites.isEmpty(); }, 15s));
    giveThePageTheKeys();
    module->searchField()->setFocus();
    scan(page, stockedBarcode());
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque()->items.size() == 1; }, 10s));
    const auto clickButton = [&](const char* name) {
        auto* b = module->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    const auto cheque = [&] { return module->bloc()->state().activeCheque()->items; };
    shot(tag + QStringLiteral("_cart"));
    const QList<Dialog> sheets = {
        // A tap on the line opens its sheet.
        {QStringLiteral("line_sheet"),
         [&] {
             auto* list = module->cart()->list();
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
         }},
        {QStringLiteral("clear_cheque_confirm"), [&] { clickButton("grocery_clear_button"); }},
    };
    ASSERT_NO_FATAL_FAILURE(pressOnEach(tag, sheets, {QKeyCombination(Qt::Key_Delete), QKeyCombination(Qt::Key_F1)}, cheque));
    using Module = grocery::GrocerySaleModule;
    struct SidePage {
        QString name;
        std::function<void()> open;
        int page;
        int back;
    };
    const QList<SidePage> pages = {
        {QStringLiteral("favorites_editor"),
         [&] {
             auto* grid = module->productsPart()->grid();
             const int edit = module->productsPart()->model()->rowCount() - 1;
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(edit, 0)).center());
         },
         Module::favoritesEditor, Module::products},
        {QStringLiteral("customer"), [&] { clickButton("grocery_client_button"); }, Module::client, Module::products},
        {QStringLiteral("note"),
         [&] {
             clickButton("grocery_action_menu_button");
             ASSERT_TRUE(waitUntil([&] { return module->leftPage() == Module::actionMenu; }, 5s));
             auto* notes = module->findChild<QAbstractButton*>(QStringLiteral("groceryMenuNote"));
             if (notes) QTest::mouseClick(notes, Qt::LeftButton);
             else module->showLeftPage(Module::notes);
         },
         Module::notes, Module::actionMenu},
    };
    for (const auto& side : pages) {
        SCOPED_TRACE(side.name.toStdString());
        side.open();
        ASSERT_TRUE(waitUntil([&] { return module->leftPage() == side.page; }, 5s)) << "it opens";
        settle();
        shot(tag + QStringLiteral("_") + side.name);
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return module->leftPage() == side.back; }, 5s)) << "Escape steps back, with the keys on " << keysName();
        module->showLeftPage(Module::products);
        giveThePageTheKeys();
    }
}

}  // namespace
}  // namespace tovix::app::dialog_keys
