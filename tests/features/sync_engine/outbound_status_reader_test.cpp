/*
 * Checks how queued operations become one status for each sale, customer or product, and what the
 * cashier is told from that. The first two tests build the status maps from operations in memory.
 * The others put records in the fixture's queue and read them through a status reader and the
 * gateway, which also passes retries on to the engine. Work on a started gateway goes on in the
 * background, so those tests wait for a stored status before they check results. The reader is
 * disposed at the end of each session.
 */
#include "outbound_engine_fixture.h"

#include "app/outbound_sync_gateway.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

namespace tovix::test {
namespace {

using K = OutboundOperationKind;
using S = OutboundOperationStatus;
using E = OutboundEntityStatus;

// Sets only the fields that the status graph is tested on; the others keep their defaults.
OutboundOperation op(const QString& id, K kind, const QString& entity, S status, QList<OutboundDependency> deps = {}) {
    OutboundOperation o;
    o.operationId = id;
    o.kind = kind;
    o.entityId = entity;
    o.status = status;
    o.dependencies = deps;
    return o;
}

TEST(OutboundStatusGraphTest, FailuresPropagateToWhatWaitsOnThemAndTheWorstStatusWins) {
    const auto failedCustomer = op("c", K::customerCreate, "cust", S::failedPermanent);
    // This one waits on an entity and the next on an operation id. The failure has to travel over
    // both kinds of link: customer to order1, then o1 to order2.
    const auto blockedOnCustomer = op("o1", K::orderCreate, "order1", S::blocked, {OutboundDependency::entity(OutboundEntityType::customer, "cust")});
    const auto chained = op("o2", K::orderEdit, "order2", S::blocked, {OutboundDependency::operation("o1")});
    const auto pendingCreate = op("o3", K::orderCreate, "order3", S::pending);
    // The second operation for order3, whose creation is merely pending. One entity gets one
    // status, and failed outranks pending.
    const auto failedEdit = op("o4", K::orderEdit, "order3", S::failedPermanent);
    // Waits on o3, the pending creation, and not on the failed edit of the same order. Failure
    // spreads along operations, not entities, so order5 is plainly blocked although order3 itself
    // shows as failed.
    const auto plainBlocked = op("o5", K::orderCreate, "order5", S::blocked, {OutboundDependency::operation("o3")});
    const auto statuses = outboundStatusesByEntityId({failedCustomer, blockedOnCustomer, chained, pendingCreate, failedEdit, plainBlocked});
    EXPECT_EQ(statuses.at({"cust", OutboundEntityKind::customer}), E::failed);
    EXPECT_EQ(statuses.at({"order1", OutboundEntityKind::order}), E::blockedByConflict);
    EXPECT_EQ(statuses.at({"order2", OutboundEntityKind::order}), E::blockedByConflict) << "through a chain of blocked operations";
    EXPECT_EQ(statuses.at({"order3", OutboundEntityKind::order}), E::failed);
    EXPECT_EQ(statuses.at({"order5", OutboundEntityKind::order}), E::blocked);
}

TEST(OutboundStatusGraphTest, SnapshotQueriesAndCounts) {
    const QList<OutboundOperation> unresolved{op("a", K::orderCreate, "o1", S::pending), op("b", K::orderEdit, "o2", S::failedPermanent),
                                              op("p", K::productCreate, "p1", S::failedPermanent)};
    // Leaves out the edit of o2, so a question about the creation of o2 finds nothing and returns
    // the fallback.
    QList<OutboundOperation> creates{unresolved[0], unresolved[2]};
    auto withCode = unresolved;
    // The code is set on a copy, so p1 is the only entity that has a refusal code to report.
    withCode[2].lastErrorCode = "135";
    const OutboundStatusSnapshot snapshot(QDateTime::currentDateTimeUtc(), outboundStatusesByEntityId(unresolved), outboundStatusesByEntityId(creates),
                                          outboundRefusalCodesByEntityId(withCode));
    EXPECT_EQ(snapshot.of("o2"), E::failed);
    EXPECT_EQ(snapshot.createOf("o2", E::synced), E::synced) << "an edit is not a creation";
    // An empty id is answered with the fallback, as is an id with no queued work in the line after
    // it.
    EXPECT_EQ(snapshot.of("", OutboundEntityKind::order, E::synced), E::synced);
    EXPECT_EQ(snapshot.of("gone", OutboundEntityKind::order, outboundStatusFromOrderOrigin(true, 5)), E::synced);
    EXPECT_EQ(snapshot.refusalCodeOf("p1"), QString("135"));
    EXPECT_FALSE(snapshot.refusalCodeOf(""));
    // Asked without a kind, the list holds the product alone; the two orders are left out.
    EXPECT_EQ(snapshot.statusesOf().keys(), QList<QString>({"p1"}));
    // Each entry pairs an id with the status to use if the queue has none. The queue overrides
    // notQueued for o1 (pending) and o2 (failed), while x and the entry without an id count by the
    // status given here.
    const auto counts = snapshot.count({{QString("o1"), E::notQueued}, {QString("o2"), E::notQueued}, {QString("x"), E::sending}, {std::nullopt, E::synced}});
    EXPECT_EQ(counts, (OutboundStatusCounts{1, 1, 2, 1}));
    // A snapshot built with no data has no entries, so both items count by their own statuses.
    const auto initial = OutboundStatusSnapshot().count({{QString("x"), E::sending}, {QString("y"), E::blocked}});
    EXPECT_EQ(initial, (OutboundStatusCounts{2, 0, 2, 0}));
}

// Takes one refused order from its failed state through a retry to delivery, and checks that the
// reader, the summaries and both watchers follow.
TEST_F(OutboundEngineTest, TheStatusReaderFollowsTheQueueAndTheGatewayRetriesAnOrder) {
    auto reader = std::make_shared<OutboundStatusReader>(main.queue, clock, [this] { return company; });
    auto create = record("order:create:o1", K::orderCreate, "o1", S::failedPermanent);
    // The code that the response classifier reports for a closed shift, which is what the two
    // closed-shift questions below turn on.
    create.lastErrorCode = "20048";
    enqueue({create});
    // The order belongs to history h-old while the current one is h-new, and this difference is
    // what makes its shift stranded.
    orders->shift = OutboundOrderShift{QString("s1"), QString("cb"), QString("h-old")};
    auto engine = makeEngine();
    QString current = "h-new";
    // The current history is read through a reference, so the later assignment to current changes
    // what the gateway sees without building it anew. The variable must outlive the gateway.
    OutboundGatewaySettings settings{[this] { return company; }, [] { return std::optional<QString>("s1"); },
                                     [&current] { return std::optional<QString>(current); }, [] { return std::optional<QString>("h-old"); }};
    OutboundSyncGateway gateway(reader, {}, engine, main.queue, orders, customers, products, std::make_shared<EmptyLegacyIsarStore>(), settings);
    runTask(gateway.start());
    EXPECT_EQ(reader->read().of("o1"), E::failed);
    const auto summary = runTask(gateway.exitSummary());
    EXPECT_EQ(summary, (OutboundExitSummary{1, true, false, 1, 1}));
    const auto stranded = runTask(gateway.strandedClosedShift());
    ASSERT_TRUE(stranded);
    EXPECT_EQ(stranded->historyId, QString("h-old"));
    // Once h-old is the current history nothing is stranded, but the refused shift is still
    // reported, because that answer does not need the two to differ.
    current = "h-old";
    EXPECT_FALSE(runTask(gateway.strandedClosedShift())) << "the current shift is not stranded";
    EXPECT_TRUE(runTask(gateway.refusedClosedShift()));

    // Declared ahead of the watcher that writes to it, so it is destroyed after the watcher. The
    // exit list below follows the same order.
    QList<QList<E>> seen;
    // Two keys are watched, but the lists expected below hold a single status: the key with an
    // empty id is left out.
    auto watching = gateway.watchStatuses({{"o1", OutboundEntityKind::order}, {"", OutboundEntityKind::order}}, [&](const QList<E>& s) { seen.push_back(s); });
    // What a sign-out would leave, as the warning follows it.
    QList<OutboundExitSummary> exits;
    auto followingExit = gateway.watchExitSummary([&](const OutboundExitSummary& s) { exits.push_back(s); });
    // The first summary arrives through the event loop. Waiting for it before the retry ensures
    // that the front entry shows the state with the failed order.
    ASSERT_TRUE(waitUntil([&] { return !exits.isEmpty(); }));
    EXPECT_EQ(exits.front(), (OutboundExitSummary{1, true, false, 1, 1}));
    // Returns the kinds of operation that were put back to work, here only the creation.
    const auto retried = runTask(gateway.retryOrder("o1"));
    EXPECT_EQ(retried, QSet<K>({K::orderCreate}));
    ASSERT_TRUE(waitUntil([&] { return stored("order:create:o1").status == S::succeeded; }));
    // A succeeded operation no longer counts as unresolved, so the lookup falls through to the
    // fallback given here.
    ASSERT_TRUE(waitUntil([&] { return reader->read().of("o1", OutboundEntityKind::order, E::notQueued) == E::notQueued; }));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.front(), QList<E>({E::failed}));
    EXPECT_EQ(seen.back(), QList<E>({E::notQueued}));
    EXPECT_EQ(orders->sends["order:create:o1"], 1);
    // A default summary has all its counts at zero. The list is known not to be empty here, so
    // back() is valid.
    ASSERT_TRUE(waitUntil([&] { return exits.back() == OutboundExitSummary{}; })) << "nothing is left once the order went";
    reader->dispose();
}

// A sale's creation and its fiscal log are one sale to the cashier who signs out; an item counts
// as failed when any of its work failed for good.
TEST_F(OutboundEngineTest, TheExitSummaryCountsWhatTheCashierMade) {
    auto reader = std::make_shared<OutboundStatusReader>(main.queue, clock, [this] { return company; });
    // Four operations for three things the cashier made: o2 has a creation and a log, c1 and o3
    // have one operation each. Only c1 has failed.
    enqueue({record("order:create:o2", K::orderCreate, "o2", S::retryWait), record("epos:log:o2", K::eposLogUpload, "o2", S::pending),
             record("customer:create:c1", K::customerCreate, "c1", S::failedPermanent), record("order:create:o3", K::orderCreate, "o3", S::blocked)});
    auto engine = makeEngine();
    OutboundGatewaySettings settings{[this] { return company; }, [] { return std::optional<QString>("s1"); }, [] { return std::optional<QString>(); },
                                     [] { return std::optional<QString>(); }};
    // The gateway is never started here, so the records keep the statuses they were queued with
    // while the summary is read.
    OutboundSyncGateway gateway(reader, {}, engine, main.queue, orders, customers, products, std::make_shared<EmptyLegacyIsarStore>(), settings);
    // The 4 counts operations, the 3 counts items and the last 1 counts failed items.
    EXPECT_EQ(runTask(gateway.exitSummary()), (OutboundExitSummary{4, true, false, 3, 1}));
    reader->dispose();
}

// Sales the server refused, one sold today and one on an earlier day: the sign-out's survey counts
// both as failed for good, in the session that sent them and in the next day's session over the
// same queue.
TEST_F(OutboundEngineTest, TheExitSummaryCountsTheSalesTheServerRefusedWhateverTheirDay) {
    const qint64 now = clock->now.toMSecsSinceEpoch();
    // The sales are dated one hour and 26 hours before the fixture's clock, so the second falls on
    // an earlier day whatever the time of day.
    enqueue({record("order:create:today", K::orderCreate, "today", S::pending, now - 3'600'000),
             record("order:create:earlier", K::orderCreate, "earlier", S::pending, now - 26 * 3'600'000)});
    // One scripted refusal for each sale, as one send is all that is expected.
    for (const QString id : {"today", "earlier"}) orders->scripts[id].push_back(refusedWith(20000, "products archived"));
    OutboundGatewaySettings settings{[this] { return company; }, [] { return std::optional<QString>("s1"); }, [] { return std::optional<QString>(); },
                                     [] { return std::optional<QString>(); }};
    // Two operations, two items, both failed. The same value must hold in both sessions.
    const OutboundExitSummary refusedBoth{2, true, false, 2, 2};
    {
        // The inner scope ends the first session: its gateway, engine handle and reader are
        // released before the next day's are made, and only the queue carries over.
        auto reader = std::make_shared<OutboundStatusReader>(main.queue, clock, [this] { return company; });
        OutboundSyncGateway gateway(reader, {}, makeEngine(), main.queue, orders, customers, products, std::make_shared<EmptyLegacyIsarStore>(), settings);
        runTask(gateway.start());
        // Both refusals must be stored before the summary is read, or a sale still on its way
        // would not count as failed.
        ASSERT_TRUE(waitUntil([&] { return stored("order:create:today").status == S::failedPermanent && stored("order:create:earlier").status == S::failedPermanent; }));
        EXPECT_EQ(reader->read().of("earlier"), E::failed) << "the sales history shows it under its sync error";
        EXPECT_EQ(runTask(gateway.exitSummary()), refusedBoth);
        reader->dispose();
    }
    // Moves the fixture's clock without waiting. The sales are now at least 25 and 50 hours old.
    clock->advance(std::chrono::hours(24));
    auto reader = std::make_shared<OutboundStatusReader>(main.queue, clock, [this] { return company; });
    OutboundSyncGateway nextDay(reader, {}, makeEngine(), main.queue, orders, customers, products, std::make_shared<EmptyLegacyIsarStore>(), settings);
    runTask(nextDay.start());
    EXPECT_EQ(runTask(nextDay.exitSummary()), refusedBoth) << "the next day, in a session of its own";
    // The send count covers both sessions, so a second send after the restart would show here as
    // 2.
    EXPECT_EQ(orders->sends["order:create:earlier"], 1) << "a refusal is not sent again by itself";
    reader->dispose();
}

}  // namespace
}  // namespace tovix::test
