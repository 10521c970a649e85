/*
 * Builds the application's real root scope under a temporary user profile and checks what the
 * container holds afterwards. The fixture points USERPROFILE at the temporary directory before a
 * test body runs, so configureDependencies puts tovix.sqlite and veviza.sqlite below it. Each test
 * makes its own container, awaits the build and looks at the result; the first three then drop the
 * root scope by name, while the last gives the build a broken file. The captured log shows what
 * was reported on closing or opening.
 */
#include "app/di/injection.h"
#include "app/session/local_data_wiper.h"
#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/database_sqlite/daos/debug_proxy_settings_dao.h"
#include "core/database_sqlite/daos/hydrated_state_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/database_veviza/daos/veviza_product_dao.h"
#include "core/database_veviza/veviza_database.h"
#include "features/create_product/domain/entities/product_draft_entities.h"
#include "core/di/container.h"
#include "core/services/session_scope_controller.h"
#include "features/scales/data/auto_detect_scale_weight_repository.h"

#include "coro_test.h"
#include "log_capture.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace tovix::app {
namespace {

using di::Container;
using test::runTask;

class RootScopeTest : public test::TempDirTest {
protected:
    // The base class is constructed before the members, so tempPath() already answers when the
    // environment variable is set.
    RootScopeTest() : profile("USERPROFILE", tempPath().toUtf8()) {}
    QString databasePath() const { return tempPath(QStringLiteral("AppData/Local/TOVIX 2.0 Desktop/tovix.sqlite")); }

    test::ScopedEnv profile;
    test::LogCapture log;
};

// Each DAO lookup is the object the database holds, every time.
template <class Dao>
void expectHeldAndKeptBy(Container& c, Dao& (TovixSqliteDatabase::*field)()) {
    auto db = c.get<TovixSqliteDatabase>();
    // Comparing addresses catches a registration that hands out a second DAO object on the same
    // database, which equal contents would hide.
    EXPECT_EQ(c.get<Dao>().get(), &((*db).*field)());
    EXPECT_EQ(c.get<Dao>(), c.get<Dao>());
}

TEST_F(RootScopeTest, TheDatabaseIsOpenedFirstItsDaosAreItsOwnAndTheDropClosesIt) {
    Container c;
    runTask(configureDependencies(c));
    ASSERT_TRUE(c.isCreated<TovixSqliteDatabase>()) << "the awaited singleton exists once the build completes";
    auto db = c.get<TovixSqliteDatabase>();
    EXPECT_EQ(QDir::fromNativeSeparators(db->path()), databasePath());
    EXPECT_TRUE(QFile::exists(databasePath()));
    EXPECT_FALSE(c.isCreated<HydratedStateDao>()) << "DAOs are lazy";

    expectHeldAndKeptBy(c, &TovixSqliteDatabase::hydratedStateDao);
    expectHeldAndKeptBy(c, &TovixSqliteDatabase::appSettingsDao);
    expectHeldAndKeptBy(c, &TovixSqliteDatabase::debugProxySettingsDao);
    expectHeldAndKeptBy(c, &TovixSqliteDatabase::userPermissionsDao);
    // Nothing in this test has written a locale: a new database already answers ru.
    EXPECT_EQ(runTask(c.get<AppSettingsDao>()->readLocaleCode()), QStringLiteral("ru"));

    runTask(c.dropScope(QStringLiteral("root")));
    // The shared pointer taken above keeps the object alive after its scope is gone, so it can
    // still be asked.
    EXPECT_TRUE(db->isClosed());
    EXPECT_FALSE(log.contains(QStringLiteral("Closing tovix.sqlite failed")));
}

// The classifier's file sits beside the main one; the product editor's lookup is its DAO.
TEST_F(RootScopeTest, TheClassifierDatabaseOpensBesideTheMainOneAndServesTheEditor) {
    Container c;
    runTask(configureDependencies(c));
    auto classifier = c.get<VevizaDatabase>();
    ASSERT_TRUE(classifier->file());
    EXPECT_EQ(QDir::fromNativeSeparators(*classifier->file()), tempPath(QStringLiteral("AppData/Local/TOVIX 2.0 Desktop/veviza.sqlite")));
    EXPECT_EQ(c.get<create_product::VevizaProductDao>().get(), &classifier->vevizaProductDao());
    EXPECT_EQ(runTask(c.get<VevizaProductDao>()->readState()), VevizaSnapshotState{});
    runTask(c.dropScope(QStringLiteral("root")));
    EXPECT_TRUE(classifier->isClosed());
}

// The grocery screens' weight-scale controller gets its own readers: the vendor driver first.
TEST_F(RootScopeTest, EveryRequestForTheCheckoutScaleBuildsAFreshAutoDetectingRepository) {
    Container c;
    runTask(configureDependencies(c));
    auto first = c.get<scales::ScaleWeightRepository>();
    auto second = c.get<scales::ScaleWeightRepository>();
    EXPECT_NE(first, second);
    auto detecting = std::dynamic_pointer_cast<scales::AutoDetectScaleWeightRepository>(first);
    ASSERT_TRUE(detecting);
    // The list comparison is sensitive to order, so swapping the two drivers fails here.
    EXPECT_EQ(detecting->driverIds(), (QStringList{"mertech", "weight_sdk"}));
    EXPECT_EQ(detecting->activeDriverId(), std::nullopt);
    // The three pointers share two repositories; releasing them first means the test keeps neither
    // alive when the root scope goes.
    first.reset();
    second.reset();
    detecting.reset();
    runTask(c.dropScope(QStringLiteral("root")));
}

// 4096 bytes of x lack the header a SQLite file starts with, so the file cannot be opened as a
// database. The exception comes out of the awaited build, and the container ends with no scope and
// with neither of the two registrations checked below.
TEST_F(RootScopeTest, AnUnusableDatabaseStopsTheBuildBeforeAnyLaterRegistration) {
    // QFile creates the file but not its directories.
    QDir().mkpath(QFileInfo(databasePath()).path());
    QFile f(databasePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();

    Container c;
    EXPECT_ANY_THROW(runTask(configureDependencies(c)));
    EXPECT_EQ(c.scopeCount(), 0);
    EXPECT_FALSE(c.isRegistered<LocalDataWiper>());
    EXPECT_FALSE(c.isRegistered<SessionScopeController>());
    EXPECT_TRUE(log.contains(QStringLiteral("database file left untouched")));
}

}  // namespace
}  // namespace tovix::app
