// The product form's rules without widgets: the price coupling, the classifier draft, the
// category visibility, the link highlighting, the photo reorder indexes, the stocks a create
// sends, and the description's HTML reader and writer.

#include "core/utils/extensions/format_number.h"
#include "core/database_veviza/daos/veviza_product_dao.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/create_product/domain/rules/product_form_rules.h"
#include "features/create_product/presentation/widgets/description_html_converter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace tovix::create_product;

// The coupling takes cost as supply times rate. Markup from retail is (retail - cost) / cost *
// 100, and retail from markup is cost * (1 + markup / 100), so the first and last cases are one
// price read in both directions: 125 000 at 20 % is 150 000.
TEST(ProductFormRules, PriceCouplingBothWays) {
    // `other` changes meaning with `fromRetail`: it is the retail price when true and the markup
    // percentage when false.
    struct Case {
        double supply, other, rate;
        bool fromRetail;
        QString shown;
    };
    // A zero cost, whether from the supply or the rate, has no markup to compute and gives 0
    // instead of a division by zero. Negative zero is included because it must not show as "-0". A
    // markup of -100 % takes the whole price away and gives 0.
    const Case cases[] = {
        {10, 150000, 12500, true, QStringLiteral("20")},  // cost 125 000
        {3, 4, 1, true, QStringLiteral("33.333")},
        {0, 100, 1, true, QStringLiteral("0")},    // zero supply
        {100, 100, 0, true, QStringLiteral("0")},  // zero rate
        {-0.0, 5, 1, true, QStringLiteral("0")},
        {1, 1234567.891, 1, true, QStringLiteral("123 456 689.1")},
        {10, 50, 1, true, QStringLiteral("400")},
        {100, 25, 1, false, QStringLiteral("125")},
        {100, -100, 1, false, QStringLiteral("0")},
        {10, 20, 1, false, QStringLiteral("12")},
        {10, 20, 12500, false, QStringLiteral("150 000")},
    };
    for (const auto& c : cases) {
        const double v = c.fromRetail ? markupFromRetail(c.supply, c.other, c.rate) : retailFromMarkup(c.supply, c.other, c.rate);
        // The check compares the formatted text, so 33.3333... passes as "33.333" and thousands
        // are grouped by spaces. The streamed inputs identify the failing row.
        EXPECT_EQ(formatNumber(v), c.shown) << c.supply << " " << c.other << " " << c.rate;
    }
    // The parser accepts the group spaces the formatter writes, so a shown value can be read back.
    // Text that is no number, or no text, counts as 0 and so meets the zero cases above.
    EXPECT_EQ(couplingValue(QStringLiteral("1 234.5")), 1234.5);
    EXPECT_EQ(couplingValue(QStringLiteral("abc")), 0);
    EXPECT_EQ(couplingValue(QString()), 0);
}

TEST(ProductFormRules, ClassifierDraftMatchesBrandsAndKeepsCodesAsTheyAre) {
    // Both names become "nestle" once trimmed and compared without case, so list order alone
    // decides between b1 and b2.
    const QList<Option> brands{{QStringLiteral("b1"), QStringLiteral("Nestle"), std::nullopt},
                               {QStringLiteral("b2"), QStringLiteral(" nestle "), std::nullopt}};
    Gs1LookupEntity e;
    e.name = QStringLiteral("Milk");
    e.brandName = QStringLiteral("  NESTLE ");
    e.categoryName = QStringLiteral(" Dairy ");
    // The spaces around this code must survive into the draft, while the brand and category names
    // are trimmed.
    e.ikpu = QStringLiteral(" 0101 ");
    e.packageCode = QStringLiteral("77");
    const auto draft = buildGs1ProductDraft(brands, e);
    EXPECT_EQ(draft.name, QStringLiteral("Milk"));
    EXPECT_EQ(draft.sku, QString());
    // The brand is optional, so this stops the test before the next line dereferences an absent
    // one.
    ASSERT_TRUE(draft.brand);
    EXPECT_EQ(draft.brand->key, QStringLiteral("b1"));  // the first in list order
    ASSERT_EQ(draft.categories.size(), 1);
    // The classifier gives a category name without an id, so the trimmed name serves as both key
    // and name. matchDraftCategories can later swap such a key for a real category id.
    EXPECT_EQ(draft.categories[0].key, QStringLiteral("Dairy"));
    EXPECT_EQ(draft.categories[0].name, QStringLiteral("Dairy"));
    EXPECT_EQ(draft.ikpu, QStringLiteral(" 0101 "));
    EXPECT_EQ(draft.packageCode, QStringLiteral("77"));
    EXPECT_TRUE(draft.shopStocks.isEmpty());

    // A brand missing from the list is still offered, with its trimmed name as key and name. A
    // category name of spaces alone gives no category, and an entity without a brand gives no
    // brand.
    Gs1LookupEntity unknown;
    unknown.brandName = QStringLiteral(" Acme ");
    unknown.categoryName = QStringLiteral("   ");
    const auto other = buildGs1ProductDraft(brands, unknown);
    EXPECT_EQ(other.name, QString());
    ASSERT_TRUE(other.brand);
    EXPECT_EQ(other.brand->key, QStringLiteral("Acme"));
    EXPECT_EQ(other.brand->name, QStringLiteral("Acme"));
    EXPECT_TRUE(other.categories.isEmpty());
    EXPECT_FALSE(buildGs1ProductDraft(brands, Gs1LookupEntity{}).brand);

    // Empty texts in the row must come out as absent values, not as empty strings, while filled
    // ones pass through unchanged.
    VevizaProductRow row{QStringLiteral("478"), QString(), QStringLiteral("01"), QString(), QStringLiteral("B"), QString()};
    const auto looked = gs1LookupOf(row);
    EXPECT_FALSE(looked.name);
    EXPECT_FALSE(looked.sku);
    EXPECT_EQ(looked.ikpu, QStringLiteral("01"));
    EXPECT_FALSE(looked.packageCode);
    EXPECT_EQ(looked.brandName, QStringLiteral("B"));
}

// A null parent makes a root with no parent id, which differs from a parent id that the list does
// not hold.
CategoryNodeEntity node(const char* id, const char* name, const char* parent = nullptr, qint64 level = 0) {
    return CategoryNodeEntity{QString::fromLatin1(id), QString::fromUtf8(name),
                              parent ? std::optional<QString>(QString::fromLatin1(parent)) : std::nullopt, level};
}

// The list order is kept, so comparisons on the result check the order of the categories as well
// as their presence.
QStringList idsOf(const QList<CategoryNodeEntity>& list) {
    QStringList out;
    for (const auto& c : list) out << c.id;
    return out;
}

// Without a query, a category is shown when each ancestor found in the list is expanded. With a
// query, the name alone decides.
TEST(ProductFormRules, VisibleCategoriesFollowQueryExpansionAndStopAtCycles) {
    // The list holds the awkward shapes on purpose: "orphan" names a parent that is absent and is
    // shown like a root, "a" and "b" are each other's parent, and "c" hangs below that loop.
    const QList<CategoryNodeEntity> tree{node("food", "Food"), node("milk", "Milk", "food", 1), node("kefir", "Kefir Extra", "milk", 2),
                                         node("orphan", "Orphan", "gone", 3), node("a", "Loop A", "b", 1), node("b", "Loop B", "a", 1),
                                         node("c", "Below loop", "a", 2)};
    struct Case {
        QSet<QString> expanded;
        QString query;
        QStringList visible;
    };
    // In the last row "b" alone is expanded. From "a" the walk passes the expanded "b", returns to
    // "a" and stops, so "a" is shown; "b" and "c" both meet the collapsed "a" first and stay
    // hidden.
    const Case cases[] = {
        {{}, {}, {"food", "orphan"}},
        {{"food"}, {}, {"food", "milk", "orphan"}},
        {{"food", "milk"}, {}, {"food", "milk", "kefir", "orphan"}},
        {{"milk"}, {}, {"food", "orphan"}},        // a collapsed grandparent hides the grandchild
        {{}, QStringLiteral("EXTRA"), {"kefir"}},  // the query ignores depth and expansion
        {{}, QStringLiteral("zzz"), {}},
        // a cycle stops at the first repeat: shown unless a collapsed ancestor came first
        {{"a", "b"}, {}, {"food", "orphan", "a", "b", "c"}},
        {{"b"}, {}, {"food", "orphan", "a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(filterVisibleCategories(tree, c.expanded, c.query)), c.visible) << c.query.toStdString();

    QSet<QString> expanded;
    // Ancestors are added but not the ids asked for: "kefir" adds milk and food, and "c" adds a
    // and b before the loop repeats. An unknown id adds nothing.
    expandAncestors(tree, {QStringLiteral("kefir"), QStringLiteral("c"), QStringLiteral("missing")}, expanded);
    EXPECT_EQ(expanded, (QSet<QString>{QStringLiteral("milk"), QStringLiteral("food"), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(ProductFormRules, DraftCategoriesMatchByNameOrStayFirst) {
    const QList<CategoryNodeEntity> tree{node("c1", "Dairy"), node("c2", "Bread")};
    // The three options cover the three outcomes: a name that matches c1 after trimming and
    // ignoring case, a name the tree lacks, and a key that is already a tree id.
    const QList<Option> draft{{QStringLiteral(" dairy"), QStringLiteral(" DAIRY "), std::nullopt},
                              {QStringLiteral("Sweets"), QStringLiteral("Sweets"), std::nullopt},
                              {QStringLiteral("c2"), QStringLiteral("Bread"), std::nullopt}};
    // The matched key " dairy" leaves the selection and its tree id c1 is appended, so the order
    // becomes Sweets, c2, c1. The key c2 needs no replacement and is therefore not reported as
    // matched.
    const auto match = matchDraftCategories(draft, tree, {QStringLiteral(" dairy"), QStringLiteral("Sweets"), QStringLiteral("c2")});
    EXPECT_EQ(match.selected, (QList<QString>{QStringLiteral("Sweets"), QStringLiteral("c2"), QStringLiteral("c1")}));
    EXPECT_EQ(match.matchedKeys, QSet<QString>{QStringLiteral(" dairy")});
    // Sweets goes in front because the tree has no such category. The matched option and c2 add no
    // second entry.
    EXPECT_EQ(idsOf(categoryTreeWithDraft(tree, draft, match.matchedKeys)), (QStringList{"Sweets", "c1", "c2"}));
    EXPECT_EQ(idsOf(categoryTreeWithDraft(tree, {}, {})), (QStringList{"c1", "c2"}));
}

TEST(ProductFormRules, HighlightTakesTheLongestWordInTheTextsOwnCase) {
    using H = HighlightSpan;
    struct Case {
        QString text, query;
        QList<HighlightSpan> spans;
    };
    // An empty query or text still gives one plain span, not an empty list. Query words match in
    // any order and extra spaces are ignored. For "tea teapot" the longer word must win, or
    // "Teapot" would split into "Tea" and "pot".
    const Case cases[] = {
        {QStringLiteral("Green Tea"), QString(), {H{QStringLiteral("Green Tea"), false}}},
        {QString(), QStringLiteral("tea"), {H{QString(), false}}},
        {QStringLiteral("Green Tea"), QStringLiteral("  tea   green "), {H{QStringLiteral("Green"), true}, H{QStringLiteral(" "), false}, H{QStringLiteral("Tea"), true}}},
        {QStringLiteral("Teapot"), QStringLiteral("tea teapot"), {H{QStringLiteral("Teapot"), true}}},
        {QStringLiteral("ab"), QStringLiteral("abc"), {H{QStringLiteral("ab"), false}}},
        {QStringLiteral("TEA-1 / 478"), QStringLiteral("47"), {H{QStringLiteral("TEA-1 / "), false}, H{QStringLiteral("47"), true}, H{QStringLiteral("8"), false}}},
    };
    for (const auto& c : cases) EXPECT_EQ(highlightSpans(c.text, c.query), c.spans) << c.text.toStdString() << " / " << c.query.toStdString();
}

TEST(ProductFormRules, PhotoReorderIndexesAndTheStocksACreateSends) {
    // A move down returns the target plus one, a position counted while the photo is still in its
    // old place. A move up, or none, returns the target as it is.
    EXPECT_EQ(photoReorderIndexes(0, 2), (std::pair<qint64, qint64>{0, 3}));  // first of three to the end
    EXPECT_EQ(photoReorderIndexes(2, 0), (std::pair<qint64, qint64>{2, 0}));
    EXPECT_EQ(photoReorderIndexes(1, 1), (std::pair<qint64, qint64>{1, 1}));

    // The rows cover a grouped number, a shop left blank, a zero quantity with a minimum of 5, and
    // a minimum that does not parse and so counts as 0.
    const QList<ShopStockInput> inputs{{QStringLiteral("s1"), QStringLiteral("1 200"), QString()},
                                       {QStringLiteral("s2"), QString(), QString()},
                                       {QStringLiteral("s3"), QStringLiteral("0"), QStringLiteral("5")},
                                       {QStringLiteral("s4"), QStringLiteral("3"), QStringLiteral("x")}};
    // Without a shop id the filled rows of all shops are collected. The blank s2 is dropped, and
    // s3, which has no quantity, comes after s4 although it was typed earlier.
    const auto all = collectShopStocks(inputs, std::nullopt);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0], (ShopStockEntity{QStringLiteral("s1"), 1200.0, 0.0}));
    EXPECT_EQ(all[1], (ShopStockEntity{QStringLiteral("s4"), 3.0, 0.0}));
    EXPECT_EQ(all[2], (ShopStockEntity{QStringLiteral("s3"), 0.0, 5.0}));
    // A shop id limits the result to that shop, and a blank row gives an empty list rather than a
    // zero stock.
    EXPECT_EQ(collectShopStocks(inputs, QStringLiteral("s3")), (QList<ShopStockEntity>{{QStringLiteral("s3"), 0.0, 5.0}}));
    EXPECT_TRUE(collectShopStocks(inputs, QStringLiteral("s2")).isEmpty());
    // The result is the zero-based position of the first true flag, or no value when none is set.
    EXPECT_EQ(firstErrorSection(false, true, true), 1);
    EXPECT_EQ(firstErrorSection(false, false, false), std::nullopt);
}

TEST(DescriptionHtml, TheSubsetRoundTripsAsTheToolbarWritesIt) {
    // Each text must come back character for character, which fixes the writer's choices: strong
    // outside em, quotes escaped even in plain text, alignment as a class, and adjacent lists of
    // different kinds kept apart.
    const QString cases[] = {
        QStringLiteral("<p>Plain</p>"),
        QStringLiteral("<p>One<br>Two</p>"),
        QStringLiteral("<p><strong>Bold</strong> <em>it</em> <u>under</u></p>"),
        QStringLiteral("<h1>Title</h1><h2>Sub</h2><h3>Small</h3><p>Text</p>"),
        QStringLiteral("<p class=\"ql-align-center\">Mid</p><p class=\"ql-align-right\">Right</p><p class=\"ql-align-justify\">J</p>"),
        QStringLiteral("<ul><li>a</li><li>b</li></ul><ol><li>one</li></ol>"),
        QStringLiteral("<p>1 &lt; 2 &amp; &quot;q&quot;</p>"),
        QStringLiteral("<p><strong><em>both</em></strong></p>"),
    };
    for (const auto& html : cases) {
        // A new document for each case keeps blocks and formats of the previous one out of the
        // result.
        QTextDocument doc;
        documentFromHtml(doc, html);
        EXPECT_EQ(htmlFromEditorDocument(doc), html) << html.toStdString();
    }
}

TEST(DescriptionHtml, OtherMarkupIsReducedToTheSubsetAndLoadsNothing) {
    // An absent `out` means that there is no description at all, which differs from an empty
    // paragraph.
    struct Case {
        QString in;
        std::optional<QString> out;
    };
    // Script, style and iframe elements vanish with their content, while div, span, a and h5 lose
    // the tag and keep the text. Bare text gains a paragraph and open tags are closed at the end.
    // Numeric entities are decoded, &#65;&#x42; giving AB, but an unknown entity stays as text
    // with its ampersand escaped.
    const Case cases[] = {
        {QString(), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("<p>  </p><p><br></p>"), std::nullopt},
        {QStringLiteral("<script>alert(1)</script><p>Kept</p>"), QStringLiteral("<p>Kept</p>")},
        {QStringLiteral("<style>p{color:red}</style><p>a<img src=\"file:///etc/passwd\" onerror=x>b</p>"), QStringLiteral("<p>ab</p>")},
        {QStringLiteral("<div><span style=\"x\">Span</span> <a href=\"http://x\">link</a></div>"), QStringLiteral("<p>Span link</p>")},
        {QStringLiteral("<b>b</b><i>i</i>"), QStringLiteral("<p><strong>b</strong><em>i</em></p>")},
        {QStringLiteral("<h5>deep</h5>"), QStringLiteral("<p>deep</p>")},
        {QStringLiteral("<p style=\"text-align: center\">c</p>"), QStringLiteral("<p class=\"ql-align-center\">c</p>")},
        {QStringLiteral("x &lt;script&gt; &#65;&#x42; &unknown;"), QStringLiteral("<p>x &lt;script&gt; AB &amp;unknown;</p>")},
        {QStringLiteral("<p>unclosed <strong>bold"), QStringLiteral("<p>unclosed <strong>bold</strong></p>")},
        {QStringLiteral("<!-- note --><p>a\n   b</p>"), QStringLiteral("<p>a b</p>")},
        {QStringLiteral("<iframe src=\"http://x\"><p>inside</p></iframe>after"), QStringLiteral("<p>after</p>")},
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        documentFromHtml(doc, c.in);
        EXPECT_EQ(htmlFromEditorDocument(doc), c.out) << c.in.toStdString();
    }
    // This part looks at the document's own formats, because matching HTML alone would not show
    // that the editor holds a real list and heading.
    QTextDocument doc;
    documentFromHtml(doc, QStringLiteral("<ol><li>x</li></ol><h2 class=\"ql-align-right\">T</h2>"));
    // textList() is null for a block outside a list, so this guards the dereference below.
    ASSERT_TRUE(doc.begin().textList());
    EXPECT_EQ(doc.begin().textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(doc.begin().next().blockFormat().headingLevel(), 2);
    // The mask keeps the horizontal bits, so a vertical alignment flag cannot disturb the
    // comparison.
    EXPECT_EQ(doc.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

}  // namespace
}  // namespace tovix::test
