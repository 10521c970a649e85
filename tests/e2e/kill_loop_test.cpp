// The till's process killed at random moments of the payment and of the upload, again and
// again, and started on the same files each time: every paid sale reaches the server once and
// the local database stays whole.

#include "main_road_fixture.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/network/api_urls.h"

#include <QProcess>

#include <functional>
#include <random>

namespace tovix::e2e {
namespace {

using test::runTask;
using test::waitUntil;

QString text(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return QString::fromStdString(j[key].get<std::string>());
}

class KillLoop : public MainRoadTest {
protected:
    // On the real clock: a restarted till takes back the leases its killed run left.
    QStringList driverArguments(const QList<Scan>& scans, bool resume) const {
        QStringList args{QStringLiteral("--port"), QString::number(server->port()), QStringLiteral("--cashbox"), cashboxId,
                         QStringLiteral("--shop"), shopId};
        if (resume) args << QStringLiteral("--resume");
        for (const auto& s : scans) args << s.code;
        return args;
    }

    // How many times each paid order is held by the server and by the till.
    void expectEachPaidSaleHeldOnce(const QStringList& paid) {
        QHash<QString, int> held;
        for (const auto& o : server->store().uploadedOrders) {
            const QString id = text(o, "order_id").isEmpty() ? text(o, "id") : text(o, "order_id");
            ++held[id];
        }
        for (const auto& id : paid) EXPECT_EQ(held.value(id), 1) << "paid order " << id.toStdString();
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            EXPECT_EQ(it.value(), 1) << "the server holds " << it.key().toStdString() << " " << it.value() << " times";
            EXPECT_TRUE(paid.contains(it.key())) << "the server holds an order the till has not paid: " << it.key().toStdString();
        }
    }

    // A driver's run: stopped with SIGKILL after `until` or once `killWhen` holds, unless it
    // ended before. The server lives in this process, so events are processed while the driver
    // runs.
    struct Run {
        bool killed = false;
        int exitCode = -1;  // -2: crashed
        qint64 elapsedMs = 0;
        QByteArray output;
    };
    bool startDriver(QProcess& p, const QStringList& args) {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(TOVIX_SALE_DRIVER), args);
        if (p.waitForStarted(10000)) return true;
        ADD_FAILURE() << "the driver did not start: " << p.errorString().toStdString();
        return false;
    }
    Run finishDriver(QProcess& p, std::chrono::milliseconds until, const std::function<bool()>& killWhen = {}) {
        Run run;
        QElapsedTimer clock;
        clock.start();
        while (p.state() != QProcess::NotRunning && clock.elapsed() < until.count() && !(killWhen && killWhen())) test::pumpEvents(10ms);
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            run.killed = true;
            while (p.state() != QProcess::NotRunning) test::pumpEvents(10ms);
        }
        run.elapsedMs = clock.elapsed();
        run.output = p.readAll();
        if (!run.killed) run.exitCode = p.exitStatus() == QProcess::CrashExit ? -2 : p.exitCode();
        return run;
    }
    Run runDriver(const QStringList& args, std::optional<std::chrono::milliseconds> killAfter, std::chrono::milliseconds limit = 150s,
                  const std::function<bool()>& killWhen = {}) {
        QProcess p;
        if (!startDriver(p, args)) return {};
        return finishDriver(p, killAfter.value_or(limit), killWhen);
    }

    // Opens the application's root again over the files the driver left.
    void reopen() {
        runTask(app::configureDependencies(c), 30s);
        ServerHosts hosts = ServerHosts::build();
        hosts.developmentApiUrl = server->baseUrl() + QStringLiteral("/api");
        auto pushing = c.pushScope(QStringLiteral("servers"), [hosts](di::Container& s) {
            s.lazy<net::ApiUrls>([hosts](di::Container& s) { return std::make_shared<net::ApiUrls>(s.get<ServerConfig>(), hosts); });
        });
        runTask(std::move(pushing));
    }

    struct LocalView {
        QStringList paid;
        QStringList faults;
    };
    LocalView readLocal() {
        auto body = [](sql::Session& s) {
            LocalView view;
            for (const auto& id : OrderDao::getIds(s)) {
                const auto order = OrderDao::get(s, id);
                if (order && order->isPaid == true) view.paid << id;
            }
            const auto queuedIds = OutboundOperationDao::getEntityIds(
                s, {OutboundOperationKind::orderCreate, OutboundOperationKind::eposLogUpload, OutboundOperationKind::orderEdit});
            for (const auto& id : queuedIds) {
                const auto order = OrderDao::get(s, id);
                if (!order) view.faults << QStringLiteral("queued without its order: ") + id;
                else if (!order->orderDetail || order->orderDetail->orderItems.value_or(QList<OrderItemRecord>()).isEmpty())
                    view.faults << QStringLiteral("order without lines: ") + id;
            }
            for (const auto& id : view.paid) {
                if (!OutboundOperationDao::getByDeduplicationKey(s, QStringLiteral("order:create:") + id))
                    view.faults << QStringLiteral("paid but never queued: ") + id;
            }
            return view;
        };
        return runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
    }
};

TEST_F(KillLoop, SalesKilledAtRandomMomentsReachTheServerOnceEach) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QList<Scan> scans = chooseScans(0);
    ASSERT_EQ(scans.size(), 3);
    // The files are the driver's from here on.
    while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()), 30s);

    // A soak: TOVIX_E2E_KILLS=200; TOVIX_E2E_KILL_SEED repeats a loop.
    const QByteArray fixed = qgetenv("TOVIX_E2E_KILL_SEED");
    const unsigned seed = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
    const int kills = std::max(1, qEnvironmentVariableIsEmpty("TOVIX_E2E_KILLS") ? 12 : qEnvironmentVariableIntValue("TOVIX_E2E_KILLS"));
    std::printf("kill loop: %d runs, seed %u (TOVIX_E2E_KILL_SEED repeats it)\n", kills, seed);
    std::mt19937 random(seed);
    // One run left to its end tells how long a run takes; the kills fall anywhere within that,
    // from start-up through the payment to the upload's answer.
    const Run measured = runDriver(driverArguments(scans, false), std::nullopt);
    ASSERT_FALSE(measured.killed);
    ASSERT_EQ(measured.exitCode, 0) << measured.output.toStdString();
    std::uniform_int_distribution<int> delayMs(10, int(std::max<qint64>(50, measured.elapsedMs)));
    std::bernoulli_distribution resumeOnly(0.25);

    int killed = 0;
    int killedAfterPayment = 0;
    for (int i = 0; i < kills; ++i) {
        const bool resume = resumeOnly(random);
        const auto after = std::chrono::milliseconds(delayMs(random));
        const Run run = runDriver(driverArguments(scans, resume), after);
        const bool paid = run.output.contains("paid ");
        std::printf("run %d (%s): %s after %lld ms%s\n", i, resume ? "resume" : "sale", run.killed ? "killed" : "ended", qint64(run.elapsedMs),
                    paid ? ", after the payment" : "");
        if (run.killed) {
            ++killed;
            if (paid) ++killedAfterPayment;
        } else {
            EXPECT_EQ(run.exitCode, 0) << "run " << i << ":\n" << run.output.toStdString();
        }
    }
    EXPECT_GT(killed, 0) << "the loop stopped the driver at least once";
    // A last sale run to its end, which also sends whatever the killed runs left queued.
    const Run last = runDriver(driverArguments(scans, false), std::nullopt);
    ASSERT_FALSE(last.killed);
    ASSERT_EQ(last.exitCode, 0) << last.output.toStdString();

    ASSERT_NO_FATAL_FAILURE(reopen());
    const LocalView local = readLocal();
    EXPECT_TRUE(local.faults.isEmpty()) << local.faults.join(QStringLiteral("; ")).toStdString();
    ASSERT_GE(local.paid.size(), 2) << "the measured run and the last one each paid a sale";
    std::printf("kills: %d, kills after the payment: %d, paid sales kept: %lld\n", killed, killedAfterPayment, qint64(local.paid.size()));
    expectEachPaidSaleHeldOnce(local.paid);
}

// A till killed while its upload is out: started again on the real clock, it sends the sale at
// once instead of waiting out the lease the killed run held, and the server keeps it once.
TEST_F(KillLoop, ATillKilledDuringTheUploadSendsTheSaleAtOnceWhenStartedAgain) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QList<Scan> scans = chooseScans(0);
    ASSERT_EQ(scans.size(), 3);
    while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()), 30s);

    // The upload's answer is held back, so the kill falls while the sale is leased and out.
    server->faults().addDelay({QStringLiteral("/api/v2/order-offline"), 60s, 1});
    const Run cut = runDriver(driverArguments(scans, false), std::nullopt, 90s, [&] { return !server->store().orderUploadCounts.isEmpty(); });
    ASSERT_TRUE(cut.killed && cut.output.contains("paid ")) << cut.output.toStdString();
    const QString orderId = server->store().orderUploadCounts.keys().value(0);

    const Run again = runDriver(driverArguments(scans, true), std::nullopt, 60s);
    ASSERT_FALSE(again.killed) << "the restarted till waited on the killed run's lease:\n" << again.output.toStdString();
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_LT(again.elapsedMs, 30'000) << "sent within seconds of the start";
    EXPECT_GE(server->store().orderUploadCounts.value(orderId), 2) << "sent again by the restarted till";
    ASSERT_NO_FATAL_FAILURE(reopen());
    expectEachPaidSaleHeldOnce(readLocal().paid);
}

// Two tills on the same files: the second, started while the first has the sale out, leaves
// that upload to the first, which is still running; the server gets the sale once.
TEST_F(KillLoop, ASecondTillLeavesTheUploadOfOneStillRunningAlone) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QList<Scan> scans = chooseScans(0);
    ASSERT_EQ(scans.size(), 3);
    while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()), 30s);

    server->faults().addDelay({QStringLiteral("/api/v2/order-offline"), 8s, 1});
    QProcess first;
    ASSERT_TRUE(startDriver(first, driverArguments(scans, false)));
    ASSERT_TRUE(waitUntil([&] { return !server->store().orderUploadCounts.isEmpty(); }, 60s)) << first.readAll().toStdString();
    const QString orderId = server->store().orderUploadCounts.keys().value(0);

    // It settles only once the first till has its answer.
    const Run second = runDriver(driverArguments(scans, true), std::nullopt, 60s);
    EXPECT_FALSE(second.killed) << second.output.toStdString();
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_EQ(server->store().orderUploadCounts.value(orderId), 1) << "the second till sent what the first had out";
    const Run firstRun = finishDriver(first, 60s);
    EXPECT_FALSE(firstRun.killed);
    EXPECT_EQ(firstRun.exitCode, 0) << firstRun.output.toStdString();
    ASSERT_NO_FATAL_FAILURE(reopen());
    expectEachPaidSaleHeldOnce(readLocal().paid);
}

}  // namespace
}  // namespace tovix::e2e
