/*
 * Feeds snapshots of the sync engine's progress to firstLoadStatusOf and checks the status the
 * first-load dialog gets. Many snapshots are made by copying another and changing a few fields, so
 * related rows differ in little but the thing under test. A table then pairs them with the
 * expected flags, the presence of texts and the bar's share.
 */
#include "app/di/first_load_progress_binding.h"
#include "features/sync_engine/inbound_sync/domain/sync_types.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using sync::InboundSyncFailureKind;
using sync::InboundSyncFailureReason;
using sync::InboundSyncProgress;

// Row counts, build parts and failure fields keep their defaults, so a snapshot made here tells of
// finished steps and nothing within the current one.
InboundSyncProgress progressOf(int done, int total, QString request, bool awaiting) {
    InboundSyncProgress p;
    p.completedRequests = done;
    p.totalRequests = total;
    p.currentRequest = std::move(request);
    p.isAwaitingServer = awaiting;
    return p;
}

TEST(FirstLoadStatus, TheDialogSeesTheEnginesProgressFailuresAndEnd) {
    auto loading = progressOf(3, 6, QStringLiteral("SYNC_OP_PRODUCTS_BOOTSTRAP"), true);
    auto serverDown = progressOf(3, 6, QStringLiteral("SYNC_OP_PRODUCTS_BOOTSTRAP"), false);
    serverDown.failureReason = InboundSyncFailureReason::serverError(502);
    serverDown.errorMessage = QStringLiteral("SYNC_OP_PRODUCTS_BOOTSTRAP");
    serverDown.retryAttempts = 2;
    auto offline = progressOf(1, 6, QString(), false);
    offline.failureReason = InboundSyncFailureReason::ofKind(InboundSyncFailureKind::offline);
    offline.errorMessage = QStringLiteral("NO_INTERNET_CONNECTION");
    // The pass has not planned its first step yet: 0/0, still a word of what it waits for.
    auto preparing = progressOf(0, 0, QString(), false);
    auto done = progressOf(6, 6, QString(), false);
    done.isCompleted = true;
    // A long step's rows move the bar between two finished steps; a failed one's do not.
    auto rows = progressOf(3, 6, QStringLiteral("SYNC_OP_PRODUCTS_BOOTSTRAP"), false);
    // 50000 of 200000 rows is a quarter of the fourth step, so the share is (3 + 0.25) / 6.
    rows.currentRows = 50000;
    rows.currentRowsTotal = 200000;
    auto rowsFailed = rows;
    rowsFailed.failureReason = InboundSyncFailureReason::serverError(502);
    auto rowsUnknownTotal = rows;
    // With a total of 0 there is no fraction to form, so the share falls back to the finished
    // steps, 3 / 6.
    rowsUnknownTotal.currentRowsTotal = 0;
    // A step whose rows are followed by their indexes' build: the rows fill three quarters of
    // it, the build's parts the rest, and the bar keeps moving while the build runs.
    auto rowsBeforeBuild = rows;
    // The rows now count for 0.75 of the step: 0.75 * 0.25 = 0.1875, so the share is 3.1875 / 6
    // instead of 3.25 / 6.
    rowsBeforeBuild.currentBuildFollows = true;
    auto buildBegun = rowsBeforeBuild;
    buildBegun.currentRows = 200000;
    buildBegun.currentBuildPartsTotal = 40;
    auto buildHalfway = buildBegun;
    // 20 of 40 parts is half of the remaining quarter: 0.75 + 0.125 within the step gives 3.875 /
    // 6.
    buildHalfway.currentBuildParts = 20;
    auto buildDone = buildBegun;
    // A finished build fills the step, giving 4 / 6 although completedRequests is still 3.
    buildDone.currentBuildParts = 40;

    // The stage, awaiting and reason flags say whether the matching text is present, not what it
    // reads. reason is separate from failed because an offline failure sets failed yet carries no
    // failureText.
    struct Case {
        const char* name;
        InboundSyncProgress progress;
        bool failed, completed, stage, awaiting, reason;
        double share;
    };
    const Case cases[] = {
        {"preparing", preparing, false, false, true, false, false, 0},
        {"loading", loading, false, false, true, true, false, 0.5},
        {"server error", serverDown, true, false, true, false, true, 0.5},
        {"offline: the dialog shows its own message", offline, true, false, false, false, false, 1.0 / 6},
        {"completed", done, false, true, false, false, false, 1.0},
        {"a quarter of a step's rows", rows, false, false, true, false, false, 3.25 / 6},
        {"a failed step's rows", rowsFailed, true, false, true, false, true, 0.5},
        {"rows of a total not known", rowsUnknownTotal, false, false, true, false, false, 0.5},
        {"a quarter of the rows before a build", rowsBeforeBuild, false, false, true, false, false, (3 + 0.75 * 0.25) / 6},
        {"every row in, the build begun", buildBegun, false, false, true, false, false, 3.75 / 6},
        {"half the build", buildHalfway, false, false, true, false, false, 3.875 / 6},
        {"the whole build", buildDone, false, false, true, false, false, 4.0 / 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FirstLoadStatus s = firstLoadStatusOf(c.progress);
        EXPECT_EQ(s.failed, c.failed);
        EXPECT_EQ(s.isCompleted, c.completed);
        EXPECT_EQ(!s.stageText.isEmpty(), c.stage);
        EXPECT_EQ(!s.awaitingText.isEmpty(), c.awaiting);
        EXPECT_EQ(s.failureText.has_value(), c.reason);
        // Shares such as 3.25 / 6 have no exact binary form, so the comparison allows a few units
        // in the last place.
        EXPECT_DOUBLE_EQ(s.progress(), c.share);
        EXPECT_EQ(s.errorMessage, c.progress.errorMessage);
        EXPECT_EQ(s.retryAttempts, c.progress.retryAttempts);
    }
}

}  // namespace
}  // namespace tovix::app
