/*
 * The tests cover the path of an on-screen key into a text field. A key is first turned into an
 * edit, a new text with its caret, or into nothing when it must be ignored. The edit is then
 * written to the field through its formatters, or through the grouping of amounts when there are
 * none. The text and caret that come out are the input for the next key, so both have to be right
 * at each step.
 */
#include "core/shared_ui/keyboard/screen_key_input.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

TEST(ScreenKeyInput, KeysEditAtTheInsertionPoint) {
    struct Case {
        const char* label;
        QString text;
        int base, extent;
        QString key;
        std::optional<ScreenKeyEdit> expected;
    };
    // Only the base of a selection counts: a key goes in there and the selected text stays. A base
    // below zero or past the end means the end. Delete takes a group space together with the digit
    // before it; in "1 234" at 2 both go and "234" is left. Taking the space alone would change
    // nothing, as grouping would put it back.
    const Case cases[] = {
        {"digit into empty", "", 0, 0, "5", ScreenKeyEdit{"5", 1}},
        {"delete takes the group space and the digit before it", "1 234", 2, 2, "delete", ScreenKeyEdit{"234", 0}},
        {"delete of a plain digit", "1234", 4, 4, "delete", ScreenKeyEdit{"123", 3}},
        {"delete after a lone leading space", " 5", 1, 1, "delete", ScreenKeyEdit{"5", 0}},
        {"second point ignored", "12.5", 4, 4, ".", std::nullopt},
        {"digit after decimals", "12.5", 4, 4, "7", ScreenKeyEdit{"12.57", 5}},
        {"selection is not replaced", "123", 0, 3, "9", ScreenKeyEdit{"9123", 1}},
        {"reversed selection inserts at the base", "123", 3, 0, "9", ScreenKeyEdit{"1239", 4}},
        {"no valid selection appends", "12", -1, -1, "3", ScreenKeyEdit{"123", 3}},
        {"a base beyond the text appends", "12", 9, 9, "3", ScreenKeyEdit{"123", 3}},
        {"delete at the start", "12", 0, 0, "delete", std::nullopt},
        {"delete in empty", "", 0, 0, "delete", std::nullopt},
        {"point in the middle", "125", 2, 2, ".", ScreenKeyEdit{"12.5", 3}},
        {"unknown key", "12", 2, 2, "a", std::nullopt},
        {"two-character key", "12", 2, 2, "12", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyScreenKey(c.text, c.base, c.extent, c.key), c.expected) << c.label;
    }
}

TEST(ScreenKeyInput, FieldWithoutFormattersKeepsThePointAndDecimalsWhileTyping) {
    struct Case {
        QString text;
        int cursor;
        QString shown;
        int caret;
    };
    // The caret moves with the spaces set before it: "1234.5" at 6 gains one space and gives 7,
    // while "1 2345" at 6 loses one and gains one and stays at 6. Dropped zeros pull it back, so
    // "007" at 3 ends at 1.
    const Case cases[] = {
        {"12.", 3, "12.", 3},
        {"12.5", 4, "12.5", 4},
        {"12.50", 5, "12.50", 5},
        {"1234.5", 6, "1 234.5", 7},
        {"1234", 4, "1 234", 5},  // the caret stays after the typed digit
        {"12345", 5, "12 345", 6},
        {"1 2345", 6, "12 345", 6},
        {"1234", 1, "1 234", 1},  // in front of the group
        {".", 1, "0.", 2},
        {"007", 3, "7", 1},
        {"1.2345", 6, "1.234", 5},  // three decimals at most
        {"", 0, "", 0},
    };
    for (const auto& c : cases) {
        const auto v = formatTypedAmount(c.text, c.cursor);
        EXPECT_EQ(v.text, c.shown) << c.text.toStdString();
        EXPECT_EQ(v.caret(), c.caret) << c.text.toStdString();
    }
}

TEST(ScreenKeyInput, TypingAnAmountKeyByKey) {
    // "1", "2", ".", "5" gives 12.5; digits typed at the end keep landing at the end.
    auto type = [](const QStringList& keys) {
        TextEditingValue v;
        for (const auto& k : keys) {
            auto e = applyScreenKey(v.text, v.selectionBase, v.selectionExtent, k);
            // An ignored key leaves the value as it was. A caret that failed to follow the
            // grouping would show here: after "1 234" it must be 5, since at 4 the next digit
            // would land before the 4.
            if (e) v = writeScreenKeyEdit({}, v, *e);
        }
        return v;
    };
    EXPECT_EQ(type({"1", "2", ".", "5"}).text, "12.5");
    EXPECT_EQ(type({"1", "2", "3", "4", "5", "6"}).text, "123 456");
    EXPECT_EQ(type({"1", "2", "3", "4", "delete"}).text, "123");
    // The point can be deleted while it is the last character, and the next digit then joins the
    // whole part.
    EXPECT_EQ(type({"1", "2", ".", "delete", "5"}).text, "125");
}

TEST(ScreenKeyInput, FormattersRunInOrderWithTheValueBeforeTheKey) {
    // Writes down the old and new text of each call and adds its own letter, so the result tells
    // the order of the formatters. The list is mutable because the method is const.
    struct Recorder : TextInputFormatter {
        mutable QStringList seen;
        QString suffix;
        explicit Recorder(QString s) : suffix(std::move(s)) {}
        TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const override {
            seen << oldValue.text + "|" + newValue.text;
            return TextEditingValue::withCaret(newValue.text + suffix, newValue.caret());
        }
    };
    auto a = std::make_shared<Recorder>("a");
    auto b = std::make_shared<Recorder>("b");
    const auto out = writeScreenKeyEdit({a, b}, TextEditingValue::withCaret("1", 1), ScreenKeyEdit{"12", 2});
    // With formatters given the amount grouping is not applied on top.
    EXPECT_EQ(out.text, "12ab");
    EXPECT_EQ(a->seen, QStringList{"1|12"});
    // The second formatter gets the first one's output as the new text, but still the value from
    // before the key as the old one.
    EXPECT_EQ(b->seen, QStringList{"1|12a"});
}

}  // namespace
}  // namespace tovix
