// The application's own composition for a benchmark: root and session scopes and a real database
// file in a temporary home, signed in against a demo server in this process, the first download
// made through the first-load progress as the program makes it.
#pragma once

#include "app/di/injection.h"
#include "core/config/server_environment.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/clients/api_dio_factory.h"
#include "core/network/http/http_client.h"
#include "core/services/device_info_service.h"
#include "core/services/logging/log.h"
#include "core/services/session_scope_controller.h"
#include "features/auth/auth_domain_bloc.h"
#include "features/auth/auth_password_bloc.h"
#include "features/auth/auth_repositories.h"
#include "features/shared/first_load_progress.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "server/demo_server.h"
#include "tovix_client/shared/isolate_compute.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace bench_road {

using namespace std::chrono_literals;

[[noreturn]] inline void fail(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "%s: %s %s\n", qPrintable(QCoreApplication::applicationName()), what, qPrintable(detail));
    // Without the static destructors: the scopes are still up, their threads still running.
    std::fflush(nullptr);
    std::_Exit(1);
}

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "tovix_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    // The loop sleeps until an event comes, as the program's does: processEvents with a time
    // limit never waits, and its spinning took a core from the threads being timed.
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (clock.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

template <class T>
T run(QCoro::Task<T> task, std::chrono::milliseconds limit = 60s) {
    app();
    bool finished = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> out{};
    std::exception_ptr error;
    auto drive = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                out.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
    };
    auto running = drive();
    if (!waitUntil([&] { return finished; }, limit)) fail("a step did not finish in time");
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*out);
}

// Where the demo server runs: on the program's thread, on a thread of its own (its answers not
// made on the thread the program's window runs on, as the service is another machine), or in a
// process of its own, so that this process's memory is the program's alone.
enum class ServerPlace { programThread,
                         ownThread,
                         ownProcess };

// Up to the signed-in session; the first download is the caller's to make (and to time).
struct AppRoad {
    QTemporaryDir home;
    std::unique_ptr<tovix::demo::DemoServer> server;
    tovix::di::Container& c = tovix::app::getIt();

    AppRoad(tovix::demo::SeedOptions seed, const QString& device, bool serverThread = false)
        : AppRoad(seed, device, serverThread ? ServerPlace::ownThread : ServerPlace::programThread) {}

    AppRoad(tovix::demo::SeedOptions seed, const QString& device, ServerPlace place) {
        using namespace tovix;
        app();
        for (const char* name : {"HOME", "USERPROFILE"}) qputenv(name, home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        if (!Log::network()) Log::setNetwork(std::make_shared<network_debugger::NetworkDebugger>(nullptr));
        api::setComputeHook(api::backgroundWorkerHook());

        demo::ServerOptions options;
        options.seed = seed;
        options.fiscalPort = -1;
        bool started = false;
        const auto make = [&] {
            server = std::make_unique<demo::DemoServer>(options);
            started = server->start();
            if (started) {
                baseUrl_ = server->baseUrl();
                port_ = server->port();
            }
        };
        if (place == ServerPlace::ownProcess) {
            started = startServerProcess(seed);
        } else if (place == ServerPlace::ownThread) {
            serverThread_ = std::make_unique<QThread>();
            serverThread_->start();
            serverHome_ = std::make_unique<QObject>();
            serverHome_->moveToThread(serverThread_.get());
            QMetaObject::invokeMethod(serverHome_.get(), make, Qt::BlockingQueuedConnection);
        } else {
            make();
        }
        if (!started) fail("the demo server did not start");

        run(app::configureDependencies(c));
        ServerHosts hosts = ServerHosts::build();
        hosts.developmentApiUrl = baseUrl_ + QStringLiteral("/api");
        hosts.developmentWebSocketUrl = QStringLiteral("ws://127.0.0.1:%1/ws").arg(port_);
        hosts.developmentEposUrl = baseUrl_ + QStringLiteral("/epos/uzpos");
        run(c.pushScope(QStringLiteral("servers"), [hosts](di::Container& s) {
            s.lazy<net::ApiUrls>([hosts](di::Container& s) { return std::make_shared<net::ApiUrls>(s.get<ServerConfig>(), hosts); });
        }));
        signIn(device);
    }

    // The scopes go as the program's shut-down drops them, while the event loop runs. Left to the
    // container's static destructor at exit, they went after the statics made since (the search
    // index's list of its objects among them), while the database thread still ran a catch-up
    // slice that reads that list.
    ~AppRoad() {
        while (c.scopeCount() > 0) run(c.dropScope(c.topScopeName()));
        if (serverThread_) {
            QMetaObject::invokeMethod(
                serverHome_.get(), [this] { server.reset(); }, Qt::BlockingQueuedConnection);
            serverThread_->quit();
            serverThread_->wait();
        }
        server.reset();
        if (serverProcess_) {
            serverProcess_->kill();
            serverProcess_->waitForFinished(10000);
        }
    }

private:
    std::unique_ptr<QThread> serverThread_;
    std::unique_ptr<QObject> serverHome_;
    std::unique_ptr<QProcess> serverProcess_;
    QString baseUrl_;
    quint16 port_ = 0;

    // The demo server program beside this one, seeded alike; up once it prints its port.
    bool startServerProcess(const tovix::demo::SeedOptions& seed) {
        serverProcess_ = std::make_unique<QProcess>();
        serverProcess_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        serverProcess_->start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tovix_demo_server")),
                              {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fiscal-port"), QStringLiteral("-1"),
                               QStringLiteral("--label-scale-port"), QStringLiteral("-1"), QStringLiteral("--products"), QString::number(seed.products),
                               QStringLiteral("--customers"), QString::number(seed.customers), QStringLiteral("--orders"),
                               QString::number(seed.orders), QStringLiteral("--seed"), QString::number(seed.seed)});
        if (!serverProcess_->waitForStarted(10000)) return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 600000) {
            if (!serverProcess_->canReadLine() && !serverProcess_->waitForReadyRead(1000)) {
                if (serverProcess_->state() != QProcess::Running) return false;
                continue;
            }
            while (serverProcess_->canReadLine()) {
                const QByteArray line = serverProcess_->readLine().trimmed();
                if (!line.startsWith("port=")) continue;
                port_ = quint16(line.mid(5).toUInt());
                baseUrl_ = QStringLiteral("http://127.0.0.1:%1").arg(port_);
                return port_ != 0;
            }
        }
        return false;
    }

public:
    void signIn(const QString& device) {
        using namespace tovix;
        auto storage = c.get<LocalStorage>();
        std::shared_ptr<const net::ApiUrls> urls = c.get<net::ApiUrls>();
        auto publicHttp = c.get<net::HttpClient>(QString::fromLatin1(net::client_names::publicDio));
        const auth::CompanyEntry entry = auth::parseCompanyEntry(QStringLiteral("dev:demo"));
        run(storage->setServerType(entry.serverType));
        auth::AuthDomainBloc domain(std::make_shared<auth::AuthDomainRepositoryImpl>(publicHttp, urls), storage);
        domain.add(auth::CheckCompanyEvent{entry.companyName});
        if (!waitUntil([&] { return domain.state().checkCompanyStatus == SubmissionStatus::success; }, 30s))
            fail("company check", domain.state().errorMessage);
        const QString guid = c.get<SecureStorageService>()->deviceGuid();
        auth_password::AuthPasswordBloc password(std::make_shared<auth::AuthPasswordRepositoryImpl>(publicHttp, urls), guid, device, storage);
        password.add(auth_password::RequestSignInEvent{domain.state().companyId, entry.companyName, QStringLiteral("998901112233"),
                                                       QStringLiteral("demo1234"), domain.state().subdomen});
        if (!waitUntil([&] { return password.state().signInStatus == SubmissionStatus::success; }, 30s))
            fail("sign-in", password.state().errorMessage);
        domain.close();
        password.close();
        auto session = c.get<SessionScopeController>();
        run(session->begin());
        if (session->state() != SessionState::active) fail("the session did not begin");
    }

    // The first download as the first-load dialog runs it; `onStatus` sees every status it passes
    // through, as the dialog would show it.
    void firstDownload(std::chrono::milliseconds limit = 180s, const std::function<void(const tovix::FirstLoadStatus&)>& onStatus = {}) {
        auto progress = c.get<tovix::FirstLoadProgress>();
        progress->start();
        // Read as often as a window repaints, not on every event the load posts.
        QElapsedTimer since;
        since.start();
        waitUntil(
            [&] {
                if (since.elapsed() < 16) return false;
                since.restart();
                const auto s = progress->status();
                if (onStatus) onStatus(s);
                return s.isCompleted || s.failed;
            },
            limit);
        if (!progress->status().isCompleted) fail("first download", progress->status().errorMessage.value_or(QString()));
    }
};

}  // namespace bench_road
