/*
 * Registers the network and platform services in two scopes and gives the session's start and end
 * their handles on them. The root part awaits its services one by one, since later factories look
 * up earlier results, and then adds objects made at first use. The session part adds clients that
 * are closed with the session, while the health, the URL table and the client factory they use
 * stay in the root. At a session's end, pending answers can be abandoned and requests cut off
 * without creating anything that was never used. One token refresher, found inside the session's
 * HTTP client, serves both the HTTP requests and the websocket.
 */
#include "app/di/network_module.h"

#include "app/di/injection.h"
#include "app/di/legacy_store_registrations.h"
#include "app/di/network_adapters.h"
#include "app/di/session_module.h"
#include "app/session/session_services.h"
#include "app/startup_notice.h"
#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/di/container.h"
#include "core/local_source/guarded_secure_storage.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/local_storage_dao_backend.h"
#include "core/local_source/secure_storage.h"
#include "core/network/api_urls.h"
#include "core/network/clients/api_dio_factory.h"
#include "core/network/epos/epos_clients.h"
#include "core/network/http_service.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/interceptors/service_health.h"
#include "core/network/websocket/web_socket_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/analytics_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/device_info_service.h"
#include "core/services/feature_flags.h"
#include "core/services/remote_config/remote_config_service.h"
#include "core/services/session_scope_controller.h"
#include "core/utils/functions/shop_clock.h"
#include "database/local_storage/bind_key_value_store.h"
#include "network_debugger/features/capture/data/http_logging_interceptor.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/capture/data/websocket_logging_interceptor.h"

#include <QPointer>

namespace tovix::app {

using di::Container;
using net::HttpClient;
namespace names = net::client_names;

namespace {

const QStringList kProd{QStringLiteral("prod")};

QString nameOf(const char* name) {
    return QString::fromLatin1(name);
}

// Objects of the event loop go with the loop's next turn, never inside one of their own signals.
template <class T, class... Args>
std::shared_ptr<T> makeQObject(Args&&... args) {
    // The last release only queues the deletion, so the object still exists until the loop turns.
    // Whatever must stop at once belongs in the object's dispose and not in its destructor.
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T* object) { object->deleteLater(); });
}

// --- the root scope's awaited factories, in build order ---

QCoro::Task<std::shared_ptr<RemoteConfigService>> remoteConfig(Container&) {
    auto creating = RemoteConfigServiceImpl::create();
    // Converted here because a task of the implementation's pointer is not a task of the
    // interface's pointer, and the interface is the type the container registers. The flags, the
    // configuration values and the request language do the same.
    std::shared_ptr<RemoteConfigService> service = co_await std::move(creating);
    co_return service;
}

QCoro::Task<std::shared_ptr<FeatureFlagsService>> featureFlags(Container& c) {
    auto creating = FeatureFlagsServiceImpl::create(c.get<RemoteConfigService>());
    std::shared_ptr<FeatureFlagsService> service = co_await std::move(creating);
    co_return service;
}

QCoro::Task<std::shared_ptr<ConfigValuesService>> configValues(Container& c) {
    auto creating = ConfigValuesServiceImpl::create(c.get<RemoteConfigService>());
    std::shared_ptr<ConfigValuesService> service = co_await std::move(creating);
    co_return service;
}

QCoro::Task<std::shared_ptr<SecureStorageService>> secureStorage(Container& c) {
    auto opening = openSecureStorage(c.get<SecureStorage>(), c.get<KeyValueStore>());
    co_return co_await std::move(opening);
}

QCoro::Task<std::shared_ptr<net::RequestLanguage>> requestLanguage(Container& c) {
    auto creating = SettingsRequestLanguage::create(c.get<AppSettingsDao>());
    std::shared_ptr<net::RequestLanguage> language = co_await std::move(creating);
    co_return language;
}

// The settings table of the main database, held in memory: the legacy reference import first,
// then the table loaded, then every write mirrored into the legacy store.
QCoro::Task<std::shared_ptr<KeyValueStore>> keyValueStore(Container& c) {
    auto database = c.get<TovixSqliteDatabase>();
    std::shared_ptr<legacy::LegacyObjectStore> store;
    // A handle that is not registered and a handle without a store both reach the binding as a
    // null store.
    if (c.isRegistered<LegacyStoreHandle>()) store = c.get<LegacyStoreHandle>()->store;
    auto binding = legacy::bindKeyValueStore(std::move(database), std::move(store));
    co_return co_await std::move(binding);
}

QCoro::Task<std::shared_ptr<LocalStorage>> localStorage(Container& c) {
    // Stands on two earlier awaited services: the settings held in memory and the credential
    // storage, which is the fallback in memory when the platform's could not be used.
    auto creating = LocalStorage::create(c.get<KeyValueStore>(), c.get<SecureStorageService>()->storage());
    std::shared_ptr<LocalStorage> storage = co_await std::move(creating);
    // Screens show times on the clock of the company's zone.
    ShopClock::setZoneSource([weak = std::weak_ptr<LocalStorage>(storage)] {
        // The clock's source is set for the whole process and can outlast this storage, so it
        // holds it weakly and answers with an empty zone once the storage is gone.
        const auto s = weak.lock();
        return s ? s->timeZone() : QString();
    });
    co_return storage;
}

QCoro::Task<std::shared_ptr<DeviceInfoService>> deviceInfo(Container& c) {
    auto creating = DeviceInfoService::create(c.get<LocalStorage>(), std::make_shared<PortableMachineInfo>());
    co_return co_await std::move(creating);
}

// --- lazy root factories ---

// The service health's probe: the server's clock, asked with the session's client, which tells
// the health what it meets. Offline, or outside a session, nothing is asked.
QCoro::Task<void> askServerTime(Container* c) {
    // With no connectivity service registered the probe goes on; only a known "offline" stops it.
    // A missing scope controller, below, does stop it, since without one no session can be active.
    if (c->isRegistered<ConnectivityService>() && !c->get<ConnectivityService>()->isOnline()) co_return;
    // Not while a session begins or ends: its clients may be half made or closed.
    if (!c->isRegistered<SessionScopeController>() || c->get<SessionScopeController>()->state() != SessionState::active) co_return;
    const QString session = nameOf(names::sessionDio);
    // Asked before the lookup because the name is registered by the session scope only, while the
    // probe belongs to the root and goes on between sessions.
    if (!c->isRegistered<HttpClient>(session)) co_return;
    auto client = c->get<HttpClient>(session);
    const QUrl url(net::ApiUrls::join(c->get<net::ApiUrls>()->baseUrlFor(), QStringLiteral("v1/system/current-utc-time")));
    auto asking = client->get(url);
    // The time in the reply is not used; what counts is whether the request got through. A failure
    // leaves this task as its exception.
    co_await std::move(asking);
}

std::shared_ptr<net::ServiceHealth> serviceHealth(Container& c) {
    // The probe keeps the container's address and looks the session client up afresh each time. A
    // client captured here would tie this root object to a single session and be of no use after
    // the next sign-in. The container has to outlive the health object for the same reason.
    auto health = std::make_shared<net::ServiceHealth>();
    // Often enough that the screens' notice goes within a few seconds of the service's return.
    health->probeWith([container = &c] { return askServerTime(container); }, std::chrono::seconds(3));
    return health;
}

std::shared_ptr<net::ApiDioFactory> apiDioFactory(Container& c) {
    std::shared_ptr<network_debugger::NetworkLogService> log = c.get<network_debugger::NetworkLogService>();
    // Each call makes a new interceptor with a bare pointer to the log. The shared pointer
    // captured here keeps the log alive for as long as the client factory holds this function.
    net::ApiDioFactory::LoggingInterceptorFactory logging = [log] {
        return std::make_shared<network_debugger::HttpLoggingInterceptor>(log.get());
    };
    auto factory = std::make_shared<net::ApiDioFactory>(c.get<net::DeviceIdentity>(), c.get<net::RequestLanguage>(), c.get<net::ApiUrls>(),
                                                        std::move(logging));
    // Done before the factory is handed out, so no client can be made by it before the health is
    // known to it.
    factory->reportTo(c.get<net::ServiceHealth>());
    return factory;
}

std::shared_ptr<AnalyticsService> analytics(Container& c) {
    auto device = c.get<DeviceInfoService>();
    // The device GUID comes from the secure storage service, so analytics can be made only after
    // that awaited registration; being lazy, it is not looked up during the build.
    auto backend = MeasurementProtocolAnalytics::fromEnvironment(c.get<SecureStorageService>()->deviceGuid());
    return std::make_shared<AnalyticsService>(c.get<LocalStorage>(), std::move(device), std::move(backend));
}

// --- session factories ---

std::shared_ptr<HttpClient> sessionDio(Container& c) {
    // Controller and analytics are root objects; the expiry handler made below shares them, so a
    // session that expires can still report its event and reach the controller.
    auto controller = c.get<SessionScopeController>();
    auto analytics = c.get<AnalyticsService>();
    SessionModule::SendEvent sendEvent = [analytics](const QString& name, const std::optional<QString>& subEventName) {
        analytics->sendEvent(name, subEventName);
    };
    // The generation is read now: the client is built right after the push, for this session.
    auto made = net::createSessionClient(c.get<net::ApiDioFactory>(), c.get<net::NetworkCredentials>(), controller->generation(),
                                         SessionModule::sessionExpiry(controller, std::move(sendEvent)));
    return made.client;
}

// The refresher is taken from the session client's own chain and never built here. A second one
// would renew tokens apart from the first, with the websocket and the HTTP requests no longer
// sharing one renewal.
std::shared_ptr<net::AuthInterceptor> authInterceptor(Container& c) {
    auto client = c.get<HttpClient>(nameOf(names::sessionDio));
    std::shared_ptr<net::AuthInterceptor> found;
    int count = 0;
    for (const auto& interceptor : client->interceptors()) {
        if (auto auth = std::dynamic_pointer_cast<net::AuthInterceptor>(interceptor)) {
            found = std::move(auth);
            ++count;
        }
    }
    // Exactly one is accepted. A chain with none fails with a count of 0, and a chain with two
    // fails with a count of 2 instead of silently using the last one found.
    if (count != 1) {
        throw di::ContainerError(QStringLiteral("sessionDio holds %1 token-refresh interceptors instead of one").arg(count));
    }
    return found;
}

// Looking this up also creates the session's HTTP client, because the refresher is found inside
// it. The log goes in as a bare pointer and is kept alive by its root registration, not by the
// socket.
std::shared_ptr<net::WebSocketService> webSocket(Container& c) {
    auto log = c.get<network_debugger::NetworkLogService>();
    std::shared_ptr<const net::NetworkReachability> reachability = c.get<net::NetworkReachability>();
    std::shared_ptr<net::TokenRefresher> refresher = c.get<net::AuthInterceptor>();
    return makeQObject<net::WebSocketService>(c.get<net::NetworkCredentials>(), std::shared_ptr<const net::ApiUrls>(c.get<net::ApiUrls>()),
                                              std::move(reachability), std::move(refresher),
                                              network_debugger::WebSocketLoggingInterceptor::factory(log.get()));
}

}  // namespace

// A failure is logged and goes no further, so the disposal of the scope's other objects is not cut
// short by it. closeSessionNetworkRequests may already have closed the same client, so close(true)
// can reach it twice.
QCoro::Task<void> closeDioForcefully(std::shared_ptr<HttpClient> client) {
    try {
        client->close(true);
    } catch (...) {
        Log::e(QStringLiteral("Closing an HTTP client failed"), LogError(std::current_exception()));
    }
    co_return;
}

// Like the HTTP clients' disposal, it turns an exception into a log entry so that the session can
// go on ending.
QCoro::Task<void> disposeWsRpcClient(std::shared_ptr<net::WsRpcClient> client) {
    try {
        client->dispose();
    } catch (...) {
        Log::e(QStringLiteral("Disposing the websocket RPC client failed"), LogError(std::current_exception()));
    }
    co_return;
}

// The order is fixed by the lookups inside the factories: the flags and configuration values need
// remote configuration, secure storage needs the settings, local storage needs both of these, and
// device information needs local storage. The numbers in the variable names are not the order: a7
// runs after a10.
QCoro::Task<void> registerRootNetwork(Container& c) {
    // Awaited, one after another.
    auto a4 = c.awaited<RemoteConfigService>(&remoteConfig, {.env = kProd, .dispose = [](std::shared_ptr<RemoteConfigService> s) {
                                                                 // The dispose is called on the implementation's
                                                                 // type; another implementation of the interface is
                                                                 // left as it is.
                                                                 if (auto impl = std::dynamic_pointer_cast<RemoteConfigServiceImpl>(s)) impl->dispose();
                                                             }});
    co_await std::move(a4);
    auto a5 = c.awaited<FeatureFlagsService>(&featureFlags, {.env = kProd});
    co_await std::move(a5);
    auto a6 = c.awaited<ConfigValuesService>(&configValues, {.env = kProd});
    co_await std::move(a6);
    // The system keychain, which start-up waits on only so long and says meanwhile what it waits for.
    c.lazy<SecureStorage>(
        [](Container&) {
            // Registering creates nothing. The keychain object is first made when the secure
            // storage factory, awaited further down, looks it up, so this line must stay ahead of
            // that one.
            return std::make_shared<GuardedSecureStorage>(std::make_shared<KeychainSecureStorage>(),
                                                          GuardedSecureStorage::Options{.waiting = &startup_notice::secureStorageWaiting});
        },
        {.env = kProd});
    // Reads the locale code through AppSettingsDao, which has to be registered by then. A failed
    // read is not caught and ends the root build.
    auto a9 = c.awaited<net::RequestLanguage>(&requestLanguage);
    co_await std::move(a9);
    auto a10 = c.awaited<KeyValueStore>(&keyValueStore);
    co_await std::move(a10);
    // After the settings: the device GUID's copy there outlives a credential store in memory.
    auto a7 = c.awaited<SecureStorageService>(&secureStorage);
    co_await std::move(a7);
    auto a11 = c.awaited<LocalStorage>(&localStorage);
    co_await std::move(a11);
    auto a12 = c.awaited<DeviceInfoService>(&deviceInfo, {.env = kProd});
    co_await std::move(a12);

    // Lazy, created at first lookup.
    c.lazy<ServerConfig>([](Container& c) { return std::make_shared<LocalStorageServerConfig>(c.get<LocalStorage>()); });
    // Reads from the root's local storage, not from a session object, so it can be looked up
    // before any sign-in.
    c.lazy<net::NetworkCredentials>([](Container& c) { return std::make_shared<LocalStorageNetworkCredentials>(c.get<LocalStorage>()); });
    c.lazy<net::DeviceIdentity>([](Container& c) { return std::make_shared<AppDeviceIdentity>(c.get<SecureStorageService>(), c.get<DeviceInfoService>()); });
    c.lazy<net::ApiUrls>([](Container& c) { return std::make_shared<net::ApiUrls>(c.get<ServerConfig>()); });
    c.lazy<net::ServiceHealth>(&serviceHealth);
    c.lazy<net::ApiDioFactory>(&apiDioFactory);
    // Several clients share the type HttpClient and are told apart by name alone, so a lookup has
    // to give the name. The four registered here have no dispose and belong to the root: they are
    // not closed when a session ends.
    c.lazy<HttpClient>([](Container& c) { return c.get<net::ApiDioFactory>()->createVersion(); }, {.name = nameOf(names::versionDio)});
    c.lazy<HttpClient>([](Container& c) { return c.get<net::ApiDioFactory>()->createDownload(); }, {.name = nameOf(names::snapshotDio)});
    c.lazy<HttpClient>([](Container& c) { return c.get<net::ApiDioFactory>()->createApi(); }, {.name = nameOf(names::publicDio)});
    c.lazy<HttpClient>([](Container& c) { return c.get<net::ApiDioFactory>()->createEpos(); }, {.name = nameOf(names::eposDio)});
    // The server's own address decides "online"; the system's checker only hurries the probe.
    c.lazy<ReachabilityChecker>([](Container& c) {
        auto system = makeQObject<SystemReachabilityChecker>();
        // The target is a function and not a fixed address, so a probe after a change of server
        // asks for the base URL as it is then.
        auto checker = makeQObject<ServerReachabilityChecker>(
            [] { return ServerReachabilityChecker::probeTarget(getIt().get<net::ApiUrls>()->baseUrlFor()); }, system);
        // Another server chosen (a company's sign-in, a sign-out) is probed at once: the last
        // result was about the old one, and a first download asked for meanwhile would be
        // refused as offline.
        QPointer<ServerReachabilityChecker> weak(checker.get());
        // The checker holds this watch itself, so a shared pointer in the callback would keep it
        // alive for good. The call is queued so that the probe starts after the code that changed
        // the address has returned, and the pointer is tested again then, as the checker may be
        // gone.
        checker->setAddressWatch(c.get<LocalStorage>()->watchServerAddress([weak] {
            QMetaObject::invokeMethod(
                weak, [weak] { if (weak) weak->addressChanged(); }, Qt::QueuedConnection);
        }));
        return checker;
    });
    c.lazy<ConnectivityService>([](Container& c) { return std::make_shared<ConnectivityService>(c.get<LocalStorage>(), c.get<ReachabilityChecker>()); },
                                {.dispose = di::disposeLogged(&ConnectivityService::dispose, QStringLiteral("Disposing the connectivity service failed"))});
    c.lazy<net::NetworkReachability>([](Container& c) { return std::make_shared<ConnectivityNetworkReachability>(c.get<ConnectivityService>()); });
    c.lazy<AnalyticsService>(&analytics);
}

void registerSessionNetwork(Container& c) {
    // Both EPOS clients are new for each session but send through the root's eposDio, so the end
    // of a session does not close that connection.
    c.lazy<net::EposCashboxApiClient>([](Container& c) { return std::make_shared<net::EposCashboxApiClient>(c.get<HttpClient>(nameOf(names::eposDio)), *c.get<net::ApiUrls>()); });
    c.lazy<net::EposTransactionsApiClient>([](Container& c) { return std::make_shared<net::EposTransactionsApiClient>(c.get<HttpClient>(nameOf(names::eposDio)), *c.get<net::ApiUrls>()); });
    c.lazy<net::HttpService>([](Container& c) { return std::make_shared<net::HttpService>(std::make_shared<NetworkLogFetchTrafficLog>(c.get<network_debugger::NetworkLogService>())); });
    c.lazy<CompanyFeatureFlags>([](Container& c) { return std::make_shared<CompanyFeatureFlags>(c.get<LocalStorage>()); },
                                {.dispose = di::disposeLogged(&CompanyFeatureFlags::dispose, QStringLiteral("Session scope: disposing the feature flags failed"))});
    c.lazy<HttpClient>(
        [](Container& c) {
            // A client of its own although versionDio is made by the same call: this one is closed
            // by force with the session, which would cut off the root's users if the two were
            // shared.
            auto client = c.get<net::ApiDioFactory>()->createVersion();
            // The sync's requests are most of what meets the service in an outage.
            client->addInterceptor(std::make_shared<net::ServiceHealthInterceptor>(c.get<net::ServiceHealth>()));
            return client;
        },
        {.name = nameOf(names::syncVersionDio), .dispose = &closeDioForcefully});
    c.lazy<HttpClient>(&sessionDio, {.name = nameOf(names::sessionDio), .dispose = &closeDioForcefully});
    // No dispose here: the object belongs to the session client's chain and is closed in
    // closeSessionNetworkRequests, ahead of that client.
    c.lazy<net::AuthInterceptor>(&authInterceptor);
    c.lazy<net::WebSocketService>(&webSocket, {.dispose = di::disposeLogged(&net::WebSocketService::dispose, QStringLiteral("Session scope: disposing the websocket failed"))});
    // The RPC client gets a bare pointer and no share in the socket. The lookup creates the socket
    // first if need be, and the container's own reference keeps it alive.
    c.lazy<net::WsRpcClient>([](Container& c) { return makeQObject<net::WsRpcClient>(c.get<net::WebSocketService>().get()); },
                             {.dispose = &disposeWsRpcClient});
}

// The lookups create both services now, and with the socket the session's HTTP client, but nothing
// connects or starts until the two functions are called. Each function shares its service, so it
// stays valid for as long as `services` holds it.
void lookUpNetworkSessionServices(Container& c, SessionServices& services) {
    auto webSocket = c.get<net::WebSocketService>();
    auto flags = c.get<CompanyFeatureFlags>();
    services.connectWebSocket = [webSocket] { webSocket->connect(); };
    services.startFeatureFlags = [flags] { flags->start(); };
}

void abandonPendingNetworkAnswers(Container& c) {
    // Asks isCreated and not isRegistered: a lookup of a lazy object would build the RPC client,
    // its socket and the session's HTTP client just to abandon nothing.
    if (c.isCreated<net::WsRpcClient>()) c.get<net::WsRpcClient>()->abortPendingResponses();
}

void closeSessionNetworkRequests(Container& c) {
    const QString session = nameOf(names::sessionDio);
    if (c.isCreated<HttpClient>(session)) {
        auto client = c.get<HttpClient>(session);
        for (const auto& interceptor : client->interceptors()) {
            // The refresher is closed before the client, so it is already shut when the forced
            // close reaches the requests under way. In the other order it would still be open
            // while they end.
            if (auto auth = std::dynamic_pointer_cast<net::AuthInterceptor>(interceptor)) auth->close();
        }
        client->close(true);
    }
    const QString syncVersion = nameOf(names::syncVersionDio);
    // The sync's client is separate from the session's and has to be closed by itself; again only
    // if it was ever used.
    if (c.isCreated<HttpClient>(syncVersion)) c.get<HttpClient>(syncVersion)->close(true);
}

QString storedAccessToken(Container& c) {
    // Before local storage is registered the answer is an empty string and not an exception, so a
    // caller cannot tell "too early" from "no token stored".
    if (!c.isRegistered<LocalStorage>()) return {};
    return c.get<LocalStorage>()->tovixAccessToken();
}

}  // namespace tovix::app
