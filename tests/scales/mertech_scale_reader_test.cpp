// The vendor reader through a real pseudo-terminal pair, one fake scale per protocol: detection
// by port and protocol, damaged and split frames with noise, the password, unstable and
// overloaded scales, and one that vanishes.

#include "scale_sdk/mertech_weight_sdk/mertech_scale_reader.h"

#include "coro_test.h"
#include "scale_test_support.h"

#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QTimer>

namespace tovix::scale_sdk {
namespace {

using fake_scale::FakeScaleBehaviour;
using fake_scale::FakeScaleDevice;
using fake_scale::FakeScaleProtocol;
using test::runTask;

// Builds a reader that sees just the ports in the listing. Without a password the option is left
// untouched, so the reader falls back on its default one.
std::unique_ptr<MertechScaleReader> mertechReader(SerialPortListing listing, std::optional<QString> password = std::nullopt) {
    MertechScaleReaderOptions options;
    options.listing = std::move(listing);
    // The password is captured in the closure, not in the coroutine's frame, so a coroutine that
    // paused here would depend on the closure in the options staying alive. It reads the value
    // without pausing first.
    if (password) options.password = [p = *password]() -> QCoro::Task<MertechScalePassword> { co_return MertechScalePassword::fromText(p); };
    return std::make_unique<MertechScaleReader>(std::make_shared<MertechPluginWorkerClientFactory>([](QString) {}), options);
}

// Runs the task and returns the message of the expected exception type. Another type passes
// through and fails the test, and a task that succeeds gives a text that no expected message
// matches.
template <class E>
QString mertechFailure(QCoro::Task<void> task) {
    try {
        runTask(std::move(task), std::chrono::seconds(20));
    } catch (const E& e) {
        return e.message;
    }
    return QStringLiteral("<no failure>");
}

TEST(MertechScaleReader, FindsEachProtocolOnItsPortAndReadsTheSettledWeight) {
    struct Case {
        FakeScaleProtocol protocol;
        MertechProtocol expected;
        bool noisy;
        bool split;
        bool pounds;
        // The weight expected from the reader, always in kilograms. For the pound case the scale
        // is loaded with 10 and the reader must convert it: 10 × 0.45359237 = 4.5359237.
        double kg;
    } cases[] = {
        {FakeScaleProtocol::pos2m, MertechProtocol::pos2m, false, false, false, 1.25},
        {FakeScaleProtocol::pos2m, MertechProtocol::pos2m, true, true, false, -0.5},
        {FakeScaleProtocol::casMPassive, MertechProtocol::casMPassive, true, true, false, 2.0},
        {FakeScaleProtocol::casM, MertechProtocol::casM, false, false, true, 10.0 * 0.45359237},
        {FakeScaleProtocol::casM, MertechProtocol::casM, true, false, false, 0.333},
    };
    for (const auto& c : cases) {
        FakeScaleDevice scale(c.protocol, c.pounds ? 10.0 : c.kg);
        scale.setPounds(c.pounds);
        // Stray bytes around the answers must be skipped without losing the frame. Together with
        // split frames this shows that the reader gathers its input and doesn't rely on one read
        // giving one frame.
        if (c.noisy) scale.setNoise(QByteArray::fromHex("ff00fe"));
        scale.setSplit(c.split);
        auto reader = mertechReader(test::onlyPorts({&scale}));
        runTask(reader->start(), std::chrono::seconds(20));
        ASSERT_TRUE(reader->connection().has_value());
        EXPECT_EQ(reader->connection()->protocol, c.expected) << scale.deviceName().toStdString();
        EXPECT_EQ(reader->connection()->portName, scale.deviceName());
        // The comparison leaves a tiny margin because the weight may have gone through a unit
        // conversion in floating point.
        EXPECT_NEAR(runTask(reader->readStableWeight()), c.kg, 1e-9);
        runTask(reader->close());
        // The connection is known just while the reader is open; closing clears it.
        EXPECT_FALSE(reader->connection().has_value());
    }
}

TEST(MertechScaleReader, TriesThePortsInListOrder) {
    FakeScaleDevice generic(FakeScaleProtocol::generic);  // answers none of the vendor protocols
    FakeScaleDevice scale(FakeScaleProtocol::pos2m, 0.75);
    // The device that can't be used is listed first, so the reader has to give it up and go on to
    // the second.
    auto reader = mertechReader(test::onlyPorts({&generic, &scale}));
    runTask(reader->start(), std::chrono::seconds(20));
    EXPECT_EQ(reader->connection()->portName, scale.deviceName());
    EXPECT_TRUE(generic.received().startsWith(QByteArray(1, kEnq)));  // probed, as every listed port is
    runTask(reader->close());
}

TEST(MertechScaleReader, DamagedFramesAreNeverReadAsAWeight) {
    FakeScaleDevice damaged(FakeScaleProtocol::pos2m);
    damaged.setBehaviour(FakeScaleBehaviour::damaged);
    auto reader = mertechReader(test::onlyPorts({&damaged}));
    // The damaged answers make detection itself fail, so start throws and the reader counts as not
    // started.
    const QString failure = mertechFailure<MertechScaleDisconnectedException>(reader->start());
    EXPECT_TRUE(failure.startsWith(QStringLiteral("no compatible Mertech scale detected: "))) << failure.toStdString();
    EXPECT_FALSE(reader->isStarted());

    FakeScaleDevice overloaded(FakeScaleProtocol::casM);
    overloaded.setBehaviour(FakeScaleBehaviour::overload);
    auto second = mertechReader(test::onlyPorts({&overloaded}));
    // An overloaded scale is refused during detection too, and the reason is carried in the
    // message, so it can be told from a scale that gave no usable answer.
    EXPECT_TRUE(mertechFailure<MertechScaleDisconnectedException>(second->start()).contains(QStringLiteral("CAS-M scale reports overload")));

    // An empty list has a message of its own, different from the one for ports that were tried in
    // vain.
    auto none = mertechReader(test::onlyPorts({}));
    EXPECT_EQ(mertechFailure<MertechScaleDisconnectedException>(none->start()), QStringLiteral("no Mertech scale port detected"));
}

TEST(MertechScaleReader, UsesTheStoredPassword) {
    FakeScaleDevice scale(FakeScaleProtocol::pos2m, 1.5);
    scale.setPassword("1234");
    auto wrong = mertechReader(test::onlyPorts({&scale}));
    // The scale refuses the default password, and answers no other protocol.
    EXPECT_TRUE(mertechFailure<MertechScaleDisconnectedException>(wrong->start()).startsWith(QStringLiteral("no compatible Mertech scale detected")));
    // Checks that a password was really sent, so the failure comes from the scale refusing it and
    // not from the reader never asking.
    EXPECT_TRUE(scale.received().contains(QByteArray::fromHex("02053a35393138")));
    auto right = mertechReader(test::onlyPorts({&scale}), QStringLiteral("1234"));
    // The longer limit is needed because this one call also covers the detection.
    EXPECT_DOUBLE_EQ(runTask(right->readStableWeight(), std::chrono::seconds(20)), 1.5);  // starts when needed
    runTask(right->close());
}

TEST(MertechScaleReader, UnstableThenVanished) {
    auto scale = std::make_unique<FakeScaleDevice>(FakeScaleProtocol::casMPassive, 1.0);
    // Set before the start, which still succeeds: an unsettled weight is enough to recognise the
    // scale, and it is the reading that fails.
    scale->setBehaviour(FakeScaleBehaviour::unstable);
    auto reader = mertechReader(test::onlyPorts({scale.get()}));
    runTask(reader->start(), std::chrono::seconds(20));
    // The helper takes a task without a result, so the weight is dropped through then. An
    // exception still passes through to the helper.
    EXPECT_EQ(mertechFailure<MertechWeightUnstableException>(reader->readStableWeight().then([](double) {})), QStringLiteral("weight is not stable"));
    scale->setBehaviour(FakeScaleBehaviour::stable);
    // The same reader works again once the weight settles, with no new start.
    EXPECT_DOUBLE_EQ(runTask(reader->readStableWeight()), 1.0);

    scale->vanish();
    // Lets the event loop run for a while after the device has gone, before the next read is asked
    // for.
    test::pumpEvents(std::chrono::milliseconds(1200));
    EXPECT_EQ(mertechFailure<MertechScaleDisconnectedException>(reader->readStableWeight().then([](double) {})), QStringLiteral("scale disconnected"));
    EXPECT_TRUE(reader->isStarted());  // a failed read keeps the worker
    runTask(reader->close());
}

// A worker whose answer to "start" comes when the test says, as a failure; its disposal is seen.
class HeldWorkerClient final : public MertechWorkerClient {
public:
    QCoro::Task<MertechWorkerResponse> request(QString, QVariantMap) override {
        QTimer answer;
        answer.setSingleShot(true);
        // The timer lives in the coroutine's frame and is held by reference, so release may be
        // called only while the request is waiting. The zero delay brings the answer from the
        // event loop and not from inside the call to release.
        release = [&answer] { answer.start(0); };
        co_await qCoro(&answer, &QTimer::timeout);
        // The answer is a failure of the disconnected kind, which makes the start under way throw.
        co_return MertechWorkerResponse{QVariant(), QVariantMap{{QStringLiteral("kind"), QStringLiteral("disconnected")}}};
    }
    QCoro::Task<void> dispose() override {
        disposed = true;
        co_return;
    }
    // Empty until a request has come in, so the test can tell from it that the start is waiting
    // for its answer.
    std::function<void()> release;
    bool disposed = false;
};

class HeldWorkerFactory final : public MertechWorkerClientFactory {
public:
    QCoro::Task<std::shared_ptr<MertechWorkerClient>> create() override {
        // The same client is handed out on every call, so the test and the reader hold one object
        // and the test can release its answer and see its disposal.
        std::shared_ptr<MertechWorkerClient> out = client;
        co_return out;
    }
    std::shared_ptr<HeldWorkerClient> client = std::make_shared<HeldWorkerClient>();
};

// The program lets go of its reader (a session ends) while the worker still owes the answer to a
// start: the late answer ends that start on a reader still alive, which disposes of its worker.
TEST(MertechScaleReader, AStartWhoseReaderIsLetGoOfEndsOnTheReaderItBegan) {
    auto factory = std::make_shared<HeldWorkerFactory>();
    auto reader = std::make_shared<MertechScaleReader>(factory);
    bool ended = false;
    // The lambda captures nothing and takes what it needs as parameters, which are copied into the
    // coroutine's frame. Captures would be lost, because the closure is a temporary that ends with
    // this statement while the coroutine is still waiting.
    auto starting = [](std::shared_ptr<MertechScaleReader> r, bool* done) -> QCoro::Task<void> {
        try {
            auto s = r->start();
            // Gives up this coroutine's own hold on the reader after the start has begun. From
            // here the start itself has to keep the reader alive.
            r.reset();
            co_await std::move(s);
        } catch (...) {
        }
        *done = true;
    }(reader, &ended);
    ASSERT_TRUE(test::waitUntil([&] { return bool(factory->client->release); })) << "the start waits for the worker's answer";
    // Watches the reader without keeping it alive. After the reset below the test has no hold left
    // either, so expired tells whether the running start has one.
    std::weak_ptr<MertechScaleReader> watched = reader;
    reader.reset();
    EXPECT_FALSE(watched.expired()) << "the start under way keeps the reader";
    factory->client->release();
    ASSERT_TRUE(test::waitUntil([&] { return ended; })) << "the start ends";
    EXPECT_TRUE(factory->client->disposed) << "the failed start disposed of its worker";
    // The hold must end with the start. If it stayed, the reader and its worker would remain after
    // each session.
    EXPECT_TRUE(watched.expired()) << "then the reader goes";
}

}  // namespace
}  // namespace tovix::scale_sdk
