/*
 * Runs start-up, the application shell and the scaling box for real in a test process, against a
 * temporary user folder, and checks what a user or a maintainer would see. The start-up tests
 * share one fixture: it writes the settings file, shows a window, and hands out a set of steps
 * that a test may replace one by one before Startup runs them. Results are then read from the
 * window's current page, the container's scopes, the captured log and the database. The later
 * tests need no start-up; they build pages and windows directly and send them key and mouse
 * events. Several services under test are process-wide, so a test that changes the language, the
 * crash reporter or the persisted state has to put it back.
 */
#include "app/di/app_module.h"
#include "app/di/injection.h"
#include "app/persisted_state_store.h"
#include "app/main_window.h"
#include "app/route/app_router.h"
#include "app/session/session_scope_controller_impl.h"
#include "app/startup.h"
#include "app/startup_error_app.h"
#include "app/startup_notice.h"
#include "app/tovix_app.h"
#include "core/async/async.h"
#include "core/async/completer.h"
#include "core/config/env_file.h"
#include "core/database_sqlite/daos/debug_proxy_settings_dao.h"
#include "core/database_sqlite/daos/hydrated_state_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/debug_proxy_service.h"
#include "core/di/container.h"
#include "core/local_source/guarded_secure_storage.h"
#include "core/local_source/local_storage.h"
#include "core/services/analytics_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/crash_reporting.h"
#include "core/localization/translator.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "core/services/session_scope_controller.h"
#include "core/shared_ui/scaling_box.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include "coro_test.h"
#include "log_capture.h"
#include "shipped_texts.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

namespace tovix::app {
namespace {

using test::runTask;
using test::waitUntil;
using namespace std::chrono_literals;

// Does not create folders, so a caller that writes below a missing one must call mkpath first. The
// ASSERT leaves only this helper: on a failed open the test is marked failed but its body runs on.
// The file is flushed and closed when f goes out of scope, so it can be read as soon as this
// returns.
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// An empty result means the window shows something other than the root view, such as the error
// page, or that the router has no page yet. A placeholder page reports the route name it was made
// with; for the others the router's location is taken.
QString shownRoute(MainWindow& window) {
    auto* root = qobject_cast<TovixApp*>(window.currentPage());
    if (!root) return {};
    auto* page = qobject_cast<PlaceholderPage*>(root->router().currentPage());
    if (page) return page->routeName();
    // Routes with their real page.
    return root->router().currentPage() ? root->router().location() : QString();
}

// The bytes come from a formula, so each call gives the same 8192 bytes and a later call can serve
// as the expected content. They start 13, 151, which is not how an SQLite file begins, so opening
// such a file as a database has to fail.
QByteArray garbage() {
    QByteArray bytes(8192, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919 + 13) % 251);
    return bytes;
}

// A missing or unreadable file gives an empty array, so comparing the result with known content
// also proves that the file is still there.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes into a database file before start-up opens it.
template <class F>
void prepareDatabase(const QString& path, F body) {
    // The database is closed again before this returns, so start-up opens the file by itself and
    // finds the rows as stored data, not through a shared connection.
    auto db = runTask(TovixSqliteDatabase::openFile(path, true));
    runTask(db->run(std::move(body)));
    runTask(db->close());
}

// Gives each test its own user folder, window and container. The base class is built first, so
// tempPath() already works in the member initialisers.
class StartupFixture : public test::TempDirTest {
protected:
    // USERPROFILE is redirected before the window and the container exist, so whatever looks up
    // the user's folder later lands in the temporary one. The settings file is written through
    // writeFile because an ASSERT cannot stand in a constructor: it contains a return with a
    // value.
    StartupFixture() : profile("USERPROFILE", tempPath().toUtf8()) {
        writeFile(tempPath(QStringLiteral(".env")), "VITE_APP_UNLEASH_URL=http://127.0.0.1:1/api\n");
        window.resize(1440, 900);
        window.show();
    }
    // The body runs before the members are destroyed, so the global hooks are released while the
    // container they were set over still exists.
    ~StartupFixture() override {
        // Process-wide hooks that start-up set over this test's container.
        bloc::HydratedStorage::install(nullptr);
        DebugProxyService::resetForTesting();
    }
    // Start-up is not given this path in steps(). It has to arrive at it from the redirected
    // USERPROFILE, which the first test checks.
    QString databasePath() const { return tempPath(QStringLiteral("AppData/Local/TOVIX 2.0 Desktop/tovix.sqlite")); }
    // Returns a fresh value on each call, so a test can replace single steps without touching
    // another run. What is not set here keeps the default from Startup::Steps, including the
    // distribution. Version and build meet again in the window title as 2.0.0+42.
    Startup::Steps steps() {
        Startup::Steps s;
        s.envFilePath = tempPath(QStringLiteral(".env"));
        s.applicationSupportFolder = tempPath();
        s.version = QStringLiteral("2.0.0");
        s.build = QStringLiteral("42");
        return s;
    }
    // Empty unless the error page is showing. That makes it useful as the failure message of the
    // outcome checks: when a start fails unexpectedly, the report carries the error the user would
    // have read.
    QString errorText() {
        auto* page = qobject_cast<StartupErrorApp*>(window.currentPage());
        return page ? page->message() : QString();
    }

    // The order of these members matters, because they are destroyed from the last to the first:
    // the container goes before the window, then the log capture, and the redirected environment
    // is restored at the very end.
    test::ScopedEnv profile;
    test::LogCapture log;
    MainWindow window;
    di::Container container;
};

// No token has been stored, so the session stays inactive, no session scope is pushed and the
// router stops at sign-in. The test then follows the whole way down, from closing the window to
// the closed database.
TEST_F(StartupFixture, StartsOnTheSignInPageAndClosesCleanly) {
    Startup startup(window, container, steps());
    runTask(startup.run());
    ASSERT_EQ(startup.outcome(), Startup::Outcome::rootView) << errorText().toStdString();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("TOVIX 2.0 Desktop (2.0.0+42)"));
    EXPECT_EQ(shownRoute(window), QStringLiteral("/authDomain"));
    EXPECT_EQ(container.get<SessionScopeController>()->state(), SessionState::inactive);
    EXPECT_FALSE(container.hasScope(QStringLiteral("session")));
    EXPECT_EQ(EnvFile::value(QStringLiteral("VITE_APP_UNLEASH_URL")), QStringLiteral("http://127.0.0.1:1/api"));
    // The main database lives in the per-user folder; the persisted-state store is open over it.
    EXPECT_EQ(QDir::fromNativeSeparators(container.get<TovixSqliteDatabase>()->path()), databasePath());
    EXPECT_NE(std::dynamic_pointer_cast<PersistedStateStore>(bloc::HydratedStorage::current()), nullptr);

    // Closing goes through the intercepted path and then really closes.
    window.close();
    // Closing is intercepted and finished later, so the window may still be visible right after
    // close(). The wait lets the event loop run until it has gone.
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));

    // After the event loop: the root scope goes and the database closes.
    auto db = container.get<TovixSqliteDatabase>();
    // The database pointer was taken beforehand because the container has no scopes left after
    // this call. Holding it keeps the object alive, so it can still be asked whether it was
    // closed.
    runTask(startup.shutDown());
    EXPECT_TRUE(db->isClosed());
    EXPECT_EQ(container.scopeCount(), 0);
    EXPECT_EQ(bloc::HydratedStorage::current(), nullptr);
}

// The token travels through the settings store: storedAccessToken is left at its default, and only
// configureDependencies is wrapped to save a token after the real registrations are made. An
// active session therefore shows that start-up read the stored value.
TEST_F(StartupFixture, TheAccessTokenInTheSettingsStoreDecidesTheSessionAndTheServicesAreStarted) {
    auto s = steps();
    // The real root scope, with a token stored the way sign-in stores it.
    s.configureDependencies = [](di::Container& c) -> QCoro::Task<void> {
        auto building = configureDependencies(c);
        co_await std::move(building);
        // The development server on the loopback address, never a real host.
        auto choosing = c.get<LocalStorage>()->setServerType(QStringLiteral("DEV"));
        co_await std::move(choosing);
        auto saving = c.get<LocalStorage>()->setTovixAccessToken(QStringLiteral("stored-token"));
        co_await std::move(saving);
    };
    // Starts as inactive, so the later check fails as well if the language step is never run. That
    // step serves as the observation point: it records the state the session has reached by then.
    SessionState stateWhenShown = SessionState::inactive;
    s.startLanguage = [&stateWhenShown](di::Container& c) -> QCoro::Task<QString> {
        stateWhenShown = c.get<SessionScopeController>()->state();
        co_return QStringLiteral("ru");
    };
    Startup startup(window, container, s);
    runTask(startup.run());
    ASSERT_EQ(startup.outcome(), Startup::Outcome::rootView) << errorText().toStdString();
    EXPECT_EQ(stateWhenShown, SessionState::active);
    EXPECT_TRUE(container.isCreated<ConnectivityService>()) << "connectivity is started";
    EXPECT_TRUE(container.isCreated<AnalyticsService>()) << "analytics is started";

    // The session is ended with the generation it has at this moment. Nothing else in the test
    // clears the token, so an empty token afterwards is the work of end().
    runTask(container.get<SessionScopeController>()->end(container.get<SessionScopeController>()->generation(), false));
    EXPECT_TRUE(container.get<LocalStorage>()->tovixAccessToken().isEmpty());
    runTask(startup.shutDown());
}

// Here the token comes from a replaced step and is never saved, which separates the session's
// beginning from the settings store. The second half signs out and checks each thing that has to
// go: the route, the traffic log's session, and the stored state.
TEST_F(StartupFixture, AStoredTokenBeginsTheSessionBeforeTheRootViewIsShownAndSignOutWipes) {
    auto s = steps();
    SessionState stateWhenShown = SessionState::inactive;
    s.storedAccessToken = [](di::Container&) { return QStringLiteral("stored-token"); };
    s.startLanguage = [&](di::Container& c) -> QCoro::Task<QString> {
        stateWhenShown = c.get<SessionScopeController>()->state();
        co_return QStringLiteral("uz");
    };
    Startup startup(window, container, s);
    runTask(startup.run());
    ASSERT_EQ(startup.outcome(), Startup::Outcome::rootView) << errorText().toStdString();
    EXPECT_EQ(stateWhenShown, SessionState::active);
    EXPECT_TRUE(container.hasScope(QStringLiteral("session")));
    EXPECT_EQ(shownRoute(window), QStringLiteral("/dashboardPage"));
    EXPECT_EQ(Translator::instance().language(), QStringLiteral("uz"));
    // The translator is one object for the process, so the language is put back before later tests
    // read texts from it.
    Translator::instance().setLanguage(QStringLiteral("ru"));

    // Signing out starts a new traffic-log session and clears the persisted controller state,
    // in memory and in the table.
    bloc::HydratedStorage::current()->write(QStringLiteral("GroceryCubit"), Json::object({{"cheque", 1}}));
    // Taken before signing out, as the new session id can only be recognised by comparison with
    // the old one.
    const QString trafficSession = Log::network()->sessionId();
    auto controller = container.get<SessionScopeController>();
    runTask(controller->end(controller->generation(), false));
    EXPECT_EQ(shownRoute(window), QStringLiteral("/authDomain"));
    EXPECT_NE(Log::network()->sessionId(), trafficSession);
    // Memory and table are checked apart. A state cleared only in memory would come back at the
    // next start, and one cleared only in the table would still be served during this run.
    EXPECT_FALSE(bloc::HydratedStorage::current()->read(QStringLiteral("GroceryCubit")).has_value());
    EXPECT_TRUE(runTask(container.get<HydratedStateDao>()->readAll()).isEmpty());
    EXPECT_FALSE(log.contains(QStringLiteral("LocalDataWiper: clearing the hydrated bloc storage failed")));
}

// Covers both ways to treat a database file that cannot be opened: the default start refuses and
// leaves it alone, the legacy module replaces it. The second half depends on the first, since it
// needs the damaged file still in its place.
TEST_F(StartupFixture, AnUnreadableDatabaseShowsTheStartupErrorPageAndStaysUntouched) {
    // The application's folder does not exist yet in the new temporary folder, and writeFile would
    // fail without it.
    QDir().mkpath(QFileInfo(databasePath()).path());
    writeFile(databasePath(), garbage());
    Startup startup(window, container, steps());
    runTask(startup.run());
    ASSERT_EQ(startup.outcome(), Startup::Outcome::startupError);
    EXPECT_TRUE(errorText().startsWith(QStringLiteral("error: "))) << errorText().toStdString();
    EXPECT_TRUE(errorText().contains(QStringLiteral("not a database"))) << errorText().toStdString();
    EXPECT_EQ(container.scopeCount(), 0) << "no later registration is made";
    EXPECT_EQ(contents(databasePath()), garbage()) << "the file stays for diagnosis";
    // No copy under a .corrupt. name may appear either; together with the unchanged bytes this
    // shows that the file was neither moved nor replaced.
    EXPECT_TRUE(QDir(QFileInfo(databasePath()).path()).entryList({QStringLiteral("*.corrupt.*")}).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Error: ")));
    EXPECT_EQ(bloc::HydratedStorage::current(), nullptr);

    // The legacy distribution moves the file aside, reports it and starts afresh.
    const auto legacy = runTask(AppModule(DesktopDistribution::legacy).tovixSqliteDatabase());
    // True only for a file made by this very open, so the legacy module did not go on with the
    // damaged one.
    EXPECT_TRUE(legacy->createdByThisOpen());
    // No Startup object owns this connection, so the test closes it itself.
    runTask(closeTovixSqliteDatabase(legacy));
    EXPECT_EQ(QDir(QFileInfo(databasePath()).path()).entryList({QStringLiteral("tovix.sqlite.corrupt.*")}).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Crash report: the main database file was unusable")));
}

// The rows are in the database before start-up opens it, so each value seen afterwards has been
// read from disk: the controller state, the proxy setting and the language.
TEST_F(StartupFixture, StoredStateProxySettingAndLanguageAreTakenUpAtStart) {
    QDir().mkpath(QFileInfo(databasePath()).path());
    prepareDatabase(databasePath(), [](sql::Session& s) {
        s.execute("INSERT INTO hydrated_state (key, value) VALUES (?, ?)", QStringLiteral("GroceryCubit"), QStringLiteral("{\"cheque\":7}"));
        s.execute("INSERT INTO debug_proxy_settings (id, enabled, host, port) VALUES ('default', 1, '127.0.0.1', '8888')");
        s.execute("INSERT INTO app_settings (id, locale_code) VALUES ('default', 'en')");
    });
    Startup startup(window, container, steps());
    runTask(startup.run());
    ASSERT_EQ(startup.outcome(), Startup::Outcome::rootView) << errorText().toStdString();
    auto store = bloc::HydratedStorage::current();
    ASSERT_NE(store, nullptr);
    // read() gives an optional, and an empty one never equals a value, so this covers presence and
    // content at once. Parsed JSON is compared, so spacing in the stored text would not matter.
    EXPECT_EQ(store->read(QStringLiteral("GroceryCubit")), Json::parse(R"({"cheque":7})"));
    EXPECT_EQ(DebugProxyService::config(), (DebugProxyConfig{true, QStringLiteral("127.0.0.1"), QStringLiteral("8888")}));
    EXPECT_EQ(Translator::instance().language(), QStringLiteral("en"));
    Translator::instance().setLanguage(QStringLiteral("ru"));

    // The service writes the setting back through the same row.
    runTask(DebugProxyService::saveConfig({false, QStringLiteral(" 10.0.0.2 "), QStringLiteral("3128")}));
    // Read through the DAO and not from the service's own config, so a value changed only in
    // memory would not pass. The host was saved with a blank on each side and comes back without
    // them, and the switch has gone from on to off.
    const auto row = runTask(container.get<DebugProxySettingsDao>()->read());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->host, QStringLiteral("10.0.0.2"));
    EXPECT_FALSE(row->enabled);
}

// The fixture has already written the settings file, so the test takes it away again before the
// start. The page must then show the error, with a hint made for this case, and the container must
// still be empty.
TEST_F(StartupFixture, AMissingEnvironmentFileFailsStartup) {
    QFile::remove(tempPath(QStringLiteral(".env")));
    Startup startup(window, container, steps());
    runTask(startup.run());
    EXPECT_EQ(startup.outcome(), Startup::Outcome::startupError);
    EXPECT_TRUE(errorText().startsWith(QStringLiteral("error: The environment file"))) << errorText().toStdString();
    EXPECT_FALSE(errorText().contains(QStringLiteral("stacktrace"))) << "no empty developer label under the text";
    auto* page = qobject_cast<StartupErrorApp*>(window.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->hintText(), QString::fromLatin1(StartupErrorApp::kEnvironmentFileHint)) << "the page says what to do about the file";
    EXPECT_EQ(container.scopeCount(), 0) << "the root scope is not built after a failed step";
}

// Keeps the reasons of the reports it gets.
class RecordingCrashReporter final : public CrashReporter {
public:
    // Joins reason and safe text into one line, for example "Migration error" and "ladder step 7
    // failed" into "Migration error: ladder step 7 failed", so the test can count reports by plain
    // comparison. The last argument is ignored.
    void recordError(const QString& reason, const LogError& error, const QString&) override { reports << reason + QStringLiteral(": ") + error.safeText(); }
    QStringList reports;
};

// The same failing migration is run once for each distribution, and both must log and report it.
// Only the pilot stops on it and reports the stopped start too, so the totals over both rounds are
// two migration reports and one start-up report.
TEST_F(StartupFixture, AFailedMigrationStopsStartupOnlyOutsideTheLegacyDistribution) {
    auto reporter = std::make_shared<RecordingCrashReporter>();
    CrashReporting::setReporter(reporter);
    for (const auto distribution : {DesktopDistribution::pilot, DesktopDistribution::legacy}) {
        // Each round has a container of its own, as the fixture's would still hold what the first
        // start registered. The window is shared, and each round reads the page its own start has
        // put there.
        di::Container c;
        auto s = steps();
        s.distribution = distribution;
        s.performMigration = [](di::Container&) -> QCoro::Task<void> {
            throw std::runtime_error("ladder step 7 failed");
            // Never reached, but it makes the lambda a coroutine. The exception is then kept in
            // the returned task and comes out where start-up awaits it, as with a real failing
            // migration, and not out of the call itself.
            co_return;
        };
        Startup startup(window, c, s);
        runTask(startup.run());
        if (distribution == DesktopDistribution::pilot) {
            EXPECT_EQ(startup.outcome(), Startup::Outcome::startupError);
            EXPECT_TRUE(errorText().startsWith(QStringLiteral("error: ladder step 7 failed")));
        } else {
            EXPECT_EQ(startup.outcome(), Startup::Outcome::rootView);
        }
    }
    EXPECT_EQ(log.count(QStringLiteral("Migration error: ladder step 7 failed")), 2);
    // The reporter is process-wide and is taken off before the counts are checked. The local
    // pointer keeps the recorded reports alive.
    CrashReporting::setReporter(nullptr);
    EXPECT_EQ(reporter->reports.count(QStringLiteral("Migration error: ladder step 7 failed")), 2) << reporter->reports.join(u'\n').toStdString();
    EXPECT_EQ(reporter->reports.count(QStringLiteral("Start-up error: ladder step 7 failed")), 1) << "the pilot build also reports the stopped start";
}

// A token in an exception's text must not reach the page. The failure is planted deep, in the step
// that builds the session scope, so the message passes through the session controller and start-up
// before it is shown.
TEST_F(StartupFixture, TheErrorPageNeverShowsATokenAndFailingSessionBeginIsShown) {
    auto s = steps();
    // Any text that is not empty will do: it makes start-up try to begin a session, which is where
    // the planted failure sits.
    s.storedAccessToken = [](di::Container&) { return QStringLiteral("t"); };
    // The session cannot begin: its failure carries the socket address with the token in it.
    auto failingBegin = [](di::Container& c) -> QCoro::Task<void> {
        co_await c.pushScope(QStringLiteral("session"), [](di::Container&) {
            throw std::runtime_error("connect to wss://ws.example.test/socket?Authorization=eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl failed");
        });
    };
    // Builds a root scope that holds nothing but the session controller. failingBegin is captured
    // by value at each level, because the lazy factory may run after the outer lambdas have
    // finished.
    s.configureDependencies = [failingBegin](di::Container& c) -> QCoro::Task<void> {
        co_await c.pushScope(QStringLiteral("root"), [failingBegin](di::Container& c) {
            c.lazy<SessionScopeController>([failingBegin](di::Container& c) {
                // Starts from the real steps and replaces one, so the rest of the controller
                // behaves as in the program.
                SessionScopeControllerImpl::Steps controllerSteps = SessionScopeControllerImpl::defaultSteps();
                controllerSteps.initScope = failingBegin;
                return std::shared_ptr<SessionScopeController>(std::make_shared<SessionScopeControllerImpl>(c, nullptr, controllerSteps));
            });
        });
    };
    // That root scope has no database: the steps over it stand aside.
    s.openPersistedState = [](di::Container&) -> QCoro::Task<void> { co_return; };
    s.startDebugProxy = [](di::Container&) -> QCoro::Task<void> { co_return; };
    Startup startup(window, container, s);
    runTask(startup.run());
    ASSERT_EQ(startup.outcome(), Startup::Outcome::startupError);
    EXPECT_TRUE(errorText().startsWith(QStringLiteral("error: connect to wss://ws.example.test/socket?Authorization=[omitted] failed")))
        << errorText().toStdString();
    // The check above looks only at the beginning of the text. This one covers the whole of it,
    // including whatever follows the message, and two of the planted token's three parts begin
    // with these letters.
    EXPECT_FALSE(errorText().contains(QStringLiteral("eyJ")));
}

// A credential service that never answers: the keyring's prompt that nobody answers.
class SilentSecureStorage : public SecureStorage {
public:
    // The co_return after the wait is never reached, since nothing completes never_. A caller gets
    // free only through a time limit of its own, which is what the guard around this storage has
    // to supply.
    QCoro::Task<std::optional<QString>> read(QString) override {
        co_await never_.wait();
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString) override { co_await never_.wait(); }
    QCoro::Task<void> remove(QString) override { co_await never_.wait(); }

private:
    async::Completer<void> never_;
};

// The waiting is staged inside configureDependencies, while start-up has no root view yet. The
// lambda only records what it sees; the checks follow after the run, once the outcome is known.
TEST_F(StartupFixture, WhileTheCredentialServiceKeepsStartupWaitingTheWindowSaysWhatItWaitsFor) {
    Translator::instance().load(QStringLiteral(TOVIX_SOURCE_DIR "/assets/translations"));
    Translator::instance().setLanguage(QStringLiteral("ru"));
    // Runs on each way out, also when an ASSERT ends the test early. Loading from a folder that
    // does not exist leaves the texts of this test behind.
    const auto untranslated = qScopeGuard([] { Translator::instance().load(QStringLiteral("/nonexistent")); });
    // A missing label and a hidden one both give an empty text, so an empty result means that the
    // user sees no notice.
    auto waitText = [this] {
        auto* text = window.findChild<QLabel*>(QStringLiteral("startupWaitText"));
        return text && text->isVisible() ? text->text() : QString();
    };
    QString whileWaiting;
    QString afterTheWait;
    bool guidInMemory = false;
    auto s = steps();
    s.configureDependencies = [&](di::Container& c) -> QCoro::Task<void> {
        GuardedSecureStorage::Options options;
        // The two limits leave a window for looking: the notice is due after 30 ms and the guard
        // gives up after 600 ms. The test looks at 300 ms, well clear of both. Changing one of the
        // three numbers means checking the other two.
        options.patience = 30ms;
        options.limit = 600ms;
        options.waiting = &startup_notice::secureStorageWaiting;
        GuardedSecureStorage storage(std::make_shared<SilentSecureStorage>(), options);
        // Not awaited yet. A QCoro task starts running when it is called, so the read is already
        // waiting while the next line lets time pass.
        auto reading = storage.read(QStringLiteral("device_guid"));
        co_await async::delay(300ms);
        whileWaiting = waitText();
        // Returns once the guard's limit has passed, as the storage behind it never answers. The
        // notice must be gone by then.
        co_await std::move(reading);
        afterTheWait = waitText();
        co_await storage.write(QStringLiteral("device_guid"), QStringLiteral("guid-1"));
        // The written value can only come back from memory, because the storage below would
        // neither take nor return it.
        guidInMemory = storage.inMemory() && co_await storage.read(QStringLiteral("device_guid")) == QStringLiteral("guid-1");
        auto building = configureDependencies(c);
        co_await std::move(building);
    };
    Startup startup(window, container, s);
    runTask(startup.run());
    ASSERT_EQ(startup.outcome(), Startup::Outcome::rootView) << errorText().toStdString();
    EXPECT_TRUE(whileWaiting.startsWith(QStringLiteral("Программа ждёт системное хранилище паролей."))) << whileWaiting.toStdString();
    // No call waits any more: the notice is gone, and start-up goes on with the credentials in memory.
    EXPECT_EQ(afterTheWait, QString());
    EXPECT_TRUE(guidInMemory);
    EXPECT_EQ(shownRoute(window), QStringLiteral("/authDomain"));
    // The log says why (the test's keychain goes the same way, on the tests' dead session bus).
    const QStringList lines = log.all();
    // Both texts are looked for in the same log block: the warning has to carry its own reason,
    // and the 600 ms in it is the limit set above.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& block) {
        return block.startsWith(QStringLiteral("[WARNING] Secure storage unavailable: credentials are kept in memory for this run only")) &&
               block.contains(QStringLiteral("the credential service gave no answer within 600 ms"));
    })) << lines.join(QLatin1Char('\n')).toStdString();
    // Once start-up has its root scope, nobody listens: a later wait leaves the window alone.
    startup_notice::show(QStringLiteral("SECURE_STORAGE_WAITING"));
    // The notice was sent after start-up had finished, so the label must be neither created nor
    // shown again, and the page below stays the same.
    EXPECT_EQ(waitText(), QString());
    EXPECT_EQ(shownRoute(window), QStringLiteral("/authDomain"));
    runTask(startup.shutDown());
}

// English, Uzbek and Russian locales keep their language, and German stands for the ones without a
// translation. The second part gives the page a German locale too and checks that the error text
// is shown unchanged.
TEST(StartupErrorApp, LanguageFallsBackToRussian) {
    const struct {
        QLocale locale;
        const char* language;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "ru"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "en"},
        {QLocale(QLocale::Uzbek, QLocale::Uzbekistan), "uz"},
        {QLocale(QLocale::Russian), "ru"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartupErrorApp::languageFor(c.locale), QString::fromLatin1(c.language)) << c.locale.name().toStdString();
    }
    StartupErrorApp page(QStringLiteral("error: boom"), QLocale(QLocale::German));
    auto* text = page.findChild<QLabel*>(QStringLiteral("startupErrorText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("error: boom"));
}

// The error's own text is only the details: above it the page speaks the user's language, also
// when the program's language is another one.
TEST(StartupErrorApp, ASentenceInThePagesLanguageStandsAboveTheErrorText) {
    test::ShippedTextsAndIcons texts;
    // The program's language is set to English on purpose. The Russian and German rows still
    // expect Russian, so a page that followed the program's language would fail them.
    Translator::instance().setLanguage(QStringLiteral("en"));
    const struct {
        QLocale locale;
        const char* hint;
        const char* title;
        const char* hintText;
    } cases[] = {
        {QLocale(QLocale::Russian), "", "Не удалось запустить программу", "Перезапустите программу"},
        {QLocale(QLocale::German), StartupErrorApp::kEnvironmentFileHint, "Не удалось запустить программу", "Рядом с программой нет файла настроек .env"},
        {QLocale(QLocale::English), StartupErrorApp::kEnvironmentFileHint, "The program could not start", "The settings file .env is missing"},
    };
    for (const auto& c : cases) {
        // The same English error is given in each row, so only locale and hint vary. An empty hint
        // key leads to the general advice to restart, the settings file key to the text about that
        // file.
        StartupErrorApp page(QStringLiteral("error: The environment file /opt/tovix/.env cannot be read: No such file or directory"), c.locale, nullptr,
                             QString::fromLatin1(c.hint));
        // Reads a label by its object name. An absent label gives an empty text, which fails the
        // checks below without a null access.
        const auto shown = [&page](const char* name) {
            auto* label = page.findChild<QLabel*>(QString::fromLatin1(name));
            return label ? label->text() : QString();
        };
        EXPECT_EQ(shown("startupErrorTitle"), QString::fromUtf8(c.title)) << c.locale.name().toStdString();
        EXPECT_TRUE(shown("startupErrorHint").startsWith(QString::fromUtf8(c.hintText))) << shown("startupErrorHint").toStdString();
        EXPECT_FALSE(shown("startupErrorDetailsCaption").isEmpty());
        EXPECT_TRUE(shown("startupErrorText").startsWith(QStringLiteral("error: The environment file")));
    }
}

TEST(StartupErrorText, TakesOutTokens) {
    // The rows show how far a removal reaches. In the header form the scheme word goes with the
    // token, up to the next blank; in an address the value ends at the ampersand, so the next
    // parameter stays; in JSON the quotes stay and the text remains valid. A bare three-part token
    // is found without a key before it, and a message without any token is returned unchanged.
    const struct {
        const char* raw;
        const char* safe;
    } cases[] = {
        {"401 with Authorization: Bearer abc.def-123 rejected", "401 with Authorization: [omitted] rejected"},
        {"wss://h/ws?Authorization=secret123&x=1", "wss://h/ws?Authorization=[omitted]&x=1"},
        {"GET https://h/api?access_token=abc&page=2", "GET https://h/api?access_token=[omitted]&page=2"},
        {R"({"tovixRefreshToken":"r-1","name":"x"})", R"({"tovixRefreshToken":"[omitted]","name":"x"})"},
        {"token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig went stale", "token [omitted] went stale"},
        {"database is locked", "database is locked"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkLogSanitizer::safeError(QString::fromUtf8(c.raw)), QString::fromUtf8(c.safe)) << c.raw;
    }
}

TEST(EnvFile, ReadsKeysCommentsAndQuotes) {
    // Each line stands for one rule: B loses the blanks around key and value, C keeps the #
    // because it is quoted, D loses the part from " #" on, and E loses both the export word and
    // its quotes. The line without an equals sign and the one without a key are skipped, while
    // EMPTY stays as a key with an empty value.
    const auto values = EnvFile::parse(QStringLiteral("# deployment\nA=1\n B = two words \nC=\"quoted # kept\"\nD=x # note\n"
                                                      "export E='single'\nbroken line\n=nokey\nEMPTY=\n"));
    // The whole table is compared, so a skipped line that left an entry behind would fail too.
    const QHash<QString, QString> expected{{"A", "1"}, {"B", "two words"}, {"C", "quoted # kept"}, {"D", "x"}, {"E", "single"}, {"EMPTY", ""}};
    EXPECT_EQ(values, expected);
    // A bad line is passed over, but a file that cannot be read is an error. A start without its
    // settings file depends on this exception to stop.
    EXPECT_THROW(EnvFile::parseFile(QStringLiteral("/nonexistent/.env")), EnvFileError);
}

// Needs only the temporary folder, without the window and settings file that StartupFixture
// prepares.
class SharedPreferencesRepair : public test::TempDirTest {};

TEST_F(SharedPreferencesRepair, ACorruptFileIsDeletedAndStartupGoesOn) {
    test::LogCapture log;
    const QString path = tempPath(QStringLiteral("shared_preferences.json"));
    // The JSON breaks off after the colon, as a file would whose writing was interrupted.
    writeFile(path, "{\"flutter.key\": ");
    runTask(repairSharedPreferences(tempPath()));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(log.contains(QStringLiteral("Shared preferences cache is corrupted: ")));

    // The same key with a complete value: the repair must judge by whether the file parses and not
    // delete whatever it finds.
    writeFile(path, "{\"flutter.key\": 1}");
    runTask(repairSharedPreferences(tempPath()));
    EXPECT_TRUE(QFile::exists(path)) << "a sound file stays";
}

// Each switch is opposite in the two distributions, and only the pilot has an update channel. The
// table fixes these values in one place, so that changing one is a visible decision.
TEST(DesktopDistribution, SwitchTable) {
    const auto legacy = switchesOf(DesktopDistribution::legacy);
    const auto pilot = switchesOf(DesktopDistribution::pilot);
    EXPECT_FALSE(legacy.buildsDesktopUpdater);
    EXPECT_TRUE(pilot.buildsDesktopUpdater);
    EXPECT_FALSE(legacy.migrationFailureStopsStartup);
    EXPECT_TRUE(pilot.migrationFailureStopsStartup);
    EXPECT_TRUE(legacy.sendsLegacyVersionCheck);
    EXPECT_FALSE(pilot.sendsLegacyVersionCheck);
    EXPECT_FALSE(legacy.keepsUnusableDatabaseFile);
    EXPECT_TRUE(pilot.keepsUnusableDatabaseFile);
    EXPECT_EQ(updateChannelOf(DesktopDistribution::pilot), QStringLiteral("pilot-win-x64"));
    EXPECT_EQ(updateChannelOf(DesktopDistribution::legacy), std::nullopt);
    // Start-up tests that leave the distribution unset rely on this value: they expect an unusable
    // database file to stay where it is, which is the pilot's behaviour.
    EXPECT_EQ(desktop_distribution::current, DesktopDistribution::pilot);
}

TEST(TovixApp, LegacyVersionCheckOnlyInTheLegacyDistribution) {
    for (const auto distribution : {DesktopDistribution::pilot, DesktopDistribution::legacy}) {
        int checks = 0;
        TovixAppOptions options;
        options.distribution = distribution;
        options.legacyVersionCheck = [&] { ++checks; };
        // The counter is read right after construction, with no event loop in between, so the
        // check has to be called by the constructor itself.
        TovixApp app(nullptr, options);
        EXPECT_EQ(checks, distribution == DesktopDistribution::legacy ? 1 : 0);
    }
}

TEST(TovixApp, KeyEventsReachTheHandlerOnEveryPageAndInDialogs) {
    QStringList keys;
    TovixAppOptions options;
    options.keyHandler = [&](QWidget*, QKeyEvent* e) {
        // A key click sends a press and a release. Without this filter each key would be listed
        // twice.
        if (e->type() == QEvent::KeyPress) keys << QKeySequence(e->key()).toString();
    };
    MainWindow window;
    auto* root = new TovixApp(nullptr, options);
    window.showPage(root);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The key goes to the native window and not to a widget, so it takes the same way as a key
    // from the keyboard. Sent straight to a widget, it would not show that the handler sees keys
    // wherever they land.
    QTest::keyClick(window.windowHandle(), Qt::Key_F5);

    QDialog dialog(&window);
    auto* field = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(field);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(dialog.windowHandle(), Qt::Key_D, Qt::ControlModifier);
    // Control appears on its own because a click with a modifier also presses the modifier key
    // first. F5 came in through the main window, the other two through the dialog.
    EXPECT_EQ(keys, (QStringList{"F5", "Control", "D"}));
}

// Without a window manager no window of the program may count as active; a key typed in a sheet
// or dialog of its own still names the application's window as where the debug menu opens.
TEST(TovixApp, KeysNameTheApplicationsWindowWhicheverOfItsWindowsTakesThem) {
    QList<QWidget*> contexts;
    TovixAppOptions options;
    options.keyHandler = [&](QWidget* context, QKeyEvent* e) {
        // Control and Shift arrive as presses of their own, so only D is counted. That leaves one
        // entry for each round below.
        if (e->type() == QEvent::KeyPress && e->key() == Qt::Key_D) contexts << context;
    };
    MainWindow window;
    auto* root = new TovixApp(nullptr, options);
    window.showPage(root);
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog sheet(&window, Qt::FramelessWindowHint | Qt::Dialog);
    sheet.setGeometry(QRect(window.mapToGlobal(QPoint(800, 0)), QSize(400, 300)));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // The key goes to the sheet's window both times; only what the application holds to be active
    // differs, first the sheet and then nothing. The handler has to be given the main window in
    // either case.
    for (QWidget* active : {static_cast<QWidget*>(&sheet), static_cast<QWidget*>(nullptr)}) {
        QApplication::setActiveWindow(active);
        QTest::keyClick(sheet.windowHandle(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // Must be an ASSERT, as the next lines index the list.
    ASSERT_EQ(contexts.size(), 2);
    EXPECT_EQ(contexts[0], &window) << "the sheet had the keys";
    EXPECT_EQ(contexts[1], &window) << "no window was active";
}

TEST(ScalingBox, NarrowWindowsAreScaledDown) {
    // Below a width of 1390 the pages are laid out at 1390 and drawn smaller. For 1000 x 600 the
    // scale is 1000 / 1390, about 0.72, and the height grows by the inverse: 600 * 1390 / 1000 =
    // 834. The row at exactly 1390 fixes the boundary, where nothing is scaled yet.
    const struct {
        int width;
        int height;
        int layoutWidth;
        int layoutHeight;
    } cases[] = {
        {1600, 900, 1600, 900},
        {1390, 800, 1390, 800},
        {1000, 600, 1390, 834},
    };
    for (const auto& c : cases) {
        ScalingBox box(new QWidget);
        box.resize(c.width, c.height);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        EXPECT_EQ(box.layoutSize(), QSize(c.layoutWidth, c.layoutHeight)) << c.width;
        EXPECT_NEAR(box.scale(), qreal(c.width) / c.layoutWidth, 1e-9);
        EXPECT_EQ(box.child()->size(), QSize(c.layoutWidth, c.layoutHeight));
    }
}

// A page that is for a moment wider than the layout (a sheet's content laid out before it is
// shown) grows the scaled pages; once it fits again they go back to the window's width instead
// of staying cut off at the right edge until the window is resized.
TEST(ScalingBox, ScaledPagesComeBackToTheLayoutWidthAfterAWideMoment) {
    auto* page = new QWidget;
    // The layout passes the inner widget's minimum width on to the page. That is how the test can
    // force the page wider than the 1390 it is given.
    auto* layout = new QHBoxLayout(page);
    auto* wide = new QWidget(page);
    layout->addWidget(wide);
    ScalingBox box(page);
    box.resize(1000, 600);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    ASSERT_TRUE(box.isScaled());
    wide->setMinimumWidth(1600);
    ASSERT_TRUE(waitUntil([&] { return page->width() >= 1600; }));
    wide->setMinimumWidth(0);
    // The result of the wait is not checked on purpose: if the page never comes back, the
    // comparison below fails and prints the size it was left with.
    waitUntil([&] { return page->width() == 1390; }, std::chrono::seconds(1));
    EXPECT_EQ(page->size(), QSize(1390, 834));
    EXPECT_EQ(box.layoutSize(), QSize(1390, 834));
}

// Keys and focus of a wide window reach the pages as in any widget tree; crossing the width
// threshold both ways keeps the pages, their text, the focused field and its keys.
TEST(ScalingBox, WideWindowsHoldThePagesDirectlyAndResizingKeepsThem) {
    auto* page = new QWidget;
    auto* field = new QLineEdit(page);
    ScalingBox box(page);
    box.resize(1440, 900);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    EXPECT_FALSE(box.isScaled());
    // In a wide window the page is an ordinary child, so its window is the box itself. The same
    // check after widening again proves that the page has come out of the graphics view.
    EXPECT_EQ(page->window(), &box);
    field->setFocus();
    // Keys go to whatever the box names as its focus widget. That is the field while the window is
    // wide and may be the view while it is scaled, so the same line works in both states.
    QTest::keyClicks(box.focusWidget(), QStringLiteral("12"));
    EXPECT_EQ(field->text(), QStringLiteral("12"));

    box.resize(1000, 600);
    EXPECT_TRUE(box.isScaled());
    EXPECT_EQ(box.layoutSize(), QSize(1390, 834));
    // Narrowed while active: the field keeps the focus and the window's keys, now through the view.
    EXPECT_TRUE(field->hasFocus());
    ASSERT_NE(box.focusWidget(), nullptr);
    QTest::keyClicks(box.focusWidget(), QStringLiteral("3"));
    EXPECT_EQ(field->text(), QStringLiteral("123"));
    box.resize(1500, 800);
    EXPECT_FALSE(box.isScaled());
    // An ASSERT on the pointer: the page has to be the same object after both crossings, not a
    // rebuilt one, before its state is worth checking.
    ASSERT_EQ(box.child(), page);
    EXPECT_EQ(page->window(), &box);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->size(), QSize(1500, 800));
    EXPECT_EQ(field->text(), QStringLiteral("123"));
    EXPECT_EQ(box.focusWidget(), field);
}

// A page's shortcuts for itself and its children behave alike whether the window holds the pages
// or draws them scaled: a key at the window fires them while the keyboard is in the page, the
// other keys still reach the page, and no overlay or sheet window over the page lets them fire.
TEST(ScalingBox, PageShortcutsFireFromTheWindowsKeysAtEveryWidthButNotUnderAnOverlay) {
    // Sent to the focused window and not to a widget, so that Qt looks for matching shortcuts
    // first, as it does for a real key.
    const auto keyAtFocus = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QGuiApplication::focusWindow(), key, modifiers);
    };
    for (const int width : {1440, 1000}) {
        SCOPED_TRACE(width);
        // The shortcuts belong to a page inside the box's child, not to the child itself, so they
        // must also be found further down in the tree.
        auto* shell = new QWidget;
        auto* page = new QWidget(shell);
        auto* field = new QLineEdit(page);
        int finds = 0;
        int fieldKeys = 0;
        // The two shortcuts differ in reach. This one fires when the focus is in the page or any
        // widget inside it, the one below only when its own field is focused.
        auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), page, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        QObject::connect(find, &QShortcut::activated, [&] { ++finds; });
        auto* own = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), field, nullptr, nullptr, Qt::WidgetShortcut);
        QObject::connect(own, &QShortcut::activated, [&] { ++fieldKeys; });
        auto* other = new QLineEdit(page);
        other->move(0, 40);
        ScalingBox box(shell);
        // Both rounds start wide and go to their width only after the field has the focus, so the
        // narrow round also covers a focus carried over into the scaled view.
        box.resize(1440, 900);
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        field->setFocus();
        box.resize(width, 700);
        ASSERT_EQ(box.isScaled(), width < ScalingBox::kMinimumLayoutWidth);
        ASSERT_TRUE(field->hasFocus());

        keyAtFocus(Qt::Key_F, Qt::ControlModifier);
        keyAtFocus(Qt::Key_J, Qt::ControlModifier);
        keyAtFocus(Qt::Key_X);
        EXPECT_EQ(finds, 1);
        EXPECT_EQ(fieldKeys, 1);
        EXPECT_EQ(field->text(), QStringLiteral("x")) << "a shortcut's key is not typed, the others are";
        other->setFocus();
        keyAtFocus(Qt::Key_J, Qt::ControlModifier);
        EXPECT_EQ(fieldKeys, 1) << "a widget's own shortcut needs that widget focused";

        auto* input = new QLineEdit;
        int saves = 0;
        auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), input, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        QObject::connect(save, &QShortcut::activated, [&] { ++saves; });
        // The QPointer becomes null when the route is deleted, which is how the wait below notices
        // that the dialog has really gone and not just begun to close.
        QPointer<ModalRoute> route = openDialog(page, input);
        input->setFocus();
        keyAtFocus(Qt::Key_F, Qt::ControlModifier);
        keyAtFocus(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(finds, 1) << "the dialog over the page holds the keys";
        EXPECT_EQ(saves, 1) << "the dialog's own shortcut";
        route->close();
        ASSERT_TRUE(waitUntil([&] { return route.isNull(); }, std::chrono::seconds(2)));

        // A different case from the dialog before it: this is a window of its own with the page as
        // parent, not an overlay inside the page.
        QDialog sheet(page, Qt::FramelessWindowHint | Qt::Dialog);
        auto* sheetField = new QLineEdit(&sheet);
        sheet.resize(300, 200);
        sheet.show();
        sheet.activateWindow();
        sheetField->setFocus();
        ASSERT_TRUE(waitUntil([&] { return sheetField->hasFocus(); }, std::chrono::seconds(2)));
        keyAtFocus(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(finds, 1) << "a sheet window over the page holds the keys";
        sheet.close();

        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, std::chrono::seconds(2)));
        keyAtFocus(Qt::Key_F, Qt::ControlModifier);
        // The count has moved from 1 to 2, so the page's shortcut was held back under both
        // overlays and not lost.
        EXPECT_EQ(finds, 2) << "the page has the keys again";
    }
}

// A sheet window shown over the pages takes the keys at every width, as a dialog window does on
// a desktop: its first field, or the one it focused itself. In a scaled window no window system
// activates it, and the keys would still go to the page under it. Once it closes the page has
// them again.
TEST(ScalingBox, ASheetWindowOverThePagesTakesTheKeysAtEveryWidth) {
    const auto typeAtFocus = [](char key) { QTest::keyClick(QGuiApplication::focusWindow(), key); };
    for (const int width : {1440, 1000}) {
        // Two widths and two kinds of sheet give four rounds. One kind leaves the focus to the
        // window, the other sets it on its second field, and that choice must not be overridden.
        for (const bool focusesItsOwnField : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << (focusesItsOwnField ? " focuses its second field" : " focuses none"));
            auto* page = new QWidget;
            auto* field = new QLineEdit(page);
            ScalingBox box(page);
            box.resize(width, 800);
            box.show();
            box.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
            field->setFocus();
            ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, std::chrono::seconds(2)));

            QDialog sheet(page, Qt::FramelessWindowHint | Qt::Dialog);
            auto* column = new QVBoxLayout(&sheet);
            // A label takes no keyboard focus, so the first field that can have it is the line
            // edit after it.
            column->addWidget(new QLabel(QStringLiteral("Title"), &sheet));
            auto* first = new QLineEdit(&sheet);
            auto* second = new QLineEdit(&sheet);
            column->addWidget(first);
            column->addWidget(second);
            sheet.resize(300, 200);
            // open() returns at once and exec() would not, so the test can go on typing while the
            // sheet is up.
            sheet.open();
            if (focusesItsOwnField) second->setFocus();
            QLineEdit* keys = focusesItsOwnField ? second : first;
            EXPECT_TRUE(waitUntil([&] { return keys->hasFocus(); }, std::chrono::seconds(2)));
            typeAtFocus('x');
            EXPECT_EQ(keys->text(), QStringLiteral("x"));
            EXPECT_EQ(field->text(), QString()) << "the page under the sheet has no keys";

            sheet.reject();
            box.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
            // The test does not focus the field again; the focus has to come back by itself once
            // the sheet has closed.
            EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); }, std::chrono::seconds(2)));
            typeAtFocus('y');
            EXPECT_EQ(field->text(), QStringLiteral("y")) << "the page has the keys again";
        }
    }
}

// A modal dialog over the scaled pages holds them off as a window system does: a click beside it
// presses nothing under it and leaves the keys on the dialog. Once it has hidden, or gone
// without a word, the pages take clicks and keys again.
TEST(ScalingBox, AModalDialogOverScaledPagesKeepsTheirClicksAndKeysUntilItGoes) {
    const auto typeAtFocus = [](char key) { QTest::keyClick(QGuiApplication::focusWindow(), key); };
    // The two rounds end the dialog in different ways. A rejected one hides and still exists,
    // while a deleted one never reports a result, so the block on the pages must not depend on
    // such a report.
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "hidden");
        auto* page = new QWidget;
        auto* field = new QLineEdit(page);
        field->setGeometry(20, 20, 200, 30);
        auto* button = new QPushButton(QStringLiteral("Under"), page);
        button->setGeometry(20, 400, 200, 60);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        ScalingBox box(page);
        box.resize(1000, 700);
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        ASSERT_TRUE(box.isScaled());
        field->setFocus();
        auto* view = box.findChild<QGraphicsView*>();
        ASSERT_NE(view, nullptr);
        // Turns the button's place in the unscaled page into a point of the real window: scene to
        // view, viewport to box. At 1000 / 1390 a horizontal position of 119 becomes roughly 86.
        // The click goes to the window, so the scaled view has to decide who gets it.
        const auto clickOnTheButton = [&] {
            const QPoint at = view->viewport()->mapTo(&box, view->mapFromScene(QPointF(button->geometry().center())));
            QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, at);
        };

        QPointer<QDialog> dialog = new QDialog(page);
        auto* dialogField = new QLineEdit(dialog);
        dialog->resize(300, 200);
        dialog->open();
        // In a scaled window the dialog is drawn inside the scene through a proxy widget. Its
        // position can only be checked once that proxy exists.
        ASSERT_TRUE(waitUntil([&] { return dialog->graphicsProxyWidget() != nullptr; }));
        // Guards the test's own setup: with the button under the dialog, the click would be
        // stopped by the dialog in any case and would prove nothing.
        ASSERT_FALSE(dialog->graphicsProxyWidget()->sceneBoundingRect().contains(button->geometry().center())) << "the button lies beside the dialog";
        dialogField->setFocus();
        ASSERT_TRUE(waitUntil([&] { return dialogField->hasFocus(); }, std::chrono::seconds(2)));
        clickOnTheButton();
        typeAtFocus('x');
        EXPECT_EQ(clicks, 0) << "the click beside the dialog pressed the button under it";
        EXPECT_EQ(dialogField->text(), QStringLiteral("x")) << "the dialog lost its keys";
        EXPECT_EQ(field->text(), QString());

        // After deletion the QPointer is null, so the delete at the end of the round does nothing.
        // After a reject the dialog is still there and is freed by it.
        if (destroyed) delete dialog.data();
        else dialog->reject();
        // The same click at the same place now counts, which also shows that the earlier one was
        // aimed correctly and was really held off.
        clickOnTheButton();
        EXPECT_EQ(clicks, 1) << "the pages take clicks again";
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, std::chrono::seconds(2)));
        typeAtFocus('y');
        EXPECT_EQ(field->text(), QStringLiteral("y")) << "the pages have the keys again";
        delete dialog.data();
    }
}

}  // namespace
}  // namespace tovix::app
