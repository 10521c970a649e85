// The generic reader through a real pseudo-terminal pair: detection in list order, the stable
// weight, unstable and damaged answers, no ports, and a scale that vanishes.

#include "scale_sdk/weight_sdk/scale_reader.h"

#include "coro_test.h"
#include "scale_test_support.h"

#include <gtest/gtest.h>

namespace tovix::scale_sdk {
namespace {

using fake_scale::FakeScaleBehaviour;
using fake_scale::FakeScaleDevice;
using fake_scale::FakeScaleProtocol;
using test::runTask;

// Only the port listing is replaced, so the reader sees just the test's ports. The other settings
// keep their defaults.
ScaleReaderCoreConfig genericConfig(SerialPortListing listing) {
    ScaleReaderCoreConfig config;
    config.listing = std::move(listing);
    return config;
}

// Returns the text of the expected failure. An exception of another type is not caught here and
// reaches the test.
template <class E>
QString genericFailure(QCoro::Task<void> task) {
    try {
        runTask(std::move(task));
    } catch (const E& e) {
        return QString::fromStdString(e.what());
    }
    // A readable marker, so a start that wrongly succeeds shows up plainly in the failed
    // comparison.
    return QStringLiteral("<no failure>");
}

TEST(GenericScaleReader, DetectsInListOrderAndReadsTheSettledWeight) {
    FakeScaleDevice silent(FakeScaleProtocol::generic);
    silent.setBehaviour(FakeScaleBehaviour::silent);
    FakeScaleDevice scale(FakeScaleProtocol::generic, -0.75);
    ScaleReader reader(genericConfig(test::onlyPorts({&silent, &scale})));
    runTask(reader.start());
    EXPECT_TRUE(silent.received().startsWith("P"));  // the first port was probed first
    EXPECT_DOUBLE_EQ(runTask(reader.readStableWeight()), -0.75);

    // A new weight is read once it has settled again.
    scale.setWeight(2.5);
    EXPECT_TRUE(test::waitUntil([&] {
        try {
            // Until the change has settled, a read may still return the old weight or throw the
            // unstable error. Both mean another try, while other exceptions end the test.
            return runTask(reader.readStableWeight()) == 2.5;
        } catch (const WeightUnstableException&) {
            return false;
        }
    }));
    runTask(reader.close());

    // After close the next request starts a fresh worker, which detects the scale again.
    silent.setBehaviour(FakeScaleBehaviour::stable);
    // This device comes first in the list and now answers, so reading 0.5 instead of 2.5 shows
    // that detection ran again and did not reuse the earlier port.
    silent.setWeight(0.5);
    runTask(reader.start());
    EXPECT_DOUBLE_EQ(runTask(reader.readStableWeight()), 0.5);
    runTask(reader.close());
}

TEST(GenericScaleReader, UnstableAnswersKeepTheScaleConnectedButNeverSettle) {
    FakeScaleDevice scale(FakeScaleProtocol::generic);
    scale.setBehaviour(FakeScaleBehaviour::unstable);
    ScaleReader reader(genericConfig(test::onlyPorts({&scale})));
    runTask(reader.start());  // an unstable answer is a scale that answered
    // The type matters: a disconnected error here would mean that unstable answers did not count
    // as contact.
    EXPECT_THROW(runTask(reader.readStableWeight()), WeightUnstableException);
    runTask(reader.close());
}

TEST(GenericScaleReader, DetectionFailures) {
    FakeScaleDevice damaged(FakeScaleProtocol::generic);
    damaged.setBehaviour(FakeScaleBehaviour::damaged);
    {
        ScaleReader reader(genericConfig(test::onlyPorts({&damaged})));
        // The failure keeps the parser's own message about the damaged answer instead of a general
        // one about detection.
        EXPECT_EQ(genericFailure<ScaleParseException>(reader.start()), QStringLiteral("ScaleParseException(12316): unknown response format: A"));
        runTask(reader.close());
    }
    {
        ScaleReader reader(genericConfig(test::onlyPorts({})));
        EXPECT_EQ(genericFailure<ScaleParseException>(reader.start()), QStringLiteral("ScaleParseException(12316): no serial ports detected"));
        runTask(reader.close());
    }
    {
        // The second argument adds a port name with no fake device behind it, so opening it fails.
        ScaleReader reader(genericConfig(test::onlyPorts({}, {QStringLiteral("/dev/no-such-scale")})));
        const QString failure = genericFailure<ScaleParseException>(reader.start());
        // Only the start is compared, which leaves the text after the port name open.
        EXPECT_TRUE(failure.startsWith(QStringLiteral("ScaleParseException(12316): no compatible scale detected: SerialPortException: cannot open /dev/no-such-scale")))
            << failure.toStdString();
        // Closing must work after a failed start too.
        runTask(reader.close());
    }
}

TEST(GenericScaleReader, AScaleThatVanishesReadsAsDisconnected) {
    auto scale = std::make_unique<FakeScaleDevice>(FakeScaleProtocol::generic, 1.25);
    ScaleReader reader(genericConfig(test::onlyPorts({scale.get()})));
    runTask(reader.start());
    // Reading a weight first shows that the link worked, so the later error is due to the vanished
    // scale.
    EXPECT_DOUBLE_EQ(runTask(reader.readStableWeight()), 1.25);
    scale->vanish();
    // The wait is longer than the one second after which WeightStore reports a scale as
    // disconnected, and events keep being handled meanwhile.
    test::pumpEvents(std::chrono::milliseconds(1200));
    EXPECT_THROW(runTask(reader.readStableWeight()), ScaleDisconnectedException);
    runTask(reader.close());
}

}  // namespace
}  // namespace tovix::scale_sdk
