/*
 * The tests drive the fields that drop a list of choices: the single choice, the choice of many
 * with chips, and the customer search that loads page by page. Each puts a text field over an
 * overlay holding a list; typing filters the list, and a click or Enter picks from it and emits a
 * signal. They also check where the list is drawn when its dialog is too small for it, both in a
 * plain window and in the scaled view. Lists may open and fill later than the input that caused
 * it, so the tests wait for a state before reading it.
 */
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "shared/presentation/widgets/customer_search/customer_bloc.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"
#include "shared/presentation/widgets/select/search_option.h"

#include "core/shared_ui/scaling_box.h"

#include "coro_test.h"
#include "kit_fixture.h"
#include "window_input.h"

#include <QDialog>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tovix {
namespace {

using namespace std::chrono_literals;

Option opt(const QString& key, const QString& name) { return Option{key, name, std::nullopt}; }

// A store of `count` customers named "Ali 1".."Ali n", ten a page when more than ten match.
class FakeCustomers : public CustomerSearchRepository {
public:
    explicit FakeCustomers(int count) : count_(count) {}
    // The first argument is ignored, as the page size here is fixed at ten. Pages count from 1:
    // with 25 matches page 3 starts at 20 and holds the last five.
    QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> search(int, int page, QString text) override {
        // Noted before anything is filtered, so a test can tell that a request was made or that
        // none was.
        requests.append({text, page});
        QList<CustomerEntity> all;
        for (int i = 1; i <= count_; ++i) {
            CustomerEntity c;
            c.id = QString::number(i);
            c.firstName = QStringLiteral("Ali");
            c.lastName = QString::number(i);
            c.phoneNumbers = QList<QString>{QStringLiteral("99890%1").arg(i, 7, 10, QChar('0'))};
            // Any part of the display name matches, so with 12 customers "Ali 1" finds 1, 10, 11
            // and 12.
            if (customerDisplayName(c).contains(text, Qt::CaseInsensitive)) all.append(c);
        }
        // Taken before the page is cut out, since the caller needs the full count to know whether
        // more pages follow.
        const qint64 total = all.size();
        if (total > 10) all = all.mid((page - 1) * 10, 10);
        co_return std::pair{total, all};
    }
    QList<std::pair<QString, int>> requests;

private:
    int count_;
};

class SelectFieldsTest : public test::KitTest {
protected:
    // Puts the widget into the window, which owns it from then on, so tests create it with new and
    // don't delete it. To be called once per test: a window takes only one layout.
    template <class W>
    W* place(W* w) {
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(w);
        column->addStretch();
        showWindow();
        return w;
    }
    // A failed assertion here leaves only this helper, not the test that called it. Opened alone
    // is not enough, as the rows may still be loading.
    static void waitShown(SearchFieldWithOverlay* o) {
        ASSERT_TRUE(test::waitUntil([&] { return o->isOpen() && !o->isLoading(); }));
        test::pumpEvents(10ms);
    }
};

TEST_F(SelectFieldsTest, SearchOptionOpensWithAllOptionsAndTypingDropsTheChoiceSilently) {
    const QList<Option> all{opt("1", "Tashkent"), opt("2", "Samarkand"), opt("3", "Bukhara")};
    // The field starts with a choice, so its text is "Tashkent". The click must still list all
    // three names and not just those that match this text.
    auto* field = place(new SearchOption({.option = all[0], .options = all}));
    int picks = 0;
    QObject::connect(field, &SearchOption::selected, [&](const Option&) { ++picks; });
    QTest::mouseClick(field->field()->input(), Qt::LeftButton);
    waitShown(field->overlay());
    EXPECT_EQ(field->shownNames(), (QStringList{"Tashkent", "Samarkand", "Bukhara"}));
    field->field()->input()->setText("Sa");
    // The filtered rows need not be there as soon as the text is set.
    ASSERT_TRUE(test::waitUntil([&] { return field->shownNames() == QStringList{"Samarkand"}; }));
    // Typing gives up the choice without a signal; the caller hears only of picks.
    EXPECT_FALSE(field->chosen());
    EXPECT_EQ(picks, 0);
    // Down moves from the field into the list, onto its first and here only row, so Return goes to
    // the list.
    QTest::keyClick(field->field()->input(), Qt::Key_Down);
    QTest::keyClick(field->overlay()->list(), Qt::Key_Return);
    ASSERT_EQ(picks, 1);
    EXPECT_EQ(field->chosen()->key, "2");
    EXPECT_EQ(field->text(), "Samarkand");
    EXPECT_FALSE(field->overlay()->isOpen());
    field->setOptions(all, all[1]);  // the caller passes back its choice
    field->field()->input()->setText("Sam");
    field->setOptions(all, opt("2", "Samarkand (new object)"));  // same key: the typed text stays
    EXPECT_EQ(field->text(), "Sam");
    // Going from a choice to none clears the words typed meanwhile as well.
    field->setOptions(all, std::nullopt);
    EXPECT_EQ(field->text(), "");
}

// A list longer than the dialog it drops from (a dialog of two fields choosing one of many
// cash boxes) is not cut at the dialog's edge: it lies over the dialog inside the window below,
// as many rows as fit there, the rest scrolled to; the field's keys walk it.
TEST_F(SelectFieldsTest, AListLongerThanItsDialogShowsWholeOverTheWindowBelow) {
    showWindow();
    QList<Option> boxes;
    for (int i = 1; i <= 12; ++i) boxes << opt(QString::number(i), QStringLiteral("Касса %1").arg(i));
    // A child of the window that lives on the stack: it is destroyed at the end of the test,
    // before the fixture's window.
    QDialog dialog(window.get(), Qt::Dialog | Qt::FramelessWindowHint);
    auto* column = new QVBoxLayout(&dialog);
    auto* field = new SearchOption({.options = boxes});
    column->addWidget(field);
    column->addStretch();
    dialog.setFixedWidth(400);
    dialog.move(window->mapToGlobal(QPoint(400, 200)));
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(field->field()->input(), Qt::LeftButton);
    waitShown(field->overlay());
    QFrame* card = field->overlay()->card();
    // The checks below make sense only when the card has left the dialog, so the test ends here
    // otherwise.
    ASSERT_TRUE(field->overlay()->cardHasOwnWindow()) << "the dialog is " << dialog.height() << " high";
    // The card and the dialog are separate windows, so they are compared in screen coordinates.
    const QRect shown(card->mapToGlobal(QPoint(0, 0)), card->size());
    EXPECT_GT(shown.bottom(), dialog.geometry().bottom()) << "past the dialog's edge, not cut by it";
    EXPECT_TRUE(window->geometry().contains(shown)) << "inside the window below";
    EXPECT_GE(card->height(), 200) << "the list's own height, not the room the dialog had";
    auto* list = field->overlay()->list();
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the other rows scroll";
    // The card must not take activation from the dialog, or the keys would no longer reach the
    // field. That is why they are sent to the input below and not to the list.
    EXPECT_FALSE(card->isActiveWindow());

    QTest::keyClick(field->field()->input(), Qt::Key_Down);
    QTest::keyClick(field->field()->input(), Qt::Key_Down);
    // The first Down goes to row 0, the second to row 1, which is the box with key 2.
    EXPECT_EQ(list->currentRow(), 1);
    QTest::keyClick(field->field()->input(), Qt::Key_Return);
    ASSERT_TRUE(field->chosen());
    EXPECT_EQ(field->chosen()->key, "2");
    EXPECT_FALSE(card->isVisible());

    // A short list that fits stays a part of the dialog.
    dialog.setMinimumHeight(480);
    // Dropping the choice also empties the text, and the click then lists both boxes.
    field->setOptions(boxes.mid(0, 2), std::nullopt);
    QTest::mouseClick(field->field()->input(), Qt::LeftButton);
    waitShown(field->overlay());
    EXPECT_FALSE(field->overlay()->cardHasOwnWindow());
    EXPECT_EQ(card->parentWidget(), &dialog);
    dialog.reject();
    EXPECT_FALSE(card->isVisible()) << "the card goes with its dialog";
}

// The same in a narrow window, where the pages and the dialogs over them are drawn in a scaled
// view: the card is an item of that view over the dialog's, not cut by it.
TEST_F(SelectFieldsTest, AListLongerThanItsDialogInTheScaledViewIsAnItemOverTheDialog) {
    auto* pages = new QWidget;
    ScalingBox box(pages);
    // Narrower than the smallest layout width, which is what switches the box to its scaled view.
    box.resize(1000, 700);
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    ASSERT_TRUE(box.isScaled());
    QList<Option> boxes;
    for (int i = 1; i <= 12; ++i) boxes << opt(QString::number(i), QStringLiteral("Касса %1").arg(i));
    auto* dialog = new QDialog(pages, Qt::Dialog | Qt::FramelessWindowHint);
    auto* column = new QVBoxLayout(dialog);
    auto* field = new SearchOption({.options = boxes});
    column->addWidget(field);
    column->addStretch();
    dialog->setFixedWidth(400);
    dialog->open();
    // The dialog becomes an item of the view only some time after it is opened, and the positions
    // below are worked out from that item.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->graphicsProxyWidget() != nullptr; }));
    // A click of the window over the field, through the view and the dialog's item.
    auto* view = box.findChild<QGraphicsView*>();
    QLineEdit* input = field->field()->input();
    // The point goes from the input to the dialog, through the dialog's item to the scene, and
    // below from the scene to the viewport and the box. Leaving out a step would miss the field,
    // because the view is scaled.
    const QPointF inScene = dialog->graphicsProxyWidget()->mapToScene(QPointF(input->mapTo(dialog, input->rect().center())));
    QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, view->viewport()->mapTo(&box, view->mapFromScene(inScene)));
    waitShown(field->overlay());
    QFrame* card = field->overlay()->card();
    ASSERT_TRUE(field->overlay()->cardHasOwnWindow());
    QGraphicsProxyWidget* item = card->graphicsProxyWidget();
    ASSERT_NE(item, nullptr);
    // As a child of the dialog's item the card moves with the dialog and is drawn above it.
    EXPECT_EQ(item->parentItem(), dialog->graphicsProxyWidget());
    // Inside the view positions are compared in scene coordinates, as the card is no window of the
    // screen here.
    const QRectF shown = item->sceneBoundingRect();
    EXPECT_GT(shown.bottom(), dialog->graphicsProxyWidget()->sceneBoundingRect().bottom()) << "past the dialog's edge";
    EXPECT_TRUE(item->scene()->sceneRect().contains(shown)) << "inside the scaled pages";
    EXPECT_GE(card->height(), 200);
    // The keys go to the window, not to a widget, so they arrive only if the focus is right. The
    // macro is needed because a fatal failure inside the helper would otherwise not end this test.
    ASSERT_NO_FATAL_FAILURE(test::keyToTheWindow(box, Qt::Key_Down));
    ASSERT_NO_FATAL_FAILURE(test::keyToTheWindow(box, Qt::Key_Down));
    ASSERT_NO_FATAL_FAILURE(test::keyToTheWindow(box, Qt::Key_Return));
    ASSERT_TRUE(field->chosen());
    EXPECT_EQ(field->chosen()->key, "2");
    EXPECT_FALSE(card->isVisible());
    dialog->reject();
}

TEST_F(SelectFieldsTest, SearchOptionDisabledListsNothingAndClearOnSelectEmptiesTheText) {
    const QList<Option> all{opt("1", "Tashkent"), opt("2", "Samarkand")};
    // Made without a window, as it is only asked for its options and never shown.
    SearchOption disabled({.options = all, .enabled = false});
    EXPECT_TRUE(disabled.searchOptions("").isEmpty());
    EXPECT_TRUE(disabled.field()->input()->isReadOnly());
    auto* field = place(new SearchOption({.options = all, .hasClear = true, .clearOnSelect = true}));
    // There is no choice yet, so there is nothing to clear.
    EXPECT_TRUE(field->clearButton()->isHidden());
    QTest::mouseClick(field->field()->input(), Qt::LeftButton);
    waitShown(field->overlay());
    // The rows of a list view lie in its viewport, so the click and the row's rectangle both use
    // the viewport's coordinates.
    QTest::mouseClick(field->overlay()->list()->viewport(), Qt::LeftButton, {},
                      field->overlay()->list()->visualItemRect(field->overlay()->list()->item(1)).center());
    ASSERT_TRUE(field->chosen());
    EXPECT_EQ(field->chosen()->key, "2");
    EXPECT_EQ(field->text(), "");
    // The button follows the choice and not the text: the text is empty here while Samarkand is
    // still chosen.
    EXPECT_FALSE(field->clearButton()->isHidden());
}

// Opened by a click, walked and chosen by keys, as in a wide window so in a scaled one (whose
// application focus is the view that draws the pages): the list stays open while it has the
// keys, Enter chooses, and the field has the keys again after.
TEST_F(SelectFieldsTest, SearchOptionOpenedByAClickIsChosenByKeysWideAndScaled) {
    const QList<Option> all{opt("1", "Tashkent"), opt("2", "Samarkand")};
    // Each width gets its own box and field, so neither focus nor choice carries over from the
    // first round.
    for (const int width : {1440, 1000}) {
        SCOPED_TRACE(testing::Message() << width << " wide");
        auto* pages = new QWidget;
        auto* column = new QVBoxLayout(pages);
        auto* field = new SearchOption({.options = all});
        column->addWidget(field);
        column->addStretch();
        ScalingBox box(pages);
        box.resize(width, 800);
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        // Both modes are covered only while the constant is above 1000 and not above 1440; if it
        // moves out of that range, the widths have to move too.
        ASSERT_EQ(box.isScaled(), width < ScalingBox::kMinimumLayoutWidth);
        int picks = 0;
        QObject::connect(field, &SearchOption::selected, [&](const Option&) { ++picks; });

        ASSERT_NO_FATAL_FAILURE(test::clickThroughTheWindow(box, field->field()->input()));
        waitShown(field->overlay());
        ASSERT_NO_FATAL_FAILURE(test::keyToTheWindow(box, Qt::Key_Down));
        // Gives the focus change time to be handled, since a list that closes on losing focus
        // would do so only now.
        test::pumpEvents(20ms);
        ASSERT_TRUE(field->overlay()->isOpen()) << "the list that has the keys stays open";
        ASSERT_NO_FATAL_FAILURE(test::keyToTheWindow(box, Qt::Key_Down));
        ASSERT_NO_FATAL_FAILURE(test::keyToTheWindow(box, Qt::Key_Return));
        ASSERT_EQ(picks, 1);
        EXPECT_EQ(field->chosen()->key, "2");
        test::pumpEvents(20ms);
        EXPECT_FALSE(field->overlay()->isOpen());
        // The page is asked for its focus widget, which names the field in both modes.
        EXPECT_EQ(pages->focusWidget(), field->field()->input()) << "the field has the keys again";
    }
}

TEST_F(SelectFieldsTest, MultiSelectListsUnchosenOptionsAndOffersCreationOnlyForNewNames) {
    MultiSelectableSearch field({.options = {opt("1", "Red"), opt("2", "Green")}, .selected = {opt("1", "Red")}, .canCreate = true});
    struct Case {
        QString text;
        QStringList names;
    };
    // The check for an existing name trims and ignores capitals, and it looks at chosen options as
    // well, so "  red" offers nothing. For "e" the create entry comes first, then Green; Red
    // contains an e too but is already chosen.
    const Case cases[] = {
        {"", {"Green"}},
        {"  green ", {}},      // an existing name in other capitals: no create entry
        {"  red", {}},         // chosen ones count too
        {" Blue ", {"Blue"}},  // the create entry, trimmed
        {"e", {"e", "Green"}},
    };
    for (const auto& c : cases) {
        QStringList names;
        for (const auto& o : field.searchOptions(c.text)) names << *o.name;
        EXPECT_EQ(names, c.names) << c.text.toStdString();
    }
    // The create entry is an option like the others, with the typed words as its name, so only its
    // key tells it apart.
    EXPECT_EQ(field.searchOptions("Blue").first().key, MultiSelectableSearch::kCreateKey);
}

TEST_F(SelectFieldsTest, MultiSelectEnterChoosesOrCreatesAndChipsRemoveByIndex) {
    auto* field = place(new MultiSelectableSearch({.hint = "Tags", .options = {opt("1", "Red"), opt("2", "Green"), opt("3", "Blue")}, .canCreate = true}));
    QStringList created;
    QList<int> removed;
    QObject::connect(field, &MultiSelectableSearch::createRequested, [&](const QString& t) { created << t; });
    QObject::connect(field, &MultiSelectableSearch::removed, [&](int i) { removed << i; });
    field->field()->input()->setFocus();
    // Enter takes an option whose whole name is typed, whatever the capitals. "GREEN" and "red"
    // are chosen that way, while "Purple " matches none and is passed on as a wish to create,
    // without its blank.
    for (const char* typed : {"GREEN", "red", "Purple "}) {
        field->field()->input()->setText(typed);
        QTest::keyClick(field->field()->input(), Qt::Key_Return);
    }
    // Still two: asking for a creation adds no chip. The chips stand in the order of choosing, not
    // in the order of the options.
    ASSERT_EQ(field->chosen().size(), 2);
    EXPECT_EQ(field->chosen()[0].key, "2");
    EXPECT_EQ(field->chosen()[1].key, "1");
    EXPECT_EQ(created, QStringList{"Purple"});
    // The hint shows only while there are no chips; it is back at the end of the test.
    EXPECT_EQ(field->field()->input()->placeholderText(), "");
    field->setLoading(true);
    field->field()->input()->setText("Orange");
    QTest::keyClick(field->field()->input(), Qt::Key_Return);
    EXPECT_EQ(created, QStringList{"Purple"});  // refused while the caller is busy
    EXPECT_FALSE(field->loadingIndicator()->isHidden());
    field->setLoading(false);
    test::pumpEvents(10ms);
    // The second chip is Red. The signal carries its index, and the field has already dropped the
    // chip by itself.
    QTest::mouseClick(field->removeButton(1), Qt::LeftButton);
    EXPECT_EQ(removed, QList<int>{1});
    ASSERT_EQ(field->chosen().size(), 1);
    // The caller resets its filter: the chips go even though the field's own list grew.
    field->setOptions({opt("1", "Red")}, {});
    EXPECT_TRUE(field->chosen().isEmpty());
    EXPECT_EQ(field->field()->input()->placeholderText(), "Tags");
}

TEST_F(SelectFieldsTest, CustomerSearchShowsTheAddEntryFirstAndPagesToTheEnd) {
    // Three pages of ten, ten and five.
    auto repo = std::make_shared<FakeCustomers>(25);
    auto* search = place(new CustomerSearch({.showAddCustomer = true}, repo));
    std::optional<CustomerEntity> picked;
    QObject::connect(search, &CustomerSearch::selected, [&](const CustomerEntity& c) { picked = c; });
    QTest::mouseClick(search->field()->input(), Qt::LeftButton);
    QTest::keyClicks(search->field()->input(), "Ali");
    // Ten customers of the first page and the add entry above them.
    ASSERT_TRUE(test::waitUntil([&] { return search->shownRows().size() == 11; }));
    EXPECT_EQ(search->shownRows().first(), "Add customer \"Ali \"");
    // Reaching the end of the list asks for the next page, so each round scrolls down once and
    // waits for the page number to follow.
    for (int pages : {2, 3}) {
        auto* bar = search->overlay()->listScrollBar();
        // With a maximum of zero there would be nothing to scroll, and setting the value would
        // start no request.
        ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0; }));
        bar->setValue(bar->maximum());
        ASSERT_TRUE(test::waitUntil([&] { return search->bloc()->state().page == pages; }));
    }
    // 25 customers and the add entry.
    EXPECT_EQ(search->bloc()->state().customers.size(), 26);
    EXPECT_EQ(search->bloc()->state().customers.first().id, std::nullopt);  // the add entry stays once at the head
    const auto before = repo->requests.size();
    auto* bar = search->overlay()->listScrollBar();
    // The bar is at its end already. Going to the top first makes the next line a real move, which
    // the list would take for a wish for more.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    // A fixed wait, because the test expects that nothing happens and there is no state to wait
    // for.
    test::pumpEvents(50ms);
    EXPECT_EQ(repo->requests.size(), before);  // all 25 are shown: no further page
    search->overlay()->list()->setFocus();
    search->overlay()->list()->setCurrentRow(0);
    QTest::keyClick(search->overlay()->list(), Qt::Key_Return);
    ASSERT_TRUE(picked);
    // The missing id is how the caller recognises the add entry; the typed words come along as the
    // first name.
    EXPECT_FALSE(picked->id);
    EXPECT_EQ(picked->firstName, "Ali");
    // The field keeps the words as typed (not "Ali " with a blank for the missing last name, which
    // finds none of the customers when the registration is left without one).
    EXPECT_EQ(search->text(), "Ali");
}

TEST_F(SelectFieldsTest, CustomerSearchEnterWithOneMatchChoosesItAndDisabledOffersNothing) {
    auto repo = std::make_shared<FakeCustomers>(12);
    auto* search = place(new CustomerSearch({}, repo));
    std::optional<CustomerEntity> picked;
    QObject::connect(search, &CustomerSearch::selected, [&](const CustomerEntity& c) { picked = c; });
    search->field()->input()->setText("Ali 1");  // 1, 10, 11, 12
    QTest::keyClick(search->field()->input(), Qt::Key_Return);
    test::pumpEvents(50ms);
    // Four customers match, so Enter must not pick one of them for the user.
    EXPECT_FALSE(picked);
    // Only one match is left, and Enter takes it without the list being walked.
    search->field()->input()->setText("Ali 12");
    QTest::keyClick(search->field()->input(), Qt::Key_Return);
    // The pick comes after the search has answered, not within the key press.
    ASSERT_TRUE(test::waitUntil([&] { return picked.has_value(); }));
    EXPECT_EQ(picked->id, "12");
    EXPECT_EQ(search->text(), "Ali 12");
    EXPECT_FALSE(search->overlay()->isOpen());

    CustomerEntity held;
    held.id = "3";
    held.firstName = "Vali";
    CustomerSearch disabled({.customer = held, .enabled = false}, repo);
    EXPECT_EQ(disabled.text(), "Vali");
    // A customer is held, but a disabled field offers no way to drop it.
    EXPECT_TRUE(disabled.clearButton()->isHidden());
    disabled.setCustomer(held);  // equal: the text stays
    disabled.field()->input()->setText("typed");
    // The new customer is compared with the one held and not with the text, so passing the same
    // one again, as a caller does when it refreshes, leaves the typed words alone.
    disabled.setCustomer(held);
    EXPECT_EQ(disabled.text(), "typed");
    // A real change from a customer to none does replace the text.
    disabled.setCustomer(std::nullopt);
    EXPECT_EQ(disabled.text(), "");
}

}  // namespace
}  // namespace tovix
