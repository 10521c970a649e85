/*
 * Checks the rules that reshape text while it is typed, first on bare formatters and then inside
 * real line edits. A formatter receives the value before an edit and the proposed one, and returns
 * the value to show, including the caret. The formatter tests pass such pairs through one shared
 * helper. The widget test sends key events character by character, so each result becomes the old
 * value of the next edit.
 */
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "core/utils/input_formatter/text_input_formatter.h"
#include "core/utils/scanner/scanner_layout_formatter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <memory>

namespace tovix {
namespace {

// A caret is a selection whose two ends coincide, so a caret case also sets both selection fields
// that runCases compares.
TextEditingValue at(const QString& text, int caret) { return TextEditingValue::withCaret(text, caret); }
TextEditingValue atEnd(const QString& text) { return at(text, int(text.size())); }

// One edit: what the field held, what the keystroke would make of it, and what must be shown. A
// refused edit is written by expecting the old value again.
struct EditCase {
    const char* label;
    TextEditingValue oldValue;
    TextEditingValue newValue;
    TextEditingValue expected;
};

void runCases(const TextInputFormatter& f, std::initializer_list<EditCase> cases) {
    for (const auto& c : cases) {
        // The formatter is const and each row brings its own old value, so the rows do not depend
        // on their order.
        const auto got = f.formatEditUpdate(c.oldValue, c.newValue);
        EXPECT_EQ(got.text, c.expected.text) << c.label;
        // Both selection ends are checked besides the text, since a right text with a misplaced
        // caret would send the next key to the wrong spot.
        EXPECT_EQ(got.selectionBase, c.expected.selectionBase) << c.label;
        EXPECT_EQ(got.selectionExtent, c.expected.selectionExtent) << c.label;
    }
}

TEST(SumTextInputFormatterTest, GroupsDigitsAndKeepsTheCaret) {
    const SumTextInputFormatter f(true);
    // 400 nines are beyond the largest double, about 1.8e308, so the amount cannot be held as a
    // finite number. The refused edit returns the old text as it was, without grouping it.
    const QString big(400, QLatin1Char('9'));
    // After regrouping, the caret keeps the same number of digits on its left. In "12 45" with the
    // caret at 3 there are two, so in "1 245" it stands behind the 2, again at 3. Incomplete
    // entries such as "-", "." and "-." are let through, because a user has to pass through them
    // to type a negative or fractional amount.
    runCases(f, {
                    {"fourth digit", atEnd("123"), atEnd("1234"), atEnd("1 234")},
                    {"letter rejected", atEnd("12"), atEnd("12a"), atEnd("12")},
                    {"fraction kept", atEnd("1 234."), atEnd("1 234.5"), atEnd("1 234.5")},
                    {"point typed", atEnd("1 234"), atEnd("1 234."), atEnd("1 234.")},
                    {"lone minus", atEnd(""), atEnd("-"), atEnd("-")},
                    {"minus point", atEnd("-"), atEnd("-."), atEnd("-.")},
                    {"lone point", atEnd(""), atEnd("."), atEnd(".")},
                    {"negative grouped", atEnd("-123"), atEnd("-1234"), atEnd("-1 234")},
                    {"cleared", atEnd("1 234"), at("", 0), at("", 0)},
                    {"same text", at("1 234", 2), at("1 234", 2), at("1 234", 2)},
                    {"seven digits", atEnd("123 456"), atEnd("123 4567"), atEnd("1 234 567")},
                    // Typing in the middle: "1 234" with 9 typed after the 1 gives "19 234", caret after 9.
                    {"middle insert", at("1 234", 1), at("19 234", 2), at("19 234", 2)},
                    // Deleting a digit regroups: "12 345" minus the 3 is "1 245", caret stays before 4.
                    {"middle delete", at("12 345", 4), at("12 45", 3), at("1 245", 3)},
                    {"second point rejected", atEnd("1.2"), atEnd("1.2.3"), atEnd("1.2")},
                    {"letter in fraction rejected", atEnd("1.5"), atEnd("1.5a"), atEnd("1.5")},
                    {"space in fraction rejected", atEnd("1.5"), atEnd("1.5 "), atEnd("1.5")},
                    {"double minus rejected", atEnd("-1"), atEnd("--1"), atEnd("-1")},
                    {"inner minus rejected", atEnd("12"), atEnd("1-2"), atEnd("12")},
                    {"overflow rejected", atEnd(big.left(399)), atEnd(big), atEnd(big.left(399))},
                    {"leading point fraction", atEnd("."), atEnd(".5"), atEnd(".5")},
                });
}

TEST(SumTextInputFormatterTest, StripsMinusSignsWhenNegativesAreNotAllowed) {
    const SumTextInputFormatter f(false);
    // Here a minus is taken out of the new text and the rest of the edit stands, so "-50" gives
    // 50. A minus removed from before the caret pulls it back by one: "-1 234" at 1 becomes "1
    // 234" at 0.
    runCases(f, {
                    {"minus 50", atEnd("-5"), atEnd("-50"), atEnd("50")},
                    {"lone minus", atEnd(""), atEnd("-"), at("", 0)},
                    {"minus typed in front", at("1 234", 0), at("-1 234", 1), at("1 234", 0)},
                    {"minus inside, nothing else changed", at("1234", 2), at("12-34", 3), at("1234", 2)},
                    {"minus and a digit", atEnd("1 23"), atEnd("-1 234"), atEnd("1 234")},
                });
}

TEST(SumTextInputFormatterTest, AMaximumRefusesLargerAmountsButLetsThemShrink) {
    const SumTextInputFormatter f(true, 999999999999.0);
    // The limit applies to the size of the amount, so a negative one is held to it as well. An
    // amount already over the limit may still get smaller: 12 345 678 901 234 can lose its last
    // digit although the result is still too large. Otherwise the user could not delete their way
    // back.
    runCases(f, {
                    {"at the maximum", atEnd("99 999 999 999"), atEnd("99 999 999 9999"), atEnd("999 999 999 999")},
                    {"over it", atEnd("999 999 999 999"), atEnd("999 999 999 9999"), atEnd("999 999 999 999")},
                    {"negative over it", atEnd("-999 999 999 999"), atEnd("-999 999 999 9999"), atEnd("-999 999 999 999")},
                    {"fraction over it", atEnd("999 999 999 999"), atEnd("999 999 999 999.5"), atEnd("999 999 999 999")},
                    {"still over but smaller", atEnd("12 345 678 901 234"), atEnd("12 345 678 901 23"), atEnd("1 234 567 890 123")},
                    {"point typed at the maximum", atEnd("999 999 999 999"), atEnd("999 999 999 999."), atEnd("999 999 999 999.")},
                });
    // Without a maximum any finite amount goes.
    runCases(SumTextInputFormatter(true), {
                                              {"no maximum", atEnd("999 999 999 999"), atEnd("999 999 999 9999"), atEnd("9 999 999 999 999")},
                                          });
}

TEST(PositiveIntTextInputFormatterTest, RemovesLeadingZeros) {
    const PositiveIntTextInputFormatter f;
    // The caret moves back by the zeros removed before it: "007" with the caret at 3 loses two and
    // gives "7" at 1. A lone 0 disappears, as it is no positive number. Text that needs no change
    // keeps its whole selection, here from 0 to 3.
    runCases(f, {
                    {"007", atEnd("07"), atEnd("007"), at("7", 1)},
                    {"100", atEnd("10"), atEnd("100"), atEnd("100")},
                    {"0 alone", atEnd(""), atEnd("0"), at("", 0)},
                    {"caret before zeros", atEnd("5"), at("005", 0), at("5", 0)},
                    {"selection kept when unchanged", atEnd("12"), TextEditingValue{QStringLiteral("123"), 0, 3},
                     TextEditingValue{QStringLiteral("123"), 0, 3}},
                });
    const DigitsOnlyTextInputFormatter digits;
    // The caret drops only by the letters removed before it: in "1a2b" at 3 that is the a, so it
    // ends at 2.
    runCases(digits, {
                         {"letters dropped", atEnd("1"), at("1a2b", 3), at("12", 2)},
                         {"digits kept", atEnd("1"), atEnd("12"), atEnd("12")},
                     });
}

TEST(ScannerLayoutFormatterTest, MapsCyrillicInputWithThePrefix) {
    EXPECT_EQ(latinFromCyrillicLayout(QStringLiteral("Ж")), QStringLiteral(":"));  // shifted table first
    // No value means that nothing in the text needed mapping, which differs from a mapped text
    // that happens to look the same.
    EXPECT_EQ(latinFromCyrillicLayout(QStringLiteral("12")), std::nullopt);
    // Each Cyrillic letter becomes the Latin one on the same key, keeping its case, and digits and
    // hyphens pass through. A scanner acts as a keyboard, so its codes arrive like this when a
    // Russian layout is active.
    EXPECT_EQ(latinFromCyrillicLayout(QStringLiteral("ЕЧ-100")), QStringLiteral("TX-100"));
    EXPECT_EQ(latinFromCyrillicLayout(QStringLiteral("еч-100")), QStringLiteral("tx-100"));
    EXPECT_EQ(latinFromCyrillicLayout(QStringLiteral("Йцу")), QStringLiteral("Qwe"));
    EXPECT_EQ(latinFromCyrillicLayout(QStringLiteral("бю№\"")), QStringLiteral(",.#@"));
    EXPECT_EQ(latinFromCyrillicLayout(QStringLiteral("ёЁ")), QStringLiteral("`~"));

    const ScannerLayoutFormatter f(QStringLiteral("TX"));
    // The text is replaced only if the mapped form starts with the prefix. "ФИ-100" would map to
    // "AB-100", so it stays as typed, which leaves ordinary Cyrillic input alone. Mapping is one
    // character for one, so the caret at 3 stays at 3.
    runCases(f, {
                    {"cyrillic becomes latin", atEnd(""), at("ЕЧ-100", 3), at("TX-100", 3)},
                    {"latin left alone", atEnd(""), atEnd("TX-100"), atEnd("TX-100")},
                    {"lower-case latin left alone", atEnd(""), atEnd("tx-100"), atEnd("tx-100")},
                    {"digits only", atEnd(""), atEnd("100"), atEnd("100")},
                    {"shorter than the prefix", atEnd(""), atEnd("Е"), atEnd("Е")},
                    {"another prefix", atEnd(""), atEnd("ФИ-100"), atEnd("ФИ-100")},
                });
    // Without a prefix there is nothing to recognise a code by, so even text that could be mapped
    // is left as it is.
    const ScannerLayoutFormatter none(std::nullopt);
    runCases(none, {{"no prefix", atEnd(""), atEnd("ЕЧ-100"), atEnd("ЕЧ-100")}});
    const ScannerLayoutFormatter empty(QString{});
    runCases(empty, {{"empty prefix", atEnd(""), atEnd("ЕЧ-100"), atEnd("ЕЧ-100")}});
}

// Types the text into the widget key by key, as a keyboard (or a scanner) does.
void type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        // The key code is 0 because the line edit inserts the event's text. That way Cyrillic
        // letters can be sent whatever keyboard layout the machine uses.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so the formatted text can be read as soon as this function
        // returns.
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

TEST(FormattedLineEditTest, FieldsFormatWhatIsTyped) {
    // The field has no parent widget, so the test owns it and has to delete it.
    std::unique_ptr<FormattedLineEdit> sum(FormattedLineEdit::sumField(false));
    type(sum.get(), QStringLiteral("1234"));
    EXPECT_EQ(sum->text(), QStringLiteral("1 234"));
    // Position 5 is behind the 4 and counts the inserted space.
    EXPECT_EQ(sum->cursorPosition(), 5);
    type(sum.get(), QStringLiteral(".5"));
    EXPECT_EQ(sum->text(), QStringLiteral("1 234.5"));
    type(sum.get(), QStringLiteral(".a-"));  // second point, letter and minus all refused
    EXPECT_EQ(sum->text(), QStringLiteral("1 234.5"));
    EXPECT_EQ(sum->cursorPosition(), 7);
    sum->setCursorPosition(1);
    type(sum.get(), QStringLiteral("9"));
    EXPECT_EQ(sum->text(), QStringLiteral("19 234.5"));
    EXPECT_EQ(sum->cursorPosition(), 2);
    sum->selectAll();
    // Backspace produces no printable text, so it needs a real key code instead of the type()
    // helper.
    QTest::keyClick(sum.get(), Qt::Key_Backspace);
    EXPECT_EQ(sum->text(), QString());

    sum->setText(QStringLiteral("1234567"));  // a value set by the program is grouped too
    EXPECT_EQ(sum->text(), QStringLiteral("1 234 567"));
    sum->selectAll();
    // insert() replaces the selection, here the whole amount. The refusal has to bring back the
    // selected text too, not just drop the pasted part.
    sum->insert(QStringLiteral("1.2.3"));  // pasting a second point is refused as typing it is
    EXPECT_EQ(sum->text(), QStringLiteral("1 234 567"));

    std::unique_ptr<FormattedLineEdit> negative(FormattedLineEdit::sumField(true));
    type(negative.get(), QStringLiteral("-12345"));
    EXPECT_EQ(negative->text(), QStringLiteral("-12 345"));

    std::unique_ptr<FormattedLineEdit> count(FormattedLineEdit::positiveIntField());
    // Key by key: 0 is removed, a is dropped, the next 0 is removed again and 7 stays.
    type(count.get(), QStringLiteral("0a07"));
    EXPECT_EQ(count->text(), QStringLiteral("7"));
    // Zeros behind another digit are no longer leading, so 7 grows to 70 and then 700.
    type(count.get(), QStringLiteral("00"));
    EXPECT_EQ(count->text(), QStringLiteral("700"));

    std::unique_ptr<FormattedLineEdit> scanner(FormattedLineEdit::scannerField(QStringLiteral("tx")));
    // The first letter alone is shorter than the prefix and stays Cyrillic. With the second, the
    // mapped text "TX" matches "tx" regardless of case and replaces both letters; the rest then
    // follows Latin text and is left alone.
    type(scanner.get(), QStringLiteral("ЕЧ-100"));
    EXPECT_EQ(scanner->text(), QStringLiteral("TX-100"));
}

}  // namespace
}  // namespace tovix
