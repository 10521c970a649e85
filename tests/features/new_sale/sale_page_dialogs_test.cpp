// The sale screen's dialogs and sheets as the cashier meets them over the sale page: each opens
// inside the page's window over the dimmed page, closes by its own control, by a tap beside it
// and by Escape, and gives the page its keys back; the marking scan comes down from the top right
// of the side menu and takes the scanner's code; the parking sheet stands at the right edge.

#include "features/shared/gcc_workarounds.h"

#include "cashbox_dialogs_fixture.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/new_sale/presentation/widgets/cashbox_dialogs.h"
#include "features/new_sale/presentation/widgets/marking_code_dialogs.h"
#include "features/new_sale/presentation/widgets/parking_sheet.h"
#include "features/new_sale/presentation/widgets/receipt_preview_dialog.h"
#include "features/new_sale/presentation/widgets/sale_dialog_parts.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/seller_dialogs.h"
#include "sale_page_fixture.h"

#include <QLineEdit>

namespace tovix::new_sale::test {
namespace {

using namespace std::chrono_literals;

// Ids equal the first names, so a test can scan or choose a person by name. The order matters too:
// Bob is at index 1 and Cid at 2, and the tests rely on both.
QList<UserEntity> staff() {
    QList<UserEntity> users;
    for (const char* name : {"Ann", "Bob", "Cid"}) {
        UserEntity u;
        u.id = QString::fromLatin1(name);
        u.firstName = QString::fromLatin1(name);
        u.lastName = QStringLiteral("Lee");
        users << u;
    }
    return users;
}

class SalePageDialogsTest : public SalePageTest {
protected:
    // The real sheets and notices where the fixture has stand-ins.
    void openWithTheRealDialogs() {
        auto services = makeServices();
        services.openPostponeSheet = {};
        services.panels.showEditDisabledPostpone = {};
        fillSaleScreenDialogs(services);
        open({}, std::move(services));
        grant({QStringLiteral("manual-discount")});
        // The page is ready once it shows its body and the order has an id. A failed ASSERT only
        // leaves this helper, which is why the tests call it inside ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && page->bloc()->state().order.orderId; }));
        focusPage();
    }
    // Where the keys are once a layer over the page closed: "/" takes them to the product search.
    void expectThePagesKeys(const char* what) {
        // The focus has to be back on the page before the slash is pressed, since the key acts as
        // a hotkey only from there. The page gets the focus again at the end, so the next dialog
        // opens from the same starting point.
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page; }, 2s)) << what << ": the keys back on the page";
        press(Qt::Key_Slash, "/");
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String("sale_search_input"); }, 2s))
            << what << ": the page's hotkey acts";
        focusPage();
    }
    // One harness for the whole test: the cash box dialogs take their dependencies, bloc and
    // socket from it each time they are opened.
    sale::test::CashboxDialogsHarness cash;
};

// Opens each of the seven dialogs three times, once for each way of closing, and runs the same
// checks on all of them. A new dialog needs only a row in the table.
TEST_F(SalePageDialogsTest, CentredDialogsOpenOverTheDimmedPageAndCloseByTheirControlABesideTapOrEscape) {
    ASSERT_NO_FATAL_FAILURE(openWithTheRealDialogs());
    struct Case {
        const char* name;
        std::function<QCoro::Task<bool>(QWidget* context)> open;  // true when it answered a value
        // Called again and again until the dialog is visible, so it must cope with a dialog that
        // does not exist yet and return null.
        std::function<QWidget*()> find;
        std::function<void(QWidget* dialog)> answer;  // the dialog's own control that closes it
        // False for a dialog whose task returns no choice, even when it is closed by its own
        // button.
        bool answers;                                 // whether that control answers a value
    };
    // Makes a finder for an object name. The inner lambda keeps only the pointer, so the name must
    // be a string literal, which outlives the table.
    const auto found = [this](const char* objectName) { return [this, objectName] { return window->findChild<QWidget*>(QString::fromLatin1(objectName)); }; };
    const Case cases[] = {
        {"add a seller",
         [](QWidget* c) -> QCoro::Task<bool> { co_return (co_await SelectSellerDialog::open(c, staff(), {})).has_value(); },
         found("selectSellerDialog"),
         [](QWidget* d) { QTest::mouseClick(static_cast<QAbstractButton*>(static_cast<SelectSellerDialog*>(d)->visibleRows().at(1)), Qt::LeftButton); },
         true},
        {"move a seller's lines",
         [](QWidget* c) -> QCoro::Task<bool> { co_return (co_await ChangeSellerDialog::open(c, staff())).has_value(); },
         found("changeSellerDialog"),
         [](QWidget* d) {
             auto* change = static_cast<ChangeSellerDialog*>(d);
             // Someone has to be chosen before the move button is pressed, as the dialog answers
             // with that person.
             change->choose(Option{QStringLiteral("Bob"), QStringLiteral("Bob Lee"), std::nullopt});
             QTest::mouseClick(change->moveButton(), Qt::LeftButton);
         },
         true},
        {"change the cash box",
         [this](QWidget* c) -> QCoro::Task<bool> {
             co_return (co_await ChangeCashBoxDialog::open(c, QStringLiteral("cb1"), QStringLiteral("s1"), cash.changeDeps())).has_value();
         },
         [this] { return window->findChild<ChangeCashBoxDialog*>(); },
         [this](QWidget* d) {
             auto* change = static_cast<ChangeCashBoxDialog*>(d);
             // The dialog first settles on a cash box of its own. Picking "cb2" earlier could be
             // overwritten by that first selection.
             ASSERT_TRUE(waitUntil([&] { return change->bloc().state().selectedCashBox.has_value(); }));
             change->bloc().add(sale::CashBoxSelectedEvent{QStringLiteral("cb2")});
             ASSERT_TRUE(waitUntil([&] { return change->bloc().state().selectedCashBox && change->bloc().state().selectedCashBox->id == QStringLiteral("cb2"); }));
             QTest::mouseClick(change->applyButton(), Qt::LeftButton);
             // The confirmation is delivered only once the request is waiting for it under the
             // same id; sent sooner, it would find nobody waiting.
             ASSERT_TRUE(waitUntil([&] { return change->bloc().isPending(QStringLiteral("corr-change")); }));
             cash.socket.deliver(tovix::test::FakeConfirmationSource::answer(QStringLiteral("corr-change"), 200));
         },
         true},
        {"leave the shift",
         [this](QWidget* c) -> QCoro::Task<bool> { co_return (co_await ExitCashboxAlertDialog::open(c, *cash.bloc, cash.goToErrors(), cash.view())).has_value(); },
         [this] { return window->findChild<ExitCashboxAlertDialog*>(); },
         [](QWidget* d) { QTest::mouseClick(static_cast<ExitCashboxAlertDialog*>(d)->confirmButton(), Qt::LeftButton); },
         true},
        {"a parked order is locked",
         [](QWidget* c) -> QCoro::Task<bool> {
             // The notice has no value to return, so the task ends with false however it was
             // closed.
             co_await EditDisabledPostponeDialog::open(c);
             co_return false;
         },
         found("editDisabledPostpone"),
         [](QWidget* d) { QTest::mouseClick(static_cast<EditDisabledPostponeDialog*>(d)->closeButton(), Qt::LeftButton); },
         false},
        {"print the receipt",
         [](QWidget* c) -> QCoro::Task<bool> {
             auto render = [](int) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
             co_return (co_await SaleReceiptPreviewDialog::open(c, render)).has_value();
         },
         found("receiptPreview"),
         // A receipt that cannot be laid out still lets the cashier skip it: an answer, false.
         [](QWidget* d) { QTest::mouseClick(static_cast<SaleReceiptPreviewDialog*>(d)->skipButton(), Qt::LeftButton); },
         true},
        {"delete the transaction",
         [this](QWidget*) -> QCoro::Task<bool> {
             // This dialog is opened by the page's own delete button. The task ends right after
             // the click and knows nothing of the dialog's outcome, so its answer is false in all
             // three rounds.
             QTest::mouseClick(page->body()->leftPanel()->clearButton(), Qt::LeftButton);
             co_return false;
         },
         found("sale_clear_confirm"),
         [](QWidget* d) { QTest::mouseClick(static_cast<CommonAlertDialog*>(d)->confirmButton(), Qt::LeftButton); },
         false},
    };
    enum class Closing { control,
                         tapBeside,
                         escape };
    for (const auto& c : cases) {
        for (const Closing closing : {Closing::control, Closing::tapBeside, Closing::escape}) {
            // Names the dialog and the way of closing in failure messages, for example "add a
            // seller / Escape".
            const std::string what = std::string(c.name) + (closing == Closing::control ? " / control" : closing == Closing::tapBeside ? " / tap beside"
                                                                                                                                       : " / Escape");
            SCOPED_TRACE(what);
            // The coroutine starts on the call, so the dialog opens while the task is held here.
            // Its answer is collected only after the dialog was closed.
            auto asking = c.open(page);
            // Closing may delete the dialog. The guarded pointer then turns null, and the check
            // for "closed" below accepts either that or a hidden dialog.
            QPointer<QWidget> dialog;
            // Visibility is part of the condition because a closed dialog of the previous round
            // may still exist, hidden, under the same name.
            ASSERT_TRUE(waitUntil([&] { return (dialog = c.find()) && dialog->isVisible(); }, 5s)) << "it opens";
            ModalRoute* route = ModalRoute::of(dialog);
            ASSERT_NE(route, nullptr) << "an overlay, not a window of its own";
            EXPECT_EQ(route->parentWidget(), window.get()) << "inside the sale's window";
            EXPECT_EQ(route->barrierColor(), ModalRoute::kDialogBarrier) << "over the dimmed page";
            EXPECT_FALSE(dialog->isWindow());
            // The horizontal and vertical distances together may reach 2 pixels, which leaves room
            // for the rounding of both centres to whole pixels.
            ASSERT_TRUE(waitUntil([&] { return (route->surface()->geometry().center() - window->rect().center()).manhattanLength() <= 2; }))
                << "centred: " << route->surface()->geometry().x() << "," << route->surface()->geometry().y();
            switch (closing) {
            case Closing::control: c.answer(dialog); break;
            // The route covers the page around the dialog, so a point 4 pixels from its corner
            // lies beside the centred dialog.
            case Closing::tapBeside: QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4)); break;
            // Sent to the widget that holds the focus, as a real key press would be, so Escape has
            // to work from wherever the dialog put the focus.
            case Closing::escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
            }
            const bool answered = tovix::test::runTask(std::move(asking), 10s);
            // Only the dialog's own control may give a value, and only where the table says so.
            // "add a seller" answers true by its row and false by a side tap or Escape; the parked
            // order notice answers false in all three.
            EXPECT_EQ(answered, closing == Closing::control && c.answers);
            EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); })) << "closed";
            ASSERT_NO_FATAL_FAILURE(expectThePagesKeys(what.c_str()));
        }
    }
}

// While a dialog is open, the scanner's input belongs to it. The scan must filter the sellers and
// must not look for a product in the page underneath.
TEST_F(SalePageDialogsTest, ASellersBadgeScannedIntoTheSellerDialogFindsTheSeller) {
    ASSERT_NO_FATAL_FAILURE(openWithTheRealDialogs());
    auto asking = SelectSellerDialog::open(page, staff(), {});
    SelectSellerDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window->findChild<SelectSellerDialog*>()) && dialog->isVisible(); }));
    scan(QStringLiteral("Cid"));
    EXPECT_EQ(dialog->searchField()->text(), QStringLiteral("Cid")) << "the badge in the search, not the sale's scan";
    // "Cid" matches one of the three sellers, so a single row is left.
    ASSERT_EQ(dialog->visibleRows().size(), 1);
    QTest::mouseClick(static_cast<QAbstractButton*>(dialog->visibleRows().at(0)), Qt::LeftButton);
    const auto picked = tovix::test::runTask(std::move(asking));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->seller.id, QStringLiteral("Cid"));
    // Cid's place in the full staff list is 2, while his row in the filtered list is 0: the colour
    // does not follow the filter.
    EXPECT_EQ(picked->colorIndex, 2);
    EXPECT_TRUE(page->bloc()->state().order.items.isEmpty()) << "nothing reached the cart";
}

TEST_F(SalePageDialogsTest, TheMarkingScanComesDownRightOfTheMenuAndTakesTheScannersCode) {
    ASSERT_NO_FATAL_FAILURE(openWithTheRealDialogs());
    sale::SaleProductEntity product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Green tea");
    product.barcode = QStringLiteral("4600001");
    using Codes = std::optional<QStringList>;
    // Turns the closed sheet into its answer. Codes count only when the sheet was accepted; a
    // vanished or rejected one gives nullopt, which stays different from an accepted sheet without
    // codes.
    const auto readCodes = [](MarkingCodeDialogBase* d, int code) -> Codes {
        if (!d || code != QDialog::Accepted) return std::nullopt;
        return d->codes();
    };
    // The menu starts expanded; collapsed, the sheet starts where the narrow menu ends.
    for (const bool menuExpanded : {true, false}) {
        SCOPED_TRACE(menuExpanded ? "menu expanded" : "menu collapsed");
        // The expanded round uses the sheet's usual opening. The collapsed one passes its own
        // placement options, so the page's menu need not be collapsed; the unary plus turns the
        // lambda into a plain function pointer.
        auto asking = menuExpanded ? ScanMarkedProductDialog::open(page, false, {}, product)
                                   : parts::awaitAnswer<MarkingCodeDialogBase, Codes>(page, new ScanMarkedProductDialog(false, {}, product), +readCodes,
                                                                                      scanSheetOptions(false));
        ScanMarkedProductDialog* dialog = nullptr;
        // Waits for the focus in the input and not just for the sheet to appear, because the
        // scanner's characters go to whatever has the focus.
        ASSERT_TRUE(waitUntil([&] { return (dialog = window->findChild<ScanMarkedProductDialog*>()) && dialog->input()->hasFocus(); }, 5s));
        ModalRoute* route = ModalRoute::of(dialog);
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->side(), Side::top);
        EXPECT_EQ(route->barrierColor(), ModalRoute::kSheetBarrier);
        // Starts at x 288 beside the wide menu and at 128 beside the narrow one, 784 wide in both
        // cases. The height is taken from the sheet itself, so only position and width are really
        // tested.
        const QRect placed(menuExpanded ? 288 : 128, 0, 784, route->surface()->height());
        ASSERT_TRUE(waitUntil([&] { return route->surface()->geometry() == placed; })) << "at the top, right of the menu: " << route->surface()->geometry().x()
                                                                                       << "," << route->surface()->geometry().y();
        // A scanner's burst into the open sheet is the sheet's code, not the page's scan.
        const QString code = QStringLiteral("0100000004600001215ABCDEFGHIJKL");
        scan(code);
        ASSERT_TRUE(waitUntil([&] { return dialog->codes() == QStringList{code}; }, 5s)) << "the code in the sheet";
        EXPECT_TRUE(page->bloc()->state().order.items.isEmpty()) << "nothing reached the cart";
        // Confirms only after the status text has cleared, so the click does not come while the
        // sheet still reports on the code.
        ASSERT_TRUE(waitUntil([&] { return dialog->status().isEmpty(); }, 5s));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        EXPECT_EQ(tovix::test::runTask(std::move(asking)), Codes(QStringList{code}));
        // The second round opens from the page again, so the focus is put back first.
        focusPage();
    }
}

TEST_F(SalePageDialogsTest, TheParkingSheetStandsAtTheRightEdgeAndAnswersItsChoice) {
    ASSERT_NO_FATAL_FAILURE(openWithTheRealDialogs());
    // The text given here must come back unchanged in the answer, since the test never edits the
    // comment.
    auto asking = CreatePostponeSheet::open(
        page, []() -> QCoro::Task<bool> { co_return false; }, QStringLiteral("after lunch"));
    CreatePostponeSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window->findChild<CreatePostponeSheet*>()) && sheet->isVisible(); }));
    ModalRoute* route = ModalRoute::of(sheet);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->side(), Side::right);
    // Counted from the window's right side: in a window 1280 wide the sheet would start at 896 and
    // fill the full height.
    const QRect edge(window->width() - 384, 0, 384, window->height());
    ASSERT_TRUE(waitUntil([&] { return route->surface()->geometry() == edge; })) << "the full height of the right edge";
    // Its fields fit its width: nothing stands past the sheet's edge.
    for (auto* child : sheet->findChildren<QWidget*>()) {
        // Hidden children may still have an unsettled geometry, and a child that is a window of
        // its own is not bound to the sheet's area.
        if (!child->isVisible() || child->isWindow()) continue;
        // A child's geometry is relative to its direct parent, so it is mapped to the sheet before
        // the two rectangles are compared.
        const QRect inSheet(child->mapTo(sheet, QPoint(0, 0)), child->size());
        EXPECT_TRUE(sheet->rect().contains(inSheet)) << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
    // The preset supplies the time and the apply button closes the sheet with it. The check below
    // asks only that a time is present, whatever the preset stands for.
    QTest::mouseClick(sheet->presetButtons().at(1), Qt::LeftButton);
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    const auto answer = tovix::test::runTask(std::move(asking));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->comment, QStringLiteral("after lunch"));
    EXPECT_FALSE(answer->time.isEmpty());
    expectThePagesKeys("after the parking sheet");
}

}  // namespace
}  // namespace tovix::new_sale::test
