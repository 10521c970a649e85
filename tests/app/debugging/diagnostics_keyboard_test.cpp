// The diagnostic dialogs from the keyboard alone: every action of the debug menu, the export
// choice, the proxy settings, the log viewer, the operation details and the product conflict
// choice is reached with Tab, Space, Enter, the documented shortcuts and Escape; no mouse.

#include "app/tovix_debug_menu.h"
#include "core/debugging/presentation/diagnostic_export_dialog.h"
#include "core/debugging/presentation/log_viewer_page.h"
#include "core/debugging/presentation/proxy_settings_dialog.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "features/debugging/presentation/outbound_operation_details_dialog.h"
#include "features/debugging/presentation/product_conflict_dialog.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/inspection/network_page.h"
#include "network_debugger/features/inspection/network_traffic_view.h"

#include "coro_test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;

// Shows the dialog as the active window so the keys go where the focus is.
template <class D>
void activate(D& dialog) {
    // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop there as well.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

// The shown widget of that type, in a window of its own or inside one.
template <class T>
T* shownWindow() {
    // Looks at each visible top-level window first and then at its descendants, since a dialog
    // laid in a window's overlay is no top-level widget. The first match wins; nullptr means that
    // none is shown, which the tests also use to check that something has closed.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (auto* w = qobject_cast<T*>(top)) return w;
        for (auto* inner : top->findChildren<T*>())
            if (inner->isVisible()) return inner;
    }
    return nullptr;
}

// A key to whatever holds the focus inside `window` (the window itself when nothing does).
void press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The focus is looked up anew for each key, so a Tab sent by one call decides where the next
    // key goes. A key the focused widget ignores travels up to its parents, which is how dialog
    // shortcuts are reached.
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(target, key, modifiers);
}

TEST(DiagnosticsKeyboard, TheDebugMenuOpensEachEntryByNumberTabOrEnterAndSkipsDisabledOnes) {
    app::DebugMenuServices services;
    // These two flags are enough for logs, network and proxy to be chosen; entries 4 and 5 are
    // expected to stay disabled.
    services.sessionActive = true;
    services.mayInspect = true;
    struct Case {
        const char* how;
        std::function<void(app::DebugMenuDialog&)> keys;
        std::optional<app::DebugMenuDialog::Entry> chosen;
    };
    using E = app::DebugMenuDialog::Entry;
    // The menu opens on its first enabled entry: Enter at once gives logs, while one Tab or Down
    // before it gives network. Key_Enter with the keypad modifier is the numeric pad's key, which
    // Qt reports apart from Key_Return.
    const Case cases[] = {
        {"number 2", [](auto& m) { press(m, Qt::Key_2); }, E::network},
        {"number 3", [](auto& m) { press(m, Qt::Key_3); }, E::proxy},
        {"Enter on the first enabled entry", [](auto& m) { press(m, Qt::Key_Return); }, E::logs},
        {"Tab then Space", [](auto& m) { press(m, Qt::Key_Tab); press(m, Qt::Key_Space); }, E::network},
        {"Down then Enter", [](auto& m) { press(m, Qt::Key_Down); press(m, Qt::Key_Enter, Qt::KeypadModifier); }, E::network},
        {"the disabled queue and classifier do nothing", [](auto& m) { press(m, Qt::Key_4); press(m, Qt::Key_5); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case needs a menu of its own, because choosing an entry closes it.
        app::DebugMenuDialog menu(services);
        ASSERT_NO_FATAL_FAILURE(activate(menu));
        c.keys(menu);
        EXPECT_EQ(menu.chosen(), c.chosen);
        // The menu stays open exactly when nothing was chosen. Only the case with the disabled
        // entries gets into the branch below, where Escape must close the menu as rejected.
        EXPECT_EQ(menu.isVisible(), !c.chosen.has_value());
        if (menu.isVisible()) {
            press(menu, Qt::Key_Escape);
            EXPECT_FALSE(menu.isVisible());
            EXPECT_EQ(menu.result(), QDialog::Rejected);
        }
    }
}

// A window at its size off the screen's centre, shown: the menu must centre on the window.
void showWindow(QWidget& window) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Uneven margins move the centre by (24 - 8) / 2 = 8 to the right and (16 - 8) / 2 = 4 down. A
    // menu centred on the screen would thus be about 12 off, well over the 2 that the centring
    // check allows.
    window.setGeometry(screen.adjusted(24, 16, -8, -8));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// A sheet that is a window of its own over the whole window, as the grocery line's sheet is.
std::unique_ptr<QDialog> sheetWindow(QWidget& window, QWidget* page) {
    // The sheet is both a child of the window and owned by the returned pointer, so that pointer
    // has to go before the window does; the callers declare it after the window. The window must
    // already be in place, as its global position is copied here.
    auto sheet = std::make_unique<QDialog>(&window, Qt::FramelessWindowHint | Qt::Dialog);
    sheet->setModal(true);
    sheet->setGeometry(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
    auto* row = new QHBoxLayout(sheet.get());
    // The stretch takes the left two thirds and pushes the page against the right edge. The layout
    // makes the page a child of the sheet, which then owns it.
    row->addStretch(1);
    page->setFixedWidth(window.width() / 3);
    row->addWidget(page);
    return sheet;
}

// The menu opens over the window, over a sheet in the window's overlay and over a sheet that is
// a window of its own above the sheet, centred and dimmed; a tap beside it closes it and the
// field that had the keys has them again.
TEST(DiagnosticsKeyboard, TheDebugMenuOpensAboveAnOpenSheetAndATapBesideItGivesTheKeysBack) {
    enum class Under { window,
                       overlaySheet,
                       sheetWindow };
    for (const Under under : {Under::window, Under::overlaySheet, Under::sheetWindow}) {
        SCOPED_TRACE(under == Under::window ? "over the window" : under == Under::overlaySheet ? "over a sheet"
                                                                                               : "over a sheet's window");
        QWidget window;
        auto* windowField = new QLineEdit(&window);
        windowField->setGeometry(20, 20, 200, 40);
        ASSERT_NO_FATAL_FAILURE(showWindow(window));
        auto* page = new QWidget;
        auto* sheetField = new QLineEdit(page);
        sheetField->setGeometry(20, 20, 200, 40);
        std::unique_ptr<QDialog> sheet;
        // A QPointer turns null if the route is destroyed, so the check after the tap can tell a
        // sheet that is gone from one still open.
        QPointer<ModalRoute> sheetRoute;
        QLineEdit* field = windowField;
        if (under == Under::sheetWindow) {
            sheet = sheetWindow(window, page);
            sheet->show();
            QApplication::setActiveWindow(sheet.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
            field = sheetField;
        } else if (under == Under::overlaySheet) {
            SheetOptions options;
            options.width = window.width() / 3;
            sheetRoute = openSheet(
                &window, [page] { return page; }, options);
            // QRect's right() is left + width - 1, so a sheet flush with the window's edge ends at
            // width - 1. The focus is set only once the slide is over.
            ASSERT_TRUE(waitUntil([&] { return sheetRoute->surface()->geometry().right() == window.width() - 1; })) << "the sheet slides in";
            field = sheetField;
        } else {
            // No sheet has taken the page in this case, so the test still owns it. Its sheetField
            // goes with it, and field keeps pointing at the window's own.
            delete page;
        }
        field->setFocus();
        // A precondition for the end of the round: the focus can only be seen to return to the
        // field if the field had it.
        ASSERT_EQ(QApplication::focusWidget(), field);

        // The task is kept and not awaited, as it finishes only after the menu has closed; the
        // loop checks that further down with isReady().
        auto showing = app::showDebugMenu(&window, app::DebugMenuServices{});
        app::DebugMenuDialog* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = shownWindow<app::DebugMenuDialog>()) != nullptr; }));
        // A sheet with its own window lies above the main one, so the menu must live inside the
        // sheet's window. An overlay sheet shares the main window, and so does the menu there.
        EXPECT_EQ(menu->window(), sheet ? static_cast<QWidget*>(sheet.get()) : &window) << "on the top layer";
        ModalRoute* route = ModalRoute::of(menu);
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(modalOver(field), route) << "the field lies under the menu";
        EXPECT_EQ(route->barrierColor(), ModalRoute::kDialogBarrier);
        // Both centres are taken in screen coordinates, because the menu may sit in the sheet's
        // window while the reference is the main window.
        const QPoint offCentre = route->surface()->mapToGlobal(route->surface()->rect().center()) - window.mapToGlobal(window.rect().center());
        EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
        EXPECT_NE(QApplication::focusWidget(), field) << "the menu has the keys";
        QTest::keyClicks(QApplication::focusWidget(), "x");
        EXPECT_TRUE(field->text().isEmpty()) << "a key reached the field under the menu";

        // A tap on the field itself, beside the menu: the menu goes, the field takes no click.
        QWidget* top = field->window();
        // The click goes to the native window and not to the field, so Qt itself finds the widget
        // on top at that point. Sent straight to the field, it would pass by the barrier that has
        // to catch it.
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, field->mapTo(top, field->rect().center()));
        ASSERT_TRUE(waitUntil([&] { return showing.isReady(); })) << "a tap beside the menu closes it";
        EXPECT_FALSE(shownWindow<app::DebugMenuDialog>());
        EXPECT_EQ(QApplication::focusWidget(), field) << "the keys are back where they were";
        QTest::keyClicks(field, "ok");
        // The exact text matters: the "x" typed while the menu was open must not turn up here
        // either.
        EXPECT_EQ(field->text(), QStringLiteral("ok"));
        if (under == Under::overlaySheet) {
            EXPECT_TRUE(sheetRoute && !sheetRoute->isClosing()) << "the tap closed the menu alone";
        }
    }
}

// The chosen entry replaces the menu on the layer it lay on: the traffic page over a sheet.
TEST(DiagnosticsKeyboard, TheDebugMenusTargetOpensOnTheLayerOfTheMenu) {
    QWidget window;
    ASSERT_NO_FATAL_FAILURE(showWindow(window));
    std::unique_ptr<QDialog> sheet = sheetWindow(window, new QWidget);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));

    network_debugger::NetworkLogService traffic(nullptr);
    app::DebugMenuServices services;
    services.sessionActive = true;
    services.mayInspect = true;
    // The page lists what this service records, so the service has to stay alive while the page is
    // open; the test closes the page before it ends.
    services.network = [&traffic] { return &traffic; };
    auto showing = app::showDebugMenu(&window, services);
    app::DebugMenuDialog* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = shownWindow<app::DebugMenuDialog>()) != nullptr; }));
    // Chosen by a direct call, since the test above already covers the keys; here only the place
    // where the target opens matters.
    menu->choose(app::DebugMenuDialog::Entry::network);
    network_debugger::NetworkPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = shownWindow<network_debugger::NetworkPage>()) != nullptr; }));
    EXPECT_FALSE(shownWindow<app::DebugMenuDialog>()) << "the page replaced the menu";
    ASSERT_NE(ModalRoute::of(page), nullptr) << "an overlay, over the whole sheet";
    EXPECT_EQ(page->window(), sheet.get());
    // The overlay and the dialog inside it both have the sheet's full size, so nothing of the
    // sheet is left uncovered.
    EXPECT_EQ(ModalRoute::of(page)->rect(), sheet->rect());
    QWidget* dialog = page->parentWidget();
    EXPECT_EQ(dialog->size(), sheet->size());
    // The task ends while the traffic page is still open: it covers the menu and not the target
    // the menu opened.
    EXPECT_TRUE(waitUntil([&] { return showing.isReady(); }));
    // Escape first lets go of the chosen request, then closes the page.
    auto request = traffic.begin(QStringLiteral("GET"), QUrl(QStringLiteral("http://127.0.0.1/v1/ping")));
    traffic.finish(request, 200, Json::object(), Json::object());
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowCount() == 1; }));
    page->select(network_debugger::traffic::rowKey(*page->model()->record(0)));
    ASSERT_TRUE(page->details());
    press(*dialog, Qt::Key_Escape);
    // Gives a wrongly started close the time to take effect; without the pause the next check
    // could pass simply because it came too early.
    pumpEvents(50ms);
    EXPECT_TRUE(shownWindow<network_debugger::NetworkPage>()) << "the first Escape only lets go of the request";
    EXPECT_FALSE(page->details());
    press(*dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shownWindow<network_debugger::NetworkPage>(); })) << "Escape closes the page";
}

TEST(DiagnosticsKeyboard, TheExportChoiceTogglesWithSpaceAndDownloadsWithEnterOnlyWhenSomethingIsChosen) {
    DiagnosticExportDialog dialog;
    ASSERT_NO_FATAL_FAILURE(activate(dialog));
    ASSERT_EQ(QApplication::focusWidget(), dialog.checkBox(DiagnosticExportSource::tovixLogs));
    // Space on each of the four boxes in turn: none chosen.
    for (int i = 0; i < 4; ++i) {
        // All four sources start ticked, so one Space on each clears them all.
        press(dialog, Qt::Key_Space);
        // No Tab after the fourth box: the focus must stay on the database snapshot, which the
        // later Space ticks again as the only source.
        if (i < 3) press(dialog, Qt::Key_Tab);
    }
    EXPECT_TRUE(dialog.chosen().isEmpty());
    press(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "nothing to download";
    press(dialog, Qt::Key_Space);  // the database snapshot again
    press(dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosen(), DiagnosticExportSources{DiagnosticExportSource::sqlite});

    DiagnosticExportDialog cancelled;
    ASSERT_NO_FATAL_FAILURE(activate(cancelled));
    press(cancelled, Qt::Key_Escape);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST(DiagnosticsKeyboard, TheProxySettingsAreTypedAndAppliedFromTheKeyboard) {
    // Stays empty until the dialog applies its values, so it also shows that Enter on the switch
    // has not saved anything.
    std::optional<DebugProxyConfig> saved;
    ProxySettingsDialog dialog([&saved](DebugProxyConfig c) -> QCoro::Task<void> {
        saved = c;
        co_return;
    });
    ASSERT_NO_FATAL_FAILURE(activate(dialog));
    ASSERT_EQ(QApplication::focusWidget(), dialog.enabledSwitch());
    // The test does not rely on the state the dialog opens in: it brings the switch to off first,
    // so that the next Space must turn it on.
    if (dialog.enabledSwitch()->isChecked()) press(dialog, Qt::Key_Space);
    ASSERT_FALSE(dialog.enabledSwitch()->isChecked());
    press(dialog, Qt::Key_Space);
    EXPECT_TRUE(dialog.enabledSwitch()->isChecked()) << "Space switches the proxy on";
    press(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.enabledSwitch()->isChecked()) << "Enter never toggles a check box";
    EXPECT_FALSE(saved.has_value());
    press(dialog, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog.hostField()->input());
    // Selects whatever the field already holds, so the typed address replaces it instead of being
    // added to it.
    press(dialog, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.hostField()->input(), "127.0.0.1");
    press(dialog, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), dialog.portField()->input()) << "Enter in the host goes on to the port";
    press(dialog, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.portField()->input(), "9090");
    // Enter in the last field applies the settings. The dialog closes after the save coroutine,
    // hence the wait before saved is read.
    press(dialog, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->enabled);
    EXPECT_EQ(saved->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(saved->port, QStringLiteral("9090"));

    ProxySettingsDialog closed([](DebugProxyConfig) -> QCoro::Task<void> { co_return; });
    ASSERT_NO_FATAL_FAILURE(activate(closed));
    press(closed, Qt::Key_Escape);
    EXPECT_EQ(closed.result(), QDialog::Rejected);
}

TEST(DiagnosticsKeyboard, TheLogViewerFiltersWithCtrlFAndReadsAgainWithF5) {
    int reads = 0;
    QList<ConsoleLogEntry> entries{{QDateTime::currentDateTime(), LogLevel::info, QStringLiteral("shift opened")},
                                   {QDateTime::currentDateTime(), LogLevel::error, QStringLiteral("upload failed")}};
    // The callback refers to the test's own list and returns a copy, so an entry appended later
    // reaches the page only when it reads again.
    LogViewerPage page([&] {
        ++reads;
        return entries;
    });
    page.resize(800, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_EQ(page.model()->rowCount(), 2);
    // The focus starts on the list, so Ctrl+F has to move it to the filter for the next check to
    // hold.
    page.list()->setFocus();
    press(page, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), page.filterField());
    QTest::keyClicks(page.filterField(), "upload");
    EXPECT_EQ(page.model()->rowCount(), 1);
    entries.append({QDateTime::currentDateTime(), LogLevel::warning, QStringLiteral("upload retried")});
    // Compared with a count taken just before F5, because how often the page reads while opening
    // is not fixed here.
    const int before = reads;
    press(page, Qt::Key_F5);
    EXPECT_GT(reads, before);
    // The filter survives the new reading: of three entries, the two that contain "upload" are
    // shown.
    EXPECT_EQ(page.model()->rowCount(), 2);
}

// A product creation that failed for good, used by the details and the conflict tests alike. Its
// times are fixed and in UTC, so they depend on neither the clock nor the machine's zone.
OutboundQueueItem refusedProduct() {
    OutboundQueueItem item;
    item.operation.operationId = QStringLiteral("op-product:create:p-1");
    item.operation.kind = OutboundOperationKind::productCreate;
    item.operation.status = OutboundOperationStatus::failedPermanent;
    item.operation.entityId = QStringLiteral("p-1");
    item.operation.lastErrorMessage = QStringLiteral("A product with this SKU exists");
    item.title = QStringLiteral("p-1");
    item.operation.createdAtUtc = QDateTime(QDate(2025, 3, 1), QTime(9, 3, 7), Qt::UTC);
    item.operation.updatedAtUtc = item.operation.createdAtUtc;
    return item;
}

TEST(DiagnosticsKeyboard, TheOperationDetailsCopyWithCtrlShiftCAndCloseWithEnter) {
    OutboundOperationDetailsDialog dialog(refusedProduct());
    ASSERT_NO_FATAL_FAILURE(activate(dialog));
    // Emptied first, so that text left by an earlier copy cannot satisfy the check.
    QApplication::clipboard()->clear();
    press(dialog, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("op-product:create:p-1")));
    press(dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(DiagnosticsKeyboard, EveryConflictResolutionIsReachedWithTabAndChosenWithSpaceOrEnter) {
    // Tab as the program handles it in every dialog, whichever test installed it first.
    keepFocusKeysOnModals();
    const ProductConflictServerCard card{QStringLiteral("Cola 1L"), QStringLiteral("CL-1"), std::nullopt};
    // Lists the buttons in the order Tab must visit them; the index is the number of moves from
    // the first one.
    const QList<ProductConflictResolution> order{ProductConflictResolution::retryUnchanged, ProductConflictResolution::editedLocally,
                                                 ProductConflictResolution::acceptServerProduct, ProductConflictResolution::deleteLocalProduct};
    for (int i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        ProductConflictChoiceDialog dialog(refusedProduct(), card);
        ASSERT_NO_FATAL_FAILURE(activate(dialog));
        // The first choice holds the keys as the dialog opens; the first Tab shows it.
        ASSERT_EQ(QApplication::focusWidget(), dialog.button(order[0]));
        // This Tab only makes the focus ring visible and does not move. For i = 2, three Tabs are
        // sent: one shows the ring and two move on to acceptServerProduct.
        press(dialog, Qt::Key_Tab);
        EXPECT_TRUE(dialog.button(order[0])->showsFocusRing());
        for (int t = 0; t < i; ++t) press(dialog, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog.button(order[i]));
        // Alternates the keys: choices 0 and 2 are taken with Enter, 1 and 3 with Space.
        press(dialog, i % 2 ? Qt::Key_Space : Qt::Key_Return);
        EXPECT_EQ(dialog.chosen(), order[i]);
        EXPECT_FALSE(dialog.isVisible());
    }
    // Without a server card there is nothing to accept, so button() answers nullptr for that
    // choice. Escape must leave no resolution chosen.
    ProductConflictChoiceDialog closed(refusedProduct(), std::nullopt);
    ASSERT_NO_FATAL_FAILURE(activate(closed));
    EXPECT_EQ(closed.button(ProductConflictResolution::acceptServerProduct), nullptr) << "no server card, no server product";
    press(closed, Qt::Key_Escape);
    EXPECT_FALSE(closed.chosen().has_value());
    EXPECT_EQ(closed.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace tovix::test
