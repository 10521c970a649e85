/*
 * Joins the outbound queue, its status reader and its engine into the calls and subscriptions the
 * screens use. Questions are answered by reading the queue's unresolved operations or looking one
 * up by its deduplication key; commands end in the engine, which retries or resolves an operation
 * by its id. Subscriptions hang on the reader's snapshots or the engine's notices and last as long
 * as the returned Subscription. Company, shop and shift are read through the settings' functions
 * at the moment they are needed. Most lookups log a failure and answer as if nothing was found,
 * while the commands to the engine mostly let it through.
 */
#include "app/outbound_sync_gateway.h"

#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"

#include <QSet>

#include <set>

namespace tovix {

namespace {

const QString kOwner = QStringLiteral("OutboundSyncGateway: ");

// Builds the key under which an order's operation is looked up: verb "create" and order 42 give
// "order:create:42". It has to match the key the operation was queued with, or the lookup finds
// nothing.
QString orderKey(const char* verb, const QString& orderId) { return QStringLiteral("order:") + QLatin1String(verb) + QLatin1Char(':') + orderId; }

bool nonEmpty(const std::optional<QString>& v) { return v && !v->isEmpty(); }

}  // namespace

// Each function holds the storage and asks it on every call, so a change of shop or shift is seen
// without building the gateway again.
OutboundGatewaySettings OutboundGatewaySettings::over(std::shared_ptr<LocalStorage> storage) {
    return OutboundGatewaySettings{[storage] { return storage->companyId(); }, [storage] { return storage->currentShopId(); },
                                   [storage] { return storage->historyId(); }, [storage] { return storage->previousHistoryId(); }};
}

OutboundSyncGateway::OutboundSyncGateway(std::shared_ptr<OutboundStatusReader> reader, LegacyMigration migration,
                                         std::shared_ptr<OutboundSyncEngine> engine, std::shared_ptr<OutboundQueueRepository> queue,
                                         std::shared_ptr<OrderOutboundRepository> orders, std::shared_ptr<CustomerOutboundRepository> customers,
                                         std::shared_ptr<ProductOutboundRepository> products, std::shared_ptr<LegacyIsarStore> legacy,
                                         OutboundGatewaySettings settings)
    : reader_(std::move(reader)),
      migration_(std::move(migration)),
      engine_(std::move(engine)),
      queue_(std::move(queue)),
      orders_(std::move(orders)),
      customers_(std::move(customers)),
      products_(std::move(products)),
      legacy_(std::move(legacy)),
      settings_(std::move(settings)) {}

QCoro::Task<void> OutboundSyncGateway::start() {
    // The steps run strictly one after another: the status is refreshed, legacy work is moved into
    // the queue, the reader starts to listen, and the engine starts last, when the moved work is
    // already there. An exception from any step leaves the later ones undone and reaches the
    // caller.
    auto refreshing = reader_->refresh();
    co_await std::move(refreshing);
    if (migration_) {
        auto migrating = migration_(settings_.companyId ? settings_.companyId() : QString());
        co_await std::move(migrating);
    }
    auto listening = reader_->start();
    co_await std::move(listening);
    auto starting = engine_->start();
    co_await std::move(starting);
}

namespace {

// Takes its collaborators by value: a watch's survey may still run while the session ends.
QCoro::Task<OutboundExitSummary> surveyExit(std::shared_ptr<OutboundQueueRepository> queue, std::shared_ptr<LegacyIsarStore> legacy, QString companyId) {
    // Loaded outside the try block on purpose of the result: without the queue there is no
    // summary, so its failure goes to the caller, while a failure of the legacy count only leaves
    // that count open.
    auto loading = queue->loadUnresolved(companyId);
    const auto unresolved = co_await std::move(loading);
    std::optional<int> legacyCount;
    std::exception_ptr failure;
    try {
        if (legacy) {
            auto counting = legacy->legacyBacklogCount();
            legacyCount = co_await std::move(counting);
        } else {
            legacyCount = 0;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Log::e(QStringLiteral("OutboundSyncGateway.exitSummary: the legacy side could not be surveyed"), LogError(failure));
    OutboundExitSummary out;
    // This counts operations, the sets below count things. With two operations on one sale, one of
    // them failed for good, and a legacy backlog of 3, pendingCount is 2 + 3 = 5, unsentItems 1 +
    // 3 = 4 and failedItems 1.
    out.pendingCount = int(unresolved.size()) + legacyCount.value_or(0);
    std::set<std::pair<int, QString>> items;
    std::set<std::pair<int, QString>> failed;
    for (const auto& op : unresolved) {
        // The kind is part of the item, so an order and a customer that share an id count as two.
        const std::pair<int, QString> item{int(op.entityKind()), op.entityId};
        items.insert(item);
        if (op.status != OutboundOperationStatus::failedPermanent) continue;
        out.hasFailedOperations = true;
        failed.insert(item);
    }
    out.unsentItems = int(items.size()) + legacyCount.value_or(0);
    out.failedItems = int(failed.size());
    // A failed legacy count adds 0 to the sums above, just like an empty backlog; this flag tells
    // the two apart.
    out.legacyUncounted = !legacyCount;
    co_return out;
}

// One survey at a time; changes that come meanwhile fold into one more survey after it.
struct ExitWatch {
    std::function<void(const OutboundExitSummary&)> fn;
    // Cleared when the subscription is cancelled. A survey that is still waiting then runs to its
    // end without calling fn.
    bool alive = true;
    bool running = false;
    bool again = false;
};

QCoro::Task<void> surveyFor(std::shared_ptr<ExitWatch> watch, std::shared_ptr<OutboundQueueRepository> queue,
                            std::shared_ptr<LegacyIsarStore> legacy, std::function<QString()> companyId) {
    // While a survey runs, a further call only leaves a request and returns. Ten changes during
    // one survey therefore cause one more survey, not ten. The flags have no lock, so all calls
    // belong on one thread.
    if (watch->running) {
        watch->again = true;
        co_return;
    }
    watch->running = true;
    do {
        // Cleared before the queue is read: a change that arrives during the read sets it again
        // and gets its own pass. Clearing it afterwards would lose that change.
        watch->again = false;
        std::optional<OutboundExitSummary> summary;
        try {
            auto surveying = surveyExit(queue, legacy, companyId ? companyId() : QString());
            summary = co_await std::move(surveying);
        } catch (...) {
            // Caught inside the loop, so that a failed survey reports nothing and running is still
            // cleared at the end. If running stayed set, every later change would only leave a
            // request that nobody takes up.
            Log::e(kOwner + QStringLiteral("the queue could not be surveyed for the sign-out"), LogError(std::current_exception()));
        }
        // Checked after the wait, because the subscription may have ended while the survey was
        // under way.
        if (summary && watch->alive) watch->fn(*summary);
    } while (watch->again && watch->alive);
    watch->running = false;
}

}  // namespace

QCoro::Task<OutboundExitSummary> OutboundSyncGateway::exitSummary() {
    auto surveying = surveyExit(queue_, legacy_, settings_.companyId ? settings_.companyId() : QString());
    const OutboundExitSummary out = co_await std::move(surveying);
    co_return out;
}

Subscription OutboundSyncGateway::watchExitSummary(std::function<void(const OutboundExitSummary&)> fn) {
    auto watch = std::make_shared<ExitWatch>();
    watch->fn = std::move(fn);
    // The lambda holds the collaborators themselves and not the gateway, so a survey can finish
    // after the gateway is gone. The returned task is dropped: a QCoro task starts at once and
    // runs on without its handle.
    auto survey = [watch, queue = queue_, legacy = legacy_, companyId = settings_.companyId] { surveyFor(watch, queue, legacy, companyId); };
    // The reader publishes a snapshot (its current one first) after every change of the queue.
    auto changes = std::make_shared<Subscription>(reader_->snapshots([survey](const OutboundStatusSnapshot&) { survey(); }));
    return Subscription([watch, changes] {
        // Cancelling the reader's subscription only stops new surveys; the flag silences one that
        // is already waiting.
        watch->alive = false;
        changes->cancel();
    });
}

Subscription OutboundSyncGateway::watchSending(std::function<void(bool)> fn) {
    // With 4 unsent items of which 1 failed for good this answers true, with 2 of 2 failed it
    // answers false. The legacy backlog counts as unsent. The callback runs after each successful
    // survey, even if the answer is the same as before.
    return watchExitSummary([fn](const OutboundExitSummary& s) { fn(s.unsentItems > s.failedItems); });
}

void OutboundSyncGateway::sendNow(QString reason) { engine_->wake(std::move(reason)); }

bool OutboundSyncGateway::isOwnShift(const std::optional<QString>& historyId) const {
    // Without this check a missing id would equal a missing current or previous shift, and work
    // without a shift would pass as the till's own.
    if (!nonEmpty(historyId)) return false;
    const auto current = settings_.historyId ? settings_.historyId() : std::nullopt;
    const auto previous = settings_.previousHistoryId ? settings_.previousHistoryId() : std::nullopt;
    return historyId == current || historyId == previous;
}

bool OutboundSyncGateway::isActiveShop(const std::optional<QString>& shopId) const {
    const auto current = settings_.currentShopId ? settings_.currentShopId() : std::nullopt;
    // An unknown shop on either side passes; only two known and different shops are told apart.
    // Shop A against no current shop is accepted, A against B is not.
    return !nonEmpty(shopId) || !nonEmpty(current) || shopId == current;
}

QCoro::Task<std::optional<ClosedHistoryData>> OutboundSyncGateway::findClosedShift(bool strandedOnly) {
    std::optional<ClosedHistoryData> found;
    std::exception_ptr failure;
    try {
        const auto current = settings_.historyId ? settings_.historyId() : std::nullopt;
        auto loading = queue_->loadUnresolved(settings_.companyId ? settings_.companyId() : QString());
        const auto unresolved = co_await std::move(loading);
        for (const auto& op : unresolved) {
            // Only the creation of an order that failed for good with this very code counts.
            // Edits, deletes and creations that are still waiting are passed over.
            if (op.kind != OutboundOperationKind::orderCreate || op.status != OutboundOperationStatus::failedPermanent ||
                op.lastErrorCode != QStringLiteral("20048"))
                continue;
            auto asking = orders_->shiftOf(op);
            const auto shift = co_await std::move(asking);
            // The shift comes from the order's repository, not from the operation. A sale without
            // a shift id could not name the shift to report, so the search goes on.
            if (!shift || !nonEmpty(shift->cashboxHistoryId)) continue;
            const auto shop = settings_.currentShopId ? settings_.currentShopId() : std::nullopt;
            if (nonEmpty(shift->shopId) && nonEmpty(shop) && shift->shopId != shop) continue;
            // The stranded search leaves only the previous shift. With current shift H2 and
            // previous H1, a sale on H1 is reported, while one on H2 or an older H0 is skipped.
            // Without strandedOnly all three would qualify.
            if (strandedOnly && (shift->cashboxHistoryId == current || !isOwnShift(shift->cashboxHistoryId))) continue;
            Log::i(kOwner + QStringLiteral("sales are parked on the closed shift ") + *shift->cashboxHistoryId + QStringLiteral(" [order=") + op.entityId +
                   QStringLiteral(", currentShift=") + current.value_or(QString()) + QLatin1Char(']'));
            found = ClosedHistoryData{shift->shopId, shift->cashboxId, *shift->cashboxHistoryId};
            // The first match in the order of loadUnresolved is the answer, even if sales are
            // parked on several shifts.
            break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The caller gets the same empty answer for a failure as for no parked sales; only the log
    // tells them apart.
    if (failure) {
        Log::e(kOwner + QStringLiteral("looking for sales parked on a closed shift failed"), LogError(failure));
        found.reset();
    }
    co_return found;
}

QCoro::Task<std::optional<ClosedHistoryData>> OutboundSyncGateway::refusedClosedShift() { return findClosedShift(false); }
QCoro::Task<std::optional<ClosedHistoryData>> OutboundSyncGateway::strandedClosedShift() { return findClosedShift(true); }

Subscription OutboundSyncGateway::closedShifts(std::function<void(const ClosedHistoryData&)> fn) {
    // The callback uses this gateway, so the subscription has to be cancelled before the gateway
    // is destroyed. Other notices, and shifts that are neither the current nor the previous one,
    // are dropped.
    return engine_->notices([this, fn](const OutboundEngineNotice& notice) {
        const auto* closed = std::get_if<OutboundHistoryClosedNotice>(&notice);
        if (!closed || !isOwnShift(closed->shift.cashboxHistoryId) || !isActiveShop(closed->shift.shopId)) return;
        fn(ClosedHistoryData{closed->shift.shopId, closed->shift.cashboxId, closed->shift.cashboxHistoryId.value_or(QString())});
    });
}

QCoro::Task<void> OutboundSyncGateway::changeHistoryIds(QString cashboxId, QString newCashboxHistoryId, std::optional<QString> oldCashboxHistoryId) {
    std::exception_ptr failure;
    try {
        auto moving = orders_->changeHistoryIds(cashboxId, newCashboxHistoryId, oldCashboxHistoryId);
        const auto moved = co_await std::move(moving);
        Log::i(kOwner + QStringLiteral("moved ") + QString::number(moved.size()) + QStringLiteral(" order(s) from shift ") +
               oldCashboxHistoryId.value_or(QString()) + QStringLiteral(" onto ") + newCashboxHistoryId + QStringLiteral(" [cashboxId=") + cashboxId +
               QLatin1Char(']'));
        // The retries come after the move, so that each creation is tried again with the new shift
        // on its order. Orders whose creation is already resolved need none. An exception ends the
        // loop and is only logged, so the caller sees the task finish either way.
        for (const auto& orderId : moved) {
            auto looking = queue_->byDeduplicationKey(orderKey("create", orderId));
            const auto op = co_await std::move(looking);
            if (!op || !op->isUnresolved()) continue;
            auto retrying = engine_->retry(op->operationId);
            co_await std::move(retrying);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Log::e(kOwner + QStringLiteral("moving orders onto the new shift failed"), LogError(failure));
}

Subscription OutboundSyncGateway::statusOf(QString customerId, std::function<void(OutboundEntityStatus)> fn) {
    if (customerId.isEmpty()) return {};
    // Shared state, because the callback is called many times and may be copied. It starts empty,
    // so the first snapshot is always reported; after that only a status that differs from the
    // last one is.
    auto last = std::make_shared<std::optional<OutboundEntityStatus>>();
    return reader_->snapshots([customerId, fn, last](const OutboundStatusSnapshot& s) {
        const auto status = s.of(customerId, OutboundEntityKind::customer);
        if (*last == status) return;
        *last = status;
        fn(status);
    });
}

QCoro::Task<std::optional<CustomerConflictOffer>> OutboundSyncGateway::customerConflictOf(QString customerId) {
    std::optional<CustomerConflictOffer> offer;
    if (customerId.isEmpty()) co_return offer;
    std::exception_ptr failure;
    try {
        auto looking = queue_->byDeduplicationKey(OutboundDeduplicationKeys::customerCreate(customerId));
        const auto op = co_await std::move(looking);
        // An offer is asked for only when the customer's creation failed for good; in any other
        // state there is nothing to decide and the answer stays empty.
        if (op && op->status == OutboundOperationStatus::failedPermanent) {
            auto asking = customers_->conflictOffer(*op);
            offer = co_await std::move(asking);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(kOwner + QStringLiteral("reading the customer conflict of ") + customerId + QStringLiteral(" failed"), LogError(failure));
        offer.reset();
    }
    co_return offer;
}

QCoro::Task<void> OutboundSyncGateway::resolveCustomerConflict(QString customerId, CustomerConflictResolution resolution) {
    // The offer is read again instead of being taken from the caller, so a choice made on an
    // outdated screen does nothing once the conflict is gone. A failed read ends the same way, but
    // a failure of the engine below reaches the caller.
    auto reading = customerConflictOf(customerId);
    const auto offer = co_await std::move(reading);
    if (!offer) {
        Log::i(kOwner + QStringLiteral("nothing to resolve for customer ") + customerId);
        co_return;
    }
    auto resolving = engine_->resolveCustomerConflict(offer->operationId, resolution);
    co_await std::move(resolving);
}

QCoro::Task<QList<ProductConflictOffer>> OutboundSyncGateway::getProductConflicts(QString orderId) {
    QList<ProductConflictOffer> offers;
    if (orderId.isEmpty()) co_return offers;
    std::exception_ptr failure;
    try {
        // The walk starts from up to three operations of the order and follows their dependencies,
        // since the conflict may sit several operations away from the order itself.
        QList<OutboundOperation> stack;
        for (const char* verb : {"create", "edit", "delete"}) {
            auto looking = queue_->byDeduplicationKey(orderKey(verb, orderId));
            const auto op = co_await std::move(looking);
            if (op) stack.push_back(*op);
        }
        QSet<QString> visited;
        QSet<QString> offered;
        while (!stack.isEmpty()) {
            const OutboundOperation op = stack.takeLast();
            // Resolved operations end their branch. The visited set keeps two operations that
            // depend on each other from looping forever and a shared dependency from being read
            // twice.
            if (!op.isUnresolved() || visited.contains(op.operationId)) continue;
            visited.insert(op.operationId);
            for (const auto& dep : op.dependencies) {
                if (const auto* o = dep.asOperation()) {
                    auto looking = queue_->byId(o->operationId);
                    const auto next = co_await std::move(looking);
                    if (next) stack.push_back(*next);
                } else if (const auto* e = dep.asEntity(); e && e->entityType == OutboundEntityType::product && !offered.contains(e->entityId)) {
                    auto looking = queue_->byDeduplicationKey(OutboundDeduplicationKeys::productCreate(e->entityId));
                    const auto create = co_await std::move(looking);
                    // A product counts only if its own creation is in conflict. Its id enters
                    // offered only once there is an offer, so a product named by two operations is
                    // listed once.
                    if (!create || !create->isProductConflict()) continue;
                    auto asking = products_->getConflictOffer(*create);
                    const auto offer = co_await std::move(asking);
                    if (!offer) continue;
                    offered.insert(e->entityId);
                    offers.push_back(*offer);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(kOwner + QStringLiteral("reading the product conflicts of order ") + orderId + QStringLiteral(" failed"), LogError(failure));
        // A walk that broke off half-way gives no offers at all, so a partial list is not taken
        // for the whole. retryProductConflicts then retries nothing and returns 0.
        offers.clear();
    }
    co_return offers;
}

QCoro::Task<int> OutboundSyncGateway::retryProductConflicts(QString orderId) {
    auto reading = getProductConflicts(orderId);
    const auto offers = co_await std::move(reading);
    if (offers.isEmpty()) {
        Log::i(kOwner + QStringLiteral("no product conflict to retry for order ") + orderId);
        co_return 0;
    }
    for (const auto& offer : offers) {
        auto resolving = engine_->resolveProductConflict(offer.operationId, ProductConflictResolution::retryUnchanged);
        co_await std::move(resolving);
    }
    co_return int(offers.size());
}

Subscription OutboundSyncGateway::watchStatuses(QList<OutboundEntityRef> refs, std::function<void(const QList<OutboundEntityStatus>&)> fn) {
    // Refs without an id are dropped, so the answered list follows the kept ones: for A, an empty
    // id and B it has two statuses, with B second. If none is left, the subscription is an empty
    // one.
    QList<OutboundEntityRef> kept;
    for (const auto& r : refs)
        if (!r.id.isEmpty()) kept.push_back(r);
    if (kept.isEmpty()) return {};
    auto last = std::make_shared<std::optional<QList<OutboundEntityStatus>>>();
    return reader_->snapshots([kept, fn, last](const OutboundStatusSnapshot& s) {
        QList<OutboundEntityStatus> statuses;
        for (const auto& r : kept) statuses.push_back(s.of(r.id, r.kind));
        // The lists are compared as a whole: one changed status sends the full list again, and a
        // snapshot that touches none of these refs sends nothing.
        if (*last == statuses) return;
        *last = statuses;
        fn(statuses);
    });
}

QCoro::Task<QSet<OutboundOperationKind>> OutboundSyncGateway::retryOrder(QString orderId) {
    QSet<OutboundOperationKind> retried;
    for (const char* verb : {"create", "edit", "delete"}) {
        auto looking = queue_->byDeduplicationKey(orderKey(verb, orderId));
        const auto op = co_await std::move(looking);
        // A verb that was never queued or is already resolved is skipped. If the creation is done
        // and an edit is unresolved, only the edit is retried and the answer holds just its kind.
        if (!op || !op->isUnresolved()) continue;
        auto retrying = engine_->retry(op->operationId);
        co_await std::move(retrying);
        retried.insert(op->kind);
    }
    if (retried.isEmpty()) Log::i(kOwner + QStringLiteral("nothing to retry for order ") + orderId);
    co_return retried;
}

}  // namespace tovix
