/*
 * Checks the company, user and permission stores as the root scope hands them out: each must be
 * the object the database itself holds. The second test follows the permissions through a sign-in
 * and a wipe. Which user's tree is returned depends on the profile in the local settings, so the
 * same stored rows give nothing before setProfile and one tree after it.
 */
#include "app/di/injection.h"
#include "app/session/local_data_wiper.h"
#include "core/database_sqlite/daos/company_store_daos.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"

#include "coro_test.h"
#include "log_capture.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using di::Container;
using test::runTask;

class CompanyStoreScopeTest : public test::TempDirTest {
protected:
    CompanyStoreScopeTest() : profile("USERPROFILE", tempPath().toUtf8()) {}
    void TearDown() override {
        // A test that stopped before the root scope was built has nothing to drop.
        if (c.scopeCount()) runTask(c.dropScope(QStringLiteral("root")));
    }
    test::ScopedEnv profile;
    test::LogCapture log;
    Container c;
};

// The store type is deduced from the accessor passed in, so the lookup and the expected object
// cannot differ in type.
template <class Dao>
void expectHeldBy(Container& c, Dao& (TovixSqliteDatabase::*field)()) {
    auto db = c.get<TovixSqliteDatabase>();
    EXPECT_EQ(c.get<Dao>().get(), &((*db).*field)());
}

TEST_F(CompanyStoreScopeTest, TheRootScopeResolvesTheStoresAsTheDatabaseHoldsThem) {
    runTask(configureDependencies(c));
    expectHeldBy(c, &TovixSqliteDatabase::applicationDao);
    expectHeldBy(c, &TovixSqliteDatabase::companyDao);
    expectHeldBy(c, &TovixSqliteDatabase::shopDao);
    expectHeldBy(c, &TovixSqliteDatabase::cashboxDao);
    expectHeldBy(c, &TovixSqliteDatabase::userDao);
    expectHeldBy(c, &TovixSqliteDatabase::userPermissionsDao);
    expectHeldBy(c, &TovixSqliteDatabase::companyCurrencyDao);
}

TEST_F(CompanyStoreScopeTest, PermissionsAreThoseOfTheUserTheSettingsNameAndSignOutWipesTheStore) {
    runTask(configureDependencies(c));
    auto db = c.get<TovixSqliteDatabase>();
    auto& permissions = *c.get<UserPermissionsDao>();
    // Two trees are stored so that returning just any one would be noticed.
    runTask(permissions.putAll({UserPermissionsSnapshot{{}, QString("someone-else")}, UserPermissionsSnapshot{{}, QString("me")}}));
    EXPECT_EQ(runTask(permissions.get()), std::nullopt) << "nobody signed in: no one's tree";
    runTask(c.get<LocalStorage>()->setProfile("token", "c1", "Acme", "refresh", "acme", "me"));
    EXPECT_EQ(runTask(permissions.get())->userId, QString("me"));

    // Gives the wipe rows to remove; on empty tables the checks below would prove nothing.
    runTask(db->companyDao().add(CompanyTableData{.id = "c1"}));
    UserSnapshot user;
    user.id = "me";
    runTask(db->userDao().putAll({user}));
    runTask(c.get<LocalDataWiper>()->wipe(OutboundRetentionPolicy::discardEverything));
    EXPECT_TRUE(runTask(db->companyDao().getAll()).isEmpty());
    EXPECT_EQ(runTask(db->userDao().count()), 0);
    EXPECT_EQ(runTask(permissions.count()), 0);
    EXPECT_FALSE(log.contains("LocalDataWiper: clearing the local database failed"));
}

}  // namespace
}  // namespace tovix::app
