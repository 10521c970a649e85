#pragma once

// The sales history's questions answered from the local database: the orders of a selection
// (tab, period, filters, search), a page of them, their statistics, the shown orders re-read
// after changes, the reference lists and the order prefix.

#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/sales_days.h"
#include "core/database_sqlite/stream.h"
#include "features/all_sales/domain/all_sales_entities.h"
#include "shared/domain/models/orders_stats_entity.h"
#include "core/shared_ui/status/outbound_entity_status.h"

#include <QCoroTask>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>

namespace tovix {
class LocalStorage;
class OrderDao;
class OutboundStatusSnapshots;
class TovixSqliteDatabase;
struct OrderTableData;
}  // namespace tovix

namespace tovix::all_sales {

// One selected order row: its id and its outbound status.
struct MatchedOrder {
    QString id;
    OutboundEntityStatus status = OutboundEntityStatus::notQueued;
    OutboundEntityStatus recorded = OutboundEntityStatus::notQueued;
};

struct SalesCountMemo;

struct OrderSearchPage {
    qint64 count = 0;
    bool counted = true;  // false: the page came first, `count` not read
    QList<OrderSnapshot> orders;
    QSet<QString> fiscalDataMissing;  // of these orders
};

// Whether an order of that outbound status is listed under the tab key (none: "all").
bool belongsToTab(OutboundEntityStatus status, const std::optional<QString>& key);

// Runs `read` after each value of `trigger`: values that arrive during a read fold into one
// more read, nothing is read before the first value, and a failed read is an error event.
template <class T>
Stream<T> readAfterChanges(Stream<QSet<QString>> trigger, std::function<QCoro::Task<T>()> read);

class AllSalesDbClient {
public:
    AllSalesDbClient(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<OrderDao> orders,
                     std::shared_ptr<OutboundStatusSnapshots> statuses, std::shared_ptr<LocalStorage> storage);

    QCoro::Task<OrderSearchPage> searchOrders(QString companyId, AllSalesQuery query);
    QCoro::Task<OrderByDateEntity> getOrders(AllSalesQuery query);
    QCoro::Task<qint64> countOrders(AllSalesQuery query);
    // Every id the search finds, in list order (the page and limit left aside); those orders.
    QCoro::Task<std::optional<QStringList>> everyOrderId(AllSalesQuery query);
    QCoro::Task<OrderByDateEntity> ordersOf(QStringList ids);
    QCoro::Task<OrdersStatsEntity> getOrdersStats(AllSalesQuery query);
    // `stats` with the period report's goods per unit of the selection, read from its rows.
    QCoro::Task<OrdersStatsEntity> withReportGoods(AllSalesQuery query, OrdersStatsEntity stats);
    // From the kept sales days where the selection is a plain period, or one payment type or a
    // seller (and they are there), else from the selection's rows; the same figures either way.
    QCoro::Task<OrdersStatsEntity> statsOf(QString companyId, AllSalesQuery query);
    QCoro::Task<OrdersStatsEntity> statsOfRows(QString companyId, AllSalesQuery query);
    Stream<QList<OrderSnapshot>> watchOrders(std::function<QStringList()> shownIds);
    Stream<QList<ShopSnapshot>> watchShops();
    Stream<QList<UserSnapshot>> getUsers();
    Stream<QList<CompanyPaymentTypeSnapshot>> getCompanyPaymentTypes();
    Stream<Permissions> getUserPermissions();
    QCoro::Task<QString> getOrderPrefix();

    // The rows of the selection in list order (newest sale first), for a tab that an order's
    // status decides.
    QCoro::Task<QList<MatchedOrder>> matchingRows(QString companyId, AllSalesQuery query);

    // How many reads the shown-orders watch has made; for tests.
    int watchReads() const { return *watchReads_; }

private:
    QCoro::Task<QList<MatchedOrder>> matchingRowsWhile(QString companyId, AllSalesQuery query, std::function<bool()> wanted);
    QCoro::Task<OrdersStatsEntity> statsOfRowsWhile(QString companyId, AllSalesQuery query, std::function<bool()> wanted);
    // The noted days the selection reads summed again on the database thread, a few a slice, so
    // that the read connection finds them kept.
    QCoro::Task<void> catchUpKeptDays(sql::sales_days::Selection selection);

    std::shared_ptr<TovixSqliteDatabase> db_;
    std::shared_ptr<OrderDao> orders_;
    std::shared_ptr<OutboundStatusSnapshots> statuses_;
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<int> watchReads_ = std::make_shared<int>(0);
    std::shared_ptr<SalesCountMemo> counted_;
    // The reads of the history run on the database's read connection, beside its writer. The
    // newest list and figures asked: an older read of either, still queued or running there,
    // stops (the page shows only the newest), so each key typed does not add its read to the
    // wait of the last one.
    std::shared_ptr<std::atomic<quint64>> listAsked_, statsAsked_;
};

// ---- template definition ----

template <class T>
Stream<T> readAfterChanges(Stream<QSet<QString>> trigger, std::function<QCoro::Task<T>()> read) {
    return Stream<T>([trigger, read](StreamHandlers<T> h) {
        struct Run {
            bool reading = false;
            bool pending = false;
            bool sourceDone = false;
            bool cancelled = false;
            Subscription source;
            StreamHandlers<T> out;
            std::function<QCoro::Task<T>()> read;
            void finish() {
                if (cancelled) return;
                cancelled = true;
                if (out.onDone) out.onDone();
            }
        };
        auto run = std::make_shared<Run>();
        run->out = std::move(h);
        run->read = read;
        struct Loop {
            static QCoro::Task<void> readUntilCurrent(std::shared_ptr<Run> r) {
                r->reading = true;
                do {
                    r->pending = false;
                    std::exception_ptr failure;
                    std::optional<T> value;
                    try {
                        auto reading = r->read();
                        value = co_await std::move(reading);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    if (r->cancelled) break;
                    if (failure) {
                        if (r->out.onError) r->out.onError(failure);
                    } else if (r->out.onValue) {
                        r->out.onValue(*value);
                    }
                } while (r->pending && !r->cancelled);
                r->reading = false;
                if (r->sourceDone) r->finish();
            }
        };
        std::weak_ptr<Run> weak = run;
        run->source = trigger.listen(
            [weak](const QSet<QString>&) {
                auto r = weak.lock();
                if (!r || r->cancelled) return;
                if (r->reading) {
                    r->pending = true;
                    return;
                }
                Loop::readUntilCurrent(r);
            },
            [weak](std::exception_ptr error) {
                auto r = weak.lock();
                if (r && !r->cancelled && r->out.onError) r->out.onError(error);
            },
            [weak] {
                auto r = weak.lock();
                if (!r) return;
                r->sourceDone = true;
                if (!r->reading) r->finish();
            });
        return Subscription([run] {
            run->cancelled = true;
            run->source.cancel();
        });
    });
}

}  // namespace tovix::all_sales
