// The page has its keys back once what lay over it has gone, and a field the cashier is done
// with keeps none of them: every key here goes through the window as the keyboard sends it,
// with no click on the page first and no help from the test to put the focus back.

#include "walkthrough_fixture.h"

#include "features/all_sales/presentation/all_sales_page.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/new_sale/presentation/widgets/customer_section.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_right_panel.h"
#include "features/order_single/presentation/order_page.h"
#include "features/payment/presentation/make_payment_page.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListView>

namespace tovix::app::keys_after_overlays {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class KeysAfterOverlaysWalkthrough : public ShellWalkthrough {
protected:
    // A key as the keyboard sends it, to whatever window has the keys now.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        keyToTheFocusWindow(k, modifiers);
        settle();
    }
    void typeText(const QString& text) {
        for (const QChar c : text) {
            charToTheFocusWindow(c.toLatin1());
            // A person's pace: slower than the scanner's burst.
            pumpEvents(120ms);
        }
        settle();
    }
    // The field draws its focus ring: the box around it is in its focused state.
    static bool ringed(CustomTextField* field) {
        auto* box = field->findChild<QWidget*>(QStringLiteral("fieldBox"));
        return box && box->property("state").toString() == QLatin1String("focused");
    }
    void closePayment() {
        auto* payment = shown<payment::MakePaymentPage>();
        ASSERT_NE(payment, nullptr);
        QPointer<payment::MakePaymentPage> open(payment);
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }, 10s)) << "the payment page goes by Escape";
    }
};

// Up marks the cart's line and Delete asks to remove it, also while the empty search has the
// caret (as it has from the screen's opening and after every product added); the sheet goes by
// Escape and the cart's keys work at once again; a letter goes to the search.
TEST_F(KeysAfterOverlaysWalkthrough, OnTheQuickSaleScreenUpThenDeleteAsksToRemoveTheMarkedLine) {
    const QString tag = QStringLiteral("keys_after_grocery");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_QUICK_SALE"), routes::grocerySale, page));
    grocery::GrocerySaleModule* module = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (module = page->findChild<grocery::GrocerySaleModule*>()) != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque() && module->bloc()->state().favorites.size() >= 2; }, 15s));
    const auto lines = [&] { return module->bloc()->state().activeCheque() ? module->bloc()->state().activeCheque()->items.size() : -1; };
    key(Qt::Key_F1);
    ASSERT_TRUE(waitUntil([&] { return lines() == 1; }, 10s)) << "F1 adds the first favourite";
    key(Qt::Key_F2);
    ASSERT_TRUE(waitUntil([&] { return lines() == 2; }, 10s)) << "F2 adds the second";
    const auto deleteSheet = [&] { return shown<QWidget>(QStringLiteral("groceryConfirmSheet")); };
    const auto marked = [&] { return module->bloc()->state().selectedItemIndex; };

    for (const char* round : {"first", "again after the sheet went"}) {
        SCOPED_TRACE(round);
        key(Qt::Key_Down);
        ASSERT_TRUE(waitUntil([&] { return marked() == 1; }, 5s)) << "Down marks the second line, not " << marked();
        key(Qt::Key_Up);
        ASSERT_TRUE(waitUntil([&] { return marked() == 0; }, 5s)) << "Up marks the first line, not " << marked();
        key(Qt::Key_Delete);
        ASSERT_TRUE(waitUntil([&] { return deleteSheet() != nullptr; }, 5s)) << "Delete asks; the keys were at " << keyboardFocusName();
        EXPECT_TRUE(deleteSheet()->findChildren<QLabel*>().size() > 0);
        shot(tag + QStringLiteral("_delete_asked"));
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return deleteSheet() == nullptr; }, 5s)) << "Escape leaves the question";
        EXPECT_EQ(lines(), 2) << "nothing removed";
    }
    // Confirmed, the marked line goes.
    key(Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return deleteSheet() != nullptr; }, 5s));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return lines() == 1; }, 5s)) << "Enter removes the line";
    // Escape leaves the search; a letter goes into it again.
    key(Qt::Key_Escape);
    EXPECT_FALSE(module->searchField()->hasFocus());
    typeText(QStringLiteral("m"));
    EXPECT_EQ(module->searchField()->text(), QStringLiteral("m")) << "a letter goes to the search; the keys were at " << keyboardFocusName();
    shot(tag + QStringLiteral("_letter_in_search"));
}

// J, "Ali", Escape on the sale screen: the list closes, the field keeps neither the text nor
// its ring, and the next letter is the page's (L pays).
TEST_F(KeysAfterOverlaysWalkthrough, EscapeInTheSaleScreensCustomerSearchLeavesItEmptyAndTheKeysWithThePage) {
    const QString tag = QStringLiteral("keys_after_customer");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(onASaleWithOneScannedLine(tag, page));
    auto* section = page->body()->rightPanel()->findChild<new_sale::CustomerSection*>();
    ASSERT_NE(section, nullptr);
    for (const char* round : {"first", "again"}) {
        SCOPED_TRACE(round);
        CustomerSearch* search = section->search();
        ASSERT_NE(search, nullptr);
        key(Qt::Key_J);
        ASSERT_TRUE(waitUntil([&] { return search->field()->input()->hasFocus(); }, 5s)) << "J puts the caret in the customer search";
        typeText(QStringLiteral("Ali"));
        ASSERT_EQ(search->text(), QStringLiteral("Ali"));
        ASSERT_TRUE(waitUntil([&] { return search->overlay()->isOpen() && !search->overlay()->isLoading() && !search->shownRows().isEmpty(); }, 10s))
            << "the list of matches opens";
        shot(tag + QStringLiteral("_typed"));
        key(Qt::Key_Escape);
        EXPECT_FALSE(search->overlay()->isOpen()) << "the list closes";
        EXPECT_TRUE(search->text().isEmpty()) << "no text left: \"" << search->text().toStdString() << "\"";
        EXPECT_TRUE(waitUntil([&] { return !ringed(search->field()) && !search->field()->input()->hasFocus(); }, 3s)) << "no ring, no caret";
        EXPECT_TRUE(waitUntil([&] { return keyboardTarget() && !search->isAncestorOf(keyboardTarget()); }, 3s)) << keyboardFocusName();
        shot(tag + QStringLiteral("_escaped"));
        typeText(QStringLiteral("l"));
        ASSERT_TRUE(waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 10s)) << "L is the page's: it pays";
        EXPECT_TRUE(search->text().isEmpty()) << "nothing typed into the field";
        ASSERT_NO_FATAL_FAILURE(closePayment());
    }
}

// A return on the fiscal cash box, where the product search is read-only: "/" leaves the keys
// with the page, a letter typed into the clicked search is lost there, and L then opens the
// payment page.
TEST_F(KeysAfterOverlaysWalkthrough, AReadOnlySearchKeepsItsLettersInAReturnOnAFiscalCashBox) {
    const QString tag = QStringLiteral("keys_after_fiscal_return");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    ASSERT_TRUE(page->bloc()->state().cashboxHasEpos) << "the first cash box is the fiscal one";
    clickAsAPerson(page->findChild<QAbstractButton*>(QStringLiteral("sale_return_button")));
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnExchangePage>() != nullptr; }, 10s));
    auto* returns = shown<return_exchange::ReturnExchangePage>();
    ASSERT_TRUE(waitUntil([&] { return !returns->bloc()->state().orders.isEmpty(); }, 15s));
    returns->list()->setFocus();
    returns->list()->setCurrentIndex(returns->list()->model()->index(0, 0));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnOrderPage>() != nullptr; }, 10s));
    auto* order = shown<return_exchange::ReturnOrderPage>();
    ASSERT_TRUE(waitUntil([&] { return order->bloc()->state().getOrderStatus != SubmissionStatus::inProgress && order->lines()->model()->rowCount() > 0; }, 10s));
    order->lines()->setFocus();
    order->lines()->setCurrentIndex(order->lines()->model()->index(0, 0));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !order->bloc()->state().itemSelection.isEmpty(); }, 5s));
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnExchangePage>() == nullptr && !page->bloc()->state().returnItems.isEmpty(); }, 10s))
        << "the line goes to the sale's return";
    auto* search = page->findChild<new_sale::ProductSearchField*>();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(waitUntil([&] { return search->input()->isReadOnly(); }, 5s)) << "the search is blocked in a fiscal return";
    shot(tag + QStringLiteral("_return_cart"));
    typeText(QStringLiteral("/"));
    EXPECT_FALSE(search->input()->hasFocus()) << "the read-only search keeps no caret";
    // Clicked, the blocked search keeps its silence and swallows what is typed there, as any
    // field does: "l" pays nothing. Escape leaves it for the page's keys.
    clickAsAPerson(search->input());
    ASSERT_TRUE(waitUntil([&] { return search->input()->hasFocus(); }, 5s)) << "the click gives the field the keys; they are at " << keyboardFocusName();
    typeText(QStringLiteral("l"));
    settle();
    EXPECT_EQ(shown<payment::MakePaymentPage>(), nullptr) << "a letter typed into the blocked search is no page key";
    EXPECT_TRUE(search->input()->text().isEmpty());
    EXPECT_EQ(openOverlays(), 0) << "no message, no dialog";
    shot(tag + QStringLiteral("_blocked_search_typed"));
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !search->input()->hasFocus(); }, 5s));
    typeText(QStringLiteral("l"));
    EXPECT_TRUE(waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 10s)) << "L opens the payment page; the keys were at " << keyboardFocusName();
    shot(tag + QStringLiteral("_payment"));
}

// The sales history's keys after an order's sheet is left each way: Escape, its close button, a
// click beside it.
TEST_F(KeysAfterOverlaysWalkthrough, TheSalesHistorysTabKeysWorkOnceAnOrdersSheetIsLeftEachWay) {
    const QString tag = QStringLiteral("keys_after_history");
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
    if (HasFatalFailure()) return;
    firstDownload(tag);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    auto sale = copyOfASale(QStringLiteral("WALK-KEYS-1"));
    ASSERT_TRUE(sale.has_value());
    soldNow(*sale);
    ASSERT_FALSE(ringUp(*sale).isEmpty()) << "a sale of today to open";
    auto* page = qobject_cast<all_sales::AllSalesPage*>(openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_ALL_SALES"), routes::allSales));
    ASSERT_NE(page, nullptr);
    const auto current = [&] { return qobject_cast<all_sales::AllSalesPage*>(router().currentPage()); };
    ASSERT_TRUE(waitUntil([&] { page = current(); return page && page->ordersModel()->rowCount() > 1 && page->ordersModel()->orderAt(1); }, 20s));
    const auto openOrder = [&] {
        auto* view = page->ordersView();
        clickAsAPerson(view->viewport(), view->visualRect(page->ordersModel()->index(1, 0)).center());
        ASSERT_TRUE(waitUntil([&] { return orderRead() != nullptr; }, 10s)) << "the order's sheet opens";
    };
    using Leave = std::function<void()>;
    const QList<std::pair<QString, Leave>> ways = {
        {QStringLiteral("escape"), [&] { key(Qt::Key_Escape); }},
        {QStringLiteral("close_button"),
         [&] {
             auto* sheet = shown<order_single::OrderPage>();
             QAbstractButton* close = nullptr;
             for (auto* b : sheet->findChildren<QAbstractButton*>(QStringLiteral("orderClose"))) {
                 if (b->isVisible()) close = b;
             }
             ASSERT_NE(close, nullptr);
             clickAsAPerson(close);
         }},
        {QStringLiteral("click_beside"), [&] { clickAsAPerson(page, QPoint(40, page->height() - 40)); }},
    };
    int tab = 0;
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NO_FATAL_FAILURE(openOrder());
        ASSERT_NO_FATAL_FAILURE(leave());
        ASSERT_TRUE(waitUntil([&] { return shown<order_single::OrderPage>() == nullptr; }, 5s)) << "the sheet goes";
        tab = tab == 0 ? 1 : 0;
        key(Qt::Key(Qt::Key_1 + tab), Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return page->shownTab() == tab; }, 5s)) << "Ctrl+" << tab + 1 << " turns the tab; the keys were at " << keyboardFocusName();
        // Back to the tab of all sales, where the order is.
        if (tab != 0) {
            key(Qt::Key_1, Qt::ControlModifier);
            ASSERT_TRUE(waitUntil([&] { return page->shownTab() == 0 && page->ordersModel()->orderAt(1); }, 10s));
            tab = 0;
        }
    }
}

}  // namespace
}  // namespace tovix::app::keys_after_overlays
