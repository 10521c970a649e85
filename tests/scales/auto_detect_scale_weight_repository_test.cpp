// The auto-detecting scale repository: over scripted drivers (log lines, one shared selection,
// one re-selection after a disconnect, close during a selection), and over the real drivers with
// fake scales on pseudo-terminals.

#include "features/scales/data/auto_detect_scale_weight_repository.h"
#include "features/scales/data/scale_drivers.h"
#include "scale_sdk/mertech_weight_sdk/mertech_scale_reader.h"
#include "scale_sdk/weight_sdk/scale_reader.h"

#include "coro_test.h"
#include "scale_test_support.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <deque>

namespace tovix::scales {
namespace {

using Type = ScaleWeightReadFailureType;
using test::runTask;

// A driver whose starts and reads answer scripted outcomes (success when the script is empty).
class ScriptedDriver final : public ScaleDeviceDriver {
public:
    explicit ScriptedDriver(QString id, double weight = 1.0) : id_(std::move(id)), weight_(weight) {}
    QString id() const override { return id_; }
    // The call is counted before the delay and before a scripted failure, so starts includes
    // failed attempts. Each call uses up one scripted failure from the front, and once the script
    // is empty the driver starts normally.
    QCoro::Task<void> start() override {
        ++starts;
        if (startDelay.count() > 0) co_await QCoro::sleepFor(startDelay);
        if (!startFailures.empty()) {
            auto f = startFailures.front();
            startFailures.pop_front();
            std::rethrow_exception(f);
        }
    }
    QCoro::Task<double> readStableWeight() override {
        ++reads;
        if (!readFailures.empty()) {
            auto f = readFailures.front();
            readFailures.pop_front();
            std::rethrow_exception(f);
        }
        co_return double(weight_);
    }
    // The count goes up before the failure is thrown, so a close that fails is still seen as
    // attempted.
    QCoro::Task<void> close() override {
        ++closes;
        if (closeFails) throw std::runtime_error("close broke");
        co_return;
    }

    // Exception pointers let a script hold failures of unrelated types, which the test of errors
    // that are no scale exception depends on.
    std::deque<std::exception_ptr> startFailures, readFailures;
    std::chrono::milliseconds startDelay{0};
    bool closeFails = false;
    int starts = 0, reads = 0, closes = 0;

private:
    QString id_;
    double weight_;
};

std::exception_ptr scaleFailure(Type type, const char* message = "scripted") {
    return std::make_exception_ptr(ScaleWeightReadException(type, QString::fromLatin1(message)));
}

// The sinks capture this object by address, so it has to outlive the repository that holds them.
// The tests declare it before the repository for that reason.
struct Logged {
    QStringList lines;
    AutoDetectScaleWeightRepository::LogFn sink(const char* level) {
        return [this, level](const QString& m, const QString&) { lines << QString::fromLatin1(level) + " " + m; };
    }
};

std::shared_ptr<AutoDetectScaleWeightRepository> repositoryOf(std::vector<std::shared_ptr<ScaleDeviceDriver>> drivers, Logged& log) {
    return std::make_shared<AutoDetectScaleWeightRepository>(std::move(drivers), log.sink("E"), log.sink("I"));
}

// Runs one read and hands back its failure, so that type and message can be compared. A read that
// succeeds returns a marker failure of type unknown; a test that expects unknown therefore checks
// the message too.
ScaleWeightReadException readFailure(AutoDetectScaleWeightRepository& repository) {
    try {
        runTask(repository.readStableWeight(), std::chrono::seconds(30));
    } catch (const ScaleWeightReadException& e) {
        return e;
    }
    return {Type::unknown, QStringLiteral("<no failure>")};
}

TEST(AutoDetectScaleWeightRepository, UsesTheFirstDriverThatStartsAndLogsTheOthers) {
    auto first = std::make_shared<ScriptedDriver>(QStringLiteral("first"));
    auto second = std::make_shared<ScriptedDriver>(QStringLiteral("second"), 2.5);
    auto third = std::make_shared<ScriptedDriver>(QStringLiteral("third"));
    // The first driver fails to start and then fails to close. Both failures are logged in that
    // order, and neither may stop the search from going on to the second driver.
    first->startFailures.push_back(scaleFailure(Type::disconnected));
    first->closeFails = true;
    Logged log;
    auto repository = repositoryOf({first, second, third}, log);
    runTask(repository->start());
    EXPECT_EQ(log.lines, (QStringList{"E Checkout scale driver=first probe failed", "E Checkout scale driver=first cleanup failed",
                                      "I Checkout scale connected with driver=second"}));
    EXPECT_EQ(repository->activeDriverId(), QStringLiteral("second"));
    EXPECT_DOUBLE_EQ(runTask(repository->readStableWeight()), 2.5);
    // The search ends at the first driver that starts, so later ones are not opened and their
    // ports stay untouched.
    EXPECT_EQ(third->starts, 0);

    // Unstable and unreadable answers keep the driver.
    second->readFailures = {scaleFailure(Type::unstable), scaleFailure(Type::parseFailed)};
    EXPECT_EQ(readFailure(*repository).type, Type::unstable);
    EXPECT_EQ(readFailure(*repository).type, Type::parseFailed);
    // Still one start after two failed reads: these failures say something about the weighing and
    // not about the connection, so no new selection was made.
    EXPECT_EQ(second->starts, 1);
    EXPECT_EQ(repository->driverIds(), (QStringList{"first", "second", "third"}));
}

TEST(AutoDetectScaleWeightRepository, StartNeverFailsAndAFailedSelectionRaisesTheLastFailure) {
    auto only = std::make_shared<ScriptedDriver>(QStringLiteral("only"));
    // There are two scripted failures, one for start() and one for the read after it. A third
    // attempt would find the script empty and succeed, and readFailure would then return its
    // marker.
    only->startFailures = {scaleFailure(Type::parseFailed, "no serial ports detected"), scaleFailure(Type::parseFailed, "no serial ports detected")};
    Logged log;
    auto repository = repositoryOf({only}, log);
    runTask(repository->start());
    EXPECT_TRUE(log.lines.contains(QStringLiteral("E Checkout scale auto-detection failed")));
    // The next read selects anew; not disconnected, so there is no second selection.
    const auto failure = readFailure(*repository);
    EXPECT_EQ(failure.type, Type::parseFailed);
    EXPECT_EQ(failure.message, QStringLiteral("no serial ports detected"));
    EXPECT_EQ(only->starts, 2);

    Logged none;
    // With no drivers there is no last failure to raise, so the repository has to supply one of
    // its own.
    auto empty = repositoryOf({}, none);
    const auto noDrivers = readFailure(*empty);
    EXPECT_EQ(noDrivers.type, Type::unknown);
    EXPECT_TRUE(noDrivers.message.contains(QStringLiteral("No scale driver configured")));
}

TEST(AutoDetectScaleWeightRepository, OneReselectionAfterADisconnect) {
    auto mertech = std::make_shared<ScriptedDriver>(QStringLiteral("mertech"), 1.0);
    auto generic = std::make_shared<ScriptedDriver>(QStringLiteral("weight_sdk"), 3.0);
    Logged log;
    auto repository = repositoryOf({mertech, generic}, log);
    // Nothing called start() here, so the read makes the selection itself before it asks for a
    // weight.
    EXPECT_DOUBLE_EQ(runTask(repository->readStableWeight()), 1.0);

    // Unplugged: closed, the list is tried again (the first driver now fails) within the read.
    mertech->readFailures.push_back(scaleFailure(Type::disconnected));
    mertech->startFailures.push_back(scaleFailure(Type::disconnected));
    EXPECT_DOUBLE_EQ(runTask(repository->readStableWeight()), 3.0);
    EXPECT_EQ(mertech->closes, 2);  // dropped, then cleaned up after its failed probe

    // Disconnected, then unstable on the second attempt: the unstable failure is raised.
    generic->readFailures = {scaleFailure(Type::disconnected), scaleFailure(Type::unstable)};
    mertech->startFailures.push_back(scaleFailure(Type::disconnected));
    EXPECT_EQ(readFailure(*repository).type, Type::unstable);
    // Two disconnects in a row: no third attempt.
    generic->readFailures = {scaleFailure(Type::disconnected), scaleFailure(Type::disconnected), scaleFailure(Type::unstable)};
    mertech->startFailures.push_back(scaleFailure(Type::disconnected));
    EXPECT_EQ(readFailure(*repository).type, Type::disconnected);
    // A failure that is no scale exception arrives as unknown with its text.
    generic->readFailures = {std::make_exception_ptr(StateError("ScaleReader isolate is closed"))};
    const auto unknown = readFailure(*repository);
    EXPECT_EQ(unknown.type, Type::unknown);
    EXPECT_EQ(unknown.message, QStringLiteral("ScaleReader isolate is closed"));
}

TEST(AutoDetectScaleWeightRepository, ConcurrentCallersShareOneSelectionAndCloseWaitsForIt) {
    auto slow = std::make_shared<ScriptedDriver>(QStringLiteral("slow"), 4.0);
    // The delay keeps the selection open while the second caller arrives. Without it the first
    // read could finish first and the calls would not overlap.
    slow->startDelay = std::chrono::milliseconds(200);
    Logged log;
    auto repository = repositoryOf({slow}, log);
    auto a = repository->readStableWeight();
    auto b = repository->readStableWeight();
    EXPECT_DOUBLE_EQ(runTask(std::move(a)), 4.0);
    EXPECT_DOUBLE_EQ(runTask(std::move(b)), 4.0);
    EXPECT_EQ(slow->starts, 1);

    runTask(repository->close());
    EXPECT_EQ(slow->closes, 1);
    // The task runs up to the driver's delay and is left there, so close() meets a selection in
    // progress. Closing at once would miss the driver, which would then become active after the
    // close.
    auto starting = repository->start();
    runTask(repository->close());  // waits for the selection, then closes what it selected
    EXPECT_EQ(slow->starts, 2);
    EXPECT_EQ(slow->closes, 2);
    EXPECT_EQ(repository->activeDriverId(), std::nullopt);
    // The task is awaited last, so that it is finished before the repository and the driver go
    // away, and so that a failure in it would surface.
    runTask(std::move(starting));
}

// The real drivers over fake scales on pseudo-terminals.
std::shared_ptr<AutoDetectScaleWeightRepository> realRepository(scale_sdk::SerialPortListing listing, Logged& log) {
    scale_sdk::ScaleReaderCoreConfig generic;
    generic.listing = listing;
    scale_sdk::MertechScaleReaderOptions mertech;
    mertech.listing = listing;
    auto factory = std::make_shared<scale_sdk::MertechPluginWorkerClientFactory>([](QString) {});
    return repositoryOf({std::make_shared<MertechScaleDriver>(std::make_shared<scale_sdk::MertechScaleReader>(factory, mertech)),
                         std::make_shared<WeightSdkScaleDriver>(std::make_shared<scale_sdk::ScaleReader>(generic))},
                        log);
}

TEST(AutoDetectScaleWeightRepository, RealDriversFindTheVendorScaleFirstAndTheGenericOneAfter) {
    using fake_scale::FakeScaleDevice;
    using fake_scale::FakeScaleProtocol;
    {
        FakeScaleDevice scale(FakeScaleProtocol::pos2m, 0.9);
        Logged log;
        auto repository = realRepository(test::onlyPorts({&scale}), log);
        EXPECT_DOUBLE_EQ(runTask(repository->readStableWeight(), std::chrono::seconds(30)), 0.9);
        // Once connected, the vendor driver's id also names the protocol and the port. After a
        // failed probe it is plain "mertech", as the second block shows.
        EXPECT_EQ(log.lines, QStringList{"I Checkout scale connected with driver=mertech/pos2m@" + scale.deviceName()});
        runTask(repository->close());
    }
    {
        FakeScaleDevice scale(FakeScaleProtocol::generic, 1.1);
        Logged log;
        auto repository = realRepository(test::onlyPorts({&scale}), log);
        EXPECT_DOUBLE_EQ(runTask(repository->readStableWeight(), std::chrono::seconds(30)), 1.1);
        EXPECT_EQ(log.lines, (QStringList{"E Checkout scale driver=mertech probe failed", "I Checkout scale connected with driver=weight_sdk"}));
        runTask(repository->close());
    }
}

TEST(AutoDetectScaleWeightRepository, AVanishedScaleIsReplacedWithinTheSameRead) {
    using fake_scale::FakeScaleDevice;
    using fake_scale::FakeScaleProtocol;
    auto first = std::make_unique<FakeScaleDevice>(FakeScaleProtocol::casM, 0.4);
    FakeScaleDevice second(FakeScaleProtocol::generic, 0.6);
    // The second port is listed from the start but does not answer, so the first selection cannot
    // settle on it. Making it answer later stands for plugging in another scale.
    second.setBehaviour(fake_scale::FakeScaleBehaviour::silent);  // not there yet
    Logged log;
    auto repository = realRepository(test::onlyPorts({first.get(), &second}), log);
    EXPECT_DOUBLE_EQ(runTask(repository->readStableWeight(), std::chrono::seconds(30)), 0.4);

    first->vanish();
    second.setBehaviour(fake_scale::FakeScaleBehaviour::stable);
    test::pumpEvents(std::chrono::milliseconds(1200));
    // The limit is longer than for the first read, because this one covers the lost connection, a
    // failed probe by the vendor driver and a new search by the generic one.
    EXPECT_DOUBLE_EQ(runTask(repository->readStableWeight(), std::chrono::seconds(40)), 0.6);
    EXPECT_EQ(repository->activeDriverId(), QStringLiteral("weight_sdk"));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("E Checkout scale driver=mertech probe failed")));
    runTask(repository->close());
}

}  // namespace
}  // namespace tovix::scales
