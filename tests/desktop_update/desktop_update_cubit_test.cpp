// The update controller with a fake policy, client, timer and host: the check cycle and its
// schedule, downloads, the start-up decision, restart, the track switch, the start-up apply
// step, and closing during each wait.

#include "desktop_update_fakes.h"

#include "coro_test.h"
#include "features/desktop_update/data/app_shutdown_coordinator.h"

#include <gtest/gtest.h>

namespace tovix::desktop_update {
namespace {

using namespace std::chrono_literals;
using fakes::FakePolicyRepository;
using fakes::FakeUpdateClient;
using fakes::FakeUpdateTimer;
using fakes::policyOf;
using fakes::updateOf;

// Each test gets its own fakes and, through make, a cubit wired to them. The lambdas in make
// capture the fixture and read its fields when they are called, so a test may change canRestart or
// a fake after the cubit exists. The cubit is a raw pointer that TearDown deletes while the fakes
// are still alive.
class DesktopUpdateCubitTest : public ::testing::Test {
protected:
    void SetUp() override {
        errors = std::make_shared<fakes::ErrorCounter>();
        bloc::ControllerObserver::install(errors);
    }
    void TearDown() override {
        // Close is awaited before the delete, as it may still have work to finish on the cubit. A
        // test that closed the cubit itself gets a second close here, which has to be tolerated.
        if (cubit) {
            tovix::test::runTask(cubit->close());
            delete cubit;
        }
        bloc::ControllerObserver::install(nullptr);
    }

    // Settings the cubit picks up at construction, such as policy->internal, must be set before
    // this call. A second call overwrites the pointer, so the earlier cubit has to be deleted
    // first.
    DesktopUpdateCubit& make() {
        DesktopUpdateCubit::Collaborators c;
        c.client = client;
        c.startup = client;
        c.policy = policy;
        c.timer = timer;
        // Takes the top of the range, which turns the random part of a delay into a constant: the
        // regular check lands at 240min + 59s.
        c.random = [](int bound) { return bound - 1; };
        c.shutdown = std::make_shared<AppShutdownCoordinator>(AppShutdownCoordinator::Host{
            [this] {
                // Host calls go into the client's list, so one comparison shows their order
                // relative to scheduleRestart.
                client->calls << QStringLiteral("canRestart");
                return canRestart;
            },
            [this]() -> QCoro::Task<void> {
                client->calls << QStringLiteral("closeForUpdate");
                co_return;
            }});
        c.disposePolicySource = [this]() -> QCoro::Task<void> {
            ++disposed;
            co_return;
        };
        cubit = new DesktopUpdateCubit(std::move(c));
        return *cubit;
    }

    // Blocks until the check is over and needs make first. Even with download false, a policy with
    // autoDownload leads to a download.
    void runCheck(bool download = false) { tovix::test::runTask(cubit->check(download)); }

    std::shared_ptr<FakePolicyRepository> policy = std::make_shared<FakePolicyRepository>();
    std::shared_ptr<FakeUpdateClient> client = std::make_shared<FakeUpdateClient>();
    std::shared_ptr<FakeUpdateTimer> timer = std::make_shared<FakeUpdateTimer>();
    std::shared_ptr<fakes::ErrorCounter> errors;
    // No value stands for a host that gives no answer, which restart treats like a refusal.
    std::optional<bool> canRestart = true;
    int disposed = 0;
    DesktopUpdateCubit* cubit = nullptr;
};

TEST_F(DesktopUpdateCubitTest, StartsQuietThenSchedulesOnceAndChecksOnPolicyChanges) {
    policy->internal = true;
    auto& c = make();
    int emitted = 0;
    auto sub = c.listen([&](const DesktopUpdateState&) { ++emitted; });
    EXPECT_EQ(c.state().phase, DesktopUpdatePhase::idle);
    EXPECT_TRUE(c.state().internalUpdates);
    EXPECT_FALSE(c.state().busy || c.state().started || c.state().startupChecked || c.state().policyChanged);
    EXPECT_EQ(emitted, 0);
    c.start();
    // A repeated start is ignored: scheduled stays at 1.
    c.start();
    EXPECT_EQ(timer->scheduled, 1);
    EXPECT_EQ(timer->delay, 29s);
    EXPECT_EQ(policy->listeners.empty(), false);
    policy->policy = policyOf(QStringLiteral("2.1.0"));
    client->found = updateOf(QStringLiteral("2.1.0"));
    // notify does not wait for the check it sets off, so the test polls until the cubit is no
    // longer busy and has an offer.
    policy->listeners.notify();
    ASSERT_TRUE(tovix::test::waitUntil([&] { return !c.state().busy && c.state().phase == DesktopUpdatePhase::available; }));
    // One check and no download, as policyOf leaves autoDownload off.
    EXPECT_EQ(client->calls, QStringList{QStringLiteral("check 2.1.0")});
    EXPECT_FALSE(c.state().policyChanged);
    EXPECT_EQ(timer->delay, 240min + 59s);
}

TEST_F(DesktopUpdateCubitTest, NextCheckBacksOffWithFailuresAndRunsAtOnceAfterAChange) {
    auto& c = make();
    c.start();
    policy->policy = policyOf(QStringLiteral("2.1.0"));
    client->checkError = std::make_exception_ptr(std::runtime_error("feed down"));
    // The wait doubles from 5min with each failure in a row and stops at 240min: the sixth gives 5
    // * 32 = 160min, the seventh would give 320min and is cut to 240min. The table runs past the
    // cap to show that a growing count no longer moves the delay.
    const std::chrono::minutes expected[] = {5min, 10min, 20min, 40min, 80min, 160min, 240min, 240min, 240min};
    for (const auto minutes : expected) {
        runCheck();
        EXPECT_EQ(c.state().phase, DesktopUpdatePhase::failed);
        EXPECT_EQ(timer->delay, minutes + 59s) << c.state().failureCount;
    }
    EXPECT_EQ(c.state().failureCount, 9);
    // A plain runtime_error carries no update failure kind, so it is filed under unknown.
    EXPECT_EQ(c.state().error->kind(), DesktopUpdateFailure::unknown);
    // An update found without downloading leaves the count; the next delay still backs off.
    client->checkError = nullptr;
    client->found = updateOf(QStringLiteral("2.1.0"));
    runCheck();
    EXPECT_EQ(c.state().phase, DesktopUpdatePhase::available);
    EXPECT_EQ(c.state().failureCount, 9);
    EXPECT_FALSE(c.state().error);
    // A change while the client is asked: no second check, the next one at once.
    client->checkGate = std::make_shared<async::Completer<>>();
    // The task runs as far as the gate before control comes back, so the client has already been
    // asked when the change arrives.
    auto running = c.check();
    policy->listeners.notify();
    EXPECT_TRUE(c.state().policyChanged);
    client->checkGate->complete();
    tovix::test::runTask(std::move(running));
    // Nine failures, one found update and the gated check make 11; the change did not add a
    // twelfth.
    EXPECT_EQ(client->calls.count(QStringLiteral("check 2.1.0")), 11);
    EXPECT_EQ(timer->delay, 0s);
    // A pending policy withdraws the offer without counting a failure.
    policy->pending = true;
    // A baseline, because the observer counts over the whole test. The pending policy has to be
    // reported even though it is not counted as a failure.
    const int before = errors->errors;
    runCheck();
    EXPECT_EQ(c.state().phase, DesktopUpdatePhase::idle);
    EXPECT_FALSE(c.state().update);
    EXPECT_EQ(c.state().failureCount, 9);
    EXPECT_GT(errors->errors, before);
}

TEST_F(DesktopUpdateCubitTest, DownloadEndsReadyOnlyOnAFinal100) {
    struct Case {
        const char* name;
        QList<int> values;
        DesktopUpdatePhase phase;
        int progress;
    };
    // The last value reported decides, and it must be exactly 100: 100 followed by 90 fails at 90.
    // The state clamps to 0..100, so 120 shows as 100 and -5 as 0, but a clamped 100 does not
    // count as complete.
    const QList<Case> cases = {
        {"complete", {0, 40, 100}, DesktopUpdatePhase::ready, 100},
        {"100 then 90", {100, 90}, DesktopUpdatePhase::failed, 90},
        {"no value", {}, DesktopUpdatePhase::failed, 0},
        {"past 100", {50, 120}, DesktopUpdatePhase::failed, 100},
        {"negative", {-5}, DesktopUpdatePhase::failed, 0},
    };
    auto& c = make();
    // autoDownload is on, so runCheck downloads without being asked to.
    policy->policy = policyOf(QStringLiteral("2.1.0"), true);
    client->found = updateOf(QStringLiteral("2.1.0"));
    // Must be a reference into cases: the version below is made from the element's address, giving
    // 2.1.0 to 2.1.4, and a copy would have an unrelated address.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        client->progress = k.values;
        policy->policy->targetVersion = QStringLiteral("2.1.%1").arg(&k - cases.data());  // never the ready shortcut
        client->found = updateOf(policy->policy->targetVersion);
        runCheck();
        EXPECT_EQ(c.state().phase, k.phase);
        EXPECT_EQ(c.state().progress, k.progress);
        if (k.phase == DesktopUpdatePhase::failed) {
            EXPECT_EQ(c.state().error->kind(), DesktopUpdateFailure::incompleteDownload);
            EXPECT_TRUE(c.state().update);
        }
    }
    // A failure inside the client's download.
    policy->policy->targetVersion = QStringLiteral("3.0.0");
    client->found = updateOf(QStringLiteral("3.0.0"));
    client->progress = {10};
    // Thrown after 10 was reported. The client's own kind has to win over incompleteDownload,
    // although 100 was never reached.
    client->downloadError = std::make_exception_ptr(DesktopUpdateError(DesktopUpdateFailure::nativeOperation, {}));
    runCheck();
    EXPECT_EQ(c.state().error->kind(), DesktopUpdateFailure::nativeOperation);
}

TEST_F(DesktopUpdateCubitTest, PolicyChangedDuringTheDownloadWithdrawsTheUpdate) {
    auto& c = make();
    policy->policy = policyOf(QStringLiteral("2.1.0"));
    client->found = updateOf(QStringLiteral("2.1.0"));
    client->progress = {50, 100};
    // Swaps the policy just before the final 100 is reported. The 2.1.0 update no longer fits the
    // 2.2.0 policy and must not become ready.
    client->beforeProgress = [this](int p) {
        if (p == 100) policy->policy = policyOf(QStringLiteral("2.2.0"));
    };
    tovix::test::runTask(c.download());
    EXPECT_EQ(c.state().phase, DesktopUpdatePhase::idle);
    EXPECT_FALSE(c.state().update);
    // A withdrawal is no failure, so it does not add to the back-off count.
    EXPECT_EQ(c.state().failureCount, 0);
    // A policy that changed while the client was asked: withdrawn before any download.
    client->calls.clear();
    client->beforeProgress = nullptr;
    client->checkGate = std::make_shared<async::Completer<>>();
    auto running = c.download();
    // The client still waits at the gate with the request for 2.2.0, so the policy has to be
    // compared again once the answer is in.
    policy->policy = policyOf(QStringLiteral("2.3.0"));
    client->checkGate->complete();
    tovix::test::runTask(std::move(running));
    EXPECT_EQ(c.state().phase, DesktopUpdatePhase::idle);
    EXPECT_FALSE(client->calls.contains(QStringLiteral("download")));
}

TEST_F(DesktopUpdateCubitTest, FirstDecisionFixesTheStartUpForcedVersion) {
    auto& c = make();
    policy->policy = policyOf(QStringLiteral("2.0.0"), false, true);
    client->found = updateOf(QStringLiteral("2.0.0"));
    runCheck();
    EXPECT_TRUE(c.state().startupChecked);
    EXPECT_EQ(c.state().startupRequiredVersion, QStringLiteral("2.0.0"));
    EXPECT_TRUE(c.showStartupForceUpdate());
    // The policy read fails: no longer forced, though the state still holds the forcing policy.
    policy->error = std::make_exception_ptr(std::runtime_error("broken"));
    // isForceUpdate reads the policy anew instead of relying on the state, and a failed read
    // counts as not forced.
    EXPECT_FALSE(c.isForceUpdate());
    policy->error = nullptr;
    // A later forcing policy is offered like any other.
    policy->policy = policyOf(QStringLiteral("2.1.0"), false, true);
    client->found = updateOf(QStringLiteral("2.1.0"));
    runCheck();
    // The start-up version stays at 2.0.0. The 2.1.0 policy is forcing too, yet it came after the
    // decision.
    EXPECT_EQ(c.state().startupRequiredVersion, QStringLiteral("2.0.0"));
    EXPECT_TRUE(c.isForceUpdate());
    EXPECT_FALSE(c.showStartupForceUpdate());
}

TEST_F(DesktopUpdateCubitTest, NoPolicyAtFirstAlsoTakesTheStartUpDecision) {
    auto& c = make();
    // The policy is empty here, so the decision is taken without a version, and the forcing policy
    // that follows is too late to count as a start-up one.
    runCheck();
    EXPECT_TRUE(c.state().startupChecked);
    EXPECT_FALSE(c.state().startupRequiredVersion);
    policy->policy = policyOf(QStringLiteral("2.0.0"), false, true);
    client->found = updateOf(QStringLiteral("2.0.0"));
    runCheck();
    EXPECT_FALSE(c.showStartupForceUpdate());
}

TEST_F(DesktopUpdateCubitTest, ReadyUpdateStaysWithoutAskingTheClientAndRestartsInOrder) {
    auto& c = make();
    policy->policy = policyOf(QStringLiteral("2.1.0"), true);
    client->found = updateOf(QStringLiteral("2.1.0"));
    runCheck();
    ASSERT_EQ(c.state().phase, DesktopUpdatePhase::ready);
    client->calls.clear();
    // The policy still names 2.1.0, which is already downloaded, so the check ends without a
    // client call and leaves ready in place.
    runCheck();
    EXPECT_EQ(c.state().phase, DesktopUpdatePhase::ready);
    EXPECT_FALSE(c.state().busy);
    EXPECT_TRUE(client->calls.isEmpty());
    // The host says no: ready again, with the reason.
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        // A refusal and a missing answer are treated alike. Both go back to ready, which lets the
        // next round start from there.
        canRestart = answer;
        tovix::test::runTask(c.restart());
        EXPECT_EQ(c.state().phase, DesktopUpdatePhase::ready);
        EXPECT_EQ(c.state().error->kind(), DesktopUpdateFailure::shutdownNotReady);
        EXPECT_FALSE(client->calls.contains(QStringLiteral("scheduleRestart")));
    }
    // The framework fails to schedule: nothing closes the program.
    canRestart = true;
    client->calls.clear();
    // Scheduling comes before closing: if the host were closed first, a failure here would leave
    // the program shut with no restart arranged.
    client->scheduleError = std::make_exception_ptr(DesktopUpdateError(DesktopUpdateFailure::nativeOperation, {}));
    tovix::test::runTask(c.restart());
    EXPECT_EQ(c.state().error->kind(), DesktopUpdateFailure::nativeOperation);
    EXPECT_EQ(client->calls, (QStringList{QStringLiteral("canRestart"), QStringLiteral("scheduleRestart")}));
    client->scheduleError = nullptr;
    client->calls.clear();
    tovix::test::runTask(c.restart());
    EXPECT_EQ(client->calls, (QStringList{QStringLiteral("canRestart"), QStringLiteral("scheduleRestart"), QStringLiteral("closeForUpdate")}));
    EXPECT_EQ(c.state().phase, DesktopUpdatePhase::applying);
    EXPECT_FALSE(c.state().busy);
    // Not ready: nothing happens.
    client->calls.clear();
    // The phase is applying now, so restart returns before it even asks the host.
    tovix::test::runTask(c.restart());
    EXPECT_TRUE(client->calls.isEmpty());
}

TEST_F(DesktopUpdateCubitTest, RestartWithAChangedPolicyWithdrawsTheUpdate) {
    auto& c = make();
    policy->policy = policyOf(QStringLiteral("2.1.0"), true);
    client->found = updateOf(QStringLiteral("2.1.0"));
    runCheck();
    // restart compares the policy first. The ready 2.1.0 no longer matches 2.2.0, so the host is
    // not asked and the result is a withdrawal, not an error.
    policy->policy = policyOf(QStringLiteral("2.2.0"), true);
    client->calls.clear();
    tovix::test::runTask(c.restart());
    EXPECT_EQ(c.state().phase, DesktopUpdatePhase::idle);
    EXPECT_FALSE(c.state().error);
    EXPECT_TRUE(client->calls.isEmpty());
}

TEST_F(DesktopUpdateCubitTest, TrackSwitchChecksUnderTheNewTrackOrRetriesInFiveMinutes) {
    auto& c = make();
    c.start();
    // The cubit is already on this track, so there is nothing to switch and the answer is false.
    EXPECT_FALSE(tovix::test::runTask(c.setInternalUpdates(false)));
    policy->policy = policyOf(QStringLiteral("2.1.0"));
    client->found = updateOf(QStringLiteral("2.1.0"));
    runCheck();
    ASSERT_EQ(c.state().phase, DesktopUpdatePhase::available);
    policy->storeError = std::make_exception_ptr(std::runtime_error("read-only"));
    // A failed store keeps the offer and the track and adds the error. The retry comes after a
    // fixed 300s, without a random part.
    EXPECT_FALSE(tovix::test::runTask(c.setInternalUpdates(true)));
    EXPECT_EQ(c.state().phase, DesktopUpdatePhase::available);
    EXPECT_EQ(c.state().update, updateOf(QStringLiteral("2.1.0")));
    EXPECT_EQ(c.state().error->kind(), DesktopUpdateFailure::trackStorage);
    EXPECT_FALSE(c.state().internalUpdates);
    EXPECT_EQ(timer->delay, 300s);
    policy->storeError = nullptr;
    // This policy forces, but the check above has already taken the start-up decision, so
    // isForceUpdate is true while showStartupForceUpdate stays false.
    policy->policy = policyOf(QStringLiteral("2.2.0-rc.1"), false, true);
    client->found = updateOf(QStringLiteral("2.2.0-rc.1"));
    EXPECT_TRUE(tovix::test::runTask(c.setInternalUpdates(true)));
    EXPECT_TRUE(c.state().internalUpdates);
    EXPECT_EQ(c.state().phase, DesktopUpdatePhase::available);
    EXPECT_TRUE(c.isForceUpdate());
    EXPECT_FALSE(c.showStartupForceUpdate());
    EXPECT_EQ(timer->delay, 240min + 59s);
    // Busy: refused.
    client->checkGate = std::make_shared<async::Completer<>>();
    auto running = c.check();
    EXPECT_FALSE(c.canSelectUpdateTrack());
    EXPECT_FALSE(tovix::test::runTask(c.setInternalUpdates(false)));
    client->checkGate->complete();
    tovix::test::runTask(std::move(running));
}

TEST_F(DesktopUpdateCubitTest, StartUpApplyPassesTheTargetOnlyWhenThePolicyAllowsIt) {
    auto& c = make();
    struct Case {
        const char* name;
        bool ready;
        std::optional<DesktopUpdatePolicy> policy;
        std::optional<QString> target;
    };
    // The fake client reports 2.0.0 as installed. An equal or newer target is passed on; 1.9.0 is
    // passed on only with the downgrade flag.
    const QList<Case> cases = {
        {"not ready", false, policyOf(QStringLiteral("2.1.0")), std::nullopt},
        {"newer", true, policyOf(QStringLiteral("2.1.0")), QStringLiteral("2.1.0")},
        {"same", true, policyOf(QStringLiteral("2.0.0")), QStringLiteral("2.0.0")},
        {"older", true, policyOf(QStringLiteral("1.9.0")), std::nullopt},
        {"older allowed", true, policyOf(QStringLiteral("1.9.0"), false, false, true), QStringLiteral("1.9.0")},
        {"no policy", true, std::nullopt, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        policy->policy = k.policy;
        // Reset so that the count covers one case. With nothing ready the policy is not read at
        // all, yet the client is still called, without a target.
        policy->reads = 0;
        tovix::test::runTask(c.applyCompletedAtStartup(k.ready));
        ASSERT_TRUE(client->appliedWith);
        EXPECT_EQ(*client->appliedWith, k.target);
        if (!k.ready) {
            EXPECT_EQ(policy->reads, 0);
        }
    }
    // A pending policy ends like a missing one, with no target, but it is also reported to the
    // observer.
    policy->pending = true;
    const int before = errors->errors;
    tovix::test::runTask(c.applyCompletedAtStartup(true));
    EXPECT_EQ(*client->appliedWith, std::nullopt);
    EXPECT_GT(errors->errors, before);
}

TEST_F(DesktopUpdateCubitTest, ClosedDuringAWaitEmitsAndSchedulesNothingMore) {
    auto& c = make();
    c.start();
    // Clears the delay that start set, so an empty delay at the end shows that the closed cubit
    // scheduled nothing.
    timer->cancel();
    policy->policy = policyOf(QStringLiteral("2.1.0"), true);
    client->found = updateOf(QStringLiteral("2.1.0"));
    client->checkGate = std::make_shared<async::Completer<>>();
    auto running = c.check();
    const DesktopUpdateState during = c.state();
    tovix::test::runTask(c.close());
    EXPECT_EQ(disposed, 1);
    client->checkGate->complete();
    // The suspended check has to finish before TearDown deletes the cubit it resumes into.
    tovix::test::runTask(std::move(running));
    EXPECT_EQ(c.state(), during);
    EXPECT_FALSE(timer->delay);
    EXPECT_FALSE(client->calls.contains(QStringLiteral("download")));
    EXPECT_FALSE(tovix::test::runTask(c.setInternalUpdates(true)));
}

TEST_F(DesktopUpdateCubitTest, ClosedDuringTheDownloadStopsItAndTheTrackSwitchReportsFalse) {
    auto& c = make();
    c.start();
    policy->policy = policyOf(QStringLiteral("2.1.0"), true);
    client->found = updateOf(QStringLiteral("2.1.0"));
    client->progress = {10, 20, 100};
    DesktopUpdateCubit* raw = &c;
    client->beforeProgress = [raw](int p) {
        // Closes from inside the download, after 10 and before 20 is reported. The report of 20
        // then returns false, which stops the client, and the state keeps 10.
        if (p == 20) raw->close();
    };
    runCheck();
    EXPECT_TRUE(client->downloadStopped);
    EXPECT_EQ(c.state().phase, DesktopUpdatePhase::downloading);
    EXPECT_EQ(c.state().progress, 10);

    // The switch: closed while the store writes.
    cubit = nullptr;
    delete raw;
    auto& d = make();
    policy->storeGate = std::make_shared<async::Completer<>>();
    auto switching = d.setInternalUpdates(true);
    tovix::test::runTask(d.close());
    policy->storeGate->complete();
    EXPECT_FALSE(tovix::test::runTask(std::move(switching)));
    // The fake store has taken the new value by now, but the closed cubit emits nothing more, so
    // its state stays on the old track.
    EXPECT_FALSE(d.state().internalUpdates);
}

}  // namespace
}  // namespace tovix::desktop_update
