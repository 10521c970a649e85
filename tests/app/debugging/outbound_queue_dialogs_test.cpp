// The diagnostics queue screens over a real queue file and a real engine (offline, so passes
// publish without sending): the labels and formats, the rows and their actions, the search in
// memory, the details dialog and the product conflict exchange.

#include "features/sync_engine/outbound_engine_fixture.h"

#include "coro_test.h"
#include "scoped_env.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "features/debugging/presentation/outbound_operation_details_dialog.h"
#include "features/debugging/presentation/outbound_sync_labels.h"
#include "features/debugging/presentation/outbound_sync_queue_dialog.h"
#include "features/debugging/presentation/product_conflict_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

namespace tovix::test {
namespace {

using QK = OutboundOperationKind;
using QS = OutboundOperationStatus;

// English texts for the duration of a test, then the untranslated keys again.
class EnglishTexts {
public:
    // The translator is one object shared by the whole process, so creating this changes the texts
    // of each widget built while it lives. The directory comes from a build-time path, which lets
    // the test run from any working directory.
    EnglishTexts() {
        Translator::instance().load(QStringLiteral(TOVIX_SOURCE_DIR "/assets/translations"));
        Translator::instance().setLanguage(QStringLiteral("en"));
    }
    // Loading from a path that holds no files is how the texts are dropped; without it English
    // would stay loaded for later tests in the same process.
    ~EnglishTexts() { Translator::instance().load(QStringLiteral("/nonexistent")); }
};

// The shown dialog of that type, in a window of its own or on the overlay of one.
template <class D>
D* openDialog() {
    // A top-level widget is tried itself before its descendants, and hidden ones are passed over,
    // since a closed dialog can stay in the tree until it is deleted. Null means none is shown
    // yet, so callers can poll this inside waitUntil.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) return d;
        for (auto* d : w->findChildren<D*>())
            if (d->isVisible()) return d;
    }
    return nullptr;
}

// Title and entity id are equal and both times are the same fixed UTC instant, so tests can expect
// exact text. Only kind and status vary; whatever else matters to a test is set on the returned
// copy.
OutboundQueueItem queueItem(QK kind, QS status) {
    OutboundQueueItem item;
    item.operation.operationId = QStringLiteral("op-1");
    item.operation.kind = kind;
    item.operation.status = status;
    item.operation.entityId = QStringLiteral("e-1");
    item.title = QStringLiteral("e-1");
    item.operation.createdAtUtc = QDateTime(QDate(2025, 3, 1), QTime(9, 3, 7), Qt::UTC);
    item.operation.updatedAtUtc = item.operation.createdAtUtc;
    return item;
}

TEST(OutboundQueueLabels, AgesFlagsAndThePlainText) {
    EnglishTexts english;
    // The pairs sit on both sides of each change of unit, and the count is cut, not rounded: 3599
    // s is still 59 min, and 200000 s is about 2.3 days, shown as 2 d.
    const std::vector<std::pair<qint64, QString>> ages = {{0, "0 s"}, {59, "59 s"}, {60, "1 min"}, {3599, "59 min"}, {3600, "1 h"}, {86399, "23 h"}, {86400, "1 d"}, {200000, "2 d"}};
    for (const auto& [seconds, text] : ages) EXPECT_EQ(outboundAgeText(seconds), text) << seconds;

    struct Held {
        QS status;
        qint64 attempts;
        std::optional<OutboundFailureClass> failure;
        bool held;
    };
    // A running operation counts as held even with no attempt recorded, and a pending one does
    // once it has been tried. In retryWait the last failure decides: after two attempts an unknown
    // outcome still counts as held, while being offline does not.
    for (const Held& h : std::vector<Held>{{QS::running, 0, std::nullopt, true},
                                           {QS::pending, 2, std::nullopt, true},
                                           {QS::retryWait, 2, OutboundFailureClass::unknownOutcome, true},
                                           {QS::retryWait, 2, OutboundFailureClass::offline, false},
                                           {QS::pending, 0, std::nullopt, false}}) {
        auto item = queueItem(QK::orderCreate, h.status);
        item.operation.attemptCount = h.attempts;
        item.operation.lastFailureClass = h.failure;
        EXPECT_EQ(mayBeHeldByBackend(item), h.held) << outboundStatusName(h.status).toStdString() << h.attempts;
    }

    // A pending edit can be cancelled only while nothing depends on it; a pending order creation
    // cannot be, even without dependents.
    auto edit = queueItem(QK::orderEdit, QS::pending);
    EXPECT_TRUE(isCancellable(edit));
    edit.hasDependents = true;
    EXPECT_FALSE(isCancellable(edit));
    EXPECT_FALSE(isCancellable(queueItem(QK::orderCreate, QS::pending)));

    auto item = queueItem(QK::orderCreate, QS::blocked);
    // One dependency of each form, an entity and an operation, but only the first gets a block
    // reason, so the last two lines of the text must differ.
    item.operation.dependencies = {OutboundDependency::entity(OutboundEntityType::product, QStringLiteral("p-9")),
                                   OutboundDependency::operation(QStringLiteral("op-0"))};
    item.blockReasons = {{item.operation.dependencies[0], OutboundBlockKind::waitingForProduct, QStringLiteral("p-9"), std::nullopt}};
    const QStringList lines = outboundPlainText(item).split(QLatin1Char('\n'));
    // The checks below go by position, so a field added to the text or moved in it shifts them. A
    // trailing newline would show up here too, as an empty 35th element.
    ASSERT_EQ(lines.size(), 34);
    EXPECT_EQ(lines[0], QStringLiteral("title: Sale e-1"));
    EXPECT_EQ(lines[1], QStringLiteral("status: blocked"));
    // An absent value is written as null and keeps its line, so the positions do not depend on
    // which values are set.
    EXPECT_EQ(lines[12], QStringLiteral("leaseOwner: null"));
    EXPECT_EQ(lines[13], QStringLiteral("leaseUntilUtc: null"));
    EXPECT_EQ(lines[19], QStringLiteral("createdAtUtc: 2025-03-01T09:03:07.000Z"));
    EXPECT_EQ(lines[23], QStringLiteral("skipOfd: null"));
    EXPECT_EQ(lines[32], QStringLiteral("dependencies: entity:product:p-9, operation:op-0"));
    EXPECT_EQ(lines[33], QStringLiteral("blockReasons: waitingForProduct(p-9)"));
    EXPECT_FALSE(outboundPlainText(item).endsWith(QLatin1Char('\n')));
}

TEST(OutboundQueueLabels, ATimeShowsTheLocalDateAndTheStoredUtcTime) {
    // In TZ notation the sign is reversed: UTC-5 is five hours ahead of UTC, so the stored
    // 09:03:07 shows as 14:03:07 local time.
    ScopedEnv zone("TZ", "UTC-5");
    // Makes the C library read the changed variable again.
    tzset();
    EXPECT_EQ(outboundTimeText(QDateTime(QDate(2025, 3, 1), QTime(9, 3, 7), Qt::UTC)), QStringLiteral("2025-03-01 14:03:07 (UTC 09:03:07)"));
    EXPECT_EQ(outboundTimeText(std::nullopt), QString());
    EXPECT_EQ(outboundPrettyJson(QStringLiteral("{\"a\":[1]}")), QStringLiteral("{\n  \"a\": [\n    1\n  ]\n}"));
    // Text that does not parse as JSON comes back unchanged, so a malformed payload can still be
    // read.
    EXPECT_EQ(outboundPrettyJson(QStringLiteral("not json")), QStringLiteral("not json"));
}

TEST(OutboundQueueLabels, ADeletionSaysWhatItCancelsAndWarnsOfASale) {
    EnglishTexts english;
    auto conflict = queueItem(QK::productCreate, QS::failedPermanent);
    conflict.operation.entityId = QStringLiteral("p-1");
    // Each dependent keeps the entity id e-1, so its declared dependency is the only thing that
    // ties it to a product.
    const auto dependent = [](const char* id, QK kind, const char* product) {
        auto i = queueItem(kind, QS::blocked);
        i.operation.operationId = QString::fromLatin1(id);
        i.operation.dependencies = {OutboundDependency::entity(OutboundEntityType::product, QString::fromLatin1(product))};
        return i;
    };
    auto sale = dependent("s1", QK::orderCreate, "p-1");
    auto edit = dependent("s2", QK::orderEdit, "p-1");
    auto other = dependent("s3", QK::orderCreate, "p-2");
    auto done = dependent("s4", QK::orderCreate, "p-1");
    // A finished operation has nothing left to cancel, so it must not be counted although it names
    // p-1.
    done.operation.status = QS::succeeded;
    EXPECT_EQ(productDeletionImpact({conflict, other}, conflict), QString());
    EXPECT_EQ(productDeletionImpact({conflict, edit}, conflict), QStringLiteral("Operations cancelled: 1 (Order edits: 1)."));
    // Of the five, the conflict itself is not counted, s3 waits for p-2 and s4 has succeeded. That
    // leaves s1 and s2, hence 2, and s1 being a sale adds the warning line.
    EXPECT_EQ(productDeletionImpact({conflict, sale, edit, other, done}, conflict),
              QStringLiteral("Operations cancelled: 2 (Sales: 1, Order edits: 1).\nA sale is among them: it will never reach the server."));
}

class OutboundQueueDialogTest : public OutboundEngineTest {
protected:
    // The flag is cleared after the base set-up and before open() starts the engine, so the engine
    // is offline from its first pass.
    void SetUp() override {
        OutboundEngineTest::SetUp();
        connectivity->online = false;
    }
    // Dialogs go before the base fixture is torn down, because the bloc behind them was built on
    // the fixture's queue and reads the company through a callback into this object.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(w)) delete w;
        }
        OutboundEngineTest::TearDown();
    }
    // Waits for the engine to start before building the dialog. The company is passed as a
    // callback, so it is read when asked for. The caller does not delete the dialog; TearDown
    // does.
    OutboundSyncQueueDialog* open(bool mayChange = true) {
        engine = makeEngine();
        runTask(engine->start());
        auto* dialog = new OutboundSyncQueueDialog(new OutboundSyncBloc(engine, main.queue, [this] { return company; }), mayChange);
        dialog->show();
        return dialog;
    }
    // Gives -1 when the row is filtered out or not loaded, which the tests use to see rows leave
    // and return. Row numbers shift with the filter, so look them up again after a change.
    int rowOf(OutboundSyncQueueDialog* d, const QString& id) const {
        for (int r = 0; r < d->model()->rowCount(); ++r)
            if (d->model()->item(r).operation.operationId == id) return r;
        return -1;
    }
    // The padded name and the blank barcode are deliberate: the edit dialog must show the first
    // trimmed and the second as nothing.
    static OutboundOperationRecord conflictRecord() {
        auto r = record("product:create:p-1", QK::productCreate, "p-1", QS::failedPermanent);
        r.lastErrorCode = QStringLiteral("135");
        r.lastErrorMessage = QStringLiteral("A product with this SKU exists");
        r.lastErrorData = QStringLiteral(R"({"existing_product":{"name":" Cola 1L ","sku":"CL-1","barcode":"  "}})");
        return r;
    }
    std::shared_ptr<OutboundSyncEngine> engine;
    // As a member it is built before SetUp and destroyed after TearDown, so the texts are English
    // for the whole life of the dialogs.
    EnglishTexts english;
};

TEST_F(OutboundQueueDialogTest, RowsOfferWhatEachOperationAllowsAndSearchFiltersInMemory) {
    enqueue({record("order:create:ORD-7", QK::orderCreate, "ORD-7"), record("order:edit:ORD-7", QK::orderEdit, "ORD-7"),
             record("order:delete:ORD-8", QK::orderDelete, "ORD-8"), conflictRecord()});
    auto* dialog = open();
    ASSERT_TRUE(waitUntil([&] { return dialog->model()->rowCount() == 4; }));
    // Looks the row up by id on each call; the ids are the record keys with "op-" in front.
    const auto actions = [&](const char* id) { return OutboundRowActions::of(dialog->model()->item(rowOf(dialog, QString::fromLatin1(id))), true); };
    const auto sale = actions("op-order:create:ORD-7");
    EXPECT_TRUE(sale.retry);
    EXPECT_FALSE(sale.cancel);
    EXPECT_TRUE(actions("op-order:delete:ORD-8").cancel);
    const auto conflict = actions("op-product:create:p-1");
    EXPECT_TRUE(conflict.resolveConflict);
    EXPECT_TRUE(conflict.retry);
    // With changes not allowed, the row no longer offers a retry.
    EXPECT_FALSE(OutboundRowActions::of(dialog->model()->item(0), false).retry);
    EXPECT_TRUE(dialog->summaryLabel()->text().contains(QStringLiteral("Unresolved")));

    QTest::keyClicks(dialog->searchField(), "ORD-8");
    EXPECT_EQ(dialog->model()->rowCount(), 1);
    // The bloc still holds all four items while the model shows one, which proves that the search
    // narrows the view and not the loaded data.
    EXPECT_EQ(dialog->bloc()->state().items.size(), 4);
    dialog->searchField()->clear();
    QTest::keyClicks(dialog->searchField(), "nothing like it");
    EXPECT_TRUE(dialog->emptyLabel()->isVisibleTo(dialog));

    dialog->searchField()->clear();
    ASSERT_EQ(dialog->model()->rowCount(), 4);
    // Taken only after the search is cleared, because the number refers to the rows shown at that
    // moment.
    const int row = rowOf(dialog, QStringLiteral("op-order:delete:ORD-8"));
    dialog->list()->setFocus();
    dialog->list()->setCurrentIndex(dialog->model()->index(row));
    dialog->runRowAction(row, OutboundSyncQueueDialog::RowAction::cancel);
    // The stored status and the list are awaited separately, since the view catches up after the
    // write.
    ASSERT_TRUE(waitUntil([&] { return stored("order:delete:ORD-8").status == QS::cancelled; }));
    ASSERT_TRUE(waitUntil([&] { return rowOf(dialog, QStringLiteral("op-order:delete:ORD-8")) < 0; }));
    // Cancelled is a final status, so the row is hidden until this box is ticked, and then it
    // offers no retry.
    dialog->showTerminalBox()->click();
    ASSERT_TRUE(waitUntil([&] { return rowOf(dialog, QStringLiteral("op-order:delete:ORD-8")) >= 0; }));
    EXPECT_FALSE(OutboundRowActions::of(dialog->model()->item(rowOf(dialog, QStringLiteral("op-order:delete:ORD-8"))), true).retry);
}

TEST_F(OutboundQueueDialogTest, TheConflictExchangeSendsOneResolutionOnlyAfterTheLastAnswer) {
    enqueue({conflictRecord()});
    auto* dialog = open();
    ASSERT_TRUE(waitUntil([&] { return dialog->model()->rowCount() == 1; }));

    // Accepting the server's product: the card's values, the blank barcode left out.
    dialog->runRowAction(0, OutboundSyncQueueDialog::RowAction::resolveConflict);
    ProductConflictChoiceDialog* choice = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (choice = openDialog<ProductConflictChoiceDialog>()) != nullptr; }));
    EXPECT_TRUE(choice->button(ProductConflictResolution::acceptServerProduct));
    EXPECT_TRUE(choice->button(ProductConflictResolution::deleteLocalProduct));
    choice->button(ProductConflictResolution::acceptServerProduct)->click();
    ProductConflictConfirmDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog<ProductConflictConfirmDialog>()) != nullptr; }));
    // Choosing alone must not send anything; the confirmation is still open.
    EXPECT_EQ(products->resolved, 0);
    // Cancelling sends nothing.
    QTest::keyClick(confirm, Qt::Key_Escape);
    // The spy counts only signals emitted after it is built, so this relies on the end being
    // reported from the event loop and not during the key press. The wait also ends the first
    // exchange before the second one opens.
    QSignalSpy finished(dialog, &OutboundSyncQueueDialog::rowDialogFinished);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(products->resolved, 0);

    // An edit with only the SKU typed sends that SKU, trimmed.
    dialog->runRowAction(0, OutboundSyncQueueDialog::RowAction::resolveConflict);
    ASSERT_TRUE(waitUntil([&] { return (choice = openDialog<ProductConflictChoiceDialog>()) != nullptr; }));
    choice->choose(ProductConflictResolution::editedLocally);
    ProductConflictEditDialog* edit = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (edit = openDialog<ProductConflictEditDialog>()) != nullptr; }));
    // The server's values appear as placeholders only, so a field left alone stays empty.
    EXPECT_EQ(edit->nameField()->placeholderText(), QStringLiteral("Cola 1L"));
    EXPECT_EQ(edit->barcodeField()->placeholderText(), QString());
    QTest::keyClicks(edit->skuField(), "  CL-2 ");
    QTest::keyClick(edit->skuField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return products->resolved == 1; }));
    EXPECT_EQ(products->lastAnswer->resolution, ProductConflictResolution::editedLocally);
    EXPECT_EQ(products->lastAnswer->sku, QStringLiteral("CL-2"));
    // Untouched fields are absent from the answer, not empty strings, so they cannot be taken for
    // a wish to blank the value.
    EXPECT_FALSE(products->lastAnswer->name);
    EXPECT_FALSE(products->lastAnswer->barcode);
    EXPECT_FALSE(products->lastAnswer->cancelDependentTransactions);
}

}  // namespace
}  // namespace tovix::test
