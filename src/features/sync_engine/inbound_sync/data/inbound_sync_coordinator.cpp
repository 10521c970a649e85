/*
 * Brings server answers into the local SQLite store and the session's key-value storage, one page
 * or one snapshot per call. A dispatcher picks the routine for a resource; the routine asks
 * through `requestSnapshot` under the shared retry, maps the records to rows, writes them and
 * reports what was fetched, persisted and removed. Pages also report how far they reached, as a
 * latest update time or as the position to go on from. A store that answers with a failure becomes
 * an `InboundSyncWriteException`. The device id has to be stored before the order prefix can be
 * asked for, and the configuration keeps its page sizes in members that later calls reuse.
 */
#include "features/sync_engine/inbound_sync/data/inbound_sync_coordinator.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_settings_dao.h"
#include "core/async/async.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/network/http/http_client.h"
#include "core/network/http/http_types.h"
#include "features/sync_engine/domain/legacy_store_facades.h"
#include "features/sync_engine/inbound_sync/data/inbound_cache_data_source.h"
#include "features/sync_engine/inbound_sync/data/snapshot_request.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_entity_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_order_table_mapper.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_row_mappers.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"
#include "features/sync_engine/inbound_sync/domain/resource_runner.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/tables/product_settings_table_mapper.h"
#include "tovix_client/customers/customers_api_client.h"
#include "tovix_client/customers/customers_records.h"
#include "tovix_client/debts/debts_api_client.h"
#include "tovix_client/debts/debts_records.h"
#include "tovix_client/orders/orders_api_client.h"
#include "tovix_client/orders/orders_records.h"
#include "tovix_client/products/products_api_client.h"
#include "tovix_client/products/products_responses.h"
#include "tovix_client/system/system_api_client.h"
#include "tovix_client/system/system_records.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <nlohmann/json.hpp>

namespace tovix::sync {

namespace {

// The later of two instants, where a missing one never wins. A page folds its rows through this
// starting from nothing, so the result stays empty when no row carries a readable time.
std::optional<QDateTime> latestOf(std::optional<QDateTime> a, const std::optional<QDateTime>& b) {
    if (!b) return a;
    if (!a || *b > *a) return b->toUTC();
    return a;
}

}  // namespace

namespace SyncTimestampParser {

// Reads a server time in any of its spellings and answers it in UTC. "03:04:05+0500" after a date
// and a space becomes "T03:04:05+05:00", which is 22:04:05 UTC on the day before. Null, blank and
// unreadable text all answer nothing, so the caller decides whether a missing time is an error.
std::optional<QDateTime> parseUtc(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    // A plain date is not mistaken for an offset: its last dash is followed by two digits only,
    // while the pattern wants four after the sign, with or without a colon.
    static const QRegularExpression zone(QStringLiteral("(?:[Zz]|[+-]\\d{2}:?\\d{2})$"));
    QString t = text->trimmed();
    const bool hasZone = zone.match(t).hasMatch();
    // A date fills the first ten characters, so index 10 is the separator between date and time.
    if (t.size() > 10 && t[10] == QLatin1Char(' ')) t[10] = QLatin1Char('T');
    QString normalised = t;
    // "+0500" as "+05:00", which the ISO reader takes.
    static const QRegularExpression compact(QStringLiteral("([+-]\\d{2})(\\d{2})$"));
    if (hasZone) normalised.replace(compact, QStringLiteral("\\1:\\2"));
    if (normalised.endsWith(QLatin1Char('z'))) normalised[normalised.size() - 1] = QLatin1Char('Z');
    QDateTime parsed = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(normalised, Qt::ISODate);
    if (!parsed.isValid()) return std::nullopt;
    // Text without a zone is UTC by convention here. Qt reads such text as local time, so
    // `toUTC()` would shift it by the machine's own offset; the date and time fields are taken as
    // they stand instead.
    if (!hasZone) return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
    return parsed.toUTC();
}

}  // namespace SyncTimestampParser

// The cursor has whole seconds: 10:00:00.900 is sent as 10:00:00, so it never lies after the
// instant it stands for. `RowPosition::isAfter` compares at this same precision; change the two
// together.
std::optional<QString> formatCursor(const std::optional<QDateTime>& t) {
    if (!t) return std::nullopt;
    return t->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Takes the calendar day in the zone `t` already has, unlike `formatCursor`. For 01:30 at +05:00
// this keeps the local day, where a change to UTC would give the day before. Month and day are
// padded to two digits.
std::optional<QString> formatWindowDate(const std::optional<QDateTime>& t) {
    if (!t) return std::nullopt;
    const QDate d = t->date();
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

namespace {
// Drops the milliseconds, which the cursor sent to the server does not carry either.
QDateTime wholeSecondOf(const QDateTime& t) {
    const QDateTime u = t.toUTC();
    return QDateTime::fromSecsSinceEpoch(u.toSecsSinceEpoch(), Qt::UTC);
}
}  // namespace

bool RowPosition::isAfter(const RowPosition& other) const {
    const auto a = wholeSecondOf(instant), b = wholeSecondOf(other.instant);
    if (a > b) return true;
    if (a < b) return false;
    // A position without an id stands before every row of its second, so a walk that starts from a
    // time alone accepts a first page that ends in that same second.
    if (!other.id) return true;
    return id && *id > *other.id;
}

QString RowPosition::toString() const {
    return QStringLiteral("(id: %1, at: %2)").arg(id.value_or(QStringLiteral("none")), SyncMetadataRepository::watermarkText(instant));
}

// ---- local writers ----

QCoro::Task<qint64> InboundSyncLocalDataSource::upsertProducts(QList<SyncProductEntity> records) {
    QList<ProductSnapshot> rows;
    rows.reserve(records.size());
    for (const auto& r : records) rows.push_back(SyncProductTableMapper::toSqliteSnapshot(r));
    auto writing = writeProductRows(std::move(rows));
    co_return co_await std::move(writing);
}

// A single page takes the path of many, so both share the check for empty input and the way a
// failure is reported.
QCoro::Task<qint64> InboundSyncLocalDataSource::writeProductRows(QList<ProductSnapshot> rows, qint64 askedAtMs) {
    auto writing = writeProductPages({std::move(rows)}, askedAtMs);
    co_return co_await std::move(writing);
}

// Answers the number of rows handed in, not the number that changed in the store. It is counted
// before `pages` is moved away. With no rows the store is not called at all, and so `onLogCopy` is
// not passed on either.
QCoro::Task<qint64> InboundSyncLocalDataSource::writeProductPages(QList<QList<ProductSnapshot>> pages, qint64 askedAtMs, std::function<void()> onLogCopy) {
    qint64 count = 0;
    for (const auto& page : pages) count += page.size();
    if (count == 0) co_return 0;
    const bool ok = co_await products_->addBulkPages(std::move(pages), askedAtMs, std::move(onLogCopy));
    // The exception names the delta resource for any caller of this writer, whichever load the
    // rows came from. The order and customer writers below do the same.
    if (!ok) throw InboundSyncWriteException(SyncResource::productsDelta);
    co_return count;
}

QCoro::Task<qint64> InboundSyncLocalDataSource::upsertOrders(QList<SyncOrderEntity> records) {
    if (records.isEmpty()) co_return 0;
    QList<OrderSnapshot> rows;
    rows.reserve(records.size());
    for (const auto& r : records) rows.push_back(SyncOrderTableMapper::toSqliteSnapshot(r));
    auto writing = writeOrderRows(std::move(rows));
    co_return co_await std::move(writing);
}

QCoro::Task<qint64> InboundSyncLocalDataSource::writeOrderRows(QList<OrderSnapshot> rows) {
    if (rows.isEmpty()) co_return 0;
    // Read before the move; the list's size afterwards says nothing about what was written.
    const qint64 count = rows.size();
    const bool ok = co_await orders_->addBulk(std::move(rows));
    if (!ok) throw InboundSyncWriteException(SyncResource::ordersDelta);
    co_return count;
}

// Only `snapshots` decides the count and whether anything is written: pages whose `snapshots` are
// all empty never reach the store.
QCoro::Task<qint64> InboundSyncLocalDataSource::writeSplitOrders(QList<SplitOrders> pages, std::function<void()> onLogCopy) {
    qint64 count = 0;
    for (const auto& page : pages) count += page.snapshots.size();
    if (count == 0) co_return 0;
    const bool ok = co_await orders_->addSplit(std::move(pages), std::move(onLogCopy));
    if (!ok) throw InboundSyncWriteException(SyncResource::ordersDelta);
    co_return count;
}

QCoro::Task<qint64> InboundSyncLocalDataSource::upsertCustomers(QList<api::customers::CustomerDto> records) {
    if (records.isEmpty()) co_return 0;
    QList<CustomerSnapshot> rows;
    rows.reserve(records.size());
    for (const auto& r : records) rows.push_back(SyncCustomerTableMapper::toSqliteSnapshot(r));
    auto writing = writeCustomerRows(std::move(rows));
    co_return co_await std::move(writing);
}

QCoro::Task<qint64> InboundSyncLocalDataSource::writeCustomerRows(QList<CustomerSnapshot> rows) {
    if (rows.isEmpty()) co_return 0;
    const qint64 count = rows.size();
    const bool ok = co_await customers_->addBulk(std::move(rows));
    if (!ok) throw InboundSyncWriteException(SyncResource::customersDelta);
    co_return count;
}

QCoro::Task<qint64> InboundSyncLocalDataSource::writeCustomerPages(QList<CustomerLoadPage> pages, std::function<void()> onLogCopy) {
    qint64 count = 0;
    // The count is the number the page carries in `given`, not the size of a list as in the other
    // writers, so whoever builds a page has to fill it in.
    for (const auto& page : pages) count += page.given;
    if (count == 0) co_return 0;
    const bool ok = co_await customers_->addLoadPages(std::move(pages), std::move(onLogCopy));
    if (!ok) throw InboundSyncWriteException(SyncResource::customersDelta);
    co_return count;
}

// Live rows and deletions go to the store in one call, so there is one outcome for the page. An
// empty optional means the write failed; an empty set means it succeeded and removed nothing. The
// two must not be merged.
QCoro::Task<QSet<QString>> InboundSyncLocalDataSource::applyCustomerChanges(QList<api::customers::CustomerDto> live, QStringList tombstones) {
    QList<CustomerSnapshot> rows;
    rows.reserve(live.size());
    for (const auto& r : live) rows.push_back(SyncCustomerTableMapper::toSqliteSnapshot(r));
    auto removed = co_await customers_->applyDeltaPage(std::move(rows), std::move(tombstones));
    if (!removed) throw InboundSyncWriteException(SyncResource::customersDelta);
    QSet<QString> out = *removed;
    co_return out;
}

QCoro::Task<QStringList> InboundSyncLocalDataSource::readReconcilableProductIds() { return products_->getReconcilableIds(); }

// ---- pages ----

QString InboundSyncPersistenceCoordinator::requireCompanyId() const {
    // The failure is filed under the company resource, whichever resource was being synced when
    // the id was found missing.
    const QString id = deps_.context->companyId();
    if (id.isEmpty()) throw InboundSyncPreconditionException(SyncResource::company, QStringLiteral("companyId is empty"));
    return id;
}

QCoro::Task<PagePersistResult> InboundSyncPersistenceCoordinator::persistDeltaPage(SyncResource resource, SyncCancellationToken token, int pageSize,
                                                                                   std::shared_ptr<InboundSyncLocalDataSource> local, int page,
                                                                                   std::optional<QDateTime> since,
                                                                                   std::optional<QDateTime> windowStart,
                                                                                   std::optional<QDateTime> windowEnd) {
    // The window dates reach orders only, and debts do not use `local`, since they are written
    // through their own DAO. This is no coroutine: an unsuitable resource throws from the call
    // itself, before there is a task to await.
    switch (resource) {
    case SyncResource::productsDelta: return persistProductsPage(token, local, page, pageSize, since);
    case SyncResource::ordersDelta: return persistOrdersPage(token, local, page, pageSize, since, windowStart, windowEnd);
    case SyncResource::clientDebts: return persistDebtsPage(token, page, pageSize, since);
    default: break;
    }
    throw std::invalid_argument("resource: is not a delta paged by number");
}

QCoro::Task<PagePersistResult> InboundSyncPersistenceCoordinator::persistKeysetPage(SyncResource resource, RowPosition position,
                                                                                    SyncCancellationToken token, int pageSize,
                                                                                    std::shared_ptr<InboundSyncLocalDataSource> local) {
    // Customers go by position because many can share one update second; a time alone could not
    // tell where inside that second the last page ended.
    if (resource != SyncResource::customersDelta) throw std::invalid_argument("resource: is not a delta paged by position");
    return persistCustomerChanges(token, local, position, pageSize);
}

QCoro::Task<PagePersistResult> InboundSyncPersistenceCoordinator::persistProductsPage(SyncCancellationToken token,
                                                                                      std::shared_ptr<InboundSyncLocalDataSource> local, int page,
                                                                                      int size, std::optional<QDateTime> since) {
    auto fetching = fetchProductsPage(token, page, size, since);
    FetchedProductsPage fetched = co_await std::move(fetching);
    PagePersistResult out;
    // The size has to be read here, as the rows are moved into the write further down.
    out.fetched = fetched.rows.size();
    out.latestUpdatedAt = fetched.latestUpdatedAt;
    out.serverTotal = fetched.serverTotal;
    out.persisted = co_await local->writeProductRows(std::move(fetched.rows), fetched.askedAtMs);
    co_return out;
}

// Fetches and maps without touching the store, which lets a caller have the next page in hand
// before this one is written. The asking time travels with the rows because the write needs it
// later.
QCoro::Task<FetchedProductsPage> InboundSyncPersistenceCoordinator::fetchProductsPage(SyncCancellationToken token, int page, int size,
                                                                                      std::optional<QDateTime> since) {
    auto api = deps_.products;
    const auto cursor = formatCursor(since);
    // The request holds its own copies of the page, the cursor and the shared client, because a
    // retry calls it again after the coroutine has been suspended. The other requests here are
    // built the same way.
    std::function<QCoro::Task<api::products::ProductsResponse>()> request = [api, page, size, cursor] {
        return api->getProducts(page, size, cursor, true);
    };
    // The server counts in its answer every order of this till acknowledged before this.
    const qint64 askedAtMs = QDateTime::currentMSecsSinceEpoch();
    auto answer = co_await requestSnapshot(request, token, deps_.retry);
    // Records to rows on a pool thread: a page is thousands of products, and the next page is
    // mapped while this one is written.
    auto mapping = async::runInPool([list = answer.products.value_or(QList<api::products::ProductDto>{})] {
        FetchedProductsPage out;
        out.rows.reserve(list.size());
        for (const auto& p : list) {
            const SyncProductEntity entity = SyncProductEntityMapper::toEntity(p);
            // A product with an unreadable update time is still written; it just does not move the
            // page's latest time.
            out.latestUpdatedAt = latestOf(out.latestUpdatedAt, SyncTimestampParser::parseUtc(entity.updatedAt));
            out.rows.push_back(SyncProductTableMapper::toSqliteSnapshot(entity));
        }
        return out;
    });
    // `QList` shares its data, so the answer and the pool's copy hold the same records. Resetting
    // here keeps the answer from holding thousands of products until the whole function ends.
    answer.products.reset();
    FetchedProductsPage out = co_await std::move(mapping);
    out.serverTotal = answer.count;
    out.skipped = answer.skipped.size();
    out.askedAtMs = askedAtMs;
    co_return out;
}

QCoro::Task<PagePersistResult> InboundSyncPersistenceCoordinator::persistOrdersPage(SyncCancellationToken token,
                                                                                    std::shared_ptr<InboundSyncLocalDataSource> local, int page,
                                                                                    int size, std::optional<QDateTime> since,
                                                                                    std::optional<QDateTime> windowStart,
                                                                                    std::optional<QDateTime> windowEnd) {
    // Checked first, so that without a company no request is sent.
    const QString companyId = requireCompanyId();
    auto api = deps_.orders;
    const auto start = formatWindowDate(windowStart), end = formatWindowDate(windowEnd), last = formatCursor(since);
    std::function<QCoro::Task<api::orders::OrderSearchResponse>()> request = [api, companyId, page, size, start, end, last] {
        return api->searchOrders(companyId, page, size, start, end, last, QStringLiteral("true"));
    };
    auto answer = co_await requestSnapshot(request, token, deps_.retry);
    // Records to rows on a pool thread, where the page's records are let go of too.
    auto mapping = async::runInPool([groups = std::move(answer.ordersSortedByDateList)]() mutable {
        std::pair<QList<SyncOrderEntity>, std::optional<QDateTime>> mapped;
        auto& [records, latest] = mapped;
        for (const auto& group : groups.value_or(QList<api::orders::OrdersSortedByDateListDto>{})) {
            if (!group.orders) continue;
            for (const auto& order : *group.orders) {
                records.push_back(SyncOrderEntityMapper::toEntity(order));
                latest = latestOf(latest, records.back().updatedAt);
            }
        }
        groups.reset();
        return mapped;
    });
    auto mapped = co_await std::move(mapping);
    PagePersistResult out;
    out.latestUpdatedAt = mapped.second;
    out.skipped = answer.skipped.size();
    // Unreadable records count as fetched: 98 orders mapped and 2 skipped make 100, the number the
    // server really sent. The size is taken before the list is moved into the write.
    out.fetched = mapped.first.size() + out.skipped;
    out.persisted = co_await local->upsertOrders(std::move(mapped.first));
    out.serverTotal = answer.count;
    co_return out;
}

// Splits the page into live debts and deletions, applies both to SQLite in one call, then has the
// legacy store forget the deleted ones.
QCoro::Task<PagePersistResult> InboundSyncPersistenceCoordinator::persistDebtsPage(SyncCancellationToken token, int page, int size,
                                                                                   std::optional<QDateTime> since) {
    auto api = deps_.debts;
    const auto last = formatCursor(since);
    std::function<QCoro::Task<api::debts::ClientDebtsResponse>()> request = [api, page, size, last] { return api->getDebts(size, page, last, true); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    const QString companyId = deps_.context->companyId();
    QList<ClientDebtSnapshot> live;
    QStringList removed;
    PagePersistResult out;
    for (const auto& d : answer.data) {
        out.latestUpdatedAt = latestOf(out.latestUpdatedAt, SyncTimestampParser::parseUtc(d.updatedAt));
        // An empty deletion time means the debt is still live; any other text marks it as deleted.
        if (d.deletedAt && !d.deletedAt->isEmpty()) {
            removed.push_back(d.id.value_or(QString()));
        } else {
            live.push_back(ClientDebtItemDtoTableMapper::toSqliteSnapshot(d, companyId));
        }
    }
    // A page without readable debts touches neither store, yet its skipped records are still
    // reported below.
    if (!answer.data.isEmpty()) {
        const bool ok = co_await deps_.debtDao->applyDeltaPage(live, removed);
        if (!ok) throw InboundSyncWriteException(SyncResource::clientDebts);
        if (deps_.legacy) {
            auto forgetting = deps_.legacy->forgetLegacyClientDebts(removed);
            const bool forgotten = co_await std::move(forgetting);
            // By now the SQLite change has succeeded. Throwing keeps the page from being reported
            // as done while the legacy store may still hold the deleted debts.
            if (!forgotten) throw InboundSyncWriteException(SyncResource::clientDebts);
        }
    }
    out.skipped = answer.skipped.size();
    // With 100 readable debts, 7 of them deleted, and 2 skipped, this reports 102 fetched, 93
    // persisted and 7 removed. Here `removed` is the number of deletions the server named, not the
    // number of rows found in the store.
    out.fetched = answer.data.size() + out.skipped;
    out.persisted = live.size();
    out.removed = removed.size();
    out.serverTotal = answer.count;
    co_return out;
}

// Asks for the customers changed after a position and answers the position of the page's last
// record as the place to go on from. Both checks of that position come before any write, so a page
// that fails them leaves the store as it was.
QCoro::Task<PagePersistResult> InboundSyncPersistenceCoordinator::persistCustomerChanges(SyncCancellationToken token,
                                                                                         std::shared_ptr<InboundSyncLocalDataSource> local,
                                                                                         RowPosition position, int size) {
    auto api = deps_.customers;
    // The cursor drops fractions of a second, so the id sent beside it is what marks the place
    // inside that second.
    const auto last = formatCursor(position.instant);
    const auto lastId = position.id;
    std::function<QCoro::Task<api::customers::CustomersResponse>()> request = [api, size, last, lastId] {
        return api->getCustomerChanges(size, last, lastId, true);
    };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    const auto& records = answer.customers;
    if (records.isEmpty()) {
        // A page whose every record was unreadable gives no position to go on from.
        PagePersistResult none;
        none.skipped = answer.skipped.size();
        none.fetched = none.skipped;
        co_return none;
    }
    // The last record stands for the whole page. This relies on the server sending the rows
    // ordered by time and then id; nothing here sorts them.
    const auto& tail = records.back();
    const auto at = SyncTimestampParser::parseUtc(tail.lastUpdateDate);
    // Time and id are both needed to go on. With either missing, the next request could repeat
    // customers or pass over some.
    if (!tail.id || tail.id->isEmpty() || !at) {
        throw InboundSyncBadAnswerException(SyncResource::customersDelta,
                                            QStringLiteral("the last customer of the page carries no position (id: %1, last_update_date: %2)")
                                                .arg(tail.id.value_or(QStringLiteral("null")), tail.lastUpdateDate.value_or(QStringLiteral("null"))));
    }
    const RowPosition end{tail.id, *at};
    // The page has to end strictly further on, or the same request would be made again without
    // end. Asked after 10:00:05 with id "c40", a page that ends there again is refused, and one
    // that ends at "c41" in the same second is accepted.
    if (!end.isAfter(position)) {
        throw InboundSyncBadAnswerException(SyncResource::customersDelta,
                                            QStringLiteral("the page asked for after ") + position.toString() + QStringLiteral(" ends at ") + end.toString());
    }
    QList<api::customers::CustomerDto> live;
    QStringList tombstones;
    for (const auto& c : records) {
        // The mark counts as a deletion only when it reads as a number above zero, so "0" leaves
        // the customer live. Debts follow another rule, where any text that is not empty deletes.
        if (c.deletedAt && c.deletedAt->toDouble() > 0) {
            tombstones.push_back(c.id.value_or(QString()));
        } else {
            live.push_back(c);
        }
    }
    // The store answers which customers it removed, and that set, not the server's list of
    // deletions, is what the legacy store is told to forget and what `removed` counts.
    const QSet<QString> removed = co_await local->applyCustomerChanges(live, tombstones);
    if (deps_.legacy) {
        // The SQLite deletion stays committed; the page is written again on the next run.
        auto forgetting = deps_.legacy->forgetLegacyCustomers(QStringList(removed.cbegin(), removed.cend()));
        const bool forgotten = co_await std::move(forgetting);
        if (!forgotten) throw InboundSyncWriteException(SyncResource::customersDelta);
    }
    PagePersistResult out;
    out.skipped = answer.skipped.size();
    out.fetched = records.size() + out.skipped;
    out.persisted = live.size();
    out.removed = removed.size();
    // Set only after both stores have taken the page, so a failure in either leaves the caller at
    // its old position.
    out.nextPosition = end;
    co_return out;
}

// Asks the server about the products held locally and flags those it reports as deleted. A product
// missing from the answer is left alone: only an explicit mark counts. A failed chunk does not end
// the pass.
QCoro::Task<ReconcilePersistResult> InboundSyncPersistenceCoordinator::reconcileDeletedProducts(SyncCancellationToken token, int chunkSize,
                                                                                                std::shared_ptr<InboundSyncLocalDataSource> local) {
    const QStringList ids = co_await local->readReconcilableProductIds();
    if (ids.isEmpty()) co_return ReconcilePersistResult{};
    ReconcilePersistResult out;
    out.checked = ids.size();
    auto api = deps_.products;
    // 1200 ids with a chunk size of 500 go out as 500, 500 and 200, since `mid` cuts the last one
    // short. The chunk size must be above zero, or the offset would never advance.
    for (qsizetype offset = 0; offset < ids.size(); offset += chunkSize) {
        token.throwIfCancelled();
        const QStringList chunk = ids.mid(offset, chunkSize);
        try {
            api::products::ProductsByIdsRequest body;
            body.productIds = chunk;
            // One page is enough, as the limit equals the largest number of ids a chunk can hold.
            body.page = 1;
            body.limit = chunkSize;
            std::function<QCoro::Task<api::products::ProductsResponse>()> request = [api, body] { return api->getProductsByIds(body); };
            auto answer = co_await requestSnapshot(request, token, deps_.retry);
            // A chunk is hundreds of whole products: read and let go of on a pool thread, not on
            // the thread the sale screen runs on.
            auto picking = async::runInPool([products = std::move(answer.products)]() mutable {
                QStringList deleted;
                for (const auto& p : products.value_or(QList<api::products::ProductDto>{})) {
                    // A missing mark reads as not deleted, and a record without an id is passed
                    // over because there would be nothing to flag.
                    if (p.deleted.value_or(false) && p.id && !p.id->isEmpty()) deleted.push_back(*p.id);
                }
                products.reset();
                return deleted;
            });
            const QStringList deleted = co_await std::move(picking);
            if (!deleted.isEmpty()) out.flagged += co_await local->productDao().markDeleted(deleted);
        } catch (const SyncCancelledException&) {
            // Handled apart from the other failures, which would otherwise record a cancelled run
            // as a failed chunk and carry on.
            throw;
        } catch (...) {
            Log::e(QStringLiteral("reconcileDeletedProducts: chunk at %1 failed").arg(offset), LogError(std::current_exception()));
            // The ids of a failed chunk are still part of `checked`, so this counter is the
            // caller's only sign that some products were not compared.
            ++out.failedChunks;
        }
    }
    Log::i(QStringLiteral("reconcileDeletedProducts: checked %1, flagged %2, failed chunks %3").arg(out.checked).arg(out.flagged).arg(out.failedChunks));
    co_return out;
}

// ---- snapshots ----

SyncLimits InboundSyncPersistenceCoordinator::limitsFrom(std::optional<qint64> limitOrder, std::optional<qint64> limitProduct,
                                                         std::optional<qint64> limitCustomer) {
    // Turns the configured numbers into page sizes, with a default for each one absent. Debts have
    // no number of their own and follow the product limit; categories are fixed.
    SyncLimits l;
    l.products = clampPageSize(limitProduct.value_or(500));
    l.orders = clampPageSize(limitOrder.value_or(100));
    // Customers get a ceiling of 1000 on top of the common clamp: a configured 5000 cannot give
    // more than 1000 here.
    l.customers = std::min(clampPageSize(limitCustomer.value_or(500)), 1000);
    l.categories = 500;
    l.debts = clampPageSize(limitProduct.value_or(500));
    return l;
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::replaceSnapshot(SyncResource resource, SyncCancellationToken token,
                                                                                      SyncLimits) {
    // Hands back the chosen routine's task without awaiting it. Resources that come in pages fall
    // through to the throw.
    switch (resource) {
    case SyncResource::serverUtcTime: return syncServerUtcTime(token);
    case SyncResource::configurations: return syncConfigurations();
    case SyncResource::deviceId: return syncDeviceId();
    case SyncResource::orderPrefix: return syncOrderPrefix(token);
    case SyncResource::productSettings: return syncProductSettings(token);
    case SyncResource::userSelf: return syncUserSelf(token);
    case SyncResource::userPermissions: return syncUserPermissions(token);
    case SyncResource::users: return syncUsers(token);
    case SyncResource::company: return syncCompany(token);
    case SyncResource::companyCurrencies: return syncCompanyCurrencies(token);
    case SyncResource::shops: return syncShops(token);
    case SyncResource::companyPaymentTypes: return syncCompanyPaymentTypes(token);
    case SyncResource::cheques: return syncCheques(token);
    case SyncResource::cashBoxes: return syncCashBoxes(token);
    case SyncResource::applications: return syncApplications(token);
    case SyncResource::loyaltyProgram: return syncLoyaltyProgram(token);
    case SyncResource::categories: return syncCategories(token);
    case SyncResource::brands: return syncBrands(token);
    case SyncResource::suppliers: return syncSuppliers(token);
    case SyncResource::productCharacteristics: return syncProductCharacteristics(token);
    case SyncResource::measurementUnits: return syncMeasurementUnits(token);
    case SyncResource::priceTags: return syncPriceTags(token);
    default: break;
    }
    throw std::invalid_argument("resource: is not a snapshot resource");
}

// Stores how far the server's clock is from this device's. An answer without a readable time
// throws before anything is written, so the earlier offset stays in force.
QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncServerUtcTime(SyncCancellationToken token) {
    auto api = deps_.system;
    std::function<QCoro::Task<api::system::ServerUtcTimeResponse>()> request = [api] { return api->getServerUtcTime(); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    QString text = answer.currentUtcTime.value_or(QString());
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    const auto server = SyncTimestampParser::parseUtc(text);
    if (!server) throw InboundSyncBadAnswerException(SyncResource::serverUtcTime, QStringLiteral("the server answered without a usable current-utc-time"));
    // Server minus device, in whole seconds and cut towards zero: a server 7 s ahead gives 7, a
    // device 2.5 s ahead gives -2. The device's clock is read after the answer arrived, so the
    // answer's travel time is part of the result.
    const qint64 offset = deps_.clock->nowUtc().msecsTo(*server) / 1000;
    // The offset is kept in two places, and both have to be written for their readers to agree.
    co_await deps_.cursors->writeServerUtcOffsetSeconds(offset);
    co_await deps_.context->storage().setServerUtcTimeDifference(offset);
    co_return SnapshotPersistResult{1, 0};
}

// Accepts the same addresses as the cache chunks, so plain http passes on a loopback host. A
// status outside 200 to 299 is an error, which keeps the body of an error page from being parsed
// as configuration.
QCoro::Task<QByteArray> fetchConfigurationFile(std::shared_ptr<net::HttpClient> client, QString url) {
    if (!client) throw std::runtime_error("no HTTP client for the configuration file");
    if (!InboundCacheDataSource::isAllowedChunkUrl(url)) throw std::runtime_error("the configuration file address is not https");
    auto getting = client->get(QUrl(url));
    const net::HttpResponse answer = co_await std::move(getting);
    if (answer.statusCode < 200 || answer.statusCode >= 300) {
        throw std::runtime_error("the configuration file answered with status " + std::to_string(answer.statusCode));
    }
    QByteArray body = answer.body;
    co_return body;
}

// Sets `limits_` on every path and does not fail the run over an unreadable file: the sizes last
// read stay in force, or the defaults when none were ever read.
QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncConfigurations() {
    const QDateTime now = QDateTime::currentDateTime();
    // Sizes read less than 600 seconds ago are used again without a request, and the result says
    // that nothing was fetched.
    if (configured_ && configuredAt_ && configuredAt_->secsTo(now) < 600) {
        limits_ = *configured_;
        co_return SnapshotPersistResult{0, 0};
    }
    // Without an address the page sizes stay at their defaults: nothing to read, nothing failed.
    if (deps_.configurationUrl.isEmpty()) {
        limits_ = configured_ ? *configured_ : SyncLimits{};
        co_return SnapshotPersistResult{0, 0};
    }
    try {
        // Thrown into the handler below, so a missing reader is logged and treated like any other
        // failed read.
        if (!deps_.fetchText) throw std::runtime_error("no reader for the configuration file");
        const QByteArray body = co_await deps_.fetchText(deps_.configurationUrl);
        const auto json = nlohmann::ordered_json::parse(body.toStdString());
        if (!json.is_object()) throw SyncFormatException(QStringLiteral("conf.json is not a JSON object"));
        // A key that is absent or not a number, such as the text "500", answers nothing, and
        // `limitsFrom` puts its default there. Going through double accepts 500.0 as well and cuts
        // 250.9 to 250.
        auto number = [&](const char* key) -> std::optional<qint64> {
            auto it = json.find(key);
            if (it == json.end() || !it->is_number()) return std::nullopt;
            return qint64(it->get<double>());
        };
        configured_ = limitsFrom(number("limit_order"), number("limit_product"), number("limit_customer"));
        // Set only after a successful read. A failure leaves the old time, so the next call tries
        // again instead of waiting ten minutes.
        configuredAt_ = now;
        limits_ = *configured_;
        co_return SnapshotPersistResult{1, 0};
    } catch (...) {
        Log::e(QStringLiteral("inbound sync: reading conf.json failed — keeping the page sizes already in force"), LogError(std::current_exception()));
    }
    limits_ = configured_ ? *configured_ : SyncLimits{};
    co_return SnapshotPersistResult{0, 0};
}

// Reads the device id once and keeps it; a stored id is never replaced here. A missing reader and
// an empty reading both throw, so an empty id is not stored.
QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncDeviceId() {
    if (!deps_.context->deviceId().isEmpty()) co_return SnapshotPersistResult{0, 0};
    QString id;
    if (deps_.readDeviceId) id = co_await deps_.readDeviceId();
    if (id.isEmpty()) throw std::runtime_error("the device id could not be read");
    co_await deps_.context->storage().setDeviceID(id);
    co_return SnapshotPersistResult{1, 0};
}

// Asks only while no prefix is stored. If the server sends none, an empty one is saved, and the
// next run asks again.
QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncOrderPrefix(SyncCancellationToken token) {
    if (!deps_.context->orderPrefix().isEmpty()) co_return SnapshotPersistResult{0, 0};
    const QString device = deps_.context->deviceId();
    if (device.isEmpty()) throw InboundSyncPreconditionException(SyncResource::orderPrefix, QStringLiteral("deviceId is not known yet"));
    auto api = deps_.orders;
    std::function<QCoro::Task<api::orders::PrefixResponse>()> request = [api, device] { return api->getOrderPrefix(device); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    co_await deps_.context->storage().setOrderPrefix(answer.prefix.value_or(QString()));
    const qint64 sequence = answer.sequence.value_or(0);
    // The sequence is only ever raised: 120 here against 100 from the server stays 120. Lowering
    // it could give out numbers this device has already used.
    if (deps_.context->orderSequence() < sequence) co_await deps_.context->storage().setOrderSequence(sequence);
    co_return SnapshotPersistResult{1, 0};
}

// The answer is split over two stores: four switches go to the key-value storage, the discount
// rules to SQLite. The switches need no company and are saved before one is required, so they are
// kept even when the company id is missing and the call fails.
QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncProductSettings(SyncCancellationToken token) {
    auto api = deps_.products;
    std::function<QCoro::Task<api::products::ProductSettingResponse>()> request = [api] { return api->getProductSetting(); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    auto& storage = deps_.context->storage();
    co_await storage.setAllowNegativeBalance(answer.allowNegativeBalance);
    co_await storage.setPermitNegativeMarginality(answer.permitNegativeMarginality);
    co_await storage.setGs1Enabled(answer.gs1);
    co_await storage.setMultipleBarcodesEnabled(answer.multipleBarcodes);
    Log::i(QStringLiteral("product settings synced: multipleBarcodes=%1, gs1=%2")
               .arg(answer.multipleBarcodes ? QStringLiteral("true") : QStringLiteral("false"),
                    answer.gs1 ? QStringLiteral("true") : QStringLiteral("false")));
    const QString companyId = requireCompanyId();
    ProductSettingResponse settings;
    settings.discountLimitEnabled = answer.discountLimitEnabled;
    settings.productDiscountLimit = answer.productDiscountLimit;
    settings.freePriceLimit = answer.freePriceLimit;
    settings.noDiscountBelowCost = answer.noDiscountBelowCost;
    for (const auto& d : answer.discounts) settings.discounts.push_back({d.id, d.value, d.sequence});
    try {
        // Replaces the company's stored settings with the ones just received instead of merging
        // them.
        auto writing = deps_.productSettingsDao->replace(ProductSettingsTableMapper::toSnapshot(settings, companyId));
        co_await std::move(writing);
    } catch (...) {
        // The store's own cause goes to the log; the run fails as a write that did not commit.
        Log::e(QStringLiteral("inbound sync: writing the product settings failed"), LogError(std::current_exception()));
        throw InboundSyncWriteException(SyncResource::productSettings);
    }
    co_return SnapshotPersistResult{1, 0};
}

}  // namespace tovix::sync
