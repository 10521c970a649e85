// The application's own composition for a benchmark: root and session scopes and a real database
// file in a temporary home, signed in against a demo server in this process, the first download
// made through the first-load progress as the program makes it.
#pragma once

#include "app/di/injection.h"
#include "app/di/sale_bloc_factory.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/config/server_environment.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/clients/api_dio_factory.h"
#include "core/network/epos/epos_clients.h"
#include "core/network/http/http_client.h"
#include "core/network/websocket/web_socket_service.h"
#include "core/services/device_info_service.h"
#include "core/services/logging/log.h"
#include "core/services/session_scope_controller.h"
#include "core/utils/functions/free_memory.h"
#include "features/auth/auth_domain_bloc.h"
#include "features/auth/auth_password_bloc.h"
#include "features/auth/auth_repositories.h"
#include "features/main_page/main_repository.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/open_cashbox/open_cashbox_bloc.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "features/shared/confirmation_waiter.h"
#include "features/shared/first_load_progress.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "server/demo_server.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/shared/isolate_compute.h"
#include "tovix_client/users/users_api_client.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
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
        // The heap as the program sets it up, so that its memory is measured as the program's.
        tovix::configureHeap();
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// A line of /proc/self/status in megabytes ("VmHWM", "VmRSS", "RssAnon", "RssFile"); 0 elsewhere.
inline double statusMb(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The peak resident size starts again from the current one.
inline void resetPeak() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) file.write("5");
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

// An EAN-13 code: the three-digit prefix, n in nine digits, its check digit.
inline QString ean13(const char* prefix, int n) {
    QString digits = QString::fromLatin1(prefix) + QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0'));
    int sum = 0;
    for (int k = 0; k < 12; ++k) sum += (digits[k].unicode() - '0') * (k % 2 ? 3 : 1);
    return digits + QChar('0' + (10 - sum % 10) % 10);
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

    // Who signs in: the demo administrator unless told otherwise.
    struct Login {
        QString phone = QStringLiteral("998901112233");
        QString password = QStringLiteral("demo1234");
    };
    static Login cashier() { return {QStringLiteral("998902223344"), QStringLiteral("kassa1234")}; }

    AppRoad(tovix::demo::SeedOptions seed, const QString& device, ServerPlace place) : AppRoad(seed, device, place, Login{}) {}

    AppRoad(tovix::demo::SeedOptions seed, const QString& device, ServerPlace place, Login login) : login_(std::move(login)) {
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
        // The server goes with this process however it ends (a crash, a kill, fail()'s _Exit):
        // a shop's server holds gigabytes that nobody would stop otherwise.
        const pid_t parent = getpid();
        serverProcess_->setChildProcessModifier([parent] {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent died between the fork and the line above.
            if (getppid() != parent) _exit(1);
        });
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
    Login login_;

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
        password.add(auth_password::RequestSignInEvent{domain.state().companyId, entry.companyName, login_.phone,
                                                       login_.password, domain.state().subdomen});
        if (!waitUntil([&] { return password.state().signInStatus == SubmissionStatus::success; }, 30s))
            fail("sign-in", password.state().errorMessage);
        domain.close();
        password.close();
        auto session = c.get<SessionScopeController>();
        run(session->begin());
        if (session->state() != SessionState::active) fail("the session did not begin");
    }

    QString shopId, cashboxId, historyId;

    // The shift of the signed-in user's shop opened on its first cash box and joined, as the
    // shift form does it.
    void openShift(const QString& device) {
        using namespace tovix;
        auto storage = c.get<LocalStorage>();
        main_page::MainDbClient::Daos daos{c.get<ShopDao>(), c.get<CompanyDao>(), c.get<UserDao>(), c.get<UserPermissionsDao>(),
                                           c.get<CompanyCurrencyDao>()};
        main_page::MainRepositoryImpl main(std::make_shared<main_page::MainDbClient>(daos, storage), storage,
                                           c.get<api::users::UsersApiClient>(), c.get<api::cashbox::CashboxApiClient>());
        const std::optional<UserSnapshot> user = run(c.get<UserDao>()->find(storage->userId()));
        if (!user || !user->currentShopId) fail("the signed-in user has no shop");
        shopId = *user->currentShopId;
        run(main.saveCurrentShop(shopId, QString()));

        auto repository = std::make_shared<open_cashbox::OpenCashboxRepositoryImpl>(
            c.get<api::cashbox::CashboxApiClient>(), c.get<net::EposCashboxApiClient>(), c.get<CashboxDao>(), net::eposAccessToken());
        WebSocketConfirmationSource confirmations(c.get<net::WebSocketService>());
        open_cashbox::OpenCashboxBloc bloc(repository, storage, &confirmations);
        bloc.add(open_cashbox::GetCashBoxesEvent{shopId});
        if (!waitUntil([&] { return bloc.state().getCashBoxesStatus == SubmissionStatus::success; }, 30s)) fail("cash boxes");
        for (const auto& box : bloc.state().cashBoxes) {
            if (box.id && cashboxId.isEmpty()) cashboxId = *box.id;
        }
        if (cashboxId.isEmpty()) fail("the shop has no cash box");
        open_cashbox::DoOpenCashBoxEvent open;
        open.cashBoxId = cashboxId;
        open.deviceName = device;
        open.shopId = shopId;
        bloc.add(open);
        waitUntil([&] { return bloc.state().openCashBoxStatus == SubmissionStatus::success || bloc.state().openCashBoxStatus == SubmissionStatus::failure; }, 30s);
        if (bloc.state().openCashBoxStatus != SubmissionStatus::success) fail("open shift", bloc.state().errorMessage.value_or(QString()));
        const std::optional<QString> opened = run(bloc.openedShiftHistoryId(cashboxId));
        if (!opened) fail("no shift history");
        bloc.add(open_cashbox::ChangeStatusEvent{SubmissionStatus::initial, std::nullopt});
        bloc.add(open_cashbox::JoinCashboxShift{device, cashboxId});
        waitUntil([&] { return bloc.state().joinCashboxShiftStatus == SubmissionStatus::success || bloc.state().joinCashboxShiftStatus == SubmissionStatus::failure; }, 30s);
        if (bloc.state().joinCashboxShiftStatus != SubmissionStatus::success) fail("join shift");
        bloc.close();
        historyId = *opened;
        run(storage->setHistoryId(historyId));
        run(main.bindCurrentCashbox(cashboxId));
    }

    // A new sale as the sale page starts one: its controller, the signed-in user read and a new
    // order opened on the shift.
    std::shared_ptr<tovix::sale::SaleBloc> openSale(std::chrono::milliseconds limit = 60s) {
        using namespace tovix;
        auto bloc = app::makeSaleBloc(c);
        bloc->watchLocalData();
        bloc->add(sale::GetUserSelfEvent{true});
        if (!waitUntil([&] { return bloc->state().getUserSelfStatus == SubmissionStatus::success; }, limit)) fail("user");
        bloc->add(sale::CreateOrderEvent{cashboxId, shopId, historyId});
        if (!waitUntil([&] { return bloc->state().order.orderId.has_value(); }, limit)) fail("new order", bloc->state().errorMessage);
        return bloc;
    }

    struct Payment {
        std::chrono::steady_clock::time_point formReady, paid;  // the form's types read and cash set; the payment's end
        tovix::SubmissionStatus status = tovix::SubmissionStatus::initial;
        QString error;
    };
    // The sale's whole total paid in cash through the payment form, as the cashier's key does it.
    Payment payInCash(const tovix::sale::SaleState& state) {
        using namespace tovix;
        payment::MakePaymentSetup setup;
        setup.financesEnabled = state.financesEnabled;
        setup.shopId = shopId;
        setup.totalPrice = state.order.totalPrice.value_or(0).toDouble();
        setup.permissions = state.permissions;
        // Owned as the payment page owns it: its handlers keep it alive past the sale, so a late
        // answer (the online-payment check) meets a closed form rather than freed memory.
        auto form = std::make_shared<payment::MakePaymentBloc>(setup, app::makePaymentServices(c));
        auto& payments = *form;
        payments.add(payment::GetPaymentTypes{cashboxId});
        if (!waitUntil([&] { return !payments.state().paymentTypes.isEmpty(); }, 30s)) fail("payment types");
        std::optional<PaymentTypeEntity> cash;
        for (const auto& t : payments.state().paymentTypes) {
            if (t.paymentTypeId == QStringLiteral("cash")) cash = t;
        }
        if (!cash) fail("no cash payment type");
        payments.add(payment::SelectPaymentEvent{*cash});
        payments.add(payment::UpdatePaymentEvent{*cash, setup.totalPrice});
        if (!waitUntil([&] { return std::abs(payments.state().payAmount - setup.totalPrice) < 1e-6; }, 10s)) fail("cash amount");
        Payment out;
        out.formReady = std::chrono::steady_clock::now();
        payment::DoMakePaymentEvent paying;
        paying.order = state.order;
        paying.orderType = QStringLiteral("SALE");
        paying.staffName = QStringLiteral("Demo Admin");
        payments.add(paying);
        waitUntil([&] {
            const auto s = payments.state().makePaymentStatus;
            return s == SubmissionStatus::success || s == SubmissionStatus::failure;
        },
                  30s);
        out.paid = std::chrono::steady_clock::now();
        out.status = payments.state().makePaymentStatus;
        out.error = payments.state().errorMessage;
        payments.close();
        return out;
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
