// The grocery fields' thousands formatter: the text it keeps after an edit and where the caret
// goes, written "12 3|45" with "|" for the caret (at the end when not marked).

#include "features/grocery_sale/domain/thousands_formatter.h"

#include <gtest/gtest.h>

namespace tovix::grocery {
namespace {

// Splits a drawn value into text and caret: "1 2|45" gives the text "1 245" with the caret at 3.
// Only the first bar is taken out, so a drawing may hold one at most.
TextEditingValue marked(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('|'));
    if (at < 0) return TextEditingValue::withCaret(text, int(text.size()));
    // The index counts the characters before the bar, so it is also the caret's offset once the
    // bar is gone.
    QString plain = text;
    plain.remove(at, 1);
    return TextEditingValue::withCaret(plain, int(at));
}

// The reverse of marked(), except that the bar is written even at the end of the text, so an
// expected text without a bar would not match.
QString shown(const TextEditingValue& v) {
    QString out = v.text;
    out.insert(v.caret(), QLatin1Char('|'));
    return out;
}

TEST(ThousandsFormatterTest, TheCaretStaysAtItsDigitWhileTheGroupsChange) {
    struct Case {
        const char* what;
        const char* before;
        const char* after;  // the edit as the field made it
        const char* kept;
        bool decimals = true;
        bool negative = true;
    };
    // The Backspace and Delete rows hand over the same edited text, "12|345", and differ only in
    // the caret before the edit: 3 against 2. The digits alone cannot tell the two keys apart, so
    // the old caret decides which digit goes: the 2, leaving "1| 345", or the 3, leaving "1 2|45".
    const Case cases[] = {
        {"a digit at the end opens a group", "1 234", "1 2345|", "12 345|"},
        {"a digit inside", "12 345", "129| 345", "129| 345"},
        {"a digit before all", "234", "5|234", "5| 234"},
        {"a digit removed closes a group", "1| 234", "| 234", "|234"},
        {"a digit removed inside", "12 34|5", "12 3|5", "1 23|5"},
        {"Backspace after a space takes the digit before it", "12 |345", "12|345", "1| 345"},
        {"Delete before a space takes the digit after it", "12| 345", "12|345", "1 2|45"},
        {"a leading zero goes", "0", "05|", "5|"},
        {"digits typed in the whole part before the point", "1 234.5", "1 28|34.5", "12 8|34.5"},
        {"a point", "1 234", "1 234.|", "1 234.|"},
        {"a fraction digit", "1 234.5", "1 234.56|", "1 234.56|"},
        {"a comma keys the point", "12", "12,|", "12.|"},
        {"a comma after the point is dropped", "12.5", "12.5,|", "12.5|"},
        {"a point and a comma together go", "12", "12.,|", "12|"},
        {"a second point drops what follows it", "1.2", "1.2.3|", "1.2|"},
        {"a lone point stays for the field to make it 0.", "", ".|", ".|"},
        {"letters go", "12", "12a|", "12|"},
        {"no decimals: the point goes", "", "1.5|", "15|", false},
        {"no decimals: a digit inside", "1 234", "1 25|34", "12 5|34", false},
        {"no negatives: the sign goes, the caret one place left", "", "-12|", "12|", true, false},
        {"negatives: the digits are grouped after the sign", "", "-1234|", "-1 234|"},
        {"negatives: a lone sign is kept as typed", "", "-|", "-|"},
    };
    for (const Case& c : cases) {
        const ThousandsFormatter formatter(c.decimals, c.negative);
        const auto result = formatter.formatEditUpdate(marked(QString::fromUtf8(c.before)), marked(QString::fromUtf8(c.after)));
        // Text and caret are compared as one string. The next check is still needed, because the
        // drawing cannot show a selected range.
        EXPECT_EQ(shown(result), QString::fromUtf8(c.kept)) << c.what;
        EXPECT_EQ(result.selectionBase, result.selectionExtent) << c.what;
    }
}

}  // namespace
}  // namespace tovix::grocery
