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
    // Longer than the outbound engine's upload lease.
    static constexpr qint64 kLeaseMs = 250'000;

    // Run `restart` starts after the upload lease of every run before it ran out (a killed run
    // cannot hand its lease back; the next instance waits the lease out).
    QStringList driverArguments(const QList<Scan>& scans, bool resume, int restart) const {
        QStringList args{QStringLiteral("--port"), QString::number(server->port()), QStringLiteral("--cashbox"), cashboxId,
                         QStringLiteral("--shop"), shopId, QStringLiteral("--clock-ahead-ms"), QString::number(qint64(restart) * kLeaseMs)};
        if (resume) args << QStringLiteral("--resume");
        for (const auto& s : scans) args << s.code;
        return args;
    }

    // Starts the driver; stops it with SIGKILL after `killAfter` unless it ended before. The
    // server lives in this process, so events are processed while the driver runs.
    struct Run {
        bool killed = false;
        int exitCode = -1;
        qint64 elapsedMs = 0;
        QByteArray output;
    };
    Run runDriver(const QStringList& args, std::optional<std::chrono::milliseconds> killAfter, std::chrono::milliseconds limit = 150s) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(TOVIX_SALE_DRIVER), args);
        Run run;
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "the driver did not start: " << p.errorString().toStdString();
            return run;
        }
        QElapsedTimer clock;
        clock.start();
        const auto until = killAfter.value_or(limit);
        while (p.state() != QProcess::NotRunning && clock.elapsed() < until.count()) test::pumpEvents(10ms);
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            run.killed = true;
            while (p.state() != QProcess::NotRunning) test::pumpEvents(10ms);
        }
        run.elapsedMs = clock.elapsed();
        run.output = p.readAll();
        if (!run.killed && p.exitStatus() == QProcess::CrashExit) run.exitCode = -2;
        run.exitCode = run.killed ? -1 : p.exitCode();
        return run;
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

    const QByteArray fixed = qgetenv("TOVIX_E2E_KILL_SEED");
    const unsigned seed = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
    std::printf("kill loop seed: %u (TOVIX_E2E_KILL_SEED repeats it)\n", seed);
    std::mt19937 random(seed);
    // One run left to its end tells how long a run takes; the kills fall anywhere within that,
    // from start-up through the payment to the upload's answer.
    const Run measured = runDriver(driverArguments(scans, false, 0), std::nullopt);
    ASSERT_FALSE(measured.killed);
    ASSERT_EQ(measured.exitCode, 0) << measured.output.toStdString();
    std::uniform_int_distribution<int> delayMs(10, int(std::max<qint64>(50, measured.elapsedMs)));
    std::bernoulli_distribution resumeOnly(0.25);

    int killed = 0;
    constexpr int kKills = 12;
    for (int i = 0; i < kKills; ++i) {
        const bool resume = resumeOnly(random);
        const auto after = std::chrono::milliseconds(delayMs(random));
        const Run run = runDriver(driverArguments(scans, resume, i + 1), after);
        const bool paid = run.output.contains("paid ");
        std::printf("run %d (%s): %s after %lld ms%s\n", i, resume ? "resume" : "sale", run.killed ? "killed" : "ended", qint64(run.elapsedMs),
                    paid ? ", after the payment" : "");
        if (run.killed) ++killed;
        else EXPECT_EQ(run.exitCode, 0) << "run " << i << ":\n" << run.output.toStdString();
    }
    EXPECT_GT(killed, 0) << "the loop stopped the driver at least once";
    // A last sale run to its end, which also sends whatever the killed runs left queued.
    const Run last = runDriver(driverArguments(scans, false, kKills + 1), std::nullopt);
    ASSERT_FALSE(last.killed);
    ASSERT_EQ(last.exitCode, 0) << last.output.toStdString();

    ASSERT_NO_FATAL_FAILURE(reopen());
    const LocalView local = readLocal();
    EXPECT_TRUE(local.faults.isEmpty()) << local.faults.join(QStringLiteral("; ")).toStdString();
    ASSERT_GE(local.paid.size(), 2) << "the measured run and the last one each paid a sale";
    std::printf("paid sales kept: %lld\n", qint64(local.paid.size()));
    QHash<QString, int> held;
    for (const auto& o : server->store().uploadedOrders) {
        const QString id = text(o, "order_id").isEmpty() ? text(o, "id") : text(o, "order_id");
        ++held[id];
    }
    for (const auto& id : local.paid) EXPECT_EQ(held.value(id), 1) << "paid order " << id.toStdString();
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        EXPECT_EQ(it.value(), 1) << "the server holds " << it.key().toStdString() << " " << it.value() << " times";
        EXPECT_TRUE(local.paid.contains(it.key())) << "the server holds an order the till has not paid: " << it.key().toStdString();
    }
}

}  // namespace
}  // namespace tovix::e2e
