#include "core/async/background_worker.h"
#include "core/services/connectivity_service.h"
#include "core/services/device_info_service.h"
#include "core/services/keyboard_listener_service.h"

#include "coro_test.h"
#include "scoped_env.h"

#include <QTcpServer>
#include <QUuid>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

std::shared_ptr<LocalStorage> memoryStorage(std::shared_ptr<MemoryKeyValueBackend> backend = nullptr) {
    if (!backend) backend = std::make_shared<MemoryKeyValueBackend>();
    auto kv = std::make_shared<KeyValueStore>(backend, nullptr);
    return runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
}

TEST(SecureStorageService, TheDeviceGuidIsMadeOnceAndKept) {
    auto secure = std::make_shared<MemorySecureStorage>();
    const auto first = runTask(SecureStorageService::create(secure));
    EXPECT_FALSE(QUuid::fromString(first->deviceGuid()).isNull());
    EXPECT_EQ(first->deviceGuid().size(), 36);
    EXPECT_EQ(runTask(SecureStorageService::create(secure))->deviceGuid(), first->deviceGuid());

    secure->entries["device_guid"] = "";
    const auto replaced = runTask(SecureStorageService::create(secure));
    EXPECT_FALSE(replaced->deviceGuid().isEmpty());
    EXPECT_NE(replaced->deviceGuid(), first->deviceGuid());
    EXPECT_EQ(secure->entries["device_guid"], replaced->deviceGuid());
}

// Values handed out from memory stay stored: a second read sees what the first saw.
TEST(SecureStorageService, ReadingKeepsTheStoredEntries) {
    auto secure = std::make_shared<MemorySecureStorage>();
    runTask(secure->write(QStringLiteral("access_token"), QStringLiteral("abc")));
    EXPECT_EQ(runTask(secure->read(QStringLiteral("access_token"))), std::optional<QString>(QStringLiteral("abc")));
    EXPECT_EQ(runTask(secure->read(QStringLiteral("access_token"))), std::optional<QString>(QStringLiteral("abc")));
    EXPECT_EQ(secure->entries["access_token"], QStringLiteral("abc"));

    const QString guid = runTask(SecureStorageService::create(secure))->deviceGuid();
    for (int start = 0; start < 3; ++start) {
        EXPECT_EQ(runTask(SecureStorageService::create(secure))->deviceGuid(), guid) << "start " << start;
    }
}

// The GUID is no secret: the settings keep a copy, so a till whose credential store lives in
// memory only (no credential service) is the same device after every restart and sign-out.
TEST(SecureStorageService, TheDeviceGuidOutlivesACredentialStoreHeldInMemory) {
    const QString known = QStringLiteral("5b0a2c1e-3f4d-4e6a-9b7c-8d9e0f1a2b3c");
    const QString other = QStringLiteral("0f1e2d3c-4b5a-4697-a8b9-cadbecfd0e1f");
    struct Case {
        const char* what;
        std::optional<QString> inCredentialStore;
        std::optional<QString> inSettings;
        std::optional<QString> kept;  // none: a new GUID
    };
    const Case cases[] = {
        {"a first start", std::nullopt, std::nullopt, std::nullopt},
        {"a restart without a credential service", std::nullopt, known, known},
        {"a credential store that already holds one", known, std::nullopt, known},
        {"the credential store wins over an older copy", known, other, known},
        {"an emptied credential entry with a copy", QString(), known, known},
        {"a copy that is not a GUID", std::nullopt, QStringLiteral("till-1"), std::nullopt},
    };
    for (const auto& c : cases) {
        auto backend = std::make_shared<MemoryKeyValueBackend>();
        auto settings = std::make_shared<KeyValueStore>(backend, nullptr);
        if (c.inSettings) runTask(settings->put(storage_keys::deviceGuid, *c.inSettings));
        auto secure = std::make_shared<MemorySecureStorage>();
        if (c.inCredentialStore) secure->entries["device_guid"] = *c.inCredentialStore;
        const QString guid = runTask(SecureStorageService::create(secure, settings))->deviceGuid();
        if (c.kept) {
            EXPECT_EQ(guid, *c.kept) << c.what;
        } else {
            EXPECT_FALSE(QUuid::fromString(guid).isNull()) << c.what;
            EXPECT_NE(guid, known) << c.what;
        }
        EXPECT_EQ(secure->entries["device_guid"], guid) << c.what;
        EXPECT_EQ(settings->get(storage_keys::deviceGuid), std::optional<QString>(guid)) << c.what;
        // Five more starts, each with a credential store that remembers nothing, and a sign-out's wipe.
        auto storage = runTask(LocalStorage::create(settings, std::make_shared<MemorySecureStorage>()));
        runTask(storage->clear());
        for (int start = 0; start < 5; ++start) {
            EXPECT_EQ(runTask(SecureStorageService::create(std::make_shared<MemorySecureStorage>(), settings))->deviceGuid(), guid)
                << c.what << ", start " << start;
        }
    }
}

struct FixedMachine : MachineInfo {
    QString computerName() const override { return "TILL-7"; }
    QString productName() const override { return "Windows 10 Pro"; }
    QString deviceId() const override { return "dev-42"; }
};

TEST(DeviceInfoService, CopiesTheMachineFactsIntoTheSettings) {
    auto storage = memoryStorage();
    EXPECT_EQ(storage->computerName(), "");
    const auto info = runTask(DeviceInfoService::create(storage, std::make_shared<FixedMachine>(), {"2.4.1", "57"}));
    EXPECT_EQ(info->computerName(), "TILL-7");
    EXPECT_EQ(info->osVersion(), "Windows 10 Pro");
    EXPECT_EQ(storage->deviceID(), "dev-42");
    auto secure = runTask(SecureStorageService::create(std::make_shared<MemorySecureStorage>()));
    const AppDeviceIdentity identity(secure, info);
    EXPECT_EQ(identity.appVersion(), "2.4.1");
    EXPECT_EQ(identity.deviceGuid(), secure->deviceGuid());
}

struct ManualChecker : ReachabilityChecker {
    Listeners<bool> listeners;
    int subscriptions = 0;
    Subscription subscribe(std::function<void(bool)> fn) override {
        ++subscriptions;
        return listeners.subscribe(std::move(fn));
    }
};

TEST(ConnectivityService, PublishesOnlyChangesAndHonoursTheDebugSwitch) {
    auto backend = std::make_shared<MemoryKeyValueBackend>();
    auto storage = memoryStorage(backend);
    auto checker = std::make_shared<ManualChecker>();
    ConnectivityService service(storage, checker);
    QList<bool> published;
    auto sub = service.onChange([&](bool v) { published.push_back(v); });
    service.start();
    service.start();
    EXPECT_EQ(checker->subscriptions, 1);
    EXPECT_TRUE(service.isOnline());

    checker->listeners.notify(true);
    checker->listeners.notify(false);
    checker->listeners.notify(false);
    pumpEvents(std::chrono::milliseconds(5));
    EXPECT_EQ(published, QList<bool>({false}));
    EXPECT_EQ(backend->rows().at("internetConnection"), "false");

    runTask(service.setDebugNetworkEnabled(false));
    checker->listeners.notify(true);
    pumpEvents(std::chrono::milliseconds(5));
    EXPECT_FALSE(service.isOnline());
    runTask(service.setDebugNetworkEnabled(true));
    EXPECT_TRUE(service.isOnline());
    checker->listeners.notify(false);
    pumpEvents(std::chrono::milliseconds(5));
    EXPECT_EQ(published, QList<bool>({false, false, false, true, false}));

    // The stored state is where the next start begins.
    ConnectivityService restarted(memoryStorage(std::make_shared<MemoryKeyValueBackend>(backend->rows())), checker);
    EXPECT_FALSE(restarted.isOnline());
}

// The till is online when the server's port accepts, whatever the system's interfaces say, and
// goes offline when it stops accepting; the system checker's reports only bring a probe forward.
TEST(ServerReachabilityChecker, FollowsTheServersPortNotTheSystem) {
    auto server = std::make_unique<QTcpServer>();
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost));
    const quint16 port = server->serverPort();
    auto system = std::make_shared<ManualChecker>();
    QString target = QStringLiteral("http://127.0.0.1:%1/api").arg(port);
    ServerReachabilityChecker checker([&] { return target; }, system, {.onlineIntervalMs = 20, .offlineIntervalMs = 20, .timeoutMs = 2000});
    QList<bool> seen;
    auto sub = checker.subscribe([&](bool v) { seen.push_back(v); });
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QList<bool>({true}));
    system->listeners.notify(false);  // the interfaces claim offline: the server still answers
    pumpEvents(std::chrono::milliseconds(60));
    EXPECT_EQ(seen, QList<bool>({true})) << "only changes are reported";

    server.reset();
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.last(), false);

    // No usable address (no company chosen yet): nothing is probed or reported.
    target = QStringLiteral("not a url");
    pumpEvents(std::chrono::milliseconds(60));
    EXPECT_EQ(seen.size(), 2);
}

// Another server chosen is probed at once: the result learnt of the old one (out of reach here)
// must not stand for the new one until the next timed probe, long after a sign-in.
TEST(ServerReachabilityChecker, AnotherServerChosenIsProbedAtOnce) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 gone = closed.serverPort();
    closed.close();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QString target = QStringLiteral("http://127.0.0.1:%1/api").arg(gone);
    ServerReachabilityChecker checker([&] { return target; }, nullptr, {.onlineIntervalMs = 60000, .offlineIntervalMs = 60000, .timeoutMs = 2000});
    QList<bool> seen;
    auto sub = checker.subscribe([&](bool v) { seen.push_back(v); });
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QList<bool>({false}));

    target = QStringLiteral("http://127.0.0.1:%1/api").arg(server.serverPort());
    checker.addressChanged();
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }, std::chrono::seconds(5))) << "the new server waited for the timed probe";
    EXPECT_EQ(seen.last(), true);
}

TEST(ServerReachabilityChecker, TheEnvironmentNamesTheProbe) {
    {
        ScopedEnv unset("TOVIX_CONNECTIVITY_PROBE", QByteArray());
        EXPECT_EQ(ServerReachabilityChecker::probeTarget(QStringLiteral("https://a.example/api")), QStringLiteral("https://a.example/api"));
    }
    ScopedEnv probe("TOVIX_CONNECTIVITY_PROBE", " http://127.0.0.1:9/ ");
    EXPECT_EQ(ServerReachabilityChecker::probeTarget(QStringLiteral("https://a.example/api")), QStringLiteral("http://127.0.0.1:9/"));
}

TEST(KeybaordListenerService, TellsDigitsLettersAndDeletionApart) {
    EXPECT_TRUE(KeybaordListenerService::isNumber(Qt::Key_5, Qt::NoModifier));
    EXPECT_FALSE(KeybaordListenerService::isNumber(Qt::Key_5, Qt::KeypadModifier));
    EXPECT_FALSE(KeybaordListenerService::isNumber(Qt::Key_A, Qt::NoModifier));
    EXPECT_TRUE(KeybaordListenerService::isCharacter(Qt::Key_Q));
    EXPECT_FALSE(KeybaordListenerService::isCharacter(Qt::Key_1));
    EXPECT_TRUE(KeybaordListenerService::isBackSpaceOrDelete(Qt::Key_Delete));
    EXPECT_TRUE(KeybaordListenerService::isBackSpaceOrDelete(Qt::Key_Backspace));
    EXPECT_TRUE(KeybaordListenerService::isBackSpaceOrDelete(Qt::Key_unknown, 0x2E));
    EXPECT_FALSE(KeybaordListenerService::isBackSpaceOrDelete(Qt::Key_Escape));
}

TEST(BackgroundWorker, RunsJobsInArrivalOrderAndStartsOnce) {
    if (!async::BackgroundWorker::isInitialized()) runTask(async::BackgroundWorker::initialize());
    EXPECT_THROW(runTask(async::BackgroundWorker::initialize()), std::logic_error);
    auto order = std::make_shared<std::vector<int>>();
    auto mutex = std::make_shared<std::mutex>();
    std::vector<QCoro::Task<int>> jobs;
    for (int i = 0; i < 20; ++i) {
        jobs.push_back(async::BackgroundWorker::execute(
            [order, mutex](int n) {
                std::lock_guard lock(*mutex);
                order->push_back(n);
                return n * 2;
            },
            i));
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(runTask(std::move(jobs[std::size_t(i)])), i * 2);
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(*order, expected);
}

}  // namespace
}  // namespace tovix::test
