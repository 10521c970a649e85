/*
 * Checks the decision rules of outbound delivery on values built in place, with no queue, engine
 * or server involved. The policy turns a failure count into a delay and rewrites an operation
 * after a failure or a success; the classifier turns server answers into the failures and verdicts
 * that drive this; the evaluator says which dependencies hold an operation back. The random draw,
 * the current time and the length of a failure are passed in, so expected values are exact.
 */
#include "features/sync_engine/domain/outbound_dependency_evaluator.h"
#include "features/sync_engine/domain/outbound_response_classifier.h"
#include "features/sync_engine/domain/outbound_retry_policy.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

using namespace std::chrono;

TEST(OutboundRetryPolicyTest, LadderTiersJitterAndServerWaits) {
    // A draw of 0.5 is the middle of the jitter range and leaves the ladder's delay unchanged, so
    // the table can hold exact values.
    const OutboundRetryPolicy mid([] { return 0.5; });
    // The pairs sit at the edges of each step: attempts 4 and 20 both wait 60 s, 21 and 50 wait
    // 300 s, and 51 moves to 900 s. Attempt 0 gets the same 5 s as attempt 1.
    const struct {
        qint64 attempt;
        qint64 ms;
    } ladder[] = {{0, 5'000}, {1, 5'000}, {2, 15'000}, {3, 45'000}, {4, 60'000}, {20, 60'000}, {21, 300'000}, {50, 300'000}, {51, 900'000}};
    for (const auto& c : ladder) EXPECT_EQ(mid.delayFor(c.attempt).count(), c.ms) << c.attempt;
    // Jitter reaches a fifth either way: 5,000 ms becomes 4,000 at a draw of 0.0 and 6,000 just
    // below 1. With a linear spread the upper draw gives 5,999.998 ms, so the expected 6,000 also
    // needs rounding instead of truncation.
    EXPECT_EQ(OutboundRetryPolicy([] { return 0.0; }).delayFor(1).count(), 4'000);
    EXPECT_EQ(OutboundRetryPolicy([] { return 0.999999; }).delayFor(1).count(), 6'000);
    // A wait asked for by the server replaces the ladder's 5 s but is capped: 1,200 s comes back
    // as 900 s, the ladder's longest step.
    EXPECT_EQ(mid.delayFor(1, milliseconds(1'200'000)).count(), 900'000);
    // With jitter the draw of 0.0 would cut these 10 s to 8 s, which would mean calling again
    // sooner than the server asked.
    EXPECT_EQ(OutboundRetryPolicy([] { return 0.0; }).delayFor(1, milliseconds(10'000)).count(), 10'000) << "no jitter on a server wait";

    OutboundOperation op;
    const QDateTime now = outboundInstantFromMs(1'000'000);
    // Exactly 900,000 ms ahead is still waited for; one millisecond more makes the operation due
    // at once. A wrong far-off deadline therefore cannot park an operation.
    op.nextAttemptAtUtc = now.addMSecs(900'000);
    EXPECT_FALSE(mid.isDue(op, now));
    op.nextAttemptAtUtc = now.addMSecs(900'001);
    EXPECT_TRUE(mid.isDue(op, now)) << "a deadline beyond the longest back-off is stale";
    op.nextAttemptAtUtc = now;
    EXPECT_TRUE(mid.isDue(op, now));
}

// Follows one operation through failures to success. The calls return a changed copy: the offline
// and the 429 case both start from the same op, while the terminal case builds on the 429 result
// and the success on the terminal one.
TEST(OutboundRetryPolicyTest, FailureClassesMoveTheOperation) {
    const OutboundRetryPolicy policy([] { return 0.5; });
    const QDateTime now = outboundInstantFromMs(1'000'000);
    OutboundOperation op;
    op.status = OutboundOperationStatus::running;
    op.leaseOwner = "outbound-1";
    op.attemptCount = 3;
    op.backoffAttempt = 2;
    op.lastErrorCode = "old";

    // Being offline costs the operation nothing: both counters and the earlier error stay as they
    // were. It only gives up its lease and goes back to pending.
    const auto offline = policy.applyFailure({OutboundFailureClass::offline, "no_network", "x", std::nullopt, std::nullopt}, now, op);
    EXPECT_EQ(offline.status, OutboundOperationStatus::pending);
    EXPECT_EQ(offline.attemptCount, 3);
    EXPECT_EQ(offline.backoffAttempt, 2);
    EXPECT_EQ(offline.lastErrorCode, QString("old"));
    EXPECT_FALSE(offline.leaseOwner);

    // Both counters go up by one, and the delay is taken from the raised back-off counter: 2
    // becomes 3, which the ladder maps to 45 s, not the 15 s of attempt 2.
    const auto retry = policy.applyFailure({OutboundFailureClass::retryable, "429", "slow down", Json{{"a", 1}}, std::nullopt}, now, op);
    EXPECT_EQ(retry.status, OutboundOperationStatus::retryWait);
    EXPECT_EQ(retry.attemptCount, 4);
    EXPECT_EQ(retry.backoffAttempt, 3);
    EXPECT_EQ(now.msecsTo(*retry.nextAttemptAtUtc), 45'000);
    EXPECT_EQ(retry.lastErrorData, QString(R"({"a":1})"));
    EXPECT_EQ(retry.onlineFailureSinceUtc, now);

    // Starts from the 429 result, five seconds later. The retry deadline and the 429's error data
    // must be gone, while the start of the failing period stays at the earlier time.
    const auto terminal = policy.applyFailure(OutboundError::invariantViolation("dangling_source", "gone"), now.addSecs(5), retry);
    EXPECT_EQ(terminal.status, OutboundOperationStatus::failedPermanent);
    EXPECT_FALSE(terminal.nextAttemptAtUtc);
    EXPECT_FALSE(terminal.lastErrorData);
    EXPECT_EQ(terminal.onlineFailureSinceUtc, now) << "kept from the first online failure";

    // Success clears the error code and records the completion time, but the attempt count is
    // kept, since finishing does not count as another failure.
    const auto ok = policy.applySuccess(now, terminal);
    EXPECT_EQ(ok.status, OutboundOperationStatus::succeeded);
    EXPECT_EQ(ok.attemptCount, terminal.attemptCount);
    EXPECT_FALSE(ok.lastErrorCode);
    EXPECT_EQ(ok.completedAtUtc, now);
}

// The refusal flag and the error list are independent: an accepted order can still carry errors,
// as the "accepted" row below does.
OrderOfflineAnswered answered(bool refused, QList<OrderOfflineError> errors) { return OrderOfflineAnswered{refused, errors, QString("{}")}; }

TEST(OutboundResponseClassifierTest, OrderAnswers) {
    const OutboundResponseClassifier c;
    const auto minutes = [](int m) { return milliseconds(qint64(m) * 60'000); };
    struct Case {
        const char* name;
        OrderOfflineAnswered answer;
        // How long the order has been failing already. Code 20042 is retryable at 29 minutes and
        // terminal at 30, so reaching the limit counts as too long.
        milliseconds failingFor;
        bool success;
        // Compared only for rows that fail, as is the failure class; in the successful rows both
        // are fillers. With several errors the expected code is that of the first one.
        const char* code;
        OutboundFailureClass cls;
        // Code 20048 sets this only when the order was not delivered: in the first row 20029
        // stands beside it, the answer counts as a success and the flag stays false.
        bool historyClosed;
        bool unknownCustomer;
    } cases[] = {
        {"duplicate counts as delivered", answered(true, {{20029, "dup", {}}, {20048, "closed", {}}}), minutes(0), true, "", OutboundFailureClass::terminal, false, false},
        {"closed shift", answered(true, {{20048, "closed", {"p"}}, {1, "x", {}}}), minutes(0), false, "20048", OutboundFailureClass::terminal, true, false},
        {"accepted", answered(false, {{7, "note", {}}}), minutes(0), true, "", OutboundFailureClass::terminal, false, false},
        {"temporary refusal", answered(true, {{20042, "later", {}}}), minutes(29), false, "20042", OutboundFailureClass::retryable, false, false},
        {"temporary for too long", answered(true, {{20042, "later", {}}}), minutes(30), false, "20042", OutboundFailureClass::terminal, false, false},
        {"unknown customer", answered(true, {{20036, "bad", {}}, {5, "Customer not found", {}}}), minutes(0), false, "20036", OutboundFailureClass::terminal, false, true},
        {"no reason", answered(true, {}), minutes(0), false, "unknown_response", OutboundFailureClass::terminal, false, false},
    };
    for (const auto& k : cases) {
        const auto r = c.classifyOrderAnswer(k.answer, k.failingFor);
        EXPECT_EQ(r.result.isSuccess(), k.success) << k.name;
        EXPECT_EQ(r.historyClosed, k.historyClosed) << k.name;
        EXPECT_EQ(r.unknownCustomer, k.unknownCustomer) << k.name;
        // A success has no error to dereference, so code and class are read for failures only.
        if (!k.success) {
            EXPECT_EQ(r.result.error()->code, QString(k.code)) << k.name;
            EXPECT_EQ(r.result.error()->failureClass, k.cls) << k.name;
        }
    }
    // An empty error list leaves no server text to show, so the classifier supplies its own
    // message next to the unknown_response code.
    EXPECT_EQ(c.classifyOrderAnswer(answered(true, {}), minutes(0)).result.error()->message, QString("the order was refused without a stated reason"));
}

TEST(OutboundResponseClassifierTest, ProductBatchAnswers) {
    const OutboundResponseClassifier c;
    // Builds a line whose SKU and barcode come from the id, for example "Sa" and "Ba", while the
    // name is the same for all. The mismatch check below depends on these values.
    auto line = [](const QString& id) {
        OutboundOperation op;
        op.operationId = "op-" + id;
        op.entityId = id;
        return OutboundProductLine{op, {"S" + id, "B" + id}, QString("name")};
    };
    const QList<OutboundProductLine> lines{line("a"), line("b"), line("c")};

    // An answer that mentions no product, skip or error says nothing about the batch, so every
    // line is retried. This differs from requeue, which a line gets when the answer dealt with
    // others but left it out.
    const auto none = c.classifyProductBatch(ProductImportCompleted{}, lines);
    ASSERT_EQ(none.outcomes.size(), 3);
    for (const auto& o : none.outcomes) EXPECT_EQ(o.verdict, ProductSyncVerdict::retry);

    ProductImportCompleted dup;
    dup.lineErrors.push_back({0, "135", "dup", Json{{"id", "b"}}});
    const auto dups = c.classifyProductBatch(dup, lines);
    EXPECT_EQ(dups.outcomes[0].verdict, ProductSyncVerdict::conflict);
    EXPECT_EQ(dups.outcomes[1].verdict, ProductSyncVerdict::conflict);
    EXPECT_EQ(dups.outcomes[2].verdict, ProductSyncVerdict::requeue);
    EXPECT_EQ(dups.outcomes[0].error->code, QString("local_duplicate_sku_barcode"));

    ProductImportCompleted mixed;
    mixed.products.push_back({"a", std::nullopt, std::nullopt, std::nullopt});
    // The skipped product has another name but the SKU that was sent. The barcode is absent, and
    // an absent value is not a mismatch, so only "name" is listed.
    mixed.skipped.push_back({"b", QString("other name"), QString("Sb"), std::nullopt});
    const auto m = c.classifyProductBatch(mixed, lines);
    ASSERT_EQ(m.outcomes.size(), 3);
    EXPECT_EQ(m.outcomes[0].verdict, ProductSyncVerdict::synced);
    EXPECT_EQ(m.outcomes[1].verdict, ProductSyncVerdict::conflict);
    EXPECT_EQ(m.outcomes[1].error->code, QString("152"));
    EXPECT_EQ(m.outcomes[1].error->data->at("mismatched_fields"), Json::array({"name"}));
    EXPECT_EQ(m.outcomes[2].verdict, ProductSyncVerdict::requeue);

    // An id that was never sent makes the answer unreadable for this batch, so even the first line
    // gets unknown_response.
    ProductImportCompleted stranger;
    stranger.products.push_back({"zzz", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(c.classifyProductBatch(stranger, lines).outcomes[0].error->code, QString("unknown_response"));
}

TEST(OutboundDependencyEvaluatorTest, ReasonsAndCycles) {
    auto mk = [](const QString& id, OutboundOperationKind kind, OutboundOperationStatus status, QList<OutboundDependency> deps = {}) {
        OutboundOperation o;
        o.operationId = id;
        o.kind = kind;
        o.status = status;
        o.dependencies = deps;
        return o;
    };
    using K = OutboundOperationKind;
    using S = OutboundOperationStatus;
    OutboundDependencySnapshot snap;
    // The keys must have the form that the entity dependencies below are looked up by: entity,
    // type, id.
    snap.confirmations.insert("entity:product:p1", OutboundEntityConfirmation::conflict);
    snap.confirmations.insert("entity:customer:c1", OutboundEntityConfirmation::confirmed);
    const auto log = mk("log", K::eposLogUpload, S::retryWait);
    const auto fp = mk("fp", K::orderCreate, S::failedPermanent);
    const auto cancelled = mk("x", K::orderCreate, S::cancelled);
    for (const auto& o : {log, fp, cancelled}) snap.operations.insert(o.operationId, o);
    const OutboundDependencyEvaluator e;
    // Four dependencies leave three reasons, in the order of the dependencies: the confirmed
    // customer c1 no longer blocks. The conflicting product still counts as something to wait for.
    const auto r = e.evaluate(mk("o", K::orderCreate, S::pending,
                                 {OutboundDependency::operation("log"), OutboundDependency::entity(OutboundEntityType::product, "p1"),
                                  OutboundDependency::entity(OutboundEntityType::customer, "c1"), OutboundDependency::operation("fp")}),
                              snap);
    ASSERT_EQ(r.blockReasons.size(), 3);
    EXPECT_EQ(r.blockReasons[0].kind, OutboundBlockKind::waitingForEposLog);
    EXPECT_EQ(r.blockReasons[1].kind, OutboundBlockKind::waitingForProduct);
    EXPECT_EQ(r.blockReasons[2].kind, OutboundBlockKind::waitingForPreviousOperation);
    EXPECT_FALSE(r.isDangling) << "a failed-permanent dependency keeps it blocked";
    // Dangling means that waiting cannot help: the operation waited on was cancelled, or, in the
    // next check, the snapshot has no confirmation entry for the product.
    EXPECT_TRUE(e.evaluate(mk("o", K::orderEdit, S::pending, {OutboundDependency::operation("x")}), snap).isDangling);
    EXPECT_TRUE(e.evaluate(mk("o", K::orderEdit, S::pending, {OutboundDependency::entity(OutboundEntityType::product, "nope")}), snap).isDangling);

    // Only a and b wait on each other, and s on itself. The operation c points into the loop
    // without being part of it, and "outside" is not in the list, so neither is reported.
    const QList<OutboundOperation> ops{mk("c", K::orderEdit, S::pending, {OutboundDependency::operation("a")}),
                                       mk("a", K::orderEdit, S::pending, {OutboundDependency::operation("b")}),
                                       mk("b", K::orderEdit, S::pending, {OutboundDependency::operation("a"), OutboundDependency::operation("outside")}),
                                       mk("s", K::orderEdit, S::pending, {OutboundDependency::operation("s")})};
    EXPECT_EQ(e.findCycles(ops), QStringList({"a", "b", "s"}));
}

}  // namespace
}  // namespace tovix
