// The order page's store over 100 000 stored orders: opening an order of 20 lines with its
// customer, sellers and sync errors, timed to the first enriched entity, beside the bare order
// read; and an edit save. Medians are printed as counters; the aim for both is one frame (16 ms).

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/order_single/data/order_repository_impl.h"

#include "bench_task_wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using namespace tovix;
using namespace tovix::order_single;
using Clock = std::chrono::steady_clock;

constexpr int kOrders = 100000;
constexpr int kChunk = 5000;
constexpr int kLines = 20;
constexpr int kRuns = 200;

double millisSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

QCoreApplication& app() { return bench::benchApplication(); }

template <class T>
T wait(QCoro::Task<T> task) {
    return bench::waitFor(std::move(task));
}

struct Unit {};
QCoro::Task<Unit> done(QCoro::Task<void> task) {
    co_await std::move(task);
    co_return Unit{};
}

void spinUntil(const std::function<bool()>& finished) {
    while (!finished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

OrderSnapshot orderAt(int i) {
    OrderSnapshot o;
    o.id = QStringLiteral("o-%1").arg(i, 6, 10, QLatin1Char('0'));
    o.companyId = QStringLiteral("co");
    o.orderType = QStringLiteral("SALE");
    o.orderNumber = QString::number(i);
    o.displaySoldAt = QStringLiteral("2024-05-01 12:00:00");
    o.serverConfirmedAtMs = 1;
    OrderDetailRecord d;
    d.shopId = QStringLiteral("shop");
    d.customerId = QStringLiteral("c-%1").arg(i % 500);
    d.customer = OrderCustomerRecord{};
    d.customer->name = QStringLiteral("Customer");
    d.user = OrderUserRecord{};
    d.user->id = QStringLiteral("u-1");
    QList<OrderItemRecord> items;
    const int lines = i % 1000 == 0 ? kLines : 2;
    for (int l = 0; l < lines; ++l) {
        OrderItemRecord item;
        item.id = o.id.value() + QStringLiteral("-%1").arg(l);
        item.productId = QStringLiteral("p-%1").arg(l);
        item.measurementValue = 1;
        item.price = 100;
        OrderSellersRecord seller;
        seller.sellerId = QStringLiteral("u-%1").arg(l % 5);
        seller.seller = OrderSellerRecord{};
        item.sellers = QList<OrderSellersRecord>{seller};
        items.push_back(item);
    }
    d.orderItems = items;
    OrderPaymentRecord pay;
    pay.id = o.id.value() + QStringLiteral("-pay");
    pay.companyPaymentTypeId = QStringLiteral("cash");
    pay.paidAmount = 100.0 * lines;
    d.orderPayments = QList<OrderPaymentRecord>{pay};
    o.orderDetail = d;
    return o;
}

class NoIntents final : public OrderIntentGateway {
public:
    void orderChanged(sql::Session&, const QString&) override {}
    void orderEdited(sql::Session&, const QString&) override {}
    void orderDeleted(sql::Session&, const QString&) override {}
    void acceptServerOrder(sql::Session&, const QString&) override {}
    void cancelOrderDeletion(sql::Session&, const QString&) override {}
};

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<OrderDao> orders;
    std::shared_ptr<OrderRepositoryImpl> repository;

    Fixture() {
        app();
        db = wait(TovixSqliteDatabase::openFile(dir.filePath("tovix.sqlite"), false));
        orders = std::make_shared<OrderDao>(*db);
        for (int start = 0; start < kOrders; start += kChunk) {
            QList<OrderSnapshot> chunk;
            for (int i = start; i < start + kChunk; ++i) chunk.push_back(orderAt(i));
            if (!wait(orders->importAll(chunk))) std::fprintf(stderr, "import failed\n");
        }
        auto users = [](sql::Session& s) {
            auto all = UserDao::readAll(s);
            for (int u = 0; u < 5; ++u) {
                UserSnapshot user;
                user.id = QStringLiteral("u-%1").arg(u);
                user.firstName = QStringLiteral("User");
                user.phoneNumber = QStringLiteral("99890");
                all = UserDao::withRecord(all, user);
            }
            UserDao::putAll(s, all);
        };
        wait(done(db->transaction(users)));
        // Every opened order carries a permanently refused create with three errors.
        QList<OutboundOperationRecord> refusals;
        for (int i = 0; i < kOrders; i += 1000) {
            OutboundOperationRecord r;
            r.operationId = QStringLiteral("op-%1").arg(i);
            r.entityId = orderAt(i).id.value();
            r.deduplicationKey = QStringLiteral("order:create:") + r.entityId;
            r.companyId = QStringLiteral("co");
            r.kind = OutboundOperationKind::orderCreate;
            r.status = OutboundOperationStatus::failedPermanent;
            r.lastErrorData = QStringLiteral(
                R"({"errors":[{"message":"products archived","data":[{"product_id":"p-1"}]},)"
                R"({"message":"product retail price does not match","data":[{"product_id":"p-2","actual_price":120}]},)"
                R"({"message":"seller deleted","data":["u-1"]}]})");
            refusals.push_back(r);
        }
        auto queue = std::make_shared<OutboundOperationDao>(*db);
        wait(done(queue->saveAll(refusals)));
        OrderDbClient::Deps deps;
        deps.db = db;
        deps.orders = orders;
        deps.customers = std::make_shared<CustomerDao>(*db);
        deps.debts = std::make_shared<ClientDebtDao>(*db);
        deps.intents = std::make_shared<NoIntents>();
        deps.nowMs = [] { return qint64(1); };
        int ids = 0;
        deps.newId = [ids]() mutable { return QStringLiteral("id-%1").arg(++ids); };
        repository = std::make_shared<OrderRepositoryImpl>(std::make_shared<OrderDbClient>(std::move(deps)), queue, nullptr);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void report(benchmark::State& state, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

QString openedId(int run) { return orderAt((run % (kOrders / 1000)) * 1000).id.value(); }

void BM_OpenOrderEnriched(benchmark::State& state) {
    auto& f = fixture();
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int run = 0; run < kRuns; ++run) {
            std::optional<OrderEntity> first;
            const auto t = Clock::now();
            auto watching = f.repository->watchOrder(openedId(run)).listen([&first](const OrderEntity& e) { first = e; });
            spinUntil([&] { return first.has_value(); });
            ms.push_back(millisSince(t));
            if (!first->errors || first->errors->size() != 3) std::fprintf(stderr, "the errors were not decoded\n");
        }
    }
    report(state, ms);
}

void BM_BareOrderRead(benchmark::State& state) {
    auto& f = fixture();
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int run = 0; run < kRuns; ++run) {
            const auto t = Clock::now();
            auto order = wait(f.orders->get(openedId(run)));
            ms.push_back(millisSince(t));
            benchmark::DoNotOptimize(order);
        }
    }
    report(state, ms);
}

void BM_EditSave(benchmark::State& state) {
    auto& f = fixture();
    std::vector<double> ms;
    PaymentTypeEntity cash;
    cash.id = QStringLiteral("cash");
    cash.name = QStringLiteral("Cash");
    for (auto _ : state) {
        ms.clear();
        for (int run = 0; run < kRuns; ++run) {
            Details details;
            details.comment = QStringLiteral("run %1").arg(run);
            details.seller.key = QStringLiteral("u-2");
            payment::PaymentSelection payments;
            payments.put(cash, 2000);
            const auto t = Clock::now();
            wait(done(f.repository->editOrder(details, false, openedId(run), payments)));
            ms.push_back(millisSince(t));
        }
    }
    report(state, ms);
}

// What the edit save is measured against: the same order read and written back in one
// transaction by the DAO alone, without the details, payments and queued operation.
void BM_BareOrderWrite(benchmark::State& state) {
    auto& f = fixture();
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int run = 0; run < kRuns; ++run) {
            const QString id = openedId(run);
            auto body = [id, run](sql::Session& s) {
                auto stored = OrderDao::hydrateIds(s, QStringList{id});
                if (stored.isEmpty() || !stored.first().orderDetail) return;
                stored.first().orderDetail->comment = QStringLiteral("bare %1").arg(run);
                OrderDao::putAll(s, {stored.first()});
            };
            const auto t = Clock::now();
            wait(done(f.db->transaction(body)));
            ms.push_back(millisSince(t));
        }
    }
    report(state, ms);
}

BENCHMARK(BM_OpenOrderEnriched)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOrderRead)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditSave)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOrderWrite)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
