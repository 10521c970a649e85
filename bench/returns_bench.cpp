// The return search and the parked-orders list over a store of 100 000 paid orders (two lines
// each, products with barcodes) and 2 000 parked orders: a keystroke's search with its count and
// page of 10 through the store access, beside the bare indexed select of a page of ids on the
// same file; a parked page of 10 with its park-status refresh, beside its bare indexed select;
// and the re-read of the parked page after a sale is written. Medians are printed as counters;
// the aim is one frame (16 ms).

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/draft_postpone/data/data_source/draft_postpone_db_client.h"
#include "features/return_exchange/data/data_source/return_exchange_db_client.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

namespace {

using namespace tovix;
using Clock = std::chrono::steady_clock;

// Must be a multiple of 5000, since the store imports the sales in whole chunks of that size. Ids
// from kSales upwards are free for sales written during a run.
constexpr int kSales = 100000;
constexpr int kParked = 2000;
// Timed calls inside one benchmark iteration, which give the median its samples.
constexpr int kRuns = 100;

// QCoreApplication keeps references to argc and argv, so both are static and live as long as the
// instance.
QCoreApplication& returnsApp() {
    static int argc = 1;
    static char name[] = "returns_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs a coroutine to its end on the calling thread by pumping the event loop. T cannot be void,
// because the result waits in an optional, which also spares T a default constructor.
template <class T>
T settle(QCoro::Task<T> task) {
    returnsApp();
    std::optional<T> out;
    bool finished = false;
    // The coroutine reaches its captures through this lambda object, so the lambda is a named
    // local that outlives the loop below.
    auto drive = [&]() -> QCoro::Task<void> {
        out.emplace(co_await std::move(task));
        finished = true;
    };
    // A task that finishes without suspending has already set the flag here, and the loop is
    // skipped.
    auto running = drive();
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return std::move(*out);
}

// Gives a void task a value, so that settle can hold its result.
QCoro::Task<bool> written(QCoro::Task<void> task) {
    co_await std::move(task);
    co_return true;
}

// The same i always gives the same order. The id prefix keeps a parked order and a sale of equal i
// apart: 7 gives park-000007 or sale-000007.
OrderSnapshot storedOrder(int i, bool parked) {
    OrderSnapshot o;
    o.id = QStringLiteral("%1-%2").arg(parked ? QStringLiteral("park") : QStringLiteral("sale")).arg(i, 6, 10, QLatin1Char('0'));
    o.companyId = QStringLiteral("co");
    o.orderType = QStringLiteral("SALE");
    o.orderNumber = QStringLiteral("TX-%1").arg(1000000 + i);
    // Days run from 1 to 28, so each date is valid and falls inside the May range that the
    // searches ask for.
    o.createdAt = QStringLiteral("2024-05-%1 12:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    o.isPaid = !parked;
    // For i = 75 the time is 2030-01-20 01:15:00: 75 % 28 is 19, plus 1; 75 / 60 is hour 1; 75 %
    // 60 is minute 15.
    if (parked) {
        // Each parked until its own minute, as a till's parked sales are.
        o.futureTime = QStringLiteral("2030-01-%1 %2:%3:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i / 60 % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        o.parkStatus = QStringLiteral("active");
    } else {
        o.displaySoldAt = o.createdAt;
    }
    OrderDetailRecord d;
    // Odd orders belong to shop-1, the shop the queries filter on, so half of the rows pass that
    // filter.
    d.shopId = QStringLiteral("shop-%1").arg(i % 2);
    d.customerId = QStringLiteral("c-%1").arg(i % 500);
    d.customer = OrderCustomerRecord{};
    d.customer->name = QStringLiteral("Customer %1").arg(i % 500);
    QList<OrderItemRecord> items;
    for (int l = 0; l < 2; ++l) {
        OrderItemRecord item;
        item.id = o.id.value() + QStringLiteral("-%1").arg(l);
        // The second line takes the next product and wraps, so order 1999 holds p-1999 and p-0.
        // The modulus matches the catalogue's 2000 products. Over the seeded sales each product is
        // on 100 orders, 50 of them in shop-1.
        item.productId = QStringLiteral("p-%1").arg((i + l) % 2000);
        item.measurementValue = 1;
        item.price = 100;
        item.totalPrice = 100;
        items.push_back(item);
    }
    d.orderItems = items;
    o.orderDetail = d;
    return o;
}

struct ReturnsStore {
    // Declared first, so destroyed last: the directory is removed only after the members below
    // have let go of the database file.
    QTemporaryDir dir;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<OrderDao> orders;
    std::shared_ptr<ProductDao> products;
    std::shared_ptr<return_exchange::ReturnExchangeDbClient> returns;
    std::shared_ptr<draft_postpone::DraftPostponeDbClient> parked;

    ReturnsStore() {
        // settle's argument is evaluated before its body, so the application has to exist before
        // openFile is called. Being finished before the store is, it is also destroyed after it.
        returnsApp();
        db = settle(TovixSqliteDatabase::openFile(dir.filePath("tovix.sqlite"), false));
        orders = std::make_shared<OrderDao>(*db);
        products = std::make_shared<ProductDao>(*db);
        auto catalogue = [](sql::Session& s) {
            for (int p = 0; p < 2000; ++p) {
                ProductSnapshot snapshot;
                snapshot.product.id = QStringLiteral("p-%1").arg(p);
                snapshot.product.companyId = QStringLiteral("co");
                snapshot.product.name = QStringLiteral("Product %1").arg(p);
                snapshot.product.barcode = QStringLiteral("478%1").arg(1000000 + p);
                ProductDao::put(s, snapshot);
            }
            return true;
        };
        settle(db->transaction(catalogue));
        for (int start = 0; start < kSales; start += 5000) {
            QList<OrderSnapshot> chunk;
            for (int i = start; i < start + 5000; ++i) chunk.push_back(storedOrder(i, false));
            settle(orders->importAll(chunk));
        }
        QList<OrderSnapshot> parkedOrders;
        for (int i = 0; i < kParked; ++i) parkedOrders.push_back(storedOrder(i, true));
        settle(orders->importAll(parkedOrders));
        return_exchange::ReturnExchangeDbClient::Deps r;
        r.db = db;
        r.orders = orders;
        r.products = products;
        returns = std::make_shared<return_exchange::ReturnExchangeDbClient>(r);
        draft_postpone::DraftPostponeDbClient::Deps d;
        d.orders = orders;
        d.products = products;
        d.customers = std::make_shared<CustomerDao>(*db);
        // A fixed clock, earlier than the 2030 park times, keeps the results independent of the
        // day of the run.
        d.nowUtc = [] { return QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC); };
        d.shopNow = d.nowUtc;
        parked = std::make_shared<draft_postpone::DraftPostponeDbClient>(d);
    }
};

// Seeded by the first benchmark that asks for it, ahead of its timed loop, then shared by the
// rest, so rows that one writes stay for those after it.
ReturnsStore& store() {
    static ReturnsStore s;
    return s;
}

// Times each call on its own and passes it the run's index, which starts again at 0 on each
// benchmark iteration.
template <class Fn>
void timed(benchmark::State& state, Fn run) {
    std::vector<double> ms;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            const auto start = Clock::now();
            run(i);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::sort(ms.begin(), ms.end());
    // With 100 samples this is the 51st smallest, the upper of the two middle ones.
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

return_exchange::ReturnSearchQuery keystroke(int i) {
    return_exchange::ReturnSearchQuery q;
    // For i = 7 the text is tx-1007, which fits the numbers TX-1007000 to TX-1007999: 1000 sales,
    // 500 of them in shop-1.
    q.search = QStringLiteral("tx-10%1").arg(i % 100, 2, 10, QLatin1Char('0'));
    q.startDate = QStringLiteral("2024-05-01");
    q.endDate = QStringLiteral("2024-05-31");
    q.shopId = QStringLiteral("shop-1");
    return q;
}

void BM_ReturnSearchKeystroke(benchmark::State& state) {
    auto& s = store();
    timed(state, [&](int i) { benchmark::DoNotOptimize(settle(s.returns->getOrders(keystroke(i))).count); });
}

// The page of ids alone, through the same indexes: the number's trigram index, then the rest.
void BM_ReturnSearchRawIndexedStatement(benchmark::State& state) {
    auto& s = store();
    timed(state, [&](int i) {
        const QString text = keystroke(i).search;
        auto body = [text](sql::Session& session) {
            // The unary plus on shop_id keeps SQLite from choosing an index for that term. The
            // like test checks the number column itself after the match.
            auto stmt = session.prepare(
                "select id from orders where rowid in (select rowid from search_index_orders where search_index_orders match ?1) and "
                "order_number_lower like ?2 and is_paid = 1 and +shop_id = 'shop-1' and substr(created_at, 1, 10) between '2024-05-01' and "
                "'2024-05-31' order by created_at desc, id limit 10");
            // The quotes make the text one full-text string; bare, its hyphen would be read as
            // query syntax.
            stmt->bind(1, QStringLiteral("\"%1\"").arg(text));
            stmt->bind(2, QStringLiteral("%") + text + QStringLiteral("%"));
            int n = 0;
            while (stmt->step()) ++n;
            return n;
        };
        benchmark::DoNotOptimize(settle(s.db->run(body)));
    });
}

void BM_ReturnSearchByBarcode(benchmark::State& state) {
    auto& s = store();
    timed(state, [&](int i) {
        auto q = keystroke(i);
        // Same formula as the catalogue's barcodes: i = 5 gives 4781000005, the code of p-5.
        // storedOrder puts only product ids on the lines, no barcodes.
        q.search = QStringLiteral("478%1").arg(1000000 + i % 2000);
        benchmark::DoNotOptimize(settle(s.returns->getOrders(q)).count);
    });
}

void BM_ParkedPageWithRefresh(benchmark::State& state) {
    auto& s = store();
    timed(state, [&](int i) {
        draft_postpone::DraftPostponeQuery q;
        q.drafts = false;
        // Cycles through pages 1 to 5, the same rows' span as offsets 0 to 40 in the bare select.
        q.page = 1 + i % 5;
        q.parkStatuses = {QStringLiteral("active"), QStringLiteral("expired")};
        q.shopId = QStringLiteral("shop-1");
        benchmark::DoNotOptimize(settle(s.parked->getOrders(q)).count);
    });
}

void BM_ParkedRawIndexedStatement(benchmark::State& state) {
    auto& s = store();
    timed(state, [&](int i) {
        auto body = [i](sql::Session& session) {
            // A paid sale has no park time, and neither null nor an empty string passes the
            // future_time test.
            auto stmt = session.prepare(
                "select id from orders where future_time > '' and park_status in ('active', 'expired') and +shop_id = 'shop-1' "
                "order by created_at desc, id limit 10 offset ?1");
            stmt->bind(1, qint64(10 * (i % 5)));
            int n = 0;
            while (stmt->step()) ++n;
            return n;
        };
        benchmark::DoNotOptimize(settle(s.db->run(body)));
    });
}

void BM_ParkedPageReadAfterASale(benchmark::State& state) {
    auto& s = store();
    QStringList page;
    for (int i = 0; i < 10; ++i) page << storedOrder(i * 2, true).id.value();
    int reads = 0;
    // The subscription is declared after the counter it refers to, so it goes first when the
    // function ends.
    auto sub = s.parked->watchOrders([page] { return page; }).listen([&](const QList<OrderSnapshot>&) { ++reads; });
    timed(state, [&](int i) {
        // Taken before the write, because the re-read may arrive while settle is still pumping
        // events; a later count could miss it and wait for another. The time covers both the write
        // and the re-read.
        const int before = reads;
        settle(written(s.orders->addUpdate(storedOrder(kSales + i, false))));
        while (reads == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    });
}

}  // namespace

BENCHMARK(BM_ReturnSearchKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnSearchRawIndexedStatement)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnSearchByBarcode)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParkedPageWithRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParkedRawIndexedStatement)->Iterations(1)->Unit(benchmark::kMillisecond);
// Registered last because it adds 100 sales to the shared store, which the other cases would
// otherwise search too.
BENCHMARK(BM_ParkedPageReadAfterASale)->Iterations(1)->Unit(benchmark::kMillisecond);
