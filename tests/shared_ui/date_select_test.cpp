/*
 * Drives the date field and its calendar with real mouse and key events, then checks the emitted
 * signals, the text in the field and whether the calendar is open. Most tests let the fixture put
 * the field above a second, plain field, which gives the focus somewhere else to go. The calendar
 * has to be opened by a click or by focus before its days can be clicked or ringed. A single date
 * is reported through dateChanged and a finished range through rangeSelected. The last two tests
 * need no field on screen: one calls the calendar directly, the other the static formatting
 * functions.
 */
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/search/search_field_with_overlay.h"

#include "core/localization/translator.h"
#include "core/utils/functions/shop_clock.h"
#include "coro_test.h"
#include "kit_fixture.h"
#include "log_capture.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace tovix {
namespace {

using namespace std::chrono_literals;

class DateSelectTest : public test::KitTest {
protected:
    // Puts the date field above the second field and shows the window, so the events that follow
    // reach visible widgets. Call it once per window: a widget holds a single layout, so a test
    // that needs another field must first replace the window.
    DateSelectOverlay* make(DateSelectOverlay::Options o) {
        auto* column = new QVBoxLayout(window.get());
        auto* overlay = new DateSelectOverlay(std::move(o), window.get());
        column->addWidget(overlay);
        other = new CustomTextField(window.get());
        column->addWidget(other);
        column->addStretch();
        showWindow();
        return overlay;
    }
    // A real click on the day's cell.
    static void clickDay(AppDateSelect* calendar, QDate day) {
        // cellRect() answers in the calendar's coordinates, but the click goes to the table's
        // viewport, so the point is mapped from one to the other. That mapping needs the viewport
        // to be a descendant of the calendar.
        auto* view = calendar->findChild<QTableView*>();
        const QRect cell = calendar->cellRect(day);
        // An ASSERT in a helper leaves only the helper. The test records the failure and carries
        // on in the caller without the click.
        ASSERT_FALSE(cell.isEmpty()) << day.toString().toStdString();
        const QPoint at = view->viewport()->mapFrom(calendar, cell.center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    // Owned by the window and set by make(). It stays null in a test that lays out the window
    // itself, and is replaced together with the window.
    CustomTextField* other = nullptr;
};

TEST_F(DateSelectTest, TypedTextYieldsADateOnlyWhenItParsesStrictly) {
    struct Case {
        const char* typed;
        std::optional<QDateTime> expected;
        bool logged;
    };
    // "12.03.202" has nine characters where the pattern has ten, so it yields no date and no log
    // entry. The last two are long enough to be tried and fail, one on a day February lacks, the
    // other on a letter; both log an error.
    const Case cases[] = {
        {"12.03.202", std::nullopt, false},  // too short to try
        {"12.03.2024", QDateTime(QDate(2024, 3, 12), QTime(0, 0)), false},
        {"31.02.2024", std::nullopt, true},
        {"1a.03.2024", std::nullopt, true},
    };
    auto* overlay = make({.editable = true});
    // Typing may report more than once per text, so only the last entry is compared, which is the
    // state after the final key.
    std::vector<std::optional<QDateTime>> got;
    QObject::connect(overlay, &DateSelectOverlay::dateChanged, [&](std::optional<QDateTime> d) { got.push_back(d); });
    for (const auto& c : cases) {
        // A new capture for each case keeps the error logged for one text from counting towards
        // the next.
        test::LogCapture log;
        // The same field serves all the cases, and typed keys are inserted into what is there, so
        // the old text has to go first.
        overlay->field()->input()->clear();
        overlay->field()->input()->setFocus();
        QTest::keyClicks(overlay->field()->input(), c.typed);
        ASSERT_FALSE(got.empty()) << c.typed;
        EXPECT_EQ(got.back(), c.expected) << c.typed;
        EXPECT_EQ(log.count("ERROR", "date select error") > 0, c.logged) << c.typed;
        EXPECT_EQ(overlay->text(), c.typed);  // the typed text stays as typed
    }
}

TEST_F(DateSelectTest, FocusOpensTheCalendarAndPickingADayKeepsTheTimeOfDay) {
    auto* overlay = make({.date = QDateTime(QDate(2024, 3, 10), QTime(14, 30, 15)),
                          .minDate = QDate(2024, 1, 1),
                          .maxDate = QDate(2024, 12, 31)});
    EXPECT_EQ(overlay->text(), "10.03.2024");
    EXPECT_FALSE(overlay->isOpen());
    QTest::mouseClick(overlay->field()->input(), Qt::LeftButton);
    ASSERT_TRUE(overlay->isOpen());
    // Months count from 1, so 3 is March, the month of the given date.
    EXPECT_EQ(overlay->calendar()->monthShown(), 3);
    EXPECT_EQ(overlay->calendar()->firstDayOfWeek(), Qt::Monday);
    std::optional<QDateTime> got;
    QObject::connect(overlay, &DateSelectOverlay::dateChanged, [&](std::optional<QDateTime> d) { got = d; });
    clickDay(overlay->calendar(), QDate(2024, 3, 12));
    // Only the day is replaced: 10 March 14:30:15 becomes 12 March 14:30:15. A pick that reset the
    // time to midnight would fail here.
    EXPECT_EQ(got, QDateTime(QDate(2024, 3, 12), QTime(14, 30, 15)));
    EXPECT_EQ(overlay->text(), "12.03.2024");
    EXPECT_FALSE(overlay->isOpen());
}

// Without the mouse: Tab into the field opens the calendar, the arrows ring a day from the one
// picked (a week up and down, a day left and right, a month with PageUp/PageDown, never past the
// open days), Return picks it.
TEST_F(DateSelectTest, TheArrowsRingADayAndReturnPicksIt) {
    auto* overlay = make({.date = QDateTime(QDate(2024, 3, 10), QTime(9, 0)), .minDate = QDate(2024, 3, 1), .maxDate = QDate(2024, 4, 30)});
    auto* input = overlay->field()->input();
    // The focus is parked in the other field first, because setFocus() on a field that already has
    // it sends no focus event, and the calendar would have nothing to open on.
    other->input()->setFocus();
    input->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return overlay->isOpen(); }));
    EXPECT_EQ(overlay->calendar()->markedDay(), QDate(2024, 3, 10)) << "the picked day is ringed first";
    std::optional<QDateTime> got;
    QObject::connect(overlay, &DateSelectOverlay::dateChanged, [&](std::optional<QDateTime> d) { got = d; });
    // Each step starts from the day the step before left ringed, so their order matters. The third
    // Up would go from 3 March to 25 February, and is held at 1 March, the minimum; PageDown then
    // leads to 1 April.
    const struct {
        Qt::Key key;
        QDate ringed;
    } steps[] = {
        {Qt::Key_Right, QDate(2024, 3, 11)},
        {Qt::Key_Down, QDate(2024, 3, 18)},
        {Qt::Key_Left, QDate(2024, 3, 17)},
        {Qt::Key_Up, QDate(2024, 3, 10)},
        {Qt::Key_Up, QDate(2024, 3, 3)},
        {Qt::Key_Up, QDate(2024, 3, 1)},  // not before the first open day
        {Qt::Key_PageDown, QDate(2024, 4, 1)},
    };
    for (const auto& step : steps) {
        // The keys go to the line edit and not to the calendar: the focus stays in the field while
        // the calendar is open.
        QTest::keyClick(input, step.key);
        EXPECT_EQ(overlay->calendar()->markedDay(), step.ringed) << step.ringed.toString().toStdString();
        EXPECT_TRUE(overlay->isOpen());
    }
    EXPECT_EQ(overlay->calendar()->monthShown(), 4) << "the ringed day's month is shown";
    // Moving the ring reports nothing; dateChanged comes only with Return below, again with the
    // time of day (9:00) kept.
    EXPECT_FALSE(got);
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(got, QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    EXPECT_EQ(overlay->text(), "01.04.2024");
    EXPECT_FALSE(overlay->isOpen());
}

// A typed day the field does not take is refused, as the keys leave, in words that hold for
// what it takes: the span, and the date it was given where that lies outside (it stays
// allowed); a day that does not exist is named as such. The text stays as typed, and the
// calendar shows the month the field names, also on opening over a given date past the span.
TEST_F(DateSelectTest, ARefusalNamesWhatTheFieldTakesAndTheCalendarShowsTheFieldsMonth) {
    const QDate from(2024, 3, 1), to(2024, 4, 30);
    // Builds the expected sentence through the translator, so the test depends on the key and its
    // values and not on the wording of a language. All four values are passed whichever key is
    // used; "kept" is empty where no date outside the span is allowed.
    const auto words = [&](const char* key, std::optional<QDate> kept, const QString& typed) {
        return Translator::instance().tr(QString::fromLatin1(key), {},
                                         {{QStringLiteral("from"), from.toString(QStringLiteral("dd.MM.yyyy"))},
                                          {QStringLiteral("to"), to.toString(QStringLiteral("dd.MM.yyyy"))},
                                          {QStringLiteral("kept"), kept ? kept->toString(QStringLiteral("dd.MM.yyyy")) : QString()},
                                          {QStringLiteral("date"), typed}});
    };
    // "given" is the date the field starts with, and "month" is the first day of the month the
    // calendar has to show after typing.
    struct Case {
        const char* name;
        QDate given;
        const char* typed;
        std::optional<QString> said;  // none: taken
        QDate month;
    };
    const QDate past(2025, 12, 31), inside(2024, 3, 10);
    // The given day 31.12.2025 is accepted although the span ends on 30.04.2024, because it is the
    // field's own date. Refused input still turns the calendar: 15.06.2024 shows June, and
    // 31.02.2024 shows February although that day doesn't exist.
    const Case cases[] = {
        {"past the span, given past it", past, "15.06.2024", words("DATE_SELECT_OUT_OF_SPAN_OR_KEPT", past, {}), QDate(2024, 6, 1)},
        {"no such day, given past the span", past, "31.02.2024", words("DATE_SELECT_NO_SUCH_DAY", past, "31.02.2024"), QDate(2024, 2, 1)},
        {"the given day past the span", past, "31.12.2025", std::nullopt, QDate(2025, 12, 1)},
        {"in the span", past, "10.04.2024", std::nullopt, QDate(2024, 4, 1)},
        {"past the span, given inside it", inside, "15.06.2024", words("DATE_SELECT_OUT_OF_SPAN", std::nullopt, {}), QDate(2024, 6, 1)},
    };
    for (const auto& c : cases) {
        // A fresh window per case, since make() installs a layout and a window takes only one. The
        // old window deletes its date field and second field with it, and make() then points
        // "other" at the new one.
        window = std::make_unique<QWidget>();
        window->resize(1390, 900);
        auto* overlay = make({.editable = true, .date = QDateTime(c.given, QTime(0, 0)), .minDate = from, .maxDate = to});
        QLineEdit* input = overlay->field()->input();
        QTest::mouseClick(input, Qt::LeftButton);
        ASSERT_TRUE(overlay->isOpen()) << c.name;
        // Both sides are set to day 1, so only year and month are compared.
        EXPECT_EQ(QDate(overlay->calendar()->yearShown(), overlay->calendar()->monthShown(), 1), QDate(c.given.year(), c.given.month(), 1))
            << c.name << ": opened on the given date's month";
        // The standalone month name is the form used without a day, which differs in some
        // languages. With an English locale the first header would read "December 2025".
        const auto header = [&](QDate month) { return overlay->calendar()->locale().standaloneMonthName(month.month()) + QLatin1Char(' ') + QString::number(month.year()); };
        EXPECT_EQ(overlay->calendar()->headerText(), header(c.given)) << c.name << ": named with its own year";
        // With everything selected, the first typed key replaces the given date instead of adding
        // to it.
        input->selectAll();
        QTest::keyClicks(input, c.typed);
        EXPECT_EQ(QDate(overlay->calendar()->yearShown(), overlay->calendar()->monthShown(), 1), c.month) << c.name;
        EXPECT_EQ(overlay->calendar()->headerText(), header(c.month)) << c.name;
        // Leaving the field is what brings the refusal, so the focus moves away before text, state
        // and label are read.
        other->input()->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return !overlay->isOpen(); })) << c.name;
        EXPECT_EQ(overlay->text(), c.typed) << c.name << ": kept as typed";
        EXPECT_EQ(overlay->isRefused(), c.said.has_value()) << c.name;
        // For a day that is taken the label is compared with itself, so its wording counts only
        // where a refusal is expected.
        EXPECT_EQ(overlay->refusalLabel()->text(), c.said.value_or(overlay->refusalLabel()->text())) << c.name;
        // commitTyped() has to agree with the refusal already shown: true for a day that is taken,
        // false otherwise.
        EXPECT_EQ(overlay->commitTyped(), !c.said) << c.name;
    }
}

TEST_F(DateSelectTest, RangeNeedsTwoTapsAndShowsStartDashEnd) {
    auto* overlay = make({.mode = DateSelectMode::range,
                          .start = QDateTime(QDate(2024, 5, 1), QTime(0, 0)),
                          .end = QDateTime(QDate(2024, 5, 3), QTime(0, 0)),
                          .minDate = QDate(2024, 1, 1),
                          .maxDate = QDate(2024, 12, 31)});
    EXPECT_EQ(overlay->text(), "01.05.2024 - 03.05.2024");
    QTest::mouseClick(overlay->field()->input(), Qt::LeftButton);
    ASSERT_TRUE(overlay->isOpen());
    std::vector<std::pair<QDateTime, QDateTime>> ranges;
    QObject::connect(overlay, &DateSelectOverlay::rangeSelected, [&](QDateTime s, QDateTime e) { ranges.emplace_back(s, e); });
    // The first tap only sets the start. The field keeps its old range, the calendar stays open
    // and nothing is emitted until the second tap supplies the end.
    clickDay(overlay->calendar(), QDate(2024, 5, 10));
    EXPECT_TRUE(overlay->isOpen());
    EXPECT_EQ(overlay->text(), "01.05.2024 - 03.05.2024");
    EXPECT_TRUE(ranges.empty());
    clickDay(overlay->calendar(), QDate(2024, 5, 20));
    EXPECT_FALSE(overlay->isOpen());
    EXPECT_EQ(overlay->text(), "10.05.2024 - 20.05.2024");
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first, QDateTime(QDate(2024, 5, 10), QTime(0, 0)));
    EXPECT_EQ(ranges[0].second, QDateTime(QDate(2024, 5, 20), QTime(0, 0)));

    overlay->setRange(std::nullopt, std::nullopt);  // the caller clears its filter
    EXPECT_EQ(overlay->text(), "");
    // A start without an end is no range, so the field stays empty instead of showing half of one.
    overlay->setRange(QDateTime(QDate(2024, 6, 1), QTime(0, 0)), std::nullopt);
    EXPECT_EQ(overlay->text(), "");
}

TEST_F(DateSelectTest, TypingInRangeModeIsIgnoredAndTheFieldIsReadOnlyUnlessEditable) {
    // No "editable" is given, so this also pins down the default, a read-only field.
    auto* overlay = make({.mode = DateSelectMode::range});
    EXPECT_TRUE(overlay->field()->input()->isReadOnly());
    int changes = 0;
    QObject::connect(overlay, &DateSelectOverlay::dateChanged, [&](auto) { ++changes; });
    overlay->field()->input()->setFocus();
    QTest::keyClicks(overlay->field()->input(), "12.03.2024");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(overlay->text(), "");
}

TEST_F(DateSelectTest, ATapOutsideClosesButATapInsideTheCardDoesNot) {
    auto* overlay = make({});
    QTest::mouseClick(overlay->field()->input(), Qt::LeftButton);
    ASSERT_TRUE(overlay->isOpen());
    // The click goes to the card itself, near its corner, and not to a day, since picking a day
    // closes the calendar as well.
    QTest::mouseClick(overlay->overlay()->card(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(overlay->isOpen());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(1300, 850));
    EXPECT_FALSE(overlay->isOpen());
}

// A field at the right of a window that runs past the screen's right edge: the calendar stays
// on the screen, whole, and still hangs below the field.
TEST_F(DateSelectTest, TheCalendarStaysOnTheScreenWhereTheWindowRunsPastItsEdge) {
    // The window is laid out here instead of by make(), because the field has to sit at its right
    // end.
    auto* row = new QHBoxLayout(window.get());
    row->addStretch(1);
    auto* overlay = new DateSelectOverlay({}, window.get());
    overlay->setFixedWidth(240);
    row->addWidget(overlay, 0, Qt::AlignTop);
    const QRect screen = window->screen()->availableGeometry();
    window->resize(900, 600);
    // QRect::right() is the last column inside the screen, so adding 1 gives the first one
    // outside. The window starts 500 before that and is 900 wide, so 400 of it hang outside. On a
    // screen from 0 to 1919 it starts at 1420, and the field, 240 wide at the right end, lies
    // wholly off the screen.
    window->move(screen.right() + 1 - 500, screen.top());
    showWindow();
    QTest::mouseClick(overlay->field()->input(), Qt::LeftButton);
    ASSERT_TRUE(overlay->isOpen());
    QWidget* card = overlay->overlay()->card();
    // The card may have no height until it is laid out, and an empty rectangle would make the
    // checks below meaningless.
    ASSERT_TRUE(test::waitUntil([&] { return card->height() > 0; }));
    const QRect onScreen(card->mapToGlobal(QPoint(0, 0)), card->size());
    EXPECT_GT(card->width(), overlay->width()) << "the calendar is wider than the field";
    EXPECT_TRUE(screen.contains(onScreen)) << "the calendar runs past the screen: " << onScreen.right() << " > " << screen.right();
    // height() - 1 is the field's last row of pixels, so the card has to begin strictly below it.
    EXPECT_GT(onScreen.top(), overlay->mapToGlobal(QPoint(0, overlay->height() - 1)).y()) << "below the field";
}

TEST_F(DateSelectTest, FocusMovingToAnotherFieldClosesTheCalendar) {
    auto* overlay = make({});
    QTest::mouseClick(overlay->field()->input(), Qt::LeftButton);
    ASSERT_TRUE(overlay->isOpen());
    other->input()->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return !overlay->isOpen(); }));
}

TEST_F(DateSelectTest, DefaultLimitsCloseDaysOlderThanAThousandDaysAndTheFuture) {
    AppDateSelect calendar(DateSelectMode::single);
    const QDate today = ShopClock::today();
    std::vector<QDate> picked;
    QObject::connect(&calendar, &AppDateSelect::datePicked, [&](QDate d) { picked.push_back(d); });
    // Both limits are inclusive: a day 1000 days back and today itself are reported, while 1001
    // days back and tomorrow are dropped without a signal. "Today" is the shop clock's, so the
    // test reads it from there too.
    for (const QDate d : {today.addDays(-1001), today.addDays(1), today.addDays(-1000), today}) calendar.pick(d);
    EXPECT_EQ(picked, (std::vector<QDate>{today.addDays(-1000), today}));
}

// Static functions, so no window or fixture is needed. 5 March at 9:07 shows that day, month, hour
// and minute are padded to two digits.
TEST(DateSelectText, DatesAndRangesWithTheirPattern) {
    const QDateTime a(QDate(2024, 3, 5), QTime(9, 7));
    const QDateTime b(QDate(2024, 4, 1), QTime(0, 0));
    EXPECT_EQ(DateSelectOverlay::formatDate(a, "dd.MM.yyyy HH:mm"), "05.03.2024 09:07");
    EXPECT_EQ(DateSelectOverlay::formatDate(std::nullopt, "dd.MM.yyyy"), "");
    EXPECT_EQ(DateSelectOverlay::formatRange(a, b, "dd.MM.yyyy"), "05.03.2024 - 01.04.2024");
    // An open end gives an empty text, the same rule the field follows when only a start is set.
    EXPECT_EQ(DateSelectOverlay::formatRange(a, std::nullopt, "dd.MM.yyyy"), "");
}

}  // namespace
}  // namespace tovix
