/*
 * Simulates keys and clicks on the sale page's product search and checks the texts, the focus, the
 * cart in the store and the analytics counts. Text typed into the page's input takes one of two
 * paths: Return sends it off as a code, while a pause opens a ProductSearchDialog that takes over
 * the typing. From then on there are two fields with separate texts, until the dialog closes and
 * the input is emptied or given the dialog's text. Results arrive through the event loop, so the
 * tests poll with waitUntil for what must happen, and use pumpEvents to give time to what must not
 * happen or to a layout. Products and window size are set before build(), which makes and shows
 * the panel.
 */
#include "sale_panels_fixture.h"

#include "core/shared_ui/flash/app_flash_bar.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

namespace tovix::new_sale::test {
namespace {

using namespace std::chrono_literals;

// The expected HTML is put together from two templates, one span for matched pieces and one for
// the rest, so the cases also fix that every piece gets its own span.
TEST(SaleSearchHighlight, MarksEveryOccurrenceIgnoringCase) {
    const QString mark = QStringLiteral("<span style='color:white;background-color:#1F78FF'>%1</span>");
    const QString plain = QStringLiteral("<span>%1</span>");
    struct Case {
        const char* what;
        QString text, query, html;
    };
    // The marked piece keeps the letters of the name, not of the query: "Apple" searched for "PL"
    // gives Ap, a marked pl, and e. In "aaa" the match for "aa" takes positions 0 and 1 and the
    // search goes on at 2, where the single a left is too short to match. Names are escaped piece
    // by piece, so "<b>" comes out as text while "Tea" after it is still found.
    const QList<Case> cases = {
        {"inside a word", QStringLiteral("Apple"), QStringLiteral("PL"), plain.arg("Ap") + mark.arg("pl") + plain.arg("e")},
        {"absent", QStringLiteral("Apple"), QStringLiteral("xy"), plain.arg("Apple")},
        {"empty query", QStringLiteral("Apple"), QString(), plain.arg("Apple")},
        {"twice, no overlap", QStringLiteral("aaa"), QStringLiteral("aa"), mark.arg("aa") + plain.arg("a")},
        {"markup in names stays text", QStringLiteral("<b>Tea"), QStringLiteral("tea"), plain.arg("&lt;b&gt;") + mark.arg("Tea")},
    };
    // EXPECT and not ASSERT, so one failing case doesn't hide the ones after it.
    for (const auto& c : cases) EXPECT_EQ(highlightSearch(c.text, c.query), c.html) << c.what;
}

// The third constructor argument asks for the wholesale price. The rows are built from the same
// product, changed between them, so each check hangs on the one value altered before it.
TEST(SaleSearchRow, PriceAndStockFollowTheProduct) {
    sale::SaleProductEntity p;
    p.name = QStringLiteral("Tea");
    p.sku = QStringLiteral("T1");
    p.retailPrice = 1200;
    p.wholesalePrice = 0;
    // A stock below zero still has its stock line.
    p.totalActiveMeasurementValue = -2;
    SearchItemProduct wholesaleZero(p, QString(), true, QStringLiteral("UZS"));
    EXPECT_TRUE(wholesaleZero.priceText().startsWith(QStringLiteral("1 200"))) << "retail when the wholesale price is 0";
    // The colour follows the price that is shown, not the one that was asked for: the fallback to
    // 1 200 is grey although wholesale was requested, and 1 000 below gets the wholesale colour.
    EXPECT_EQ(wholesaleZero.priceColor(), QStringLiteral("#9E9E9E"));
    EXPECT_TRUE(wholesaleZero.hasStockLine());
    p.wholesalePrice = 1000;
    SearchItemProduct wholesale(p, QString(), true, QStringLiteral("UZS"));
    EXPECT_TRUE(wholesale.priceText().startsWith(QStringLiteral("1 000")));
    EXPECT_EQ(wholesale.priceColor(), QStringLiteral("#8B5CF6"));
    // The amount is still -2 here, so it is the product type that takes the stock line away.
    p.productTypeId = kUncountedProductType;
    SearchItemProduct uncounted(p, QString(), false, QStringLiteral("UZS"));
    EXPECT_FALSE(uncounted.hasStockLine());
}

// The panel is made by build() and not in SetUp, so a test can store products or resize the window
// first. Both pointers are null until then and are not deleted here: the panel goes into the
// window's layout, and the input belongs to the panel.
class SaleSearchFieldStore : public SalePanelsTest {
protected:
    SaleLeftPanel* panel = nullptr;
    QLineEdit* input = nullptr;
    // Returns void because a failing ASSERT leaves the function with a plain return; it ends
    // build() only, not the test that called it.
    void build() {
        panel = new SaleLeftPanel(*bloc, services);
        windowLayout->addWidget(panel);
        // The window has to be shown before setFocus, since a widget gets the keyboard focus only
        // in a visible, active window. Activation comes through the event loop, hence the wait
        // below.
        show();
        input = panel->searchBar()->searchField()->input();
        input->setFocus();
        ASSERT_TRUE(waitUntil([&] { return input->hasFocus(); }));
    }
    // Products named "<name> 00", "<name> 01", ... with the skus <sku>0, <sku>1, ...
    void putNumbered(int count, const QString& name, const QString& sku, std::optional<QString> type = {}) {
        for (int i = 0; i < count; ++i) {
            // Padded to two digits, so that sorting by name gives the counting order up to 99.
            // With i = 3 and the sku "G" the name ends in " 03", while the sku is the unpadded
            // "G3".
            const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            auto p = stocked(sku.toLower() + number, 1000 + i, 5, type);
            p.product.name = name + QLatin1Char(' ') + number;
            p.product.sku = sku + QString::number(i);
            putProduct(p);
        }
    }
    // Gives null when the time runs out, so callers assert the pointer before they use it. The
    // result of waitUntil can be dropped because d holds the same answer.
    ProductSearchDialog* waitDialog() {
        ProductSearchDialog* d = nullptr;
        waitUntil([&] { return (d = topLevel<ProductSearchDialog>()) != nullptr; });
        return d;
    }
};

// The digits and the Return come with no pause between them, which is what tells a scan from
// typing.
TEST_F(SaleSearchFieldStore, AScannerBurstIsACodeAndOpensNoDialog) {
    build();
    // The second round starts with the focus away from the input. QTest hands the keys to the
    // widget it is given, focused or not, so the round checks that a repeated code works just like
    // the first.
    for (int i = 0; i < 2; ++i) {
        QTest::keyClicks(input, QStringLiteral("4600001"));
        QTest::keyClick(input, Qt::Key_Return);
        // Read without waiting: the text must be gone and the focus given up as soon as the Return
        // has been handled, or the next scan would be appended to this one.
        EXPECT_TRUE(input->text().isEmpty());
        EXPECT_FALSE(input->hasFocus()) << "the page takes the keys after a code";
        EXPECT_TRUE(SaleScreenFocus::instance().hotkeysEnabled());
        // Gives a list that was still due the time to open; a check straight after the Return
        // could pass too early.
        pumpEvents(120ms);
        EXPECT_FALSE(topLevel<ProductSearchDialog>());
    }
    // Both scans land on the same product, so its stored quantity grows to 2. The cart is written
    // after the keys were handled, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p1")) == 2; }));
    EXPECT_EQ(analytics.count(QStringLiteral("new_sale_scan_product")), 2);

    input->setFocus();
    // The count was already 2, so an unchanged 2 below means that the blanks were not sent as a
    // code.
    QTest::keyClicks(input, QStringLiteral("   "));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(input->hasFocus()) << "blank Enter keeps the focus and sends nothing";
    EXPECT_EQ(analytics.count(QStringLiteral("new_sale_scan_product")), 2);
}

TEST_F(SaleSearchFieldStore, TypingAWordOpensTheListAndAChosenProductIsAdded) {
    build();
    QTest::keyClicks(input, QStringLiteral("t"));
    auto* dialog = waitDialog();
    ASSERT_TRUE(dialog) << "a pause after typing opens the list";
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("t"));
    ASSERT_TRUE(waitUntil([&] { return dialog->field()->hasFocus(); }));
    // The dialog took over the "t", so these two letters complete "tea" in its field.
    QTest::keyClicks(dialog->field(), QStringLiteral("ea"));
    // Two rows alone could still be the answer to "t". The marked piece follows the query, so
    // ">tea</span>" in a name shows that the rows belong to the whole word.
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = dialog->rows();
        return rows.size() == 2 && rows.first()->nameHtml().contains(QStringLiteral(">tea</span>"));
        // clang-format off
    })) << dialog->rows().size() << " " << dialog->field()->text().toStdString() << " " << dialog->bloc()->state().products.size() << " " << (dialog->rows().isEmpty() ? std::string() : dialog->rows().first()->nameHtml().toStdString());
    // clang-format on
    window->grab();
    {
        // Saves a picture of the dialog next to the test binary's folder. No check depends on it.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../gallery/sale_panels"));
        QDir().mkpath(folder);
        dialog->grab().save(QDir(folder).filePath(QStringLiteral("search_dialog.png")));
    }
    // Found by the object name, which ends in the sku, so the test doesn't rely on the order of
    // the hits.
    SearchItemProduct* green = nullptr;
    for (auto* row : dialog->rows()) {
        if (row->objectName() == QStringLiteral("product_suggestion_GT-1")) green = row;
    }
    ASSERT_TRUE(green);
    // Without a position mouseClick aims at the middle of the widget, which means nothing until
    // the row has its size.
    ASSERT_TRUE(waitUntil([&] { return green->isVisible() && green->width() > 0; })) << "laid out before the click";
    EXPECT_TRUE(waitUntil([&] { return dialog->list()->verticalScrollBar()->maximum() == 0; })) << "two rows fit without scrolling";
    QTest::mouseClick(green, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p1")) == 1; }));
    EXPECT_TRUE(input->text().isEmpty());
    // The focus moves only as the dialog goes away, after the product was chosen, so this is
    // polled and not read once.
    EXPECT_TRUE(waitUntil([&] { return !input->hasFocus() && SaleScreenFocus::instance().hotkeysEnabled(); }));
    EXPECT_TRUE(analytics.contains(QStringLiteral("new_sale_add_to_cart")));
}

// A letter erased before the pause, or a letter whose page is left before it, opens no list:
// nothing is left to search for, and no list may stay over the page that comes next.
TEST_F(SaleSearchFieldStore, TextGoneOrThePageLeftBeforeThePauseOpensNoList) {
    build();
    QTest::keyClicks(input, QStringLiteral("t"));
    // Three ways to lose the search before the pause ends: a key, a change made by code, and a
    // hidden page.
    QTest::keyClick(input, Qt::Key_Backspace);
    pumpEvents(120ms);
    EXPECT_FALSE(topLevel<ProductSearchDialog>()) << "erased";
    QTest::keyClicks(input, QStringLiteral("t"));
    // setText emits textChanged but not textEdited, so this case fails if only edits by the user
    // call off the opening.
    input->setText(QString());
    pumpEvents(120ms);
    EXPECT_FALSE(topLevel<ProductSearchDialog>()) << "cleared";
    QTest::keyClicks(input, QStringLiteral("t"));
    // The letter is still in the input here; only the panel being hidden can keep the list from
    // opening.
    panel->hide();
    pumpEvents(120ms);
    EXPECT_FALSE(topLevel<ProductSearchDialog>()) << "the page left";
}

// The list lies inside the sale window and takes its keys as it opens: the letters, arrows and
// Return the window gets right after it are the list's, in order, and the page under it gets none.
TEST_F(SaleSearchFieldStore, KeysTheWindowGetsAsTheListOpensAreTheLists) {
    build();
    QTest::keyClicks(input, QStringLiteral("t"));
    auto* dialog = waitDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->window(), window.get()) << "an overlay of the sale window, no window of its own";
    // Keys sent to the QWindow are passed by Qt to whichever widget has the focus, as real key
    // presses are. Sent to a widget, they would reach it in any case and prove nothing about the
    // focus.
    QWindow* sale = window->windowHandle();
    ASSERT_NE(sale, nullptr);
    const auto press = [&](Qt::Key key, const QString& text = {}) {
        QTest::sendKeyEvent(QTest::Press, sale, key, text, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, sale, key, text, Qt::NoModifier);
    };
    // There is deliberately no wait for the dialog's focus before this: a key that arrives right
    // after the opening must already go to the list.
    press(Qt::Key_E, QStringLiteral("e"));
    press(Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("tea"));
    EXPECT_EQ(input->text(), QStringLiteral("t")) << "nothing typed under the list";
    ASSERT_TRUE(waitUntil([&] { return dialog->rows().size() == 2; })) << "the search ran on the whole word";
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    // Nothing is marked at first, so two Downs go to 0 and then 1, and the Up goes back to 0.
    ASSERT_EQ(dialog->marked(), 1);
    press(Qt::Key_Up);
    ASSERT_EQ(dialog->marked(), 0);
    // Read before the Return, because choosing a hit closes the list and its rows can't be asked
    // afterwards.
    const QString id = dialog->rows().at(0)->product().id.value_or(QString());
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(id) == 1; })) << "Return adds the marked hit";
    EXPECT_EQ(analytics.count(QStringLiteral("new_sale_scan_product")), 0) << "no code looked up";
    EXPECT_EQ(bloc->state().order.items.size(), 1) << "the arrows moved no cart line, Return added one hit";
}

// The hits walked by keys: Down and Up mark a row, Return adds the marked one; a further word
// clears the mark, and Return without one is a code lookup. A click on the name picks as well.
TEST_F(SaleSearchFieldStore, TheListIsWalkedByArrowsAndTheMarkedHitAddedByReturn) {
    build();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("t"));
    auto* dialog = waitDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->field()->hasFocus(); }));
    QTest::keyClicks(dialog->field(), QStringLiteral("ea"));
    ASSERT_TRUE(waitUntil([&] { return dialog->rows().size() == 2; }));
    // -1 stands for no marked row.
    EXPECT_EQ(dialog->marked(), -1);
    // Three presses over two rows: -1, 0, 1 and again 1. The mark stops at the last row and
    // doesn't go round to the first.
    QTest::keyClick(dialog->field(), Qt::Key_Down);
    QTest::keyClick(dialog->field(), Qt::Key_Down);
    QTest::keyClick(dialog->field(), Qt::Key_Down);
    EXPECT_EQ(dialog->marked(), 1) << "the last hit stays marked";
    QTest::keyClick(dialog->field(), Qt::Key_Up);
    ASSERT_EQ(dialog->marked(), 0);
    EXPECT_TRUE(dialog->rows().at(0)->isMarked());
    EXPECT_FALSE(dialog->rows().at(1)->isMarked());
    const QString id = dialog->rows().at(0)->product().id.value_or(QString());
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(id) == 1; })) << "Return adds the marked hit";
    // The dialog has to be gone before the next part, or waitDialog() could return this one
    // instead of the one opened for "b".
    EXPECT_TRUE(waitUntil([&] { return topLevel<ProductSearchDialog>() == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return !input->hasFocus() && SaleScreenFocus::instance().hotkeysEnabled(); }))
        << "the page has the keys after the product is added";

    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("b"));
    dialog = waitDialog();
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->field(), QStringLiteral("lack"));
    ASSERT_TRUE(waitUntil([&] { return dialog->rows().size() == 1 && dialog->rows().first()->isVisible(); }));
    // The click below is sent to the window and not to the row, so Qt itself looks up the widget
    // at that point. A name label that swallowed the click would fail here, which a click sent to
    // the row wouldn't show.
    auto* row = dialog->rows().first();
    // The left end of the row's text: the product's name.
    QTest::mouseClick(row->window()->windowHandle(), Qt::LeftButton, {}, row->mapTo(row->window(), QPoint(64, 16)));
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p2")) == 1; })) << "a click on the name adds the hit";
}

TEST_F(SaleSearchFieldStore, EnterInTheListIsACodeLookupAndAClickOutsideKeepsTheText) {
    build();
    // Six digits and then a pause, so even a code typed slowly opens the list. The "2" typed there
    // makes it 4600002, and Return looks up that whole code, not the six digits left in the page's
    // input.
    QTest::keyClicks(input, QStringLiteral("460000"));
    auto* dialog = waitDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->field()->hasFocus(); }));
    QTest::keyClicks(dialog->field(), QStringLiteral("2"));
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p2")) == 1; })) << "the word went to the code lookup";
    EXPECT_TRUE(waitUntil([&] { return topLevel<ProductSearchDialog>() == nullptr; }));
    EXPECT_TRUE(input->text().isEmpty());

    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("black"));
    dialog = waitDialog();
    ASSERT_TRUE(dialog);
    // The dialog widget is larger than its visible card: a point 5 in from the left and 5 above
    // the bottom still hits the dialog but lies outside the card.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, dialog->height() - 5));
    ASSERT_TRUE(waitUntil([&] { return topLevel<ProductSearchDialog>() == nullptr; }));
    EXPECT_EQ(input->text(), QStringLiteral("black"));
    EXPECT_TRUE(waitUntil([&] { return !input->hasFocus(); })) << "the page, not the field, ends with the keys";
    EXPECT_FALSE(bloc->state().order.items.contains(QStringLiteral("p1")));
}

// The page's field holds only the first letters when the list takes the typing over: leaving the
// list never leaves that part behind. Escape empties the search; a click outside keeps the whole
// word typed into the list.
TEST_F(SaleSearchFieldStore, EscapeEmptiesTheSearchAndAClickOutsideKeepsTheWholeWord) {
    build();
    // Both ways of leaving run on the same panel, so the second round also shows that the first
    // left nothing behind.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "a click outside");
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("t"));
        auto* dialog = waitDialog();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(waitUntil([&] { return dialog->field()->hasFocus(); }));
        QTest::keyClicks(dialog->field(), QStringLiteral("ea"));
        ASSERT_EQ(input->text(), QStringLiteral("t")) << "the page's field kept the first letter";
        if (escape) QTest::keyClick(dialog->field(), Qt::Key_Escape);
        else QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, dialog->height() - 5));
        ASSERT_TRUE(waitUntil([&] { return topLevel<ProductSearchDialog>() == nullptr; }));
        // The input held "t" all the while, so "tea" can only have come from the dialog, and an
        // empty text means the "t" was removed as well.
        EXPECT_TRUE(waitUntil([&] { return input->text() == (escape ? QString() : QStringLiteral("tea")); })) << input->text().toStdString();
        EXPECT_TRUE(waitUntil([&] { return !input->hasFocus() && SaleScreenFocus::instance().hotkeysEnabled(); }));
        pumpEvents(120ms);
        EXPECT_FALSE(topLevel<ProductSearchDialog>()) << "the text put back opens no list by itself";
        // A scan afterwards is the scan alone.
        input->setFocus();
        // After the click outside, the input holds "tea". Selecting it lets the first digit
        // replace it; otherwise the code sent would be "tea4600001".
        input->selectAll();
        QTest::keyClicks(input, QStringLiteral("4600001"));
        QTest::keyClick(input, Qt::Key_Return);
        EXPECT_TRUE(input->text().isEmpty());
        pumpEvents(120ms);
    }
    // One scan in each of the two rounds makes 2.
    EXPECT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p1")) == 2; }));
}

// A name pasted with a line break searches as one line, in the page's field and in the list's;
// words that find nothing say so, as the quick sale's search does, until a word finds something.
TEST_F(SaleSearchFieldStore, APastedLineBreakIsASpaceAndWordsThatFindNothingSaySo) {
    // The stored name has a space where the pasted text has a line break, so the product is found
    // only if the break became a space.
    auto flour = stocked(QStringLiteral("p9"), 9000, 5);
    flour.product.name = QStringLiteral("Мука Uzbegim");
    putProduct(flour);
    build();
    QGuiApplication::clipboard()->setText(QStringLiteral("Мука\nUzbegim"));
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(input->text(), QStringLiteral("Мука Uzbegim"));
    auto* dialog = waitDialog();
    ASSERT_TRUE(dialog);
    // The row count can't tell which word the rows answer, so answersTyped() is required along
    // with it.
    ASSERT_TRUE(waitUntil([&] { return dialog->rows().size() == 1 && dialog->answersTyped(); })) << dialog->field()->text().toStdString();
    // The label exists before it is needed and findChild returns hidden widgets too, so one
    // pointer serves for all the visibility checks below.
    auto* notice = dialog->findChild<QLabel*>(QStringLiteral("product_search_nothing_found"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    ASSERT_TRUE(waitUntil([&] { return dialog->field()->hasFocus(); }));
    dialog->field()->selectAll();
    // The two characters \r\n must give one space, not two.
    QGuiApplication::clipboard()->setText(QStringLiteral("zzz\r\nqqq"));
    QTest::keyClick(dialog->field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("zzz qqq"));
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); })) << "no hits say so";
    EXPECT_TRUE(dialog->rows().isEmpty());
    // The label holds the translations in HTML-escaped form, so the expected text is escaped too;
    // otherwise a translation with & or < in it would not match.
    EXPECT_TRUE(notice->text().contains(tovix::tr(QStringLiteral("GROCERY_SEARCH_NOTHING_FOUND")).toHtmlEscaped()));
    EXPECT_TRUE(notice->text().contains(tovix::tr(QStringLiteral("GROCERY_SEARCH_TRY_OTHER_VALUES")).toHtmlEscaped()));

    dialog->field()->selectAll();
    QTest::keyClicks(dialog->field(), QStringLiteral("Uzbegim"));
    ASSERT_TRUE(waitUntil([&] { return dialog->rows().size() == 1 && dialog->answersTyped(); }));
    EXPECT_FALSE(notice->isVisible()) << "a word that finds something takes the notice away";
    QTest::keyClick(dialog->field(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return topLevel<ProductSearchDialog>() == nullptr; }));
}

TEST_F(SaleSearchFieldStore, TheListReadsFurtherPagesOnlyAtItsVeryEnd) {
    // These 24 and one tea already in the store make 25 hits, read as pages of 10, 10 and 5.
    putNumbered(24, QStringLiteral("Green tea"), QStringLiteral("G"));
    build();
    QTest::keyClicks(input, QStringLiteral("green"));
    auto* dialog = waitDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->rows().size() == 10; }));
    // The list comes first, its count once the typing pauses.
    ASSERT_TRUE(waitUntil([&] { return dialog->bloc()->state().maxProductsCount == 25; })) << dialog->bloc()->state().maxProductsCount;
    auto* bar = dialog->list()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    pumpEvents(100ms);  // the list settles its layout first
    // One step short of the maximum, the nearest position that must not yet ask for more.
    bar->setValue(bar->maximum() - 1);
    pumpEvents(100ms);
    EXPECT_EQ(dialog->rows().size(), 10) << "not yet at the very end";
    // The address is kept to be compared after paging: rows already shown must stay the same
    // widgets and not be rebuilt.
    SearchItemProduct* first = dialog->rows().first();
    for (int page = 2; page <= 3; ++page) {
        // The end as the user scrolls to it: the list may still be growing its layout, and a
        // check made just after the rows came may read the next page before the bar has grown.
        ASSERT_TRUE(waitUntil([&] {
            bar->setValue(bar->maximum());
            return dialog->bloc()->state().page >= page;
        })) << page;
        // Page 2 must bring min(25, 20) = 20 rows, page 3 min(25, 30) = 25.
        ASSERT_TRUE(waitUntil([&] { return dialog->rows().size() >= std::min(25, page * 10); })) << page;
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(dialog->rows().first(), first) << "further pages add rows below the shown ones";
    // With 25 rows shown and a count of 25, reaching the end again must leave the page at 3.
    bar->setValue(bar->maximum());
    pumpEvents(100ms);
    EXPECT_EQ(dialog->bloc()->state().page, 3) << "all 25 are shown: nothing more is asked";
}

// Rows of the list that are wholly on screen while it is scrolled to its top.
int rowsOnScreen(ProductSearchDialog* dialog) {
    // Row positions are mapped into the viewport, whose rectangle is the visible part of the list.
    // A row cut by a single pixel isn't counted.
    QWidget* viewport = dialog->list()->viewport();
    int n = 0;
    for (auto* row : dialog->rows()) {
        if (viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size()))) ++n;
    }
    return n;
}

// A further word answers a new list, shown from its first hit: the old list's offset left the
// first row half hidden under the card's top.
TEST_F(SaleSearchFieldStore, ANewWordShowsTheNewListFromItsFirstHit) {
    putNumbered(24, QStringLiteral("Green tea"), QStringLiteral("G"));
    build();
    QTest::keyClicks(input, QStringLiteral("green"));
    auto* dialog = waitDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->rows().size() == 10 && dialog->field()->hasFocus(); }));
    auto* bar = dialog->list()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    pumpEvents(100ms);
    bar->setValue(bar->maximum() / 2);
    // If the list hadn't moved, the check for 0 further down would prove nothing.
    ASSERT_GT(bar->value(), 0);
    // Only compared by address later on and never read, since the row may be deleted when the new
    // list arrives.
    SearchItemProduct* old = dialog->rows().first();
    // The word becomes "green t", which still matches the 24 numbered names. The new list is
    // therefore long enough to scroll, and an offset of 0 doesn't come just from a short list.
    QTest::keyClicks(dialog->field(), QStringLiteral(" t"));
    // The count is no help here, as it can be 10 before and after; a different first widget shows
    // that the list was replaced.
    ASSERT_TRUE(waitUntil([&] { return !dialog->rows().isEmpty() && dialog->rows().first() != old && dialog->rows().first()->isVisible(); }));
    pumpEvents(100ms);
    EXPECT_EQ(bar->value(), 0);
    SearchItemProduct* first = dialog->rows().first();
    QWidget* viewport = dialog->list()->viewport();
    EXPECT_TRUE(viewport->rect().contains(QRect(first->mapTo(viewport, QPoint(0, 0)), first->size())))
        << "the first hit is whole, its top at " << first->mapTo(viewport, QPoint(0, 0)).y();
}

// One window height and the list height it must lead to.
struct ListRoom {
    int windowHeight;
    int listHeight;  // the list's maximum, or the room below the field
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListRoom. Without it a failing case would print the bytes of the struct.
void PrintTo(const ListRoom& r, std::ostream* out) { *out << "window " << r.windowHeight << " high"; }

// Takes WithParamInterface and not TestWithParam, because the fixture already derives from
// testing::Test and a second such base would clash.
class SaleSearchListHeight : public SaleSearchFieldStore, public ::testing::WithParamInterface<ListRoom> {};

TEST_P(SaleSearchListHeight, ShowsAsManyRowsAsFitBelowTheField) {
    putNumbered(24, QStringLiteral("Green tea"), QStringLiteral("G"));
    // Resized before build(), so the dialog opens in a window that already has the height under
    // test.
    window->resize(1390, GetParam().windowHeight);
    build();
    QTest::keyClicks(input, QStringLiteral("green"));
    auto* dialog = waitDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->rows().size() == 10 && dialog->bloc()->state().maxProductsCount == 25; }));
    auto* list = dialog->list();
    // A window 900 high leaves 900 - 48 - 56 - 12 - 16 - 48 = 720 below the field, more than the
    // list's maximum, so it stops at 640. At 560 the same sum leaves 380, and the list takes all
    // of it.
    ASSERT_TRUE(waitUntil([&] { return list->height() == GetParam().listHeight; }))
        << list->height() << " high, showing " << rowsOnScreen(dialog) << " rows";
    pumpEvents(50ms);
    // The row's parent is measured and not the row, because it also holds the space around the row
    // and so gives the distance from one row to the next.
    const int pitch = dialog->rows().first()->parentWidget()->height();
    // The integer division drops a row that fits only in part, just as rowsOnScreen() does.
    EXPECT_EQ(rowsOnScreen(dialog), list->viewport()->height() / pitch);
    EXPECT_GT(rowsOnScreen(dialog), 2);
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
    EXPECT_EQ(dialog->bloc()->state().page, 1) << "a filled list waits for its end";
}

// The field starts 48 from the top and is 56 high, 12 above the card; the card keeps 8 round
// the list and ends 48 above the window's bottom.
INSTANTIATE_TEST_SUITE_P(Windows, SaleSearchListHeight,
                         ::testing::Values(ListRoom{900, 640}, ListRoom{560, 560 - 48 - 56 - 12 - 16 - 48}),
                         [](const auto& info) { return "window" + std::to_string(info.param.windowHeight); });

TEST_F(SaleSearchFieldStore, AListWithAWholePageOnScreenReadsTheNextOne) {
    // Services have no stock line: their rows are the lowest, and ten of them fill the list
    // without leaving anything to scroll.
    putNumbered(25, QStringLiteral("Cut"), QStringLiteral("C"), kUncountedProductType);
    build();
    QTest::keyClicks(input, QStringLiteral("cut"));
    auto* dialog = waitDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return !dialog->rows().isEmpty() && dialog->rows().first()->parentWidget()->height() > 0; }));
    // Guards the premise of the test: if ten rows were higher than the list's maximum, there would
    // be something to scroll and the second page would not be due by itself.
    ASSERT_LE(10 * dialog->rows().first()->parentWidget()->height(), 640) << "a page of rows fits the list";
    auto* bar = dialog->list()->verticalScrollBar();
    // Nobody scrolls here. A bar whose maximum is 0 can't be moved to its end, so without reading
    // on by itself the list would stay at its first ten hits.
    ASSERT_TRUE(waitUntil([&] { return dialog->rows().size() == 20; })) << dialog->rows().size() << " rows, page " << dialog->bloc()->state().page;
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; })) << "the second page fills it";
    pumpEvents(100ms);
    EXPECT_EQ(dialog->bloc()->state().page, 2) << "the third waits for the list's end";
    // The first scroll of this test, which brings the last 5 of the 25.
    bar->setValue(bar->maximum());
    EXPECT_TRUE(waitUntil([&] { return dialog->rows().size() == 25; }));
}

TEST_F(SaleSearchFieldStore, ABlockedSearchShowsItsMessageAtMostEveryFourSeconds) {
    ProductSearchField::Params p;
    p.enabled = false;
    p.blockMessage = QStringLiteral("TOVIX_PAY_EXCHANGE_NOT_ALLOWED");
    // The field is made on its own, without build(), as the panel isn't needed to try its
    // parameters.
    auto* field = new ProductSearchField(p, services);
    windowLayout->addWidget(field);
    show();
    EXPECT_TRUE(field->input()->isReadOnly());
    QTest::mouseClick(field->input(), Qt::LeftButton);
    QTest::mouseClick(field->input(), Qt::LeftButton);
    pumpEvents(50ms);
    // The second click follows at once, well inside the four seconds, so it must not add another
    // bar.
    EXPECT_EQ(window->findChildren<AppFlashBar*>().size(), 1);
    EXPECT_FALSE(topLevel<ProductSearchDialog>());
}

TEST_F(SaleSearchFieldStore, SelectProductDialogAnswersTheClickedProduct) {
    show();
    QList<sale::SaleProductEntity> products(2);
    products[0].id = QStringLiteral("a");
    products[0].sku = QStringLiteral("A1");
    products[1].id = QStringLiteral("b");
    products[1].sku = QStringLiteral("B1");
    // The outer optional tells whether the dialog has answered at all, the inner one whether a
    // product was chosen. With a single optional, an open dialog and one closed without a choice
    // would look the same.
    std::optional<std::optional<sale::SaleProductEntity>> answer;
    // The captures live in the lambda object and not in the coroutine's frame, so run has to
    // outlive the co_await. Kept as a named local, it lasts to the end of the test.
    auto run = [&]() -> QCoro::Task<void> {
        answer = co_await SelectProductDialog::open(window.get(), products, false, QStringLiteral("UZS"));
    };
    // QCoro tasks start at once: this call opens the dialog, returns at the co_await, and answer
    // is filled in later from the event loop.
    run();
    SelectProductDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window->findChild<SelectProductDialog*>()) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return dialog->rows().at(1)->isVisible() && dialog->rows().at(1)->width() > 0; }));
    QTest::mouseClick(dialog->rows().at(1), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->id, QStringLiteral("b"));
}

}  // namespace
}  // namespace tovix::new_sale::test
