// The keys and clicks that reach the cart and the sheets over it, pressed and clicked as a person
// does: through the window, from where Qt hands them on and moves the focus. The on-screen
// keypad's first key replaces an amount the cashier marked; letters and Ctrl+digits typed into a
// quantity field stay there; the parked orders work by keys alone and by clicks on their tabs, at
// both screen sizes; F1 pressed right after a scan pays for the scanned line, every time.

#include "walkthrough_fixture.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/keyboard/compact_numeric_keypad.h"
#include "core/shared_ui/print/receipt_printing.h"
#include "core/shared_ui/switches/switches.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "core/utils/extensions/format_number.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/presentation/page/grocery_item_sheet.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "core/utils/extensions/format_number.h"
#include "features/new_sale/presentation/widgets/cart_item_product.h"
#include "features/new_sale/presentation/widgets/discount_sheet.h"
#include "features/new_sale/presentation/widgets/parking_sheet.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/scanner_burst_listener.h"
#include "features/payment/presentation/make_payment_page.h"
#include "features/payment/presentation/payment_widgets.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>

namespace tovix::app::cashier_keys {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::runTask;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class CashierKeysWalkthrough : public ShellWalkthrough {
protected:
    // A key as a person presses it, to the window with the keyboard, then a person's pause (a
    // digit waits out the scanner's gap, so that it goes on alone).
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (!QGuiApplication::focusWindow()) window_.activateWindow();
        keyToTheFocusWindow(k, modifiers);
        waitOutTheScannersGap();
        settle();
    }
    // Signed in on the quick sale, its cheque open with one scanned piece of a product that has
    // `stock` on hand; `code` is the piece's barcode.
    void onAQuickSaleWithOneScannedLine(const QString& tag, double stock, new_sale::NewSalePage*& page, grocery::GrocerySaleModule*& module,
                                        QString& code) {
        ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_QUICK_SALE"), routes::grocerySale, page));
        ASSERT_NO_FATAL_FAILURE(openQuickSaleCheque(page, module));
        code = pieceBarcodes(2, stock).value(0);
        ASSERT_FALSE(code.isEmpty());
        module->searchField()->setFocus();
        scan(page, code);
        ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque()->items.size() == 1; }, 10s));
    }
    void digits(const QString& number) {
        for (const QChar c : number) key(Qt::Key(Qt::Key_0 + c.digitValue()));
    }

    // Signed in on the sale screen, receipts left unprinted so that no preview waits after a
    // payment, the page with the keys.
    void onTheSaleScreen(const QString& tag, new_sale::NewSalePage*& page) {
        ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
        runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::never)));
        window_.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    }
    static double quantityOf(new_sale::NewSalePage* page, const QString& productId) {
        const auto* line = page->bloc()->state().order.items.find(productId);
        return line && line->measurementValue ? line->measurementValue->toDouble() : 0.0;
    }
    QString productOf(const QString& barcode) {
        for (const Json& p : server_->store().products) {
            if (walkthrough::jsonText(p, "barcode") == barcode) return walkthrough::jsonText(p, "id");
        }
        return {};
    }
    AppFlashBar* flashSaying(const QString& text) {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* bar = qobject_cast<AppFlashBar*>(w);
            if (bar && bar->isVisible() && bar->message() == text) return bar;
        }
        return nullptr;
    }

    // Whether the keys reach the sheet `w` lies on, or a widget of it (in a scaled window,
    // through the view).
    bool holdsTheKeys(QWidget* w) {
        QWidget* keys = keyboardTarget();
        QWidget* sheet = w->window();
        return keys && (keys == sheet || sheet->isAncestorOf(keys));
    }

    // The parked orders by keys and by clicks on their tabs, at the window's size now.
    void parkedOrdersByKeysAndClicks(const QString& tag);
    // A digit of the numeric keypad and one of the main keys on the quick sale, no field focused.
    void keypadDigitOnTheQuickSale(const QString& tag);
    // Parks the sale with one line of `code` until tomorrow, by clicks on the park button and its
    // sheet; the parked order's id.
    QString parkASale(new_sale::NewSalePage* page, const QString& code);
};

TEST_F(CashierKeysWalkthrough, TheKeypadsFirstKeyReplacesTheAmountTheCashierMarked) {
    const QString tag = QStringLiteral("keys_keypad");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(onTheSaleScreen(tag, page));
    const QString code = pieceBarcode(5);
    ASSERT_FALSE(code.isEmpty());
    scan(page, code);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == 1; }, 10s));
    const QString paidId = page->bloc()->state().order.orderId.value_or(QString());
    pumpEvents(200ms);
    key(Qt::Key_L);
    payment::MakePaymentPage* pay = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pay = shown<payment::MakePaymentPage>()) && !pay->typeTiles().isEmpty(); }, 10s)) << "L opens the payment";
    key(Qt::Key_F1);
    ASSERT_TRUE(waitUntil([&] { return pay->selectedTiles().size() == 1 && pay->selectedTiles()[0]->field()->hasFocus(); }, 10s)) << "F1 chooses cash";
    QLineEdit* amount = pay->selectedTiles()[0]->field();
    auto* pad = static_cast<payment::PaymentScreenKeyboard*>(pay->keypad());
    ASSERT_TRUE(waitUntil([&] { return pad->isVisible(); }, 5s)) << "the keypad shows beside the amount";
    const auto padKey = [&](const QString& k) { return pad->keypad()->findChild<QAbstractButton*>(QStringLiteral("key_") + k); };
    const auto paid = [&] { return pay->controller().state().payAmount; };

    // The cash the customer hands over, typed: it replaces the share F1 put there.
    digits(QStringLiteral("500000"));
    ASSERT_EQ(amount->text(), QStringLiteral("500 000"));
    // A click marks the amount whole; the keypad's 5 replaces it, and five zeros go on after it.
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(amount));
    EXPECT_EQ(amount->selectedText(), amount->text()) << "the click marks the amount";
    shot(tag + QStringLiteral("_marked"));
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(padKey(QStringLiteral("5"))));
    EXPECT_EQ(amount->text(), QStringLiteral("5")) << "not 5 000 005";
    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(clickAsAPerson(padKey(QStringLiteral("0"))));
    EXPECT_EQ(amount->text(), QStringLiteral("500 000"));
    EXPECT_TRUE(waitUntil([&] { return paid() == 500000; }, 5s)) << paid();
    shot(tag + QStringLiteral("_by_keypad"));

    // "3" typed over a marked amount, then a click and the keypad's 7: 7, not 37.
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(amount));
    key(Qt::Key_3);
    EXPECT_EQ(amount->text(), QStringLiteral("3"));
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(amount));
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(padKey(QStringLiteral("7"))));
    EXPECT_EQ(amount->text(), QStringLiteral("7"));
    EXPECT_TRUE(waitUntil([&] { return paid() == 7; }, 5s)) << paid();
    // Once typed on, the keypad goes on after the amount: delete takes the last digit off.
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(padKey(QStringLiteral("0"))));
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(padKey(QStringLiteral("delete"))));
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(padKey(QStringLiteral("5"))));
    EXPECT_EQ(amount->text(), QStringLiteral("75"));

    // 500 000 again, and L pays: the sale screen says so, as after F1.
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(amount));
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(padKey(QStringLiteral("5"))));
    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(clickAsAPerson(padKey(QStringLiteral("0"))));
    ASSERT_TRUE(waitUntil([&] { return paid() == 500000; }, 5s)) << paid();
    QPointer<payment::MakePaymentPage> open(pay);
    key(Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return open.isNull() && page->bloc()->state().order.orderId != paidId; }, 30s)) << "L pays and the next sale opens";
    EXPECT_TRUE(waitUntil([&] { return flashSaying(tovix::tr(QStringLiteral("MAKE_PAYMENT_SALE_SUCCESS"))) != nullptr; }, 5s))
        << "the payment page's payment says it went through";
    shot(tag + QStringLiteral("_paid"));
}

TEST_F(CashierKeysWalkthrough, LettersAndCtrlDigitsTypedIntoALinesQuantityStayThere) {
    const QString tag = QStringLiteral("keys_quantity");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(onTheSaleScreen(tag, page));
    const QStringList codes = pieceBarcodes(2, 10);
    ASSERT_EQ(codes.size(), 2);
    for (const auto& code : codes) {
        const auto lines = page->bloc()->state().order.items.size();
        scan(page, code);
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == lines + 1; }, 10s)) << code.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return cartShows(page, {productOf(codes[0]), productOf(codes[1])}); }, 10s))
        << "the lines are drawn and no field has the keys; they are at " << keyboardFocusName();
    auto* cart = page->body()->leftPanel();
    // A marked line, as the arrows leave it: a D that got through would remove it.
    key(Qt::Key_Down);
    ASSERT_EQ(cart->selectedIndex(), 0);
    QString marked;
    new_sale::CartItemProduct* line = nullptr;
    for (const auto& code : codes) {
        auto* l = cart->saleLine(productOf(code));
        if (l && l->view().selected) {
            line = l;
            marked = productOf(code);
        }
    }
    ASSERT_NE(line, nullptr) << "the marked line is on screen";
    QLineEdit* quantity = line->quantityField()->input();
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(quantity));
    ASSERT_TRUE(quantity->hasFocus()) << keyboardFocusName();
    key(Qt::Key_End);
    key(Qt::Key_Backspace);
    key(Qt::Key_3);
    key(Qt::Key_D);
    ASSERT_TRUE(waitUntil([&] { return quantityOf(page, marked) == 3; }, 5s)) << "the typed 3 reaches the line: " << quantityOf(page, marked);
    EXPECT_EQ(page->bloc()->state().order.items.size(), 2u) << "d removed no line";
    EXPECT_EQ(quantity->text(), QStringLiteral("3")) << "the field refused the d";
    // Ctrl and a digit, or a letter, type nothing and act on nothing.
    for (const Qt::Key k : {Qt::Key_2, Qt::Key_D, Qt::Key_S}) key(k, Qt::ControlModifier);
    pumpEvents(std::chrono::milliseconds(new_sale::NumberCounterInputField::kPauseMs + 100));
    EXPECT_EQ(quantityOf(page, marked), 3) << "Ctrl+2 left the 3";
    EXPECT_EQ(quantity->text(), QStringLiteral("3"));
    EXPECT_EQ(page->bloc()->state().order.items.size(), 2u);
    EXPECT_EQ(openOverlays(), 0) << "no discount sheet opened";
    shot(tag + QStringLiteral("_typed"));
    // The page's keys once the field is left: D removes the marked line.
    key(Qt::Key_Escape);
    new_sale::SaleScreenFocus::instance().requestMainFocus();
    key(Qt::Key_D);
    EXPECT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == 1; }, 10s)) << "D on the page removes the line";
}

TEST_F(CashierKeysWalkthrough, TheGroceryLineSheetKeepsItsQuantityAndItsKeypadReplacesAMarkedOne) {
    const QString tag = QStringLiteral("keys_grocery_sheet");
    new_sale::NewSalePage* page = nullptr;
    grocery::GrocerySaleModule* module = nullptr;
    QString code;
    ASSERT_NO_FATAL_FAILURE(onAQuickSaleWithOneScannedLine(tag, 10, page, module, code));
    const auto cheque = [&] { return module->bloc()->state().activeCheque()->items; };
    const auto before = cheque();
    const auto openSheet = [&]() -> grocery::GroceryCartItemActionSheet* {
        module->searchField()->setFocus();
        key(Qt::Key_Return);
        grocery::GroceryCartItemActionSheet* sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (sheet = shown<grocery::GroceryCartItemActionSheet>()) != nullptr; }, 10s)) << "Enter opens the line's sheet";
        settle();
        return sheet;
    };
    const auto leave = [&](grocery::GroceryCartItemActionSheet* sheet) {
        QPointer<grocery::GroceryCartItemActionSheet> open(sheet);
        key(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }, 5s)) << "Escape leaves it";
        EXPECT_EQ(cheque(), before) << "unapplied";
    };

    auto* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    const auto count = [&] { return sheet->input().state().countText; };
    // The sheet's own keys: 3 replaces the quantity shown; Ctrl+2 is no 2.
    key(Qt::Key_3);
    ASSERT_EQ(count(), QStringLiteral("3"));
    key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(count(), QStringLiteral("3")) << "Ctrl+2 on the sheet";
    // Nor in its quantity field, clicked into: the field refuses it and hands it to no digit key.
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(sheet->quantityField()));
    ASSERT_TRUE(sheet->quantityField()->hasFocus()) << keyboardFocusName();
    key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(count(), QStringLiteral("3")) << "Ctrl+2 in the field";
    EXPECT_EQ(sheet->quantityField()->text(), QStringLiteral("3"));
    shot(tag + QStringLiteral("_ctrl_2"));
    leave(sheet);

    // Opened again its quantity is marked: the keypad's first key replaces it, the next goes on.
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    auto* keypad = sheet->findChild<CompactNumericKeypad*>(QStringLiteral("groceryItemKeypad"));
    ASSERT_NE(keypad, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(keypad->findChild<QAbstractButton*>(QStringLiteral("key_7"))));
    EXPECT_EQ(count(), QStringLiteral("7")) << "not 17";
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(keypad->findChild<QAbstractButton*>(QStringLiteral("key_5"))));
    EXPECT_EQ(count(), QStringLiteral("75"));
    shot(tag + QStringLiteral("_keypad"));
    leave(sheet);

    // Marking codes as a scanner sends them, in the search and with the keys on the page: one scan
    // each, nothing of it typed anywhere. (A product scanned between them: the screen says a code
    // is unknown once for a run of unknown codes.)
    for (const bool inTheSearch : {true, false}) {
        SCOPED_TRACE(inTheSearch);
        if (inTheSearch) ASSERT_NO_FATAL_FAILURE(clickAsAPerson(module->searchField()));
        else new_sale::SaleScreenFocus::instance().requestMainFocus();
        settle();
        const auto lines = cheque();
        scanAsAScanner(QStringLiteral("010478000000014421ABCDEFGHIJKLM") + QChar(0x1D) + QStringLiteral("91EE10"));
        ASSERT_TRUE(waitUntil([&] { return flashSaying(tovix::tr(QStringLiteral("PRODUCT_NOT_FOUND_IN_CATALOG"))) != nullptr; }, 10s))
            << "the code is one scan";
        EXPECT_TRUE(module->searchField()->text().isEmpty()) << module->searchField()->text().toStdString();
        EXPECT_EQ(cheque(), lines);
        if (inTheSearch) shot(tag + QStringLiteral("_marking"));
        ASSERT_TRUE(waitUntil([&] { return shown<AppFlashBar>() == nullptr; }, 10s));
        if (!inTheSearch) break;
        scanAsAScanner(code);
        ASSERT_TRUE(waitUntil([&] { return cheque() != lines; }, 10s)) << "the product's own code adds it";
    }

    // The open cheque lives only in the quick sale's kept state: the sign-out, whose wipe removes
    // it, names it with its sum first.
    const auto open = *module->bloc()->state().activeCheque();
    const QString named = QStringLiteral("#") + open.chequeNumber + QStringLiteral(" (") +
                          formatMoneyWithCurrency(grocery::GrocceryHelper::getTotalPriceOfCheque(open), storage()->retailCurrency()) + QLatin1Char(')');
    bool warned = false;
    signOut(tag, [&](QWidget* warning) {
        auto* drafts = warning->findChild<QLabel*>(QStringLiteral("signOutDrafts"));
        ASSERT_NE(drafts, nullptr);
        EXPECT_TRUE(drafts->isVisible());
        EXPECT_TRUE(drafts->text().contains(named)) << drafts->text().toStdString() << " / " << named.toStdString();
        warned = true;
    });
    EXPECT_TRUE(warned) << "the sign-out warns of the open cheque";
}

QString CashierKeysWalkthrough::parkASale(new_sale::NewSalePage* page, const QString& code) {
    scan(page, code);
    EXPECT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == 1; }, 10s));
    const QString id = page->bloc()->state().order.orderId.value_or(QString());
    clickAsAPerson(page->findChild<QAbstractButton*>(QStringLiteral("billing_park")));
    new_sale::CreatePostponeSheet* park = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (park = shown<new_sale::CreatePostponeSheet>()) != nullptr; }, 10s)) << "the park button opens its sheet";
    if (!park) return {};
    clickAsAPerson(park->findChild<QAbstractButton*>(QStringLiteral("postponePreset")));
    clickAsAPerson(park->findChild<QAbstractButton*>(QStringLiteral("postponeApply")));
    EXPECT_TRUE(waitUntil([&] { return shown<new_sale::CreatePostponeSheet>() == nullptr && page->bloc()->state().order.orderId.has_value() &&
                                       page->bloc()->state().order.orderId != id; },
                          15s))
        << "the parked sale leaves the screen for a fresh one";
    return id;
}

void CashierKeysWalkthrough::parkedOrdersByKeysAndClicks(const QString& tag) {
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(onTheSaleScreen(tag, page));
    const QStringList codes = pieceBarcodes(2, 10);
    ASSERT_EQ(codes.size(), 2);
    auto* search = page->body()->leftPanel()->searchBar();
    ASSERT_NE(search, nullptr);
    const auto openSheet = [&]() -> draft_postpone::DraftPostponePage* {
        // A person reads the message over the button before clicking it.
        EXPECT_TRUE(waitUntil([&] { return shown<AppFlashBar>() == nullptr; }, 10s)) << "the messages go";
        clickAsAPerson(search->parkedButton());
        draft_postpone::DraftPostponePage* sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            sheet = shown<draft_postpone::DraftPostponePage>();
            return sheet && sheet->bloc()->state().getDraftsStatus == SubmissionStatus::success &&
                   sheet->bloc()->state().getPostponesStatus == SubmissionStatus::success;
        },
                              10s))
            << "the parked orders open";
        if (!sheet) {
            shot(tag + QStringLiteral("_not_opened"));
            return nullptr;
        }
        settle();
        // A person presses the sheet's keys once it is there to take them.
        EXPECT_TRUE(waitUntil([&] { return holdsTheKeys(sheet); }, 10s)) << "the sheet takes the keys; they are at " << keyboardFocusName();
        return sheet;
    };

    // The current sale's line makes it a draft; whether the parked tab has rows or none, its keys
    // flip the tabs from the moment the sheet opens, and a click on each tab shows it.
    scan(page, codes[0]);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == 1; }, 10s));
    auto* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    shot(tag + QStringLiteral("_opened"));
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet->tab(), 1) << "Ctrl+Tab right after the sheet opened; keys at " << keyboardFocusName();
    shot(tag + QStringLiteral("_parked_tab"));
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet->tab(), 0) << "and back, also from an empty tab; keys at " << keyboardFocusName();
    auto* tabs = sheet->findChild<CustomSwitch*>();
    ASSERT_NE(tabs, nullptr);
    const QPoint left(tabs->width() / 4, tabs->height() / 2);
    const QPoint right(tabs->width() * 3 / 4, tabs->height() / 2);
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(tabs, right));
    EXPECT_EQ(sheet->tab(), 1) << "a click on the parked tab";
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(tabs, left));
    EXPECT_EQ(sheet->tab(), 0) << "a click on the drafts tab";
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(tabs, right));
    EXPECT_EQ(sheet->tab(), 1);
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet->tab(), 0) << "the keys after a click";
    // Tab goes round the sheet's own widgets.
    key(Qt::Key_Tab);
    QWidget* reached = keyboardTarget();
    EXPECT_TRUE(reached && reached->window() == sheet->window() && reached != sheet->window()) << "Tab stays on the sheet: " << keyboardFocusName();
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>() == nullptr; }, 10s)) << "Escape closes it";

    // Two sales parked; one is deleted by keys alone, the other taken over by keys alone.
    const QString first = parkASale(page, codes[0]);
    const QString second = parkASale(page, codes[1]);
    ASSERT_FALSE(HasFailure());
    const auto openParked = [&](const QString& id) -> draft_postpone::SingleDraftPostponePage* {
        auto* list = openSheet();
        if (!list) return nullptr;
        key(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(list->tab(), 1);
        // The parked rows shown, and marked, before the arrows and Enter.
        EXPECT_TRUE(waitUntil([&] {
            auto* rows = list->findChild<QAbstractItemView*>(QStringLiteral("draftPostponeOrders"));
            return rows && rows->isVisible() && rows->currentIndex().isValid() && holdsTheKeys(list);
        },
                              10s))
            << "the parked rows take the keys; they are at " << keyboardFocusName();
        int row = -1;
        const auto& parked = list->bloc()->state().postpones;
        for (int i = 0; i < int(parked.size()); ++i) {
            if (parked[i].first == id) row = i;
        }
        EXPECT_GE(row, 0) << "the parked sale is listed";
        for (int i = 0; i < row; ++i) key(Qt::Key_Down);
        key(Qt::Key_Return);
        draft_postpone::SingleDraftPostponePage* order = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (order = shown<draft_postpone::SingleDraftPostponePage>()) && order->canComplete(); }, 10s))
            << "Enter opens the marked order";
        settle();
        return order;
    };
    auto* order = openParked(first);
    ASSERT_NE(order, nullptr);
    key(Qt::Key_Delete);
    CommonAlertDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = shown<CommonAlertDialog>()) != nullptr; }, 5s)) << "Delete asks first";
    // Tab as the buttons stand: the cross, the safe answer, then the deletion, ringed; Enter takes it.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(keyboardTarget(), confirm->confirmButton()) << keyboardFocusName();
    EXPECT_TRUE(showsTheFocus(confirm->confirmButton()));
    shot(tag + QStringLiteral("_delete_confirm"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>() == nullptr; }, 10s)) << "Enter on the ringed button deletes";
    const auto stored = [&](const QString& id) {
        auto reading = [id](sql::Session& s) { return OrderDao::get(s, id); };
        return runTask(getIt().get<TovixSqliteDatabase>()->run(std::move(reading)));
    };
    const auto gone = stored(first);
    EXPECT_TRUE(!gone || gone->deleted == true) << "the parked sale is deleted";

    // The other: Tab reaches its primary button, ringed; Enter alone takes it over.
    order = openParked(second);
    ASSERT_NE(order, nullptr);
    bool atTakeOver = false;
    for (int i = 0; i < 8 && !atTakeOver; ++i) {
        key(Qt::Key_Tab);
        atTakeOver = keyboardTarget() == order->completeButton();
    }
    EXPECT_TRUE(atTakeOver && showsTheFocus(order->completeButton())) << "Tab reaches the take-over; keys at " << keyboardFocusName();
    shot(tag + QStringLiteral("_take_over_ringed"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<draft_postpone::SingleDraftPostponePage>() == nullptr; }, 10s)) << "Escape goes back to the list";
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return (order = shown<draft_postpone::SingleDraftPostponePage>()) && order->canComplete(); }, 10s));
    settle();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>() == nullptr && page->bloc()->state().order.orderId == second; }, 15s))
        << "Enter takes the parked sale over";
    shot(tag + QStringLiteral("_taken_over"));

    // The sale taken over is the open one: its sheet does not offer its deletion, and Delete
    // says why instead of emptying the sale screen.
    order = openParked(second);
    ASSERT_NE(order, nullptr);
    EXPECT_FALSE(order->deleteButton()->isVisible()) << "no deletion offered under the open sale";
    EXPECT_TRUE(order->openNotice()->isVisible());
    key(Qt::Key_Delete);
    EXPECT_TRUE(waitUntil([&] {
        auto* flash = shown<AppFlashBar>();
        return flash && flash->message() == tovix::tr(QStringLiteral("DRAFT_POSTPONE_OPEN_ON_SCREEN"));
    },
                          5s))
        << "Delete is refused with its reason";
    EXPECT_EQ(shown<CommonAlertDialog>(), nullptr) << "nothing asks to delete it";
    shot(tag + QStringLiteral("_open_sale_kept"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<draft_postpone::SingleDraftPostponePage>() == nullptr; }, 10s));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>() == nullptr; }, 10s));
    EXPECT_EQ(page->bloc()->state().order.orderId, second) << "the open sale stays on the screen";
    const auto kept = stored(second);
    EXPECT_TRUE(kept && kept->deleted != true) << "and in the store";
}

TEST_F(CashierKeysWalkthrough, TheParkedOrdersWorkByKeysAloneAndByClicksOnTheirTabs) {
    parkedOrdersByKeysAndClicks(QStringLiteral("keys_parked"));
}

// The pages drawn scaled down to the smaller till's screen, and the sheets over them.
TEST_F(CashierKeysWalkthrough, TheParkedOrdersWorkByKeysAndClicksOnTheSmallerScreen) {
    onTheSmallerScreen();
    parkedOrdersByKeysAndClicks(QStringLiteral("keys_parked_small"));
}

// A digit of the numeric keypad typed while no field of the quick sale has the keys goes into none
// of its fields, nor moves the keys there; a digit of the main keys goes into its search.
void CashierKeysWalkthrough::keypadDigitOnTheQuickSale(const QString& tag) {
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_QUICK_SALE"), routes::grocerySale, page));
    grocery::GrocerySaleModule* module = nullptr;
    ASSERT_NO_FATAL_FAILURE(openQuickSaleCheque(page, module));
    new_sale::SaleScreenFocus::instance().requestMainFocus();
    settle();
    ASSERT_FALSE(new_sale::isEditableText(keyboardTarget())) << "no field has the keys: " << keyboardFocusName();
    key(Qt::Key_7, Qt::KeypadModifier);
    EXPECT_TRUE(module->searchField()->text().isEmpty()) << module->searchField()->text().toStdString();
    EXPECT_NE(keyboardTarget(), module->searchField()) << "the keypad's digit took the keys into the search";
    shot(tag + QStringLiteral("_keypad_digit"));
    key(Qt::Key_7);
    EXPECT_EQ(module->searchField()->text(), QStringLiteral("7")) << "a digit of the main keys";
    shot(tag + QStringLiteral("_main_digit"));
}

// The quick sale's cheques live only in its kept state, which a shop change deletes: with a line
// in the open cheque the change asks first, naming it, and "Отмена" keeps the shop and the cheque.
TEST_F(CashierKeysWalkthrough, AShopChangeAsksBeforeTheQuickSalesOpenChequeGoes) {
    const QString tag = QStringLiteral("keys_quick_shop_change");
    new_sale::NewSalePage* page = nullptr;
    grocery::GrocerySaleModule* module = nullptr;
    QString code;
    ASSERT_NO_FATAL_FAILURE(onAQuickSaleWithOneScannedLine(tag, 12, page, module, code));
    const QString number = module->bloc()->state().activeCheque()->chequeNumber;
    const QString shop = mainPage()->bloc()->state().user.currentShopId.value_or(QString());

    QTest::mouseClick(mainPage()->profileButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<main_page::ProfileSheet>() != nullptr; }));
    settle();
    shot(tag + QStringLiteral("_profile"));
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(shown<main_page::ProfileSheet>()->changeShopTile()));
    QAbstractButton* other = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto* sheet = shown<main_page::ChangeShopSheet>();
        if (!sheet) return false;
        for (auto* tile : sheet->findChildren<QAbstractButton*>(QStringLiteral("shopTile"))) {
            if (!tile->property("current").toBool()) other = tile;
        }
        return other != nullptr;
    },
                          10s))
        << "the administrator has another shop to choose";
    settle();
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(other));
    CommonAlertDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = shown<CommonAlertDialog>(QStringLiteral("changeShopDropsCheques"))) != nullptr; }, 10s))
        << "the change asks first";
    bool named = false;
    for (auto* label : question->findChildren<QLabel*>()) named = named || label->text().contains(number);
    EXPECT_TRUE(named) << "the question names cheque " << number.toStdString();
    shot(tag + QStringLiteral("_question"));
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(question->cancelButton()));
    ASSERT_TRUE(waitUntil([&] { return shown<CommonAlertDialog>(QStringLiteral("changeShopDropsCheques")) == nullptr; }, 5s));
    settle();
    EXPECT_EQ(mainPage()->bloc()->state().user.currentShopId.value_or(QString()), shop) << "the shop stays";
    ASSERT_NE(module->bloc()->state().activeCheque(), nullptr);
    EXPECT_EQ(module->bloc()->state().activeCheque()->items.size(), 1) << "and so does the cheque's line";
    shot(tag + QStringLiteral("_kept"));
}

TEST_F(CashierKeysWalkthrough, AKeypadDigitWithNoFieldFocusedIsTypedIntoNoFieldOfTheQuickSale) {
    keypadDigitOnTheQuickSale(QStringLiteral("keys_quick_keypad"));
}

TEST_F(CashierKeysWalkthrough, AKeypadDigitWithNoFieldFocusedIsTypedIntoNoFieldOfTheQuickSaleOnTheSmallerScreen) {
    onTheSmallerScreen();
    keypadDigitOnTheQuickSale(QStringLiteral("keys_quick_keypad_small"));
}

// F1 pressed at once after a scan, while the scan's line is still being looked up and written or
// just after it shows: each time the sale is paid in cash with that line, none is lost.
TEST_F(CashierKeysWalkthrough, F1RightAfterAScanPaysForTheScannedLineEveryTime) {
    const QString tag = QStringLiteral("keys_f1_burst");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(onTheSaleScreen(tag, page));
    const QString code = pieceBarcode(25);
    ASSERT_FALSE(code.isEmpty());
    const QString productId = productOf(code);
    const QString success = tovix::tr(QStringLiteral("MAKE_PAYMENT_SALE_SUCCESS"));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const QString orderId = page->bloc()->state().order.orderId.value_or(QString());
        ASSERT_FALSE(orderId.isEmpty());
        ASSERT_TRUE(page->bloc()->state().order.items.isEmpty());
        if (!QGuiApplication::focusWindow()) window_.activateWindow();
        // The scanner's burst, which reaches the program in one piece even while it is busy (its
        // keys wait in the window system's queue), and, within a tenth of a second, F1.
        scan(page, code);
        pumpEvents(std::chrono::milliseconds((round % 5) * 20));
        keyToTheFocusWindow(Qt::Key_F1);
        ASSERT_TRUE(waitUntil([&] { const auto& now = page->bloc()->state().order.orderId; return now.has_value() && now != orderId; }, 30s))
            << "F1 paid; the cart holds " << page->bloc()->state().order.items.size() << " lines";
        auto reading = [orderId](sql::Session& s) { return OrderDao::get(s, orderId); };
        const auto paid = runTask(getIt().get<TovixSqliteDatabase>()->run(std::move(reading)));
        ASSERT_TRUE(paid && paid->isPaid == true) << "the sale is stored paid";
        const auto items = paid->orderDetail ? paid->orderDetail->orderItems.value_or(QList<OrderItemRecord>{}) : QList<OrderItemRecord>{};
        ASSERT_EQ(items.size(), 1) << "with the scanned line";
        EXPECT_EQ(items.first().productId.value_or(QString()), productId);
        EXPECT_TRUE(waitUntil([&] { return flashSaying(success) != nullptr; }, 5s)) << "F1's payment says it went through";
        if (round == 0) shot(tag + QStringLiteral("_paid"));
    }
    // Right after the payment, while its message is still up, the first click on the clock opens
    // the parked orders.
    auto* parked = page->body()->leftPanel()->searchBar()->parkedButton();
    ASSERT_TRUE(waitUntil([&] { return clickable(parked); }, 10s));
    clickAsAPerson(parked);
    EXPECT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>() != nullptr; }, 5s)) << "the first click opens the parked orders";
    shot(tag + QStringLiteral("_clock_first_click"));
    keyToTheFocusWindow(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>() == nullptr; }, 10s));
}

// Keys typed at once across every change of screen a cashier meets, as a busy till hands them
// over: no turn of the event loop between the key that changes the screen and the keys after it.
// Each reaches what it was typed for, in order.
TEST_F(CashierKeysWalkthrough, KeysTypedAtOnceAcrossEveryChangeOfScreenReachWhatTheyWereTypedFor) {
    const QString tag = QStringLiteral("keys_at_once");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(onTheSaleScreen(tag, page));
    const QString code = pieceBarcode(30);
    ASSERT_FALSE(code.isEmpty());
    const QString productId = productOf(code);
    struct Stroke {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        std::optional<QString> text = std::nullopt;
    };
    const auto typed = [](const QString& chars) {
        QList<Stroke> out;
        for (const QChar c : chars) out << Stroke{Qt::Key(QTest::asciiToKey(c.toLatin1())), Qt::NoModifier, QString(c)};
        return out;
    };
    // Straight to the window system's entry, as a queue of keys reaches it, without the event
    // processing QTest does after each key.
    const auto atOnce = [&](const QList<QList<Stroke>>& groups) {
        if (!QGuiApplication::focusWindow()) window_.activateWindow();
        const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers held, const QString& text) {
            qt_handleKeyEvent(keyWindow(), type, key, held, text);
        };
        for (const auto& group : groups) {
            for (const auto& s : group) {
                const int modifier = s.modifiers & Qt::ShiftModifier ? Qt::Key_Shift : s.modifiers & Qt::ControlModifier ? Qt::Key_Control
                                                                                                                         : 0;
                // A key's text as the keyboard gives it ("l" for L), unless given.
                const char ascii = QTest::keyToAscii(s.key);
                const QString text = s.text ? *s.text : ascii ? QString(QChar::fromLatin1(ascii))
                                                              : QString();
                if (modifier) send(QEvent::KeyPress, modifier, Qt::NoModifier, {});
                send(QEvent::KeyPress, s.key, s.modifiers, text);
                send(QEvent::KeyRelease, s.key, s.modifiers, text);
                if (modifier) send(QEvent::KeyRelease, modifier, s.modifiers, {});
            }
        }
    };
    const auto stored = [&](const QString& id) {
        auto reading = [id](sql::Session& s) { return OrderDao::get(s, id); };
        return runTask(getIt().get<TovixSqliteDatabase>()->run(std::move(reading)));
    };
    QStringList orders;
    const Subscription seen = page->bloc()->listen([&orders](const sale::SaleState& s) {
        if (s.order.orderId && !orders.contains(*s.order.orderId)) orders << *s.order.orderId;
    });
    orders << page->bloc()->state().order.orderId.value_or(QString());
    const auto scanned = [&](double quantity) {
        return waitUntil([&] { return quantityOf(page, productId) == quantity && cartShows(page, {productId}); }, 10s);
    };

    // L and F1 at once: the payment page opens and takes cash, also while it still reads its
    // types. Then F1 and the cash handed over at once: every digit goes into the cash amount, the
    // ones typed while its field was being made too.
    scan(page, code);
    ASSERT_TRUE(scanned(1));
    const auto& price = page->bloc()->state().order.totalPrice;
    const double total = price ? price->toDouble() : 0.0;
    const QString cash = total <= 110000 ? QStringLiteral("110000") : QString::number(qint64(std::ceil(total / 10000) * 10000));
    atOnce({{{Qt::Key_L}, {Qt::Key_F1}}});
    payment::MakePaymentPage* pay = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pay = shown<payment::MakePaymentPage>()) && pay->selectedTiles().size() == 1 && holdsTheKeys(pay); }, 15s))
        << "F1 right after L chooses cash; the keys at " << keyboardFocusName();
    // A person clicks the cash card's close mark once it shows.
    ASSERT_TRUE(waitUntil([&] { return pay->selectedTiles().size() == 1 && clickable(pay->selectedTiles()[0]->removeButton()); }, 10s));
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(pay->selectedTiles()[0]->removeButton()));
    ASSERT_TRUE(waitUntil([&] { return pay->selectedTiles().isEmpty() && holdsTheKeys(pay); }, 10s));
    atOnce({{{Qt::Key_F1}}, typed(cash)});
    ASSERT_TRUE(waitUntil([&] { return pay->selectedTiles().size() == 1 && pay->controller().state().payAmount == cash.toDouble(); }, 15s))
        << "the cash typed after F1: "
        << (!pay                             ? std::string("no payment page")
            : pay->selectedTiles().isEmpty() ? "no amount field among " + std::to_string(pay->typeTiles().size()) + " types"
                                             : pay->selectedTiles()[0]->field()->text().toStdString())
        << "; the keys at " << keyboardFocusName();
    EXPECT_EQ(pay->selectedTiles()[0]->field()->text(), formatNumber(cash.toDouble()));
    shot(tag + QStringLiteral("_cash_typed"));
    // Enter in the amount only commits it: the page stays, nothing is paid.
    atOnce({{{Qt::Key_Return}}});
    settle();
    EXPECT_EQ(shown<payment::MakePaymentPage>(), pay);
    EXPECT_EQ(pay->controller().state().makePaymentStatus, SubmissionStatus::initial);

    // A capital L in the amount field pays; the next sale's scan and F1, typed at once after it,
    // go into the next sale and pay it.
    atOnce({{{Qt::Key_L, Qt::ShiftModifier, QStringLiteral("L")}}, typed(code), {{Qt::Key_Return}, {Qt::Key_F1}}});
    ASSERT_TRUE(waitUntil([&] { return orders.size() >= 3 && page->bloc()->state().order.orderId == orders.last() && shown<payment::MakePaymentPage>() == nullptr; }, 30s))
        << "two sales paid; the orders seen: " << orders.size();
    for (const int i : {0, 1}) {
        SCOPED_TRACE(i);
        const auto order = stored(orders[i]);
        ASSERT_TRUE(order && order->isPaid == true) << "the sale is stored paid";
        const auto items = order->orderDetail ? order->orderDetail->orderItems.value_or(QList<OrderItemRecord>{}) : QList<OrderItemRecord>{};
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items.first().productId.value_or(QString()), productId);
    }
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.isEmpty() && shown<AppFlashBar>() == nullptr; }, 10s));

    // A quantity typed, Escape, L: the payment page opens, nothing is paid in cash.
    scan(page, code);
    ASSERT_TRUE(scanned(1));
    auto* line = page->body()->leftPanel()->saleLine(productId);
    ASSERT_NE(line, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(line->quantityField()->input()));
    atOnce({{{Qt::Key_A, Qt::ControlModifier}}, typed(QStringLiteral("2")), {{Qt::Key_Escape}, {Qt::Key_L}}});
    ASSERT_TRUE(waitUntil([&] { return (pay = shown<payment::MakePaymentPage>()) && !pay->typeTiles().isEmpty(); }, 10s))
        << "L after Escape opens the payment; the keys were at " << keyboardFocusName();
    EXPECT_TRUE(pay->selectedTiles().isEmpty()) << "no payment type chosen by itself";
    EXPECT_TRUE(waitUntil([&] { return quantityOf(page, productId) == 2; }, 5s)) << "the quantity typed counts: " << quantityOf(page, productId);
    EXPECT_EQ(page->bloc()->state().order.orderId, orders.last()) << "nothing paid";
    QPointer<payment::MakePaymentPage> open(pay);
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }, 10s));

    // The line's discount sheet opened by S and its value typed at once.
    key(Qt::Key_Down);
    atOnce({{{Qt::Key_S}}, typed(QStringLiteral("5"))});
    new_sale::ProductDiscountPage* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<new_sale::ProductDiscountPage>()) != nullptr; }, 10s)) << "S opens the line's discount";
    EXPECT_TRUE(waitUntil([&] { return sheet->controls()->field()->text() == QStringLiteral("5"); }, 5s)) << sheet->controls()->field()->text().toStdString();
    QPointer<new_sale::ProductDiscountPage> discount(sheet);
    // Escape leaves the field, then the sheet.
    for (int i = 0; i < 2 && discount && discount->isVisible(); ++i) key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return discount.isNull() || !discount->isVisible(); }, 10s));

    // "/" and a word: the whole word goes into the search.
    waitOutTheScannersGap();
    atOnce({{{Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/")}}, typed(QStringLiteral("tea"))});
    QPointer<new_sale::ProductSearchDialog> hits;
    ASSERT_TRUE(waitUntil([&] { return (hits = shown<new_sale::ProductSearchDialog>()) && hits->field()->text() == QStringLiteral("tea"); }, 10s))
        << (hits ? hits->field()->text().toStdString() : "no list; the search reads " + page->body()->leftPanel()->searchBar()->searchField()->input()->text().toStdString());
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::ProductSearchDialog>() == nullptr; }, 5s));

    // Marking codes as a scanner sends them (capitals behind Shift, the group separator as
    // Ctrl+]), on the page and in the search: each is one scan of the whole code. Their letters
    // are the page's keys (D removes the line, J the customers, K the discount, L pays, O parks,
    // S the line's discount): none acts, none lands in a field.
    const QString gs(QChar(0x1D));
    const QList<std::pair<QString, bool>> bursts{
        {QStringLiteral("010478000000014421ABCDEFGHIJKLM") + gs + QStringLiteral("91EE10") + gs + QStringLiteral("92SOLD=="), false},
        {QStringLiteral("0104780000000144215LQ7K2P9XW4TA"), true}};
    for (const auto& [marking, inTheSearch] : bursts) {
        SCOPED_TRACE(marking.toStdString());
        auto* search = page->body()->leftPanel()->searchBar()->searchField()->input();
        if (inTheSearch) ASSERT_NO_FATAL_FAILURE(clickAsAPerson(search));
        else new_sale::SaleScreenFocus::instance().requestMainFocus();
        settle();
        scanAsAScanner(marking);
        // No product has the code: the scan says so.
        ASSERT_TRUE(waitUntil([&] { return flashSaying(tovix::tr(QStringLiteral("PRODUCT_DOES_NOT_EXIST_IN_CATALOG"))) != nullptr; }, 10s))
            << "the code is one scan";
        shot(tag + (inTheSearch ? QStringLiteral("_marking_in_search") : QStringLiteral("_marking_on_page")));
        EXPECT_EQ(quantityOf(page, productId), 2) << "D removed no line";
        EXPECT_EQ(page->bloc()->state().order.orderId, orders.last());
        EXPECT_FALSE(page->bloc()->state().isOrderPostpone);
        EXPECT_EQ(shown<payment::MakePaymentPage>(), nullptr) << "L paid nothing";
        EXPECT_EQ(shown<new_sale::CreatePostponeSheet>(), nullptr) << "O parked nothing";
        EXPECT_EQ(shown<new_sale::ProductDiscountPage>(), nullptr);
        for (auto* field : window_.findChildren<QLineEdit*>()) {
            EXPECT_FALSE(field->isVisible() && field->text().contains(marking.right(3))) << field->objectName().toStdString() << ": " << field->text().toStdString();
        }
        ASSERT_TRUE(waitUntil([&] { return shown<AppFlashBar>() == nullptr; }, 10s));
    }
}

}  // namespace
}  // namespace tovix::app::cashier_keys
