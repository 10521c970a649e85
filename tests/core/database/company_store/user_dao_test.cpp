/*
 * Checks how users are stored together with their shop and role links, which are written and read
 * as part of the user. Writes go through putAll, put, replaceAll and updateUser. They differ in
 * which other users they leave alone and in how they treat the signed-in user's record. Failed
 * writes return false, are logged and change nothing, and the two watches differ in whether they
 * pass on absent and repeated values.
 */
#include "company_store_fixture.h"

#include "core/database_sqlite/daos/user_dao.h"

namespace tovix::test {
namespace {

// The company id is set on every user, so a test that needs it absent has to reset it.
UserSnapshot user(const char* id, const char* first = "Ann", QList<UserShopSnapshot> shops = {}, QList<UserRoleSnapshot> roles = {}) {
    UserSnapshot u;
    if (id) u.id = QString::fromUtf8(id);
    u.firstName = QString::fromUtf8(first);
    u.companyId = "c";
    u.shops = std::move(shops);
    u.roles = std::move(roles);
    return u;
}

// A null name leaves the nested shop detail absent, while the link itself still exists and must be
// stored.
UserShopSnapshot userShop(const char* id, const char* name) {
    UserShopSnapshot s;
    if (id) s.shopId = QString::fromUtf8(id);
    if (name) s.shop = UserShopDetailSnapshot{QString::fromUtf8(name)};
    return s;
}

UserRoleSnapshot role(const char* id, const char* name) {
    UserRoleSnapshot r;
    if (id) r.roleId = QString::fromUtf8(id);
    if (name) r.role = UserRoleDetailSnapshot{QString::fromUtf8(name)};
    return r;
}

QStringList idsOf(const QList<UserSnapshot>& users) {
    QStringList out;
    for (const auto& u : users) out << u.id.value_or("-");
    return out;
}

class UserDaoTest : public CompanyStoreTest {
protected:
    UserDao& dao() { return db->userDao(); }
};

// Of the five shop links four return: the second "s2" is dropped, and the two links without id
// stay although they cannot be told apart by id. The order of the list is kept, so s2 comes before
// s1.
TEST_F(UserDaoTest, UsersRoundTripWithTheirLinksInListOrder) {
    EXPECT_EQ(runTask(dao().find("")), std::nullopt);
    EXPECT_EQ(runTask(dao().find("nobody")), std::nullopt);
    EXPECT_EQ(runTask(dao().count()), 0);

    auto a = user("a", "Ann", {userShop("s2", "Second"), userShop("s1", nullptr), userShop("s2", "Again"), userShop(nullptr, "x"), userShop(nullptr, "y")},
                  {role("r1", "Cashier"), role("r1", "Dup")});
    a.externalId = 7;
    a.canLoginFromMobileApp = true;
    // Zero is a value of its own here and must not come back as absent.
    a.deletedAt = 0;
    a.currentShopId = "s2";
    // Five entries give two users: the null and the empty id are skipped, and the later copy of
    // "a" loses to the first.
    runTask(dao().putAll({user(nullptr), user(""), a, user("b", "Bob"), user("a", "Later copy")}));

    EXPECT_EQ(runTask(dao().count()), 2);
    const auto back = runTask(dao().find("a"));
    ASSERT_TRUE(back.has_value());
    // The first copy of a repeated id and of a repeated link wins; links without id all stay.
    auto expected = a;
    expected.shops = {userShop("s2", "Second"), userShop("s1", nullptr), userShop(nullptr, "x"), userShop(nullptr, "y")};
    expected.roles = {role("r1", "Cashier")};
    EXPECT_EQ(*back, expected);
    EXPECT_EQ(idsOf(runTask(dao().getAll())), (QStringList{"a", "b"}));
    EXPECT_TRUE(runTask(dao().find("b"))->shops.isEmpty());
}

TEST_F(UserDaoTest, PutOverwritesEveryColumnAndReplacesLinksButLeavesOtherUsers) {
    runTask(dao().putAll({user("a", "Ann", {userShop("s1", "One")}, {role("r1", "R")}), user("b", "Bob", {userShop("s9", "Nine")})}));
    // The new snapshot has one other shop and no roles. Links are replaced, not merged, so s1 and
    // r1 must both be gone.
    auto changed = user("a", "Anna", {userShop("s3", "Three")});
    // Unlike adding a company, where a null keeps the stored value, putting a user writes the
    // null.
    changed.companyId.reset();
    EXPECT_TRUE(runTask(dao().put(changed)));
    const auto a = runTask(dao().find("a"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->companyId, std::nullopt) << "a null overwrites";
    EXPECT_EQ(a->shops, QList<UserShopSnapshot>{userShop("s3", "Three")});
    EXPECT_TRUE(a->roles.isEmpty());
    EXPECT_EQ(runTask(dao().find("b"))->shops, QList<UserShopSnapshot>{userShop("s9", "Nine")});
    EXPECT_EQ(idsOf(runTask(dao().getAll())), (QStringList{"a", "b"})) << "an upsert keeps the row's place";
}

TEST_F(UserDaoTest, ReplaceAllKeepsTheSignedInUsersStoredRecord) {
    struct Case {
        const char* name;
        QList<UserSnapshot> list;
        QString kept;
        QStringList ids;
        const char* firstOfA;  // nullptr: "a" is not stored afterwards
    };
    // The cashbox and the shop link exist only in the stored record, so comparing the whole user
    // shows that nothing from the list's copy of "a" was taken over.
    auto storedA = user("a", "Stored", {userShop("s1", "Mine")});
    storedA.currentCashboxId = "box";
    // In the first case the list is b, a, c with "a" kept: the result has the same order, but "a"
    // is the stored record and not "Server". The last case keeps "zz", which is not stored, so "a"
    // is removed like any other user missing from the list.
    const std::vector<Case> cases = {
        {"in place of the list's copy", {user("b", "Bob"), user("a", "Server"), user("c", "Cid")}, "a", {"b", "a", "c"}, "Stored"},
        {"appended when the list lacks it", {user("b", "Bob")}, "a", {"b", "a"}, "Stored"},
        {"an empty list leaves exactly that user", {}, "a", {"a"}, "Stored"},
        {"no kept id: the list unchanged", {user("b", "Bob"), user("a", "Server")}, "", {"b", "a"}, "Server"},
        {"a kept id not stored: the list unchanged", {user("b", "Bob")}, "zz", {"b"}, nullptr},
    };
    for (const auto& c : cases) {
        // Every case starts from the same two users. "old" is in none of the lists and must always
        // disappear.
        runTask(dao().clear());
        runTask(dao().putAll({storedA, user("old", "Gone")}));
        EXPECT_TRUE(runTask(dao().replaceAll(c.list, c.kept))) << c.name;
        EXPECT_EQ(idsOf(runTask(dao().getAll())), c.ids) << c.name;
        const auto a = runTask(dao().find("a"));
        if (!c.firstOfA) {
            EXPECT_EQ(a, std::nullopt) << c.name;
            continue;
        }
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->firstName, QString(c.firstOfA)) << c.name;
        if (QString(c.firstOfA) == "Stored") {
            EXPECT_EQ(*a, storedA) << c.name;
        }
    }
}

TEST_F(UserDaoTest, UpdateUserRewritesOneUserAndRefusesAnotherId) {
    LogCapture log;
    runTask(dao().put(user("a", "Ann", {userShop("s1", "One")})));
    // Both a missing user and a failed update return false; only the failure writes to the log, so
    // the log is what separates them.
    EXPECT_FALSE(runTask(dao().updateUser("nobody", [](const UserSnapshot& u) { return u; })));
    EXPECT_FALSE(log.contains("update user error")) << "a missing user is not a failure";

    // The callback receives the stored user and returns the one to write. Clearing the shops shows
    // that the links are rewritten along with the columns.
    EXPECT_TRUE(runTask(dao().updateUser("a", [](UserSnapshot u) {
        u.currentCashboxId = "box-2";
        u.shops.clear();
        return u;
    })));
    auto a = runTask(dao().find("a"));
    EXPECT_EQ(a->currentCashboxId, QString("box-2"));
    EXPECT_TRUE(a->shops.isEmpty());

    // An update may not change the id. The name is changed as well, to show that the refusal drops
    // the whole edit and not just the id.
    EXPECT_FALSE(runTask(dao().updateUser("a", [](UserSnapshot u) {
        u.id = "b";
        u.firstName = "Changed";
        return u;
    })));
    EXPECT_TRUE(log.contains("update user error"));
    EXPECT_EQ(idsOf(runTask(dao().getAll())), QStringList{"a"});
    EXPECT_EQ(runTask(dao().find("a"))->firstName, QString("Ann"));
}

TEST_F(UserDaoTest, AFailedWriteIsLoggedAndLeavesTheStoredUsers) {
    LogCapture log;
    runTask(dao().put(user("a")));
    // Only role rows are refused, so a user without roles could still be written. Both writes
    // below carry a role, and neither user may remain once that row has failed.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON user_roles BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_FALSE(runTask(dao().put(user("b", "Bob", {}, {role("r", "R")}))));
    EXPECT_TRUE(log.contains("add user error"));
    EXPECT_FALSE(runTask(dao().replaceAll({user("c", "C", {}, {role("r", "R")})}, "")));
    EXPECT_TRUE(log.contains("replace users error"));
    EXPECT_EQ(idsOf(runTask(dao().getAll())), QStringList{"a"});
    exec("DROP TRIGGER refuse;");
    runTask(dao().clear());
    EXPECT_EQ(runTask(dao().count()), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM user_shops"), std::vector<std::string>{"0"});
}

TEST_F(UserDaoTest, WatchSkipsAbsentAndRepeatedValuesWhileWatchAllDeliversEveryRead) {
    Recorder<UserSnapshot> one(dao().watch("a"));
    Recorder<QList<UserSnapshot>> all(dao().watchAll());
    // Both watches start on an empty table: watchAll delivers the empty list, while the watch for
    // "a" has nothing to deliver.
    ASSERT_TRUE(all.waitFor(1));
    EXPECT_TRUE(all.values[0].isEmpty());

    runTask(dao().put(user("b")));
    ASSERT_TRUE(all.waitFor(2));
    runTask(dao().put(user("a", "Ann")));
    ASSERT_TRUE(one.waitFor(1));
    runTask(dao().put(user("a", "Ann")));  // the same snapshot again
    // The four lists are the empty one, the one after "b", the one after "a" and the one after the
    // repeated "a"; the last two, at indexes 2 and 3, are equal.
    ASSERT_TRUE(all.waitFor(4));
    // The single-user watch gets extra time, so that a wrong second delivery would be noticed.
    pumpEvents(30ms);
    EXPECT_EQ(one.values.size(), 1) << "a rewrite that leaves the user equal emits nothing";
    EXPECT_EQ(all.values[2], all.values[3]) << "watchAll passes equal lists on";
    // A real change must still get through, which shows that the watch was filtering and had not
    // stopped.
    runTask(dao().put(user("a", "Anna")));
    ASSERT_TRUE(one.waitFor(2));
    EXPECT_EQ(one.values[1].firstName, QString("Anna"));
}

}  // namespace
}  // namespace tovix::test
