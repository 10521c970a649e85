/*
 * The tests run the receipt cubit against a fake settings store and a fake printer, with the real
 * job guard between them. After a sale the stored mode decides whether to print, to ask first or
 * to do nothing; a print then goes through the guard to the printer with the stored paper size and
 * address. What the user would be told is read from the failure keys the cubit emits. Delays in
 * the fakes hold a job open, so that duplicates, queued jobs and closing can be tried while it
 * runs.
 */
#include "shared/presentation/print/print_receipt_cubit.h"

#include "shared/domain/entities/order_entity.h"

#include "coro_test.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace tovix {
namespace {

using namespace std::chrono_literals;
using printing::PrintingPreferencesEntity;
using printing::ReceiptPrintMode;

// The delay comes before the failure check, so a slow read can also end in an error. With no delay
// the read finishes without suspending.
struct FakeSettings : printing::PrinterSettingsRepository {
    PrintingPreferencesEntity prefs;
    bool fail = false;
    std::chrono::milliseconds delay{0};
    int reads = 0;
    QCoro::Task<PrintingPreferencesEntity> getPreferences() override {
        ++reads;
        if (delay.count() > 0) co_await async::delay(delay);
        if (fail) throw std::runtime_error("settings unreadable");
        co_return PrintingPreferencesEntity(prefs);
    }
};

// A call is recorded on entry, before the wait, so a test sees a job that has begun but not ended.
// A failing job is still listed as finished, since the throw comes after that line.
struct FakePrinter : PrinterService {
    struct Call {
        std::optional<QString> orderId;
        std::optional<QString> orderEntityId;
        int paper;
        QString url;
    };
    std::vector<Call> calls;
    std::vector<QString> started, finished;
    bool answer = true;
    bool fail = false;
    std::chrono::milliseconds duration{0};
    QCoro::Task<bool> printOrderReceipt(std::shared_ptr<const OrderEntity> order, int paper, std::optional<QString> url,
                                        std::optional<QString> orderId) override {
        calls.push_back({orderId, order ? order->id : std::nullopt, paper, url.value_or(QString())});
        started.push_back(orderId.value_or(QString()));
        if (duration.count() > 0) co_await async::delay(duration);
        finished.push_back(orderId.value_or(QString()));
        if (fail) throw std::runtime_error("printer exploded");
        co_return bool(answer);
    }
};

class PrintReceiptCubitTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the cubit can be listened to here. Each
    // emitted state adds its key, the empty one of a reset included.
    PrintReceiptCubitTest() {
        settings->prefs.receiptPrinterUrl = "printer://front";
        settings->prefs.paperSizeMm = 58;
        subscription = cubit->listen([this](const PrintReceiptState& s) { keys << s.failureKey; });
    }
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    std::shared_ptr<FakePrinter> printerService = std::make_shared<FakePrinter>();
    std::shared_ptr<PrinterServiceResolver> resolver = std::make_shared<PrinterServiceResolver>(printerService);
    std::shared_ptr<PrintJobGuard> guard = std::make_shared<PrintJobGuard>();
    // Must stay below the guard, the resolver and the settings, which it is built from.
    std::unique_ptr<PrintReceiptCubit> cubit = std::make_unique<PrintReceiptCubit>(guard, resolver, settings);
    QStringList keys;
    // Declared last and so destroyed first: the listener is gone before the key list it writes to
    // and the cubit it listens to.
    Subscription subscription;

    FakePrinter& printer() { return *printerService; }
    // The returned lambda is a coroutine that reads its captures while it runs, so the function
    // object has to outlive the task. The counter, when given, shows how often the question was
    // put.
    static std::function<QCoro::Task<bool>()> answer(bool value, int* asked = nullptr) {
        return [value, asked]() -> QCoro::Task<bool> {
            if (asked) ++*asked;
            co_return bool(value);
        };
    }
};

TEST_F(PrintReceiptCubitTest, AfterSaleFollowsTheStoredMode) {
    struct Case {
        const char* label;
        std::optional<QString> stored;
        bool answerYes;
        int expectedAsks;
        bool expectedPrint;
    };
    // The answer is set against the mode where it must not matter: "always" prints although the
    // answer would be no, and "never" stays silent although it would be yes.
    const Case cases[] = {
        {"always", QString("always"), false, 0, true},
        {"missing mode reads as always", std::nullopt, false, 0, true},
        {"unknown mode reads as always", QString("sometimes"), false, 0, true},
        {"never", QString("never"), true, 0, false},
        {"ask and yes", QString("ask"), true, 1, true},
        {"ask and no", QString("ask"), false, 1, false},
    };
    for (const auto& c : cases) {
        // The cases share one cubit and one printer, so what the last case left is cleared first.
        printer().calls.clear();
        keys.clear();
        settings->prefs.receiptPrintMode = printing::receiptPrintModeFromName(c.stored);
        int asked = 0;
        test::runTask(cubit->afterSale(answer(c.answerYes, &asked), QString("order-1")));
        EXPECT_EQ(asked, c.expectedAsks) << c.label;
        ASSERT_EQ(printer().calls.size(), c.expectedPrint ? 1u : 0u) << c.label;
        if (c.expectedPrint) {
            EXPECT_EQ(printer().calls[0].orderId, "order-1") << c.label;
            EXPECT_EQ(printer().calls[0].paper, 58) << c.label;
            EXPECT_EQ(printer().calls[0].url, "printer://front") << c.label;
        }
        EXPECT_TRUE(keys.isEmpty()) << c.label;
    }
}

TEST_F(PrintReceiptCubitTest, FailuresAreReportedOnceAndResetSoTheyShowAgain) {
    printer().answer = false;
    test::runTask(cubit->printReceipt(QString("o1")));
    test::runTask(cubit->printReceipt(QString("o1")));
    // Each failure emits the key and then an empty one. Without that reset the second failure
    // would bring the same state again and not show up as a change.
    EXPECT_EQ(keys, (QStringList{"PRINT_FAILED", "", "PRINT_FAILED", ""}));
    EXPECT_EQ(cubit->state().failureKey, "");

    keys.clear();
    // The printer would answer yes now, so the exception alone causes the report.
    printer().answer = true;
    printer().fail = true;
    test::runTask(cubit->printReceipt(QString("o2")));
    EXPECT_EQ(keys, (QStringList{"PRINT_FAILED", ""}));

    keys.clear();
    settings->prefs.receiptPrintMode = ReceiptPrintMode::ask;
    // The co_return after the throw is never reached, but it makes the lambda a coroutine: the
    // exception is kept in the task and comes out where it is awaited, not at the call.
    auto throwing = []() -> QCoro::Task<bool> {
        throw std::runtime_error("dialog gone");
        co_return true;
    };
    test::runTask(cubit->afterSale(throwing, QString("o3")));
    EXPECT_EQ(keys, (QStringList{"PRINT_FAILED", ""}));

    keys.clear();
    settings->fail = true;
    test::runTask(cubit->afterSale(answer(true), QString("o4")));
    EXPECT_EQ(keys, (QStringList{"PRINT_FAILED", ""}));
    // With unreadable settings the answer is false rather than an exception.
    EXPECT_FALSE(test::runTask(cubit->printsPostponedSale()));
}

TEST_F(PrintReceiptCubitTest, TheGuardDropsADuplicateAndQueuesOthers) {
    // Long enough for the first job to be still running when the next two calls arrive.
    printer().duration = 40ms;
    auto first = cubit->printReceipt(QString("a"));
    auto duplicate = cubit->printReceipt(QString("a"));
    auto other = cubit->printReceipt(QString("b"));
    test::runTask(std::move(duplicate));  // answered at once, nothing reported
    EXPECT_TRUE(guard->isQueued("receipt:a"));
    test::runTask(std::move(first));
    test::runTask(std::move(other));
    // Two entries for three calls: the duplicate of "a" never reached the printer, while "b"
    // waited its turn and was printed.
    EXPECT_EQ(printer().started, (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(printer().finished, (std::vector<QString>{"a", "b"}));
    EXPECT_TRUE(keys.isEmpty());
    // The key is given back once the job is over, so the same receipt can be printed again later.
    EXPECT_FALSE(guard->isQueued("receipt:a"));
}

TEST_F(PrintReceiptCubitTest, JobKeysAndTheOrderPassedOn) {
    auto order = std::make_shared<OrderEntity>();
    order->id = "from-entity";
    EXPECT_EQ(receiptPrintJobKey(QString("id"), order->id), "receipt:id");
    EXPECT_EQ(receiptPrintJobKey(std::nullopt, order->id), "receipt:from-entity");
    // Without an id on either side only the prefix is left, so such jobs all share one key.
    EXPECT_EQ(receiptPrintJobKey(std::nullopt, std::nullopt), "receipt:");
    test::runTask(cubit->printReceipt(std::nullopt, order));
    ASSERT_EQ(printer().calls.size(), 1u);
    EXPECT_EQ(printer().calls[0].orderEntityId, "from-entity");
    // The entity's id serves for the job key only; the missing order id is passed on as missing,
    // beside the entity.
    EXPECT_EQ(printer().calls[0].orderId, std::nullopt);
}

TEST_F(PrintReceiptCubitTest, PostponedSwitchStartsOffOnlyForNever) {
    for (auto [mode, expected] : {std::pair{ReceiptPrintMode::always, true}, {ReceiptPrintMode::ask, true}, {ReceiptPrintMode::never, false}}) {
        settings->prefs.receiptPrintMode = mode;
        EXPECT_EQ(test::runTask(cubit->printsPostponedSale()), expected);
    }
}

TEST_F(PrintReceiptCubitTest, ClosedWhileReadingPrintsNothing) {
    settings->delay = 30ms;
    auto running = cubit->afterSale(answer(true), QString("o1"));
    // The timer fires once the event loop runs inside runTask, at 5 ms of a 30 ms read, so the
    // cubit is closed before the mode is known.
    QTimer::singleShot(5, [this] { cubit->close(); });
    test::runTask(std::move(running));
    EXPECT_TRUE(printer().calls.empty());

    // A failure after closing is not emitted.
    auto again = std::make_unique<PrintReceiptCubit>(guard, resolver, settings);
    // Declared before its subscription, so it outlives the listener that fills it.
    QStringList seen;
    auto sub = again->listen([&](const PrintReceiptState& s) { seen << s.failureKey; });
    settings->delay = 0ms;
    printer().answer = false;
    printer().duration = 30ms;
    auto printing = again->printReceipt(QString("o9"));
    // This time the job is already at the printer when the cubit closes. The refusal comes back at
    // 30 ms, and neither the key nor the reset may be emitted.
    QTimer::singleShot(5, [&] { again->close(); });
    test::runTask(std::move(printing));
    EXPECT_TRUE(seen.isEmpty());
}

}  // namespace
}  // namespace tovix
