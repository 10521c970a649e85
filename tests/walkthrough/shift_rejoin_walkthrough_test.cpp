// A cashier leaves the shift from each sale screen ("Закрыть кассу", "Выйти") and joins it
// again on the shift screen ("Подключиться"): the screen comes back as it first opened, with a
// cheque of its own to sell in, not the empty state it was reset to meanwhile. The quick sale's
// question names the open cheque that leaving clears, with its number and sum; a word left in its
// search after an F key still shows what it matches.

#include "walkthrough_fixture.h"

#include "core/shared_ui/kit_text.h"
#include "core/utils/extensions/format_number.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/new_sale/presentation/widgets/cashbox_dialogs.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include <algorithm>

namespace tovix::app::shift_rejoin {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
using walkthrough::ShellWalkthrough;
using View = new_sale::NewSalePage::View;

class ShiftRejoinWalkthrough : public ShellWalkthrough {
protected:
    // The cashier of the first shop, signed in with the company's data downloaded.
    void signedInAsCashier(const QString& tag) {
        signIn(QStringLiteral("902223344"), QStringLiteral("kassa1234"), tag);
        if (HasFatalFailure()) return;
        firstDownload(tag);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    }

    // Takes the cash box of that name from the shift screen's list, as a person picks it.
    void chooseCashbox(open_cashbox::OpenCashboxPage* gate, const QString& name) {
        auto* select = gate->cashboxSelect();
        if (select->text() == name) return;
        clickAsAPerson(select->field()->input());
        ASSERT_TRUE(waitUntil([&] { return select->overlay()->isOpen() && !select->overlay()->isLoading() && select->shownNames().contains(name); }))
            << select->shownNames().join(QStringLiteral(", ")).toStdString();
        auto* list = select->overlay()->list();
        const int row = int(select->shownNames().indexOf(name));
        ASSERT_TRUE(waitUntil([&] { return !list->visualItemRect(list->item(row)).isEmpty(); }));
        clickAsAPerson(list->viewport(), list->visualItemRect(list->item(row)).center());
        ASSERT_TRUE(waitUntil([&] { return select->text() == name; })) << select->text().toStdString();
    }

    // The shift screen is on: "Касса 2" chosen, the shift joined (opened with a float when none
    // is open), and the sale screen back.
    void joinOnTheShiftScreen(new_sale::NewSalePage* page, const QString& tag) {
        ASSERT_TRUE(waitUntil([&] { return page->view() == View::gate; }, 20s)) << page->lastGateReason().toStdString();
        auto* gate = qobject_cast<open_cashbox::OpenCashboxPage*>(page->gatePage());
        ASSERT_NE(gate, nullptr);
        ASSERT_TRUE(waitUntil([&] { return gate->bloc()->state().getCashBoxesStatus == SubmissionStatus::success; }, 10s));
        ASSERT_NO_FATAL_FAILURE(chooseCashbox(gate, QStringLiteral("Касса 2")));
        ASSERT_TRUE(waitUntil([&] { return gate->bloc()->state().getCashboxStatus == SubmissionStatus::success; }, 10s));
        if (gate->amountField()->isVisible() && gate->amountField()->input()->text().isEmpty()) {
            clickAsAPerson(gate->amountField()->input());
            QTest::keyClicks(keyboardFocus(), QStringLiteral("100000"));
        }
        shot(tag + QStringLiteral("_shift_screen"));
        clickAsAPerson(gate->actionButton());
        ASSERT_TRUE(waitUntil([&] { return page->view() == View::body; }, 30s)) << page->lastGateReason().toStdString() << " " << loading(page->bloc()->state());
    }

    // "Выйти" in the question "Выйти из смены?", once it shows; the shift screen follows. The
    // question names `openCheques` (none: it names nothing) as what leaving clears.
    void confirmLeaving(new_sale::NewSalePage* page, const QString& openCheques = {}) {
        new_sale::ExitCashboxAlertDialog* question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = shown<new_sale::ExitCashboxAlertDialog>()) != nullptr; }, 10s)) << "the question shows";
        shot(QStringLiteral("shift_rejoin_leave_question"));
        QLabel* named = question->openChequesText();
        if (openCheques.isEmpty()) {
            EXPECT_FALSE(named->isVisible()) << named->text().toStdString();
        } else {
            EXPECT_TRUE(named->isVisible() && !named->visibleRegion().isEmpty()) << "the open cheque is named before the shift is left";
            EXPECT_EQ(named->text(), trArg(QStringLiteral("EXIT_CASHBOX_OPEN_CHEQUES"), QStringLiteral("cheques"), openCheques));
        }
        clickAsAPerson(question->confirmButton());
        ASSERT_TRUE(waitUntil([&] { return page->view() == View::gate; }, 30s)) << "the shift screen follows: " << page->lastGateReason().toStdString();
    }
};

TEST_F(ShiftRejoinWalkthrough, TheQuickSaleScreenOpensItsChequeAndFavouritesAgainAfterTheShiftIsJoinedAgain) {
    const QString tag = QStringLiteral("shift_rejoin_grocery");
    ASSERT_NO_FATAL_FAILURE(signedInAsCashier(tag));
    openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_QUICK_SALE"), routes::grocerySale);
    new_sale::NewSalePage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = shown<new_sale::NewSalePage>()) != nullptr; }, 5s));
    ASSERT_NO_FATAL_FAILURE(joinOnTheShiftScreen(page, tag + QStringLiteral("_first")));
    grocery::GrocerySaleModule* module = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (module = page->findChild<grocery::GrocerySaleModule*>()) != nullptr; }, 10s));
    // What the screen shows when it first opens: a cheque, its number and its count, the favourites.
    const auto whole = [&] {
        const auto& s = module->bloc()->state();
        return module->isVisible() && s.activeCheque() && !s.favorites.isEmpty() && module->productsPart()->model()->rowCount() > 0 &&
               module->cart()->title()->isVisible() && module->cart()->title()->text() == trArg(QStringLiteral("GROCERY_CART_TITLE"), QStringLiteral("count"), QStringLiteral("0"));
    };
    ASSERT_TRUE(waitUntil(whole, 15s)) << "the screen opens with a cheque and the favourites";
    const QString firstCheque = module->bloc()->state().activeCheque()->chequeId;
    shot(tag + QStringLiteral("_opened"));
    // A word typed, a letter taken off, Escape (the word and its results stay), then F1 adds the
    // first favourite: the word still shows what it matches, not "nothing found".
    const auto& first = module->bloc()->state().favorites.first();
    ASSERT_TRUE(first.product && first.product->name) << "the first favourite is a product";
    // Its brand, a word in Latin letters ("Lactel": "lact", then "lac").
    QString word;
    for (const QString& part : first.product->name->split(QLatin1Char(' '))) {
        const bool latin = part.size() >= 4 && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isLetter() && c.unicode() < 128; });
        if (latin && word.isEmpty()) word = part.left(4).toLower();
    }
    ASSERT_FALSE(word.isEmpty()) << first.product->name->toStdString();
    auto* products = module->productsPart();
    for (const QChar c : word) keyToTheFocusWindow(Qt::Key(QTest::asciiToKey(c.toLatin1())), Qt::NoModifier, QString(c));
    keyToTheFocusWindow(Qt::Key_Backspace);
    const QString typed = word.left(3);
    const auto showsResults = [&] {
        return products->searchField()->text() == typed && products->grid()->isVisible() && products->model()->rowCount() > 0 && !products->notice()->isVisible();
    };
    ASSERT_TRUE(waitUntil(showsResults, 10s)) << "\"" << products->searchField()->text().toStdString() << "\" finds itself";
    keyToTheFocusWindow(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(showsResults)) << "Escape leaves the word and its results";
    keyToTheFocusWindow(Qt::Key_F1);
    // A cheque with a line in it: leaving the shift clears it, and the question says so first.
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque() && module->bloc()->state().activeCheque()->items.size() == 1; }, 10s))
        << "F1 adds the first favourite";
    EXPECT_TRUE(waitUntil(showsResults, 10s)) << "after F1, \"" << products->searchField()->text().toStdString() << "\" shows "
                                              << products->model()->rowCount() << " tiles, notice \"" << products->notice()->text().toStdString() << "\"";
    shot(tag + QStringLiteral("_search_after_f1"));
    clickAsAPerson(module->findChild<QAbstractButton*>(QStringLiteral("grocerySearchClear")));
    ASSERT_TRUE(products->searchField()->text().isEmpty());
    const auto& built = *module->bloc()->state().activeCheque();
    const QString named = QStringLiteral("#") + built.chequeNumber + QStringLiteral(" (") +
                          formatMoneyWithCurrency(grocery::GrocceryHelper::getTotalPriceOfCheque(built), QStringLiteral("UZS")) + QLatin1Char(')');

    auto* menuButton = module->findChild<QAbstractButton*>(QStringLiteral("grocery_action_menu_button"));
    ASSERT_NE(menuButton, nullptr);
    clickAsAPerson(menuButton);
    ASSERT_EQ(module->leftPage(), grocery::GrocerySaleModule::actionMenu);
    auto* leave = module->findChild<QAbstractButton*>(QStringLiteral("groceryMenuCloseCashBox"));
    ASSERT_NE(leave, nullptr);
    ASSERT_TRUE(waitUntil([&] { return clickable(leave); })) << "the cash-box row shows for a cashier with finances";
    clickAsAPerson(leave);
    ASSERT_NO_FATAL_FAILURE(confirmLeaving(page, named));
    shot(tag + QStringLiteral("_left"));

    ASSERT_NO_FATAL_FAILURE(joinOnTheShiftScreen(page, tag + QStringLiteral("_again")));
    EXPECT_TRUE(waitUntil(whole, 15s)) << "cheque " << (module->bloc()->state().activeCheque() ? "there" : "missing") << ", favourites "
                                       << module->bloc()->state().favorites.size() << ", title \"" << module->cart()->title()->text().toStdString() << "\"";
    shot(tag + QStringLiteral("_joined_again"));
    const auto* cheque = module->bloc()->state().activeCheque();
    ASSERT_NE(cheque, nullptr);
    EXPECT_NE(cheque->chequeId, firstCheque) << "a fresh cheque, its order made anew";
    EXPECT_FALSE(cheque->chequeNumber.isEmpty()) << "the header shows the cheque's number";

    // And it sells: a scan lands in that cheque.
    const QString code = pieceBarcode(3);
    ASSERT_FALSE(code.isEmpty());
    scan(page, code);
    EXPECT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque() && module->bloc()->state().activeCheque()->items.size() == 1; }, 10s))
        << "the scanned product is in the cheque";
}

TEST_F(ShiftRejoinWalkthrough, TheSaleScreenOpensAFreshSaleAfterTheShiftIsJoinedAgain) {
    const QString tag = QStringLiteral("shift_rejoin_sale");
    ASSERT_NO_FATAL_FAILURE(signedInAsCashier(tag));
    openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_NEW_SALE"), routes::newSale);
    new_sale::NewSalePage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = shown<new_sale::NewSalePage>()) != nullptr; }, 5s));
    ASSERT_NO_FATAL_FAILURE(joinOnTheShiftScreen(page, tag + QStringLiteral("_first")));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    const auto firstOrder = page->bloc()->state().order.orderId;

    clickAsAPerson(page->body()->leftPanel()->searchBar()->cashboxButton());
    QWidget* operations = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (operations = shown<QWidget>(QStringLiteral("cashBoxOperations"))) != nullptr; }, 5s));
    clickAsAPerson(operations->findChild<QWidget*>(QStringLiteral("exitCashboxRow")));
    ASSERT_NO_FATAL_FAILURE(confirmLeaving(page));

    ASSERT_NO_FATAL_FAILURE(joinOnTheShiftScreen(page, tag + QStringLiteral("_again")));
    EXPECT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value() && page->bloc()->state().order.orderId != firstOrder; }, 15s))
        << "a fresh sale to ring up";
    shot(tag + QStringLiteral("_joined_again"));
    const QString code = pieceBarcode(3);
    ASSERT_FALSE(code.isEmpty());
    scan(page, code);
    EXPECT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == 1; }, 10s)) << "the scanned product is in the sale";
}

}  // namespace
}  // namespace tovix::app::shift_rejoin
