#include "features/shared/gcc_workarounds.h"

#include "features/all_sales/data/all_sales_db_client.h"

#include "core/async/async.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/fiscal_refund_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/slice_reads.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/sales_days.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "features/order_single/data/order_entity_mapping.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "shared/data/mappers/user_permissions_snapshot_entity_mapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <mutex>

#include <sqlite3.h>

#include <stdexcept>

namespace tovix::all_sales {

namespace {

constexpr int kHydrateChunk = 500;

std::optional<QString> salesGiven(const std::optional<QString>& v) {
    if (v && !v->isEmpty()) return v;
    return std::nullopt;
}

// The period's bound as a date; a bound that does not read fails the selection.
QDate salesBound(const QString& text) {
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) throw std::invalid_argument("the period bound " + text.toStdString() + " is not a date");
    return d;
}

// The calendar day at the start of a shop-local sale time; invalid when it does not read.
QDate salesDayOf(const std::optional<QString>& soldAt) {
    if (!soldAt || soldAt->size() < 10) return {};
    return QDate::fromString(soldAt->left(10), QStringLiteral("yyyy-MM-dd"));
}

// The goods by unit as the statistics show them: a sale without lines counts its stored total
// in pieces; pieces first.
QList<UnitQuantityEntity> salesUnitsShown(const QList<sql::sales_days::UnitTotal>& units, double unlined) {
    QList<UnitQuantityEntity> out;
    const auto add = [&](const QString& unit, const std::optional<QString>& precision, double quantity) {
        auto it = std::find_if(out.begin(), out.end(), [&](const UnitQuantityEntity& u) { return u.unit == unit; });
        if (it == out.end()) {
            out.push_back(UnitQuantityEntity{unit, precision, quantity});
        } else {
            it->quantity += quantity;
            if (!it->precision) it->precision = precision;
        }
    };
    for (const auto& u : units) add(u.unit, u.precision, u.quantity);
    if (unlined != 0 || out.isEmpty()) add(QString(), std::nullopt, unlined);
    std::stable_sort(out.begin(), out.end(), [](const UnitQuantityEntity& a, const UnitQuantityEntity& b) { return a.unit.isEmpty() && !b.unit.isEmpty(); });
    return out;
}

// Orders by the status the statistics count them under.
struct SalesStatusCounts {
    qint64 synced = 0, onItsWay = 0, needsAttention = 0;
    void add(OutboundEntityStatus status, qint64 n = 1) {
        const auto group = syncGroupOf(status);
        if (group == OutboundSyncGroup::synced) synced += n;
        else if (group == OutboundSyncGroup::notSynced) onItsWay += n;
        else if (group == OutboundSyncGroup::syncError) needsAttention += n;
    }
};

// The statistics of a selection from its figures and its orders' statuses. Every figure counts
// every order of the selection, whatever its status: the statuses give the counts alone.
OrdersStatsEntity salesStatsOf(qint64 count, const SalesStatusCounts& counts, const sql::sales_days::Figures& f) {
    OrdersStatsEntity s;
    for (const auto& p : f.payments) s.paymentTypesStats.push_back(PaymentTypeStatsEntity{p.name, p.amount});
    s.productUnits = salesUnitsShown(f.units, f.unlined);
    s.count = count;
    s.fail = counts.needsAttention;
    s.success = counts.synced;
    s.offline = counts.synced + counts.onItsWay + counts.needsAttention;
    s.online = *s.count - *s.offline;
    s.productCount = f.products;
    s.serviceCount = f.services;
    s.returnOrderCount = double(f.returns);
    s.returnOrderSum = f.returnSum;
    s.exchangeOrderCount = double(f.exchanges);
    s.exchangeOrderSum = f.exchangeSum;
    // The period report's figures: sales, returns and exchanges each on their own row, and the
    // goods sold and returned.
    s.totalTransactionsSum = f.saleSum;
    s.totalReturnalsCount = double(f.returns);
    s.totalReturnalsSum = f.returnSum;
    s.totalExchangesCount = double(f.exchanges);
    s.totalExchangesSum = f.exchangeSum;
    s.totalProductsMeasurementValue = f.products;
    s.totalReturnedMeasurementValue = f.returnedPieces;
    s.totalExchangeMeasurementValue = f.exchanged;
    return s;
}

}  // namespace

// What a selection whose tab the statuses decide reads of a selected order: these columns
// alone, so that a period of a hundred thousand orders reads no more of them than it needs.
struct SalesSelectedRow {
    QString id;
    bool createdOffline = false;
    std::optional<qint64> serverConfirmedAtMs;
    std::optional<QString> displaySoldAt;
};

namespace {

constexpr const char* kSelectedColumns = "o.id, o.created_offline, o.server_confirmed_at_ms, o.display_sold_at";

QList<SalesSelectedRow> salesSelectedRows(sql::Session& s, const OrderSql& query) {
    QList<SalesSelectedRow> rows;
    OrderDao::eachRow(s, query, [&rows](const sql::Statement& st) {
        SalesSelectedRow r;
        r.id = st.text(0);
        r.createdOffline = !st.isNull(1) && st.int64(1) != 0;
        if (!st.isNull(2)) r.serverConfirmedAtMs = st.int64(2);
        r.displaySoldAt = slice_reads::textOrNone(st, 3);
        rows.push_back(std::move(r));
    });
    return rows;
}

// The orders whose sale time lies in `saleTimes`, counted no further than `limit` (down the
// sale-time index); none where the count fails.
std::optional<qint64> salesOrdersIn(sql::Session& s, const std::pair<QString, QString>& saleTimes, qint64 limit) {
    const auto in = s.scalar("select count(*) from (select 1 from orders where display_sold_at >= ? and display_sold_at < ? limit ?)", saleTimes.first,
                             saleTimes.second, limit);
    const auto* count = in ? std::get_if<qint64>(&*in) : nullptr;
    return count ? std::optional<qint64>(*count) : std::nullopt;
}

// The select without its condition through the search index (which keeps every row the select
// keeps, so the answer is the same).
OrderSql withoutNarrowing(OrderSql query) {
    query.narrowed.clear();
    query.narrowedValues.clear();
    return query;
}

// A common search text (a prefix every number has) matches most of the search index, and
// reading those matches costs more than testing the texts of a period that holds few orders:
// there the sale-time index alone picks the rows.
OrderSql withoutNeedlessNarrowing(sql::Session& s, const OrderSql& query, const std::optional<std::pair<QString, QString>>& saleTimes) {
    if (query.narrowed.empty() || !saleTimes) return query;
    constexpr qint64 kFewOrders = 2000;
    const auto count = salesOrdersIn(s, *saleTimes, kFewOrders + 1);
    if (!count || *count > kFewOrders) return query;
    return withoutNarrowing(query);
}

// A selection's condition built twice: down the sale-time index, and through the table for a
// period that holds most of the orders (their lookups one by one from the index cost more than
// reading the table whole). A figure reads every row; a page walks the index for its order.
struct SalesWhere {
    OrderSql walked, through;
    std::optional<std::pair<QString, QString>> saleTimes;

    static SalesWhere of(const OrderHistoryQuery& history, const std::optional<std::pair<QString, QString>>& saleTimes) {
        OrderHistoryQuery through = history;
        through.throughTable = true;
        return {OrderDao::searchOrderRowsWhere(history), OrderDao::searchOrderRowsWhere(through), saleTimes};
    }

    // The condition for reading every row of the selection. A search the index narrows reads its
    // matches by their row ids however the period is written: its period is not counted.
    OrderSql forEveryRow(sql::Session& s) const {
        OrderSql chosen = withoutNeedlessNarrowing(s, walked, saleTimes);
        if (!chosen.narrowed.empty() || !saleTimes || !holdsMostOrders(s)) return chosen;
        return withoutNarrowing(through);
    }

    // Whether the period holds more than half of the orders (counted no further than that).
    bool holdsMostOrders(sql::Session& s) const {
        const auto all = s.scalar("select count(*) from orders");
        const auto* every = all ? std::get_if<qint64>(&*all) : nullptr;
        if (!every) return false;
        const qint64 half = *every / 2;
        const auto count = salesOrdersIn(s, *saleTimes, half + 1);
        return count && *count > half;
    }
};

// The ids of the rows `from` to `to` of `select`. A search the index narrows to many orders finds
// its first pages among the period's newest orders, read down the sale-time index: those are
// tested first, and the index's matches (every one of them looked up and sorted) only read when
// they do not hold the page. The newest are a first stretch of the list: what they hold of it is
// what the whole select holds there.
QStringList salesPageIds(sql::Session& s, const OrderSql& select, const std::optional<std::pair<QString, QString>>& saleTimes, qint64 from, qint64 to) {
    const auto rows = [&](OrderSql q) {
        q.text += " limit " + std::to_string(to - from) + " offset " + std::to_string(from);
        return OrderDao::selectOrderIds(s, q);
    };
    constexpr qint64 kNewest = 2000;
    if (!select.narrowed.empty() && saleTimes && select.saleTimeFrom && to <= kNewest / 4) {
        const auto bound = s.scalar("select display_sold_at from orders where display_sold_at >= ? and display_sold_at < ? order by display_sold_at desc limit 1 offset ?",
                                    saleTimes->first, saleTimes->second, kNewest - 1);
        if (bound && std::holds_alternative<QString>(*bound)) {
            // The walk starts at the newest's first sale time (the index's range), and so do the
            // orders of any day read beside the period.
            OrderSql newest = select;
            newest.values[*select.saleTimeFrom] = *bound;
            newest.narrowed = "o.display_sold_at >= ?" + std::to_string(select.values.size() + 1);
            newest.narrowedValues = {*bound};
            QStringList ids = rows(std::move(newest));
            if (ids.size() == to - from) return ids;
        }
    }
    return rows(select);
}

}  // namespace

// The count of the newest selection counted. The figures of a filtered selection count its
// orders; the list's count of the same selection, asked right after them on the same connection,
// and those of its next pages take that count while nothing was written since, by this
// connection (its change count) or another (the data version). Read and kept from the threads of
// more than one connection.
struct SalesCountMemo {
    mutable std::mutex guard;
    std::string text, narrowed;
    std::vector<sql::SqlValue> values, narrowedValues;
    // The data version is told by the connection that read it: the read connection's, or the
    // database thread's where reads go there.
    sqlite3* connection = nullptr;
    qint64 changes = -1;
    std::optional<sql::SqlValue> dataVersion;
    qint64 count = 0;

    std::optional<qint64> of(sql::Session& s, const OrderSql& where) const {
        const std::lock_guard lock(guard);
        if (connection != s.handle() || changes != sqlite3_total_changes64(s.handle()) || dataVersion != s.scalar("PRAGMA data_version") || where.text != text ||
            where.values != values || where.narrowed != narrowed || where.narrowedValues != narrowedValues) {
            return std::nullopt;
        }
        return count;
    }
    void keep(sql::Session& s, const OrderSql& where, qint64 counted) {
        const std::lock_guard lock(guard);
        text = where.text;
        values = where.values;
        narrowed = where.narrowed;
        narrowedValues = where.narrowedValues;
        connection = s.handle();
        changes = sqlite3_total_changes64(s.handle());
        dataVersion = s.scalar("PRAGMA data_version");
        count = counted;
    }
};

// The store's question of a selection, with what is checked again of its rows.
struct SalesSelection {
    OrderHistoryQuery history;
    std::optional<QString> key;  // the tab; none: every status
    QDate start, end;
    std::optional<std::pair<QString, QString>> saleTimes;
    OutboundStatusSnapshot snapshot;
    // The sync-error tab is where a refused order is looked for: it lists every one, whatever its
    // day (or none). Everywhere else the period holds for it as for any order.
    bool failuresOfAnyDay = false;

    // Whether the select's rows are the selection's as they stand: no status decides the tab,
    // and the period is in the select (its rows hold a sale time of the period).
    bool selectDecides() const {
        using S = OutboundEntityStatus;
        for (const S status : {S::notQueued, S::synced, S::sending, S::blocked, S::failed, S::blockedByConflict}) {
            if (!belongsToTab(status, key)) return false;
        }
        return true;
    }
};

namespace {

SalesSelection salesSelectionOf(const QString& companyId, const AllSalesQuery& query, bool withTab, OutboundStatusSnapshot snapshot) {
    SalesSelection sel;
    sel.key = withTab ? query.status : std::nullopt;
    sel.snapshot = std::move(snapshot);
    OrderHistoryQuery& h = sel.history;
    h.companyId = companyId;
    h.searchText = query.search.value_or(QString());
    h.scannedNumber = latinFromCyrillicLayout(h.searchText).value_or(QString());
    h.deleted = sel.key == tab_keys::deleted;
    h.minTotal = query.sumFrom;
    h.maxTotal = query.sumTo;
    h.userId = salesGiven(query.userId);
    if (withTab && query.transactionType) h.fiscal = *query.transactionType == TransactionType::epos;
    h.shopIds = salesGiven(query.shopIds);
    h.paymentTypeIds = salesGiven(query.paymentTypeIds);
    h.sellerId = salesGiven(query.sellerId);
    // The period goes into the select (the sale time's day), whatever the filters: a filter only
    // narrows the period the screen names (and the one a user without the right to change it
    // is held to). A refused order of another day is in no period's list, figures or export; the
    // sync-error tab lets those of every day through.
    sel.failuresOfAnyDay = sel.key == tab_keys::fail;
    if (sel.failuresOfAnyDay) {
        for (const auto& [k, status] : sel.snapshot.statuses()) {
            if (k.kind == OutboundEntityKind::order && isSyncError(status)) h.anyDayIds.push_back(k.entityId);
        }
    }
    sel.start = salesBound(query.startDate);
    sel.end = salesBound(query.endDate);
    h.firstDay = sel.start;
    h.lastDay = sel.end;
    sel.saleTimes.emplace(sel.start.toString(Qt::ISODate), sel.end.addDays(1).toString(Qt::ISODate));
    return sel;
}

}  // namespace

std::optional<QString> tabKeyOf(int tab) {
    switch (tab) {
    case 0: return tab_keys::all;
    case 1: return tab_keys::offline;
    case 2: return tab_keys::deleted;
    case 3: return tab_keys::success;
    case 4: return tab_keys::process;
    case 5: return tab_keys::fail;
    default: return std::nullopt;
    }
}

bool belongsToTab(OutboundEntityStatus status, const std::optional<QString>& key) {
    using S = OutboundEntityStatus;
    if (!key) return true;
    if (*key == tab_keys::offline) return status != S::notQueued;
    if (*key == tab_keys::success) return status == S::synced;
    if (*key == tab_keys::process) return status == S::sending || status == S::blocked;
    if (*key == tab_keys::fail) return isSyncError(status);
    return true;
}

AllSalesDbClient::AllSalesDbClient(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<OrderDao> orders,
                                   std::shared_ptr<OutboundStatusSnapshots> statuses, std::shared_ptr<LocalStorage> storage)
    : db_(std::move(db)), orders_(std::move(orders)), statuses_(std::move(statuses)), storage_(std::move(storage)),
      counted_(std::make_shared<SalesCountMemo>()), listAsked_(std::make_shared<std::atomic<quint64>>(0)),
      statsAsked_(std::make_shared<std::atomic<quint64>>(0)) {}

namespace {

// A read that is wanted while no newer one of the same question was asked.
std::function<bool()> newestOf(const std::shared_ptr<std::atomic<quint64>>& asked) {
    const quint64 mine = asked->fetch_add(1) + 1;
    return [asked, mine] { return asked->load(std::memory_order_relaxed) == mine; };
}

}  // namespace

QCoro::Task<void> AllSalesDbClient::catchUpKeptDays(sql::sales_days::Selection selection) {
    try {
        auto checking = db_->read([selection](sql::Session& s) { return sql::sales_days::ready(s) && sql::sales_days::notedIn(s, selection); });
        if (!co_await std::move(checking)) co_return;
        // On the database thread a few days a slice, between which its other work goes on.
        auto summing = db_->runInSlices([selection](sql::Session& s) { return sql::sales_days::catchUpSliceIn(s, selection); });
        co_await std::move(summing);
    } catch (...) {
        auto error = std::current_exception();
        if (sql::describesUnusableDatabaseFile(error)) throw;
        // The read sums the days left noted from their rows.
        Log::w(QStringLiteral("sales statistics read the orders"), error);
    }
}

QCoro::Task<QList<MatchedOrder>> AllSalesDbClient::matchingRows(QString companyId, AllSalesQuery query) {
    return matchingRowsWhile(std::move(companyId), std::move(query), {});
}

QCoro::Task<QList<MatchedOrder>> AllSalesDbClient::matchingRowsWhile(QString companyId, AllSalesQuery query, std::function<bool()> wanted) {
    // One snapshot for the whole query.
    const SalesSelection sel = salesSelectionOf(companyId, query, true, statuses_ ? statuses_->read() : OutboundStatusSnapshot{});
    const OrderSql sql = OrderDao::searchOrderRowsSql(sel.history, kSelectedColumns);
    auto body = [sql, saleTimes = sel.saleTimes](sql::Session& s) { return salesSelectedRows(s, withoutNeedlessNarrowing(s, sql, saleTimes)); };
    auto reading = db_->read(std::move(body), std::move(wanted));
    const QList<SalesSelectedRow> rows = co_await std::move(reading);

    QList<MatchedOrder> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        MatchedOrder m;
        m.id = row.id;
        m.recorded = outboundStatusFromOrderOrigin(row.createdOffline, row.serverConfirmedAtMs);
        m.status = sel.snapshot.of(row.id, OutboundEntityKind::order, m.recorded);
        if (!belongsToTab(m.status, sel.key)) continue;
        const bool anyDay = sel.failuresOfAnyDay && isSyncError(m.status);
        const bool hasSaleTime = row.displaySoldAt && !row.displaySoldAt->isEmpty();
        if (!hasSaleTime && !anyDay) continue;
        if (!anyDay) {
            const QDate day = salesDayOf(row.displaySoldAt);
            if (!day.isValid() || day < sel.start || day > sel.end) continue;
        }
        out.push_back(std::move(m));
    }
    co_return out;
}

namespace {

// The selection of the statistics that the kept sales days answer: a period and the shops,
// under one payment type or a seller at most; no search, cashier, total, several payment types,
// nor a payment type beside a seller.
std::optional<sql::sales_days::Selection> salesKeptSelectionOf(const QString& companyId, const AllSalesQuery& query) {
    const auto types = salesGiven(query.paymentTypeIds);
    const auto seller = salesGiven(query.sellerId);
    if (!query.search.value_or(QString()).isEmpty() || query.sumFrom || query.sumTo || salesGiven(query.userId) || (types && types->contains(QLatin1Char(','))) ||
        (types && seller)) {
        return std::nullopt;
    }
    sql::sales_days::Selection sel;
    sel.companyId = companyId;
    if (types) sel.filter = sql::sales_days::Selection::Filter{sql::sales_days::Selection::paymentType, *types};
    else if (seller) sel.filter = sql::sales_days::Selection::Filter{sql::sales_days::Selection::seller, *seller};
    sel.firstDay = salesBound(query.startDate).toString(Qt::ISODate);
    sel.lastDay = salesBound(query.endDate).toString(Qt::ISODate);
    if (const auto shops = salesGiven(query.shopIds)) sel.shopIds = shops->split(QLatin1Char(','));
    return sel;
}

// Whether the kept days can answer the selection's period: built, and none of its days noted
// (a bulk write's, summed again on the database thread before the read: see catchUpKeptDays; a
// sale notes its order, which the kept days' read sums beside them).
bool salesKeptDaysCurrent(sql::Session& s, const sql::sales_days::Selection& sel) {
    try {
        return sql::sales_days::ready(s) && !sql::sales_days::notedIn(s, sel);
    } catch (...) {
        auto error = std::current_exception();
        if (sql::describesUnusableDatabaseFile(error) || sql::stopsAnUnwantedRead(error)) throw;
        Log::w(QStringLiteral("sales statistics read the orders"), error);
        return false;
    }
}

// The count of a list from the kept days: counting the selection's rows tests each of them (a
// year's hundred thousand take a third of a second), the kept days hold their number. None when
// the days cannot answer.
std::optional<qint64> salesKeptCount(sql::Session& s, const sql::sales_days::Selection& sel) {
    if (!salesKeptDaysCurrent(s, sel)) return std::nullopt;
    return sql::sales_days::dayOrdersOf(s, sel);
}

// The kept days' selection of a list of every status and no fiscal filter (then the statistics'
// selection), where they serve it.
std::optional<sql::sales_days::Selection> keptListSelection(const QString& companyId, const AllSalesQuery& query, const SalesSelection& sel) {
    if (sel.history.deleted || sel.history.fiscal) return std::nullopt;
    return salesKeptSelectionOf(companyId, query);
}

// The orders of `ids` whole, with those of them the tax service has not answered.
OrderSearchPage salesHydrated(sql::Session& s, const QStringList& ids) {
    OrderSearchPage out;
    for (qsizetype i = 0; i < ids.size(); i += kHydrateChunk) out.orders += OrderDao::hydrateIds(s, ids.mid(i, kHydrateChunk));
    out.fiscalDataMissing = FiscalRefundDao::withoutFiscalAnswer(s, ids);
    return out;
}

// The orders the condition `where` picks, counted.
qint64 salesCountOf(sql::Session& s, OrderSql where) {
    where.text = "select count(*) from orders o where " + where.text;
    auto stmt = OrderDao::prepared(s, where);
    return stmt->step() ? stmt->int64(0) : 0;
}

// The count of `where`: the kept one while nothing was written since, else counted and kept.
qint64 salesCountKept(sql::Session& s, SalesCountMemo& counted, const SalesWhere& where) {
    if (const auto kept = counted.of(s, where.walked)) return *kept;
    const qint64 count = salesCountOf(s, where.forEveryRow(s));
    counted.keep(s, where.walked, count);
    return count;
}

// The rows `from` to `to` of the page asked: a page of `limit` rows, or all of them when they fit
// in one; of the rows there are where the count is not known.
std::pair<qint64, qint64> salesPageBounds(std::optional<qint64> count, const AllSalesQuery& query) {
    const qint64 from = qMax<qint64>(0, qint64(query.limit) * (query.page - 1)), to = qint64(query.limit) * query.page;
    if (!count) return {from, to};
    if (query.limit >= *count) return {0, *count};
    return {from, qMin<qint64>(*count, to)};
}

// The connection a filtered selection is counted on: its figures count it there, and the list's
// count asked behind them takes theirs. The list's page reads on the first one, free of both.
constexpr int kCountConnection = 1;

// The list's count from the kept days where they serve it, else the kept count of `where`, or
// counted; none when it would have to be counted and `mayCount` is false.
std::optional<qint64> salesListCount(sql::Session& s, const std::optional<sql::sales_days::Selection>& kept, SalesCountMemo& counted,
                                     const SalesWhere& where, bool mayCount) {
    if (kept) {
        if (const auto count = salesKeptCount(s, *kept)) return count;
    }
    if (!mayCount) return std::nullopt;
    return salesCountKept(s, counted, where);
}

}  // namespace

QCoro::Task<OrderSearchPage> AllSalesDbClient::searchOrders(QString companyId, AllSalesQuery query) {
    // Only the newest list is shown: an older read still queued or running stops.
    const auto wanted = newestOf(listAsked_);
    const SalesSelection sel = salesSelectionOf(companyId, query, true, statuses_ ? statuses_->read() : OutboundStatusSnapshot{});
    if (sel.selectDecides()) {
        // The count and the page from the select itself: the period's rows are not read.
        OrderSql sql = OrderDao::searchOrderRowsSql(sel.history, "o.id");
        const auto kept = keptListSelection(companyId, query, sel);
        // The kept days brought up to date serve the count alone: a page that may come before its
        // count reads them as they stand (a day still noted leaves the count to countOrders).
        if (kept && !query.countLater) {
            auto summing = catchUpKeptDays(*kept);
            co_await std::move(summing);
        }
        auto body = [sql, where = SalesWhere::of(sel.history, sel.saleTimes), saleTimes = sel.saleTimes, query, kept,
                     counted = counted_](sql::Session& s) {
            const OrderSql chosen = withoutNeedlessNarrowing(s, sql, saleTimes);
            const auto idsOf = [&](const std::optional<qint64>& count) {
                const auto [from, to] = salesPageBounds(count, query);
                return from < to ? salesPageIds(s, chosen, saleTimes, from, to) : QStringList();
            };
            // A page of ten of a filtered period does not wait for the filter to be tested on
            // every order of it: its count comes after it.
            std::optional<qint64> count = salesListCount(s, kept, *counted, where, !query.countLater);
            QStringList ids = idsOf(count);
            if (!count && ids.isEmpty() && query.page > 1) {
                // Past the last row (a larger page asked): the count tells what is shown.
                count = salesListCount(s, kept, *counted, where, true);
                ids = idsOf(count);
            }
            OrderSearchPage out = salesHydrated(s, ids);
            out.count = count.value_or(0);
            out.counted = count.has_value();
            return out;
        };
        auto reading = db_->read(std::move(body), wanted);
        co_return co_await std::move(reading);
    }
    auto matching = matchingRowsWhile(companyId, query, wanted);
    const QList<MatchedOrder> rows = co_await std::move(matching);
    OrderSearchPage page;
    page.count = rows.size();
    const auto [from, to] = salesPageBounds(rows.size(), query);
    // A page past the last row is an empty page, not a failure.
    if (from >= to) co_return page;
    QStringList ids;
    for (qint64 i = from; i < to; ++i) ids.push_back(rows[i].id);
    auto hydrating = db_->read([ids](sql::Session& s) { return salesHydrated(s, ids); }, wanted);
    OrderSearchPage read = co_await std::move(hydrating);
    page.orders = std::move(read.orders);
    page.fiscalDataMissing = std::move(read.fiscalDataMissing);
    co_return page;
}

QCoro::Task<qint64> AllSalesDbClient::countOrders(AllSalesQuery query) {
    const QString companyId = storage_ ? storage_->companyId() : QString();
    // Asked right behind its page: a newer list makes it old as it makes the page old.
    const auto wanted = newestOf(listAsked_);
    const SalesSelection sel = salesSelectionOf(companyId, query, true, statuses_ ? statuses_->read() : OutboundStatusSnapshot{});
    if (!sel.selectDecides()) {
        auto matching = matchingRowsWhile(companyId, query, wanted);
        const QList<MatchedOrder> rows = co_await std::move(matching);
        co_return rows.size();
    }
    const auto kept = keptListSelection(companyId, query, sel);
    if (kept) {
        auto summing = catchUpKeptDays(*kept);
        co_await std::move(summing);
    }
    auto body = [where = SalesWhere::of(sel.history, sel.saleTimes), kept, counted = counted_](sql::Session& s) {
        return *salesListCount(s, kept, *counted, where, true);
    };
    auto reading = db_->read(std::move(body), wanted, kCountConnection);
    co_return co_await std::move(reading);
}

namespace {

// The orders of a page grouped by their sale day, in their order. Mapping an order to its entity
// takes a fraction of a millisecond: the hundreds of an export's slice are mapped in parts on the
// pool's threads side by side, and never on the calling (window's) thread. No pool thread waits
// for another: with every thread of the pool taken by a page waiting on its own map (two pages
// at once on two cores), nothing would be left to run the maps.
QCoro::Task<OrderByDateEntity> groupedByDayInPool(OrderSearchPage page) {
    constexpr qsizetype kLeastPart = 32;
    const qsizetype n = page.orders.size();
    const qsizetype parts = std::clamp<qsizetype>(n / kLeastPart, 1, std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
    std::vector<QCoro::Task<QList<OrderEntity>>> mapping;
    mapping.reserve(parts);
    for (qsizetype p = 0; p < parts; ++p) {
        mapping.push_back(async::runInPool([orders = page.orders, from = n * p / parts, to = n * (p + 1) / parts] {
            QList<OrderEntity> out;
            out.reserve(to - from);
            for (qsizetype i = from; i < to; ++i) out.push_back(order_single::dbOrderToEntity(orders[i], Json()));
            return out;
        }));
    }
    std::vector<QList<OrderEntity>> mapped;
    mapped.reserve(parts);
    for (auto& part : mapping) {
        QList<OrderEntity> done = co_await std::move(part);
        mapped.push_back(std::move(done));
    }
    auto grouping = async::runInPool([page = std::move(page), mapped = std::move(mapped)]() mutable {
        OrderByDateEntity out;
        out.count = page.count;
        out.counted = page.counted;
        qsizetype i = 0;
        for (auto& part : mapped) {
            for (auto& entity : part) {
                const OrderSnapshot* o = &page.orders[i++];
                const QDate day = salesDayOf(o->displaySoldAt);
                const QString title = day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : QString();
                auto it = !out.groups.isEmpty() && out.groups.back().day == title
                              ? std::prev(out.groups.end())
                              : std::find_if(out.groups.begin(), out.groups.end(), [&](const OrderDayGroup& g) { return g.day == title; });
                if (it == out.groups.end()) {
                    out.groups.push_back(OrderDayGroup{title, {}});
                    it = std::prev(out.groups.end());
                }
                it->orders.push_back(std::move(entity));
                if (page.fiscalDataMissing.contains(o->id.value_or(QString()))) it->fiscalDataMissing.push_back(*o->id);
            }
        }
        return out;
    });
    co_return co_await std::move(grouping);
}

}  // namespace

QCoro::Task<OrderByDateEntity> AllSalesDbClient::getOrders(AllSalesQuery query) {
    auto searching = searchOrders(storage_ ? storage_->companyId() : QString(), query);
    OrderSearchPage page = co_await std::move(searching);
    auto grouping = groupedByDayInPool(std::move(page));
    co_return co_await std::move(grouping);
}

QCoro::Task<std::optional<QStringList>> AllSalesDbClient::everyOrderId(AllSalesQuery query) {
    const QString companyId = storage_ ? storage_->companyId() : QString();
    const SalesSelection sel = salesSelectionOf(companyId, query, true, statuses_ ? statuses_->read() : OutboundStatusSnapshot{});
    if (sel.selectDecides()) {
        auto body = [sql = OrderDao::searchOrderRowsSql(sel.history, "o.id"), saleTimes = sel.saleTimes](sql::Session& s) {
            return OrderDao::selectOrderIds(s, withoutNeedlessNarrowing(s, sql, saleTimes));
        };
        auto reading = db_->read(std::move(body));
        co_return co_await std::move(reading);
    }
    auto matching = matchingRows(companyId, query);
    const QList<MatchedOrder> rows = co_await std::move(matching);
    QStringList ids;
    ids.reserve(rows.size());
    for (const auto& r : rows) ids.push_back(r.id);
    co_return ids;
}

QCoro::Task<OrderByDateEntity> AllSalesDbClient::ordersOf(QStringList ids) {
    auto hydrating = db_->read([ids](sql::Session& s) { return salesHydrated(s, ids); });
    OrderSearchPage page = co_await std::move(hydrating);
    page.count = page.orders.size();
    auto grouping = groupedByDayInPool(std::move(page));
    co_return co_await std::move(grouping);
}

QCoro::Task<OrdersStatsEntity> AllSalesDbClient::withReportGoods(AllSalesQuery query, OrdersStatsEntity stats) {
    const QString companyId = storage_ ? storage_->companyId() : QString();
    const SalesSelection sel = salesSelectionOf(companyId, query, false, statuses_ ? statuses_->read() : OutboundStatusSnapshot{});
    const SalesWhere figured = SalesWhere::of(sel.history, sel.saleTimes);
    // Read when the report is asked for, not with every refresh of the figures: every order of
    // the period counts, and a return's goods are read from its lines.
    auto body = [figured](sql::Session& s) {
        const OrderSql where = figured.forEveryRow(s);
        using sql::sales_days::FigureParts;
        const sql::sales_days::Figures f = sql::sales_days::figuresOf(s, where, FigureParts::totalsPart | FigureParts::unitsPart);
        return std::make_pair(salesUnitsShown(f.units, f.unlined), salesUnitsShown(sql::sales_days::returnedUnitsOf(s, where), 0));
    };
    auto reading = db_->read(std::move(body));
    auto [sold, returned] = co_await std::move(reading);
    stats.reportSoldUnits = std::move(sold);
    stats.reportReturnedUnits = std::move(returned);
    co_return stats;
}

QCoro::Task<OrdersStatsEntity> AllSalesDbClient::getOrdersStats(AllSalesQuery query) {
    auto counting = statsOf(storage_ ? storage_->companyId() : QString(), std::move(query));
    co_return co_await std::move(counting);
}

namespace {

// The statistics from the kept days: the orders the outbound queue knows are counted under its
// status; one of another day is not counted, refused or not. None when the kept days cannot
// answer (not built, or not to be brought up to date).
std::optional<OrdersStatsEntity> salesKeptStats(sql::Session& s, const sql::sales_days::Selection& sel, const OutboundStatusSnapshot& snapshot) {
    if (!salesKeptDaysCurrent(s, sel)) return std::nullopt;
    QStringList queued;
    for (const auto& [key, status] : snapshot.statuses()) {
        if (key.kind == OutboundEntityKind::order && !key.entityId.isEmpty()) queued.push_back(key.entityId);
    }
    struct Moved {
        OutboundEntityStatus from, to;
    };
    QList<Moved> moved;
    for (const auto& row : sql::sales_days::listedAmong(s, sel, queued)) {
        if (!row.inDays) continue;
        const OutboundEntityStatus recorded = row.synced ? OutboundEntityStatus::synced : OutboundEntityStatus::notQueued;
        const OutboundEntityStatus status = snapshot.of(row.id, OutboundEntityKind::order, recorded);
        moved.push_back({recorded, status});
    }
    const sql::sales_days::Figures figures = sql::sales_days::figuresOf(s, sel);
    SalesStatusCounts counts;
    counts.add(OutboundEntityStatus::synced, figures.daySynced);
    for (const auto& m : moved) {
        counts.add(m.from, -1);
        counts.add(m.to);
    }
    return salesStatsOf(figures.dayOrders, counts, figures);
}

}  // namespace

QCoro::Task<OrdersStatsEntity> AllSalesDbClient::statsOf(QString companyId, AllSalesQuery query) {
    // Only the newest figures are shown: an older read still queued or running stops.
    const auto wanted = newestOf(statsAsked_);
    if (auto plain = salesKeptSelectionOf(companyId, query)) {
        // A bulk write between the days' summing and the read notes its days again: summed once
        // more before the period is read from its rows.
        for (int tries = 0; tries < 2; ++tries) {
            auto summing = catchUpKeptDays(*plain);
            co_await std::move(summing);
            const OutboundStatusSnapshot snapshot = statuses_ ? statuses_->read() : OutboundStatusSnapshot{};
            auto body = [sel = *plain, snapshot](sql::Session& s) { return salesKeptStats(s, sel, snapshot); };
            auto reading = db_->read(std::move(body), wanted);
            if (auto kept = co_await std::move(reading)) co_return *kept;
        }
    }
    auto counting = statsOfRowsWhile(std::move(companyId), std::move(query), wanted);
    co_return co_await std::move(counting);
}

QCoro::Task<OrdersStatsEntity> AllSalesDbClient::statsOfRows(QString companyId, AllSalesQuery query) {
    return statsOfRowsWhile(std::move(companyId), std::move(query), newestOf(statsAsked_));
}

QCoro::Task<OrdersStatsEntity> AllSalesDbClient::statsOfRowsWhile(QString companyId, AllSalesQuery query, std::function<bool()> wanted) {
    const SalesSelection sel = salesSelectionOf(companyId, query, false, statuses_ ? statuses_->read() : OutboundStatusSnapshot{});
    // The orders the outbound queue knows are counted under its status: those of the selection
    // read apart, by their ids.
    OrderHistoryQuery queued = sel.history;
    queued.amongIds.emplace();
    for (const auto& [key, status] : sel.snapshot.statuses()) {
        if (key.kind == OutboundEntityKind::order && !key.entityId.isEmpty()) queued.amongIds->push_back(key.entityId);
    }
    // Their ids pick them (a thousand at most), each looked up: a search's matches in the search
    // index would be read whole to be tested against the ids.
    OrderSql queuedSql = withoutNarrowing(OrderDao::searchOrderRowsWhere(queued));
    queuedSql.text = "select o.id, o.created_offline, o.server_confirmed_at_ms from orders o where " + queuedSql.text;
    const SalesWhere figured = SalesWhere::of(sel.history, sel.saleTimes);
    // The takings and the goods (a row or two an order, or every payment and line of those not
    // kept) are read beside the totals, on a read connection of their own.
    using sql::sales_days::FigureParts;
    auto takingsAndGoods = db_->read(
        [figured](sql::Session& s) { return sql::sales_days::figuresOf(s, figured.forEveryRow(s), FigureParts::paymentsPart | FigureParts::unitsPart); },
        wanted, 2);
    auto body = [figured, queuedSql, anyQueued = !queued.amongIds->isEmpty(), snapshot = sel.snapshot,
                 counted = counted_](sql::Session& s) {
        // Summed by SQL over the selection's rows, none of them read here.
        const sql::sales_days::Figures f = sql::sales_days::figuresOf(s, figured.forEveryRow(s), FigureParts::totalsPart);
        counted->keep(s, figured.walked, f.dayOrders);
        SalesStatusCounts counts;
        counts.add(OutboundEntityStatus::synced, f.daySynced);
        if (anyQueued) {
            OrderDao::eachRow(s, queuedSql, [&](const sql::Statement& st) {
                const OutboundEntityStatus recorded =
                    outboundStatusFromOrderOrigin(!st.isNull(1) && st.int64(1) != 0, st.isNull(2) ? std::nullopt : std::optional<qint64>(st.int64(2)));
                counts.add(recorded, -1);
                counts.add(snapshot.of(st.text(0), OutboundEntityKind::order, recorded));
            });
        }
        return std::make_pair(counts, f);
    };
    // The totals hold the selection's count: on the count's connection, so that the list's
    // count asked behind them takes it; the first connection stays free for the list's page.
    auto reading = db_->read(std::move(body), wanted, kCountConnection);
    auto [counts, figures] = co_await std::move(reading);
    sql::sales_days::takePart(figures, co_await std::move(takingsAndGoods), FigureParts::paymentsPart | FigureParts::unitsPart);
    co_return salesStatsOf(figures.dayOrders, counts, figures);
}

Stream<QList<OrderSnapshot>> AllSalesDbClient::watchOrders(std::function<QStringList()> shownIds) {
    auto orders = orders_;
    auto reads = watchReads_;
    std::function<QCoro::Task<QList<OrderSnapshot>>()> read = [orders, shownIds, reads]() -> QCoro::Task<QList<OrderSnapshot>> {
        ++*reads;
        auto hydrating = orders->hydrateIds(shownIds ? shownIds() : QStringList());
        co_return co_await std::move(hydrating);
    };
    try {
        return readAfterChanges<QList<OrderSnapshot>>(orders_->watchChanges(), std::move(read));
    } catch (...) {
        Log::e(QStringLiteral("watch orders error"), std::current_exception());
        return Stream<QList<OrderSnapshot>>([](StreamHandlers<QList<OrderSnapshot>> h) {
            if (h.onDone) h.onDone();
            return Subscription();
        });
    }
}

Stream<QList<ShopSnapshot>> AllSalesDbClient::watchShops() { return db_->shopDao().watchAll(); }

Stream<QList<UserSnapshot>> AllSalesDbClient::getUsers() { return db_->userDao().watchAll(); }

Stream<QList<CompanyPaymentTypeSnapshot>> AllSalesDbClient::getCompanyPaymentTypes() { return db_->companyPaymentTypeDao().watchAll(); }

Stream<Permissions> AllSalesDbClient::getUserPermissions() {
    return db_->userPermissionsDao().watch().map([](const UserPermissionsSnapshot& tree) {
        const PermissionsBySlug bySlug = UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(tree);
        Permissions out;
        for (const auto& slug : bySlug.keys()) {
            if (auto p = bySlug.value(slug)) out.insert(slug, *p);
        }
        return out;
    });
}

QCoro::Task<QString> AllSalesDbClient::getOrderPrefix() { co_return storage_ ? storage_->orderPrefix() : QString(); }

}  // namespace tovix::all_sales
