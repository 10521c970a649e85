// The sales history over 100 000 orders of five lines in three shops with four payment types and
// eight sellers: one search keystroke (a page of the list and the statistics) through the
// repository, beside the bare select of the same rows; the period change (a day of 500 orders, a
// week, a month, the year of all of them) as the page sends it through its controller, each beside the bare SQL of
// the same page, count and figures; a search by order number over the year as the page sends it;
// and the period report of one day (500 orders): its statistics and its PDF. The page's store
// reads the statuses of the last thousand sales from an outbound queue. Medians are printed
// as counters; the aims are one frame for a list and 50 ms for its figures, 200 ms for the report.

#include "bench_orders.h"
#include "bench_support.h"
#include "bench_task_wait.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/sales_days.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "features/all_sales/data/all_sales_repository_impl.h"
#include "features/all_sales/presentation/all_sales_bloc.h"
#include "features/all_sales/presentation/all_sales_export.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "shared/domain/entities/cheque_entity.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/presentation/receipt/app_files.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using namespace tovix;
using namespace tovix::all_sales;
using Clock = std::chrono::steady_clock;

constexpr int kOrders = 100000;
constexpr int kChunk = 5000;
constexpr int kDays = 200;
constexpr int kRuns = 100;

double salesMillis(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// A GUI application: the report lays its text out with fonts. It outlives every other static
// (the fonts and the database the benchmarks keep), so it is never destroyed.
QGuiApplication& salesApp() {
    static int argc = 1;
    static char name[] = "all_sales_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* instance = new QGuiApplication(argc, argv);
    return *instance;
}

template <class T>
T salesWait(QCoro::Task<T> task) {
    salesApp();
    return bench::waitFor(std::move(task));
}

// The sample sale, its lines credited to one of eight sellers (the first line to the next one as
// well): a seller's filter picks an eighth of the orders.
OrderSnapshot salesOrderAt(int i) {
    OrderSnapshot o = bench::sampleSaleAt(i, kDays);
    auto& items = *o.orderDetail->orderItems;
    for (int l = 0; l < items.size(); ++l) {
        QList<OrderSellersRecord> credits{OrderSellersRecord{items[l].id.value() + QStringLiteral("-s"), QStringLiteral("sl-%1").arg(i % 8), std::nullopt}};
        if (l == 0) credits.push_back(OrderSellersRecord{items[l].id.value() + QStringLiteral("-t"), QStringLiteral("sl-%1").arg((i + 1) % 8), std::nullopt});
        items[l].sellers = credits;
    }
    return o;
}

// The `n`th sale written after the fixture, with the id `prefix`-n, sold at `soldAt`.
OrderSnapshot salesWrittenAfter(int n, const QString& prefix, const QString& soldAt) {
    OrderSnapshot sale = salesOrderAt(kOrders + n);
    sale.id = prefix + QLatin1Char('-') + QString::number(n);
    sale.displaySoldAt = soldAt;
    return sale;
}

// The outbound queue of a till that sells offline: the statuses of the last thousand sales
// (most sent, some on their way, a few refused), as the figures read them.
class SalesQueue final : public OutboundStatusSnapshots {
public:
    SalesQueue() {
        OutboundEntityStatuses statuses;
        for (int i = kOrders - 1000; i < kOrders; ++i) {
            const auto status = i % 50 == 0 ? OutboundEntityStatus::failed : i % 10 == 0 ? OutboundEntityStatus::sending
                                                                                         : OutboundEntityStatus::synced;
            statuses[OutboundEntityKey{QStringLiteral("o-%1").arg(i, 6, 10, QLatin1Char('0')), OutboundEntityKind::order}] = status;
        }
        current_ = OutboundStatusSnapshot(QDateTime::currentDateTimeUtc(), statuses, {}, {});
    }
    const OutboundStatusSnapshot& read() const override { return current_; }
    Subscription snapshots(std::function<void(const OutboundStatusSnapshot&)> fn) override {
        fn(current_);
        return {};
    }

private:
    OutboundStatusSnapshot current_;
};

struct SalesFixture {
    QTemporaryDir dir;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<OrderDao> orders;
    std::shared_ptr<AllSalesRepositoryImpl> repository;
    // The page's own repository: the company read from the settings, as the page has it.
    std::shared_ptr<AllSalesRepositoryImpl> signedIn;

    // TOVIX_BENCH_SALES_FIXTURE names a file that keeps the imported orders between runs: copied
    // in when it is there, written after the import when it is not (the import takes minutes).
    SalesFixture() {
        salesApp();
        const QString file = dir.filePath("tovix.sqlite"), kept = qEnvironmentVariable("TOVIX_BENCH_SALES_FIXTURE");
        const bool reused = !kept.isEmpty() && QFileInfo::exists(kept) && QFile::copy(kept, file);
        db = salesWait(TovixSqliteDatabase::openFile(file, false));
        orders = std::make_shared<OrderDao>(*db);
        // Written as a first download writes a shop's sales: the indexes, the search texts and
        // the sales days built after the load.
        if (!reused) salesWait(orders->suspendIndexesForLoad());
        for (int start = 0; !reused && start < kOrders; start += kChunk) {
            QList<OrderSnapshot> chunk;
            for (int i = start; i < start + kChunk; ++i) chunk.push_back(salesOrderAt(i));
            if (!salesWait(orders->importAll(chunk))) std::fprintf(stderr, "import failed\n");
        }
        if (!reused) salesWait(orders->restoreIndexesAfterLoad());
        settle();
        if (!reused && !kept.isEmpty()) {
            salesWait(db->run([kept](sql::Session& s) { s.execute("VACUUM INTO ?", kept); }));
        }
        auto client = std::make_shared<AllSalesDbClient>(db, orders, nullptr, nullptr);
        repository = std::make_shared<AllSalesRepositoryImpl>(client);
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{{QStringLiteral("companyId"), QStringLiteral("co")}});
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        auto storage = salesWait(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        signedIn = std::make_shared<AllSalesRepositoryImpl>(std::make_shared<AllSalesDbClient>(db, orders, std::make_shared<SalesQueue>(), storage));
    }

    // Until the database thread has summed the days the load noted, as a till has some seconds
    // after its first download: the periods are timed on a shop's history, not on the end of the
    // fixture's own set-up.
    void settle() {
        const auto start = Clock::now();
        const auto noted = [this] {
            return salesWait(db->read([](sql::Session& s) {
                const auto days = s.scalar("SELECT (SELECT count(*) FROM search_index_sales_noted) + (SELECT count(*) FROM search_index_sales_noted_orders)");
                return days && std::holds_alternative<qint64>(*days) ? std::get<qint64>(*days) : qint64(0);
            }));
        };
        while (noted() > 0 && salesMillis(start) < 300'000) {
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
        std::fprintf(stderr, "the sales days summed %.1f s after the load (%lld days and orders left noted)\n", salesMillis(start) / 1000.0, qint64(noted()));
    }
};

SalesFixture& salesFixture() {
    static SalesFixture f;
    return f;
}

AllSalesQuery keystroke() {
    AllSalesQuery q;
    q.startDate = QStringLiteral("2024-03-01");
    q.endDate = QStringLiteral("2024-03-01");
    q.search = QStringLiteral("tx-1");
    q.shopIds = QStringLiteral("shop-1");
    q.status = tab_keys::all;
    q.limit = 10;
    return q;
}

void salesReport(benchmark::State& state, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

// The companyId is read from the settings, which the bench has none of: the repository is
// asked through the client with the company given.
void BM_SearchKeystroke(benchmark::State& state) {
    auto& f = salesFixture();
    auto client = f.repository->client();
    std::vector<double> ms;
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            const auto start = Clock::now();
            auto page = salesWait(client->searchOrders(QStringLiteral("co"), keystroke()));
            auto stats = salesWait(client->statsOf(QStringLiteral("co"), keystroke()));
            benchmark::DoNotOptimize(page.count + stats.count.value_or(0));
            ms.push_back(salesMillis(start));
        }
    }
    salesReport(state, ms);
}

// The bare select of the keystroke's rows, as the store runs it (the day holds 500 orders, so
// the sale-time index alone picks them) and through the search index as well.
void salesRawSelect(benchmark::State& state, bool throughSearchIndex) {
    auto& f = salesFixture();
    OrderHistoryQuery h;
    h.companyId = QStringLiteral("co");
    h.searchText = QStringLiteral("tx-1");
    h.shopIds = QStringLiteral("shop-1");
    h.firstDay = h.lastDay = QDate(2024, 3, 1);
    OrderSql sql = OrderDao::searchOrderRowsSql(h);
    if (!throughSearchIndex) {
        sql.narrowed.clear();
        sql.narrowedValues.clear();
    }
    std::vector<double> ms;
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            const auto start = Clock::now();
            auto body = [sql](sql::Session& s) { return OrderDao::selectOrders(s, sql).size(); };
            benchmark::DoNotOptimize(salesWait(f.db->run(std::move(body))));
            ms.push_back(salesMillis(start));
        }
    }
    salesReport(state, ms);
}

void BM_RawSelectOfTheSameRows(benchmark::State& state) { salesRawSelect(state, false); }
void BM_RawSelectThroughTheSearchIndex(benchmark::State& state) { salesRawSelect(state, true); }

// The page's controller driven as the page drives it: a period (or a search) set, and on its
// pulse the figures and the list of the tab "all" asked. Times run from the change to the list's
// state and to the figures' state.
struct PageDriver {
    std::unique_ptr<AllSalesBloc> bloc;
    Subscription listening;
    bool pulse = false;
    std::optional<Clock::time_point> listAt, statsAt, countAt;
    double countMs = 0;  // of the last change: its list's count, which may follow the rows
    std::optional<QString> awaited;
    OrdersStatsEntity shownStats;

    explicit PageDriver(std::shared_ptr<AllSalesRepository> repository) {
        AllSalesBloc::Deps deps;
        deps.repository = std::move(repository);
        deps.startDate = deps.endDate = QDateTime(QDate(2024, 1, 1), QTime(10, 0));
        bloc = std::make_unique<AllSalesBloc>(std::move(deps));
        listening = bloc->listen([this](const AllSalesState& s) {
            const bool rising = s.setFilterStatus == SubmissionStatus::success && !pulse;
            pulse = s.setFilterStatus == SubmissionStatus::success;
            if (rising) {
                bloc->add(GetOrdersStats{});
                bloc->add(GetOrdersByDate{0});
            }
            if (awaited && s.search != awaited) return;
            if (!listAt && s.getOrdersStatus == SubmissionStatus::success) listAt = Clock::now();
            if (!statsAt && s.statsStatus == SubmissionStatus::success) statsAt = Clock::now();
            if (listAt && !countAt && !s.countStale) countAt = Clock::now();
        });
    }
    ~PageDriver() {
        listening.cancel();
        bloc->close();
    }
    // The change, then the loop run until the list's rows, its count and the figures came; the
    // times of the rows and the figures in ms (the count's in `countMs`). With `search`, only the
    // states of that search count (those of an older key come no more, but a late one could come
    // before the change is taken).
    std::pair<double, double> change(SetFilter filter, std::optional<QString> search = std::nullopt) {
        listAt.reset();
        statsAt.reset();
        countAt.reset();
        awaited = std::move(search);
        const auto start = Clock::now();
        bloc->add(std::move(filter));
        while (!listAt || !statsAt || !countAt) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        countMs = std::chrono::duration<double, std::milli>(*countAt - start).count();
        return {std::chrono::duration<double, std::milli>(*listAt - start).count(),
                std::chrono::duration<double, std::milli>(*statsAt - start).count()};
    }
};

SetFilter periodFilter(QDate first, QDate last) {
    SetFilter f;
    f.page = 1;
    f.startDate = QDateTime(first, QTime(0, 0));
    f.endDate = QDateTime(last, QTime(23, 59, 59));
    return f;
}

void salesReportPair(benchmark::State& state, std::vector<double> list, std::vector<double> stats, qint64 orders, std::vector<double> counts = {}) {
    std::sort(list.begin(), list.end());
    std::sort(stats.begin(), stats.end());
    std::sort(counts.begin(), counts.end());
    if (!counts.empty()) state.counters["count_median_ms"] = counts[counts.size() / 2];
    state.counters["orders"] = double(orders);
    state.counters["list_median_ms"] = list[list.size() / 2];
    state.counters["list_worst_ms"] = list.back();
    state.counters["stats_median_ms"] = stats[stats.size() / 2];
    state.counters["stats_worst_ms"] = stats.back();
}

// Each change goes from a day of the first week to the period and back, and the period's own
// change is timed; with `afterSale` a sale of the period's last day is written before it.
void salesPeriodChange(benchmark::State& state, QDate first, QDate last, bool afterSale) {
    auto& f = salesFixture();
    PageDriver page(f.signedIn);
    page.change(periodFilter(QDate(2024, 1, 2), QDate(2024, 1, 2)));
    std::vector<double> list, stats;
    int sold = 0;
    for (auto _ : state) {
        for (int r = 0; r < 20; ++r) {
            page.change(periodFilter(QDate(2024, 1, 2), QDate(2024, 1, 2)));
            if (afterSale) {
                salesWait(f.orders->importAll({salesWrittenAfter(sold++, QStringLiteral("sold"), last.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 18:00:00"))}));
            }
            const auto [l, s] = page.change(periodFilter(first, last));
            list.push_back(l);
            stats.push_back(s);
        }
    }
    salesReportPair(state, list, stats, page.bloc->state().maxOrdersCount);
}

void BM_PeriodDay(benchmark::State& state) { salesPeriodChange(state, QDate(2024, 3, 1), QDate(2024, 3, 1), false); }
void BM_PeriodWeek(benchmark::State& state) { salesPeriodChange(state, QDate(2024, 3, 4), QDate(2024, 3, 10), false); }
void BM_PeriodMonth(benchmark::State& state) { salesPeriodChange(state, QDate(2024, 3, 1), QDate(2024, 3, 31), false); }
void BM_PeriodYear(benchmark::State& state) { salesPeriodChange(state, QDate(2024, 1, 1), QDate(2024, 12, 31), false); }
void BM_PeriodYearAfterASale(benchmark::State& state) { salesPeriodChange(state, QDate(2024, 1, 1), QDate(2024, 12, 31), true); }

// A search or a filter set over the year, as the search bar or the filter panel sends it, and
// taken off again; the change to it is timed (`filterOf` gives the run's). The figures of such a
// selection are summed from its rows. With `afterSale` a sale of a day of the fixture is written
// right before each change, as a cashier's sale comes in while a manager looks.
void salesFilteredYear(benchmark::State& state, int runs, const std::function<SetFilter(int)>& filterOf, bool afterSale = false) {
    auto& f = salesFixture();
    PageDriver page(f.signedIn);
    page.change(periodFilter(QDate(2024, 1, 1), QDate(2024, 12, 31)));
    std::vector<double> list, stats, counts;
    qint64 orders = 0;
    int sold = 0;
    for (auto _ : state) {
        for (int r = 0; r < runs; ++r) {
            const SetFilter filter = filterOf(r);
            if (afterSale) salesWait(f.orders->importAll({salesWrittenAfter(sold++, QStringLiteral("filtered"), QStringLiteral("2024-03-01 18:00:00"))}));
            const auto [l, s] = page.change(filter);
            orders = page.bloc->state().maxOrdersCount;
            list.push_back(l);
            stats.push_back(s);
            counts.push_back(page.countMs);
            SetFilter clear;
            if (filter.search) clear.search = QString();
            if (filter.filter) clear.filter = FilterModel{};
            page.change(clear);
        }
    }
    salesReportPair(state, list, stats, orders, counts);
}

// One order number at a time.
void BM_SearchOrderNumberInTheYear(benchmark::State& state) {
    salesFilteredYear(state, 20, [](int r) {
        SetFilter search;
        search.search = QStringLiteral("TX-%1").arg(31000 + r * 1777);
        return search;
    });
}

// An order number typed at a person's pace over the year, a key every 150 ms as the search bar
// sends each one, and taken off again; timed from the last key to the list's state and the
// figures' state. Each key asks its list and figures; those a later key makes old stop.
void BM_SearchTypedInTheYear(benchmark::State& state) {
    auto& f = salesFixture();
    PageDriver page(f.signedIn);
    page.change(periodFilter(QDate(2024, 1, 1), QDate(2024, 12, 31)));
    std::vector<double> list, stats;
    qint64 orders = 0;
    for (auto _ : state) {
        for (int r = 0; r < 5; ++r) {
            const QString number = QStringLiteral("TX-%1").arg(31000 + r * 1777);
            for (int k = 1; k < number.size(); ++k) {
                SetFilter key;
                key.search = number.left(k);
                page.bloc->add(std::move(key));
                const auto next = Clock::now() + std::chrono::milliseconds(150);
                while (Clock::now() < next) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
            SetFilter last;
            last.search = number;
            const auto [l, st] = page.change(std::move(last), number);
            orders = page.bloc->state().maxOrdersCount;
            list.push_back(l);
            stats.push_back(st);
            SetFilter clear;
            clear.search = QString();
            page.change(clear);
        }
    }
    salesReportPair(state, list, stats, orders);
}

// The sale screen's write (a sale into the order tables) while the history's longest read runs
// on the read connection (the figures of the year under a total: every order and line), timed
// write by write, beside the same write alone; the counter says how many writes ended while the
// read ran.
void BM_SaleWriteBesideAHistoryRead(benchmark::State& state) {
    auto& f = salesFixture();
    std::vector<double> alone, beside;
    int sold = 0;
    const auto writeOne = [&](std::vector<double>& into) {
        const OrderSnapshot sale = salesWrittenAfter(sold++, QStringLiteral("beside"), QStringLiteral("2025-02-01 12:00:00"));
        const auto start = Clock::now();
        salesWait(f.orders->importAll({sale}));
        into.push_back(salesMillis(start));
    };
    double readMs = 0;
    int during = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) writeOne(alone);
        AllSalesQuery everyOrder;
        everyOrder.startDate = QStringLiteral("2024-01-01");
        everyOrder.endDate = QStringLiteral("2024-12-31");
        everyOrder.sumFrom = 1 + state.iterations();
        const auto start = Clock::now();
        auto reading = std::make_shared<bool>(true);
        auto figures = [](std::shared_ptr<AllSalesRepositoryImpl> repository, AllSalesQuery q, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
            auto stats = repository->getOrdersStats(std::move(q));
            co_await std::move(stats);
            *flag = false;
        }(f.signedIn, everyOrder, reading);
        while (*reading && during < 200) {
            writeOne(beside);
            if (*reading) ++during;
        }
        salesWait(std::move(figures));
        readMs = salesMillis(start);
    }
    std::sort(alone.begin(), alone.end());
    std::sort(beside.begin(), beside.end());
    state.counters["writes_during_read"] = during;
    state.counters["read_ms"] = readMs;
    state.counters["alone_median_ms"] = alone[alone.size() / 2];
    state.counters["beside_median_ms"] = beside.empty() ? 0 : beside[beside.size() / 2];
    state.counters["beside_worst_ms"] = beside.empty() ? 0 : beside.back();
}

// A payment type: a quarter of the year's orders; a seller: an eighth; a total from 500 or a little less:
// every order; a search: the numbers holding "tx-1" (to "tx-5"). Each run's filter is another, so
// that none takes what the run before it counted.
SetFilter salesPaymentTypeFilter(int r) {
    SetFilter f;
    f.filter = FilterModel{};
    const QString type = QStringLiteral("pt-%1").arg((r + 1) % 4);
    f.filter->selectedPayments = {Option{type, type, std::nullopt}};
    return f;
}
void BM_FilteredYearPaymentType(benchmark::State& state) { salesFilteredYear(state, 5, salesPaymentTypeFilter); }
void BM_FilteredYearPaymentTypeAfterASale(benchmark::State& state) { salesFilteredYear(state, 10, salesPaymentTypeFilter, true); }
void BM_FilteredYearSeller(benchmark::State& state) {
    salesFilteredYear(state, 5, [](int r) {
        SetFilter f;
        f.filter = FilterModel{};
        const QString seller = QStringLiteral("sl-%1").arg((r + 1) % 8);
        f.filter->selectedSeller = Option{seller, seller, std::nullopt};
        return f;
    });
}
void BM_FilteredYearTotal(benchmark::State& state) {
    salesFilteredYear(state, 5, [](int r) {
        SetFilter f;
        f.filter = FilterModel{};
        f.filter->sumFrom = 500 - r;
        return f;
    });
}
void BM_FilteredYearSearch(benchmark::State& state) {
    salesFilteredYear(state, 5, [](int r) {
        SetFilter f;
        f.search = QStringLiteral("tx-%1").arg(r + 1);
        return f;
    });
}

// The bare SQL of a selection's figures: the count and sums by type and the takings by payment
// type of the orders `where` picks; with `goods`, their goods by unit as well (every line of them),
// as the page's figures show.
double salesBareFigures(sql::Session& s, const OrderSql& where, bool goods = false) {
    std::vector<std::pair<const char*, int>> reads = {
        {"select o.order_type, count(*), sum(o.total_price), sum(o.total_products_measurement_value) from orders o where ", 2},
        {"select p.company_payment_type_id, sum(p.paid_amount) from orders o join order_payments p on p.order_id = o.id where ", 1}};
    if (goods) {
        reads.emplace_back("select coalesce(trim(u.measurement_unit_short_name), ''), sum(i.measurement_value) from orders o join order_items i on i.order_id = o.id "
                           "left join order_item_products u on u.order_id = i.order_id and u.item_id = i.item_id where ",
                           1);
    }
    double sum = 0;
    for (const auto& [sql, column] : reads) {
        OrderSql q = where;
        q.text = sql + where.text + " group by 1";
        auto stmt = OrderDao::prepared(s, q);
        while (stmt->step()) sum += stmt->real(column);
    }
    return sum;
}

// The bare SQL of the same page and figures: the period's count and its first ten rows read
// whole, then the count, the sums by type and the takings by payment type.
void salesRawPeriod(benchmark::State& state, QDate first, QDate last) {
    auto& f = salesFixture();
    const QString from = first.toString(Qt::ISODate), to = last.addDays(1).toString(Qt::ISODate);
    OrderSql period;
    period.text = "o.display_sold_at >= " + period.next(from) + " and o.display_sold_at < " + period.next(to);
    std::vector<double> list, stats;
    for (auto _ : state) {
        for (int r = 0; r < 20; ++r) {
            const auto start = Clock::now();
            auto page = [from, to](sql::Session& s) {
                const auto count = s.scalar("select count(*) from orders where display_sold_at >= ? and display_sold_at < ?", from, to);
                auto ids = s.prepare("select id from orders where display_sold_at >= ? and display_sold_at < ? order by display_sold_at desc, id limit 10");
                ids->bindAll(from, to);
                QStringList out;
                while (ids->step()) out.push_back(ids->text(0));
                return std::make_pair(count, OrderDao::hydrateIds(s, out).size());
            };
            benchmark::DoNotOptimize(salesWait(f.db->run(std::move(page))));
            list.push_back(salesMillis(start));
            const auto figuresStart = Clock::now();
            benchmark::DoNotOptimize(salesWait(f.db->run([period](sql::Session& s) { return salesBareFigures(s, period); })));
            stats.push_back(salesMillis(figuresStart));
        }
    }
    salesReportPair(state, list, stats, 0);
}

// The bare SQL of a filtered selection's figures over the year: the sums by type and the takings
// by payment type of the orders the history's own conditions select, the run's selection set by
// `set` (as the page's own runs set theirs), beside what the page's figures read of the same
// rows; on the writer's connection, or on a read connection as the page's figures read.
void salesRawFilteredYear(benchmark::State& state, bool onReader, const std::function<void(OrderHistoryQuery&, int)>& set, bool goods = false) {
    auto& f = salesFixture();
    std::vector<double> ms;
    for (auto _ : state) {
        for (int r = 0; r < 5; ++r) {
            OrderHistoryQuery h;
            h.companyId = QStringLiteral("co");
            h.firstDay = QDate(2024, 1, 1);
            h.lastDay = QDate(2024, 12, 31);
            set(h, r);
            const OrderSql where = OrderDao::searchOrderRowsWhere(h);
            const auto start = Clock::now();
            auto figures = [where, goods](sql::Session& s) { return salesBareFigures(s, where, goods); };
            if (onReader) benchmark::DoNotOptimize(salesWait(f.db->read(std::move(figures), {}, 1)));
            else benchmark::DoNotOptimize(salesWait(f.db->run(std::move(figures))));
            ms.push_back(salesMillis(start));
        }
    }
    salesReport(state, ms);
}

// A total from 500 (every order of the year), as the total's yardstick; the numbers holding "tx-1"
// to "tx-5", as the search's, through the search index. Each with the goods by unit too: the
// page's figures whole.
void salesTotalFrom500(OrderHistoryQuery& h, int) { h.minTotal = 500; }
void salesNumbersHolding(OrderHistoryQuery& h, int r) { h.searchText = QStringLiteral("tx-%1").arg(r + 1); }
void BM_RawFilteredYearTotal(benchmark::State& state) { salesRawFilteredYear(state, false, salesTotalFrom500); }
void BM_RawFilteredYearTotalOnAReader(benchmark::State& state) { salesRawFilteredYear(state, true, salesTotalFrom500); }
void BM_RawFilteredYearSearch(benchmark::State& state) { salesRawFilteredYear(state, false, salesNumbersHolding); }
void BM_RawFilteredYearTotalWithGoods(benchmark::State& state) { salesRawFilteredYear(state, false, salesTotalFrom500, true); }
void BM_RawFilteredYearSearchWithGoods(benchmark::State& state) { salesRawFilteredYear(state, false, salesNumbersHolding, true); }

void BM_RawPeriodDay(benchmark::State& state) { salesRawPeriod(state, QDate(2024, 3, 1), QDate(2024, 3, 1)); }
void BM_RawPeriodWeek(benchmark::State& state) { salesRawPeriod(state, QDate(2024, 3, 4), QDate(2024, 3, 10)); }
void BM_RawPeriodMonth(benchmark::State& state) { salesRawPeriod(state, QDate(2024, 3, 1), QDate(2024, 3, 31)); }
void BM_RawPeriodYear(benchmark::State& state) { salesRawPeriod(state, QDate(2024, 1, 1), QDate(2024, 12, 31)); }

// The export of a month (15 500 orders, 77 500 lines: the rows of a large shop's week) as the
// page starts it, to the saved file, beside the spreadsheet writer alone on the same orders.
void BM_ExportOfAMonth(benchmark::State& state) {
    auto& f = salesFixture();
    QTemporaryDir docs;
    AllSalesBloc::Deps deps;
    deps.repository = f.signedIn;
    deps.startDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    deps.endDate = QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59));
    deps.exporter = std::make_shared<AllSalesExporter>(AllSalesExporter::Deps{[&] { return docs.path(); }, nullptr, nullptr});
    AllSalesBloc bloc(std::move(deps));
    std::vector<double> ms;
    qint64 progressSteps = 0, orders = 0;
    for (auto _ : state) {
        for (int r = 0; r < 3; ++r) {
            bool done = false;
            auto listening = bloc.listen([&](const AllSalesState& s) {
                if (s.exportOrdersStatus == SubmissionStatus::inProgress) ++progressSteps;
                if (s.exportOrdersStatus == SubmissionStatus::success || s.exportOrdersStatus == SubmissionStatus::failure) done = true;
                orders = s.exportTotal;
            });
            const auto start = Clock::now();
            bloc.add(ExportOrdersInExcel{});
            bench::spinUntil([&] { return done; });
            ms.push_back(salesMillis(start));
            listening.cancel();
            if (bloc.state().exportedFile.isEmpty()) state.SkipWithError("no file");
        }
    }
    bloc.close();
    state.counters["orders"] = double(orders);
    state.counters["progress_states"] = double(progressSteps) / 3;
    salesReport(state, ms);
}

void BM_ExportWriterAlone(benchmark::State& state) {
    auto& f = salesFixture();
    QTemporaryDir docs;
    AllSalesQuery month;
    month.startDate = QStringLiteral("2024-03-01");
    month.endDate = QStringLiteral("2024-03-31");
    month.status = tab_keys::all;
    const OrderByDateEntity orders = salesWait(everyOrderOf(f.signedIn, month));
    AllSalesExporter exporter({[&] { return docs.path(); }, nullptr, nullptr});
    std::vector<double> ms;
    for (auto _ : state) {
        for (int r = 0; r < 3; ++r) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(salesWait(exporter.exportOrders(orders, QDate(2024, 3, 1), QDate(2024, 3, 31))));
            ms.push_back(salesMillis(start));
        }
    }
    state.counters["orders"] = double(orders.count);
    salesReport(state, ms);
}

// Every day of the fixture noted and summed again on the database thread, as after a first load
// or a sign-out's wipe (200 days of 500 orders); timed a day.
void BM_EveryDaySummedAgain(benchmark::State& state) {
    auto& f = salesFixture();
    std::vector<double> ms;
    qint64 days = 0;
    for (auto _ : state) {
        for (int r = 0; r < 3; ++r) {
            auto body = [](sql::Session& s) {
                s.exec("INSERT OR IGNORE INTO search_index_sales_noted (day) SELECT DISTINCT substr(display_sold_at, 1, 10) FROM orders WHERE display_sold_at "
                       "IS NOT NULL;");
                const auto noted = s.scalar("SELECT count(*) FROM search_index_sales_noted");
                const auto start = Clock::now();
                sql::sales_days::catchUp(s);
                return std::make_pair(salesMillis(start), noted && std::holds_alternative<qint64>(*noted) ? std::get<qint64>(*noted) : 0);
            };
            const auto [took, noted] = salesWait(f.db->run(std::move(body)));
            days = noted;
            ms.push_back(took / double(std::max<qint64>(1, noted)));
        }
    }
    state.counters["days"] = double(days);
    salesReport(state, ms);
}

// The report reads the signed-in user's name and nothing else.
class ReportSource final : public ReceiptDataSource {
public:
    QCoro::Task<std::optional<OrderEntity>> order(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<ShopEntity>> shop(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<ChequeEntity>> cheque(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<User>> user(QString) override { co_return User{QStringLiteral("Dilnoza"), QStringLiteral("Rahimova")}; }
    QString retailCurrency() override { return QStringLiteral("UZS"); }
    QString userId() override { return QStringLiteral("u1"); }
};

// One day of the fixture holds 500 orders: the statistics of that day, then its report on an
// 80 mm roll, as the preview builds it.
void BM_DayReportPdf(benchmark::State& state) {
    auto& f = salesFixture();
    auto client = f.repository->client();
    AppFiles files(std::make_shared<ReportSource>(), nullptr);
    AllSalesQuery day;
    day.startDate = day.endDate = QStringLiteral("2024-03-01");
    day.limit = 10;
    const QDateTime start(QDate(2024, 3, 1), QTime(0, 0)), end(QDate(2024, 3, 1), QTime(23, 59, 59));
    std::vector<double> ms, statsMs;
    qint64 orders = 0;
    for (auto _ : state) {
        for (int r = 0; r < 20; ++r) {
            const auto begin = Clock::now();
            const auto stats = salesWait(client->statsOf(QStringLiteral("co"), day));
            statsMs.push_back(salesMillis(begin));
            const auto pdf = salesWait(files.ordersReportReceiptFile(start, end, stats, 80));
            if (!pdf || pdf->bytes.isEmpty()) state.SkipWithError("no report");
            orders = stats.count.value_or(0);
            ms.push_back(salesMillis(begin));
        }
    }
    std::sort(statsMs.begin(), statsMs.end());
    state.counters["orders"] = double(orders);
    state.counters["stats_median_ms"] = statsMs[statsMs.size() / 2];
    salesReport(state, ms);
}

BENCHMARK(BM_SearchKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSelectOfTheSameRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSelectThroughTheSearchIndex)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodDay)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPeriodDay)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodWeek)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPeriodWeek)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodMonth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPeriodMonth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodYear)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodYearAfterASale)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPeriodYear)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOrderNumberInTheYear)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTypedInTheYear)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaleWriteBesideAHistoryRead)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredYearPaymentType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredYearPaymentTypeAfterASale)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredYearSeller)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredYearTotal)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFilteredYearTotal)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFilteredYearTotalOnAReader)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFilteredYearTotalWithGoods)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredYearSearch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFilteredYearSearch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFilteredYearSearchWithGoods)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOfAMonth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportWriterAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayReportPdf)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryDaySummedAgain)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
