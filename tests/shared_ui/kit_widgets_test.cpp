/*
 * Drives the screen kit's widgets with simulated clicks, keys and resizes and checks what they
 * show and emit. The fixture's window owns the widgets placed in it and destroys them in TearDown,
 * while the tests of scaled pages build a ScalingBox of their own. Slides and dismissals take
 * time, so tests wait for a condition or pump events before they measure, and use a QPointer to
 * see a widget destroyed. For an awaited dialog, showKitDialog or awaitDialog gives a task, a
 * timer or a direct call acts on the open dialog, and test::runTask returns the answer. Counters,
 * signal spies and focus carry over between the steps of a test, so their order matters.
 */
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/image_source.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/dialogs/await_dialog.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/phone/phone_field.h"
#include "core/shared_ui/scaling_box.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include "coro_test.h"
#include "ground_through.h"
#include "kit_fixture.h"

#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tovix {
namespace {

using namespace std::chrono_literals;
using WidgetTest = test::KitTest;

// Four clicks give three reports, because the button of the current page stays silent. The bar
// only asks for a page and does not move by itself: it stays on page 5 of 10 until setPages is
// called again.
TEST_F(WidgetTest, PaginationReportsPagesAndIgnoresTheEnds) {
    auto* bar = new PaginationWidget(window.get());
    bar->setPages(5, 10);
    showWindow();
    // Around page 5 of 10 the bar shows the first page, the neighbours 4 and 6, and the last page,
    // with dots where numbers are left out.
    EXPECT_EQ(bar->itemTexts(), (QStringList{"1", "...", "4", "5", "6", "...", "10"}));
    QSignalSpy spy(bar, &PaginationWidget::pageChanged);
    for (auto* b : bar->findChildren<QPushButton*>()) {
        if (b->text() == "6" || b->text() == "5") QTest::mouseClick(b, Qt::LeftButton);  // 5 is the current page
    }
    QTest::mouseClick(bar->findChild<QPushButton*>("paginationNext"), Qt::LeftButton);
    QTest::mouseClick(bar->findChild<QPushButton*>("paginationPrevious"), Qt::LeftButton);
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 6);
    // Next still reports 5 + 1 = 6 although 6 was clicked before it. Had the bar moved on that
    // click, this would be 7 and the previous button would not report 4.
    EXPECT_EQ(spy.at(1).at(0).toInt(), 6);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 4);

    spy.clear();
    // The single page is the first and the last at once, so one setup covers both ends: neither
    // arrow may report page 0 or page 2.
    bar->setPages(1, 1);
    QTest::mouseClick(bar->findChild<QPushButton*>("paginationNext"), Qt::LeftButton);
    QTest::mouseClick(bar->findChild<QPushButton*>("paginationPrevious"), Qt::LeftButton);
    EXPECT_TRUE(spy.isEmpty());
}

// A shop's catalogue runs to tens of thousands of pages: each number shows whole in its button.
TEST_F(WidgetTest, PageNumbersOfALongCatalogueShowWhole) {
    auto* bar = new PaginationWidget(window.get());
    // The page before the last puts five-digit numbers in the row, among them the current one.
    bar->setPages(39999, 40000);
    showWindow();
    ASSERT_TRUE(bar->itemTexts().contains("40000"));
    for (auto* b : bar->findChildren<QPushButton*>()) {
        // Labels of fewer than two characters are passed over, as are hidden buttons, whose width
        // means nothing here.
        if (b->text().size() < 2 || !b->isVisible()) continue;
        // The width is measured in a 16 pixel demi-bold font set here, not in the font the button
        // reports. A change of the number's size or weight in the widget has to be made here too,
        // or the check measures the wrong text.
        QFont f = b->font();
        f.setPixelSize(16);
        f.setWeight(QFont::DemiBold);
        EXPECT_GE(b->width(), QFontMetrics(f).horizontalAdvance(b->text()) + 8) << b->text().toStdString();
    }
}

// The choices are reached by position: index 1 is the size of 10 rows set below and index 2 is 20
// rows. A size inserted before them breaks the indexes as well as the count of six.
TEST_F(WidgetTest, PageSizeSelectorShowsItsHintAndReportsChoices) {
    auto* sizes = new PaginationSortWidget(window.get());
    sizes->setLimit(10);
    showWindow();
    EXPECT_EQ(sizes->text(), "Show by 10");
    QSignalSpy spy(sizes, &PaginationSortWidget::limitChanged);
    const auto actions = sizes->choices()->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[2]->text(), "20 rows");
    EXPECT_TRUE(actions[1]->isChecked());
    actions[2]->trigger();
    actions[1]->trigger();  // the current size is reported too
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 20);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 10);
}

// Return submits the text first and moves the focus afterwards, so a handler of submitted still
// finds the focus where the typing was.
TEST_F(WidgetTest, TextFieldSubmitsThenMovesTheFocus) {
    auto* column = new QVBoxLayout(window.get());
    auto* first = new CustomTextField(window.get());
    auto* second = new CustomTextField(window.get());
    first->setTitle("Name", true);
    first->setNextFocus(second->input());
    column->addWidget(first);
    column->addWidget(second);
    showWindow();
    EXPECT_TRUE(first->titleLabel()->isVisible());
    EXPECT_TRUE(first->titleLabel()->text().contains(" *"));
    // The second field was given no title, so its title label stays hidden rather than taking an
    // empty line.
    EXPECT_FALSE(second->titleLabel()->isVisible());

    QStringList order;
    QObject::connect(first, &CustomTextField::submitted, [&](const QString& t) {
        // The handler samples the focus at the moment of the signal. Checking it after the key
        // press could not tell which of the two came first.
        order << "submitted:" + t + (second->input()->hasFocus() ? ":moved" : ":here");
    });
    QSignalSpy unfocused(first, &CustomTextField::unfocused);
    first->input()->setFocus();
    QTest::keyClicks(first->input(), "Ali");
    QTest::keyClick(first->input(), Qt::Key_Return);
    EXPECT_EQ(order, QStringList{"submitted:Ali:here"});
    EXPECT_TRUE(second->input()->hasFocus());
    // Moving the focus by Return must report the loss once, not once for the submit and again for
    // the move.
    EXPECT_EQ(unfocused.size(), 1);

    second->setHasError(true);
    second->setMaxLength(3);
    // Five digits typed against a limit of three leave the first three; the surplus keys are
    // dropped and do not replace earlier ones.
    QTest::keyClicks(second->input(), "12345");
    EXPECT_EQ(second->input()->text(), "123");
    second->setObscureText(true);
    // The mask character comes from the widget's style, since styles differ in it; three typed
    // characters must show as three of it.
    EXPECT_EQ(second->input()->displayText(), QString(3, QChar(char16_t(second->input()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter)))));
}

TEST_F(WidgetTest, TextFieldFormatsWhatIsTypedAndShowsTheProgramsTextAsGiven) {
    auto* column = new QVBoxLayout(window.get());
    auto* money = new CustomTextField(window.get());
    // The formatter works on edits made by the user. The keys below include a minus, a decimal
    // point and a letter: the first two stay, the x is dropped, and the whole part is grouped in
    // threes.
    money->setInputFormatters({std::make_shared<SumTextInputFormatter>(true)});
    column->addWidget(money);
    showWindow();
    QStringList reports;
    QObject::connect(money, &CustomTextField::changed, [&](const QString& t) { reports << t; });
    money->input()->setFocus();
    QTest::keyClicks(money->input(), "-1234567.5x");
    EXPECT_EQ(money->text(), "-1 234 567.5");
    EXPECT_EQ(reports.last(), "-1 234 567.5") << "the field reports the text it shows";
    // The caret stays after the digit it followed when the groups move.
    money->input()->setCursorPosition(4);
    // The caret at 4 stands after the 2 in "-1 234 567.5". Deleting that digit leaves -134567.5,
    // which regroups to "-134 567.5". The digit now before the caret is the 1, so the caret lands
    // at 2, after "-1"; simply subtracting one would put it at 3.
    QTest::keyClick(money->input(), Qt::Key_Backspace);
    EXPECT_EQ(money->text(), "-134 567.5");
    EXPECT_EQ(money->input()->cursorPosition(), 2);

    money->setText("5000");
    EXPECT_EQ(money->text(), "5000") << "a text the program sets is no edit";
    // The caret goes to the end, so the 1 makes 50001. This first edit by the user formats the
    // whole text, including the part the program had set without groups.
    money->input()->end(false);
    QTest::keyClick(money->input(), Qt::Key_1);
    EXPECT_EQ(money->text(), "50 001");
}

TEST_F(WidgetTest, TextFieldOfSeveralLinesGrowsUpToItsMostLinesAndKeepsItsText) {
    auto* column = new QVBoxLayout(window.get());
    auto* note = new CustomTextField(window.get());
    auto* next = new CustomTextField(window.get());
    note->setTitle("Note");
    note->setHint("A few words");
    note->setText("kept");
    // Setting the line count comes last on purpose: the switch to a text area has to carry over
    // the title, hint and text given before it.
    note->setMaxLines(3);
    column->addWidget(note);
    column->addWidget(next);
    showWindow();
    // A field of several lines has a textArea and no input, so code that uses input() must allow
    // for null once setMaxLines has been called with more than one line.
    ASSERT_EQ(note->input(), nullptr);
    ASSERT_NE(note->textArea(), nullptr);
    EXPECT_EQ(note->text(), "kept");
    EXPECT_EQ(note->textArea()->placeholderText(), "A few words");
    QStringList reports;
    QObject::connect(note, &CustomTextField::changed, [&](const QString& t) { reports << t; });

    QPlainTextEdit* area = note->textArea();
    area->setFocus();
    area->moveCursor(QTextCursor::End);
    // The height with one line of text is the base for the growth check, so it is taken before the
    // first Return.
    const int oneLine = area->height();
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, "two");
    EXPECT_EQ(note->text(), "kept\ntwo") << "Enter starts a new line";
    EXPECT_EQ(reports.last(), "kept\ntwo");
    EXPECT_GT(area->height(), oneLine);
    const QString lines = "3\n4\n5\n6";
    // Digits have the same value as their Qt key codes, so a character can be cast to a key; the
    // line break has to be mapped to Return by hand. The first 3 joins the second line, giving the
    // five lines kept, two3, 4, 5 and 6.
    for (const QChar c : lines) QTest::keyClick(area, c == '\n' ? Qt::Key_Return : Qt::Key(c.unicode()));
    // Five lines are already past the limit of three, so this is the full height. The sixth line
    // typed next must leave it unchanged.
    const int most = area->height();
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, "7");
    EXPECT_EQ(area->height(), most) << "beyond three lines the text scrolls";
    // Comparing two heights past the limit would also pass if the area had stopped growing too
    // late, so the height is also held below that of five lines of text.
    EXPECT_LT(most, 5 * area->fontMetrics().lineSpacing());

    // A plain text edit would by default insert a tab character here; in this field the key has to
    // leave for the next one.
    QTest::keyClick(area, Qt::Key_Tab);
    EXPECT_TRUE(next->input()->hasFocus()) << "Tab moves on";
}

// Gathers the numbers a phone field reports, in order, so a test can check how many reports came
// as well as the last one.
class PhoneFieldTest : public test::KitTest {
protected:
    // Holds one entry for each changed signal, the empty ones included; an empty string means
    // there is no complete number.
    QStringList reports;
    // The window owns the field. The connection captures the fixture, which is sound because
    // TearDown destroys the window and the field while reports still exists.
    CustomMultiPhoneField* make(const QString& country) {
        auto* f = new CustomMultiPhoneField(country, window.get());
        f->resize(500, 64);
        QObject::connect(f, &CustomMultiPhoneField::changed, [this](const QString& n) { reports << n; });
        return f;
    }
};

// An incomplete number is reported as an empty string, so a listener never takes a half-typed
// number for a real one.
TEST_F(PhoneFieldTest, ReportsTheNumberOnceTheMaskIsFull) {
    auto* f = make("UZ");
    showWindow();
    EXPECT_EQ(f->countryButton()->text(), "+998");
    EXPECT_EQ(f->input()->placeholderText(), "(XX) XXX XX XX");
    f->input()->setFocus();
    QTest::keyClicks(f->input(), "901234567");
    EXPECT_EQ(f->input()->text(), "(90) 123 45 67");
    // The mask (XX) XXX XX XX holds 2 + 3 + 2 + 2 = 9 digits. Each key gives one report: eight
    // empty ones, then the dial code with the nine digits and without the mask's brackets and
    // spaces.
    ASSERT_EQ(reports.size(), 9);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(reports[i], "") << i;
    EXPECT_EQ(reports.last(), "+998901234567");
    QTest::keyClick(f->input(), Qt::Key_Backspace);
    EXPECT_EQ(f->input()->text(), "(90) 123 45 6");
    // Removing one digit must withdraw the number with an empty report; otherwise a listener would
    // keep the last full number while the field shows eight digits.
    EXPECT_EQ(reports.last(), "");
    // Letters are not taken.
    QTest::keyClicks(f->input(), "x7");
    EXPECT_EQ(f->input()->text(), "(90) 123 45 67");
    EXPECT_EQ(reports.last(), "+998901234567");
}

// A country without a mask has no point at which the number is full, so any digits typed are
// reported behind the dial code, and only an empty field reports an empty string.
TEST_F(PhoneFieldTest, EmptyInputReportsNothingAndMasklessCountriesTakeDigits) {
    auto* f = make("GB");
    showWindow();
    EXPECT_EQ(f->input()->placeholderText(), "");
    f->input()->setFocus();
    QTest::keyClicks(f->input(), "20a7946");
    // The letter in the middle is dropped without ending the input: the digits after it still join
    // those before it.
    EXPECT_EQ(f->input()->text(), "207946");
    EXPECT_EQ(reports.last(), "+44207946");
    QTest::keyClicks(f->input(), "1234567890123");
    // Thirteen more digits after the first six would make nineteen, so it is the limit for
    // maskless countries that sets the length here.
    EXPECT_EQ(f->input()->text().size(), CustomMultiPhoneField::kMaxMasklessDigits);
    f->input()->selectAll();
    QTest::keyClick(f->input(), Qt::Key_Backspace);
    EXPECT_EQ(reports.last(), "");  // never the bare dial code

    // The formatter removes the brackets and the space but keeps the hyphen, then puts the dial
    // code +7 in front: (12) 345-67 becomes +712345-67.
    EXPECT_EQ(CustomMultiPhoneField::phoneNumberFormatter("(12) 345-67", "KZ"), "+712345-67");
}

TEST_F(PhoneFieldTest, TheRegionChooserSwitchesTheCountry) {
    auto* f = make("UZ");
    showWindow();
    f->input()->setFocus();
    QTest::keyClicks(f->input(), "901234567");
    // The reports from typing are thrown away so that the later check for no reports covers the
    // choice of a country alone.
    reports.clear();
    QTest::mouseClick(f->countryButton(), Qt::LeftButton);
    ASSERT_TRUE(f->openSheet());
    // A sheet of the window's own, 500 square, risen to the middle of its bottom edge.
    ModalRoute* route = ModalRoute::of(f->openSheet());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->side(), Side::bottom);
    // The sheet's place is only final after its slide, so the test waits the length of the
    // transition and a margin.
    test::pumpEvents(std::chrono::milliseconds(ModalRoute::kTransitionMs + 100));
    // In the window of 1390 by 900 this is x = (1390 - 500) / 2 = 445 and y = 900 - 500 = 400.
    EXPECT_EQ(route->surface()->geometry(), QRect((window->width() - 500) / 2, window->height() - 500, 500, 500));
    auto* screen = f->openSheet()->screen();
    // The count and the fixed places pin down the list: four countries are put first, then the
    // rest run from AF at index 4 to ZW at index 236. Adding a country changes this count and the
    // last index.
    ASSERT_EQ(screen->count(), 237);
    EXPECT_EQ(ChooseRegionScreen::codeOf(screen->item(0)), "UZ");
    EXPECT_EQ(screen->item(0)->text().left(17), "Uzbekistan (+998)");
    EXPECT_EQ(ChooseRegionScreen::codeOf(screen->item(1)), "KZ");
    EXPECT_EQ(ChooseRegionScreen::codeOf(screen->item(2)), "KG");
    EXPECT_EQ(ChooseRegionScreen::codeOf(screen->item(3)), "TJ");
    EXPECT_EQ(ChooseRegionScreen::codeOf(screen->item(4)), "AF");
    EXPECT_EQ(ChooseRegionScreen::codeOf(screen->item(236)), "ZW");
    int marked = 0;
    // The flag in the role after Qt::UserRole marks a row; each true adds one, so the sum shows
    // that exactly one row is marked.
    for (int i = 0; i < screen->count(); ++i) marked += screen->item(i)->data(Qt::UserRole + 1).toBool();
    EXPECT_EQ(marked, 1);
    const QRect kz = screen->visualItemRect(screen->item(1));
    // An item view takes mouse events on its viewport, and visualItemRect is in viewport
    // coordinates, so the click must go there and not to the list itself.
    QTest::mouseClick(screen->viewport(), Qt::LeftButton, {}, kz.center());
    ASSERT_TRUE(test::waitUntil([&] { return f->country() == "KZ"; }));
    EXPECT_EQ(f->countryButton()->text(), "+7");
    EXPECT_TRUE(reports.isEmpty());  // choosing a country reports nothing
    // Dismissed by a tap beside it, the chooser changes nothing.
    QTest::mouseClick(f->countryButton(), Qt::LeftButton);
    // The pointer turns null when the sheet is destroyed, which is how the wait below sees that
    // the dismissal has finished.
    QPointer<ChooseRegionSheet> again = f->openSheet();
    ASSERT_TRUE(again);
    test::pumpEvents(std::chrono::milliseconds(ModalRoute::kTransitionMs + 100));
    // The point (8, 8) lies on the route but outside the sheet, whose surface begins at x 445 and
    // y 400.
    QTest::mouseClick(ModalRoute::of(again), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(test::waitUntil([&] { return again.isNull(); }));
    EXPECT_EQ(f->country(), "KZ");
    f->input()->setFocus();
    f->input()->end(false);
    QTest::keyClicks(f->input(), "5");
    // The digits typed for the former country are gone after the switch, for the 5 is the first
    // digit of the new mask. One digit does not fill it, so the report is empty.
    EXPECT_EQ(f->input()->text(), "(5");
    EXPECT_EQ(reports.last(), "");
}

TEST_F(WidgetTest, FlashBarsAreCentredAndHideOnClose) {
    showWindow();
    auto* first = AppFlashBar::show(window.get(), "Saved", FlashBarType::success, 600);
    auto* second = AppFlashBar::show(window.get(), "Failed", FlashBarType::error);
    ASSERT_TRUE(first && second);
    // The bar slides down into place, so its top is waited for; measuring straight after show
    // would catch it on the way.
    ASSERT_TRUE(test::waitUntil([&] { return first->y() == 32; }));  // after the slide-in
    // Centred in the window: (1390 - 600) / 2 = 395. The number changes with the fixture's window
    // width or the bar's width.
    EXPECT_EQ(first->x(), 395);
    EXPECT_EQ(first->y(), 32);
    EXPECT_EQ(first->width(), 600);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(second->findChild<QLabel*>("flashIcon"), nullptr);  // errors show no icon
    // Closing ends with the bar destroyed, so the plain pointer must not be used after the click;
    // the QPointer shows when it has gone.
    QPointer<AppFlashBar> gone(second);
    QTest::mouseClick(second->findChild<QToolButton*>("flashClose"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return gone.isNull(); }));
    // Closing one bar leaves the others alone, even when they were shown earlier.
    EXPECT_TRUE(first->isVisible());
}

// A message kept on outlasts the others' five seconds and goes when it is closed.
TEST_F(WidgetTest, AFlashBarKeptOnStaysUntilClosed) {
    showWindow();
    QPointer<AppFlashBar> kept = AppFlashBar::show(window.get(), "Brought over: 30 sales", FlashBarType::success, 600);
    kept->keepOn();
    // The plain bar serves as the clock: it is shown after the kept one, so once it has hidden
    // itself the kept bar has been up for longer than that.
    QPointer<AppFlashBar> plain = AppFlashBar::show(window.get(), "Saved", FlashBarType::info);
    // The wait is allowed three times the hiding time, as the slides come on top of it and a
    // loaded machine runs late.
    ASSERT_TRUE(test::waitUntil([&] { return plain.isNull(); }, std::chrono::milliseconds(AppFlashBar::kAutoHideMs * 3)));
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(kept->isVisible());
    EXPECT_TRUE(kept->isKeptOn());
    QTest::mouseClick(kept->findChild<QToolButton*>("flashClose"), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return kept.isNull(); }));
}

// A message over a toolbar takes no click from it: the first click on the covered button presses
// the button and the message goes.
TEST_F(WidgetTest, AClickOnAFlashBarReachesTheButtonItCovers) {
    showWindow();
    auto* covered = new QPushButton(QStringLiteral("History"), window.get());
    covered->setGeometry(650, 40, 120, 40);
    // The window is already visible, and Qt leaves a child created after that hidden until it is
    // shown itself.
    covered->show();
    int pressed = 0;
    QObject::connect(covered, &QPushButton::clicked, covered, [&pressed] { ++pressed; });
    QPointer<AppFlashBar> bar = AppFlashBar::show(window.get(), "Device joined the shift", FlashBarType::success, 600);
    // The bar must have reached its resting place before the click, or the point over the button
    // might not lie on the bar yet.
    ASSERT_TRUE(test::waitUntil([&] { return bar->y() == 32; }));
    // The button spans 650 to 769 across and 40 to 79 down, so its centre is (709, 59). The bar
    // reaches from x 395 to 994 with its top at 32 and lies over that point.
    const QPoint at = covered->geometry().center();
    ASSERT_TRUE(bar->geometry().contains(at)) << "the message covers the button";
    // The click is sent to the bar itself, so its own handling has to pass it on; the point is
    // converted from window to bar coordinates first.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->mapFrom(window.get(), at));
    EXPECT_EQ(pressed, 1);
    ASSERT_TRUE(test::waitUntil([&] { return bar.isNull(); }));
    // A drag is the message's own: it dismisses without pressing what lies below.
    QPointer<AppFlashBar> swiped = AppFlashBar::show(window.get(), "Saved", FlashBarType::success, 600);
    ASSERT_TRUE(test::waitUntil([&] { return swiped->y() == 32; }));
    const QPoint from = swiped->mapFrom(window.get(), at);
    QTest::mousePress(swiped, Qt::LeftButton, {}, from);
    // The move is built by hand so that it carries the held left button, which makes it a drag. It
    // runs 60 pixels upwards, and the release ends at the same point.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, -60)), QPointF(swiped->mapToGlobal(from + QPoint(0, -60))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(swiped, &move);
    QTest::mouseRelease(swiped, Qt::LeftButton, {}, from + QPoint(0, -60));
    ASSERT_TRUE(test::waitUntil([&] { return swiped.isNull(); }));
    // The count still stands at 1 from the click before, so neither the press nor the release of
    // the drag got through to the button.
    EXPECT_EQ(pressed, 1);
    // A message on its way out (its time up) takes no click either: pressed before it began to
    // go, or clicked while it goes, the button below is pressed.
    const auto goingAway = [&] {
        // The lambda returns a value, so it has to use EXPECT_TRUE: GoogleTest's ASSERT macros
        // return without a value and do not compile in such a function.
        QPointer<AppFlashBar> going = AppFlashBar::show(window.get(), "Sale paid", FlashBarType::success, 600);
        EXPECT_TRUE(test::waitUntil([&] { return going->y() == 32; }));
        return going;
    };
    QPointer<AppFlashBar> going = goingAway();
    QTest::mousePress(going, Qt::LeftButton, {}, going->mapFrom(window.get(), at));
    // The dismissal falls between press and release, as when the time runs out under a finger. The
    // release must still count as a click on the button below.
    going->dismiss();
    QTest::mouseRelease(going, Qt::LeftButton, {}, going->mapFrom(window.get(), at));
    EXPECT_EQ(pressed, 2) << "pressed on the message, released as it went";
    ASSERT_TRUE(test::waitUntil([&] { return going.isNull(); }));
    going = goingAway();
    going->dismiss();
    // Checked straight after dismiss so that the next click is known to land where the leaving bar
    // still lies; once it had slid away the click would prove nothing.
    ASSERT_TRUE(going->geometry().contains(at));
    // This click goes to the native window, so Qt chooses the widget under the point as it does
    // for a real mouse. Sending it to the button or the bar would skip that choice.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(pressed, 3) << "clicked while the message goes";
    ASSERT_TRUE(test::waitUntil([&] { return going.isNull(); }));
    // Its cross over the button: the click closes the message and presses the button; the cross
    // of a message kept on closes it alone.
    QPointer<AppFlashBar> crossed = AppFlashBar::show(window.get(), "Sale paid", FlashBarType::success, 600);
    ASSERT_TRUE(test::waitUntil([&] { return crossed->y() == 32; }));
    auto* cross = crossed->findChild<QToolButton*>("flashClose");
    // Puts the middle of the button under the middle of the cross: the cross's centre in window
    // coordinates, less half the button's 120 by 40, which is (60, 20).
    covered->move(cross->mapTo(window.get(), cross->rect().center()) - QPoint(covered->width() / 2, covered->height() / 2));
    const QPoint onCross = covered->geometry().center();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onCross);
    EXPECT_EQ(pressed, 4) << "a click on the cross over the button";
    ASSERT_TRUE(test::waitUntil([&] { return crossed.isNull(); }));
    QPointer<AppFlashBar> kept = AppFlashBar::show(window.get(), "Brought over: 30 sales", FlashBarType::success, 600);
    kept->keepOn();
    ASSERT_TRUE(test::waitUntil([&] { return kept->y() == 32; }));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onCross);
    ASSERT_TRUE(test::waitUntil([&] { return kept.isNull(); }));
    // The count stays at 4, the total so far: one click through a resting bar, one released as a
    // bar went, one while a bar was leaving and one on a plain bar's cross.
    EXPECT_EQ(pressed, 4) << "the kept message's cross closes it alone";
}

// A field under a message takes the keys from a click through it, as from a click of its own (a
// message at the top lies over a page's search).
TEST_F(WidgetTest, AClickOnAFlashBarGivesTheFieldItCoversTheKeys) {
    showWindow();
    QApplication::setActiveWindow(window.get());
    auto* covered = new QLineEdit(window.get());
    covered->setGeometry(600, 40, 200, 40);
    covered->show();
    auto* other = new QLineEdit(window.get());
    other->setGeometry(40, 400, 200, 40);
    other->show();
    // Another field holds the focus first, so the focus seen on the covered field at the end can
    // only have come from the click.
    other->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return other->hasFocus(); }));
    QPointer<AppFlashBar> bar = AppFlashBar::show(window.get(), "Shift opened", FlashBarType::success, 600);
    ASSERT_TRUE(test::waitUntil([&] { return bar->y() == 32; }));
    const QPoint at = covered->geometry().center();
    ASSERT_TRUE(bar->geometry().contains(at)) << "the message covers the field";
    // An edit field takes the focus on the press, not through a clicked signal, so passing on a
    // button's click alone would not be enough here.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->mapFrom(window.get(), at));
    EXPECT_TRUE(covered->hasFocus()) << "the click gave the covered field the keys";
}

// While the confirm is loading it does nothing, but cancel must go on working, or the user would
// be held in the dialog.
TEST_F(WidgetTest, AlertDialogDefaultsAndItsConfirmWhileLoading) {
    showWindow();
    auto* dialog = new CommonAlertDialog(
        "warning_circular", "Delete?", "It goes for good", [](QDialog& d) { d.accept(); }, {}, {}, window.get());
    // Empty arguments after the confirm handler leave the buttons with their default labels.
    EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
    EXPECT_EQ(dialog->confirmButton()->text(), "Delete");
    dialog->setConfirmLoading(true);
    auto cancelled = showKitDialog(window.get(), dialog);
    // The clicks are set on a timer because runTask below blocks until the dialog has its answer;
    // they run inside its event loop.
    QTimer::singleShot(10, [dialog] {
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);  // ignored while loading
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    });
    // Confirm is clicked first, and its handler accepts the dialog. An answer of false therefore
    // shows both that this click was ignored and that cancel closed the dialog.
    EXPECT_FALSE(test::runTask(std::move(cancelled)));
}

// The kit's dialogs open as overlays inside the window, centred over its dimmed pages; only the
// confirm answers yes, and whatever else closes one (its buttons, a tap beside, Escape) answers no
// and gives the keys back to the field that had them.
TEST_F(WidgetTest, KitDialogsOpenCentredInTheWindowAndOnlyTheirConfirmAnswersYes) {
    auto* column = new QVBoxLayout(window.get());
    auto* field = new QLineEdit(window.get());
    // Fields after it, where Qt would hand the keys of a hidden dialog on to.
    for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(new QLineEdit(window.get())), static_cast<QWidget*>(new QLineEdit(window.get()))})
        column->addWidget(w);
    showWindow();
    using Close = std::function<void(QDialog*)>;
    // Makes a closing step that clicks the child with the given object name. The name is captured
    // as a bare pointer, which holds for string literals but not for a temporary string.
    const auto click = [](const char* name) -> Close {
        return [name](QDialog* d) { QTest::mouseClick(d->findChild<QWidget*>(QString::fromLatin1(name)), Qt::LeftButton); };
    };
    // The route covers the window, so a click on its corner at (8, 8) falls on the dimmed area
    // beside the centred dialog.
    const auto beside = [](QDialog* d) { QTest::mouseClick(ModalRoute::of(d), Qt::LeftButton, {}, QPoint(8, 8)); };
    // Keys go to the widget that has the focus inside the dialog, as real ones would, and to the
    // dialog itself when none has it.
    const auto escape = [](QDialog* d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape); };
    // Return presses the dialog's default: the alert's cancel, the notice's close.
    const auto enter = [](QDialog* d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return); };
    // The cases hold functions that build a dialog, not dialogs, because the overlay destroys its
    // dialog on closing and each case needs a new one.
    const auto alert = [this] {
        return new CommonAlertDialog(
            "warning_circular", "Delete?", "It goes for good", [](QDialog& d) { d.accept(); }, {}, {}, window.get());
    };
    const auto offline = [this] { return NoticeDialog::actionRequiresInternetConnection(window.get()); };
    const auto partlyPaid = [this] { return NoticeDialog::cannotDeleteOrderWithPartiallyPaidDebt(window.get()); };
    const auto codes = [this] { return new MarkingCodesDialog("Water", {"CODE-1", "CODE-2"}, window.get()); };
    // One way of closing one dialog, with the answer the awaiting code must get.
    struct Case {
        const char* name;
        std::function<QDialog*()> make;
        Close close;
        bool answer;
    };
    // One row alone answers true, the click on the alert's confirm. Return belongs to the false
    // ones, so pressing it by habit cannot delete anything.
    const Case cases[] = {
        {"alert confirmed", alert, click("alertConfirm"), true},
        {"alert cancelled", alert, click("alertCancel"), false},
        {"alert's cross", alert, click("alertClose"), false},
        {"alert, a tap beside", alert, beside, false},
        {"alert, Escape", alert, escape, false},
        {"alert, Return", alert, enter, false},
        {"offline notice closed", offline, click("noticeClose"), false},
        {"offline notice, Return", offline, enter, false},
        {"offline notice, a tap beside", offline, beside, false},
        {"partly paid notice closed", partlyPaid, click("noticeClose"), false},
        {"marking codes' back", codes, click("markingBack"), false},
        {"marking codes, Escape", codes, escape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The field must hold the focus before each dialog opens, since the last check of a round
        // is that the focus comes back to it.
        field->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
        QPointer<QDialog> dialog = c.make();
        // The dialog is shown from the field, not from the window; the route must still find the
        // window and become its child, as checked below.
        auto answering = showKitDialog(field, dialog);
        // The dialog opens and takes the focus through the event loop, so events run before
        // anything is checked.
        test::pumpEvents(10ms);
        ASSERT_TRUE(dialog && dialog->isVisible());
        ModalRoute* route = ModalRoute::of(dialog);
        ASSERT_NE(route, nullptr) << "an overlay inside the window, not a window of its own";
        EXPECT_FALSE(dialog->isWindow());
        EXPECT_EQ(route->parentWidget(), window.get());
        EXPECT_EQ(route->barrierColor(), ModalRoute::kDialogBarrier);
        const QRect placed(dialog->mapTo(window.get(), QPoint(0, 0)), dialog->size());
        // The dialog's place is first converted to window coordinates. One pixel of difference is
        // allowed, as odd and even sizes cannot share an exact centre.
        EXPECT_LE((placed.center() - window->rect().center()).manhattanLength(), 1) << "centred";
        EXPECT_FALSE(field->hasFocus()) << "the keys left the page";
        c.close(dialog);
        EXPECT_EQ(test::runTask(std::move(answering)), c.answer);
        // The answer can arrive before the overlay is destroyed, so the destruction is waited for
        // rather than checked at once.
        EXPECT_TRUE(test::waitUntil([&] { return dialog.isNull(); })) << "the overlay takes the dialog with it";
        EXPECT_TRUE(field->hasFocus()) << "the keys are back";
    }
}

// A sheet follows the window's size: opened at one height and shown after the window shrank (a
// window still settling, or restored by the user), it lies inside the window on its side.
TEST_F(WidgetTest, ASheetStaysInsideAWindowThatChangesItsSize) {
    showWindow();
    struct Case {
        const char* name;
        bool whileItSlidesIn;
    };
    // Both moments are tried because a slide heads for an end position: one worked out for the old
    // size would leave the sheet in the wrong place after the resize.
    for (const Case c : {Case{"after it slid in", false}, Case{"while it slides in", true}}) {
        SCOPED_TRACE(c.name);
        // The second round must start from the full size again, as the first leaves the window at
        // 1200 by 780.
        window->resize(1390, 900);
        test::pumpEvents(20ms);
        SheetOptions options;
        options.width = 600;
        auto* route = openSheet(
            window.get(), [] { return new QWidget; }, options);
        if (!c.whileItSlidesIn) test::pumpEvents(std::chrono::milliseconds(ModalRoute::kTransitionMs + 150));
        window->resize(1200, 780);
        test::pumpEvents(std::chrono::milliseconds(ModalRoute::kTransitionMs + 150));
        // The sheet keeps its width of 600 on the right edge, so x = 1200 - 600 = 600, and takes
        // the new height of 780 in place of 900.
        EXPECT_EQ(route->surface()->geometry(), QRect(600, 0, 600, 780));
        route->close();
        // The closed sheet is given time to slide out before the next round opens another in the
        // same window.
        test::pumpEvents(std::chrono::milliseconds(ModalRoute::kTransitionMs + 150));
    }
}

// On a narrow screen the pages are drawn through a scaled view, and a dialog they open is drawn
// in its scene: there it must look as it does in a wide window, with no title bar around it, its
// white frame kept when a caller names it, and a long label whole on its button.
TEST_F(WidgetTest, AnAlertOpenedFromScaledPagesHasNoTitleBarAndItsLongLabelIsWhole) {
    auto* pages = new QWidget;
    ScalingBox box(pages);
    box.resize(1000, 700);
    box.show();
    // Guards the setup: if a box of 1000 by 700 were no longer scaled, the dialog would open as a
    // plain window and the checks below would say nothing about the scene.
    ASSERT_TRUE(box.isScaled());
    const QString label = QStringLiteral("Pay without the fiscal receipt (F9)");
    auto* dialog = new CommonAlertDialog("warning_circular", "Refused", "The fiscal module refused", {}, {}, label, pages);
    // A caller may name the dialog, so its white frame must not depend on the object name, for
    // instance through a style rule that selects by it.
    dialog->setObjectName(QStringLiteral("namedByItsCaller"));
    dialog->open();
    // Qt gives a dialog opened from a widget in a graphics scene a proxy item of its own. The
    // flags checked next are those of the proxy, since it is the one that would draw a title bar.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->graphicsProxyWidget() != nullptr; }));
    EXPECT_TRUE(dialog->graphicsProxyWidget()->windowFlags().testFlag(Qt::FramelessWindowHint)) << "a title bar is drawn around it";
    EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(Qt::white)) << "the frame's white is lost with the name";
    EXPECT_GT(dialog->confirmButton()->width(), dialog->confirmButton()->labelWidth()) << "the label is cut";
    dialog->reject();
}

// A field given the keys while it is built, before it shows (as a payment's amount is), draws
// its focused box once it shows, and the control that had the keys drops them, in a wide window
// and in one drawn scaled down alike.
TEST_F(WidgetTest, AFieldGivenTheKeysBeforeItShowsDrawsItsFocusedBox) {
    // The first size stands for the wide window and the second for one whose pages are drawn
    // scaled down.
    for (const QSize size : {QSize(1440, 900), QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        auto* pages = new QWidget;
        auto* column = new QVBoxLayout(pages);
        auto* before = new CustomTextField(pages);
        column->addWidget(before);
        ScalingBox box(pages);
        box.resize(size);
        box.show();
        box.activateWindow();
        // A widget only has the focus while its window is active, so without this wait the focus
        // checks would fail for a reason of their own.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        before->input()->setFocus(Qt::OtherFocusReason);
        test::pumpEvents(std::chrono::milliseconds(20));
        // The new field is built in a holder without a parent and joins the page afterwards, as a
        // part of a screen added later would.
        auto* holder = new QWidget;
        auto* field = new CustomTextField(holder);
        (new QVBoxLayout(holder))->addWidget(field);
        column->addWidget(holder);
        ASSERT_FALSE(field->isVisible()) << "the layout shows it later";
        // The field is still hidden, and Qt puts off the focus until a widget is shown. The field
        // therefore has to draw its focused box from a focus that arrives with the showing.
        field->input()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(test::waitUntil([&] { return field->isVisible(); }));
        test::pumpEvents(std::chrono::milliseconds(20));
        EXPECT_TRUE(field->input()->hasFocus());
        // The box's look follows its state property, so the property is compared and not pixels.
        // It is checked apart from hasFocus because the two can disagree.
        EXPECT_EQ(field->findChild<QWidget*>(QStringLiteral("fieldBox"))->property("state").toString(), QStringLiteral("focused"));
        // The former field must have dropped its focused look, otherwise two boxes would seem to
        // have the keys at once.
        EXPECT_EQ(before->findChild<QWidget*>(QStringLiteral("fieldBox"))->property("state").toString(), QStringLiteral("enabled"));
    }
}

// Drawn scaled down, a sheet's lists, scroll areas and tiles must hide the pages under the sheet
// wholly: their edges fall between pixels, and a widget that fills itself is cut out of the
// sheet's white, which let thin lines of the pages through. Red pages show any such line.
TEST_F(WidgetTest, ASheetDrawnScaledDownLetsNothingOfThePagesThroughItsLists) {
    auto* pages = new QWidget;
    pages->setAutoFillBackground(true);
    QPalette red = pages->palette();
    // No other part of this scene is red, so a red pixel inside the sheet can only come from the
    // pages.
    red.setColor(QPalette::Window, Qt::red);
    pages->setPalette(red);
    ScalingBox box(pages);
    box.resize(1366, 768);
    box.show();
    ASSERT_TRUE(box.isScaled());

    auto* page = new QWidget;
    QPalette white = page->palette();
    white.setColor(QPalette::Window, Qt::white);
    // Item views and scroll areas use the Base colour where plain widgets use Window, so both are
    // made white.
    white.setColor(QPalette::Base, Qt::white);
    page->setPalette(white);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 37, 32, 24);
    auto* list = new QListWidget(page);
    list->setFrameShape(QFrame::NoFrame);
    for (int i = 0; i < 5; ++i) list->addItem(QStringLiteral("Order %1").arg(i));
    column->addWidget(list, 1);
    // A tile that fills its own background, as the payment tiles of an order's sheet do.
    for (int i = 0; i < 3; ++i) {
        auto* tile = new QWidget(page);
        tile->setAutoFillBackground(true);
        QPalette grey = tile->palette();
        grey.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF4));
        tile->setPalette(grey);
        // The tiles are 61, 62 and 63 high, so under the scale their edges fall at different
        // fractions of a pixel and not all on one lucky position.
        tile->setFixedSize(208, 61 + i);
        column->addWidget(tile);
    }
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new QLabel(QStringLiteral("Details")));
    column->addWidget(scroll, 1);
    SheetOptions options;
    options.width = 768;
    // Square: a rounded corner shows the barrier by design.
    options.radius = 0;
    QPointer<ModalRoute> sheet = openSheet(
        pages, [page] { return page; }, options);
    // QRect::right() is the last column inside the rectangle, so a sheet resting on the right edge
    // has it at width - 1. While it slides in, the pages rightly show beside it.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->surface()->geometry().right() == pages->width() - 1; })) << "the sheet slides in";
    test::pumpEvents(std::chrono::milliseconds(50));

    auto* view = box.findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    // A page that was not laid out to nearly the sheet's 768 would cover little of the pages and
    // pass too easily.
    ASSERT_GT(page->width(), 700);
    const test::GroundThrough through = test::redThrough(view, page);
    EXPECT_EQ(through.pixels, 0) << "the pages show through the sheet, first at " << through.first.toStdString();
    sheet->close();
}

// A dialog that finishes while it opens, or is destroyed before it finishes, must still resume
// the code that awaits it; otherwise that screen waits for ever.
TEST_F(WidgetTest, AnAwaitedDialogResumesWhenItClosesWhileOpeningOrIsDestroyed) {
    // Finishes from inside its own showEvent, before the call that shows it has returned, so its
    // finished signal comes at the earliest possible moment.
    class ClosesAtOnce : public QDialog {
    public:
        using QDialog::QDialog;

    protected:
        void showEvent(QShowEvent* e) override {
            QDialog::showEvent(e);
            done(5);
        }
    };
    auto* instant = new ClosesAtOnce(window.get());
    // The result 5 has to come through as it is. Code that began to listen only after showing the
    // dialog would miss the signal and never resume.
    EXPECT_EQ(test::runTask(awaitDialog(instant)), 5);

    auto* doomed = new QDialog(window.get());
    auto waiting = awaitDialog(doomed);
    // The deletion is put on a timer so that it happens while runTask is waiting. No result was
    // ever set, so the awaiting code gets Rejected, the same as for a cancelled dialog.
    QTimer::singleShot(10, [doomed] { delete doomed; });
    EXPECT_EQ(test::runTask(std::move(waiting)), int(QDialog::Rejected));
}

// A dialog is a window of its own: the window under it is dimmed while it is open and clear
// again once it closes, framed or frameless (an alert, the park sheet); an overlay that covers
// the whole window draws its own barrier and gets none.
TEST_F(WidgetTest, TheWindowUnderAnAwaitedFramedDialogIsDimmedUntilItCloses) {
    showWindow();
    // Looks the veil up afresh on each call, so it gives null once the veil is destroyed and never
    // a stale pointer.
    const auto veil = [this] { return window->findChild<QWidget*>(QStringLiteral("dialogVeil")); };
    auto* dialog = new QDialog(window.get());
    auto waiting = awaitDialog(dialog);
    QWidget* shown = nullptr;
    QTimer::singleShot(10, [&] {
        shown = veil();
        // The checks depend on the veil being there so that a missing one fails at the EXPECT_NE
        // after the task and does not crash inside the timer.
        if (shown) {
            EXPECT_EQ(shown->geometry(), window->rect());
        }
        // The veil must follow the window when it is resized under an open dialog, or a strip of
        // the page would stay bright.
        window->resize(1200, 800);
        QApplication::processEvents();
        if (shown) {
            EXPECT_EQ(shown->geometry(), window->rect());
        }
        dialog->accept();
    });
    EXPECT_EQ(test::runTask(std::move(waiting)), int(QDialog::Accepted));
    EXPECT_NE(shown, nullptr);
    // Objects given to deleteLater live until their deferred delete event runs. Sending those
    // events now keeps a veil on its way out from being found by the next line.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(veil(), nullptr);

    auto* alert = new QDialog(window.get(), Qt::FramelessWindowHint | Qt::Dialog);
    alert->setFixedSize(768, 384);
    auto answering = awaitDialog(alert);
    bool dimmed = false;
    QTimer::singleShot(10, [&] {
        dimmed = veil() != nullptr;
        alert->reject();
    });
    EXPECT_EQ(test::runTask(std::move(answering)), int(QDialog::Rejected));
    EXPECT_TRUE(dimmed) << "a frameless dialog of its own size is dimmed under";
    // The alert's veil is cleared away before the next part, which expects none and would
    // otherwise find this one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto* frameless = new QDialog(window.get(), Qt::FramelessWindowHint | Qt::Dialog);
    // The dialog is a window of its own and takes screen coordinates, hence the mapping of the
    // window's corner. It then covers the window exactly, which is what sets it apart from the
    // frameless alert of 768 by 384.
    frameless->setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    auto closing = awaitDialog(frameless);
    QTimer::singleShot(10, [&] {
        EXPECT_EQ(veil(), nullptr);
        frameless->reject();
    });
    EXPECT_EQ(test::runTask(std::move(closing)), int(QDialog::Rejected));
    delete dialog;
    delete alert;
    delete frameless;
}

// The dialog starts with ten codes to a page, so 23 codes make pages of 10, 10 and 3, and the last
// page shows codes 21 to 23.
TEST_F(WidgetTest, MarkingCodesArePaged) {
    QStringList codes;
    for (int i = 1; i <= 23; ++i) codes << QString("code-%1").arg(i);
    // The dialog lives on the stack although it has a parent. It is destroyed at the end of the
    // test, before TearDown destroys the window, and so is never deleted twice.
    MarkingCodesDialog d("Milk", codes, window.get());
    EXPECT_EQ(d.pageCount(), 3);
    EXPECT_EQ(d.shownCodes().size(), 10);
    // The lambda is called on the spot and gives null when there is no button for page 3, which
    // the assertion below reports.
    auto* three = [&]() -> QPushButton* {
        for (auto* b : d.pagination()->findChildren<QPushButton*>()) {
            if (b->text() == "3") return b;
        }
        return nullptr;
    }();
    ASSERT_NE(three, nullptr);
    d.show();
    QTest::mouseClick(three, Qt::LeftButton);
    EXPECT_EQ(d.page(), 3);
    EXPECT_EQ(d.shownCodes(), (QStringList{"code-21", "code-22", "code-23"}));
    EXPECT_EQ(d.findChild<QListWidget*>("markingCodes")->count(), 3);
    d.choosePageSize(20);
    // A new page size goes back to the first page: with 20 to a page there are two pages (20 + 3),
    // and page 3 no longer exists.
    EXPECT_EQ(d.page(), 1);
    EXPECT_EQ(d.pageCount(), 2);

    MarkingCodesDialog none("Milk", {}, window.get());
    // No codes means zero pages, not one empty page, so code that divides by or counts from the
    // page count must allow for 0.
    EXPECT_EQ(none.pageCount(), 0);
    EXPECT_TRUE(none.shownCodes().isEmpty());
}

// Loading and the disabled look block clicks independently of each other, so ending one must not
// lift the other.
TEST_F(WidgetTest, ButtonsIgnorePressesWhileLoadingOrDisabled) {
    auto* b = new CustomButton("Pay", QColor(0x1F, 0x78, 0xFF), Qt::white, window.get());
    b->resize(196, 56);
    showWindow();
    QSignalSpy clicks(b, &QAbstractButton::clicked);
    b->setLoading(true);
    b->setDisabledLook(true);
    QTest::mouseClick(b, Qt::LeftButton);
    // Only the disabled look is left now, so the second click tests it by itself. The final count
    // of 1 is the third click, made with both off.
    b->setLoading(false);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 0);
    b->setDisabledLook(false);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);
}

// The table export's button: framed, 48 high, the round down-arrow in its own 48 by 48 tile and
// the translated "SHARED_DOWNLOAD" beside it; a click starts the export.
TEST_F(WidgetTest, TheDownloadButtonIsTheFramedDownloadWithItsIconTile) {
    auto* b = new DownloadTableButton(window.get());
    showWindow();
    EXPECT_EQ(b->height(), 48);
    EXPECT_EQ(b->label()->text(), tovix::tr(QStringLiteral("SHARED_DOWNLOAD")));
    EXPECT_EQ(b->label()->text(), QStringLiteral("Download"));
    EXPECT_EQ(b->label()->width(), 100);
    EXPECT_EQ(b->iconTile()->size(), QSize(48, 48));
    EXPECT_FALSE(b->iconTile()->pixmap().isNull());
    QSignalSpy clicks(b, &QAbstractButton::clicked);
    // The click goes to the native window at the middle of the label, so Qt picks the widget under
    // it. The label covers part of the button and must let the click through to it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, b->label()->mapTo(window.get(), b->label()->rect().center()));
    EXPECT_EQ(clicks.size(), 1);
}

// Two questions are kept apart: isLocalImagePath tells whether a text has the form of an absolute
// file path, while imageSourceFor decides what may be loaded given the cache folder.
TEST(ImageSource, OnlyWebAddressesAndTheOwnCacheFolder) {
    EXPECT_FALSE(isLocalImagePath(""));
    EXPECT_FALSE(isLocalImagePath("https://cdn.example/a.png"));
    EXPECT_FALSE(isLocalImagePath("http://cdn.example/a.png"));
    // A relative path is not local, since what it points to would depend on the working directory.
    EXPECT_FALSE(isLocalImagePath("images/a.png"));
    EXPECT_TRUE(isLocalImagePath("C:\\Users\\me\\a.png"));
    EXPECT_TRUE(isLocalImagePath("/var/images/a.png"));

    QTemporaryDir dir;
    const QString cache = dir.path() + "/images";
    // Only the folder is created and no image in it, so the kind is decided from the path without
    // the file having to exist.
    QDir().mkpath(cache);
    struct Case {
        QString path;
        ImageSource::Kind kind;
    };
    // A rooted path such as /etc/passwd has the form of a local one and still gives none, as it is
    // outside the cache folder. The path with ".." begins with the folder's name but resolves to
    // its parent, so comparing the beginning of the text is not enough. The scheme must match as a
    // whole too: httpx is not http.
    const Case cases[] = {
        {"https://cdn.example/a.png", ImageSource::Kind::web},
        {"http://cdn.example/a.png", ImageSource::Kind::web},
        {"httpx://cdn.example/a.png", ImageSource::Kind::none},
        {"\\\\server\\share\\a.png", ImageSource::Kind::none},
        {"//server/share/a.png", ImageSource::Kind::none},
        {"/etc/passwd", ImageSource::Kind::none},
        {cache + "/../secret.png", ImageSource::Kind::none},
        {cache + "/p1.png", ImageSource::Kind::cachedFile},
        {"relative.png", ImageSource::Kind::none},
        {"", ImageSource::Kind::none},
    };
    for (const auto& c : cases) EXPECT_EQ(imageSourceFor(c.path, cache).kind, c.kind) << c.path.toStdString();
}

}  // namespace
}  // namespace tovix
