/*
 * Turns a compact table into the descriptors that steer the inbound sync. Each table row names a
 * resource, its endpoint, write policy, timing, dependencies and gate; make copies a row into a
 * descriptor and adds the values that are derived or shared. The list is built afresh on each call
 * and no state is kept between calls. The runners read the result: keysetPagination, for one,
 * selects paging by row position.
 */
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"

#include "features/sync_engine/inbound_sync/domain/sync_planning.h"

namespace tovix::sync {

namespace {

using R = SyncResource;
using P = SyncWritePolicy;

// Asks only for a past success, however old, so no age goes with it.
SyncDependency es(R r) { return {r, DependencyFreshness::everSucceeded, std::nullopt}; }
// Bounds the age of the other resource's success in seconds. age(R::configurations, 900) leaves
// 300 seconds over the 600 second cadence in the configurations row, so a slightly late refresh
// does not break the condition.
SyncDependency age(R r, int seconds) { return {r, DependencyFreshness::maxAge, Seconds(seconds)}; }

// Filled by position, so the member order here is the column order of the table. Two neighbouring
// bools swapped in a row still compile; a new member goes at the end, or every row must be changed
// with it.
struct Row {
    R resource;
    // A string literal, so the pointer stays valid for the whole run. It is not always a path: the
    // table also has "conf.json" and "local", and "{id}" is passed on unfilled.
    const char* endpoint;
    P policy;
    int cadence;  // 0: none
    bool initial;
    bool oneShot;
    QList<SyncDependency> dependsOn;
    // Bare resources without a freshness rule, unlike dependsOn. In both columns the table names
    // only resources from earlier rows, so the links cannot form a cycle; keep this when adding a
    // row.
    QList<R> after;
    SyncGateFn gate;
    bool exclusive;
    int timeout;
    bool resets;
    int retries;
    // Decides where a paged delta's watermark comes from. When true, it is the later of the stored
    // watermark and the latest row time seen: stored 10:00 and latest row 09:50 keeps 10:00. When
    // false, it is the start of the pass.
    bool cursorFromData;
    // When true, the delta runner resumes from a row position and skips numbered pages, and
    // cursorFromData is then not consulted. Only customersDelta sets it.
    bool keyset;
};

SyncResourceDescriptor make(const Row& row) {
    SyncResourceDescriptor d;
    d.resource = row.resource;
    d.displayNameKey = displayNameKeyOf(row.resource);
    d.endpoint = QString::fromLatin1(row.endpoint);
    d.writePolicy = row.policy;
    d.requiredForInitialFlow = row.initial;
    d.oneShot = row.oneShot;
    // A cadence of 0 leaves the descriptor's field untouched instead of storing a zero interval;
    // the deviceId and loyaltyProgram rows rely on this.
    if (row.cadence > 0) d.cadence = Seconds(row.cadence);
    d.dependsOn = row.dependsOn;
    d.after = row.after;
    d.permission = row.gate;
    d.exclusive = row.exclusive;
    d.timeout = Seconds(row.timeout);
    d.timeoutResetsOnProgress = row.resets;
    d.maxRetries = row.retries;
    // The same ceiling of 900 seconds for all resources, which is why it has no column.
    d.maxBackoff = Seconds(900);
    d.cursorFromData = row.cursorFromData;
    d.keysetPagination = row.keyset;
    return d;
}

}  // namespace

// Each resource has exactly one row, and the output keeps the row order. A second row for a
// resource would be ignored by downloads, which stops at the first match.
QList<SyncResourceDescriptor> InboundSyncResourceRegistry::build() {
    // A default-constructed gate, shared by the rows that put no condition on the user's rights.
    const SyncGateFn none;
    const QList<Row> rows = {
        {R::serverUtcTime, "/v1/system/current-utc-time", P::snapshot, 1800, true, false, {}, {}, none, false, 300, false, 2, false, false},
        {R::configurations, "conf.json", P::snapshot, 600, true, false, {}, {}, none, false, 300, false, 2, false, false},
        {R::deviceId, "local", P::snapshot, 0, true, false, {}, {}, none, false, 300, false, 2, false, false},
        {R::userSelf, "/v1/user-self", P::snapshot, 300, true, false, {}, {}, none, false, 300, false, 2, false, false},
        {R::userPermissions, "/v2/user/{id}/permissions", P::snapshot, 300, true, false, {}, {}, none, false, 300, false, 2, false, false},
        {R::users, "/v1/user", P::snapshot, 300, true, false, {}, {R::userSelf}, none, false, 300, false, 2, false, false},
        {R::company, "/v1/company", P::snapshot, 300, true, false, {age(R::serverUtcTime, 86400)}, {}, none, false, 300, false, 2, false, false},
        {R::companyCurrencies, "/v2/company-currencies", P::snapshot, 3600, true, false, {es(R::company)}, {}, none, false, 300, false, 2, false, false},
        {R::shops, "/v1/shop", P::snapshot, 3600, true, false, {es(R::company)}, {}, none, false, 300, false, 2, false, false},
        {R::companyPaymentTypes, "/v1/company-payment-type", P::snapshot, 3600, true, false, {es(R::company)}, {}, none, false, 300, false, 2, false, false},
        {R::cheques, "/v1/cheque", P::snapshot, 3600, true, false, {es(R::company)}, {}, none, false, 600, false, 2, false, false},
        {R::cashBoxes, "/v1/cash-box", P::snapshot, 3600, true, false, {es(R::users), es(R::shops)}, {}, SyncGate::cashboxes(), false, 300, false, 2, false, false},
        {R::orderPrefix, "/v1/order-number-prefix", P::snapshot, 86400, true, false, {es(R::deviceId)}, {}, none, false, 300, false, 2, false, false},
        {R::applications, "/v1/application", P::snapshot, 300, true, false, {es(R::company)}, {}, none, false, 300, false, 2, false, false},
        {R::productSettings, "/v2/product-setting", P::snapshot, 1800, true, false, {es(R::company)}, {}, none, false, 300, false, 2, false, false},
        {R::loyaltyProgram, "/v1/loyalty-program", P::snapshot, 0, false, false, {es(R::company)}, {}, none, false, 300, false, 2, false, false},
        {R::categories, "/v2/category-list", P::snapshot, 1800, false, false, {es(R::userPermissions)}, {}, SyncGate::categories(), false, 300, false, 2, false, false},
        {R::brands, "/v2/brand", P::snapshot, 1800, false, false, {es(R::userPermissions)}, {}, SyncGate::catalog(), false, 300, false, 2, false, false},
        {R::suppliers, "/v2/supplier", P::snapshot, 1800, false, false, {es(R::userPermissions)}, {}, SyncGate::catalog(), false, 300, false, 2, false, false},
        {R::productCharacteristics, "/v2/product-characteristic", P::snapshot, 1800, false, false, {es(R::userPermissions)}, {}, SyncGate::catalog(), false, 300, false, 2, false, false},
        {R::measurementUnits, "/v2/measurement-unit", P::snapshot, 3600, false, false, {es(R::userPermissions)}, {}, none, false, 300, false, 2, false, false},
        {R::priceTags, "/v1/price-tag", P::snapshot, 3600, false, false, {es(R::userPermissions)}, {}, SyncGate::catalog(), false, 600, false, 2, false, false},
        {R::productsBootstrap, "/v2/product-search/cache", P::bootstrap, 900, true, true, {age(R::configurations, 900), es(R::userPermissions)}, {R::serverUtcTime}, SyncGate::products(), true, 900, true, 2, false, false},
        {R::ordersBootstrap, "/v2/order-by-date-with-items/cache", P::bootstrap, 900, true, true, {age(R::configurations, 900), es(R::company), es(R::serverUtcTime)}, {}, SyncGate::orders(), true, 900, true, 2, false, false},
        {R::customersBootstrap, "/v1/customer/cache", P::bootstrap, 900, true, true, {age(R::configurations, 900)}, {}, none, true, 900, true, 2, false, false},
        {R::productsDelta, "/v2/product-search", P::delta, 60, false, false, {age(R::configurations, 900), es(R::productsBootstrap)}, {}, SyncGate::products(), true, 300, false, 2, true, false},
        {R::ordersDelta, "/v3/order-search", P::delta, 60, false, false, {es(R::configurations), es(R::company), es(R::serverUtcTime), es(R::ordersBootstrap)}, {}, SyncGate::orders(), false, 300, false, 2, true, false},
        {R::customersDelta, "/v1/customers-list", P::delta, 120, false, false, {es(R::configurations), es(R::customersBootstrap)}, {}, none, false, 300, true, 2, false, true},
        {R::clientDebts, "/v1/debt", P::delta, 300, false, false, {es(R::configurations), es(R::customersDelta)}, {}, SyncGate::debts(), false, 300, false, 2, true, false},
        {R::deletedProductsReconcile, "/v2/product-search-with-filters", P::reconcile, 21600, false, false, {es(R::productsBootstrap)}, {R::productsDelta}, SyncGate::products(), false, 1800, false, 0, false, false},
    };
    QList<SyncResourceDescriptor> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(make(row));
    return out;
}

// Uses the same gate test as a descriptor list would, so the answer follows the table. It rebuilds
// the whole table on each call; in a loop, call build once and test its descriptors.
bool InboundSyncResourceRegistry::downloads(SyncResource resource, const SyncPermissionSnapshot& rights) {
    for (const auto& d : build()) {
        if (d.resource == resource) return !isGatedOut(d, rights);
    }
    // A resource without a row is reported as not downloaded, whatever the rights.
    return false;
}

}  // namespace tovix::sync
