// The debts page over 20 000 debts of 50 000 customers with three repayments each: one search
// keystroke, as the page's page of ten and as the statistics over every matching debt, through
// the repository beside raw SQLite reading the same rows (and, for the statistics, beside the
// figures computed over every match read back). Each figure and its ratio is printed as a
// counter.

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/clients_debt_module/data/client_debt_repository_impl.h"
#include "features/clients_debt_module/presentation/client_debts_bloc.h"

#include "bench_task_wait.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using DebtsClock = std::chrono::steady_clock;
// The fixture writes debts in chunks of 2000 and only when a chunk is full, so this has to stay a
// multiple of 2000.
constexpr int kDebts = 20000;
constexpr int kDebtors = 50000;


// The search word of both benchmarks, "ali", occurs in Alisher and Aliyev and in no other name
// here. Changing these lists changes how many debts match: now one first name in ten or one last
// name in seven, about 16 debts in 70.
const char* const kDebtorFirst[] = {"Alisher", "Gulnora", "Sardor", "Nodira", "Jasur", "Zarina", "Otabek", "Madina", "Rustam", "Shahnoza"};
const char* const kDebtorLast[] = {"Aliyev", "Karimova", "Saidov", "Ergasheva", "Nazarov", "Qodirova", "Tursunov"};

// Builds debt i from the index alone, so every run searches the same data. Debt 7 has id
// "d-000007", amount 107000, of which 30000 is paid, and the creation time 12:30 on 1 January
// 2024.
tovix::ClientDebtSnapshot debtAt(int i) {
    tovix::ClientDebtSnapshot d;
    // Padding to six digits makes the ids sort as text in the order of their numbers, which
    // matters where the id breaks ties in the ordering.
    d.id = QStringLiteral("d-%1").arg(i, 6, 10, QLatin1Char('0'));
    d.companyId = QStringLiteral("company");
    d.orderId = QStringLiteral("o-%1").arg(i);
    d.orderNumber = QString::number(700000 + i);
    d.externalId = QString::number(10000 + i);
    d.amount = 100000 + (i % 50) * 1000;
    // Scatters the debts over the customers. 7919 shares no factor with 50000, so no customer
    // repeats within the 20000 debts. For i = 7 the product is 55433 and the customer 5433, whose
    // name is Nodira Karimova (5433 % 10 is 3, 5433 % 7 is 1).
    const int debtor = int((qint64(i) * 7919) % kDebtors);
    const QString first = QString::fromLatin1(kDebtorFirst[debtor % 10]);
    const QString last = QString::fromLatin1(kDebtorLast[debtor % 7]);
    d.customer = tovix::ClientDebtCustomerRecord{QStringLiteral("cu-%1").arg(debtor), first + QLatin1Char(' ') + last, first, last};
    d.shop = tovix::ClientDebtShopRecord{QStringLiteral("s%1").arg(i % 3), QStringLiteral("Shop %1").arg(i % 3)};
    d.createdBy = tovix::ClientDebtCreatedByRecord{QStringLiteral("u%1").arg(i % 6), QStringLiteral("Seller %1").arg(i % 6), {}, {}};
    // Debts are half an hour apart, which takes the last of them into February 2025, before the
    // fixture's fixed date. The zero-padded format sorts as text in time order, as the raw query's
    // ORDER BY created_at needs.
    d.createdAt = QDateTime(QDate(2024, 1, 1), QTime(9, 0)).addSecs(qint64(i) * 1800).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Repayment dates run over 500 days from 1 June 2024. Against the fixed date of 1 June 2025, a
    // remainder below 365 is already past, 365 falls on that day, and the rest lie ahead, so the
    // statistics see both kinds.
    d.repaymentDate = QDate(2024, 6, 1).addDays(i % 500).toString(Qt::ISODate);
    double paid = 0;
    // Three repayments of 10000, each split into a 6000 cash and a 4000 card payment. The parts
    // must add up to the repayment, and the repayments to paidAmount. The shop, seller and time
    // are copied from the debt, so they have to be set before this loop.
    for (int t = 0; t < 3; ++t) {
        tovix::ClientDebtTransactionRecord tr;
        tr.id = QStringLiteral("t-%1-%2").arg(i).arg(t);
        tr.debtId = d.id;
        tr.createdAt = d.createdAt;
        tr.amount = 10000;
        tr.shop = d.shop;
        tr.createdBy = d.createdBy;
        tr.payments = {tovix::ClientDebtPaymentRecord{QStringLiteral("p-%1-%2").arg(i).arg(t), 6000,
                                                      tovix::ClientDebtPaymentTypeRecord{QStringLiteral("cash"), QStringLiteral("Cash"), QStringLiteral("cash")}},
                       tovix::ClientDebtPaymentRecord{QStringLiteral("q-%1-%2").arg(i).arg(t), 4000,
                                                      tovix::ClientDebtPaymentTypeRecord{QStringLiteral("card"), QStringLiteral("Card"), QStringLiteral("card")}}};
        paid += 10000;
        d.transactions.push_back(tr);
    }
    d.paidAmount = paid;
    return d;
}

// Holds one database file open twice: through the application's database object, which the
// repository uses, and through a plain connection for the raw queries. The directory is declared
// first and so destroyed last, after everything that uses the file.
struct DebtsFixture {
    QTemporaryDir dir;
    std::shared_ptr<tovix::TovixSqliteDatabase> db;
    std::shared_ptr<tovix::clients_debt::ClientDebtRepositoryImpl> repository;
    sqlite3* raw = nullptr;

    DebtsFixture() {
        // The application first: openFile starts the database thread and its first call at once,
        // before waitFor would make the application (a thread started without one may never run
        // its events, and the run then hangs).
        tovix::bench::benchApplication();
        const QString path = dir.filePath(QStringLiteral("debts.sqlite"));
        db = tovix::bench::waitFor(tovix::TovixSqliteDatabase::openFile(path, true));
        auto debts = std::make_shared<tovix::ClientDebtDao>(*db);
        QList<tovix::ClientDebtSnapshot> chunk;
        for (int i = 0; i < kDebts; ++i) {
            chunk.push_back(debtAt(i));
            if (chunk.size() == 2000) {
                tovix::bench::waitFor(debts->addBulk(chunk));
                chunk.clear();
            }
        }
        tovix::clients_debt::ClientDebtsLocalSource local;
        local.db = db;
        local.debts = debts;
        local.orders = std::make_shared<tovix::OrderDao>(*db);
        // The company id has to equal the one debtAt writes and the one spelled out in the raw
        // query, or the two sides would search different rows.
        local.companyId = [] { return QStringLiteral("company"); };
        // A fixed clock keeps anything the repository derives from the current date the same
        // whatever day the benchmark runs. BM_DebtsSearchStatistics repeats this date for its own
        // calculation.
        local.now = [] { return QDateTime(QDate(2025, 6, 1), QTime(12, 0)); };
        repository = std::make_shared<tovix::clients_debt::ClientDebtRepositoryImpl>(local, nullptr);
        // Opened after the last chunk has been written, so the raw connection finds the tables and
        // all the debts in place.
        sqlite3_open(path.toUtf8().constData(), &raw);
    }
    // Both connections are closed here, in the destructor body, and the close of the database is
    // waited for, because the members and the temporary directory are destroyed right afterwards.
    ~DebtsFixture() {
        sqlite3_close(raw);
        tovix::bench::waitFor(db->close());
    }

    // The same rows read by hand: the matching debts newest first, then `limit` of them in full
    // (all of them with their repayments and payments when limit is 0).
    int rawSearch(const QByteArray& word, int limit) const {
        // The word is used three times but bound once, through ?1. instr is case-sensitive and the
        // columns hold lower-case text, so callers must pass the word in lower case. There is no
        // LIMIT: all matching ids are read and sorted even when only ten are wanted.
        const char* match =
            "SELECT id FROM client_debts WHERE company_id = 'company' AND amount IS NOT NULL AND (instr(order_number_lower, ?1) > 0 OR "
            "instr(shop_name_lower, ?1) > 0 OR instr(customer_name_lower, ?1) > 0) ORDER BY created_at DESC, id DESC";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, match, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, word.constData(), int(word.size()), SQLITE_STATIC);
        QList<QByteArray> ids;
        while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
        // A limit of 10 keeps the ten newest matches, or fewer if there are fewer; 0 keeps them
        // all.
        const auto wanted = limit > 0 ? ids.mid(0, limit) : ids;
        // Counts the columns of every row stepped over. Returning the sum gives the caller a value
        // that depends on the reading, to hand to DoNotOptimize.
        int cells = 0;
        sqlite3_stmt* one = nullptr;
        sqlite3_prepare_v2(raw, "SELECT * FROM client_debts WHERE id = ?", -1, &one, nullptr);
        sqlite3_stmt* repayments = nullptr;
        sqlite3_prepare_v2(raw, "SELECT * FROM client_debt_transactions WHERE debt_id = ?", -1, &repayments, nullptr);
        sqlite3_stmt* payments = nullptr;
        sqlite3_prepare_v2(raw, "SELECT * FROM client_debt_transaction_payments WHERE debt_id = ?", -1, &payments, nullptr);
        // A page reads just the debt row for each id, one query per debt. With limit 0 there are
        // three: the debt, its 3 repayments and its 6 payments, the last found by debt id and not
        // repayment by repayment.
        for (const auto& id : wanted) {
            for (sqlite3_stmt* s : limit > 0 ? std::initializer_list<sqlite3_stmt*>{one} : std::initializer_list<sqlite3_stmt*>{one, repayments, payments}) {
                sqlite3_bind_text(s, 1, id.constData(), int(id.size()), SQLITE_STATIC);
                while (sqlite3_step(s) == SQLITE_ROW) cells += sqlite3_column_count(s);
                // Needed before the next id can be bound to the same statement.
                sqlite3_reset(s);
            }
        }
        for (sqlite3_stmt* s : {one, repayments, payments}) sqlite3_finalize(s);
        return cells;
    }
};

// The means, the medians and the fastest runs: on a shared machine the means carry other people's load.
struct Timings {
    double total = 0;
    // A start value far above any expected run, in milliseconds, so the first add replaces it.
    double fastest = 1e9;
    std::vector<double> runs;
    void add(double ms) {
        total += ms;
        fastest = std::min(fastest, ms);
        runs.push_back(ms);
    }
    // Sorts a copy, leaving the runs in the order they were measured. An even count takes the mean
    // of the middle two: 4, 10, 6 and 8 give 7, while 4, 10 and 6 give 6. With no runs it returns
    // 0.
    double median() const {
        if (runs.empty()) return 0;
        auto sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

// Call it after the measuring loop, when state.iterations() is final. The means divide by that
// count, so each Timings must have had exactly one add per iteration. The ratio is that of the
// means, 30 ms against 20 ms giving 1.5, and is set to 0 when no raw time was recorded.
void report(benchmark::State& state, const Timings& ours, const Timings& raw) {
    state.counters["repository_ms"] = ours.total / double(state.iterations());
    state.counters["raw_ms"] = raw.total / double(state.iterations());
    state.counters["ratio"] = raw.total > 0 ? ours.total / raw.total : 0;
    state.counters["repository_median_ms"] = ours.median();
    state.counters["raw_median_ms"] = raw.median();
    state.counters["repository_min_ms"] = ours.fastest;
    state.counters["raw_min_ms"] = raw.fastest;
}

// Built on the first call and then shared, so the 20000 debts are written once however many
// benchmarks run. Both benchmarks call it before their loop, which keeps the build out of the
// timings.
DebtsFixture& debtsFixture() {
    static DebtsFixture f;
    return f;
}

void BM_DebtsSearchPage(benchmark::State& state) {
    auto& f = debtsFixture();
    tovix::clients_debt::ClientDebtsFilterEntity filter;
    filter.search = QStringLiteral("ali");
    // Local to the call on purpose: the framework may call the function several times with growing
    // iteration counts, and each call must report its own runs only.
    Timings ours, raw;
    for (auto _ : state) {
        auto t0 = DebtsClock::now();
        benchmark::DoNotOptimize(tovix::bench::waitFor(f.repository->getClientDebts(std::nullopt, filter, false, 10, 1, std::nullopt)).maxCount);
        ours.add(tovix::bench::millisecondsSince(t0));
        t0 = DebtsClock::now();
        // The same word and the same ten debts a page as the repository call above, timed
        // separately by restarting t0.
        benchmark::DoNotOptimize(f.rawSearch("ali", 10));
        raw.add(tovix::bench::millisecondsSince(t0));
    }
    report(state, ours, raw);
}

// Times three ways to the statistics in each iteration: the repository's own query, the raw
// reading of every match with its repayments and payments, and the calculation in memory over
// debts fetched through the repository.
void BM_DebtsSearchStatistics(benchmark::State& state) {
    auto& f = debtsFixture();
    tovix::clients_debt::ClientDebtsFilterEntity filter;
    filter.search = QStringLiteral("ali");
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0));
    Timings ours, raw;
    Timings inMemory;
    for (auto _ : state) {
        auto t0 = DebtsClock::now();
        benchmark::DoNotOptimize(tovix::bench::waitFor(f.repository->getClientDebtStats(std::nullopt, filter, std::nullopt)).totalDebtAmount);
        ours.add(tovix::bench::millisecondsSince(t0));
        t0 = DebtsClock::now();
        benchmark::DoNotOptimize(f.rawSearch("ali", 0));
        raw.add(tovix::bench::millisecondsSince(t0));
        // The same figures over every match read back in full, as they were once computed.
        t0 = DebtsClock::now();
        // The flag that is false in the page benchmark is true here, and the call then returns
        // every match despite the same 10 and 1. The fetch belongs to the measured time, since the
        // in-memory way cannot do without it.
        const auto all = tovix::bench::waitFor(f.repository->getClientDebts(std::nullopt, filter, true, 10, 1, std::nullopt));
        benchmark::DoNotOptimize(tovix::clients_debt::computeDebtStats(all.debts, now).totalDebtAmount);
        inMemory.add(tovix::bench::millisecondsSince(t0));
    }
    report(state, ours, raw);
    // Added beside the counters from report, which takes only two sets of timings.
    state.counters["in_memory_ms"] = inMemory.total / double(state.iterations());
    state.counters["in_memory_median_ms"] = inMemory.median();
}

}  // namespace

BENCHMARK(BM_DebtsSearchPage)->Unit(benchmark::kMillisecond);
// Asks for at least three seconds of measuring, so that the medians rest on more runs of this
// slower benchmark.
BENCHMARK(BM_DebtsSearchStatistics)->Unit(benchmark::kMillisecond)->MinTime(3);
