// The sales history over 100 000 orders of five lines in three shops with four payment types:
// one search keystroke (a page of the list and the statistics) through the repository, beside
// the bare select of the same rows; and the period report of one day (500 orders): its
// statistics and its PDF. Medians are printed as counters; the aims are one frame for the
// keystroke and 200 ms for the report.

#include "bench_orders.h"
#include "bench_task_wait.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/all_sales/data/all_sales_repository_impl.h"
#include "shared/domain/entities/cheque_entity.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/presentation/receipt/app_files.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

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

OrderSnapshot salesOrderAt(int i) { return bench::sampleSaleAt(i, kDays); }

struct SalesFixture {
    QTemporaryDir dir;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<OrderDao> orders;
    std::shared_ptr<AllSalesRepositoryImpl> repository;

    SalesFixture() {
        salesApp();
        db = salesWait(TovixSqliteDatabase::openFile(dir.filePath("tovix.sqlite"), false));
        orders = std::make_shared<OrderDao>(*db);
        for (int start = 0; start < kOrders; start += kChunk) {
            QList<OrderSnapshot> chunk;
            for (int i = start; i < start + kChunk; ++i) chunk.push_back(salesOrderAt(i));
            if (!salesWait(orders->importAll(chunk))) std::fprintf(stderr, "import failed\n");
        }
        auto client = std::make_shared<AllSalesDbClient>(db, orders, nullptr, nullptr);
        repository = std::make_shared<AllSalesRepositoryImpl>(client);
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
BENCHMARK(BM_DayReportPdf)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
