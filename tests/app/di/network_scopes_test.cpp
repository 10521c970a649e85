/*
 * Runs the real dependency set-up against a temporary profile and checks when network objects are
 * created, which are shared and when they are closed. The root scope creates some services at once
 * and leaves the rest to their first lookup. A session adds its own scope on top, with a
 * websocket, a token interceptor and an HTTP client, and must close them all when it ends. Because
 * a lookup can create what it asks for, the tests read the creation state before they fetch an
 * object. Local fake servers stand in for the backend, and a captured log shows failures that are
 * not thrown.
 */
#include "app/di/injection.h"
#include "app/di/network_adapters.h"
#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/di/container.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/clients/api_dio_factory.h"
#include "core/network/epos/epos_clients.h"
#include "core/network/http_service.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/websocket/web_socket_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/analytics_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/device_info_service.h"
#include "core/services/feature_flags.h"
#include "core/services/logging/log.h"
#include "core/services/remote_config/remote_config_service.h"
#include "core/services/session_scope_controller.h"
#include "network_debugger/features/capture/data/http_logging_interceptor.h"
#include "network_debugger/features/capture/data/network_log_service.h"

#include "coro_test.h"
#include "fake_http_server.h"
#include "fake_ws_server.h"
#include "log_capture.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QSysInfo>

#include <sqlite3.h>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using di::Container;
using net::HttpClient;
using test::runTask;
using test::waitUntil;

const QString kRoot = QStringLiteral("root");

class NetworkScopesTest : public test::TempDirTest {
protected:
    NetworkScopesTest() : profile("USERPROFILE", tempPath().toUtf8()) {
        // The HTTP clients and the websocket record into the process-wide traffic log.
        if (!Log::network()) Log::setNetwork(std::make_shared<network_debugger::NetworkDebugger>(nullptr));
    }
    // Scopes are dropped from the top down, as a test may leave others above the root, and
    // dropping takes a task that must be run to its end.
    ~NetworkScopesTest() override {
        while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()));
    }

    // Can be called again after the root scope is dropped, which acts as a restart on the same
    // files.
    void build() { runTask(configureDependencies(c)); }
    std::shared_ptr<HttpClient> client(const char* name) { return c.get<HttpClient>(QString::fromLatin1(name)); }

    // Declared before the container, so the redirected profile and the log capture outlive it on
    // destruction.
    test::ScopedEnv profile;
    test::LogCapture log;
    Container c;
};

// Looks for the logging interceptor by its runtime type, so its place in the chain does not
// matter.
bool logsTraffic(const HttpClient& client) {
    for (const auto& interceptor : client.interceptors()) {
        if (std::dynamic_pointer_cast<network_debugger::HttpLoggingInterceptor>(interceptor)) return true;
    }
    return false;
}

// The creation check must come first, since get() would build a lazy object and hide the
// difference. The two lookups then show that one object is shared.
template <class T>
void expectAwaited(Container& c) {
    EXPECT_TRUE(c.isCreated<T>()) << typeid(T).name() << " is built with the root scope";
    EXPECT_EQ(c.get<T>(), c.get<T>());
}

// Fails for a type that an earlier lookup has already built as a dependency, so the order of the
// calls in a test matters. The ASSERT leaves only this helper, not the test that called it.
template <class T>
void expectLazy(Container& c) {
    EXPECT_FALSE(c.isCreated<T>()) << typeid(T).name() << " waits for its first lookup";
    ASSERT_NE(c.get<T>(), nullptr);
    EXPECT_EQ(c.get<T>(), c.get<T>());
}

TEST_F(NetworkScopesTest, TheRootScopeOverARealDatabaseResolvesEveryNetworkAndSettingsContract) {
    build();
    expectAwaited<RemoteConfigService>(c);
    expectAwaited<FeatureFlagsService>(c);
    expectAwaited<ConfigValuesService>(c);
    expectAwaited<SecureStorageService>(c);
    expectAwaited<net::RequestLanguage>(c);
    expectAwaited<KeyValueStore>(c);
    expectAwaited<LocalStorage>(c);
    expectAwaited<DeviceInfoService>(c);

    // Dependencies come before the types that may need them; asking for a later one first could
    // already create an earlier one.
    expectLazy<ServerConfig>(c);
    expectLazy<net::NetworkCredentials>(c);
    expectLazy<net::DeviceIdentity>(c);
    expectLazy<net::ApiUrls>(c);
    expectLazy<net::ApiDioFactory>(c);
    expectLazy<ReachabilityChecker>(c);
    expectLazy<ConnectivityService>(c);
    expectLazy<net::NetworkReachability>(c);
    expectLazy<AnalyticsService>(c);

    // The named clients: their own kind each, one object per name.
    struct Row {
        const char* name;
        std::chrono::milliseconds connect, receive;
        bool logging;
    };
    const Row rows[] = {
        {net::client_names::versionDio, 30s, 30s, true},
        {net::client_names::snapshotDio, 30s, 60s, false},
        {net::client_names::publicDio, 60s, 60s, true},
        {net::client_names::eposDio, 120s, 120s, true},
    };
    // A set of addresses drops repeats, so its size equals the number of rows only if no two names
    // share a client.
    std::set<HttpClient*> distinct;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(c.isCreated<HttpClient>(QString::fromLatin1(row.name)));
        auto http = client(row.name);
        EXPECT_EQ(http, client(row.name));
        EXPECT_EQ(http->options().connectTimeout, row.connect);
        EXPECT_EQ(http->options().receiveTimeout, row.receive);
        EXPECT_EQ(logsTraffic(*http), row.logging);
        distinct.insert(http.get());
    }
    EXPECT_EQ(distinct.size(), std::size(rows));
    // Asking for an unregistered name throws instead of returning null.
    EXPECT_THROW(client(net::client_names::sessionDio), di::ContainerError) << "no session client without a session";

    // Device identity: the stored device facts and the one device GUID.
    auto device = c.get<DeviceInfoService>();
    EXPECT_EQ(device->computerName(), QSysInfo::machineHostName());
    EXPECT_EQ(c.get<LocalStorage>()->computerName(), QSysInfo::machineHostName());
    EXPECT_FALSE(c.get<SecureStorageService>()->deviceGuid().isEmpty());
    EXPECT_EQ(c.get<net::DeviceIdentity>()->deviceGuid(), c.get<SecureStorageService>()->deviceGuid());
    EXPECT_EQ(c.get<KeyValueStore>()->get(storage_keys::deviceGuid), std::optional<QString>(c.get<SecureStorageService>()->deviceGuid()))
        << "the settings keep the GUID for a start without a credential service";

    // The request language follows the app settings without a restart.
    auto language = c.get<net::RequestLanguage>();
    EXPECT_EQ(language->languageCode(), QStringLiteral("ru"));
    // Written through the database on purpose: the language object was fetched before, and must
    // pick the change up by itself, a little later, hence the wait.
    runTask(c.get<AppSettingsDao>()->writeLocaleCode(QStringLiteral("uz")));
    EXPECT_TRUE(waitUntil([&] { return language->languageCode() == QLatin1String("uz"); }));

    runTask(c.dropScope(kRoot));
    // Checked after the scope is dropped, so that messages from the shutdown count as well.
    EXPECT_FALSE(log.contains(QStringLiteral("failed"))) << log.all().join(QLatin1Char('\n')).toStdString();
}

TEST_F(NetworkScopesTest, TokensAnEarlierReleaseKeptInTheSettingsTableMoveOutOfItOnce) {
    build();
    // The first build only creates the file and its tables. Dropping the scope then ends the app's
    // use of the database before it is opened directly.
    runTask(c.dropScope(kRoot));
    {
        // A settings table as an earlier release left it, with the access token in it.
        sqlite3* raw = nullptr;
        const QString file = tempPath(QStringLiteral("AppData/Local/TOVIX 2.0 Desktop/tovix.sqlite"));
        // Opened without the create flag, so a wrong path fails here and does not leave a new,
        // empty file.
        ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // The result is kept and asserted after the close, because an ASSERT returns at once and
        // would leave the handle open.
        const int rc = sqlite3_exec(raw, "INSERT INTO local_storage(key, value) VALUES('tovixAccessToken', 'old-access')", nullptr,
                                    nullptr, nullptr);
        sqlite3_close(raw);
        ASSERT_EQ(rc, SQLITE_OK);
    }

    build();
    // The token is still available through the storage but no longer in the settings table, so it
    // was moved and not lost.
    EXPECT_EQ(c.get<LocalStorage>()->tovixAccessToken(), QStringLiteral("old-access"));
    EXPECT_FALSE(c.get<KeyValueStore>()->get(storage_keys::tovixAccessToken).has_value());
    runTask(c.dropScope(kRoot));

    // A third start reads the table again from disk, so a row removed only from memory would
    // reappear here.
    build();
    EXPECT_FALSE(c.get<KeyValueStore>()->get(storage_keys::tovixAccessToken).has_value()) << "the row is gone from the file";
}

TEST_F(NetworkScopesTest, ASessionBuildsItsNetworkObjectsOnBeginAndClosesThemAtTheEnd) {
    test::FakeHttpServer http;
    test::FakeWebSocketServer ws;
    ASSERT_TRUE(http.start());
    ASSERT_TRUE(ws.start());
    http.on(QStringLiteral("GET"), QStringLiteral("/slow"), [](const test::RecordedRequest&) {
        auto answer = test::FakeResponse::json({{"ok", true}});
        // Longer than the 2 s the test later waits, so the request can end in time only by being
        // cancelled.
        answer.delay = 5s;
        return answer;
    });
    http.onJson(QStringLiteral("GET"), QStringLiteral("/fast"), {{"ok", true}});

    build();
    auto storage = c.get<LocalStorage>();
    // Selects the development addresses, the ones replaced below.
    runTask(storage->setServerType(QStringLiteral("DEV")));
    runTask(storage->setTovixAccessToken(QStringLiteral("tok-1")));
    // Addresses of the fake servers, above the root scope's URL table.
    ServerHosts hosts = ServerHosts::build();
    hosts.developmentApiUrl = http.baseUrl();
    hosts.developmentWebSocketUrl = ws.url().toString();
    // The scope lies above the root, so its URL table is found first. The factory captures the
    // hosts by value because it runs only at the first lookup.
    auto pushing = c.pushScope(QStringLiteral("servers"), [hosts](Container& s) {
        s.lazy<net::ApiUrls>([hosts](Container& s) { return std::make_shared<net::ApiUrls>(s.get<ServerConfig>(), hosts); });
    });
    runTask(std::move(pushing));

    auto controller = c.get<SessionScopeController>();
    runTask(controller->begin());
    ASSERT_EQ(controller->state(), SessionState::active);
    // Begin built the websocket and, through it, the token-refresh interceptor and its client.
    EXPECT_TRUE(c.isCreated<net::WebSocketService>());
    EXPECT_TRUE(c.isCreated<net::AuthInterceptor>());
    EXPECT_TRUE(c.isCreated<HttpClient>(QString::fromLatin1(net::client_names::sessionDio)));
    EXPECT_TRUE(c.isCreated<CompanyFeatureFlags>());
    // These stay unbuilt until something asks for them, even with the session active.
    EXPECT_FALSE(c.isCreated<net::WsRpcClient>());
    EXPECT_FALSE(c.isCreated<HttpClient>(QString::fromLatin1(net::client_names::syncVersionDio)));
    EXPECT_FALSE(c.isCreated<net::HttpService>());
    EXPECT_FALSE(c.isCreated<net::EposCashboxApiClient>());

    auto webSocket = c.get<net::WebSocketService>();
    ASSERT_TRUE(waitUntil([&] { return webSocket->isConnected(); }));
    ASSERT_EQ(ws.connectionCount(), 1);
    // The websocket passes the token as a query item, bare, while the HTTP header further down has
    // "Bearer " in front.
    EXPECT_EQ(ws.handshakes().first().query.queryItemValue(QStringLiteral("Authorization")), QStringLiteral("tok-1"));

    auto auth = c.get<net::AuthInterceptor>();
    // Ties the interceptor to the session that created it, by number.
    EXPECT_EQ(auth->generation(), controller->generation());
    auto sessionDio = client(net::client_names::sessionDio);
    runTask(sessionDio->get(http.url(QStringLiteral("/fast"))));
    runTask(client(net::client_names::publicDio)->get(http.url(QStringLiteral("/fast"))));
    const auto fast = http.requestsTo(QStringLiteral("GET"), QStringLiteral("/fast"));
    // The two requests ran one after the other, so index 0 is the session client's and index 1 the
    // public client's.
    ASSERT_EQ(fast.size(), 2);
    EXPECT_EQ(fast[0].header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_FALSE(fast[1].hasHeader("Authorization")) << "the public client never carries the session token";

    // In flight when the session ends: a request of the session client and a websocket wait.
    auto slow = sessionDio->get(http.url(QStringLiteral("/slow")));
    auto rpc = c.get<net::WsRpcClient>();
    // The 60 s limit is far above the 1 s allowed below, so the wait cannot end by its own timeout
    // and must be ended by the disposal.
    auto waiting = rpc->awaitResponse(QStringLiteral("c-1"), QStringLiteral("orders"), 60s);
    const QString trafficSession = Log::network()->sessionId();

    // The caller names the session to end by its generation.
    runTask(controller->end(controller->generation(), false));
    EXPECT_EQ(controller->state(), SessionState::inactive);
    EXPECT_FALSE(c.hasScope(QStringLiteral("session")));
    EXPECT_THROW(runTask(std::move(waiting), 1s), net::WsRpcDisposedException);
    try {
        runTask(std::move(slow), 2s);
        ADD_FAILURE() << "the request in flight was not cancelled";
    } catch (const net::HttpError& error) {
        EXPECT_EQ(error.type, net::HttpErrorType::Cancel);
    }
    // The local pointers keep these objects alive after their scope is gone, which is why their
    // closed state can still be read.
    EXPECT_TRUE(webSocket->isDisposed());
    EXPECT_TRUE(auth->isClosed());
    EXPECT_TRUE(sessionDio->isClosed());
    EXPECT_NE(Log::network()->sessionId(), trafficSession) << "the traffic log starts a new session";
    EXPECT_TRUE(storage->tovixAccessToken().isEmpty()) << "sign-out wipes the stored token";
    EXPECT_FALSE(log.contains(QStringLiteral("Session scope: disposing")));
    EXPECT_FALSE(log.contains(QStringLiteral("Disposing the websocket RPC client failed")));

    // The next session gets new objects carrying its own generation.
    runTask(storage->setServerType(QStringLiteral("DEV")));
    // Signing out wiped the first token, so the second session needs one of its own.
    runTask(storage->setTovixAccessToken(QStringLiteral("tok-2")));
    runTask(controller->begin());
    // The old interceptor is still held here, so the new one cannot sit at its address and the
    // comparison is meaningful.
    EXPECT_NE(c.get<net::AuthInterceptor>(), auth);
    EXPECT_EQ(c.get<net::AuthInterceptor>()->generation(), 2);
    // The fake server counts connections over its whole life, so the second session's makes two
    // although the first has ended.
    EXPECT_TRUE(waitUntil([&] { return ws.connectionCount() == 2; }));
    runTask(controller->end(controller->generation(), false));
}

}  // namespace
}  // namespace tovix::app
