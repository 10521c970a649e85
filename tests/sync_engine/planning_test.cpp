/*
 * Checks the planning side of the inbound sync with plain values: the resource graph built from
 * the registry, the permission gates, the backoff table and the page limits. The scheduler turns
 * cursors, permissions, a wanted set and a phase into a plan of levels and skipped resources. The
 * dependency evaluator then answers, for one resource, which dependency still blocks it, given the
 * cursors, the results so far and the set planned for this pass. Scheduler and evaluator share one
 * fake clock, so the tests move time by assigning to it.
 */
#include "sync_fakes.h"

#include "features/sync_engine/inbound_sync/data/inbound_sync_coordinator.h"
#include "features/sync_engine/inbound_sync/domain/sync_planning.h"

namespace tovix::sync::test {
namespace {

using R = SyncResource;

// The snapshot is marked loaded, so an empty list means a user without rights. That differs from
// SyncPermissionSnapshot::unloaded(), which gates nothing.
SyncPermissionSnapshot slugs(QStringList list, bool admin = false) {
    SyncPermissionSnapshot s;
    for (const auto& x : list) s.slugs.insert(x);
    s.admin = admin;
    s.loaded = true;
    return s;
}

TEST(SyncRegistry, KeysNamesAndTheGraphAreConsistent) {
    EXPECT_EQ(displayNameKeyOf(R::serverUtcTime), QStringLiteral("SYNC_OP_SERVER_UTC_TIME"));
    EXPECT_EQ(displayNameKeyOf(R::cashBoxes), QStringLiteral("SYNC_OP_CASH_BOXES"));
    EXPECT_EQ(displayNameKeyOf(R::deletedProductsReconcile), QStringLiteral("SYNC_OP_DELETED_PRODUCTS_RECONCILE"));
    // The round trip also catches two resources sharing a name, because the lookup could return
    // only one of them.
    for (auto r : allResources()) EXPECT_EQ(resourceByName(resourceName(r)), r);
    const SyncResourceGraph graph(InboundSyncResourceRegistry::build());
    EXPECT_EQ(graph.descriptors().size(), kSyncResourceCount);
    // The fixture for the runners hands this same set to the bootstrap runner, so a change to it
    // reaches further than the graph.
    EXPECT_EQ(graph.deltasPagedByPosition(), QSet<R>{R::customersDelta});
    const auto order = graph.topologicalOrder();
    // Only relative positions are compared. Resources with no path between them may change places
    // without failing the test.
    EXPECT_LT(order.indexOf(R::productsDelta), order.indexOf(R::deletedProductsReconcile)) << "after orders too";
    EXPECT_LT(order.indexOf(R::userSelf), order.indexOf(R::users));
}

TEST(SyncRegistry, ABrokenRegistryIsRefusedWhenTheGraphIsBuilt) {
    auto list = InboundSyncResourceRegistry::build();
    auto withCycle = list;
    // The edge closes a ring because company already leads back to the first descriptor. It relies
    // on index 0 being serverUtcTime, so reordering the registry list changes what this case
    // builds.
    withCycle[0].dependsOn.push_back({R::company, DependencyFreshness::everSucceeded, std::nullopt});  // serverUtcTime <- company
    // The braces matter: as a statement, SyncResourceGraph(withCycle) in parentheses would declare
    // a new variable called withCycle instead of building a graph from the list.
    EXPECT_THROW(SyncResourceGraph{withCycle}, SyncGraphException);
    auto duplicate = list;
    duplicate.push_back(list[0]);
    EXPECT_THROW(SyncResourceGraph{duplicate}, SyncGraphException);
    auto self = list;
    // A resource ordered after itself is the shortest possible cycle. The edge goes into after and
    // not dependsOn, so plain ordering edges are covered by the refusal too.
    self[1].after.push_back(self[1].resource);
    EXPECT_THROW(SyncResourceGraph{self}, SyncGraphException);
}

TEST(SyncGates, PermissionsDecideWhatMayBeDownloaded) {
    struct Case {
        QStringList slugs;
        bool admin;
        bool products, catalog, orders, debts, cashboxes;
    };
    // The columns follow the struct: slugs, admin, then the five expected gates. Note that
    // catalog-operations alone opens products as well as the catalogue, while product-list opens
    // products only, and admin opens all five without a slug.
    const Case cases[] = {
        {{}, false, false, false, false, false, false},
        {{}, true, true, true, true, true, true},
        {{"product-list"}, false, true, false, false, false, false},
        {{"catalog-operations"}, false, true, true, false, false, false},
        {{"order-return", "order-debt", "cashbox-shifts"}, false, false, false, true, true, true},
        // The demo's stock keeper: the catalogue, no debts.
        {{"product-list", "product-create", "product-edit", "product-supply-price", "catalog-operations", "catalog-statistics", "clients"},
         false,
         true,
         true,
         false,
         false,
         false},
    };
    // What the pages ask of the registry is what the passes plan; rights not yet stored pass.
    EXPECT_TRUE(InboundSyncResourceRegistry::downloads(SyncResource::clientDebts, SyncPermissionSnapshot::unloaded()));
    for (const auto& c : cases) {
        const auto s = slugs(c.slugs, c.admin);
        // This is held to the same column as the debts gate below, which ties the registry's entry
        // for clientDebts to that gate.
        EXPECT_EQ(InboundSyncResourceRegistry::downloads(SyncResource::clientDebts, s), c.debts);
        EXPECT_EQ(SyncGate::products()(s), c.products);
        // Categories have no column of their own because they open and close together with
        // products.
        EXPECT_EQ(SyncGate::categories()(s), c.products);
        EXPECT_EQ(SyncGate::catalog()(s), c.catalog);
        EXPECT_EQ(SyncGate::orders()(s), c.orders);
        EXPECT_EQ(SyncGate::debts()(s), c.debts);
        EXPECT_EQ(SyncGate::cashboxes()(s), c.cashboxes);
    }
}

TEST(SyncPlanning, BackoffGrowsByTheSequenceUpToFifteenMinutes) {
    // From the third failure on, each wait is the sum of the two before it: 30 + 60 = 90, 60 + 90
    // = 150, up to 240 + 390 = 630. The eighth would be 390 + 630 = 1020 s and is cut to 900,
    // where it stays, as 20 failures show.
    const std::pair<int, int> table[] = {{0, 0}, {1, 30}, {2, 60}, {3, 90}, {4, 150}, {5, 240}, {6, 390}, {7, 630}, {8, 900}, {20, 900}};
    for (auto [failures, seconds] : table) EXPECT_EQ(backoffFor(failures).count(), seconds) << failures;
}

class PlanningTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<const SyncResourceGraph> graph = std::make_shared<const SyncResourceGraph>(InboundSyncResourceRegistry::build());
    // It must be declared after the clock and the graph: members are initialised in declaration
    // order, and the constructors here take those pointers.
    SyncScheduler scheduler{graph, clock};
    SyncDependencyEvaluator evaluator{clock};

    // Gives a cursor whose watermark, finish and attempt all lie the same number of seconds back,
    // like one successful run. The times are fixed at the call, so moving the clock afterwards
    // ages the cursor.
    InboundSyncCursor succeeded(R r, int secondsAgo) {
        InboundSyncCursor c;
        c.resource = r;
        c.lastSuccessfulWatermarkUtc = clock->now.addSecs(-secondsAgo);
        c.lastFinishedAt = clock->now.addSecs(-secondsAgo);
        c.lastAttemptAt = clock->now.addSecs(-secondsAgo);
        return c;
    }
};

TEST_F(PlanningTest, AGatedOutResourceTakesItsDependantsButNotThoseOnlyOrderedAfterIt) {
    // The empty cursor map stands for a client that has downloaded nothing yet, and nullopt in
    // place of a set leaves the choice of resources open.
    const auto plan = scheduler.plan(false, true, {}, std::nullopt, slugs({"orders"}), SyncPhase::periodic);
    EXPECT_EQ(plan.skipped.at(R::productsBootstrap), SyncSkipReason::noPermission);
    EXPECT_EQ(plan.skipped.at(R::productsDelta), SyncSkipReason::noPermission);
    EXPECT_EQ(plan.skipped.at(R::deletedProductsReconcile), SyncSkipReason::noPermission);
    EXPECT_EQ(plan.skipped.at(R::clientDebts), SyncSkipReason::noPermission);
    // customersDelta needs the customers bootstrap, which is not gated.
    EXPECT_EQ(plan.skipped.count(R::customersDelta), 0u);
    // Unloaded permissions gate nothing.
    const auto open = scheduler.plan(false, true, {}, std::nullopt, SyncPermissionSnapshot::unloaded(), SyncPhase::periodic);
    EXPECT_TRUE(open.skipped.empty());
}

TEST_F(PlanningTest, APrerequisiteMissingPassesDownTheChain) {
    auto list = InboundSyncResourceRegistry::build();
    for (auto& d : list) {
        // A slug that the snapshot does not hold shuts the gate of this one resource. The empty
        // slugs({}) below still counts as loaded, which is needed because unloaded rights would
        // let it through.
        if (d.resource == R::customersBootstrap) d.permission = SyncGate::slug(QStringLiteral("nobody"));
    }
    auto g = std::make_shared<const SyncResourceGraph>(list);
    SyncScheduler s(g, clock);
    const auto plan = s.plan(false, true, {}, std::nullopt, slugs({}), SyncPhase::periodic);
    EXPECT_EQ(plan.skipped.at(R::customersBootstrap), SyncSkipReason::noPermission);
    // The two reasons differ on purpose: the bootstrap is stopped by its own gate, while the delta
    // is stopped only because the bootstrap it needs will not run.
    EXPECT_EQ(plan.skipped.at(R::customersDelta), SyncSkipReason::prerequisiteMissing);
}

TEST_F(PlanningTest, CadenceAndBackoffDecideWhenAResourceIsDueAgain) {
    CursorMap cursors;
    auto c = succeeded(R::productsDelta, 0);
    c.consecutiveFailures = 3;  // 90 s backoff over a 60 s cadence
    cursors[R::productsDelta] = c;
    const std::optional<QSet<R>> only = QSet<R>{R::productsDelta};
    // Sets the clock from the attempt time and not from its present value, so the calls do not add
    // up. At 89 s the backoff still holds, and at exactly 90 s the resource is due, so the bound
    // is inclusive.
    auto dueAfter = [&](int seconds) {
        clock->now = c.lastAttemptAt->addSecs(seconds);
        return !scheduler.plan(false, true, cursors, only, {}, SyncPhase::periodic).levels.isEmpty();
    };
    EXPECT_FALSE(dueAfter(89));
    EXPECT_TRUE(dueAfter(90));
    // One-shot resources that succeeded never run again, even forced.
    cursors[R::productsBootstrap] = succeeded(R::productsBootstrap, 10);
    const auto forced = scheduler.plan(true, true, cursors, QSet<R>{R::productsBootstrap}, {}, SyncPhase::initial);
    EXPECT_TRUE(forced.levels.isEmpty());
    // No candidate at all: the empty plan.
    EXPECT_TRUE(scheduler.plan(false, true, {}, QSet<R>{R::loyaltyProgram}, {}, SyncPhase::periodic).levels.isEmpty());
}

TEST_F(PlanningTest, DependenciesBlockByFreshnessAndByThisPassesResults) {
    const auto& bootstrap = graph->descriptorOf(R::productsBootstrap);  // configurations at most 900 s old
    CursorMap cursors;
    // A success 5000 s old must not block, as the nullopt below shows. The limit of 900 s is on
    // configurations.
    cursors[R::userPermissions] = succeeded(R::userPermissions, 5000);
    cursors[R::configurations] = succeeded(R::configurations, 901);
    // The last argument is the set planned for this pass. With configurations outside it, the
    // stored cursor decides: 901 s is too old, 899 s is fresh enough.
    EXPECT_EQ(evaluator.findBlocker(bootstrap, cursors, {}, {R::productsBootstrap}), R::configurations);
    cursors[R::configurations] = succeeded(R::configurations, 899);
    EXPECT_EQ(evaluator.findBlocker(bootstrap, cursors, {}, {R::productsBootstrap}), std::nullopt);
    // Planned in this pass: an age-limited dependency must succeed now.
    ResultMap results;
    results[R::configurations] = InboundSyncResult::failure(R::configurations, QStringLiteral("x"), 3, nullptr);
    // The cursor is still 899 s old and would be enough by itself. Once configurations is in the
    // planned set, its result from this pass decides instead, and a failure blocks.
    EXPECT_EQ(evaluator.findBlocker(bootstrap, cursors, results, {R::configurations, R::productsBootstrap}), R::configurations);
    results[R::configurations] = InboundSyncResult::success(R::configurations, clock->now, 1, 1);
    EXPECT_EQ(evaluator.findBlocker(bootstrap, cursors, results, {R::configurations, R::productsBootstrap}), std::nullopt);
    // A success without a watermark is not a fresh success.
    results[R::configurations] = InboundSyncResult::success(R::configurations, std::nullopt, 1, 1);
    EXPECT_EQ(evaluator.findBlocker(bootstrap, cursors, results, {R::configurations, R::productsBootstrap}), R::configurations);
}

TEST(SyncLimitsFromConfiguration, PageSizesAreDefaultedCappedAndHeldToASaneRange) {
    using C = InboundSyncPersistenceCoordinator;
    // An absent first or second argument gives the defaults 100 and 500, and the third is capped,
    // so 5000 becomes 1000.
    EXPECT_EQ(C::limitsFrom(std::nullopt, std::nullopt, 5000), (SyncLimits{500, 100, 1000, 500, 500}));
    // The second argument fills the first field, and the fifth follows it, so 200 appears in both.
    // An absent third argument gives 500.
    EXPECT_EQ(C::limitsFrom(std::nullopt, 200, std::nullopt), (SyncLimits{200, 100, 500, 500, 200}));
    // Zero and negative sizes are raised to 1, so no page size asks for nothing.
    EXPECT_EQ(C::limitsFrom(0, -5, 0), (SyncLimits{1, 1, 1, 500, 1}));
    EXPECT_EQ(C::limitsFrom(900000, 900000, 900000), (SyncLimits{5000, 5000, 1000, 500, 5000}));
}

}  // namespace
}  // namespace tovix::sync::test
