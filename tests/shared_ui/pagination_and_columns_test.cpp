/*
 * Checks pagination and table column logic as plain data, without building a widget. Small helpers
 * flatten each result into a short string, so a table row can state its whole expected outcome. In
 * the reordering cases, capital keys are shown columns and small ones are hidden.
 */
#include "core/shared_ui/pagination/pagination_items.h"
#include "core/shared_ui/table/table_column_option.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

// Items as text: pages by number, the current one in brackets, "…" for an ellipsis.
QString itemsText(int c, int n) {
    QStringList parts;
    for (const auto& item : buildPaginationItems(c, n)) {
        if (item.kind == PaginationItem::Kind::ellipsis) {
            parts << "…";
        } else {
            // The brackets follow the item's own selected flag, not a comparison with c, so a
            // current page beyond the last one shows up as no brackets at all.
            parts << (item.selected ? "[" + QString::number(item.page) + "]" : QString::number(item.page));
        }
    }
    return parts.join(' ');
}

TEST(PaginationItems, WhichItemsAreShown) {
    struct Case {
        int c, n;
        const char* expected;
    };
    // Up to 7 pages are listed in full. With 10 pages, page 4 still belongs to the opening run 1
    // to 5, pages 5 and 6 get an ellipsis on both sides, and page 7 joins the closing run 6 to 10.
    const Case cases[] = {
        {1, 0, ""},
        {1, 1, "[1]"},
        {3, 7, "1 2 [3] 4 5 6 7"},
        {1, 8, "[1] 2 3 4 5 … 8"},
        {5, 8, "1 … 4 [5] 6 7 8"},
        {4, 10, "1 2 3 [4] 5 … 10"},
        {5, 10, "1 … 4 [5] 6 … 10"},
        {6, 10, "1 … 5 [6] 7 … 10"},
        {7, 10, "1 … 6 [7] 8 9 10"},
        {10, 10, "1 … 6 7 8 9 [10]"},
        {15, 10, "1 … 6 7 8 9 10"},  // the host shrank the data: nothing selected
        {50, 100, "1 … 49 [50] 51 … 100"},
    };
    for (const auto& c : cases) EXPECT_EQ(itemsText(c.c, c.n), QString::fromUtf8(c.expected)) << c.c << "/" << c.n;
    // A part-filled page counts, so 23 rows at 10 a page need 3, while 20 rows need exactly 2 and
    // no rows give 0 pages.
    EXPECT_EQ(pageCountFor(23, 10), 3);
    EXPECT_EQ(pageCountFor(0, 10), 0);
    EXPECT_EQ(pageCountFor(20, 10), 2);
    EXPECT_EQ(paginationLimits(), (QList<int>{5, 10, 20, 30, 40, 50}));
}

struct Col {
    QString key;
    bool shown;
    bool operator==(const Col&) const = default;
};

QString keys(const QList<Col>& cols) {
    QString s;
    for (const auto& c : cols) s += c.key;
    return s;
}

// The target index counts shown columns with the moved one taken out. Moving A to 1 leaves x, B,
// C, where shown index 1 is C, so A lands before it: xBAC. Index 2 or more means the end, and a
// negative index acts as 0.
TEST(MoveVisibleOption, OnlyShownColumnsCount) {
    const QList<Col> cols{{"A", true}, {"x", false}, {"B", true}, {"C", true}};
    struct Case {
        const char* label;
        QString moved;
        int to;
        const char* expected;
    };
    const Case cases[] = {
        {"to shown index 1", "A", 1, "xBAC"},
        {"past the end", "A", 5, "xBCA"},
        {"to the end exactly", "A", 2, "xBCA"},
        {"negative goes first", "C", -3, "CAxB"},
        {"to the front", "B", 0, "BAxC"},
        {"hidden option is not moved", "x", 0, "AxBC"},
        {"no match", "Q", 0, "AxBC"},
    };
    for (const auto& c : cases) {
        const auto out = moveVisibleOption<Col>(
            cols, [&](const Col& o) { return o.key == c.moved; }, [](const Col& o) { return o.shown; }, c.to);
        EXPECT_EQ(keys(out), c.expected) << c.label;
    }
    // A single shown option ends at the end of the list wherever it goes.
    const QList<Col> single{{"A", true}, {"x", false}, {"y", false}};
    const auto out = moveVisibleOption<Col>(
        single, [](const Col& o) { return o.key == "A"; }, [](const Col& o) { return o.shown; }, 0);
    EXPECT_EQ(keys(out), "xyA");
    EXPECT_EQ(keys(cols), "AxBC");  // the given list is untouched
}

// Price starts unselected, so one toggle is enough to switch selectAll() either way.
QList<TableColumnOption> threeColumns() {
    return {{"name", "Name", true}, {"sku", "SKU", true}, {"price", "Price", false}};
}

TEST(TableColumnsEditor, ChangesSelectAllAndMoves) {
    TableColumnsEditor e(threeColumns());
    EXPECT_FALSE(e.isChanged());
    EXPECT_FALSE(e.selectAll());

    e.move(0, 1);  // name after sku
    EXPECT_TRUE(e.isChanged());
    EXPECT_EQ(e.columns()[0].key, "sku");
    // isChanged() reflects the difference from the starting columns, not whether a call was made,
    // so undoing the move clears it.
    e.move(1, 0);  // and back
    EXPECT_FALSE(e.isChanged());

    e.select(e.columns()[2], true);
    EXPECT_TRUE(e.selectAll());
    e.select(e.columns()[2], false);
    EXPECT_FALSE(e.selectAll());
    EXPECT_FALSE(e.isChanged());  // toggled back

    // This call sets every column, whereas selectAll() only reports; it has to stay false until
    // the third column is selected again.
    e.selectAllColumns(false);
    for (const auto& c : e.columns()) EXPECT_FALSE(c.isSelected);
    e.select(e.columns()[0], true);
    e.select(e.columns()[1], true);
    EXPECT_FALSE(e.selectAll());
    e.select(e.columns()[2], true);
    EXPECT_TRUE(e.selectAll());

    // With true as second argument the editor reports a change from the start, though its columns
    // are untouched.
    TableColumnsEditor other(threeColumns(), true);
    EXPECT_TRUE(other.isChanged());
    EXPECT_EQ(threeColumns()[0].toString(), "TableColumnOption(key: name, title: Name, isSelected: true)");
}

}  // namespace
}  // namespace tovix
