// The developer tools as the administrator uses them from the keyboard: the debug menu opened
// with Control+Shift+D, the traffic page after the first download with a call's details, and
// the outbound queue with a refused product, its details and its conflict dialog.

#include "walkthrough_fixture.h"

#include "app/tovix_debug_menu.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "features/debugging/presentation/outbound_operation_details_dialog.h"
#include "features/debugging/presentation/outbound_sync_queue_dialog.h"
#include "features/debugging/presentation/product_conflict_dialog.h"
#include "network_debugger/features/inspection/network_page.h"
#include "network_debugger/features/inspection/network_request_details.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QTreeView>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

// Runs one long session in which each step relies on the one before. Sign-in and the first
// download produce the calls the traffic list shows, and a refused operation is then appended
// through the DAO for the queue to list. The menu is opened once for each tool, and
// openDebugMenu() returns it already active, or null if it did not appear. Each later window is
// activated before it gets keys, and its closing is waited for before the test goes on.
class DiagnosticsWalkthrough : public ShellWalkthrough {
protected:
    // Control down, Shift down, D down, then all up again, on whatever has the focus.
    DebugMenuDialog* openDebugMenu() {
        // QTest needs a real widget to send to, so the main window stands in when nothing has the
        // focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window_;
        QTest::keyPress(target, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(target, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyPress(target, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        DebugMenuDialog* menu = nullptr;
        // The predicate stores the pointer as it polls, so a timeout leaves it null. ASSERT_NE
        // cannot be used in a function that returns a value, so the callers check the result.
        EXPECT_TRUE(waitUntil([&] { return (menu = shown<DebugMenuDialog>()) != nullptr; }, 5s));
        if (menu) {
            activate(menu);
            // The menu has the keyboard by now, so the releases go to it and not to the old
            // target. Each event names the modifiers still held: both for D, Control for Shift,
            // none for Control.
            QTest::keyRelease(menu, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
            QTest::keyRelease(menu, Qt::Key_Shift, Qt::ControlModifier);
            QTest::keyRelease(menu, Qt::Key_Control);
        }
        return menu;
    }
    // A dialog's window takes the keys, as the window manager makes it do on a desktop.
    static void activate(QWidget* dialog) {
        QApplication::setActiveWindow(dialog->window());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog->window()));
    }
};

TEST_F(DiagnosticsWalkthrough, TheAdministratorOpensTheTrafficPageAndTheQueueWithARefusedProduct) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("diagnostics"));
    // A fatal assertion in a helper only leaves that helper, so the test has to stop itself.
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("diagnostics"));
    if (HasFatalFailure()) return;

    auto* menu = openDebugMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->entry(DebugMenuDialog::Entry::network)->isEnabled()) << "the administrator may inspect the traffic";
    EXPECT_TRUE(menu->entry(DebugMenuDialog::Entry::queue));
    shot(QStringLiteral("diagnostics_debug_menu"));

    // Entry 2: the traffic page, with the download's calls.
    QTest::keyClick(menu, Qt::Key_2);
    network_debugger::NetworkPage* traffic = nullptr;
    // The pointer is set inside the wait; once this passes it is not null and is used below.
    ASSERT_TRUE(waitUntil([&] { return (traffic = shown<network_debugger::NetworkPage>()) != nullptr; }, 5s));
    EXPECT_FALSE(shown<DebugMenuDialog>()) << "the page replaced the menu";
    // At least six calls must be listed before a row is chosen.
    ASSERT_TRUE(waitUntil([&] { return traffic->model()->rowCount() > 5; }, 5s));
    activate(traffic);
    shot(QStringLiteral("diagnostics_traffic_page"));
    traffic->list()->setFocus();
    QTest::keyClick(traffic->list(), Qt::Key_Down);
    // A second Down is sent only if the first opened no details; otherwise it would move on to
    // another call.
    if (!traffic->details()) QTest::keyClick(traffic->list(), Qt::Key_Down);
    ASSERT_NE(traffic->details(), nullptr);
    EXPECT_FALSE(traffic->details()->pageText(QStringLiteral("Headers")).contains(QStringLiteral("Bearer"))) << "no credential in clear";
    shot(QStringLiteral("diagnostics_traffic_details"));
    // Escape on the list closes the details alone; the page itself is closed by its button below.
    QTest::keyClick(traffic->list(), Qt::Key_Escape);
    EXPECT_EQ(traffic->details(), nullptr);
    QTest::mouseClick(traffic->window()->findChild<QWidget*>(QStringLiteral("debugPageClose")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shown<network_debugger::NetworkPage>(); }));

    // A product the server refused as a duplicate, naming its own product.
    OutboundOperationRecord refused;
    // This id is how the row is found again in the queue.
    refused.operationId = QStringLiteral("op-walkthrough-product");
    refused.deduplicationKey = QStringLiteral("product:create:walkthrough");
    // Taken from the signed-in session, so the record carries the same company.
    refused.companyId = storage()->companyId();
    refused.kind = OutboundOperationKind::productCreate;
    refused.entityId = QStringLiteral("walkthrough-product");
    refused.status = OutboundOperationStatus::failedPermanent;
    refused.attemptCount = 1;
    refused.lastErrorCode = QStringLiteral("135");
    refused.lastErrorMessage = QStringLiteral("A product with this SKU and barcode already exists");
    refused.lastErrorData = QStringLiteral(R"({"existing_product":{"name":"Cola 1L","sku":"CL-1","barcode":"4780000000011"}})");
    // 3 * 60 * 1000 = 180000 ms, so the operation is dated three minutes back, with creation and
    // update at the same moment.
    refused.createdAtMs = QDateTime::currentMSecsSinceEpoch() - 3 * 60 * 1000;
    refused.updatedAtMs = refused.createdAtMs;
    test::runTask(getIt().get<OutboundOperationDao>()->appendAll({refused}));

    // The traffic page replaced the first menu, so its old pointer must not be used again.
    menu = openDebugMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_4);
    OutboundSyncQueueDialog* queue = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (queue = shown<OutboundSyncQueueDialog>()) != nullptr; }, 5s));
    activate(queue);
    ASSERT_TRUE(waitUntil([&] { return queue->model()->rowCount() >= 1; }, 10s));
    int row = -1;
    // The queue may hold other operations, so the row is matched by id; with no match it stays -1
    // and the next assertion stops the test.
    for (int r = 0; r < queue->model()->rowCount(); ++r)
        if (queue->model()->item(r).operation.operationId == refused.operationId) row = r;
    ASSERT_GE(row, 0);
    shot(QStringLiteral("diagnostics_sync_queue"));

    queue->list()->setFocus();
    // Return opens the details of the current row, and Alt+K further down relies on the same
    // selection.
    queue->list()->setCurrentIndex(queue->model()->index(row));
    QTest::keyClick(queue->list(), Qt::Key_Return);
    OutboundOperationDetailsDialog* details = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (details = shown<OutboundOperationDetailsDialog>()) != nullptr; }));
    activate(details);
    shot(QStringLiteral("diagnostics_operation_details"));
    QTest::keyClick(details, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown<OutboundOperationDetailsDialog>(); }));

    // The details window had the keyboard, so the queue is made active and its list focused again
    // before the shortcut.
    activate(queue);
    queue->list()->setFocus();
    QTest::keyClick(queue->list(), Qt::Key_K, Qt::AltModifier);
    ProductConflictChoiceDialog* conflict = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (conflict = shown<ProductConflictChoiceDialog>()) != nullptr; }));
    activate(conflict);
    EXPECT_NE(conflict->button(ProductConflictResolution::acceptServerProduct), nullptr) << "the server card offers its product";
    shot(QStringLiteral("diagnostics_product_conflict"));
    QTest::keyClick(conflict, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown<ProductConflictChoiceDialog>(); }));
    activate(queue);
    // The queue goes last, after the dialogs opened from it have closed.
    QTest::keyClick(queue, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown<OutboundSyncQueueDialog>(); }));
}

}  // namespace
}  // namespace tovix::app
