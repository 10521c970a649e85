/*
 * Pins down the value types of the outbound queue: the operation and its copyWith, dependencies,
 * flags, errors, status groups, lanes and pass reports. The tests start from a permanently failed
 * product create or from small literals and change one property at a time, so each check isolates
 * one condition. Time is passed in as an argument, which lets limits be tested to the millisecond
 * without waiting. The text forms are compared in full, so renaming an enum value or reordering a
 * field shows up here.
 */
#include "features/sync_engine/domain/models/outbound_operation.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

// Fills all four error fields, so a test can tell a value that was kept from one that was cleared.
OutboundOperation failedProduct() {
    OutboundOperation op;
    op.operationId = "op-1";
    op.deduplicationKey = "product:create:p1";
    op.companyId = "c1";
    op.kind = OutboundOperationKind::productCreate;
    op.entityId = "p1";
    op.status = OutboundOperationStatus::failedPermanent;
    op.lastErrorCode = "135";
    op.lastErrorMessage = "duplicate";
    op.lastErrorData = R"({"sku":"1"})";
    op.lastFailureClass = OutboundFailureClass::terminal;
    op.createdAtUtc = outboundInstantFromMs(1000);
    op.updatedAtUtc = op.createdAtUtc;
    return op;
}

TEST(OutboundOperationTest, CopyWithKeepsUngivenValuesAndClearFlagsWin) {
    const OutboundOperation op = failedProduct();

    // A field not named in the braces keeps the operation's value. An absent value therefore can't
    // mean "erase", which is why separate clear flags exist.
    const auto kept = op.copyWith({.status = OutboundOperationStatus::pending});
    EXPECT_EQ(kept.lastErrorCode, QString("135"));
    EXPECT_EQ(kept.status, OutboundOperationStatus::pending);
    EXPECT_EQ(kept.operationId, op.operationId);

    // A new code and clearError are given together: the flag wins, and the code, message, data and
    // failure class all go, including the "20048" just passed.
    const auto cleared = op.copyWith({.lastErrorCode = QString("20048"), .clearError = true});
    EXPECT_FALSE(cleared.lastErrorCode);
    EXPECT_FALSE(cleared.lastErrorMessage);
    EXPECT_FALSE(cleared.lastErrorData);
    EXPECT_FALSE(cleared.lastFailureClass);

    // The narrower flag removes the data and leaves the other three error fields alone.
    const auto dataOnly = op.copyWith({.clearErrorData = true});
    EXPECT_FALSE(dataOnly.lastErrorData);
    EXPECT_EQ(dataOnly.lastErrorCode, QString("135"));
    EXPECT_EQ(dataOnly.lastErrorMessage, QString("duplicate"));
    EXPECT_EQ(dataOnly.lastFailureClass, OutboundFailureClass::terminal);

    const QDateTime t = outboundInstantFromMs(5000);
    EXPECT_FALSE(op.copyWith({.nextAttemptAtUtc = t, .clearNextAttempt = true}).nextAttemptAtUtc);
    EXPECT_FALSE(op.copyWith({.onlineFailureSinceUtc = t, .clearOnlineFailureSince = true}).onlineFailureSinceUtc);

    OutboundOperation leased = op;
    leased.leaseOwner = "outbound-1";
    leased.leaseUntilUtc = t;
    leased.correlationId = "corr";
    // clearLease drops owner and expiry as a pair, so no half-set lease remains.
    const auto released = leased.copyWith({.clearLease = true, .clearCorrelationId = true});
    EXPECT_FALSE(released.leaseOwner);
    EXPECT_FALSE(released.leaseUntilUtc);
    EXPECT_FALSE(released.correlationId);
}

TEST(OutboundOperationTest, LeaseConflictAndAttention) {
    OutboundOperation op = failedProduct();
    const QDateTime now = outboundInstantFromMs(10'000'000);
    EXPECT_FALSE(op.hasLease(now));
    // The expiry instant is exclusive: a lease that ends exactly now is already over, and one
    // ending a millisecond later is still held.
    op.leaseUntilUtc = now;
    EXPECT_FALSE(op.hasLease(now));
    op.leaseUntilUtc = now.addMSecs(1);
    EXPECT_TRUE(op.hasLease(now));

    // The loop uses the static form and the checks below use the member form, so both entry points
    // are covered.
    for (const char* code : {"135", "152", "local_duplicate_sku_barcode"}) {
        op.lastErrorCode = QString(code);
        EXPECT_TRUE(OutboundProductConflict::isProductConflict(op)) << code;
    }
    op.lastErrorCode = "20048";
    EXPECT_FALSE(op.isProductConflict());
    // Restores a conflict code, so the next two checks can fail to match just because of the
    // status or the kind.
    op.lastErrorCode = "135";
    EXPECT_FALSE(op.copyWith({.status = OutboundOperationStatus::retryWait}).isProductConflict());
    OutboundOperation customer = op;
    customer.kind = OutboundOperationKind::customerCreate;
    EXPECT_FALSE(customer.isProductConflict());

    // A permanent failure with few attempts and no online failure time doesn't call for attention
    // by itself.
    EXPECT_FALSE(op.needsAttention(now));
    EXPECT_TRUE(op.copyWith({.attemptCount = 20}).needsAttention(now));
    // The limit is 30 minutes, inclusive: 1,799,999 ms is one short of it, and 1,800,000 ms
    // reaches it.
    EXPECT_FALSE(op.copyWith({.onlineFailureSinceUtc = now.addMSecs(-1'799'999)}).needsAttention(now));
    EXPECT_TRUE(op.copyWith({.onlineFailureSinceUtc = now.addMSecs(-1'800'000)}).needsAttention(now));

    EXPECT_EQ(op.text(), QString("OutboundOperation(productCreate, op-1, failedPermanent, entity=p1)"));
}

TEST(OutboundOperationTest, DependencyIdentityAndTexts) {
    const auto product = OutboundDependency::entity(OutboundEntityType::product, "x");
    const auto customer = OutboundDependency::entity(OutboundEntityType::customer, "x");
    const auto operation = OutboundDependency::operation("x");
    // All three share the id "x", so the dependency type and the entity type must both take part
    // in equality.
    EXPECT_NE(product, customer);
    EXPECT_NE(product, operation);
    EXPECT_EQ(product, OutboundDependency::entity(OutboundEntityType::product, "x"));
    // Equal dependencies must hash alike, or hashed containers would treat them as different
    // entries.
    EXPECT_EQ(product.hash(), OutboundDependency::entity(OutboundEntityType::product, "x").hash());
    EXPECT_EQ(product.text(), QString("entity:product:x"));
    EXPECT_EQ(customer.text(), QString("entity:customer:x"));
    EXPECT_EQ(operation.text(), QString("operation:x"));
    EXPECT_EQ(outboundEntityTypeText(OutboundEntityType::customer), QString("OutboundEntityType.customer"));
    EXPECT_EQ(outboundRetentionPolicyText(OutboundRetentionPolicy::keepUnresolved), QString("OutboundRetentionPolicy.keepUnresolved"));

    // A flag that is unset differs from one that is set to true.
    EXPECT_NE(OutboundFlags{}, OutboundFlags{true});
    EXPECT_EQ(OutboundFlags{}, OutboundFlags{});

    const auto error = OutboundError::invariantViolation("dangling_source", "gone");
    // An invariant violation is terminal from the start and carries no data.
    EXPECT_EQ(error.failureClass, OutboundFailureClass::terminal);
    EXPECT_FALSE(error.data);
    EXPECT_EQ(error.text(), QString("OutboundError(dangling_source, terminal): gone"));
    EXPECT_TRUE(OutboundResult::succeeded().isSuccess());
    EXPECT_EQ(OutboundResult::failed(error).error()->code, QString("dangling_source"));
}

TEST(OutboundOperationTest, StatusGroupsLanesAndReports) {
    using S = OutboundOperationStatus;
    for (S s : {S::pending, S::blocked, S::retryWait}) EXPECT_TRUE(isSchedulable(s));
    for (S s : {S::running, S::succeeded, S::failedPermanent, S::cancelled}) EXPECT_FALSE(isSchedulable(s));
    // Running counts as unresolved although it isn't schedulable, since its outcome is still open.
    EXPECT_TRUE(isUnresolved(S::running));
    EXPECT_TRUE(isUnresolved(S::failedPermanent));
    EXPECT_FALSE(isUnresolved(S::succeeded));
    // A permanent failure is neither schedulable nor terminal; it stays among the unresolved
    // operations.
    EXPECT_FALSE(isTerminal(S::failedPermanent));
    // The log upload travels in the entities lane, yet the entity it belongs to is an order, as
    // checked below. Lane and entity kind can't be derived from each other.
    EXPECT_EQ(laneOf(OutboundOperationKind::eposLogUpload), OutboundLane::entities);
    EXPECT_EQ(laneOf(OutboundOperationKind::orderDelete), OutboundLane::transactions);
    EXPECT_EQ(laneOf(OutboundOperationKind::productCreate), OutboundLane::products);
    EXPECT_EQ(entityKind(OutboundOperationKind::eposLogUpload), OutboundEntityKind::order);

    EXPECT_EQ(OutboundQueueSummary{}.unresolvedCount(), 0);
    OutboundPassReport report;
    report.passId = "outbound-3";
    report.startedAtUtc = outboundInstantFromMs(1000);
    // Gives the "in 2ms" part of the text; parked and blocked are never set and print as 0.
    report.finishedAtUtc = report.startedAtUtc.addMSecs(2);
    report.considered = 4;
    report.sent = 2;
    report.ok = 1;
    report.retry = 1;
    report.unresolvedByStatus = {{S::pending, 2}, {S::failedPermanent, 1}, {S::succeeded, 5}};
    EXPECT_EQ(report.text(), QString("OutboundPassReport(outbound-3: considered=4 sent=2 ok=1 retry=1 parked=0 blocked=0 in 2ms)"));
    // Pending 2 plus failedPermanent 1 makes 3; the 5 succeeded are left out even though the map
    // contains them.
    EXPECT_EQ(OutboundQueueSummary::fromReport(report).unresolvedCount(), 3);
}

}  // namespace
}  // namespace tovix
