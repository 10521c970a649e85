/*
 * Checks the sheet that parks a sale until a chosen time: which times it accepts, what it answers
 * on apply and on closing, and whether its calendar fits. The clock and the print default are
 * passed in as functions, so dates can be compared exactly and the default can be made to arrive
 * late. Some tests build the sheet and call it directly; others go through open(), act on the
 * sheet found under the window and then run the pending task for its answer.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/async/completer.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "coro_test.h"
#include "features/new_sale/presentation/widgets/parking_sheet.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::new_sale {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

// A day in mid December puts the limits close together: the last day allowed is 31 December 2027,
// the end of the next calendar year, and not a date one year ahead.
const QDateTime kNow(QDate(2026, 12, 15), QTime(14, 5, 7));

CreatePostponeSheet::PrintDefault fixedDefault(bool value) {
    // Stands in for a stored setting. It awaits nothing, so the answer is ready as soon as the
    // coroutine has run.
    return [value]() -> QCoro::Task<bool> { co_return value; };
}

// Looks from the top-level window down, so it works for a sheet with a parent and for one that is
// its own window. With no flash it returns an empty string, and the comparison fails instead of
// the test crashing.
QString lastFlash(QWidget& w) {
    const auto flashes = w.window()->findChildren<AppFlashBar*>();
    return flashes.isEmpty() ? QString() : flashes.last()->message();
}

TEST(CreatePostponeSheet, PickedDaysAreCheckedAgainstTodayAndNextYear) {
    CreatePostponeSheet sheet(fixedDefault(false), nullptr, [] { return kNow; });
    sheet.show();
    EXPECT_TRUE(sheet.applyButton()->isDisabledLook());

    // The calendar gives midnight, which for today is already before 14:05:07. Today is therefore
    // moved to 23:59:59, while a later day, as in the next pick, keeps its midnight.
    sheet.onSelectedDate(QDateTime(kNow.date(), QTime(0, 0)));
    EXPECT_EQ(sheet.selectedTime(), QDateTime(kNow.date(), QTime(23, 59, 59))) << "today parks until the end of the day";
    EXPECT_FALSE(sheet.applyButton()->isDisabledLook());

    sheet.onSelectedDate(QDateTime(QDate(2027, 12, 31), QTime(0, 0)));
    EXPECT_EQ(sheet.selectedTime(), QDateTime(QDate(2027, 12, 31), QTime(0, 0)));

    // One day past the limit. The refusal also drops the date accepted just before, so apply looks
    // disabled again and can't park until a date the cashier has since replaced.
    sheet.onSelectedDate(QDateTime(QDate(2028, 1, 1), QTime(0, 0)));
    EXPECT_FALSE(sheet.selectedTime().has_value());
    EXPECT_EQ(lastFlash(sheet), tovix::tr(QStringLiteral("NEW_SALE_POSTPONE_DATE_TOO_FAR")));
    EXPECT_TRUE(sheet.applyButton()->isDisabledLook());

    sheet.onSelectedDate(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    EXPECT_FALSE(sheet.selectedTime().has_value());
    EXPECT_EQ(lastFlash(sheet), tovix::tr(QStringLiteral("NEW_SALE_POSTPONE_DATE_IN_PAST")));

    // A preset after a refused pick selects its time.
    QTest::mouseClick(sheet.presetButtons().at(2), Qt::LeftButton);
    // 604800 seconds are 7 times 86400, so the preset keeps the time of day: 22 December at
    // 14:05:07. Picked days don't do this.
    EXPECT_EQ(sheet.selectedTime(), kNow.addSecs(604800));
    EXPECT_FALSE(sheet.applyButton()->isDisabledLook());

    // Clearing the date field clears the selection, even one that came from a preset.
    sheet.onSelectedDate(std::nullopt);
    EXPECT_FALSE(sheet.selectedTime().has_value());
}

TEST(CreatePostponeSheet, ApplyAnswersTheNoteTheTimeAndThePrintChoice) {
    QWidget window;
    window.show();
    const QDateTime now(QDate(2027, 3, 14), QTime(14, 5, 7));
    auto* sheet = new CreatePostponeSheet(fixedDefault(true), &window, [now] { return now; });
    sheet->show();
    // The print default comes from a coroutine, so the test waits until the sheet has it; applying
    // earlier could answer with the choice not yet set.
    ASSERT_TRUE(waitUntil([&] { return sheet->print(); }));
    QTest::mouseClick(sheet->presetButtons().at(0), Qt::LeftButton);
    sheet->noteField()->setFocus();
    QTest::keyClicks(sheet->noteField(), QStringLiteral("back at five"));
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->answer().has_value());
    // The first preset is one day, from 14 March 14:05:07 to 15 March at the same time, answered
    // as text in the form year-month-day and time.
    EXPECT_EQ(*sheet->answer(), (PostponeAnswer{QStringLiteral("back at five"), QStringLiteral("2027-03-15 14:05:07"), true}));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    // The window owns the sheet as its parent. Deleting it here takes it off the window's
    // children, so the window does not delete it a second time.
    delete sheet;
}

// The sheet's note replaces the order's: it starts with the sale's note, which an untouched
// note keeps, a changed one replaces and a cleared one drops.
TEST(CreatePostponeSheet, TheNoteStartsWithTheSalesNote) {
    struct Case {
        const char* name;
        QString saleNote;
        std::function<void(QPlainTextEdit*)> edit;
        QString answered;
    };
    // The gift sign lies outside the basic plane and takes two UTF-16 units, so a note cut or
    // rebuilt by single units would not compare equal.
    const QString gift = QStringLiteral("Подарок 🎁 упаковать");
    const Case cases[] = {
        {"untouched", gift, {}, gift},
        {"added to", gift, [](QPlainTextEdit* note) { note->insertPlainText(QStringLiteral(", до 18:00")); }, gift + QStringLiteral(", до 18:00")},
        {"cleared", gift, [](QPlainTextEdit* note) { note->clear(); }, QString()},
        {"a sale without a note", QString(), {}, QString()},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.show();
        auto asking = CreatePostponeSheet::open(&window, fixedDefault(false), c.saleNote);
        auto* sheet = window.findChild<CreatePostponeSheet*>();
        ASSERT_NE(sheet, nullptr) << c.name;
        EXPECT_EQ(sheet->noteField()->toPlainText(), c.saleNote) << c.name;
        sheet->noteField()->setFocus();
        // An empty function means no edit, and calling one would throw. insertPlainText writes at
        // the cursor, so the "added to" case also needs the cursor to stand after the sale's note;
        // at the start, the addition would come first.
        if (c.edit) c.edit(sheet->noteField());
        // A time has to be chosen before apply can answer, although this test is only about the
        // note.
        QTest::mouseClick(sheet->presetButtons().at(0), Qt::LeftButton);
        QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
        const auto answer = runTask(std::move(asking));
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(answer->comment, c.answered) << c.name;
    }
}

TEST(CreatePostponeSheet, TheCashiersToggleWinsOverALateDefault) {
    // Holds the default back until complete() is called. The lambda has its own copy, so the call
    // below reaches the waiting coroutine through state the copies share.
    async::Completer<bool> later;
    CreatePostponeSheet sheet([later]() -> QCoro::Task<bool> {
        const bool v = co_await later.wait();
        co_return v; }, nullptr, [] { return kNow; });
    sheet.show();
    // A checkbox reacts to clicks on its indicator and label, not on empty space to the right. The
    // point 8 pixels from the left edge at half height hits the indicator, where the default click
    // at the centre might miss.
    QTest::mouseClick(sheet.printBox(), Qt::LeftButton, {}, QPoint(8, sheet.printBox()->height() / 2));
    EXPECT_TRUE(sheet.print());
    // The late answer is false, the opposite of the cashier's choice, so a default that overwrote
    // it would show. The 20 ms of events give it time to arrive before the checks.
    later.complete(false);
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(sheet.print());
    EXPECT_TRUE(sheet.printBox()->isChecked());
}

TEST(CreatePostponeSheet, ClosingParksNothing) {
    QWidget window;
    window.show();
    auto asking = CreatePostponeSheet::open(&window, fixedDefault(false));
    auto* sheet = window.findChild<CreatePostponeSheet*>();
    ASSERT_NE(sheet, nullptr);
    // A time is chosen first, so the missing answer is due to closing and not to an incomplete
    // sheet.
    sheet->selectPreset(86400);
    QTest::mouseClick(static_cast<QAbstractButton*>(sheet->closeButton()), Qt::LeftButton);
    EXPECT_FALSE(runTask(std::move(asking)).has_value());
}

// The calendar drops under the date field: the sheet has the room for it, whatever the fields
// below the date take.
TEST(CreatePostponeSheet, TheCalendarOpensWholeInsideTheSheet) {
    // A window on the screen whole, as the program's: the calendar stays on the screen too.
    QWidget window;
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window.show();
    auto asking = CreatePostponeSheet::open(&window, fixedDefault(false));
    auto* sheet = window.findChild<CreatePostponeSheet*>();
    ASSERT_NE(sheet, nullptr);
    // The sheet rests against the right edge of the window. Its position is waited for, as a click
    // or measurement before it gets there would use the wrong place.
    const int sheetLeft = window.width() - CreatePostponeSheet::kWidth;
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible() && sheet->mapTo(&window, QPoint(0, 0)).x() == sheetLeft; })) << "the sheet at its place";
    QTest::mouseClick(sheet->dateField()->field()->input(), Qt::LeftButton);
    auto* overlay = sheet->dateField()->overlay();
    // An open overlay may not be laid out yet; with a height of zero the card would pass the
    // containment check below without proving anything.
    ASSERT_TRUE(waitUntil([&] { return overlay->isOpen() && overlay->card()->height() > 0; }));
    EXPECT_FALSE(overlay->cardHasOwnWindow()) << "the calendar needs no window over the sheet";
    QWidget* card = overlay->card();
    // (The card lies in the window, over the sheet.)
    const QRect inSheet(card->mapToGlobal(QPoint(0, 0)) - sheet->mapToGlobal(QPoint(0, 0)), card->size());
    EXPECT_TRUE(sheet->rect().contains(inSheet)) << "calendar " << inSheet.left() << ".." << inSheet.right() << " x " << inSheet.top() << ".." << inSheet.bottom() << " in a sheet " << sheet->height() << " high";
    // Closing the sheet lets the pending task finish before the window goes out of scope.
    QTest::mouseClick(static_cast<QAbstractButton*>(sheet->closeButton()), Qt::LeftButton);
    EXPECT_FALSE(runTask(std::move(asking)).has_value());
}

}  // namespace
}  // namespace tovix::new_sale
