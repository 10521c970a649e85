// Where the keys are when a sale screen shows, and what Tab reaches on the payment page: every
// key here goes through the window as the keyboard sends it.

#include "walkthrough_fixture.h"

#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/focus_ring.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/main_page/main_page.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/payment/presentation/make_payment_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QPointer>

namespace tovix::app::screen_places {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class ScreenPlacesWalkthrough : public ShellWalkthrough {
protected:
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        keyToTheFocusWindow(k, modifiers);
        settle();
    }
    // Whether the keys are in `page` (its own focus or one of its widgets).
    bool keysIn(QWidget* page) {
        QWidget* keys = keyboardTarget();
        return keys && (keys == page || page->isAncestorOf(keys));
    }
};

// The keys left on the side menu's "Internet" switch (where they land after a sheet of another
// page was closed) do not stay there once the menu opens a sale screen: Space then is no switch
// of the till off the service, and the screen's own keys work at once. The same for the quick sale.
TEST_F(ScreenPlacesWalkthrough, ASaleScreenOpenedFromTheMenuHasTheKeysWhereverTheyWere) {
    const QString tag = QStringLiteral("places_first_keys");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    struct Screen {
        const char* name;
        const char* entry;
        QString route;
    };
    for (const Screen& screen : {Screen{"sale", "MENU_NEW_SALE", routes::newSale}, Screen{"quick_sale", "MENU_QUICK_SALE", routes::grocerySale}}) {
        SCOPED_TRACE(screen.name);
        ASSERT_NE(openFromNavigation(QStringLiteral("MENU_PRODUCTS"), QStringLiteral("MENU_CATALOG"), routes::catalog), nullptr);
        QWidget* box = mainPage()->internetSwitch();
        ASSERT_NE(box, nullptr) << "the demo's development server shows the switch in the open menu";
        auto* online = box->findChild<QCheckBox*>();
        ASSERT_NE(online, nullptr);
        const bool wasOn = online->isChecked();
        online->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return keyboardTarget() == online; }, 5s)) << "the keys are on the switch: " << keyboardFocusName();
        openFromNavigation(QStringLiteral("MENU_SALES"), QString::fromLatin1(screen.entry), screen.route);
        ASSERT_TRUE(waitUntil([&] { return (page = shown<new_sale::NewSalePage>()) != nullptr && page->view() == new_sale::NewSalePage::View::body; }, 30s));
        ASSERT_TRUE(waitUntil([&] { return keysIn(page); }, 5s)) << "the keys stayed at " << keyboardFocusName();
        shot(tag + QStringLiteral("_") + QString::fromLatin1(screen.name) + QStringLiteral("_shown"));
        key(Qt::Key_Space);
        EXPECT_EQ(online->isChecked(), wasOn) << "Space switched the till's connection";
        EXPECT_TRUE(keysIn(page)) << keyboardFocusName();
        if (screen.route == routes::newSale) {
            auto* search = page->findChild<new_sale::ProductSearchField*>();
            ASSERT_NE(search, nullptr);
            // At a person's pace: keys close together are a scanner's.
            test::pumpEvents(150ms);
            charToTheFocusWindow('/');
            settle();
            EXPECT_TRUE(waitUntil([&] { return search->input()->hasFocus(); }, 5s)) << "\"/\" is the page's: the search takes the keys";
            key(Qt::Key_Escape);
        } else {
            grocery::GrocerySaleModule* module = nullptr;
            ASSERT_NO_FATAL_FAILURE(openQuickSaleCheque(page, module));
            EXPECT_TRUE(waitUntil([&] { return keysIn(module); }, 5s)) << "the quick sale has the keys: " << keyboardFocusName();
        }
    }
}

// Tab on the payment page reaches only what it rings: the amount typed, never the page or its
// scrolling body. A field of the kit rings by its box, so the box is what must show it, also in
// the scaled window, where the sheet's window is activated again under the field.
TEST_F(ScreenPlacesWalkthrough, TabOnThePaymentPageRingsWhatItReaches) {
    const QString tag = QStringLiteral("places_payment_tab");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(onASaleWithOneScannedLine(tag, page));
    QPointer<payment::MakePaymentPage> payment;
    key(Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return (payment = shown<payment::MakePaymentPage>()) && !payment->typeTiles().isEmpty(); }, 15s)) << "the payment page opens";
    if (payment->selectedTiles().isEmpty()) {
        key(Qt::Key_F1);
        ASSERT_TRUE(waitUntil([&] { return payment && payment->selectedTiles().size() == 1; }, 10s)) << "F1 chooses cash";
    }
    ASSERT_TRUE(waitUntil([&] { return payment && payment->payEnabled(); }, 10s)) << "cash covers the total";
    // The box of the kit's field around the widget with the keys, if it lies in one.
    const auto boxAround = [](QWidget* w) -> QWidget* {
        for (QWidget* up = w; up; up = up->parentWidget()) {
            if (auto* field = qobject_cast<CustomTextField*>(up)) return field->findChild<QWidget*>(QStringLiteral("fieldBox"));
        }
        return nullptr;
    };
    int stops = 0;
    QWidget* last = nullptr;
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Tab);
        QWidget* keys = keyboardTarget();
        ASSERT_NE(keys, nullptr);
        if (keys == last) break;
        last = keys;
        ++stops;
        EXPECT_TRUE(payment->isAncestorOf(keys)) << "Tab stays on the page: " << keyboardFocusName();
        EXPECT_NE(keys->objectName(), QStringLiteral("paymentScroll")) << "the scrolling body is no stop";
        EXPECT_TRUE(keys->property("drawsOwnFocusRing").toBool() || ringedWidget() == keys) << keyboardFocusName() << " is reached without a ring";
        if (QWidget* box = boxAround(keys)) {
            // Once the window is at rest: a late activation must not take the ring off.
            test::pumpEvents(300ms);
            settle();
            EXPECT_TRUE(keys->hasFocus()) << keyboardFocusName();
            EXPECT_EQ(box->property("state").toString(), QStringLiteral("focused")) << "the box of " << keyboardFocusName() << " draws no ring";
        }
        shot(tag + QStringLiteral("_tab_%1").arg(i + 1));
    }
    EXPECT_GT(stops, 0) << "Tab reaches the cash amount";
    key(Qt::Key_B);
    EXPECT_TRUE(waitUntil([&] { return !payment; }, 10s)) << "B closes the page from where Tab left the keys";
}

}  // namespace
}  // namespace tovix::app::screen_places
