/*
 * Stores permission trees, made of sections with nested nodes, and checks what a read returns
 * after the DAO has dropped duplicates. Trees are compared as short strings, which keeps the
 * expected nesting readable. Which tree a read returns depends on the signed-in user: until a
 * callback is set it is the first one stored, afterwards only that user's own. Failed writes must
 * leave the former tree untouched.
 */
#include "company_store_fixture.h"

#include "core/database_sqlite/daos/user_permissions_dao.h"

namespace tovix::test {
namespace {

// The slug falls back to the id, and to an empty text when there is no id either. The children
// arrive by value, so they can be moved into the node.
PermissionNodeSnapshot node(const char* id, QList<PermissionNodeSnapshot> children = {}, const char* slug = nullptr) {
    PermissionNodeSnapshot n;
    if (id) n.id = QString::fromUtf8(id);
    n.name = QString::fromUtf8(id ? id : "anonymous");
    n.slug = QString::fromUtf8(slug ? slug : (id ? id : ""));
    n.isActive = true;
    for (auto& c : children) n.children.push_back(std::move(c));
    return n;
}

PermissionSectionSnapshot section(const char* id, QList<PermissionNodeSnapshot> nodes) {
    PermissionSectionSnapshot s;
    if (id) s.id = QString::fromUtf8(id);
    s.key = QString::fromUtf8(id ? id : "none");
    s.permissions = std::move(nodes);
    return s;
}

UserPermissionsSnapshot tree(std::optional<QString> user, QList<PermissionSectionSnapshot> sections) {
    return UserPermissionsSnapshot{std::move(sections), std::move(user)};
}

// "id(children)" per node, depth first.
QString shape(const QList<PermissionNodeSnapshot>& nodes) {
    QStringList out;
    for (const auto& n : nodes) {
        QString s = n.id.value_or("-");
        QList<PermissionNodeSnapshot> children;
        // The children are held behind a wrapper that has to be dereferenced, so they are copied
        // into a plain list before the recursion.
        for (const auto& c : n.children) children.push_back(*c);
        // A leaf prints its id alone, without brackets; a node "a" with children a1 and a2 prints
        // as a(a1,a2).
        if (!children.isEmpty()) s += "(" + shape(children) + ")";
        out << s;
    }
    return out.join(",");
}

// One entry per section, in stored order, with "-" for an absent id: "s2:a" is section s2 holding
// the single node "a".
QStringList sectionShapes(const UserPermissionsSnapshot& t) {
    QStringList out;
    for (const auto& s : t.sections) out << s.id.value_or("-") + ":" + shape(s.permissions);
    return out;
}

class PermissionStoreTest : public CompanyStoreTest {
protected:
    UserPermissionsDao& dao() { return db->userPermissionsDao(); }
};

TEST_F(PermissionStoreTest, AWrittenTreeReadsBackLessWhatTheWalkDrops) {
    EXPECT_EQ(runTask(dao().count()), 0);
    // In s1 the walk goes depth first and meets "x" below a1, so the later top-level "x" is
    // dropped together with its child "lost". The node without id stays, but "orphan" does not.
    // Ids repeat freely across sections: "x" and "a" appear again further down. Five sections
    // shrink to three.
    const auto written = tree(QString("u"), {
                                                section("s1", {node("a", {node("a1", {node("x")}), node("a2")}), node("x", {node("lost")}), node(nullptr, {node("orphan")}),
                                                               node("b")}),
                                                section("s1", {node("ignored")}),
                                                section(nullptr, {node("x")}),
                                                section(nullptr, {node("second-anonymous")}),
                                                section("s2", {node("a")}),
                                            });
    EXPECT_TRUE(runTask(dao().replace(written)));
    const auto back = runTask(dao().get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->userId, QString("u"));
    // Within a section a node id is kept at its first place; a node without id keeps no children;
    // of sections with one id, or without one, only the first stays.
    EXPECT_EQ(sectionShapes(*back), (QStringList{"s1:a(a1(x),a2),-,b", "-:x", "s2:a"}));
    // The count is of users with a stored tree, not of sections or nodes.
    EXPECT_EQ(runTask(dao().count()), 1);
}

TEST_F(PermissionStoreTest, NullUserIdIsStoredEmptyAndAnEmptyTreeKeepsItsUserRow) {
    EXPECT_TRUE(runTask(dao().replace(tree(std::nullopt, {}))));
    EXPECT_EQ(rows("SELECT quote(user_id) FROM user_permissions"), std::vector<std::string>{"''"});
    // An empty tree is still a stored tree: get() returns it, whereas after clear() it returns
    // nullopt. Callers can tell "no permissions" from "nothing stored".
    EXPECT_EQ(runTask(dao().get()), tree(std::nullopt, {}));
    EXPECT_EQ(runTask(dao().count()), 1);
}

TEST_F(PermissionStoreTest, PutAllReplacesANamedUsersNodesAndKeepsItsRow) {
    // The third tree repeats "first" within one call and is ignored, so "dup" must not show up.
    runTask(dao().putAll({tree(QString("first"), {section("s", {node("a")})}), tree(QString("second"), {section("s", {node("b")})}),
                          tree(QString("first"), {section("s", {node("dup")})})}));
    EXPECT_EQ(sectionShapes(*runTask(dao().get())), QStringList{"s:a"}) << "the first-stored user without a signed-in user";
    runTask(dao().putAll({tree(QString("first"), {section("t", {node("c")})})}));
    EXPECT_EQ(sectionShapes(*runTask(dao().get())), QStringList{"t:c"});
    // Had the second putAll deleted and inserted the row again, "first" would now come after
    // "second" in rowid order.
    EXPECT_EQ(rows("SELECT user_id FROM user_permissions ORDER BY rowid"), (std::vector<std::string>{"first", "second"}));
    runTask(dao().clear());
    EXPECT_EQ(runTask(dao().get()), std::nullopt);
    EXPECT_EQ(rows("SELECT count(*) FROM permissions"), std::vector<std::string>{"0"});
}

TEST_F(PermissionStoreTest, ReadsNameOnlyTheSignedInUsersTree) {
    runTask(dao().putAll({tree(QString("other"), {section("s", {node("admin")})}), tree(QString("me"), {section("s", {node("sale")})})}));
    QString signedIn = "me";
    // The callback reads the variable by reference and is asked again on later reads, so assigning
    // signedIn below switches the user without another call to the setter.
    dao().setSignedInUser([&signedIn] { return signedIn; });
    EXPECT_EQ(runTask(dao().get())->userId, QString("me"));

    Recorder<UserPermissionsSnapshot> watch(dao().watch());
    ASSERT_TRUE(watch.waitFor(1));
    EXPECT_EQ(watch.values[0].userId, QString("me"));

    signedIn = "newcomer";  // signed in, but no tree stored for this user yet
    EXPECT_EQ(runTask(dao().get()), std::nullopt) << "never another user's permissions";
    // Writing another user's tree touches the watched tables, and the pause leaves time for a
    // wrong delivery. The recorder must stay at one value.
    runTask(dao().putAll({tree(QString("other"), {})}));
    pumpEvents(50ms);
    EXPECT_EQ(watch.values.size(), 1) << "nothing is delivered while the user has no tree";
    runTask(dao().putAll({tree(QString("newcomer"), {section("s", {node("n")})})}));
    ASSERT_TRUE(watch.waitFor(2));
    EXPECT_EQ(watch.values[1].userId, QString("newcomer"));
}

TEST_F(PermissionStoreTest, AFailedReplaceIsLoggedAndTheFormerTreeStays) {
    LogCapture log;
    runTask(dao().replace(tree(QString("u"), {section("s", {node("a")})})));
    // The refusal hits the node rows, not the user row. The tree of "u" is read back whole
    // afterwards, so the failed replace left nothing of "v" in its place.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON permissions BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_FALSE(runTask(dao().replace(tree(QString("v"), {section("s", {node("b")})}))));
    EXPECT_TRUE(log.contains("replace userPermissions error"));
    EXPECT_EQ(sectionShapes(*runTask(dao().get())), QStringList{"s:a"});
}

}  // namespace
}  // namespace tovix::test
