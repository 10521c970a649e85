/*
 * Drives coroutine print jobs through PrintJobGuard to show that they run one at a time, in the
 * order queued, and that a key already queued is refused. Completers hold a job open for as long
 * as a test needs, and waitUntil lets events run until the flags set by collect() change. The
 * remaining tests cover the choice of a printer, printer type names, the service resolver and the
 * job keys.
 */
#include "coro_test.h"
#include "log_capture.h"

#include "core/async/async.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service.h"
#include "core/utils/printer/printer_type.h"
#include "core/utils/printer/system_printer.h"

namespace tovix::test {
namespace {

// A job that records its start and end and waits for `release` before answering.
struct Jobs {
    // Shared by all jobs of a test, so its order shows whether two jobs overlapped.
    QStringList events;
    std::function<QCoro::Task<bool>()> job(const QString& name, std::shared_ptr<async::Completer<void>> release,
                                           bool fail = false) {
        // The closure keeps a pointer to this Jobs, which must outlive it. The captures live in
        // the closure and not in the coroutine, so the std::function has to exist until the job
        // has finished.
        return [this, name, release, fail]() -> QCoro::Task<bool> {
            events << name + QStringLiteral(" start");
            // Without a release the job runs to its end without waiting.
            if (release) co_await release->wait();
            events << name + QStringLiteral(" end");
            // Thrown after the end is recorded, so a failing job leaves both events too.
            if (fail) throw std::runtime_error("printer jammed");
            co_return true;
        };
    }
};

// Turns a task's outcome into plain variables a test can poll. done is set after a result and
// after an exception alike, so waiting on it ends either way; on an exception out keeps its old
// value. The pointers must stay valid until then.
QCoro::Task<void> collect(QCoro::Task<std::optional<bool>> task, std::optional<bool>* out, bool* failed, bool* done) {
    try {
        *out = co_await std::move(task);
    } catch (...) {
        *failed = true;
    }
    *done = true;
}

TEST(PrintJobGuard, ADuplicateKeyIsDroppedWhileItsJobWaitsOrPrints) {
    PrintJobGuard guard;
    Jobs jobs;
    auto releaseA = std::make_shared<async::Completer<void>>();
    auto releaseB = std::make_shared<async::Completer<void>>();
    std::optional<bool> r1, r2, r3, r4;
    bool f = false, d1 = false, d2 = false, d3 = false, d4 = false;
    auto t1 = collect(guard.run(QStringLiteral("receipt:A"), jobs.job("A", releaseA)), &r1, &f, &d1);
    auto t2 = collect(guard.run(QStringLiteral("receipt:B"), jobs.job("B", releaseB)), &r2, &f, &d2);
    // Same key as the job still printing, so this one is dropped: its result is none, and "A
    // again" never shows up in the events.
    auto t3 = collect(guard.run(QStringLiteral("receipt:A"), jobs.job("A again", nullptr)), &r3, &f, &d3);
    ASSERT_TRUE(waitUntil([&] { return d3; }));
    EXPECT_FALSE(r3.has_value());  // dropped at once
    EXPECT_EQ(jobs.events, QStringList{"A start"});
    // B waits for A even though B could start.
    releaseB->complete();
    // B's own gate is already open, so if B stays silent during these 50 ms, only the queue is
    // holding it back.
    pumpEvents(50ms);
    EXPECT_EQ(jobs.events, QStringList{"A start"});
    releaseA->complete();
    ASSERT_TRUE(waitUntil([&] { return d1 && d2; }));
    EXPECT_EQ(jobs.events, (QStringList{"A start", "A end", "B start", "B end"}));
    EXPECT_EQ(r1, true);
    EXPECT_EQ(r2, true);
    // The three jobs above share this flag, so one check covers them all.
    EXPECT_FALSE(f);
    // Once done, the key can be queued again.
    auto t4 = collect(guard.run(QStringLiteral("receipt:A"), jobs.job("A later", nullptr)), &r4, &f, &d4);
    ASSERT_TRUE(waitUntil([&] { return d4; }));
    EXPECT_EQ(r4, true);
}

TEST(PrintJobGuard, AFailingJobFreesItsKeyAndLetsTheNextOneRun) {
    PrintJobGuard guard;
    Jobs jobs;
    auto release = std::make_shared<async::Completer<void>>();
    std::optional<bool> r1, r2;
    bool f1 = false, f2 = false, d1 = false, d2 = false;
    auto t1 = collect(guard.run(QStringLiteral("k1"), jobs.job("one", release, true)), &r1, &f1, &d1);
    auto t2 = collect(guard.run(QStringLiteral("k2"), jobs.job("two", nullptr)), &r2, &f2, &d2);
    // Job two is queued before job one fails, so it shows that the queue moves on after an
    // exception.
    release->complete();
    ASSERT_TRUE(waitUntil([&] { return d1 && d2; }));
    EXPECT_TRUE(f1);
    // The exception belongs to the caller of job one and must not leak into job two.
    EXPECT_FALSE(f2);
    EXPECT_EQ(r2, true);
    EXPECT_FALSE(guard.isQueued(QStringLiteral("k1")));
    EXPECT_EQ(runTask(guard.run(QStringLiteral("k1"), jobs.job("one again", nullptr))), true);
}

TEST(SelectSystemPrinter, SavedUrlThenDefaultThenFirst) {
    auto printer = [](const char* url, bool isDefault) {
        SystemPrinter p;
        p.url = QString::fromLatin1(url);
        p.isDefault = isDefault;
        return p;
    };
    // The default printer is second, so picking "b" cannot be mistaken for picking the first.
    const QList<SystemPrinter> secondDefault{printer("a", false), printer("b", true), printer("c", false)};
    const QList<SystemPrinter> noDefault{printer("a", false), printer("b", false), printer("c", false)};
    // A saved URL that matches no printer is treated like no saved URL at all.
    EXPECT_EQ(selectSystemPrinter(secondDefault, QStringLiteral("zzz"))->url, "b");
    EXPECT_EQ(selectSystemPrinter(secondDefault, std::nullopt)->url, "b");
    EXPECT_EQ(selectSystemPrinter(noDefault, QStringLiteral("zzz"))->url, "a");
    EXPECT_EQ(selectSystemPrinter(secondDefault, QStringLiteral("c"))->url, "c");
    EXPECT_FALSE(selectSystemPrinter({}, QStringLiteral("a")));
}

TEST(PrinterType, ParsesMemberNames) {
    EXPECT_EQ(parsePrinterType(QStringLiteral("xprinter")), PrinterType::xprinter);
    EXPECT_EQ(parsePrinterType(QStringLiteral("pdf")), PrinterType::pdf);
    // Names are matched with their case, so "PDF" is not "pdf".
    EXPECT_FALSE(parsePrinterType(QStringLiteral("PDF")));
    EXPECT_EQ(printerTypeName(PrinterType::xprinter), "xprinter");
}

TEST(PrinterServiceResolver, AlwaysTheRegisteredServiceAndLogsIt) {
    // Needed only for its identity: the test compares pointers and prints nothing.
    struct Dummy : PrinterService {
        QCoro::Task<bool> printOrderReceipt(std::shared_ptr<const OrderEntity>, int, std::optional<QString>,
                                            std::optional<QString>) override {
            co_return true;
        }
    };
    auto service = std::make_shared<Dummy>();
    LogCapture log;
    EXPECT_EQ(PrinterServiceResolver(service).resolve(), service);
    EXPECT_EQ(log.count(QStringLiteral("INFO"), QStringLiteral("[Printer] resolve impl=pdf platform=windows")), 1);
    // The first id wins, the second is used only without it, and with neither the bare prefix
    // remains.
    EXPECT_EQ(receiptPrintJobKey(QStringLiteral("7"), QStringLiteral("8")), "receipt:7");
    EXPECT_EQ(receiptPrintJobKey(std::nullopt, QStringLiteral("8")), "receipt:8");
    EXPECT_EQ(receiptPrintJobKey(std::nullopt, std::nullopt), "receipt:");
}

}  // namespace
}  // namespace tovix::test
