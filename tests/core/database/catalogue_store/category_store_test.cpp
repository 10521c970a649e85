/*
 * Drives the category store through writes, lookups, searches, deletion marks and clearing,
 * checking both what it returns and what plain SQL finds in the tables. A category's ancestors
 * live in a table of their own, so many tests look at both tables. Deleting by reconciliation only
 * stamps deleted_at; the rows remain and can be written again. In the category tests a local dao
 * hides the fixture's member of that name, which is the product store's; the last two tests use
 * that member to count and list the products of a category.
 */
#include "catalogue_store_fixture.h"

namespace tovix::test {
namespace {

using CategoryStoreTest = CatalogueStoreTest;
using Rows = std::vector<std::string>;

// Derives the parent and the level from the ancestor list: the last ancestor is the parent and the
// list's length is the level. {"root", "mid", "root"} therefore gives parent root and level 3,
// repeats included.
CatalogCategorySnapshot category(const QString& id, const QString& name, QList<QString> parents = {},
                                 std::optional<qint64> deletedAt = std::nullopt) {
    CatalogCategorySnapshot c;
    c.id = id;
    c.name = name;
    c.allParentIds = std::move(parents);
    // Reads c.allParentIds because parents has already been moved from.
    c.parentId = c.allParentIds.isEmpty() ? std::nullopt : std::optional<QString>(c.allParentIds.back());
    c.levelNumber = c.allParentIds.size();
    c.deletedAt = deletedAt;
    return c;
}

QStringList idsOfCategories(const QList<CatalogCategorySnapshot>& list) {
    QStringList out;
    for (const auto& c : list) out.push_back(c.id);
    return out;
}

TEST_F(CategoryStoreTest, PutAllKeepsTheFirstOfEachIdAndEachAncestorOnce) {
    auto& dao = daos().catalogCategory;
    CatalogCategorySnapshot drinks = category("c2", "Drinks", {"root", "mid", "root"});
    drinks.productCount = 2.5;
    drinks.isOpen = true;
    runTask(dao.putAll({drinks, category("c2", "ignored", {"other"}), category("c1", "Food")}));

    // Columns left unset are stored as NULL, so an unknown is_open stays distinct from false.
    EXPECT_EQ(sqlRows("SELECT id, name, parent_id, product_count, is_open, level_number, deleted_at FROM catalog_categories ORDER BY rowid"),
              (Rows{"c2|Drinks|root|2.5|1|3|NULL", "c1|Food|NULL|NULL|NULL|0|NULL"}));
    EXPECT_EQ(sqlRows("SELECT category_id, parent_id FROM catalog_category_parent_ids ORDER BY rowid"), (Rows{"c2|root", "c2|mid"}));
    // Only the ancestor list loses its repeat. The parent and level are columns of their own and
    // keep the values given, here root and 3.
    drinks.allParentIds = {"root", "mid"};
    EXPECT_EQ(runTask(dao.getAll()), (QList<CatalogCategorySnapshot>{drinks, category("c1", "Food")}));
    EXPECT_EQ(runTask(dao.find("c2")), drinks);

    // An empty list changes nothing; putAll adds to the table and does not replace its contents.
    runTask(dao.putAll({}));
    EXPECT_EQ(count("catalog_categories"), "2");
}

TEST_F(CategoryStoreTest, WritingACategoryAgainKeepsItsPlaceAndReplacesItsColumnsAndAncestors) {
    auto& dao = daos().catalogCategory;
    CatalogCategorySnapshot first = category("a", "Old", {"p1", "p2"});
    first.productCount = 4;
    first.companyId = QString("co");
    runTask(dao.putAll({first, category("b", "B", {"p1"})}));
    runTask(dao.putAll({category("a", "New")}));

    const auto all = runTask(dao.getAll());
    ASSERT_EQ(idsOfCategories(all), (QStringList{"a", "b"}));
    // The expected value has no product count, company or parent, so anything left over from the
    // first write would break the equality.
    EXPECT_EQ(all[0], category("a", "New")) << "every column is overwritten, nulls included";
    EXPECT_EQ(all[1].allParentIds, (QList<QString>{"p1"}));
    EXPECT_EQ(sqlRows("SELECT category_id FROM catalog_category_parent_ids"), (Rows{"b"}));
}

TEST_F(CategoryStoreTest, FindAndSearchTellLiveFromDeletedCategories) {
    auto& dao = daos().catalogCategory;
    runTask(dao.putAll({category("1", "Dried fruit", {"r"}), category("2", "Fruit juice"), category("3", "Old fruit", {}, 1000),
                        category("4", "Fruit 100%", {}, 0), category("5", "Кофе")}));

    EXPECT_EQ(runTask(dao.find("missing")), std::nullopt);
    EXPECT_EQ(runTask(dao.find("3"))->deletedAt, 1000);
    EXPECT_EQ(runTask(dao.getAll()).size(), 5) << "getAll includes deleted categories";
    // Search results carry their ancestors as well, not just the category's own columns.
    EXPECT_EQ(runTask(dao.search("fruit")).front().allParentIds, (QList<QString>{"r"}));

    // "Old fruit" contains "fruit" as well but has deleted_at 1000, so it is missing from every
    // expected list.
    const struct {
        const char* text;
        QStringList ids;
    } cases[] = {
        {"", {"1", "2", "4", "5"}},  // every live category; deleted_at 0 is live
        {"fruit", {"1"}},            // case-sensitive: "Fruit" does not match
        {"Fruit", {"2", "4"}},
        {"%", {"4"}},  // no wildcards
        {"_", {}},
        {"' OR 1=1 --", {}},
        {"офе", {"5"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOfCategories(runTask(dao.search(QString::fromUtf8(c.text)))), c.ids) << c.text;
    }
}

TEST_F(CategoryStoreTest, MarkDeletedExceptStampsOnlyLiveCategoriesOutsideTheSet) {
    auto& dao = daos().catalogCategory;
    runTask(dao.putAll({category("keep", "K", {"gone"}), category("gone", "G"), category("zero", "Z", {}, 0), category("old", "O", {}, 5)}));
    // An id in the set that has no row is harmless. Keeping "keep" does not protect its ancestor
    // "gone", and "zero" counts as live and gets stamped, while "old" retains its earlier time 5.
    runTask(dao.markDeletedExcept({"keep", "unknown"}, 777));
    EXPECT_EQ(sqlRows("SELECT id, deleted_at, name FROM catalog_categories ORDER BY rowid"),
              (Rows{"keep|NULL|K", "gone|777|G", "zero|777|Z", "old|5|O"}));
    EXPECT_EQ(count("catalog_category_parent_ids"), "1") << "ancestor rows stay";

    // An empty set is no no-op: it marks every category that is still live. Only "keep" was, so
    // the rows stamped 777 do not move to 888.
    runTask(dao.markDeletedExcept({}, 888));
    EXPECT_EQ(sqlRows("SELECT deleted_at FROM catalog_categories ORDER BY rowid"), (Rows{"888", "777", "777", "5"}));

    runTask(dao.putAll({category("gone", "G")}));
    EXPECT_EQ(runTask(dao.find("gone"))->deletedAt, std::nullopt) << "a later write revives it";
}

TEST_F(CategoryStoreTest, ManyIdsGoInChunks) {
    auto& dao = daos().catalogCategory;
    QList<CatalogCategorySnapshot> many;
    QSet<QString> keep;
    // 1203 ids fill two chunks of 500 and leave a partial one of 203. The even numbers from 0 to
    // 1202 make 602 ids to keep, which is more than one chunk too.
    for (int i = 0; i < 1203; ++i) {
        many.push_back(category(QString::number(i), QStringLiteral("n%1").arg(i), {QStringLiteral("p%1").arg(i)}));
        if (i % 2 == 0) keep.insert(QString::number(i));
    }
    runTask(dao.putAll(many));
    runTask(dao.putAll(many));  // the ancestor deletes of a rewrite go 500 ids at a time
    EXPECT_EQ(count("catalog_category_parent_ids"), "1203");
    // The 601 odd ids are to be marked. A higher count would mean that a kept id was stamped, for
    // instance because it was missing from one chunk of the set.
    runTask(dao.markDeletedExcept(keep, 9));
    // count() appends its argument after FROM, so a WHERE clause can ride along.
    EXPECT_EQ(count("catalog_categories WHERE deleted_at = 9"), "601");
    // Id 1202 is the last one written, so it belongs to the partial chunk; no other name contains
    // "n1202".
    const auto found = runTask(dao.search("n1202"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().allParentIds, (QList<QString>{"p1202"}));
}

TEST_F(CategoryStoreTest, FailedWritesAreLoggedRethrownAndLeaveNothingBehind) {
    auto& dao = daos().catalogCategory;
    LogCapture log;
    runTask(dao.putAll({category("a", "A")}));
    exec("CREATE TRIGGER refuse_parent BEFORE INSERT ON catalog_category_parent_ids BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // "b" needs an ancestor for the trigger to fire. The count of 1 below shows that the category
    // row does not stay behind without its ancestors.
    EXPECT_THROW(runTask(dao.putAll({category("b", "B", {"a"})})), std::exception);
    EXPECT_EQ(log.count("ERROR", "add product category error"), 1);
    EXPECT_EQ(count("catalog_categories"), "1");

    // A failed reconciliation reaches the caller, so it is not recorded as done.
    exec("CREATE TRIGGER refuse_mark BEFORE UPDATE ON catalog_categories BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // "a" is still live, so the empty set makes the store update it and run into the trigger.
    EXPECT_THROW(runTask(dao.markDeletedExcept({}, 5)), std::exception);
    EXPECT_EQ(log.count("ERROR", "mark deleted product categories error"), 1);
    EXPECT_EQ(sqlRows("SELECT deleted_at FROM catalog_categories"), (Rows{"NULL"}));
}

TEST_F(CategoryStoreTest, ClearEmptiesBothTables) {
    auto& dao = daos().catalogCategory;
    // "a" has an ancestor so that the second table has something to lose.
    runTask(dao.putAll({category("a", "A", {"r"}), category("b", "B")}));
    runTask(dao.clear());
    EXPECT_EQ(count("catalog_categories"), "0");
    EXPECT_EQ(count("catalog_category_parent_ids"), "0");
    EXPECT_TRUE(runTask(dao.getAll()).isEmpty());
}

// ---- the product store's category reads ----

ProductSnapshot inCategory(const QString& id, std::optional<QString> own, QStringList links, std::optional<QString> createdAt = {},
                           bool archived = false) {
    // A product can belong to a category through its own categoryId, through link rows or through
    // both; the two are set independently here.
    ProductSnapshot p = product(id, id);
    p.product.categoryId = std::move(own);
    p.product.createdAt = std::move(createdAt);
    p.product.isArchived = archived;
    for (const auto& l : links) {
        ProductCategoryLinkTableData link;
        link.productId = id;
        link.categoryId = l;
        p.categories.push_back(link);
    }
    return p;
}

TEST_F(CategoryStoreTest, VisibleProductsCountOncePerCategory) {
    store({inCategory("both", "C", {"C", "D"}), inCategory("linked", std::nullopt, {"C"}), inCategory("hidden", "C", {}, {}, true),
           inCategory("own", "D", {}), inCategory("elsewhere", "E", {"F"})});

    // C has "both" and "linked": "both" counts once although its own category and a link name C,
    // and the archived "hidden" is left out. D has "both" through a link and "own". Categories
    // without products get no entry in the map, whereas countInCategory answers 0 for them.
    EXPECT_EQ(runTask(dao->countByCategories({"C", "D", "X", "' OR 1=1 --"})), (QHash<QString, qint64>{{"C", 2}, {"D", 2}}));
    EXPECT_TRUE(runTask(dao->countByCategories({})).isEmpty());
    const struct {
        const char* category;
        qint64 count;
    } cases[] = {{"C", 2}, {"D", 2}, {"E", 1}, {"F", 1}, {"X", 0}};
    for (const auto& c : cases) EXPECT_EQ(runTask(dao->countInCategory(c.category)), c.count) << c.category;

    // 1101 ids in a set without a fixed order, so C may land in any chunk and its count must
    // survive the chunks that find nothing.
    QSet<QString> many{"C"};
    for (int i = 0; i < 1100; ++i) many.insert(QStringLiteral("x%1").arg(i));
    EXPECT_EQ(runTask(dao->countByCategories(many)), (QHash<QString, qint64>{{"C", 2}})) << "chunks share one map";
}

TEST_F(CategoryStoreTest, CategoryProductsComeNewestFirstThenById) {
    store({inCategory("b", "C", {}, QString("2024-01-01")), inCategory("a", std::nullopt, {"C"}, QString("2024-01-01")),
           inCategory("none", "C", {}), inCategory("new", "C", {"C"}, QString("2024-06-01")),
           inCategory("hidden", "C", {}, QString("2025-01-01"), true)});
    const auto found = runTask(dao->getCategoryProducts("C"));
    // "a" and "b" share a date, so the id decides, although "b" was stored first. "none" has no
    // date and comes last; "hidden" is archived and stays out despite the newest date. "new"
    // matches C in both ways yet appears once.
    EXPECT_EQ(idsOf(found), (QStringList{"new", "a", "b", "none"}));
    EXPECT_EQ(found.front().categories.size(), 1) << "whole snapshots";
    EXPECT_TRUE(runTask(dao->getCategoryProducts("empty")).isEmpty());
}

}  // namespace
}  // namespace tovix::test
