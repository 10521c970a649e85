// Keys pressed on a sheet, a dialog or a page laid over the cart belong to it: on the sale and
// the grocery screens every one of them is opened as a person opens it, the arrows, Ctrl+arrows,
// digits and F-keys are pressed there, Tab goes round its controls (each shown, not grey and
// ringed, and back to the first), it is left with Escape (or its own way back), and the cart
// behind is as it was. The parked orders and the return search open their marked order by Down
// and Enter, before a Tab and after one.

#include "walkthrough_fixture.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/switches/switches.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/new_sale/presentation/widgets/hotkey_header_widget.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_right_panel.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/scanner_burst_listener.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>

#include <algorithm>
#include <optional>
#include <string_view>

namespace tovix::app::sheet_keys {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

// One thing laid over the cart: how a person opens it, whether it is open, how they leave it.
struct Over {
    QString name;
    std::function<void()> open;
    std::function<bool()> isOpen;
    std::function<void()> leave;
    bool onAnOverlay = true;  // a sheet or dialog that takes the keys, not a page of the screen
};

class SheetKeysWalkthrough : public ShellWalkthrough {
protected:
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { keyToTheFocusWindow(key, modifiers); }
    // The widget the keys reach: in a scaled-down window the one focused in the view's scene (an
    // embedded menu itself when nothing in it has the focus).
    QWidget* keysReach() {
        QWidget* focused = QApplication::focusWidget();
        auto* view = qobject_cast<QGraphicsView*>(focused);
        if (!view || !view->scene() || !view->scene()->focusItem() || !view->scene()->focusItem()->isWidget()) return focused;
        auto* proxy = qobject_cast<QGraphicsProxyWidget*>(static_cast<QGraphicsWidget*>(view->scene()->focusItem()));
        if (!proxy || !proxy->widget()) return nullptr;
        return proxy->widget()->focusWidget() ? proxy->widget()->focusWidget() : proxy->widget();
    }
    // A pop-up is open: in a scaled-down window it lies in the view's scene, where it is no
    // active pop-up of the application.
    static bool popupOpen() {
        if (QApplication::activePopupWidget()) return true;
        const auto tops = QApplication::topLevelWidgets();
        return std::any_of(tops.begin(), tops.end(), [](QWidget* w) { return w->isVisible() && w->windowType() == Qt::Popup; });
    }
    // The widget with the keys lies on an overlay, not on the page behind it.
    bool keysOnAnOverlay() {
        if (QApplication::activePopupWidget()) return true;
        QWidget* focused = keysReach();
        if (!focused) return false;
        return ModalRoute::of(focused) != nullptr || focused->window() != pageWindow();
    }
    // A sheet or dialog the opener brings up: open while there is one more overlay than before.
    Over overlay(const QString& name, std::function<void()> open) {
        auto before = std::make_shared<int>(0);
        return Over{name,
                    [this, before, open] {
                        *before = openOverlays();
                        open();
                    },
                    [this, before] { return openOverlays() > *before; },
                    [this] { pressKey(Qt::Key_Escape); }};
    }

    static std::string nameOf(const QWidget* w) {
        return w ? std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'" : std::string("none");
    }
    // Where a control and a ring of its own (or of the box around it) show, in its window.
    static QRect ringArea(QWidget* w) {
        QWidget* top = w->window();
        return QRect(w->mapTo(top, QPoint(0, 0)), w->size()).adjusted(-24, -24, 24, 24) & top->rect();
    }
    struct Look {
        QPointer<QWidget> w;
        QRect area;
        QImage withTheKeys;
    };
    static Look look(QWidget* w) { return Look{w, ringArea(w), w->window()->grab(ringArea(w)).toImage()}; }
    // Whether the control just left looked otherwise while it had the keys (a ring, a coloured
    // border, a caret): its area drawn then and now, save where the control that has them now
    // shows, whose own ring may lie there.
    static bool showedTheKeys(const Look& was, QWidget* now) {
        if (!was.w) return true;
        QWidget* top = was.w->window();
        const QImage without = top->grab(was.area).toImage().convertToFormat(was.withTheKeys.format());
        if (without.size() != was.withTheKeys.size()) return true;
        const QRect skip = now && now->window() == top ? ringArea(now).translated(-was.area.topLeft()) : QRect();
        for (int y = 0; y < without.height(); ++y) {
            for (int x = 0; x < without.width(); ++x) {
                if (!skip.contains(x, y) && without.pixel(x, y) != was.withTheKeys.pixel(x, y)) return true;
            }
        }
        return false;
    }
    // Tab goes round the open sheet's own controls and back to the first: each one it reaches
    // lies on the sheet, is shown, is not grey and shows that it has the keys.
    void tabRound(const QString& name) {
        SCOPED_TRACE("Tab round of " + name.toStdString());
        QPointer<QWidget> start = keysReach();
        ASSERT_NE(start, nullptr);
        QList<QWidget*> stops;
        std::optional<Look> last;
        for (int i = 0; i < 40; ++i) {
            pressKey(Qt::Key_Tab);
            QCoreApplication::processEvents();
            QWidget* w = keysReach();
            ASSERT_NE(w, nullptr) << "Tab " << i + 1 << " leaves the keys with no one";
            ASSERT_TRUE(keysOnAnOverlay()) << "Tab " << i + 1 << " takes the keys off the sheet to " << nameOf(w);
            if (last && last->w == w) {
                // Only a sheet with one control keeps them there; a list it started on is one more.
                const bool another = start && start != w && (start->focusPolicy() & Qt::TabFocus) && !start->isAncestorOf(w);
                EXPECT_TRUE(stops.size() == 1 && !another) << "Tab stays on " << nameOf(w) << ", having started on " << nameOf(start);
                break;
            }
            // The only control, which had the keys from the start, keeps them.
            if (!last && w == start) {
                stops << w;
                break;
            }
            if (last) {
                EXPECT_TRUE(showedTheKeys(*last, w)) << "Tab reached " << nameOf(last->w) << ", which showed no ring";
            }
            if (stops.contains(w)) {
                EXPECT_EQ(w, stops.first()) << "Tab goes round to the first control again, not to " << nameOf(w);
                break;
            }
            const auto* custom = qobject_cast<const CustomButton*>(w);
            EXPECT_TRUE(w->isVisible() && w->isEnabled() && !(custom && custom->isDisabledLook())) << "Tab reaches a hidden or grey " << nameOf(w);
            stops << w;
            last = look(w);
        }
    }

    // On a list sheet that has the keys: Down and Enter open the marked order; back from it,
    // Tab moves the keys off the list, and Down and Enter open it again.
    void openTheMarkedOrder(const std::function<bool()>& orderOpen, const std::function<bool()>& orderGone) {
        for (const char* when : {"before a Tab", "after a Tab"}) {
            SCOPED_TRACE(when);
            // Keys once the sheet has them, as a person presses them once the sheet is there: on
            // an X server the new window may take them a moment after its list has come.
            ASSERT_TRUE(waitUntil([&] { return keysOnAnOverlay(); }, 10s));
            if (std::string_view(when) == "after a Tab") {
                QWidget* list = keysReach();
                pressKey(Qt::Key_Tab);
                ASSERT_NE(keysReach(), list) << "Tab moves the keys off the list";
            }
            pressKey(Qt::Key_Down);
            pressKey(Qt::Key_Return);
            ASSERT_TRUE(waitUntil(orderOpen, 10s)) << "Down and Enter open the marked order " << when << "; the keys are at " << nameOf(keysReach());
            if (std::string_view(when) == "after a Tab") return;
            pressKey(Qt::Key_Escape);
            ASSERT_TRUE(waitUntil(orderGone, 10s));
        }
    }

    // Opens each thing in turn, presses the cart's keys on it, leaves it; `cart` is what must
    // not change meanwhile.
    template <class Cart>
    void pressOverEach(const QString& tag, const QList<Over>& overs, Cart cart) {
        for (const auto& over : overs) {
            SCOPED_TRACE(over.name.toStdString());
            const auto before = cart();
            over.open();
            ASSERT_TRUE(waitUntil([&] { return over.isOpen(); }, 10s)) << "it opens";
            // Without the keys it would leave them to the page behind.
            if (over.onAnOverlay) {
                EXPECT_TRUE(waitUntil([&] { return keysOnAnOverlay(); }, 10s)) << "it takes the keys: " << (keysReach() ? keysReach()->metaObject()->className() : "none");
            }
            shot(tag + QStringLiteral("_") + over.name);
            for (auto [key, modifiers] : std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
                     {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Up, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Left, Qt::NoModifier}, {Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Left, Qt::ControlModifier}, {Qt::Key_1, Qt::NoModifier}, {Qt::Key_2, Qt::NoModifier}, {Qt::Key_F1, Qt::NoModifier}, {Qt::Key_F2, Qt::NoModifier}, {Qt::Key_F8, Qt::NoModifier}}) {
                pressKey(key, modifiers);
                // A digit waits out the scanner's gap, as a person's next key does, so that each
                // goes on alone; the other keys pass at once and need only their posted events.
                const bool held = modifiers == Qt::NoModifier && key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde;
                if (held) waitOutTheScannersGap();
                else pumpEvents(10ms);
            }
            // A pop-up's rows are its arrows'; a sheet's and a dialog's controls are Tab's.
            if (over.onAnOverlay && !popupOpen()) {
                // Once what the keys above changed (a payment type's fields) has come to rest.
                settle();
                ASSERT_TRUE(waitUntil([&] { return keysOnAnOverlay(); }, 10s));
                tabRound(over.name);
            }
            over.leave();
            ASSERT_TRUE(waitUntil([&] { return !over.isOpen(); }, 10s)) << "it is left by its key";
            settle();
            EXPECT_EQ(cart(), before) << "the cart behind is as it was";
            // The page takes the keys again, as it does once a sheet is gone.
            window_.activateWindow();
            new_sale::SaleScreenFocus::instance().requestMainFocus();
            EXPECT_TRUE(waitUntil([&] { return keysReach() != nullptr && !keysOnAnOverlay(); })) << "the page has the keys again; they are at "
                                                                                                 << (keysReach() ? keysReach()->metaObject()->className() : "none");
        }
    }
};

TEST_F(SheetKeysWalkthrough, KeysPressedOverTheSaleScreensSheetsNeverReachTheCart) {
    const QString tag = QStringLiteral("sheet_keys_sale");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    const QStringList codes = pieceBarcodes(2, 3);
    ASSERT_EQ(codes.size(), 2);
    for (const auto& code : codes) {
        const auto lines = page->bloc()->state().order.items.size();
        scan(page, code);
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == lines + 1; }, 10s)) << code.toStdString();
    }
    auto* left = page->body()->leftPanel();
    auto* right = page->body()->rightPanel();
    auto* search = left->searchBar();
    // The first line selected, as the arrow keys leave it, so that a key that got through acts.
    new_sale::SaleScreenFocus::instance().requestMainFocus();
    press(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return left->selectedIndex() == 0; }, 5s));
    shot(tag + QStringLiteral("_cart"));
    const auto cart = [&] {
        const auto& order = page->bloc()->state().order;
        return std::make_pair(order.orderId, order.items);
    };
    const auto click = [](QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    };
    const std::function<bool()> parkedOrderOpen = [&] {
        auto* order = shown<draft_postpone::SingleDraftPostponePage>();
        return order && order->lines()->isVisible();
    };
    const std::function<bool()> returnOrderOpen = [&] {
        auto* order = shown<return_exchange::ReturnOrderPage>();
        return order && order->bloc()->state().getOrderStatus != SubmissionStatus::inProgress;
    };
    const QList<Over> overs = {
        overlay(QStringLiteral("line_discount"), [&] { press(Qt::Key_S); }),
        overlay(QStringLiteral("hotkeys"), [&] { click(page->body()->hotkeyHeader()->openButton()); }),
        overlay(QStringLiteral("sellers"), [&] { click(left->findChild<QAbstractButton*>(QStringLiteral("seller_chip_add"))); }),
        overlay(QStringLiteral("parked"), [&] { click(search->parkedButton()); }),
        overlay(QStringLiteral("returns"), [&] { click(search->returnButton()); }),
        // A parked order opened by the list's keys, before a Tab and after one: Down and Enter
        // open the marked order, also once Tab has moved the keys off the list.
        Over{QStringLiteral("parked_order"),
             [&] {
                 click(search->parkedButton());
                 ASSERT_TRUE(waitUntil([&] {
                     auto* list = shown<draft_postpone::DraftPostponePage>();
                     return list && list->bloc()->state().getDraftsStatus == SubmissionStatus::success && list->list()->isVisible() &&
                            list->list()->model()->rowCount() > 0;
                 },
                                       15s));
                 ASSERT_NO_FATAL_FAILURE(openTheMarkedOrder(parkedOrderOpen, [&] { return shown<draft_postpone::SingleDraftPostponePage>() == nullptr; }));
             },
             parkedOrderOpen,
             [&] {
                 pressKey(Qt::Key_Escape);
                 ASSERT_TRUE(waitUntil([&] { return shown<draft_postpone::SingleDraftPostponePage>() == nullptr; }, 10s));
                 ASSERT_TRUE(waitUntil([&] { return keysOnAnOverlay(); }, 10s)) << "the list has the keys again";
                 pressKey(Qt::Key_Escape);
                 ASSERT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>() == nullptr; }, 10s));
             }},
        // A past sale's lines over the return search, opened as the parked order is: its own
        // arrows step its lines, none the cart's.
        Over{QStringLiteral("return_order"),
             [&] {
                 click(search->returnButton());
                 ASSERT_TRUE(waitUntil([&] { auto* r = shown<return_exchange::ReturnExchangePage>(); return r && !r->bloc()->state().orders.isEmpty(); }, 15s));
                 ASSERT_NO_FATAL_FAILURE(openTheMarkedOrder(returnOrderOpen, [&] { return shown<return_exchange::ReturnOrderPage>() == nullptr; }));
             },
             returnOrderOpen,
             [&] {
                 pressKey(Qt::Key_Escape);
                 ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnOrderPage>() == nullptr; }, 10s));
                 // The search's own Escape once it has the keys back, as a person presses it once
                 // the search is there again: on a loaded X server that takes a moment.
                 ASSERT_TRUE(waitUntil([&] { return keysOnAnOverlay(); }, 10s)) << "the return search has the keys again";
                 pressKey(Qt::Key_Escape);
                 ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnExchangePage>() == nullptr; }, 10s));
             }},
        overlay(QStringLiteral("cash_box"), [&] { click(search->cashboxButton()); }),
        overlay(QStringLiteral("new_customer"), [&] { click(right->createCustomerButton()); }),
        overlay(QStringLiteral("clear_cart"), [&] { click(left->clearButton()); }),
        overlay(QStringLiteral("payment"), [&] { press(Qt::Key_L); }),
    };
    ASSERT_NO_FATAL_FAILURE(pressOverEach(tag, overs, cart));
    // On the page itself the same keys act: Right adds one to the selected line.
    const auto before = cart();
    press(Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return cart() != before; }, 5s)) << "the page's own keys still work";
}

TEST_F(SheetKeysWalkthrough, KeysPressedOverTheGroceryScreensSheetsAndPagesNeverReachTheCart) {
    const QString tag = QStringLiteral("sheet_keys_grocery");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_QUICK_SALE"), routes::grocerySale, page));
    grocery::GrocerySaleModule* module = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (module = page->findChild<grocery::GrocerySaleModule*>()) != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque() != nullptr && !module->bloc()->state().favorites.isEmpty(); }, 15s))
        << "F-keys that got through would add a favourite";
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    const QStringList codes = pieceBarcodes(2, 3);
    ASSERT_EQ(codes.size(), 2);
    module->searchField()->setFocus();
    for (const auto& code : codes) {
        const auto lines = module->bloc()->state().activeCheque()->items.size();
        scan(page, code);
        ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque()->items.size() == lines + 1; }, 10s)) << code.toStdString();
    }
    shot(tag + QStringLiteral("_cart"));
    const auto cart = [&] {
        const auto* cheque = module->bloc()->state().activeCheque();
        return cheque ? std::make_pair(cheque->chequeId, cheque->items) : std::make_pair(QString(), QList<sale::SaleOrderItemEntity>{});
    };
    const auto button = [&](const char* name) { return module->findChild<QAbstractButton*>(QString::fromLatin1(name)); };
    const auto clickButton = [&](const char* name) {
        auto* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    // A page over the products: open while it is the left page, left by its own button.
    const auto leftPage = [&](const QString& name, int which, std::function<void()> open, std::function<void()> back) {
        return Over{name, std::move(open), [module, which] { return module->leftPage() == which; }, std::move(back), false};
    };
    const auto backToProducts = [&] { module->showLeftPage(grocery::GrocerySaleModule::products); };
    const QList<Over> overs = {
        overlay(QStringLiteral("line_sheet"),
                [&] {
                    module->searchField()->setFocus();
                    press(Qt::Key_Return);
                }),
        overlay(QStringLiteral("clear_cart"), [&] { clickButton("grocery_clear_button"); }),
        leftPage(
            QStringLiteral("favorites_editor"), grocery::GrocerySaleModule::favoritesEditor,
            [&] {
                auto* grid = module->productsPart()->grid();
                const int edit = module->productsPart()->model()->rowCount() - 1;
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(edit, 0)).center());
            },
            [&] { clickButton("groceryFavoritesEditorClose"); }),
        leftPage(
            QStringLiteral("action_menu"), grocery::GrocerySaleModule::actionMenu, [&] { clickButton("grocery_action_menu_button"); },
            [&] { clickButton("grocery_action_menu_button"); }),
        leftPage(
            QStringLiteral("customer"), grocery::GrocerySaleModule::client, [&] { clickButton("grocery_client_button"); }, backToProducts),
        leftPage(
            QStringLiteral("cheque_discount"), grocery::GrocerySaleModule::chequeDiscount, [&] { clickButton("grocery_cheque_discount_button"); },
            backToProducts),
        // The quick payment switch's last option opens the payment page without paying.
        overlay(QStringLiteral("payment"),
                [&] {
                    auto* types = module->cart()->paymentSwitch();
                    ASSERT_NE(types, nullptr);
                    QTest::mouseClick(types, Qt::LeftButton, {},
                                      QPoint(types->width() * (2 * types->count() - 1) / (2 * types->count()), types->height() / 2));
                }),
    };
    ASSERT_NO_FATAL_FAILURE(pressOverEach(tag, overs, cart));
    // On the products page the favourites' keys act.
    module->searchField()->clearFocus();
    new_sale::SaleScreenFocus::instance().requestMainFocus();
    const auto before = cart();
    press(Qt::Key_F1);
    EXPECT_TRUE(waitUntil([&] { return cart() != before; }, 5s)) << "F1 on the products page adds the first favourite";
}

}  // namespace
}  // namespace tovix::app::sheet_keys
