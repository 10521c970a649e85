/*
 * Turns events into states for the sales history: a handler registered in the constructor reads
 * the current state, awaits the repository if it must, and emits a changed copy. SetFilter only
 * stores the selection; the list and the figures come from separate GetOrdersByDate and
 * GetOrdersStats events, which have to be added after it. `listRun_` and `statsRun_` number the
 * reads, so an answer overtaken by a newer read or selection is dropped. Local data streams are
 * fed back in as events and change the state through the same handlers.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/all_sales/presentation/all_sales_bloc.h"

#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/functions/shop_clock.h"

#include "core/async/pool_sequence.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace tovix::all_sales {

namespace {

using SalesEmitter = AllSalesBloc::Emitter;

// Orders read for the export at a time: each slice's rows are written while the next is read.
constexpr int kExportSlice = 500;

// Copies the state at the moment of the emission, not from before an await, so changes other
// handlers made meanwhile are kept. A finished emitter makes it a no-op, which is why callers need
// no check of their own before it.
template <class Fill>
void emitSales(const SalesEmitter& emit, Fill fill) {
    if (emit.isDone()) return;
    auto next = emit.state();
    fill(next);
    emit(std::move(next));
}

// No selection gives none rather than an empty string, so the query field stays unset. Keys "a"
// and "b" give "a,b"; an option without a key still takes its place as an empty part.
std::optional<QString> joinedKeys(const QList<Option>& options) {
    if (options.isEmpty()) return std::nullopt;
    QStringList keys;
    for (const auto& o : options) keys.push_back(o.key.value_or(QString()));
    return keys.join(QLatin1Char(','));
}

QString salesDay(const QDateTime& t) { return t.date().toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

bool AllSalesState::can(const QString& slug) const { return tovix::isActive(permissionMap(), slug); }

// Rebuilt from the list at each call. Entries without a slug share the empty key, and where a slug
// repeats the later entry replaces the earlier.
Permissions AllSalesState::permissionMap() const {
    Permissions out;
    for (const auto& p : permissions) out.insert(p.slug.value_or(QString()), p);
    return out;
}

OrdersStatsEntity emptyOrdersStats() {
    OrdersStatsEntity s;
    s.count = s.fail = s.success = s.online = s.offline = 0;
    s.productCount = s.serviceCount = s.returnOrderCount = s.returnOrderSum = s.exchangeOrderCount = s.exchangeOrderSum = 0;
    s.totalTransactionsSum = s.totalReturnalsCount = s.totalReturnalsSum = s.totalExchangesCount = s.totalExchangesSum = 0;
    s.totalProductsMeasurementValue = s.totalReturnedMeasurementValue = s.totalExchangeMeasurementValue = 0;
    return s;
}

namespace {
AllSalesState initialSalesState(const QDateTime& start, const QDateTime& end) {
    AllSalesState s;
    s.stats = emptyOrdersStats();
    s.startDate = start;
    s.endDate = end;
    return s;
}
}  // namespace

// The base is built before `deps_`, so `deps.startDate` and `deps.endDate` are read before the
// move empties `deps`.
AllSalesBloc::AllSalesBloc(Deps deps, QObject* parent)
    : Bloc(QStringLiteral("AllSalesBloc"), initialSalesState(deps.startDate, deps.endDate), parent), deps_(std::move(deps)) {
    if (deps_.analytics) deps_.analytics(QStringLiteral("searchOrder: processOrdersCacheResponse()"));

    on<GetOrdersByDate>([this](GetOrdersByDate event, Emitter emit) -> QCoro::Task<void> {
        // Only the newest read decides the list.
        const int run = ++listRun_;
        if (!event.background) emitSales(emit, [](AllSalesState& s) { s.getOrdersStatus = SubmissionStatus::inProgress; });
        if (emit.isDone()) co_return;
        AllSalesQuery query = listQuery(emit.state(), event.tab);
        // The rows first where the selection takes long to count: its count follows.
        query.countLater = true;
        std::exception_ptr failure;
        OrderByDateEntity answer;
        try {
            auto reading = deps_.repository->getOrdersByDate(query);
            answer = co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
        // While this read waited, a newer one or a changed filter may have raised `listRun_`: read
        // 4 that wakes to find 5 leaves without touching the state, even if it failed. `isDone` is
        // tested first, so the member is read only while the emitter is open.
        if (emit.isDone() || run != listRun_) co_return;
        if (failure) {
            Log::e(QStringLiteral("get orders error"), failure);
            emitSales(emit, [&](AllSalesState& s) {
                s.getOrdersStatus = SubmissionStatus::failure;
                s.errorMessage = net::errorMessage(failure);
            });
            co_return;
        }
        emitSales(emit, [&](AllSalesState& s) {
            s.getOrdersStatus = SubmissionStatus::success;
            // With `countLater` the page may come uncounted; then `answer.count` is not known, and
            // the old count and its stale mark stay until countOrders answers.
            if (answer.counted) {
                s.maxOrdersCount = answer.count;
                s.countStale = false;
            }
            s.ordersGroups = answer.groups;
        });
        // Success lasts for one emission, so the next one is a change of status again, even for a
        // background read, which does not show inProgress.
        emitSales(emit, [](AllSalesState& s) { s.getOrdersStatus = SubmissionStatus::initial; });
        if (answer.counted) co_return;
        // Until the count comes the title shows none and the pager the page shown (a count of the
        // same selection stays while a page is turned).
        qint64 count = 0;
        try {
            auto counting = deps_.repository->countOrders(query);
            count = co_await std::move(counting);
        } catch (...) {
            failure = std::current_exception();
        }
        if (emit.isDone() || run != listRun_) co_return;
        if (failure) {
            Log::e(QStringLiteral("count orders error"), failure);
            reportError(failure);
            co_return;
        }
        emitSales(emit, [&](AllSalesState& s) {
            s.maxOrdersCount = count;
            s.countStale = false;
        });
    });

    // Does not set `statsStatus` to inProgress itself: SetFilter does so when the selection
    // changes, and a plain read again leaves the old figures standing until the new ones replace
    // them.
    on<GetOrdersStats>([this](GetOrdersStats, Emitter emit) -> QCoro::Task<void> {
        const int run = ++statsRun_;
        const AllSalesQuery query = statsQuery(emit.state());
        std::exception_ptr failure;
        OrdersStatsEntity stats;
        try {
            auto reading = deps_.repository->getOrdersStats(query);
            stats = co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
        if (emit.isDone() || run != statsRun_) co_return;
        if (failure) {
            emitSales(emit, [](AllSalesState& s) { s.statsStatus = SubmissionStatus::failure; });
            reportError(failure);
            co_return;
        }
        emitSales(emit, [&](AllSalesState& s) {
            s.stats = stats;
            s.statsStatus = SubmissionStatus::success;
        });
    });

    on<SetFilter>([this](SetFilter event, Emitter emit) -> QCoro::Task<void> {
        // GetOrderPrefix leaves the prefix empty when it fails, so a filter change is also the
        // next try.
        if (emit.state().orderPrefix.isEmpty()) add(GetOrderPrefix{});
        // Page and limit are left out: they move within the same selection, whose count and
        // figures still hold.
        const bool reset = event.search || event.filter || event.startDate || event.endDate;
        if (reset) {
            // A read of the selection before is let go, and its figures are no longer the
            // selection's: the panel shows none until the new ones come.
            ++listRun_;
            ++statsRun_;
        }
        emitSales(emit, [&](AllSalesState& s) {
            if (reset) {
                s.statsStatus = SubmissionStatus::inProgress;
                s.countStale = true;
            }
            if (event.startDate) s.startDate = *event.startDate;
            if (event.endDate) s.endDate = *event.endDate;
            if (event.search) s.search = event.search;
            if (event.limit) s.limit = *event.limit;
            if (event.filter) s.filter = *event.filter;
            // An explicit page wins; otherwise a new selection goes back to page 1. On page 4, a
            // new search gives 1, a new limit alone keeps 4, and a search sent with page 2 gives
            // 2.
            s.page = event.page ? *event.page : (reset ? 1 : s.page);
            s.setFilterStatus = SubmissionStatus::success;
        });
        emitSales(emit, [](AllSalesState& s) { s.setFilterStatus = SubmissionStatus::initial; });
        co_return;
    });

    on<SetPaymentTypes>([](SetPaymentTypes event, Emitter emit) -> QCoro::Task<void> {
        emitSales(emit, [&](AllSalesState& s) { s.paymentTypes = event.paymentTypes; });
        co_return;
    });
    on<SetUsers>([](SetUsers event, Emitter emit) -> QCoro::Task<void> {
        emitSales(emit, [&](AllSalesState& s) { s.users = event.users; });
        co_return;
    });
    on<SetShops>([](SetShops event, Emitter emit) -> QCoro::Task<void> {
        emitSales(emit, [&](AllSalesState& s) { s.shops = event.shops; });
        co_return;
    });

    on<SetPermissions>([](SetPermissions event, Emitter emit) -> QCoro::Task<void> {
        // Read before the emission below changes it. The status starts in progress and ends at
        // initial, so only the first permissions are announced; later ones just replace the list.
        const bool first = emit.state().setPermissionsStatus == SubmissionStatus::inProgress;
        emitSales(emit, [&](AllSalesState& s) {
            s.permissions = event.permissions.values();
            if (first) s.setPermissionsStatus = SubmissionStatus::success;
        });
        if (first) emitSales(emit, [](AllSalesState& s) { s.setPermissionsStatus = SubmissionStatus::initial; });
        co_return;
    });

    // Replaces shown rows in place and never adds, removes or regroups any: an order whose sale
    // day changed stays under its old day until the next list read.
    on<UpdateOrders>([](UpdateOrders event, Emitter emit) -> QCoro::Task<void> {
        QHash<QString, const OrderEntity*> byId;
        // The map points into `event.orders`, which the coroutine's frame holds, so that list must
        // stay unchanged until the emission is done.
        for (const auto& o : event.orders) byId.insert(o.id.value_or(QString()), &o);
        emitSales(emit, [&](AllSalesState& s) {
            for (auto& group : s.ordersGroups) {
                for (auto& order : group.orders) {
                    if (const auto* fresh = byId.value(order.id.value_or(QString()))) order = *fresh;
                }
            }
        });
        co_return;
    });

    on<GetOrderPrefix>([this](GetOrderPrefix, Emitter emit) -> QCoro::Task<void> {
        std::exception_ptr failure;
        QString prefix;
        try {
            auto reading = deps_.repository->getOrderPrefix();
            prefix = co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
        if (emit.isDone()) co_return;
        if (failure) {
            Log::e(QStringLiteral("get order prefix error"), failure);
            reportError(failure);
            co_return;
        }
        emitSales(emit, [&](AllSalesState& s) { s.orderPrefix = prefix; });
    });

    on<ExportOrdersInExcel>([this](ExportOrdersInExcel, Emitter emit) -> QCoro::Task<void> {
        emitSales(emit, [](AllSalesState& s) {
            s.exportOrdersStatus = SubmissionStatus::inProgress;
            s.exportedOrders = 0;
            // The list's count stands in until the first slice brings the export's own, which can
            // differ, since the list may be narrowed by a tab.
            s.exportTotal = s.maxOrdersCount;
        });
        if (emit.isDone()) co_return;
        // Query and dates are taken once, so a filter changed during the export affects neither
        // the rows asked for nor the dates given to save().
        const AllSalesQuery query = exportQuery(emit.state());
        const QDate start = emit.state().startDate.date(), end = emit.state().endDate.date();
        std::exception_ptr failure;
        QString path;
        try {
            if (!deps_.exporter) throw std::runtime_error("no spreadsheet exporter");
            // Each slice's rows are written on the pool while the next slice is read.
            auto sheet = std::make_shared<SalesExportSheet>();
            auto writes = std::make_shared<async::PoolSequence>();
            auto reading = eachOrderSliceOf(deps_.repository, query, kExportSlice,
                                            [sheet, writes, emit](OrderByDateEntity slice, qint64 given, qint64 count) -> QCoro::Task<void> {
                                                // The job owns its slice and shares the sheet, so
                                                // both stay alive even if it runs after this
                                                // callback has ended.
                                                auto queueing = writes->add([sheet, slice = std::move(slice)] { sheet->append(slice); });
                                                co_await std::move(queueing);
                                                emitSales(emit, [&](AllSalesState& s) {
                                                    s.exportedOrders = given;
                                                    s.exportTotal = count;
                                                });
                                            });
            // save() takes the same sheet the queued jobs append to, so it may start only after
            // this await has ended.
            auto read = async::awaitReadThenWrites(std::move(reading), *writes);
            co_await std::move(read);
            auto saving = deps_.exporter->save(std::move(sheet), start, end);
            path = co_await std::move(saving);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) Log::e(QStringLiteral("Error exporting orders"), failure);
        if (emit.isDone()) co_return;
        if (!failure) {
            lastExport_ = path;
            Log::i(QStringLiteral("sales exported to %1").arg(QDir::toNativeSeparators(path)));
        }
        emitSales(emit, [&](AllSalesState& s) {
            s.exportOrdersStatus = failure ? SubmissionStatus::failure : SubmissionStatus::success;
            s.exportedFile = failure ? QString() : QDir::toNativeSeparators(path);
        });
        emitSales(emit, [](AllSalesState& s) { s.exportOrdersStatus = SubmissionStatus::initial; });
    });

    // Only now that every handler is registered: a stream may give its first value while it is
    // being listened to (a read the database answered before it was awaited), and an event
    // added before its handler would be lost.
    watchLocalData();
    add(GetOrderPrefix{});
}

// The stream callbacks hold `this`, so the subscriptions go before any member is destroyed.
// Resetting an empty optional does nothing, so it does not matter if onClosing has run before.
AllSalesBloc::~AllSalesBloc() { onClosing(); }

void AllSalesBloc::onClosing() {
    permissions_.reset();
    paymentTypes_.reset();
    users_.reset();
    shops_.reset();
    shown_.reset();
}

void AllSalesBloc::watchLocalData() {
    auto& repo = *deps_.repository;
    auto hook = [this](std::exception_ptr e) { reportError(e); };
    permissions_.emplace(repo.getUserPermissions().listen([this](const Permissions& p) { add(SetPermissions{p}); }));
    paymentTypes_.emplace(repo.getCompanyPaymentTypes().listen([this](const QList<PaymentTypeEntity>& l) { add(SetPaymentTypes{l}); }, hook));
    users_.emplace(repo.getUsers().listen([this](const QList<UserEntity>& l) { add(SetUsers{l}); }, hook));
    shops_.emplace(repo.watchShops().listen([this](const QList<ShopEntity>& l) { add(SetShops{l}); }, hook));
    // The ids are asked through a callback instead of being fixed here, so one subscription
    // follows whatever page is on screen.
    shown_.emplace(repo.watchOrders([this] { return shownOrderIds(); }).listen([this](const QList<OrderEntity>& orders) {
        if (!orders.isEmpty()) add(UpdateOrders{orders});
    }));
}

QDate AllSalesBloc::today() const { return deps_.today ? deps_.today() : ShopClock::now().date(); }

QStringList AllSalesBloc::shownOrderIds() const {
    QStringList ids;
    for (const auto& g : state().ordersGroups) {
        for (const auto& o : g.orders) {
            if (o.id && !o.id->isEmpty()) ids.push_back(*o.id);
        }
    }
    return ids;
}

// The list and export queries start from this one, so a change here reaches them as well. Status
// and transaction type stay unset.
AllSalesQuery AllSalesBloc::statsQuery(const AllSalesState& s) const {
    AllSalesQuery q;
    q.startDate = salesDay(s.startDate);
    q.endDate = salesDay(s.endDate);
    q.search = s.search;
    q.paymentTypeIds = joinedKeys(s.filter.selectedPayments);
    if (s.filter.selectedSeller) q.sellerId = s.filter.selectedSeller->key;
    if (s.filter.selectedCashier) q.userId = s.filter.selectedCashier->key;
    // Without the permission the user's own shop is forced, whatever shops the filter holds; with
    // it, an empty selection leaves the shops unset.
    q.shopIds = s.can(QStringLiteral("orders-other-shops")) ? joinedKeys(s.filter.selectedShops) : std::optional<QString>(deps_.userShopId);
    q.sumFrom = s.filter.sumFrom;
    q.sumTo = s.filter.sumTo;
    q.limit = s.limit;
    q.page = s.page;
    return q;
}

AllSalesQuery AllSalesBloc::listQuery(const AllSalesState& s, int tab) const {
    AllSalesQuery q = statsQuery(s);
    q.status = tabKeyOf(tab);
    q.transactionType = s.filter.transactionType;
    // Tab 5 ignores the chosen period and runs from a fixed early day up to today.
    if (tab == 5) {
        q.startDate = QStringLiteral("2000-01-01");
        q.endDate = today().toString(QStringLiteral("yyyy-MM-dd"));
    }
    return q;
}

// Keeps the chosen period and the rest of the filter but neither the tab nor the transaction type,
// so the export can hold more orders than the list counts.
AllSalesQuery AllSalesBloc::exportQuery(const AllSalesState& s) const {
    AllSalesQuery q = statsQuery(s);
    q.status = tab_keys::all;
    return q;
}

}  // namespace tovix::all_sales
