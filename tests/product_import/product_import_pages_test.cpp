/*
 * Drives the product import draft page, the document list, their filter panels and tables with
 * simulated clicks and keys, and checks what each shows and asks for. On the pages an action
 * travels from widget to bloc to a fake repository, which notes requests as text in its calls
 * list; data comes back when a test pushes values into the fake's rows, totals, suppliers or
 * pages. Page tests that push data show the page first, wait until it listens, push, then pump
 * events before checking. Many expectations compare the whole calls list, so one request too many
 * fails as well, and the list is cleared between the steps of a test.
 */
#include "core/utils/functions/shop_clock.h"
#include "product_import/fake_product_import_repository.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "features/product_import/presentation/dialogs/product_import_dialogs.h"
#include "features/product_import/presentation/pages/product_import_draft_page.h"
#include "features/product_import/presentation/pages/product_import_page.h"
#include "features/product_import/presentation/widgets/product_import_draft_table.h"
#include "features/product_import/presentation/widgets/product_import_filter_parts.h"
#include "features/product_import/presentation/widgets/product_import_table.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "shared/presentation/widgets/select/search_option.h"
#include "support/coro_test.h"
#include "support/ui_settle.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using StepperParts = ProductImportDraftTable::StepperParts;

// Builds a draft row whose retail price is fixed at 150. A quantity above zero also gives it a
// line with the same prices and the id "l-" plus the product id; zero leaves line unset, which is
// how a product that is not yet in the document looks to the page.
ProductImportDraftRowEntity pageRow(const QString& id, double quantity, std::optional<double> supply) {
    ProductImportDraftRowEntity r;
    r.productId = id;
    r.name = QStringLiteral("Product ") + id;
    r.supplyPrice = supply;
    r.retailPrice = 150;
    if (quantity > 0) r.line = ProductImportLineEntity{QStringLiteral("l-") + id, id, quantity, supply, 150, {}, r.name, {}, {}, {}, {}};
    return r;
}

class DraftPageTest : public ::testing::Test {
protected:
    // Brings the page to a loaded state before each test: three products, of which p1 and p2 have
    // lines and p3 has none. The size is fixed because column widths, and with them the places
    // that tests click, follow from it.
    void SetUp() override {
        ProductImportDraftPage::Services services;
        auto repository = repo;
        // The factory holds its own shared pointer to the fake, so the bloc and the fixture work
        // on the same object: what a test pushes reaches the bloc, and what the bloc asks for
        // lands in the calls the test reads.
        services.createBloc = [repository] {
            ProductImportEntity d;
            d.id = QStringLiteral("d1");
            d.name = QStringLiteral("Morning");
            d.shopId = QStringLiteral("s1");
            return std::make_unique<ProductImportDraftBloc>(d, nullptr, repository);
        };
        services.leave = [this](bool accepted) { left << accepted; };
        page = std::make_unique<ProductImportDraftPage>(std::move(services));
        page->resize(1440, 900);
        page->show();
        // Rows are pushed once the bloc has subscribed, so that there is a listener to take them.
        waitUntil([this] { return repo->rows.listening() > 0; });
        repo->rows.push({{pageRow("p1", 2, 100), pageRow("p2", 1, 80), pageRow("p3", 0, 50)}, 3, 3});
        // The totals agree with the rows above: 2 lines, 2 + 1 = 3 pieces, a supply sum of 2 * 100
        // + 1 * 80 = 280 and a retail sum of 3 * 150 = 450. Keep them in step when the rows
        // change.
        repo->totals.push({2, 3, 280, 450});
        pumpEvents(20ms);
    }
    // Goes through columnOf because a column's position depends on which columns are shown. A
    // hidden column has position -1 and so gives no usable cell.
    QModelIndex cell(int row, ProductImportColumn column) const {
        auto* model = page->table()->draftModel();
        return model->index(row, model->columnOf(column));
    }
    // Starts editing a cell and returns its text field. The editor is looked up as the cell's
    // index widget first, and as the widget holding the focus if the cell has none. The cast gives
    // null when what was found is no line edit, so callers assert on the result before typing.
    QLineEdit* openEditor(const QModelIndex& index) {
        page->table()->setCurrentIndex(index);
        page->table()->edit(index);
        pumpEvents(10ms);
        return qobject_cast<QLineEdit*>(page->table()->indexWidget(index) ? page->table()->indexWidget(index) : QApplication::focusWidget());
    }

    // The test framework builds a new fixture object for each test, so every test here starts with
    // its own fake and an empty calls list.
    std::shared_ptr<FakeProductImportRepository> repo = std::make_shared<FakeProductImportRepository>();
    std::unique_ptr<ProductImportDraftPage> page;
    QList<bool> left;
};

TEST_F(DraftPageTest, AScannerBurstInTheScanFieldAddsAndReportsTheProduct) {
    QTest::mouseClick(page->scanToggle(), Qt::LeftButton);
    pumpEvents(10ms);
    ASSERT_TRUE(page->bloc()->state().isScanEnabled);
    EXPECT_EQ(page->searchField()->objectName(), "product-import-scan-field");
    EXPECT_TRUE(page->searchField()->hasFocus());
    // Both codes are sent back to back with no event pumping between them, as a scanner does. The
    // field therefore has to be empty again as soon as Return is handled; otherwise the second
    // request would carry the two codes joined together.
    for (const char* code : {"4780001", "4780002"}) {
        QTest::keyClicks(page->searchField(), QString::fromLatin1(code));
        QTest::keyClick(page->searchField(), Qt::Key_Return);
    }
    waitUntil([this] { return repo->calls.size() == 2; });
    // The order counts too: the requests must go out in the order in which the codes were scanned.
    EXPECT_EQ(repo->calls, (QStringList{"addScannedCard 4780001", "addScannedCard 4780002"}));
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    waitUntil([this] { return page->scanReport()->isVisible(); });
    EXPECT_EQ(page->scanReport()->text(), "+1 Tea");
    // Focus that went nowhere comes back to the scan field.
    page->searchField()->clearFocus();
    pumpEvents(20ms);
    EXPECT_TRUE(page->searchField()->hasFocus());
}

TEST_F(DraftPageTest, ATypedCellCommitsOnceAndANonNumberRestoresTheText) {
    auto* edit = openEditor(cell(0, ProductImportColumn::supplyPrice));
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClicks(edit, "1500");
    QTest::keyClick(edit, Qt::Key_Return);
    pumpEvents(20ms);
    // Return both commits the text and closes the editor. An exact one-item list shows that
    // closing does not send the same price a second time.
    EXPECT_EQ(repo->calls, QStringList{"changeLineSupplyPrice p1 1500"});

    repo->calls.clear();
    // commit returns the text that the cell should show afterwards. "1.2.3" is no number, so the
    // row's held price of 150 comes back and nothing is requested.
    const QString typed = page->table()->commit(cell(1, ProductImportColumn::retailPrice), QStringLiteral("1.2.3"));
    EXPECT_EQ(typed, "150") << "the held value comes back";
    // Committing the value already held is no change, so it must not reach the repository either.
    EXPECT_EQ(page->table()->commit(cell(1, ProductImportColumn::retailPrice), QStringLiteral("150")), "150");
    pumpEvents(20ms);
    EXPECT_TRUE(repo->calls.isEmpty());
    // A markup has no request of its own: it is turned into a retail price from the row's supply
    // price. For p2 that is 80 * 1.30 = 104, sent as a retail price change.
    page->table()->commit(cell(1, ProductImportColumn::markup), QStringLiteral("30"));
    pumpEvents(20ms);
    EXPECT_EQ(repo->calls, QStringList{"changeLineRetailPrice p2 104"}) << "80 marked up by 30 %";
}

TEST_F(DraftPageTest, ApplyToAllActsOnThePressAndTheCellSendsNothingAfter) {
    auto* edit = openEditor(cell(0, ProductImportColumn::retailPrice));
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClicks(edit, "200");
    pumpEvents(10ms);
    auto* apply = page->table()->applyToAllButton();
    ASSERT_TRUE(apply->isVisible()) << "two lines to apply to";
    // Press and release are sent separately, and the editor is still open with 200 typed in it.
    // Pressing the button could end that edit first, so the button has to take the typed value at
    // the press.
    QTest::mousePress(apply, Qt::LeftButton);
    QTest::mouseRelease(apply, Qt::LeftButton);
    // Moving the focus to the table takes it from the cell's editor, which is a usual moment for a
    // cell to commit. The exact list below shows that no separate price change for p1 follows the
    // request for all lines.
    page->table()->setFocus();
    pumpEvents(20ms);
    EXPECT_EQ(repo->calls, QStringList{"applyRetailPriceToLines 200"});

    repo->calls.clear();
    // p2 holds 1, so one step down reaches 0 and the line is deleted rather than stored with a
    // zero quantity. p3 has no line, and for such a row a step in either direction creates one
    // with quantity 1, here even with -1. Its prices come from the row, 50 and 150, and "sup=-"
    // stands for no supplier.
    page->table()->step(cell(1, ProductImportColumn::quantity), -1);
    page->table()->step(cell(2, ProductImportColumn::quantity), -1);
    pumpEvents(20ms);
    EXPECT_EQ(repo->calls, (QStringList{"deleteLine p2", "putLine p3 q=1 s=50 r=150 sup=-"})) << "minus on 1 clears; an empty row gets one";
}

// The stepper's minus and plus take clicks where they are drawn, whatever width the page gives
// the table (one that makes its columns grow, one too narrow that scrolls): a second click on
// a button steps again and opens no field; the number between them stays the field's; a row
// without a quantity is one plus button.
TEST_F(DraftPageTest, TheStepperActsWhereItsButtonsAreDrawn) {
    auto* table = page->table();
    QWidget* viewport = table->viewport();
    // Recognises the ink of the minus and plus by colour: strong blue with little red and a
    // moderate green. White and grey fail because their red is as high as their blue, so the
    // background and the number's grey tones are not counted.
    const auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 120 && c.green() < 170; };
    // A cell's field is open over the table.
    const auto editing = [&] {
        // Searching the viewport's children finds an editor whichever cell it belongs to.
        // Visibility is tested because an editor that was just closed may still exist until its
        // deferred deletion runs.
        for (auto* edit : viewport->findChildren<QLineEdit*>()) {
            if (edit->isVisible()) return true;
        }
        return false;
    };
    // Each width lays the columns out anew, so the picture and the stepper's rectangles are taken
    // again in every round. A rectangle kept from an earlier width would point beside the buttons.
    for (const int width : {1440, 1366, 1900}) {
        page->resize(width, 900);
        pumpEvents(30ms);
        // The picture is read with the same coordinates as the stepper's rectangles. The two agree
        // when one image pixel is one widget pixel, that is at a device pixel ratio of 1.
        const QImage drawn = viewport->grab().toImage();
        for (int row = 0; row < 3; ++row) {
            // stepperParts gives the areas that react to clicks, while the picture shows what was
            // painted. Counting blue pixels inside and outside those areas ties the two together,
            // so a button painted a few pixels off its click area is caught.
            const auto parts = table->stepperParts(cell(row, ProductImportColumn::quantity));
            const bool empty = row == 2;
            int onMinus = 0, onPlus = 0, elsewhere = 0;
            for (int y = parts.box.top(); y <= parts.box.bottom(); ++y) {
                for (int x = parts.box.left(); x <= parts.box.right(); ++x) {
                    if (!isBlue(drawn.pixelColor(x, y))) continue;
                    if (parts.minus.contains(x, y)) ++onMinus;
                    else if (parts.plus.contains(x, y)) ++onPlus;
                    else ++elsewhere;
                }
            }
            // The row without a quantity has a single plus that takes clicks over the whole box,
            // so it is enough that blue ink appears anywhere in it.
            if (empty) {
                EXPECT_GT(onMinus + onPlus + elsewhere, 0) << width << ": the empty row's plus is drawn";
            } else {
                EXPECT_GT(onMinus, 0) << width << " row " << row << ": the minus on its button";
                EXPECT_GT(onPlus, 0) << width << " row " << row << ": the plus on its button";
                EXPECT_EQ(elsewhere, 0) << width << " row " << row << ": nothing of them beside the buttons";
            }
        }
        // Names the part to click as a pointer to a member, not as a rectangle, so that one table
        // serves all widths: the rectangle is read from fresh stepperParts just before the click.
        const struct {
            int row;
            QRect StepperParts::*where;
            const char* call;
        } clicks[] = {
            {0, &StepperParts::plus, "changeLineQuantity p1 3"},
            {0, &StepperParts::minus, "changeLineQuantity p1 1"},
            {1, &StepperParts::minus, "deleteLine p2"},
            {1, &StepperParts::plus, "changeLineQuantity p2 2"},
            {2, &StepperParts::box, "putLine p3 q=1 s=50 r=150 sup=-"},
        };
        for (const auto& c : clicks) {
            const auto parts = table->stepperParts(cell(c.row, ProductImportColumn::quantity));
            repo->calls.clear();
            // No new rows are pushed after a request, so the shown quantity stays as it was and
            // both clicks ask for the same thing. For p1 with 2 pieces, two clicks on plus give
            // "changeLineQuantity p1 3" twice, not 3 and then 4.
            for (int times = 0; times < 2; ++times) QTest::mouseClick(viewport, Qt::LeftButton, {}, (parts.*c.where).center());
            pumpEvents(20ms);
            EXPECT_EQ(repo->calls, (QStringList{c.call, c.call})) << width << " " << c.call;
            EXPECT_FALSE(editing()) << width << " " << c.call << ": no field opens over a button";
        }
        // Between the buttons the quantity is typed.
        const auto parts = table->stepperParts(cell(0, ProductImportColumn::quantity));
        repo->calls.clear();
        // A plain click followed by a double-click on the number opens the field. Neither may
        // count as a step, which the empty calls list confirms.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, parts.number.center());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, parts.number.center());
        pumpEvents(20ms);
        EXPECT_TRUE(editing()) << width;
        EXPECT_TRUE(repo->calls.isEmpty()) << width;
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(edit, nullptr);
        // The editor is a child of the viewport, so its geometry and the stepper's rectangles
        // share one coordinate system and can be compared directly.
        EXPECT_TRUE(parts.number.contains(edit->geometry().center())) << width << ": the field lies between the buttons";
        // Escape leaves the field without committing, so the next width starts with no editor open
        // and with the quantity unchanged.
        QTest::keyClick(edit, Qt::Key_Escape);
        pumpEvents(20ms);
    }
}

TEST_F(DraftPageTest, AmountsAreGroupedWhileTypedAndTheSupplierIsPickedBySearching) {
    auto* edit = openEditor(cell(0, ProductImportColumn::supplyPrice));
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClicks(edit, "12345-");
    // The grouping space belongs to the displayed text alone. The request further down carries
    // 12345 without it.
    EXPECT_EQ(edit->text(), "12 345") << "grouped by three; the minus never gets in";
    QTest::keyClick(edit, Qt::Key_Return);
    pumpEvents(20ms);
    EXPECT_EQ(repo->calls, QStringList{"changeLineSupplyPrice p1 12345"});

    // The select offers what the suppliers stream has delivered, so the names are pushed and
    // pumped through before the cell is opened.
    repo->suppliers.push({SupplierEntity{QStringLiteral("sup-1"), QStringLiteral("Acme")}, SupplierEntity{QStringLiteral("sup-2"), QStringLiteral("Bazaar")}});
    pumpEvents(20ms);
    repo->calls.clear();
    const QModelIndex supplier = cell(0, ProductImportColumn::supplier);
    page->table()->setCurrentIndex(supplier);
    page->table()->edit(supplier);
    pumpEvents(10ms);
    // openEditor does not fit here because it returns a line edit. This cell's editor is the
    // select itself, which contains its input field.
    auto* select = qobject_cast<SearchOption*>(page->table()->indexWidget(supplier));
    ASSERT_TRUE(select) << "the supplier cell is the kit's searchable select";
    QTest::mouseClick(select->field()->input(), Qt::LeftButton);
    select->field()->input()->setText(QStringLiteral("baz"));
    // Filtering is waited for rather than read at once. "baz" finds "Bazaar", so the search
    // ignores case; Down then moves into the list and Return picks the entry, which is sent by its
    // id, sup-2.
    ASSERT_TRUE(waitUntil([&] { return select->shownNames() == QStringList{QStringLiteral("Bazaar")}; }));
    QTest::keyClick(select->field()->input(), Qt::Key_Down);
    QTest::keyClick(select->overlay()->list(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return repo->calls.contains(QStringLiteral("changeLineSupplier p1 sup-2")); }));
}

// A double-click on "accept" opens its confirmation once, and leaves it open: the second press
// lands on the confirmation's barrier, which is no tap beside it.
TEST_F(DraftPageTest, ADoubleClickOnAcceptOpensItsConfirmationOnce) {
    auto* accept = page->acceptButton();
    // Until the page has its data the button may be hidden or look disabled, and a click would
    // then open nothing.
    ASSERT_TRUE(waitUntil([&] { return accept->isVisible() && !accept->isDisabledLook(); }));
    // The click is sent to the window and not to the button, so Qt delivers each press to whatever
    // lies on top at that moment. Sent straight to the button, the second press could not land on
    // the confirmation. The page is the top-level window, so coordinates mapped to the page are
    // also window coordinates.
    const QPoint at = accept->mapTo(page.get(), accept->rect().center());
    QTest::mouseDClick(page->windowHandle(), Qt::LeftButton, {}, at);
    pumpEvents(20ms);
    const auto confirmations = page->findChildren<ModalRoute*>();
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_TRUE(confirmations.first()->isVisible() && !confirmations.first()->isClosing()) << "the second press does not close it";
    confirmations.first()->close();
    // The first confirmation must be gone before the next part counts confirmations, or the
    // expected number of one would be wrong.
    ASSERT_TRUE(waitUntil([&] { return page->findChildren<ModalRoute*>().isEmpty(); }));

    // Two quick clicks as a display's window hands them on: the second press comes to the
    // confirmation as a plain press, 160 ms after the first.
    QWindow* window = page->windowHandle();
    // Sends a mouse event with a timestamp of its own, so the gap between two clicks is the number
    // written here and does not depend on how fast the test runs. On release the set of held
    // buttons is empty, as Qt reports it for a real mouse.
    const auto send = [&](QEvent::Type type, quint64 time) {
        QMouseEvent e(type, QPointF(at), window->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        e.setTimestamp(time);
        QCoreApplication::sendEvent(window, &e);
    };
    send(QEvent::MouseButtonPress, 5'000'000);
    send(QEvent::MouseButtonRelease, 5'000'060);
    // Waiting here makes sure that the confirmation already covers the page when the second press
    // arrives, 160 ms after the first by its timestamp.
    ASSERT_TRUE(waitUntil([&] { return page->findChildren<ModalRoute*>().size() == 1; })) << "the first click opens it";
    send(QEvent::MouseButtonPress, 5'000'160);
    send(QEvent::MouseButtonRelease, 5'000'220);
    pumpEvents(20ms);
    const auto open = page->findChildren<ModalRoute*>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.first()->isVisible() && !open.first()->isClosing()) << "the second of two quick clicks closed it";
    // A tap beside it later is one: it closes.
    send(QEvent::MouseButtonPress, 5'002'000);
    send(QEvent::MouseButtonRelease, 5'002'060);
    // A closing confirmation can still be found for a while, so both states are accepted: already
    // gone, or on its way out.
    EXPECT_TRUE(waitUntil([&] { return page->findChildren<ModalRoute*>().isEmpty() || page->findChildren<ModalRoute*>().first()->isClosing(); }));
}

// While an export runs a small spinner stands in the download button's icon and more clicks
// start nothing; the icon comes back when it ends.
TEST_F(DraftPageTest, TheDownloadButtonSpinsInItsIconsPlaceWhileTheExportRuns) {
    auto* download = page->downloadButton();
    ASSERT_TRUE(waitUntil([&] { return download->isVisible(); }));
    // The cache key identifies an icon's content. A different key means that another icon was set,
    // and the same key at the end means that the original icon was put back, not a new one drawn
    // to look like it.
    const qint64 iconKey = download->icon().cacheKey();
    // The closed gate holds the export inside the fake, so the test can look at the running state
    // for as long as it needs. Opening the gate lets the export finish.
    repo->gate->open = false;
    QTest::mouseClick(download, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->downloadSpins(); }));
    pumpEvents(50ms);
    EXPECT_NE(download->icon().cacheKey(), iconKey) << "the spinner is drawn in the icon's place";
    EXPECT_TRUE(download->isEnabled()) << "the spinner keeps its colour: the button is inert, not greyed";
    QTest::mouseClick(download, Qt::LeftButton);
    pumpEvents(20ms);
    // The second click came while the first export was still held. A count of one shows that it
    // started no second read of the lines.
    EXPECT_EQ(repo->calls.count(QStringLiteral("readLines")), 1);
    repo->gate->open = true;
    ASSERT_TRUE(waitUntil([&] { return !page->downloadSpins(); }));
    EXPECT_EQ(download->icon().cacheKey(), iconKey);
}

// The draft's tabs are the kit's chips, labelled with their counts; a tap changes the tab.
TEST_F(DraftPageTest, TheTabsAreTheKitsChipsWithTheirCountsAndATapChangesTheTab) {
    auto* tabs = page->tabChips();
    // Waiting for the count on the second chip makes sure that the pushed rows and totals have
    // reached the labels: three products in all, two of them with a line.
    ASSERT_TRUE(waitUntil([&] { return tabs->isVisible() && tabs->tabText(1).endsWith(QStringLiteral(" (2)")); }));
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_TRUE(tabs->tabText(0).startsWith(tovix::tr(QStringLiteral("PRODUCT_IMPORT_TAB_ALL"))));
    EXPECT_TRUE(tabs->tabText(0).endsWith(QStringLiteral(" (3)")));
    EXPECT_TRUE(tabs->chipIsHighlighted(0));
    QTest::mouseClick(tabs->chip(1), Qt::LeftButton);
    // The tap goes to the bloc and the highlight comes back from its state, so the state is
    // checked first and the chip after it.
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().tab == ProductImportDraftTab::toImport; }));
    ASSERT_TRUE(waitUntil([&] { return tabs->chipIsHighlighted(1); }));
    EXPECT_FALSE(tabs->chipIsHighlighted(0));
}

TEST_F(DraftPageTest, TheColumnsDialogOnlyAppliesAChangedSet) {
    ProductImportColumnsDialog dialog({});
    EXPECT_TRUE(dialog.applyButton()->isDisabledLook());
    dialog.rowOf(ProductImportColumn::markup)->setChecked(false);
    EXPECT_FALSE(dialog.applyButton()->isDisabledLook());
    EXPECT_EQ(dialog.hidden(), QSet<ProductImportColumn>{ProductImportColumn::markup});
    // Setting the row back brings the hidden set to what the dialog was opened with, so Apply
    // looks disabled again. It is the difference from the start that counts, not whether a box was
    // touched.
    dialog.rowOf(ProductImportColumn::markup)->setChecked(true);
    EXPECT_TRUE(dialog.applyButton()->isDisabledLook());

    page->bloc()->add(ProductImportDraftColumnsChanged{{ProductImportColumn::markup, ProductImportColumn::supplier}});
    pumpEvents(20ms);
    // Six columns exist and two are hidden, which leaves four. A hidden column leaves the model
    // altogether, so its position is -1.
    EXPECT_EQ(page->table()->draftModel()->columnCount(), 4);
    EXPECT_EQ(page->table()->draftModel()->columnOf(ProductImportColumn::markup), -1);
}

// A narrow page scrolls the draft's table sideways under its columns button: at either end of
// the scroll the button covers no column's name, and at the right end the last one shows whole.
TEST_F(DraftPageTest, TheColumnsButtonCoversNoColumnName) {
    page->resize(1000, 900);
    pumpEvents(20ms);
    QTableView* table = page->table();
    QHeaderView* header = table->horizontalHeader();
    auto* button = table->findChild<QToolButton*>(QStringLiteral("product-import-columns-button"));
    ASSERT_NE(button, nullptr);
    // Guards the loop below: with no scroll range both of its values would be 0 and the right end
    // would not be tested.
    ASSERT_GT(table->horizontalScrollBar()->maximum(), 0) << "the columns are wider than the page";
    for (const int value : {0, table->horizontalScrollBar()->maximum()}) {
        table->horizontalScrollBar()->setValue(value);
        pumpEvents(10ms);
        // The area of the column names is translated into the table's coordinates, so that it can
        // be compared with the geometry of the button lying in the table.
        const QRect names(header->viewport()->mapTo(table, QPoint(0, 0)), header->viewport()->size());
        EXPECT_FALSE(names.intersects(button->geometry())) << "scrolled to " << value;
    }
    // Scrolled to the end, the last column shows as wide as it is laid out, the button beside it.
    const int last = header->logicalIndex(header->count() - 1);
    // A target width of 0 leaves no spare width to share, so this gives the columns' base widths.
    // On a page too narrow for them, the columns are laid out at these widths.
    const auto laidOut = draftColumnWidths(visibleDraftColumns({}), 0);
    EXPECT_GE(header->viewport()->width() - header->sectionViewportPosition(last), laidOut.last() + 24);
}

// A long document name stays whole and its title takes one line cut with an ellipsis: the page
// never grows past a 1366-pixel window for it.
TEST(ProductImportDraftTitle, ALongNameIsKeptWholeAndItsTitleFitsTheWindow) {
    const QString longName = QString(QStringLiteral("Поставка от 12 марта, склад на Чиланзаре ")).repeated(8).left(300);
    // The repeated phrase is 41 characters long, so eight of them make 328 before the cut to 300.
    // The check fails if a shorter phrase leaves the name under that length.
    ASSERT_EQ(longName.size(), 300);
    auto repo = std::make_shared<FakeProductImportRepository>();
    ProductImportDraftPage::Services services;
    services.createBloc = [repo, longName] {
        ProductImportEntity d;
        d.id = QStringLiteral("d1");
        d.name = longName;
        d.shopId = QStringLiteral("s1");
        return std::make_unique<ProductImportDraftBloc>(d, nullptr, repo);
    };
    ProductImportDraftPage page(std::move(services));
    page.resize(1366, 768);
    page.show();
    waitUntil([&] { return repo->rows.listening() > 0; });
    repo->rows.push({{pageRow("p1", 2, 100)}, 1, 1});
    pumpEvents(20ms);
    auto* title = page.findChild<QLabel*>(QStringLiteral("productImportDocumentName"));
    ASSERT_NE(title, nullptr);
    // The label still holds the full name, so shortening it is a matter of painting. Code that
    // reads the label's text gets the whole name.
    EXPECT_EQ(title->text(), longName) << "the name is kept whole";
    // The minimum size hint decides how far a window can shrink. If the title asked for its full
    // text width here, the page could not fit into 1366 pixels.
    EXPECT_LE(page.minimumSizeHint().width(), 1366) << "the title gives up width instead of widening the page";
    EXPECT_LE(title->geometry().right(), page.width());
    EXPECT_LE(title->height(), 2 * title->fontMetrics().height()) << "one line";
}

TEST(ProductImportTableLayout, GrowingColumnsShareTheSpareWidth) {
    const QList<ProductImportTableColumn> columns(std::begin(kDocumentColumns), std::end(kDocumentColumns));
    // At 1256 and at 1000 column 1 keeps its base width of 144, so a lack of room does not shrink
    // it. At 1456 it gains 50 of the 200 extra pixels, while column 0 does not grow and stays at
    // 64.
    EXPECT_EQ(columnWidthsFor(columns, 1256, 24, 32)[1], 144);
    EXPECT_EQ(columnWidthsFor(columns, 1000, 24, 32)[1], 144);
    const auto wide = columnWidthsFor(columns, 1456, 24, 32);
    EXPECT_EQ(wide[1], 194);
    EXPECT_EQ(wide[0], 64);
    const auto all = visibleDraftColumns({});
    EXPECT_EQ(draftTableWidthOf(draftColumnWidths(all, 0)), 1396);
    // The table needs 1396 at base widths, so 1600 leaves 204 to share. Two columns grow by 102
    // each: the first from 320 to 422 and the supplier column from 240 to 342.
    const auto draftWide = draftColumnWidths(all, 1600);
    EXPECT_EQ(draftWide[0], 422);
    EXPECT_EQ(draftWide[5], 342);
    // With the supplier column hidden, the first column is the one left to grow and takes all the
    // spare width.
    const auto noSupplier = draftColumnWidths(visibleDraftColumns({ProductImportColumn::supplier}), 1600);
    EXPECT_EQ(noSupplier[0], 320 + (1600 - draftTableWidthOf({320, 150, 180, 110, 180})));
}

// The search row is the list pages' bar: the search icon before the field with the receipts'
// hint, a search set by the controller shown in the field, and the filter button beside it turning
// its chevron while the panel is open.
TEST(ProductImportListPage, TheSearchBarShowsItsIconAndHintAndItsFilterButtonFollowsThePanel) {
    auto repo = std::make_shared<FakeProductImportRepository>();
    ProductImportPage::Services services;
    services.repository = repo;
    ProductImportPage page(std::move(services));
    page.resize(1440, 900);
    page.show();
    QLineEdit* field = page.searchField();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("PRODUCT_IMPORT_SEARCH_HINT"));
    EXPECT_FALSE(field->hasFocus()) << "the field does not take the keys by itself";
    auto* icon = page.findChild<QLabel*>(QStringLiteral("searchIcon"));
    ASSERT_NE(icon, nullptr);
    // The icon and the field may have different parents, so both positions are mapped to the page
    // before they are compared.
    EXPECT_LT(icon->mapTo(&page, QPoint()).x(), field->mapTo(&page, QPoint()).x()) << "the icon stands before the text";
    // Here the search text comes from the bloc and not from typing, which checks the way back from
    // state to field.
    page.bloc()->add(ProductImportListSearchChanged{QStringLiteral("May")});
    ASSERT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("May"); }));

    EXPECT_FALSE(page.filtersButton()->isOpen());
    QTest::mouseClick(page.filtersButton(), Qt::LeftButton);
    // The panel exists just while it is open: filterPanel is null otherwise. The button's open
    // state has to change together with it on both clicks.
    EXPECT_TRUE(page.filterPanel() && page.filtersButton()->isOpen());
    QTest::mouseClick(page.filtersButton(), Qt::LeftButton);
    EXPECT_TRUE(!page.filterPanel() && !page.filtersButton()->isOpen());
}

TEST(ProductImportListPage, ANarrowedEmptyListSaysNothingWasFound) {
    auto repo = std::make_shared<FakeProductImportRepository>();
    ProductImportPage::Services services;
    services.repository = repo;
    QList<QString> opened;
    // Stands in for navigation and notes the id of each opened document. The list it writes to is
    // declared before the page, so it outlives the page that holds this callback.
    services.openDocument = [&opened](ProductImportEntity d, std::function<void(bool)>) { opened << d.id; };
    ProductImportPage page(std::move(services));
    page.resize(1440, 900);
    page.show();
    waitUntil([&repo] { return repo->pages.listening() > 0; });
    auto* loader = page.findChild<MainLoader*>();
    auto* empty = page.findChild<EmptyCart*>(QStringLiteral("productImportEmpty"));
    ASSERT_TRUE(loader && empty);
    EXPECT_TRUE(loader->isVisible()) << "the page loader holds the table's place until the first rows come";
    EXPECT_FALSE(empty->isVisible());
    // An empty first answer is still an answer: the loader gives way to the empty notice, which
    // until now was kept hidden.
    repo->pages.push({{}, 0});
    pumpEvents(10ms);
    EXPECT_FALSE(loader->isVisible());
    EXPECT_TRUE(empty->isVisible());
    QLabel* title = empty->titleLabel();
    EXPECT_EQ(title->text(), tovix::tr(QStringLiteral("PRODUCT_IMPORT_EMPTY_TITLE")));
    // A single space is already enough to make the list count as narrowed. The next empty answer
    // then shows the not-found title, not the one for a list without documents.
    QTest::keyClicks(page.searchField(), " ");
    pumpEvents(10ms);
    repo->pages.push({{}, 0});
    pumpEvents(10ms);
    EXPECT_EQ(title->text(), tovix::tr(QStringLiteral("PRODUCT_IMPORT_NOT_FOUND_TITLE")));

    ProductImportSummaryEntity one;
    one.document.id = QStringLiteral("d7");
    one.document.number = 7;
    one.document.name = QStringLiteral("Evening");
    repo->pages.push({{one}, 1});
    pumpEvents(10ms);
    page.table()->setFocus();
    // The current row has to be set first, because Return opens the document of the current row.
    page.table()->setCurrentIndex(page.table()->model()->index(0, 1));
    QTest::keyClick(page.table(), Qt::Key_Return);
    EXPECT_EQ(opened, QList<QString>{QStringLiteral("d7")});
    EXPECT_EQ(page.table()->model()->data(page.table()->model()->index(0, 0)).toString(), "7");
}

TEST(ProductImportListFilter, TheKitsPickersEditTheFilterAndTheStatusIsAPill) {
    ShopEntity first;
    first.id = QStringLiteral("s1");
    first.name = QStringLiteral("Chilonzor");
    ShopEntity second;
    second.id = QStringLiteral("s2");
    second.name = QStringLiteral("Yunusobod");
    ProductImportListFilterPanel panel({}, {first, second});
    panel.resize(900, 400);
    panel.show();
    QList<ProductImportListFilterEntity> applied;
    panel.onApply = [&applied](const ProductImportListFilterEntity& f) { applied << f; };

    QTest::mouseClick(panel.shopField()->field()->input(), Qt::LeftButton);
    panel.shopField()->field()->input()->setText(QStringLiteral("yunus"));
    // The shown names are waited for before Down is pressed, so the key moves onto the match and
    // not onto an entry of the unfiltered list.
    ASSERT_TRUE(waitUntil([&] { return panel.shopField()->shownNames() == QStringList{QStringLiteral("Yunusobod")}; }));
    QTest::keyClick(panel.shopField()->field()->input(), Qt::Key_Down);
    QTest::keyClick(panel.shopField()->overlay()->list(), Qt::Key_Return);
    // picked reflects each edit at once, while onApply has not been called yet. The panel holds
    // its choice to itself until Apply is pressed.
    EXPECT_EQ(panel.picked().shopId, QStringLiteral("s2"));

    QTest::keyClicks(panel.sumFromField(), "250000");
    EXPECT_EQ(panel.sumFromField()->text(), "250 000");
    // The field shows "250 000" but the filter holds the plain number, so the grouping space is
    // taken out when the text is read.
    EXPECT_EQ(panel.picked().supplySumFrom, 250000.0);

    const QDate from = ShopClock::today().addDays(-3);
    const QDate to = ShopClock::today();
    // The calendar takes a range as two picks, the start first and the end second.
    panel.datesField()->calendar()->pick(from);
    panel.datesField()->calendar()->pick(to);
    EXPECT_EQ(panel.picked().createdFrom, from);
    EXPECT_EQ(panel.picked().createdTo, to);
    EXPECT_EQ(panel.datesField()->text(), from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") + to.toString(QStringLiteral("dd.MM.yyyy")));

    QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied[0].shopId, QStringLiteral("s2"));
    QTest::mouseClick(panel.resetButton(), Qt::LeftButton);
    // A reset returns the filter to its default value, and the widgets have to follow: the shop
    // select holds no choice and the date text is empty.
    EXPECT_EQ(panel.picked(), ProductImportListFilterEntity{});
    EXPECT_FALSE(panel.shopField()->chosen().has_value());
    EXPECT_TRUE(panel.datesField()->text().isEmpty());

    ProductImportTableModel model;
    ProductImportSummaryEntity accepted;
    accepted.document.id = QStringLiteral("d1");
    accepted.document.status = ProductImportStatus::accepted;
    model.setRows({accepted}, {}, QStringLiteral("UZS"), {});
    const int statusColumn = 5;
    // The pill's colour has a role of its own, so the background role stays free for the row's
    // stripe. Cells outside the status column, such as column 1, give no value for the pill role.
    EXPECT_EQ(model.data(model.index(0, statusColumn), ProductImportTableModel::kPillColourRole).value<QColor>(), QColor(0x22, 0xC5, 0x5E));
    EXPECT_EQ(model.data(model.index(0, statusColumn), Qt::BackgroundRole).value<QColor>(), QColor(0xF9, 0xF9, 0xF9)) << "the cell keeps the stripe";
    EXPECT_FALSE(model.data(model.index(0, 1), ProductImportTableModel::kPillColourRole).isValid());
}

// The document list marks a document's sending before its name with the kit's status icon: the
// dots turn while it is on its way, the green check once the server has it; the tooltip says so.
TEST(ProductImportDocumentList, TheSyncIconBeforeANameTurnsWhileTheDocumentIsSent) {
    ProductImportTable table;
    ProductImportSummaryEntity sending;
    sending.document.id = QStringLiteral("d1");
    sending.document.name = QStringLiteral("Morning delivery");
    sending.document.status = ProductImportStatus::accepted;
    // The copy differs from the first document in its id and its confirmation time alone, with the
    // same accepted status. A difference between the two icons therefore comes from the server's
    // confirmation.
    ProductImportSummaryEntity sent = sending;
    sent.document.id = QStringLiteral("d2");
    sent.document.serverConfirmedAtMs = 1;
    table.tableModel()->setRows({sending, sent}, {}, QStringLiteral("UZS"), {});
    table.resize(1300, 400);
    table.show();
    const int name = 1;
    // Takes a picture of the first 28 pixels of a row's name cell, where the icon stands. Pending
    // layout work is settled first, because the cell's rectangle is read from the current layout.
    const auto iconBox = [&](int row) {
        tovix::test::settleWidgets();
        const QRect cell = table.visualRect(table.model()->index(row, name));
        return table.viewport()->grab(QRect(cell.left(), cell.top(), 28, cell.height())).toImage();
    };
    // Counts the pixels that a colour test accepts. The test is a plain function pointer, so the
    // lambdas passed to it must not capture anything.
    const auto count = [](const QImage& image, bool (*ink)(const QColor&)) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += ink(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // Both tests compare colour channels, so white and grey pass neither. A green of 34, 197, 94
    // counts as check, with 163 over red and 103 over blue, but not as a dot, because its blue is
    // 60 over its red and more than 60 is needed.
    const auto dots = [](const QColor& c) { return c.blue() < 245 && c.blue() - c.red() > 60; };
    const auto check = [](const QColor& c) { return c.green() - c.red() > 40 && c.green() - c.blue() > 20; };

    const QImage first = iconBox(0);
    EXPECT_GT(count(first, dots), 4) << "the dots before the name of a document on its way";
    EXPECT_EQ(table.model()->index(0, name).data(Qt::ToolTipRole).toString(), tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_NOT_SYNCED")));
    // The turn is what is shown: a later picture of the same row differs.
    EXPECT_TRUE(tovix::test::waitUntil([&] { return iconBox(0) != first; })) << "the dots turn";
    EXPECT_GT(count(iconBox(1), check), 4) << "the check before a sent document's name";
    EXPECT_EQ(count(iconBox(1), dots), 0);
    EXPECT_EQ(table.model()->index(1, name).data(Qt::ToolTipRole).toString(), tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_SYNCED")));
}

// Both filter panels are built of the same parts and act alike: the outlined box, the supply-sum
// range grouped while typed, Apply only once something differs, Enter in the range applies it,
// and Reset empties the range and applies nothing.
TEST(ProductImportFilterPanels, BothPanelsAreTheSamePartsAndTheirRangesActAlike) {
    // Brings two unrelated panel classes to one shape so that the same steps run on both. The
    // widget is owned here; the other pointers refer to its children and are valid as long as it
    // lives.
    struct Panel {
        std::unique_ptr<QWidget> widget;
        QLineEdit* from;
        QLineEdit* to;
        CustomButton* apply;
        CustomButton* reset;
    };
    QList<std::pair<std::optional<double>, std::optional<double>>> applied;
    const std::function<Panel()> makers[] = {
        [&] {
            auto* list = new ProductImportListFilterPanel({}, {});
            list->onApply = [&applied](const ProductImportListFilterEntity& f) { applied.push_back({f.supplySumFrom, f.supplySumTo}); };
            auto* range = list->findChild<ProductImportSumRangeField*>();
            // A missing range field gives null pointers, so the check in the loop reports a
            // failure before anything is typed into it.
            return Panel{std::unique_ptr<QWidget>(list), range ? range->fromField() : nullptr, range ? range->toField() : nullptr, list->applyButton(),
                         list->resetButton()};
        },
        [&] {
            auto* draft = new ProductImportDraftFilterPanel(std::nullopt, std::nullopt);
            draft->onApply = [&applied](std::optional<double> from, std::optional<double> to) { applied.push_back({from, to}); };
            return Panel{std::unique_ptr<QWidget>(draft), draft->fromField(), draft->toField(), draft->applyButton(), draft->resetButton()};
        }};
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m == 0 ? "the document list's panel" : "a draft's panel");
        // Both panels write to the same list, so it is emptied for each of them. Otherwise the
        // second panel's counts would include the first one's entries.
        applied.clear();
        Panel panel = makers[m]();
        panel.widget->resize(900, 400);
        panel.widget->show();
        ASSERT_NE(panel.widget->findChild<ProductImportFilterBox*>(), nullptr) << "the outlined box";
        ASSERT_NE(panel.from, nullptr);
        EXPECT_EQ(panel.from->objectName(), QStringLiteral("product-import-filter-sum-from"));
        EXPECT_EQ(panel.to->objectName(), QStringLiteral("product-import-filter-sum-to"));
        EXPECT_TRUE(panel.apply->isDisabledLook());
        EXPECT_TRUE(panel.reset->isDisabledLook());
        QTest::mouseClick(panel.apply, Qt::LeftButton);
        EXPECT_TRUE(applied.isEmpty()) << "a disabled Apply does nothing";

        QTest::keyClicks(panel.from, "250000");
        EXPECT_EQ(panel.from->text(), QStringLiteral("250 000"));
        EXPECT_FALSE(panel.apply->isDisabledLook());
        EXPECT_FALSE(panel.reset->isDisabledLook());
        // Return is pressed in the upper field although the number stands in the lower one: either
        // field applies the whole range. The untouched upper bound arrives as unset and not as
        // zero.
        QTest::keyClick(panel.to, Qt::Key_Return);
        ASSERT_EQ(applied.size(), 1) << "Enter in the range applies it";
        EXPECT_EQ(applied[0].first, 250000.0);
        EXPECT_EQ(applied[0].second, std::nullopt);

        QTest::mouseClick(panel.reset, Qt::LeftButton);
        // Reset reports through onApply too, which makes the second entry. It carries no bounds,
        // so whoever listens drops the range at once without a press on Apply.
        ASSERT_EQ(applied.size(), 2);
        EXPECT_EQ(applied[1], (std::pair<std::optional<double>, std::optional<double>>{}));
        EXPECT_TRUE(panel.from->text().isEmpty()) << "the reset empties the range";
    }
}

}  // namespace
}  // namespace tovix::test
