/*
 * Checks the two helpers behind search highlighting: one lists where a query occurs in a text as
 * start and length pairs, the other counts the lines a text takes at a given width, up to a limit.
 */
#include "features/grocery_sale/presentation/page/grocery_search_highlight.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace tovix::grocery {
namespace {

using Matches = QList<std::pair<qsizetype, qsizetype>>;

// Offsets count from zero and a match resumes after the previous one ends, so "aaaa" gives 0 and 2
// but not 1. An empty query matches nothing.
TEST(GrocerySearchHighlight, EveryOccurrenceWhateverItsCase) {
    struct Case {
        const char* text;
        const char* query;
        Matches expected;
    };
    const Case cases[] = {
        {"Anna Bannaeva", "an", {{0, 2}, {6, 2}}},
        {"ANNA", "an", {{0, 2}}},
        {"aaaa", "aa", {{0, 2}, {2, 2}}},  // not overlapping
        {"+998 90 112", "90", {{5, 2}}},
        {"Ivan", "", {}},
        {"Ivan", "ivan petrov", {}},
        {"", "a", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.query);
        EXPECT_EQ(searchMatches(QString::fromUtf8(c.text), QString::fromUtf8(c.query)), c.expected);
    }
}

TEST(GrocerySearchHighlight, ALongTextTakesAtMostItsLines) {
    QFont font;
    font.setPixelSize(15);
    const QString word = QStringLiteral("Abdurakhmonova");
    // Wide enough for one word but not two, so each further word wraps; eight words would need
    // eight lines and are held at three.
    const int width = QFontMetrics(font).horizontalAdvance(word) + 4;
    EXPECT_EQ(highlightedLineCount(font, QString(), width, 3), 0) << "no phone, no line";
    EXPECT_EQ(highlightedLineCount(font, word, width, 3), 1);
    EXPECT_EQ(highlightedLineCount(font, word + QLatin1Char(' ') + word, width, 3), 2);
    EXPECT_EQ(highlightedLineCount(font, QStringList(8, word).join(QLatin1Char(' ')), width, 3), 3);
}

}  // namespace
}  // namespace tovix::grocery
