#include "features/sync_engine/inbound_sync/data/resource_runners.h"

#include "core/async/async.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/utils/functions/free_memory.h"

#include "features/sync_engine/inbound_sync/data/inbound_cache_data_source.h"
#include "features/sync_engine/inbound_sync/data/inbound_sync_coordinator.h"

#include <QTimeZone>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace tovix::sync {

namespace {

const QDateTime& beginningOfTime() {
    static const QDateTime t = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return t;
}

std::optional<QDateTime> laterOf(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    if (!a) return b;
    if (!b) return a;
    return *b > *a ? b->toUTC() : a->toUTC();
}

SyncResource companionOf(SyncResource bootstrap) {
    switch (bootstrap) {
    case SyncResource::productsBootstrap: return SyncResource::productsDelta;
    case SyncResource::ordersBootstrap: return SyncResource::ordersDelta;
    default: return SyncResource::customersDelta;
    }
}

// The requests of a products run in their order, the first numbered 1, each a page of the
// server's (page `n` of `limit` rows holds those from (n - 1) * limit on), together the first
// 200 pages of `size`. A first load asks for its first four pages' rows in smaller requests: a
// sixteenth of a page at first, each size twice at least before the next twice as large, and
// none over half a page, so that the database writes the first rows while the next are still
// being decoded, each request decoded in about the time the rows before it take to write,
// rather than the database waiting for whole pages.
class PageRequests {
public:
    struct Request {
        int page = 1, limit = 1;
        qint64 offset = 0;
    };
    PageRequests(int size, bool ramp) : size_(size) {
        int steps = 0;
        while (ramp && steps < 4 && size % (2 << steps) == 0) ++steps;
        if (steps == 0) return;
        int limit = size >> steps;
        for (qint64 offset = 0; offset < rowsOf(kRampPages); offset += limit) {
            if (2 * limit <= size / 2 && offset % (2 * limit) == 0 && offset >= 4 * limit) limit *= 2;
            ramp_.push_back({int(offset / limit) + 1, limit, offset});
        }
    }
    int count() const { return ramp_.empty() ? 200 : int(ramp_.size()) + 200 - kRampPages; }
    Request at(int i) const {
        if (i <= int(ramp_.size())) return ramp_[std::size_t(i - 1)];
        const int page = i - int(ramp_.size()) + (ramp_.empty() ? 0 : kRampPages);
        return {page, size_, qint64(page - 1) * size_};
    }
    // The rows of the first `pages` pages of `size`.
    qint64 rowsOf(int pages) const { return qint64(pages) * size_; }

private:
    static constexpr int kRampPages = 4;
    int size_;
    std::vector<Request> ramp_;
};

// `run` after `before`, and `after` once `run` has ended, whichever way it ends.
QCoro::Task<ResourceRunOutcome> bracketed(std::function<QCoro::Task<void>()> before, std::function<QCoro::Task<ResourceRunOutcome>()> run,
                                          std::function<QCoro::Task<void>()> after) {
    auto starting = before();
    co_await std::move(starting);
    std::optional<ResourceRunOutcome> out;
    std::exception_ptr failure;
    try {
        auto running = run();
        out = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // The load's chunks and pages are gone: their memory goes back before the indexes' build
    // takes its own, and that build's after it.
    co_await async::runInPool([] { giveBackFreeMemory(); });
    auto ending = after();
    co_await std::move(ending);
    co_await async::runInPool([] { giveBackFreeMemory(); });
    if (failure) std::rethrow_exception(failure);
    co_return *out;
}

}  // namespace

QCoro::Task<ResourceRunOutcome> SnapshotResourceRunner::execute(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor, QDateTime passStart) {
    c.cancellationToken.throwIfCancelled();
    const SnapshotPersistResult result = co_await coordinator_->replaceSnapshot(d.resource, c.cancellationToken, c.limits);
    c.cancellationToken.throwIfCancelled();
    ResourceRunOutcome out;
    out.watermark = passStart;
    out.fetched = result.persisted;
    out.persisted = result.persisted;
    co_return out;
}

int DeltaResourceRunner::limitFor(SyncResource r, const SyncLimits& limits) {
    switch (r) {
    case SyncResource::productsDelta: return limits.products;
    case SyncResource::ordersDelta: return limits.orders;
    case SyncResource::customersDelta: return limits.customers;
    case SyncResource::clientDebts: return limits.debts;
    default: return limits.products;
    }
}

std::optional<QDateTime> DeltaResourceRunner::nextWatermarkFor(const SyncResourceDescriptor& d, const InboundSyncCursor& cursor,
                                                               const QDateTime& passStart, const std::optional<QDateTime>& latestSeen) {
    if (!d.cursorFromData) return passStart;
    if (!cursor.lastSuccessfulWatermarkUtc) return latestSeen ? latestSeen : std::optional<QDateTime>(passStart);
    return laterOf(cursor.lastSuccessfulWatermarkUtc->toUTC(), latestSeen);
}

QCoro::Task<ResourceRunOutcome> DeltaResourceRunner::execute(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor cursor, QDateTime passStart) {
    // The first load of the catalogue writes its pages without the search index and the product
    // tables' secondary indexes, and builds them once at the end, whichever way the load ends.
    const bool firstLoad = d.resource == SyncResource::productsDelta && !cursor.lastSuccessfulWatermarkUtc && local_;
    if (!firstLoad) {
        auto paging = executePages(d, c, cursor, passStart, 1);
        ResourceRunOutcome out = co_await std::move(paging);
        co_return out;
    }
    ProductDao& products = local_->productDao();
    c.onBuild(0, 0);
    auto loading = bracketed([&products] { return products.suspendIndexesForLoad(); },
                             [this, d, c, cursor, passStart] { return executePages(d, c, cursor, passStart, ProductDao::loadPagesPerTransaction()); },
                             [&products, c] { return products.restoreIndexesAfterLoad(c.onBuild); });
    ResourceRunOutcome out = co_await std::move(loading);
    co_return out;
}

QCoro::Task<ResourceRunOutcome> DeltaResourceRunner::executePages(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor cursor, QDateTime passStart,
                                                                  int pagesPerWrite) {
    if (d.keysetPagination) {
        auto keyset = executeByPosition(d, c, cursor);
        ResourceRunOutcome out = co_await std::move(keyset);
        co_return out;
    }
    const int size = limitFor(d.resource, c.limits);
    std::optional<QDateTime> since;
    if (cursor.lastSuccessfulWatermarkUtc) since = cursor.lastSuccessfulWatermarkUtc->toUTC().addSecs(-900);
    std::optional<QDateTime> latestSeen;
    ResourceRunOutcome out;
    bool complete = false;
    // A debt run stops at its row cap; its watermark then covers only the rows it read.
    bool capped = false;
    // Product pages download ahead: the next pages' transfer, decoding and mapping run while
    // this one is written (two writes' worth and one more, where the server's count says there
    // are more), so that pages are ready when the ones before them are written. Pages are still
    // written in order (up to `pagesPerWrite` of them a transaction, each merged as if written
    // alone; fewer when the next is still on its way, rather than the database waiting for it),
    // and the cursor moves after the last.
    std::deque<QCoro::Task<FetchedProductsPage>> ahead;
    QList<QList<ProductSnapshot>> unwritten;
    qint64 unwrittenAskedAtMs = 0;  // the earliest of theirs
    std::exception_ptr failure;
    const PageRequests requests(size, d.resource == SyncResource::productsDelta && pagesPerWrite > 1);
    const auto fetch = [&](int i) {
        const auto request = requests.at(i);
        return coordinator_->fetchProductsPage(c.cancellationToken, request.page, request.limit, since);
    };
    qint64 unwrittenRows = 0;
    // `page` counts the requests.
    for (int page = 1; page <= requests.count(); ++page) {
        PagePersistResult r;
        int limit = size;
        try {
            c.cancellationToken.throwIfCancelled();
            if (d.resource != SyncResource::productsDelta) {
                r = co_await coordinator_->persistDeltaPage(d.resource, c.cancellationToken, size, local_, page, since, std::nullopt, std::nullopt);
            } else {
                const auto request = requests.at(page);
                limit = request.limit;
                auto fetching = ahead.empty() ? fetch(page) : std::move(ahead.front());
                if (!ahead.empty()) ahead.pop_front();
                // A load that writes several pages a transaction asks for its first two writes'
                // rows at once rather than after the first answer told the count: the second
                // write's would otherwise start their download only once the first write has
                // begun, and the database wait for them (a catalogue of one page costs a few
                // empty answers).
                for (int next = 2; page == 1 && pagesPerWrite > 1 && requests.at(next).offset < requests.rowsOf(2 * pagesPerWrite); ++next) {
                    ahead.push_back(fetch(next));
                }
                FetchedProductsPage fetched = co_await std::move(fetching);
                r.skipped = fetched.skipped;
                r.fetched = fetched.rows.size() + fetched.skipped;
                r.latestUpdatedAt = fetched.latestUpdatedAt;
                r.serverTotal = fetched.serverTotal;
                const qint64 through = request.offset + r.fetched;
                for (int next = page + 1 + int(ahead.size());
                     r.fetched >= limit && next <= requests.count() && requests.at(next).offset <= request.offset + requests.rowsOf(2 * pagesPerWrite + 1);
                     ++next) {
                    // Without a count only the next page is asked for, as its page says there may be one.
                    if (r.serverTotal ? requests.at(next).offset >= *r.serverTotal : next > page + 1) break;
                    ahead.push_back(fetch(next));
                }
                unwrittenRows += fetched.rows.size();
                if (unwritten.isEmpty() || fetched.askedAtMs < unwrittenAskedAtMs) unwrittenAskedAtMs = fetched.askedAtMs;
                unwritten.push_back(std::move(fetched.rows));
                const bool last = r.fetched < limit || (r.serverTotal && through >= *r.serverTotal) || page == requests.count();
                if (last || unwrittenRows >= requests.rowsOf(pagesPerWrite) || ahead.empty() || !ahead.front().isReady()) {
                    unwrittenRows = 0;
                    auto writing = local_->writeProductPages(std::exchange(unwritten, {}), unwrittenAskedAtMs);
                    r.persisted = co_await std::move(writing);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) break;
        if (r.latestUpdatedAt) latestSeen = laterOf(latestSeen, r.latestUpdatedAt);
        out.fetched += r.fetched;
        out.persisted += r.persisted;
        out.removed += r.removed;
        out.skipped += r.skipped;
        if (c.onRows) c.onRows(out.fetched, std::max(out.fetched, r.serverTotal.value_or(0)));
        if (r.fetched < limit) complete = true;
        else if (r.serverTotal && out.fetched >= *r.serverTotal) complete = true;
        else if (d.resource == SyncResource::clientDebts && out.fetched >= 10000) {
            complete = true;
            capped = true;
        }
        if (complete) break;
    }
    // Pages read before a failure are written as they would have been one by one; downloads
    // still under way are let finish before the run ends, their pages not written.
    if (failure && !unwritten.isEmpty()) {
        try {
            auto writing = local_->writeProductPages(std::move(unwritten), unwrittenAskedAtMs);
            co_await std::move(writing);
        } catch (...) {
        }
    }
    for (auto& pending : ahead) {
        try {
            co_await std::move(pending);
        } catch (...) {
        }
    }
    if (failure) std::rethrow_exception(failure);
    if (!complete) throw InboundSyncPaginationCeilingException(d.resource, 200, out.fetched);
    if (capped && !cursor.lastSuccessfulWatermarkUtc && !latestSeen) {
        // Nothing tells how far the read got: keep the cursor where it was.
        out.watermark = std::nullopt;
    } else {
        out.watermark = nextWatermarkFor(d, cursor, passStart, latestSeen);
    }
    co_return out;
}

QCoro::Task<ResourceRunOutcome> DeltaResourceRunner::executeByPosition(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor cursor) {
    const int size = limitFor(d.resource, c.limits);
    const auto watermark = cursor.lastSuccessfulWatermarkUtc ? std::optional<QDateTime>(cursor.lastSuccessfulWatermarkUtc->toUTC()) : std::nullopt;
    const auto rowId = cursor.lastSuccessfulRowId;
    RowPosition position;
    if (!watermark) position = {std::nullopt, beginningOfTime()};
    else if (!rowId) position = {std::nullopt, watermark->addSecs(-900)};
    else position = {rowId, *watermark};
    ResourceRunOutcome out;
    std::optional<RowPosition> last;
    for (int page = 1; page <= 200; ++page) {
        c.cancellationToken.throwIfCancelled();
        const PagePersistResult r = co_await coordinator_->persistKeysetPage(d.resource, position, c.cancellationToken, size, local_);
        if (c.onProgress) c.onProgress();
        out.fetched += r.fetched;
        out.persisted += r.persisted;
        out.removed += r.removed;
        out.skipped += r.skipped;
        if (c.onRows) c.onRows(out.fetched, 0);
        if (!r.nextPosition) break;
        last = r.nextPosition;
        position = *r.nextPosition;
        if (r.fetched < size) break;
    }
    out.watermark = last ? std::optional<QDateTime>(last->instant) : (watermark ? watermark : std::optional<QDateTime>(beginningOfTime()));
    out.lastSuccessfulRowId = last ? last->id : rowId;
    co_return out;
}

QCoro::Task<ResourceRunOutcome> ReconcileResourceRunner::execute(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor, QDateTime passStart) {
    c.cancellationToken.throwIfCancelled();
    const ReconcilePersistResult r = co_await coordinator_->reconcileDeletedProducts(c.cancellationToken, std::max(1, c.limits.products), local_);
    c.cancellationToken.throwIfCancelled();
    if (r.failedChunks > 0) throw InboundSyncReconcileIncompleteException(d.resource, r.failedChunks, r.checked);
    ResourceRunOutcome out;
    out.watermark = passStart;
    out.fetched = r.checked;
    out.persisted = r.flagged;
    out.removed = r.flagged;
    co_return out;
}

QCoro::Task<ResourceRunOutcome> BootstrapResourceRunner::execute(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor cursor, QDateTime passStart) {
    c.cancellationToken.throwIfCancelled();
    // The first load of the catalogue writes its chunks without the search index and the product
    // tables' secondary indexes, and builds them once at the end, whichever way the load ends (as
    // the first load through the delta's pages does).
    const bool firstLoad = d.resource == SyncResource::productsBootstrap && !cursor.lastSuccessfulWatermarkUtc && local_;
    const auto loadIt = [this, d, c, passStart] { return load(d, c, passStart); };
    if (!firstLoad && (cursor.lastSuccessfulWatermarkUtc || !local_)) {
        auto loading = loadIt();
        ResourceRunOutcome out = co_await std::move(loading);
        co_return out;
    }
    ProductDao& products = local_->productDao();
    // The indexes' build after the rows is a part of the step the bar and the line show.
    c.onBuild(0, 0);
    const auto onBuild = c.onBuild;
    if (firstLoad) {
        auto loading = bracketed([&products] { return products.suspendIndexesForLoad(); }, loadIt,
                                 [&products, onBuild] { return products.restoreIndexesAfterLoad(onBuild); });
        ResourceRunOutcome out = co_await std::move(loading);
        co_return out;
    }
    // The customers' and the orders' first loads write as many rows as the catalogue's, with the
    // same connection settings, and without their tables' secondary indexes.
    std::function<QCoro::Task<void>()> suspend, restore;
    if (d.resource == SyncResource::ordersBootstrap) {
        OrderDao& orders = local_->orderDao();
        suspend = [&orders] { return orders.suspendIndexesForLoad(); };
        restore = [&orders, onBuild] { return orders.restoreIndexesAfterLoad(onBuild); };
    } else {
        CustomerDao& customers = local_->customerDao();
        suspend = [&customers] { return customers.suspendIndexesForLoad(); };
        restore = [&customers, onBuild] { return customers.restoreIndexesAfterLoad(onBuild); };
    }
    const auto before = [&products, suspend]() -> QCoro::Task<void> {
        co_await products.holdLoadSettings();
        co_await suspend();
    };
    const auto after = [&products, restore]() -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await restore();
        } catch (...) {
            failure = std::current_exception();
        }
        co_await products.releaseLoadSettings();
        if (failure) std::rethrow_exception(failure);
    };
    auto loading = bracketed(before, loadIt, after);
    ResourceRunOutcome out = co_await std::move(loading);
    co_return out;
}

QCoro::Task<ResourceRunOutcome> BootstrapResourceRunner::load(SyncResourceDescriptor d, SyncRunContext c, QDateTime passStart) {
    auto onProgress = c.onProgress;
    auto onAwaiting = c.onAwaitingServer;
    auto onLogCopy = c.onLogCopy;
    auto report = [onProgress, onAwaiting, onLogCopy](SyncBootstrapEvent e) {
        switch (e) {
        case SyncBootstrapEvent::progress:
            if (onProgress) onProgress();
            break;
        case SyncBootstrapEvent::awaitingServerStarted:
            if (onAwaiting) onAwaiting(true);
            break;
        case SyncBootstrapEvent::awaitingServerEnded:
            if (onAwaiting) onAwaiting(false);
            break;
        case SyncBootstrapEvent::logCopyStarted:
            if (onLogCopy) onLogCopy();
            break;
        }
    };
    std::optional<CacheDownloadResult> result;
    bool recover = false;
    try {
        auto downloading = cache_->download(d.resource, c.cancellationToken, report, c.onRows);
        result = co_await std::move(downloading);
    } catch (const InboundSyncCacheUnavailableException&) {
        recover = true;
    } catch (const InboundSyncCacheChunkGoneException&) {
        recover = true;
    }
    if (recover) {
        auto recovering = recoverFromMissingCache(d.resource, c, passStart);
        ResourceRunOutcome out = co_await std::move(recovering);
        co_return out;
    }
    ResourceRunOutcome out;
    out.watermark = result->snapshotAt ? *result->snapshotAt : passStart;
    out.fetched = result->fetched;
    out.persisted = result->persisted;
    out.skipped = result->skipped;
    out.seeds[companionOf(d.resource)] = *out.watermark;
    co_return out;
}

QCoro::Task<ResourceRunOutcome> BootstrapResourceRunner::recoverFromMissingCache(SyncResource bootstrap, SyncRunContext c, QDateTime passStart) {
    const SyncResource delta = companionOf(bootstrap);
    ResourceRunOutcome out;
    if (byPosition_.contains(delta)) {
        out.watermark = passStart;
        co_return out;
    }
    const int size = delta == SyncResource::ordersDelta ? c.limits.orders : c.limits.products;
    std::optional<QDateTime> windowStart, windowEnd;
    if (delta == SyncResource::ordersDelta) {
        windowStart = passStart.toUTC().addSecs(-604800);
        windowEnd = passStart.toUTC().addSecs(86400);
    }
    bool complete = false;
    for (int page = 1; page <= 20; ++page) {
        c.cancellationToken.throwIfCancelled();
        const PagePersistResult r = co_await coordinator_->persistDeltaPage(delta, c.cancellationToken, size, local_, page, std::nullopt, windowStart, windowEnd);
        if (c.onProgress) c.onProgress();
        out.fetched += r.fetched;
        out.persisted += r.persisted;
        out.skipped += r.skipped;
        if (c.onRows) c.onRows(out.fetched, std::max(out.fetched, r.serverTotal.value_or(0)));
        if (r.fetched < size || (r.serverTotal && out.fetched >= *r.serverTotal)) {
            complete = true;
            break;
        }
    }
    if (complete) {
        out.watermark = passStart;
        out.seeds[delta] = passStart;
    }
    co_return out;
}

}  // namespace tovix::sync
