// The till's process killed at random moments of a write (a paid sale, or one of the back-office
// writes) and of its upload, again and again, and started on the same files each time: every
// write reaches the server once and the local database stays whole.

#include "main_road_fixture.h"
#include "json_text.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/network/api_urls.h"
#include "app/di/receipt_registrations.h"
#include "shared/presentation/receipt/app_files.h"
#include "features/main_page/side_navigation_bar.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "shared/data/mappers/user_permissions_snapshot_entity_mapper.h"

#include <QElapsedTimer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryFile>
#include <QProcess>

#include <algorithm>
#include <functional>
#include <random>

namespace tovix::e2e {
namespace {

using test::runTask;
using test::waitUntil;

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

    // A driver's run: stopped with SIGKILL by the plan (after a time, or once `killWhen` holds),
    // unless it ended before. The server lives in this process, so events are processed while the
    // driver runs. A driver that says nothing new for `kQuiet` is taken for stuck, and one still
    // running after `kLastGuard` for lost: either is stopped as well, and the run says why and the
    // step the driver said last.
    struct Run {
        bool killed = false;
        int exitCode = -1;  // -2: crashed
        qint64 elapsedMs = 0;
        qint64 afterWordMs = -1;  // from the planned word to the end, when it came
        QByteArray output;
        QString stopped;  // why the loop stopped a run the plan did not, and where it was
        QString why() const { return stopped.isEmpty() ? QString() : stopped + QLatin1Char('\n'); }
    };
    // The longest a driver may go without a new line, stretched by the test's patience: its
    // quietest step is the start of a sanitized program on a loaded machine. And the last guard,
    // far above any run (a run takes seconds).
    static std::chrono::milliseconds quietLimit() { return test::patient(60s); }
    static constexpr std::chrono::milliseconds kLastGuard = 10min;

    bool startDriver(QProcess& p, const QStringList& args) {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(TOVIX_SALE_DRIVER), args);
        if (p.waitForStarted(10000)) return true;
        ADD_FAILURE() << "the driver did not start: " << p.errorString().toStdString();
        return false;
    }
    // The last line the driver said, or "its start".
    static QString lastLine(const QByteArray& output) {
        const QList<QByteArray> lines = output.trimmed().split('\n');
        return lines.last().isEmpty() ? QStringLiteral("its start") : QStringLiteral("\"%1\"").arg(QString::fromUtf8(lines.last()));
    }
    // `killWhen` is given the output so far.
    Run finishDriver(QProcess& p, const std::function<bool(const QByteArray&)>& killWhen = {}) {
        Run run;
        QElapsedTimer clock, quiet;
        clock.start();
        quiet.start();
        const auto read = [&] {
            const QByteArray more = p.readAll();
            if (more.isEmpty()) return;
            run.output += more;
            quiet.restart();
        };
        while (p.state() != QProcess::NotRunning) {
            test::pumpEvents(10ms);
            read();
            if (killWhen && killWhen(run.output)) break;
            if (quiet.elapsed() >= quietLimit().count()) {
                run.stopped = QStringLiteral("stopped after %1 ms: nothing new for %2 ms since %3").arg(clock.elapsed()).arg(quiet.elapsed()).arg(lastLine(run.output));
                break;
            }
            if (clock.elapsed() >= kLastGuard.count()) {
                run.stopped = QStringLiteral("stopped at the last guard, %1 ms, after %2").arg(clock.elapsed()).arg(lastLine(run.output));
                break;
            }
        }
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            run.killed = true;
            while (p.state() != QProcess::NotRunning) test::pumpEvents(10ms);
        } else {
            run.stopped.clear();
        }
        run.elapsedMs = clock.elapsed();
        read();
        if (!run.killed) run.exitCode = p.exitStatus() == QProcess::CrashExit ? -2 : p.exitCode();
        return run;
    }
    Run runDriver(const QStringList& args) {
        QProcess p;
        if (!startDriver(p, args)) return {};
        return finishDriver(p);
    }

    // A run killed `after` once its output holds `word` (from the start when the word is
    // empty), or left to its end without a plan.
    struct KillPlan {
        QByteArray word;
        std::chrono::milliseconds after{0};
        std::function<bool()> trigger;  // when given, due once it holds (and the word was seen, if any)
    };
    Run runPlanned(const QStringList& args, std::optional<KillPlan> plan) {
        QProcess p;
        if (!startDriver(p, args)) return {};
        QElapsedTimer sinceWord;
        auto watch = [&](const QByteArray& seen) {
            const bool due = plan && (plan->word.isEmpty() || seen.contains("\n" + plan->word) || seen.startsWith(plan->word)) &&
                             (!plan->trigger || plan->trigger());
            if (due && !sinceWord.isValid()) sinceWord.start();
            return plan && sinceWord.isValid() && sinceWord.elapsed() >= plan->after.count();
        };
        Run run = finishDriver(p, watch);
        if (sinceWord.isValid()) run.afterWordMs = sinceWord.elapsed();
        return run;
    }

    // Whether the server holds the order as one never sent to the fiscal service; empty when it
    // holds no copy of it.
    std::optional<bool> skipsTheFiscalService(const QString& orderId) {
        for (const auto& o : server->store().uploadedOrders) {
            if (text(o, "order_id") == orderId) return o.value("skip_ofd", Json(false)) == Json(true);
        }
        return std::nullopt;
    }
    // How many receipts of the method ("sale", "refund") the fiscal service has registered.
    int receiptsRegistered(const char* method) {
        return int(std::count_if(server->store().fiscalTransactions.begin(), server->store().fiscalTransactions.end(),
                                 [method](const Json& t) { return text(t, "method") == QLatin1String(method); }));
    }
    // Where a run over a fiscalised payment is killed: at a random moment from the start (always
    // for a run that only resumes); while the fiscal service, which registers the receipt at once
    // and answers 2 s later, holds its answer (`held` says so); or at a random moment after the
    // word the driver says before its payment. `measured` is a run left to its end.
    struct FiscalKillOdds {
        std::bernoulli_distribution fromTheStart;
        std::bernoulli_distribution whileTheAnswerIsHeld;
    };
    KillPlan fiscalKillPlan(std::mt19937& random, FiscalKillOdds& odds, bool resume, const Run& measured, const QByteArray& word,
                            const char* method, bool& held) {
        KillPlan plan;
        held = false;
        if (resume || odds.fromTheStart(random)) {
            plan.after = std::chrono::milliseconds(std::uniform_int_distribution<int>(10, int(std::max<qint64>(50, measured.elapsedMs)))(random));
        } else if (odds.whileTheAnswerIsHeld(random)) {
            held = true;
            server->faults().addDelay({QStringLiteral("/epos/uzpos"), 2000ms, -1});
            const int before = receiptsRegistered(method);
            plan.trigger = [this, method, before] { return receiptsRegistered(method) > before; };
            plan.after = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1800)(random));
        } else {
            plan.word = word;
            plan.after = std::chrono::milliseconds(
                std::uniform_int_distribution<int>(0, int(std::max<qint64>(20, measured.afterWordMs + measured.afterWordMs / 10)))(random));
        }
        return plan;
    }

    // Opens the application's root again over the files the driver left.
    void reopen() { openRoot(c); }

    // How many runs a loop makes and its seed: TOVIX_E2E_KILLS for a soak, TOVIX_E2E_KILL_SEED to
    // repeat a loop; printed, with the loop's name, so that a failure can be run again.
    struct Soak {
        int kills = 0;
        unsigned seed = 0;
    };
    static Soak soakOf(const char* loop, int byDefault) {
        const QByteArray fixed = qgetenv("TOVIX_E2E_KILL_SEED");
        Soak soak;
        soak.seed = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
        soak.kills = std::max(1, qEnvironmentVariableIsEmpty("TOVIX_E2E_KILLS") ? byDefault : qEnvironmentVariableIntValue("TOVIX_E2E_KILLS"));
        std::printf("%s: %d runs, seed %u (TOVIX_E2E_KILL_SEED repeats it)\n", loop, soak.kills, soak.seed);
        return soak;
    }

    // A till signed in, with its first download and an open shift, left to the driver; answers
    // the three scans its sales take.
    QList<Scan> tillForTheDriver() {
        signIn();
        if (HasFatalFailure()) return {};
        firstDownload();
        if (HasFatalFailure()) return {};
        openShift();
        if (HasFatalFailure()) return {};
        const QList<Scan> scans = chooseScans(0);
        EXPECT_EQ(scans.size(), 3);
        // The files are the driver's from here on.
        while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()), 30s);
        return scans;
    }

    // Every row of a read of the till's database, each column as text.
    QList<QStringList> rows(const std::string& sql, const QString& arg = QString()) {
        auto body = [sql, arg](sql::Session& s) {
            QList<QStringList> out;
            auto stmt = s.prepare(sql);
            if (!arg.isNull()) stmt->bind(1, arg);
            while (stmt->step()) {
                QStringList row;
                for (int i = 0; i < stmt->columnCount(); ++i) row << stmt->text(i);
                out << row;
            }
            return out;
        };
        return runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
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

// Fiscalised sales, in cash as the one-key payment pays or by card as from the payment page,
// killed at random moments, also while the fiscal service holds the answer to a receipt it has
// registered. After every run no order has two receipts, and after every run that ended each
// receipt has its sale on the server once; at the end each receipt has its paid sale here, with
// the receipt's sign or shown as a sale whose fiscal data never came.
TEST_F(KillLoop, SalesKilledAtRandomMomentsReachTheServerOnceEachWithOneReceipt) {
    QList<Scan> scans;
    ASSERT_NO_FATAL_FAILURE(scans = tillForTheDriver());
    ASSERT_EQ(scans.size(), 3);
    const Soak soak = soakOf("kill loop", 12);
    const int kills = soak.kills;
    std::mt19937 random(soak.seed);
    int tag = 0;
    auto saleArguments = [&](bool resume) {
        QStringList args = driverArguments(scans, resume);
        args << QStringLiteral("--write") << QStringLiteral("fiscal-sale") << QStringLiteral("--tag") << QString::number(tag++);
        return args;
    };
    auto saleReceipts = [this] {
        QHash<QString, int> of;
        for (const auto& t : server->store().fiscalTransactions) {
            if (text(t, "method") == QLatin1String("sale")) ++of[text(t, "externalID")];
        }
        return of;
    };
    auto heldByServer = [this] {
        QHash<QString, int> held;
        for (const auto& o : server->store().uploadedOrders) ++held[text(o, "order_id").isEmpty() ? text(o, "id") : text(o, "order_id")];
        return held;
    };
    // One run left to its end tells how long a run takes and how long from the payment to the
    // end; the kills fall anywhere within that, from start-up through the payment to the upload.
    const Run measured = runPlanned(saleArguments(false), KillPlan{"paying ", 1h});
    ASSERT_FALSE(measured.killed) << measured.why().toStdString() << measured.output.toStdString();
    ASSERT_EQ(measured.exitCode, 0) << measured.output.toStdString();
    ASSERT_GE(measured.afterWordMs, 0) << measured.output.toStdString();
    std::printf("a sale: %lld ms, %lld ms from its payment\n", qint64(measured.elapsedMs), qint64(measured.afterWordMs));
    std::bernoulli_distribution resumeOnly(0.2);
    FiscalKillOdds odds{std::bernoulli_distribution(0.3), std::bernoulli_distribution(0.4)};

    int killed = 0;
    int killedAfterPayment = 0;
    int killedHeld = 0;
    for (int i = 0; i < kills; ++i) {
        const bool resume = resumeOnly(random);
        bool held = false;
        const KillPlan plan = fiscalKillPlan(random, odds, resume, measured, "paying ", "sale", held);
        const Run run = runPlanned(saleArguments(resume), plan);
        EXPECT_TRUE(run.stopped.isEmpty()) << "run " << i << ": " << run.stopped.toStdString() << "\n"
                                           << run.output.toStdString();
        server->faults().clear();
        const bool paid = run.output.contains("\npaying ");
        std::printf("run %d (%s): %s after %lld ms%s%s\n", i, resume ? "resume" : "sale", run.killed ? "killed" : "ended", qint64(run.elapsedMs),
                    paid ? ", after the payment began" : "",
                    held ? (run.afterWordMs >= 0 ? ", while the fiscal service held its answer" : ", the answer held back") : "");
        if (run.killed) {
            ++killed;
            if (paid) ++killedAfterPayment;
            if (held && run.afterWordMs >= 0) ++killedHeld;
        } else {
            EXPECT_EQ(run.exitCode, 0) << "run " << i << ":\n"
                                       << run.output.toStdString();
        }
        const QHash<QString, int> receipts = saleReceipts();
        for (auto it = receipts.cbegin(); it != receipts.cend(); ++it) {
            EXPECT_EQ(it.value(), 1) << "run " << i << ": order " << it.key().toStdString() << " has " << it.value() << " receipts";
        }
        if (run.killed) continue;
        // A run that ended has written and sent whatever the runs before it left.
        const QHash<QString, int> onServer = heldByServer();
        for (auto it = receipts.cbegin(); it != receipts.cend(); ++it) {
            EXPECT_EQ(onServer.value(it.key()), 1) << "run " << i << ": the receipt of " << it.key().toStdString() << " and its sale on the server";
        }
    }
    EXPECT_GT(killed, 0) << "the loop stopped the driver at least once";
    // A last sale run to its end, which also writes and sends whatever the killed runs left.
    const Run last = runDriver(saleArguments(false));
    ASSERT_FALSE(last.killed) << last.why().toStdString() << last.output.toStdString();
    ASSERT_EQ(last.exitCode, 0) << last.output.toStdString();

    ASSERT_NO_FATAL_FAILURE(reopen());
    const LocalView local = readLocal();
    EXPECT_TRUE(local.faults.isEmpty()) << local.faults.join(QStringLiteral("; ")).toStdString();
    ASSERT_GE(local.paid.size(), 2) << "the measured run and the last one each paid a sale";
    expectEachPaidSaleHeldOnce(local.paid);
    // Each receipt once, with its sale paid here and on the server once; its sign is the
    // receipt's, or the sale says its fiscal data never came.
    QSet<QString> withoutAnswer;
    for (const auto& r : rows("SELECT order_id FROM fiscal_refunds WHERE written_at_ms IS NOT NULL")) withoutAnswer.insert(r.value(0));
    EXPECT_EQ(rows("SELECT order_id FROM fiscal_refunds WHERE written_at_ms IS NULL").size(), 0) << "receipts whose sale was left unwritten";
    const QHash<QString, int> held = heldByServer();
    int receipts = 0;
    for (const auto& t : server->store().fiscalTransactions) {
        if (text(t, "method") != QLatin1String("sale")) continue;
        ++receipts;
        const QString id = text(t, "externalID");
        EXPECT_EQ(held.value(id), 1) << "the receipt of " << id.toStdString() << " and its sale on the server";
        EXPECT_EQ(skipsTheFiscalService(id), false) << "the sale " << id.toStdString() << " is uploaded as never sent to the fiscal service";
        const auto order = runTask(c.get<OrderDao>()->get(id));
        ASSERT_TRUE(order && order->isPaid == true) << "a receipt without its paid sale: " << id.toStdString();
        const QString sign = order->eposInfo ? order->eposInfo->fiscalSign.value_or(QString()) : QString();
        if (sign.isEmpty()) {
            EXPECT_TRUE(withoutAnswer.contains(id)) << "the sale " << id.toStdString() << " is not shown as without its fiscal data";
        } else {
            EXPECT_EQ(sign, text(t.value("info", Json::object()), "fiscalSign")) << "the sale " << id.toStdString();
        }
    }
    // A paid sale the till fiscalised without a receipt of the service's: only one written
    // without its answer (the till stopped before the receipt left).
    const QHash<QString, int> registered = saleReceipts();
    for (const auto& id : local.paid) {
        if (registered.contains(id)) continue;
        EXPECT_TRUE(withoutAnswer.contains(id)) << "a paid sale " << id.toStdString() << " with neither a receipt nor the mark of a lost answer";
    }
    std::printf("kills: %d, after the payment began: %d, while the fiscal service held its answer: %d, receipts: %d, paid sales kept: %lld, "
                "sales without their fiscal answer: %lld\n",
                killed, killedAfterPayment, killedHeld, receipts, qint64(local.paid.size()), qint64(withoutAnswer.size()));
}

// The lines "<word> <id>" of a driver's output.
QStringList reportedIds(const QByteArray& output, const QByteArray& word) {
    QStringList ids;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith(word)) ids << QString::fromUtf8(line.mid(word.size()).trimmed());
    }
    return ids;
}

// Each back-office write, with the word its driver reports as it starts the step that commits
// or reaches the server, and the word of "done".
struct BackOfficeKind {
    const char* write;
    QByteArray begun;
    QByteArray done;
    const char* upload;  // its kind on the demo server
};
const QList<BackOfficeKind>& backOfficeKinds() {
    static const QList<BackOfficeKind> kinds{{"customer", "registering ", "registered ", "customers"},
                                             {"debt", "paying-debt ", "paid-debt ", "debt_payments"},
                                             {"receipt", "accepting ", "accepted ", "goods_receipts"},
                                             {"product", "creating ", "created ", "products"},
                                             {"edit", "editing ", "edited ", "order_edits"}};
    return kinds;
}

class BackOfficeKillLoop : public KillLoop {
protected:
    QStringList writeArguments(const QList<Scan>& scans, const char* write, int tag, bool resume) const {
        QStringList args = driverArguments(scans, resume);
        args << QStringLiteral("--write") << QString::fromLatin1(write) << QStringLiteral("--tag") << QString::number(tag)
             << QStringLiteral("--receipt") << receipt.join(QLatin1Char(','));
        return args;
    }

    QStringList column(const std::string& sql, const QString& arg = QString()) {
        QStringList out;
        for (const auto& r : rows(sql, arg)) out << r.value(0);
        return out;
    }
    bool queued(const QString& key) { return !column("SELECT deduplication_key FROM outbound_operations WHERE deduplication_key = ?", key).isEmpty(); }
    double localStock(const QString& productId) {
        const auto found = column("SELECT total_active_measurement_value FROM product_shop_stocks WHERE product_id = ? AND shop_id = '" + shopId.toStdString() + "'",
                                  productId);
        return found.isEmpty() ? -1 : found.first().toDouble();
    }
    int serverHolds(const QList<Json>& items, const QString& id) {
        return int(std::count_if(items.begin(), items.end(), [&](const Json& j) { return text(j, "id") == id; }));
    }
    int uploads(const char* kind, const QString& id) { return server->store().uploadCounts.value(QLatin1String(kind)).value(id); }
    int uploadsOfKind(const char* kind) {
        int all = 0;
        for (const int n : server->store().uploadCounts.value(QLatin1String(kind))) all += n;
        return all;
    }

    QStringList receipt;  // the goods receipt's products
};

// The back-office writes (a customer registered, part of a debt paid in two payment types, a
// goods receipt of three lines accepted, a product created offline with a photo, a paid sale's
// customer changed) killed at random moments of the write and of its upload, again and again,
// each run on the files the last one left. At the end every write the till reported done is on
// the server once, nothing half written stays locally and nothing the till never finished
// reached the server; each debt payment sent has a known outcome, the one the server shows.
TEST_F(BackOfficeKillLoop, WritesKilledAtRandomMomentsReachTheServerOnceAndStayWholeLocally) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QList<Scan> scans = chooseScans(0);
    ASSERT_EQ(scans.size(), 3);
    for (const auto& s : chooseScans(1)) receipt << s.productId;
    ASSERT_EQ(receipt.size(), 3);
    QHash<QString, double> localBefore, serverBefore;
    for (const auto& id : receipt) {
        localBefore[id] = localStock(id);
        serverBefore[id] = serverStock(id);
    }
    QHash<QString, double> debtPaidBefore;
    for (const auto& d : server->store().debts) debtPaidBefore[text(d, "id")] = d.value("paid_amount", Json(0)).is_number() ? d["paid_amount"].get<double>() : 0;
    while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()), 30s);

    const Soak soak = soakOf("back-office kill loop", 15);
    const int kills = soak.kills;
    std::mt19937 random(soak.seed);

    QHash<QString, QStringList> begun, done;  // by write
    auto note = [&](const Run& run) {
        for (const auto& k : backOfficeKinds()) {
            begun[QLatin1String(k.write)] << reportedIds(run.output, k.begun);
            done[QLatin1String(k.write)] << reportedIds(run.output, k.done);
        }
    };
    // A paid sale for the order edits, then each write once to its end: how long a run takes
    // and how long from the write's start to the end of its upload, the window the kills fall in.
    int tag = 1;
    const Run sale = runDriver(driverArguments(scans, false));
    ASSERT_EQ(sale.exitCode, 0) << sale.why().toStdString() << sale.output.toStdString();
    QHash<QString, Run> measured;
    for (const auto& k : backOfficeKinds()) {
        const Run run = runPlanned(writeArguments(scans, k.write, tag++, false), KillPlan{k.begun, 1h});
        ASSERT_FALSE(run.killed) << k.write << ": " << run.why().toStdString() << run.output.toStdString();
        ASSERT_EQ(run.exitCode, 0) << k.write << ":\n"
                                   << run.output.toStdString();
        ASSERT_GE(run.afterWordMs, 0) << k.write << " reported its start:\n"
                                      << run.output.toStdString();
        note(run);
        measured.insert(QLatin1String(k.write), run);
        std::printf("%s: %lld ms, %lld ms from its start\n", k.write, qint64(run.elapsedMs), qint64(run.afterWordMs));
    }

    // The writes are dealt from a shuffled deck, so even a short loop reaches each of them.
    QList<int> deck;
    std::bernoulli_distribution resumeOnly(1.0 / 6);
    std::bernoulli_distribution fromTheStart(0.25);
    std::bernoulli_distribution whileTheAnswerIsHeld(1.0 / 3);
    QHash<QString, int> killedOf;
    for (int i = 0; i < kills; ++i) {
        const bool resume = resumeOnly(random);
        if (deck.isEmpty()) {
            for (int k = 0; k < backOfficeKinds().size(); ++k) deck << k;
            std::shuffle(deck.begin(), deck.end(), random);
        }
        const BackOfficeKind& k = backOfficeKinds()[resume ? 0 : deck.takeFirst()];
        const Run m = measured.value(QLatin1String(k.write));
        // A quarter anywhere from the start-up on; of the rest a third after the server took the
        // upload while its answer is held back, the others within the write and its upload.
        KillPlan plan;
        if (resume || fromTheStart(random)) {
            plan.after = std::chrono::milliseconds(std::uniform_int_distribution<int>(10, int(std::max<qint64>(50, m.elapsedMs)))(random));
        } else if (whileTheAnswerIsHeld(random)) {
            server->faults().addUploadDelay(QLatin1String(k.upload), 2s, 1);
            const int before = uploadsOfKind(k.upload);
            plan.trigger = [this, &k, before] { return uploadsOfKind(k.upload) > before; };
            plan.after = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(random));
        } else {
            plan.word = k.begun;
            plan.after = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, int(std::max<qint64>(20, m.afterWordMs + m.afterWordMs / 10)))(random));
        }
        const Run run = runPlanned(writeArguments(scans, k.write, tag++, resume), plan);
        EXPECT_TRUE(run.stopped.isEmpty()) << "run " << i << ": " << run.stopped.toStdString() << "\n"
                                           << run.output.toStdString();
        server->faults().clear();
        note(run);
        const QString what = resume ? QStringLiteral("resume") : QLatin1String(k.write);
        std::printf("run %d (%s): %s after %lld ms%s%s\n", i, qPrintable(what), run.killed ? "killed" : "ended", qint64(run.elapsedMs),
                    !resume && run.output.contains("\n" + k.done) ? ", after it was done" : "",
                    plan.trigger ? (run.afterWordMs >= 0 ? ", while the server held its answer" : ", the answer held back") : "");
        if (run.killed) {
            ++killedOf[what];
        } else {
            EXPECT_EQ(run.exitCode, 0) << "run " << i << ":\n"
                                       << run.output.toStdString();
            // The first run of a write may wait for the background download; later ones are the window.
            if (!resume && run.exitCode == 0 && run.afterWordMs >= 0) measured.insert(QLatin1String(k.write), run);
        }
    }
    for (auto it = killedOf.cbegin(); it != killedOf.cend(); ++it) std::printf("kills of %s: %d\n", qPrintable(it.key()), it.value());
    // A last run that only resumes sends whatever the killed runs left queued.
    const Run last = runDriver(driverArguments(scans, true));
    ASSERT_FALSE(last.killed) << last.why().toStdString() << last.output.toStdString();
    ASSERT_EQ(last.exitCode, 0) << last.output.toStdString();
    ASSERT_NO_FATAL_FAILURE(reopen());

    // Customers: each kept one with its phone and its queue entry, on the server once; the
    // server holds none the till did not keep.
    const QStringList customers = column("SELECT id FROM customers WHERE created_offline = 1");
    for (const auto& id : done[QStringLiteral("customer")]) EXPECT_TRUE(customers.contains(id)) << "registered but lost: " << id.toStdString();
    for (const auto& id : customers) {
        EXPECT_FALSE(column("SELECT phone_number FROM customer_phone_numbers WHERE customer_id = ?", id).isEmpty()) << "without its phone: " << id.toStdString();
        EXPECT_TRUE(queued(QStringLiteral("customer:create:") + id)) << "never queued: " << id.toStdString();
        EXPECT_EQ(serverHolds(server->store().customers, id), 1) << "customer " << id.toStdString();
    }
    for (const auto& up : server->store().uploadedCustomers) EXPECT_TRUE(customers.contains(text(up, "id"))) << "unknown to the till: " << up.dump();

    // Debt payments go to the server at once: each one the till reported is there, each one
    // there was sent by a run, and the paid debt's payments add up locally.
    QSet<QString> paidDebts(begun[QStringLiteral("debt")].begin(), begun[QStringLiteral("debt")].end());
    for (const auto& id : paidDebts) {
        const int reported = int(done[QStringLiteral("debt")].count(id));
        const int sent = int(begun[QStringLiteral("debt")].count(id));
        const int held = uploads("debt_payments", id);
        EXPECT_GE(held, reported) << "debt " << id.toStdString();
        EXPECT_LE(held, sent) << "debt " << id.toStdString();
        for (const auto& d : server->store().debts) {
            if (text(d, "id") != id) continue;
            EXPECT_NEAR(d["paid_amount"].get<double>(), debtPaidBefore.value(id) + 1000.0 * held, 0.01) << "debt " << id.toStdString();
        }
        for (const auto& r : rows("SELECT d.paid_amount, (SELECT COALESCE(SUM(t.amount), 0) FROM client_debt_transactions t WHERE t.debt_id = d.id) "
                                  "FROM client_debts d WHERE d.id = ?",
                                  id)) {
            EXPECT_NEAR(r.value(0).toDouble(), r.value(1).toDouble(), 0.01) << "paid amount and payments of debt " << id.toStdString();
        }
        for (const auto& r : rows("SELECT t.amount, (SELECT COALESCE(SUM(p.amount), 0) FROM client_debt_transaction_payments p WHERE p.debt_id = t.debt_id "
                                  "AND p.transaction_id = t.transaction_id) FROM client_debt_transactions t WHERE t.debt_id = ?",
                                  id)) {
            EXPECT_NEAR(r.value(0).toDouble(), r.value(1).toDouble(), 0.01) << "a payment of debt " << id.toStdString() << " and its parts";
        }
    }

    // And no debt payment is made twice or lost unseen: each run recorded its payment before it
    // left, and each record's outcome is known now, from the answer or from a check against the
    // server; the server holds exactly the payments the till took as made.
    QHash<QString, int> recorded, made;
    QHash<QString, int> byState;
    for (const auto& r : rows("SELECT COALESCE(debt_id, ''), state FROM pending_debt_payments WHERE kind = 'payment'")) {
        ++recorded[r.value(0)];
        ++byState[r.value(1)];
        EXPECT_NE(r.value(1), QStringLiteral("pending")) << "the outcome of a payment of debt " << r.value(0).toStdString() << " is still open";
        EXPECT_NE(r.value(1), QStringLiteral("refused")) << "the server refused a payment of debt " << r.value(0).toStdString();
        if (r.value(1) == QLatin1String("answered") || r.value(1) == QLatin1String("confirmed")) ++made[r.value(0)];
    }
    QSet<QString> serverPaid;
    for (auto it = server->store().uploadCounts.value(QStringLiteral("debt_payments")).cbegin();
         it != server->store().uploadCounts.value(QStringLiteral("debt_payments")).cend(); ++it) {
        if (it.value() > 0) serverPaid.insert(it.key());
    }
    for (const auto& id : paidDebts + serverPaid + QSet<QString>(made.keyBegin(), made.keyEnd())) {
        EXPECT_EQ(uploads("debt_payments", id), made.value(id)) << "payments of debt " << id.toStdString() << " the server holds and the till took as made";
        EXPECT_GE(made.value(id), int(done[QStringLiteral("debt")].count(id))) << "debt " << id.toStdString();
        EXPECT_LE(recorded.value(id), int(begun[QStringLiteral("debt")].count(id))) << "debt " << id.toStdString();
        EXPECT_GE(recorded.value(id), int(done[QStringLiteral("debt")].count(id))) << "debt " << id.toStdString();
    }
    std::printf("debt payments: %lld started, %lld reported done, %d recorded, %d answered, %d confirmed by a check, %d not received, "
                "%d held by the server\n",
                qint64(begun[QStringLiteral("debt")].size()), qint64(done[QStringLiteral("debt")].size()),
                byState.value(QStringLiteral("answered")) + byState.value(QStringLiteral("confirmed")) + byState.value(QStringLiteral("notReceived")) +
                    byState.value(QStringLiteral("pending")) + byState.value(QStringLiteral("refused")),
                byState.value(QStringLiteral("answered")), byState.value(QStringLiteral("confirmed")), byState.value(QStringLiteral("notReceived")),
                uploadsOfKind("debt_payments"));

    // Goods receipts: each accepted one queued, its stock taken here and on the server once.
    const QStringList accepted = column("SELECT id FROM product_imports WHERE status = 'accepted'");
    for (const auto& id : done[QStringLiteral("receipt")]) EXPECT_TRUE(accepted.contains(id)) << "accepted but lost: " << id.toStdString();
    QHash<QString, double> received;
    QSet<QString> acceptedLines;
    for (const auto& id : accepted) {
        EXPECT_TRUE(queued(QStringLiteral("product-import:accept:") + id)) << "accepted but never queued: " << id.toStdString();
        const auto lines = rows("SELECT id, product_id, measurement_value FROM product_import_items WHERE import_id = ?", id);
        EXPECT_EQ(lines.size(), 3) << "receipt " << id.toStdString();
        for (const auto& l : lines) {
            acceptedLines.insert(l.value(0));
            received[l.value(1)] += l.value(2).toDouble();
            EXPECT_EQ(server->store().receivedImportItems.value(l.value(0)), 1) << "receipt line " << l.value(0).toStdString();
        }
    }
    for (auto it = server->store().receivedImportItems.cbegin(); it != server->store().receivedImportItems.cend(); ++it) {
        EXPECT_TRUE(acceptedLines.contains(it.key())) << "the server received a line the till never accepted: " << it.key().toStdString();
    }
    for (const auto& id : receipt) {
        EXPECT_NEAR(localStock(id), localBefore.value(id) + received.value(id), 1e-6) << "local stock of " << id.toStdString();
        EXPECT_NEAR(serverStock(id), serverBefore.value(id) + received.value(id), 1e-6) << "server stock of " << id.toStdString();
    }

    // Products made offline: each queued and on the server once.
    const QStringList products = column("SELECT id FROM products WHERE created_offline = 1");
    for (const auto& id : done[QStringLiteral("product")]) EXPECT_TRUE(products.contains(id)) << "created but lost: " << id.toStdString();
    for (const auto& id : products) {
        EXPECT_TRUE(queued(QStringLiteral("product:create:") + id)) << "never queued: " << id.toStdString();
        EXPECT_EQ(serverHolds(server->store().products, id), 1) << "product " << id.toStdString();
    }
    for (auto it = server->store().uploadCounts.value(QStringLiteral("products")).cbegin();
         it != server->store().uploadCounts.value(QStringLiteral("products")).cend(); ++it) {
        EXPECT_TRUE(products.contains(it.key())) << "the server got a product the till never kept: " << it.key().toStdString();
    }

    // Order edits: the server has the sale's customer the till has.
    QSet<QString> edited;
    for (const auto& e : done[QStringLiteral("edit")]) edited.insert(e.section(QLatin1Char(':'), 0, 0));
    for (const auto& orderId : edited) {
        EXPECT_GE(uploads("order_edits", orderId), 1) << "edited order " << orderId.toStdString();
        const QStringList local = column("SELECT customer_id FROM orders WHERE id = ?", orderId);
        QString held;
        for (const auto& o : server->store().orders) {
            if (text(o, "id") == orderId) held = text(o["order_detail"], "customer_id");
        }
        EXPECT_EQ(held, local.value(0)) << "customer of edited order " << orderId.toStdString();
    }

    const LocalView local = readLocal();
    EXPECT_TRUE(local.faults.isEmpty()) << local.faults.join(QStringLiteral("; ")).toStdString();
    expectEachPaidSaleHeldOnce(local.paid);
}

// Fiscalised returns (the first line left in cash, the last one by card, or everything left in
// cash) killed at random moments, also while the fiscal service holds the answer to a refund it
// has registered, again and again, each run on the files the last one left. At the end every
// refund the fiscal service registered has its return, paid here and on the server once; no piece
// of a sale is refunded twice; and each sale's returned quantities are what its returns took.
TEST_F(KillLoop, ReturnsKilledAtRandomMomentsLeaveNoRefundWithoutItsReturnAndNoPieceRefundedTwice) {
    QList<Scan> scans;
    ASSERT_NO_FATAL_FAILURE(scans = tillForTheDriver());
    ASSERT_EQ(scans.size(), 3);
    const Soak soak = soakOf("return kill loop", 10);
    const int kills = soak.kills;
    std::mt19937 random(soak.seed);
    int tag = 0;
    auto returnArguments = [&](bool resume) {
        QStringList args = driverArguments(scans, resume);
        args << QStringLiteral("--write") << QStringLiteral("return") << QStringLiteral("--tag") << QString::number(tag++);
        return args;
    };
    QStringList returned;
    // A return run to its end (it sells first, nothing being left to return): how long a run
    // takes and how long from the return's payment to the end of its upload.
    const Run measured = runPlanned(returnArguments(false), KillPlan{"returning ", 1h});
    ASSERT_FALSE(measured.killed) << measured.why().toStdString() << measured.output.toStdString();
    ASSERT_EQ(measured.exitCode, 0) << measured.output.toStdString();
    ASSERT_GE(measured.afterWordMs, 0) << measured.output.toStdString();
    returned << reportedIds(measured.output, "returned ");
    std::printf("a return: %lld ms, %lld ms from its payment\n", qint64(measured.elapsedMs), qint64(measured.afterWordMs));

    std::bernoulli_distribution resumeOnly(1.0 / 6);
    FiscalKillOdds odds{std::bernoulli_distribution(0.25), std::bernoulli_distribution(1.0 / 3)};
    int killed = 0;
    int killedHeld = 0;
    for (int i = 0; i < kills; ++i) {
        const bool resume = resumeOnly(random);
        bool held = false;
        const KillPlan plan = fiscalKillPlan(random, odds, resume, measured, "returning ", "refund", held);
        const Run run = runPlanned(returnArguments(resume), plan);
        EXPECT_TRUE(run.stopped.isEmpty()) << "run " << i << ": " << run.stopped.toStdString() << "\n"
                                           << run.output.toStdString();
        server->faults().clear();
        returned << reportedIds(run.output, "returned ");
        std::printf("run %d (%s): %s after %lld ms%s%s\n", i, resume ? "resume" : "return", run.killed ? "killed" : "ended", qint64(run.elapsedMs),
                    run.output.contains("\nreturning ") ? ", after the return was paid for" : "",
                    held ? (run.afterWordMs >= 0 ? ", while the fiscal service held its answer" : ", the answer held back") : "");
        if (run.killed) {
            ++killed;
            if (held && run.afterWordMs >= 0) ++killedHeld;
        } else {
            EXPECT_EQ(run.exitCode, 0) << "run " << i << ":\n"
                                       << run.output.toStdString();
        }
    }
    // A last run that only resumes writes and sends whatever the killed runs left.
    const Run last = runDriver(driverArguments(scans, true));
    ASSERT_FALSE(last.killed) << last.why().toStdString() << last.output.toStdString();
    ASSERT_EQ(last.exitCode, 0) << last.output.toStdString();
    ASSERT_NO_FATAL_FAILURE(reopen());

    // Every registered refund has its return, paid here and held by the server once.
    QHash<QString, int> heldByServer;
    for (const auto& o : server->store().uploadedOrders) ++heldByServer[text(o, "order_id").isEmpty() ? text(o, "id") : text(o, "order_id")];
    QHash<QString, QHash<QString, qint64>> refundedOfReceipt;  // by the sold receipt's sign, then barcode
    QHash<QString, QHash<QString, qint64>> soldOnReceipt;
    int refunds = 0;
    for (const auto& t : server->store().fiscalTransactions) {
        const QString id = text(t, "externalID");
        const QString sign = text(t.value("info", Json::object()), "fiscalSign");
        auto& lines = text(t, "method") == QLatin1String("refund") ? refundedOfReceipt[text(t.value("refundInfo", Json::object()), "fiscalSign")]
                                                                   : soldOnReceipt[sign];
        for (const auto& item : t.value("items", Json::array())) lines[text(item, "barcode")] += item.value("amount", qint64(0));
        if (text(t, "method") != QLatin1String("refund")) continue;
        ++refunds;
        EXPECT_EQ(heldByServer.value(id), 1) << "the refund " << id.toStdString() << " and its return on the server";
        EXPECT_EQ(skipsTheFiscalService(id), false) << "the refund " << id.toStdString() << " is uploaded as never sent to the fiscal service";
        const auto local = runTask(c.get<OrderDao>()->get(id));
        EXPECT_TRUE(local && local->isPaid == true && local->orderType == QStringLiteral("RETURN")) << "the refund " << id.toStdString() << " and its return here";
    }
    // No piece of a sale is refunded twice: what the refunds naming a sold receipt took back of
    // each product is at most what that receipt sold.
    for (auto it = refundedOfReceipt.cbegin(); it != refundedOfReceipt.cend(); ++it) {
        ASSERT_TRUE(soldOnReceipt.contains(it.key())) << "a refund names an unknown receipt " << it.key().toStdString();
        for (auto line = it.value().cbegin(); line != it.value().cend(); ++line) {
            EXPECT_LE(line.value(), soldOnReceipt.value(it.key()).value(line.key()))
                << "refunded more of " << line.key().toStdString() << " than receipt " << it.key().toStdString() << " sold";
        }
    }
    // Each return the till reported done is paid here; the sales' returned quantities are what
    // their paid returns took back, never more than they sold; no refund record is left.
    for (const auto& id : returned) {
        const auto local = runTask(c.get<OrderDao>()->get(id));
        EXPECT_TRUE(local && local->isPaid == true) << "returned but lost: " << id.toStdString();
    }
    const QList<QStringList> sales = rows(
        "SELECT s.id, i.product_id, i.measurement_value, COALESCE(i.returned_measurement_value, 0), "
        "(SELECT COALESCE(SUM(r.returned_measurement_value), 0) FROM order_items r JOIN orders o ON o.id = r.order_id "
        " WHERE o.parent_id = s.id AND o.is_paid = 1 AND r.product_id = i.product_id) "
        "FROM orders s JOIN order_items i ON i.order_id = s.id WHERE s.order_type = 'SALE' AND s.is_paid = 1 AND COALESCE(s.epos_fiscal_sign, '') <> ''");
    for (const auto& r : sales) {
        EXPECT_NEAR(r.value(3).toDouble(), r.value(4).toDouble(), 1e-9) << "returned of " << r.value(1).toStdString() << " in sale " << r.value(0).toStdString();
        EXPECT_LE(r.value(4).toDouble(), r.value(2).toDouble() + 1e-9) << "returned more than sold in sale " << r.value(0).toStdString();
    }
    EXPECT_EQ(rows("SELECT order_id FROM fiscal_refunds WHERE written_at_ms IS NULL").size(), 0) << "refunds left unwritten";
    // A return whose fiscal answer never came says so in the history and on its receipt, and its
    // fiscal log says a receipt was made whose data are missing. One whose answer came sends its
    // sign once.
    QSet<QString> withoutAnswer;
    for (const auto& r : rows("SELECT order_id FROM fiscal_refunds WHERE written_at_ms IS NOT NULL")) withoutAnswer.insert(r.value(0));
    QHash<QString, QStringList> logsOf;
    for (const auto& l : server->store().eposLogs) logsOf[text(l, "order_id")] << text(l, "fiscal_sign");
    const QString missingText = Translator::instance().tr(QStringLiteral("FISCAL_DATA_NOT_RECEIVED"));
    bool receiptRead = false;
    // The receipts as a signed-in till prints them.
    runTask(c.pushScope(QStringLiteral("receipts"), [](di::Container& s) { app::registerReceipts(s); }));
    for (const auto& t : server->store().fiscalTransactions) {
        if (text(t, "method") != QLatin1String("refund")) continue;
        const QString id = text(t, "externalID");
        const auto local = runTask(c.get<OrderDao>()->get(id));
        ASSERT_TRUE(local) << id.toStdString();
        const QString sign = local->eposInfo ? local->eposInfo->fiscalSign.value_or(QString()) : QString();
        if (!sign.isEmpty()) {
            EXPECT_EQ(sign, text(t.value("info", Json::object()), "fiscalSign")) << "the refund " << id.toStdString();
            // At least once: a log cut during its upload is sent again.
            const QStringList logs = logsOf.value(id);
            EXPECT_TRUE(!logs.isEmpty() && logs.count(sign) == logs.size()) << "the fiscal log of " << id.toStdString();
            EXPECT_FALSE(withoutAnswer.contains(id)) << id.toStdString();
            continue;
        }
        EXPECT_TRUE(withoutAnswer.contains(id)) << "the refund " << id.toStdString() << " is not shown as without its fiscal data";
        const QStringList logs = logsOf.value(id);
        EXPECT_TRUE(!logs.isEmpty() && logs.count(QString()) == logs.size()) << "the fiscal log of " << id.toStdString() << " without its data";
        EXPECT_TRUE(runTask(c.get<ReceiptDataSource>()->fiscalDataMissing(id)));
        if (receiptRead) continue;
        receiptRead = true;
        const auto receipt = runTask(c.get<AppFiles>()->orderReceiptFile(nullptr, id, 80), 20s);
        ASSERT_TRUE(receipt);
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(receipt->bytes);
        file.flush();
        QPdfDocument document;
        ASSERT_EQ(document.load(file.fileName()), QPdfDocument::Error::None);
        EXPECT_TRUE(document.getAllText(0).text().contains(missingText)) << document.getAllText(0).text().toStdString();
    }
    const LocalView local = readLocal();
    EXPECT_TRUE(local.faults.isEmpty()) << local.faults.join(QStringLiteral("; ")).toStdString();
    expectEachPaidSaleHeldOnce(local.paid);
    std::printf("kills: %d (%d while the fiscal service held a refund's answer), refunds registered: %d, returns reported done: %lld, "
                "sales: %lld, returns without their fiscal answer: %lld\n",
                killed, killedHeld, refunds, qint64(returned.size()), qint64(soldOnReceipt.size()), qint64(withoutAnswer.size()));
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
    // The upload may reach the server before the driver has said the sale is paid: the kill waits
    // for both. The lease was taken just before the upload came.
    KillPlan plan;
    plan.word = "paid ";
    QElapsedTimer sinceLease;
    plan.trigger = [&] {
        if (server->store().orderUploadCounts.isEmpty()) return false;
        if (!sinceLease.isValid()) sinceLease.start();
        return true;
    };
    const Run cut = runPlanned(driverArguments(scans, false), plan);
    ASSERT_TRUE(cut.killed && cut.stopped.isEmpty() && cut.output.contains("paid ")) << cut.why().toStdString() << cut.output.toStdString();
    const QString orderId = server->store().orderUploadCounts.keys().value(0);

    const Run again = runDriver(driverArguments(scans, true));
    std::printf("the restarted till, %lld ms:\n%s", qint64(again.elapsedMs), again.output.constData());
    ASSERT_FALSE(again.killed) << again.why().toStdString() << again.output.toStdString();
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    // The killed run's lease is the engine's 240 s from its claim.
    EXPECT_LT(sinceLease.elapsed(), 240'000) << "the restarted till waited out the killed run's lease:\n"
                                             << again.output.toStdString();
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
    const Run second = runDriver(driverArguments(scans, true));
    std::printf("the second till, %lld ms:\n%s", qint64(second.elapsedMs), second.output.constData());
    EXPECT_FALSE(second.killed) << second.why().toStdString() << second.output.toStdString();
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_EQ(server->store().orderUploadCounts.value(orderId), 1) << "the second till sent what the first had out";
    const Run firstRun = finishDriver(first);
    EXPECT_FALSE(firstRun.killed) << firstRun.why().toStdString() << firstRun.output.toStdString();
    EXPECT_EQ(firstRun.exitCode, 0) << firstRun.output.toStdString();
    ASSERT_NO_FATAL_FAILURE(reopen());
    expectEachPaidSaleHeldOnce(readLocal().paid);
}

// One user's till killed, then another user signs in on the files it left: the second user gets
// the first download of a new user and their own rights, never the first one's.
class UserChangeAfterAKill : public KillLoop {
protected:
    struct DemoUser {
        QString phone;
        QString password;
        QStringList menus;  // the side menu's groups that the user's rights give
    };
    static DemoUser administrator() {
        return {QStringLiteral("998901112233"), QStringLiteral("demo1234"),
                QStringList{tovix::tr(QStringLiteral("MENU_PRODUCTS")), tovix::tr(QStringLiteral("MENU_SALES")),
                            tovix::tr(QStringLiteral("MENU_CLIENTS")), tovix::tr(QStringLiteral("SETTINGS"))}};
    }
    static DemoUser stockKeeper() {
        return {QStringLiteral("998904445566"), QStringLiteral("sklad1234"),
                QStringList{tovix::tr(QStringLiteral("MENU_PRODUCTS")), tovix::tr(QStringLiteral("MENU_CLIENTS")),
                            tovix::tr(QStringLiteral("SETTINGS"))}};
    }

    QString idOf(const DemoUser& user) {
        for (const auto& u : server->store().users) {
            if (u.phone == user.phone) return u.id;
        }
        return {};
    }

    // The stored rights, and the side menu's groups they give.
    std::optional<UserPermissionsSnapshot> storedRights() { return runTask(c.get<UserPermissionsDao>()->get()); }
    QStringList menusOf(const std::optional<UserPermissionsSnapshot>& rights) {
        QStringList titles;
        const PermissionsBySlug slugs =
            rights ? UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(*rights, true) : PermissionsBySlug{};
        for (const auto& menu : main_page::buildLocalizedMenus(slugs)) titles << menu.title;
        return titles;
    }

    void change(const DemoUser& first, const DemoUser& second) {
        // The files are the driver's while it runs.
        while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()), 30s);
        const QStringList args{QStringLiteral("--port"), QString::number(server->port()), QStringLiteral("--write"), QStringLiteral("download"),
                               QStringLiteral("--phone"), first.phone, QStringLiteral("--password"), first.password};
        KillPlan plan;
        plan.word = "downloaded ";
        const Run firstRun = runPlanned(args, plan);
        ASSERT_TRUE(firstRun.killed && firstRun.stopped.isEmpty() && firstRun.output.contains("downloaded " + idOf(first).toUtf8()))
            << firstRun.why().toStdString() << firstRun.output.toStdString();

        ASSERT_NO_FATAL_FAILURE(reopen());
        // What the killed run left: the first user's rights and a finished first download.
        ASSERT_TRUE(storedRights().has_value());
        EXPECT_EQ(storedRights()->userId, idOf(first));
        EXPECT_EQ(menusOf(storedRights()), first.menus);

        ASSERT_NO_FATAL_FAILURE(signInOn(c, second.phone, second.password));
        EXPECT_EQ(c.get<LocalStorage>()->userId(), idOf(second));
        EXPECT_FALSE(runTask(c.get<sync::InboundSyncEngine>()->readInitialSyncCompleted(), 30s)) << "a first download is due";
        EXPECT_EQ(runTask(c.get<UserPermissionsDao>()->count()), 0) << "the first user's rights are gone";
        for (const QString& menu : menusOf(storedRights())) EXPECT_TRUE(second.menus.contains(menu)) << menu.toStdString();

        ASSERT_NO_FATAL_FAILURE(firstDownload());
        ASSERT_TRUE(storedRights().has_value());
        EXPECT_EQ(storedRights()->userId, idOf(second));
        EXPECT_EQ(runTask(c.get<UserPermissionsDao>()->count()), 1);
        EXPECT_EQ(menusOf(storedRights()), second.menus);
        const std::optional<UserSnapshot> user = runTask(c.get<UserDao>()->find(idOf(second)));
        EXPECT_TRUE(user.has_value()) << "the second user's own record is stored";
    }
};

TEST_F(UserChangeAfterAKill, AStockKeeperAfterAnAdministrator) {
    change(administrator(), stockKeeper());
}

TEST_F(UserChangeAfterAKill, AnAdministratorAfterAStockKeeper) {
    change(stockKeeper(), administrator());
}

}  // namespace
}  // namespace tovix::e2e
