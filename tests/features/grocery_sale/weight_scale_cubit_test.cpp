/*
 * Drives the weight cubit against a scripted scale and watches the states it passes through:
 * loading, then success or failure, and from success back to initial. The answers are queued on
 * the fake first, then readWeight() starts a read for one target, and waitUntil() lets the answer
 * arrive before the state is checked. The target is part of the state, so a result counts only for
 * the line and mode that asked for it.
 */
#include "features/grocery_sale/presentation/weight_scale/weight_scale_cubit.h"

#include "coro_test.h"
#include "fake_scale_weight_repository.h"

#include <gtest/gtest.h>

namespace tovix::grocery {
namespace {

using scales::ScaleWeightReadFailureType;
using tovix::test::FakeScaleWeightRepository;
using tovix::test::waitUntil;

// The second field is the same in all targets made here, so two of them differ only by index, mode
// or sale type.
WeightScaleReadTarget scaleTarget(int index, WeightScaleReadMode mode = WeightScaleReadMode::immediate, SaleType type = SaleType::sale) {
    return WeightScaleReadTarget{index, QStringLiteral("o1"), type, mode};
}

TEST(WeightScaleCubitTest, OneReadAtATimeAndASuccessShownOnce) {
    auto scale = std::make_shared<FakeScaleWeightRepository>();
    // The pause holds the first read in loading while the next two calls are made; without it they
    // might come after the answer and test nothing.
    scale->pause = std::chrono::milliseconds(50);
    scale->push(1.25);
    scale->push(0.5);
    WeightScaleCubit cubit(scale, std::chrono::milliseconds(200));
    // No read has been asked for yet: building the cubit is enough to start the scale.
    EXPECT_EQ(scale->starts, 1);

    cubit.readWeight(scaleTarget(0));
    EXPECT_TRUE(cubit.state().isLoadingFor(scaleTarget(0)));
    // One call is for another target and one repeats the first. Had either been queued, it would
    // have taken the 0.5 and raised the count to 2.
    cubit.readWeight(scaleTarget(1));
    cubit.readWeight(scaleTarget(0));
    ASSERT_TRUE(waitUntil([&] { return cubit.state().status == WeightScaleReadStatus::success; }));
    EXPECT_EQ(scale->reads, 1) << "reads while loading are ignored";
    EXPECT_EQ(cubit.state().weight, 1.25);
    EXPECT_TRUE(cubit.state().isSuccessFor(scaleTarget(0)));
    EXPECT_FALSE(cubit.state().isSuccessFor(scaleTarget(0, WeightScaleReadMode::draft))) << "the mode makes another target";

    cubit.readWeight(scaleTarget(0));
    EXPECT_EQ(scale->reads, 1) << "the shown success is not read again";
    ASSERT_TRUE(waitUntil([&] { return cubit.state().status == WeightScaleReadStatus::initial; }));
    EXPECT_EQ(cubit.state().target, scaleTarget(0)) << "target and weight stay after the success ends";
    EXPECT_EQ(cubit.state().weight, 1.25);

    // The 0.5 is still in the queue, which shows that the ignored calls took no answer.
    cubit.readWeight(scaleTarget(1));
    ASSERT_TRUE(waitUntil([&] { return cubit.state().isSuccessFor(scaleTarget(1)); }));
    EXPECT_EQ(cubit.state().weight, 0.5);
}

TEST(WeightScaleCubitTest, FailuresCarryTheirTypeAndMessage) {
    struct Case {
        const char* name;
        std::function<void(FakeScaleWeightRepository&)> arrange;
        // Empty for the zero and negative weights: the scale did answer, so there is a message but
        // no failure type. An exception that is not the scale's own becomes unknown.
        std::optional<ScaleWeightReadFailureType> type;
    };
    const std::vector<Case> cases = {
        {"empty scale", [](FakeScaleWeightRepository& s) { s.push(0); }, std::nullopt},
        {"negative", [](FakeScaleWeightRepository& s) { s.push(-0.2); }, std::nullopt},
        {"unstable", [](FakeScaleWeightRepository& s) { s.pushFailure(ScaleWeightReadFailureType::unstable); },
         ScaleWeightReadFailureType::unstable},
        {"disconnected", [](FakeScaleWeightRepository& s) { s.pushFailure(ScaleWeightReadFailureType::disconnected); },
         ScaleWeightReadFailureType::disconnected},
        {"parse failed", [](FakeScaleWeightRepository& s) { s.pushFailure(ScaleWeightReadFailureType::parseFailed); },
         ScaleWeightReadFailureType::parseFailed},
        {"other error", [](FakeScaleWeightRepository& s) { s.pushError(std::make_exception_ptr(std::runtime_error("port"))); },
         ScaleWeightReadFailureType::unknown},
    };
    for (const auto& c : cases) {
        // A new fake and cubit for each row, so no queued answer or earlier failure state carries
        // over.
        auto scale = std::make_shared<FakeScaleWeightRepository>();
        c.arrange(*scale);
        WeightScaleCubit cubit(scale);
        cubit.readWeight(scaleTarget(2));
        ASSERT_TRUE(waitUntil([&] { return cubit.state().status == WeightScaleReadStatus::failure; })) << c.name;
        EXPECT_EQ(cubit.state().failureType, c.type) << c.name;
        EXPECT_TRUE(cubit.state().error && !cubit.state().error->isEmpty()) << c.name;
        EXPECT_FALSE(cubit.state().weight) << c.name;
    }
}

TEST(WeightScaleCubitTest, ClosingClosesTheScale) {
    auto scale = std::make_shared<FakeScaleWeightRepository>();
    WeightScaleCubit cubit(scale);
    tovix::test::runTask(cubit.closeScale());
    EXPECT_EQ(scale->closes, 1);
    EXPECT_TRUE(cubit.isClosed());
}

}  // namespace
}  // namespace tovix::grocery
