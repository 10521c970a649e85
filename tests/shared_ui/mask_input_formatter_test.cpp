/*
 * Feeds pairs of field values, before and after an edit, to a phone mask formatter and compares
 * the text, caret and raw digits that come back. The formatter keeps the entered digits between
 * calls, so a test that starts from a filled field first primes a formatter with that text, and
 * the digit-by-digit test passes each result on as the next old value. Carets and selections are
 * offsets into the displayed text, literals included.
 */
#include "core/shared_ui/phone/mask_input_formatter.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

const QString kMask = QStringLiteral("(##) ### ## ##");
const QString kFull = QStringLiteral("(12) 345 67 89");

MaskTextInputFormatter::Filter digits() {
    MaskTextInputFormatter::Filter f;
    f.insert(QLatin1Char('#'), QRegularExpression(QStringLiteral("[0-9]")));
    return f;
}

TextEditingValue val(const QString& text, int base, int extent) { return TextEditingValue{text, base, extent}; }

// A formatter whose entered digits are those of `shown` (the field already shows it).
MaskTextInputFormatter primed(const QString& shown) {
    MaskTextInputFormatter f(digits(), kMask);
    QString d;
    for (QChar c : shown) {
        if (c.isDigit()) d += c;
    }
    if (!d.isEmpty()) {
        // The digits go in as one paste with the caret behind them, so `shown` must be exactly
        // what the mask makes of its own digits: "(12) 3" gives 123 and comes back as "(12) 3".
        const auto v = f.formatEditUpdate(val("", 0, 0), val(d, int(d.size()), int(d.size())));
        EXPECT_EQ(v.text, shown) << "priming";
    }
    return f;
}

TEST(MaskInputFormatter, EditsUnderThePhoneMask) {
    struct Case {
        const char* label;
        QString before;
        int oldBase, oldExtent;
        QString after;  // the field's text right after the edit
        int newBase, newExtent;
        QString shown;
        int caret;
    };
    // In the selected-group row, 5 to 8 covers 345; the 4 replaces it, the digits 1246789 are laid
    // out again and the caret stays behind the 4, at 6. In the insert row ten digits meet nine
    // placeholders, so the final 9 falls off.
    const Case cases[] = {
        {"type 1", "", 0, 0, "1", 1, 1, "(1", 2},
        {"type 2", "(1", 2, 2, "(12", 3, 3, "(12) ", 5},
        {"a letter is dropped", "(1", 2, 2, "(1a", 3, 3, "(1", 2},
        {"backspace at the end", kFull, 14, 14, "(12) 345 67 8", 13, 13, "(12) 345 67 8", 13},
        {"backspace drops trailing literals", "(12) 345 67 8", 13, 13, "(12) 345 67 ", 12, 12, "(12) 345 67", 11},
        {"backspace over the space", "(12) ", 5, 5, "(12)", 4, 4, "(12", 3},
        {"backspace of the only digit", "(1", 2, 2, "(", 1, 1, "", 0},
        {"backspace of a literal space", kFull, 5, 5, "(12)345 67 89", 4, 4, kFull, 5},
        {"insert pushes the last digit out", kFull, 6, 6, "(12) 3545 67 89", 7, 7, "(12) 354 56 78", 7},
        {"typing over a selected group", kFull, 5, 8, "(12) 4 67 89", 6, 6, "(12) 467 89 ", 6},
        {"deleting a selected group", kFull, 5, 8, "(12)  67 89", 5, 5, "(12) 678 9", 3},
        {"forward delete keeps the digits", kFull, 5, 5, "(12) 45 67 89", 5, 5, kFull, 3},
        {"deleting a selected first digit", "(12) 3", 1, 2, "(2) 3", 1, 1, "(23", 3},
    };
    for (const auto& c : cases) {
        // A new formatter for each row keeps the digits of one case out of the next.
        auto f = primed(c.before);
        const auto out = f.formatEditUpdate(val(c.before, c.oldBase, c.oldExtent), val(c.after, c.newBase, c.newExtent));
        EXPECT_EQ(out.text, c.shown) << c.label;
        EXPECT_EQ(out.caret(), c.caret) << c.label;
        EXPECT_EQ(out.selectionBase, out.selectionExtent) << c.label;
        EXPECT_EQ(f.maskedText(), c.shown) << c.label;
    }
}

TEST(MaskInputFormatter, TypingAndPastingIntoAnEmptyField) {
    {
        MaskTextInputFormatter f(digits(), kMask);
        TextEditingValue v = val("", 0, 0);
        for (char d = '1'; d <= '9'; ++d) {
            QString t = v.text;
            // Typing at the returned caret matters: after 12 the text is "(12) " with the caret at
            // 5, so the 3 lands behind the literals.
            t.insert(v.caret(), QLatin1Char(d));
            v = f.formatEditUpdate(v, val(t, v.caret() + 1, v.caret() + 1));
        }
        EXPECT_EQ(v.text, kFull);
        EXPECT_EQ(v.caret(), 14);
        EXPECT_EQ(f.getUnmaskedText(), "123456789");
    }
    struct Paste {
        const char* label;
        QString pasted;
        QString shown;
    };
    // Surplus digits are cut from the end and a dial code counts as ordinary digits: +998123456789
    // keeps 998123456.
    const Paste pastes[] = {
        {"digits", "123456789", kFull},
        {"the full text", kFull, kFull},
        {"eleven digits", "12345678901", kFull},
        {"with the dial code", "+998123456789", "(99) 812 34 56"},
    };
    for (const auto& p : pastes) {
        MaskTextInputFormatter f(digits(), kMask);
        const int n = int(p.pasted.size());
        const auto out = f.formatEditUpdate(val("", 0, 0), val(p.pasted, n, n));
        EXPECT_EQ(out.text, p.shown) << p.label;
        EXPECT_EQ(out.caret(), 14) << p.label;
        EXPECT_LE(f.getUnmaskedText().size(), 9) << p.label;
    }
}

TEST(MaskInputFormatter, MasklessAndLiteralLeads) {
    MaskTextInputFormatter none(digits(), QString());
    const auto passed = none.formatEditUpdate(val("", 0, 0), val("ab1", 3, 3));
    EXPECT_EQ(passed, val("ab1", 3, 3));
    EXPECT_EQ(none.getUnmaskedText(), "ab1");

    // The mask's own 2 is a literal even though it is a digit, so a typed 5 goes to the first
    // placeholder behind it.
    MaskTextInputFormatter lead(digits(), QStringLiteral("2####"));
    EXPECT_EQ(lead.formatEditUpdate(val("", 0, 0), val("5", 1, 1)).text, "25");

    MaskTextInputFormatter fresh(digits(), kMask);
    // An untouched formatter already shows the leading literal, whereas deleting the only digit
    // above leaves an empty text.
    EXPECT_EQ(fresh.maskedText(), "(");
    EXPECT_EQ(fresh.getUnmaskedText(), "");
    EXPECT_EQ(fresh.placeholderCount(), 9);
}

TEST(MaskInputFormatter, UpdateMaskReentersWhatWasTyped) {
    auto f = primed(kFull);
    const auto v = f.updateMask(digits(), QStringLiteral("### ######"));
    EXPECT_EQ(v.text, "123 456789");
    EXPECT_EQ(f.getUnmaskedText(), "123456789");
    f.clear();
    EXPECT_EQ(f.getUnmaskedText(), "");
    EXPECT_EQ(f.maskedText(), "");
}

}  // namespace
}  // namespace tovix
