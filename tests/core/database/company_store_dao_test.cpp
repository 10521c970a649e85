/*
 * Checks two DAOs against a database that is opened before a test and closed after it: one
 * rebuilds a user's permission tree from flat section and node rows, the other replaces a
 * company's bookmarks as a set. The permission tests write rows through the table classes with
 * onDb and read them back through the DAO. The bookmark tests go through the DAO both ways, and
 * later steps build on the rows left by earlier ones, so their order matters. Small renderers turn
 * the results into string lists, so that one comparison covers content and order.
 */
#include "database_fixture.h"

#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"

namespace tovix::test {
namespace {

class CompanyStoreDaoTest : public DatabaseTest {
protected:
    void SetUp() override { db = openDb(); }
    void TearDown() override { closeDb(db); }
    std::shared_ptr<TovixSqliteDatabase> db;
};

// A null pointer leaves its column absent, which is not the same as an empty text: the tests use
// it for nodes without a section, a parent or an id. The row belongs to user "u".
PermissionTableData node(const char* section, const char* parent, const char* id, qint64 seq = 0) {
    PermissionTableData p{.userId = "u"};
    if (section) p.sectionId = section;
    if (parent) p.nestedUnderId = parent;
    if (id) p.permissionId = id;
    p.name = QString::fromUtf8(id ? id : "anonymous");
    p.sequenceNumber = seq;
    return p;
}

// Renders a forest as text, depth first: node a with child a1, which has child a11, becomes
// "a(a1(a11))", and an absent id becomes "-". The children are held by pointer, so they are copied
// into a list of values before the recursion.
QStringList ids(const QList<PermissionNodeSnapshot>& nodes) {
    QStringList out;
    for (const auto& n : nodes) {
        QString s = n.id.value_or("-");
        if (!n.children.isEmpty()) {
            QList<PermissionNodeSnapshot> children;
            for (const auto& c : n.children) children.push_back(*c);
            s += "(" + ids(children).join(",") + ")";
        }
        out << s;
    }
    return out;
}

TEST_F(CompanyStoreDaoTest, PermissionTreeIsRebuiltFromTheFlatRows) {
    auto& dao = db->userPermissionsDao();
    // With no user row stored the read gives nullopt, not an empty tree.
    EXPECT_EQ(runTask(dao.get()), std::nullopt);
    onDb(*db, [](sql::Session& s) {
        UserPermissionsTable::insert(s, {"u"});
        UserPermissionsTable::insert(s, {"later"});
        PermissionSectionTable::insert(s, {.userId = "u", .sectionId = "s1", .key = "sales"});
        PermissionSectionTable::insert(s, {.userId = "u"});  // a section without an id
        PermissionSectionTable::insert(s, {.userId = "later", .sectionId = "s1"});
        // The parent "ghost" has no row, so "lost" drops out and takes "lost-child" with it.
        // "unlisted" names section s9, which has no section row, and drops out as well.
        for (const auto& p : {node("s1", nullptr, "a", 5), node("s1", "a", "a1"), node("s1", "a1", "a11"), node("s1", nullptr, "b", 1),
                              node("s1", nullptr, nullptr, 3), node("s1", "ghost", "lost"), node("s1", "lost", "lost-child"),
                              node(nullptr, nullptr, "rootless"), node("s9", nullptr, "unlisted")}) {
            PermissionTable::insert(s, p);
        }
    });
    const auto tree = runTask(dao.get());
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(tree->userId, QString("u"));  // the first-stored user only
    // Both sections belong to "u"; the s1 of user "later" must not be mixed in, though its section
    // id is the same.
    ASSERT_EQ(tree->sections.size(), 2);
    EXPECT_EQ(tree->sections[0].key, QString("sales"));
    // Stored order wins over sequence numbers; a node without id is a leaf; orphans vanish.
    EXPECT_EQ(ids(tree->sections[0].permissions), (QStringList{"a(a1(a11))", "b", "-"}));
    // A node without a section id lands in the section that has no id either.
    EXPECT_EQ(ids(tree->sections[1].permissions), QStringList{"rootless"});
}

TEST_F(CompanyStoreDaoTest, AnEmptyUserIdReadsAsAbsent) {
    onDb(*db, [](sql::Session& s) { UserPermissionsTable::insert(s, {""}); });
    const auto tree = runTask(db->userPermissionsDao().get());
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(tree->userId, std::nullopt);
    EXPECT_TRUE(tree->sections.isEmpty());
}

// Both times are one constant, so they cannot influence the order the tests expect.
CompanyBookmarkSnapshot bookmark(const char* localId, const char* company, qint64 position) {
    const QDateTime at(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    return CompanyBookmarkSnapshot{localId, company, "product", "p", position, std::nullopt, std::nullopt, std::nullopt,
                                   BookmarkSync::process, BookmarkOp::create, at, at};
}

QStringList localIds(const QList<CompanyBookmarkSnapshot>& list) {
    QStringList out;
    for (const auto& b : list) out << b.localId;
    return out;
}

TEST_F(CompanyStoreDaoTest, BookmarksComeInDisplayOrderAndAreReplacedPerCompany) {
    auto& dao = db->companyBookmarkDao();
    // "second" comes twice. Were its later entry to count, position 9 would put it last; the
    // expected order shows that the first entry, with position 1, is the one kept.
    runTask(dao.replaceForCompany("A", {bookmark("first", "A", 2), bookmark("second", "A", 1), bookmark("third", "A", 1),
                                        bookmark("second", "A", 9)}));
    EXPECT_EQ(localIds(runTask(dao.getForCompany("A"))), (QStringList{"second", "third", "first"}));

    runTask(dao.replaceForCompany("B", {bookmark("b1", "B", 0)}));
    // A snapshot carrying another company's local id moves that row.
    auto moved = bookmark("b1", "A", 5);
    moved.serverId = "srv";
    runTask(dao.replaceForCompany("A", {moved}));
    EXPECT_EQ(localIds(runTask(dao.getForCompany("A"))), QStringList{"b1"});
    EXPECT_TRUE(runTask(dao.getForCompany("B")).isEmpty());
    // Compares the whole snapshot, so the new company, position and server id must all have
    // reached the row.
    EXPECT_EQ(runTask(dao.getForCompany("A")).front(), moved);

    // A stored snapshot sets every column: its absent server id clears the one stored.
    runTask(dao.replaceForCompany("B", {bookmark("b1", "B", 0)}));
    const auto back = runTask(dao.getForCompany("B"));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.front().serverId, std::nullopt);
    EXPECT_TRUE(runTask(dao.getForCompany("A")).isEmpty());

    // An empty list clears the company's bookmarks; getAll then shows that no row stayed behind
    // under another company.
    runTask(dao.replaceForCompany("B", {}));
    EXPECT_TRUE(runTask(dao.getAll()).isEmpty());
}

}  // namespace
}  // namespace tovix::test
