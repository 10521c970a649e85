// The customers page over 50 000 customers with phones, loyalty cards and groups: a search page
// with its count for one word and for three, and the four counters, through the repository
// beside raw SQLite doing the same matches; and the export of all of them beside the same cells
// through the spreadsheet writer alone. Each figure and its ratio is printed as a counter.

#include "core/database_sqlite/customer_search_index.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/customers_list/data/customers_list_repository_impl.h"
#include "features/customers_list/data/customers_xlsx_exporter.h"

#include "bench_task_wait.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// TOVIX_BENCH_CUSTOMERS=5000 for a run small enough to count instructions under callgrind.
const int kCustomers = [] {
    const int asked = qEnvironmentVariableIntValue("TOVIX_BENCH_CUSTOMERS");
    return asked > 0 ? asked : 50000;
}();


const char* const kFirst[] = {"Alisher", "Gulnora", "Sardor", "Nodira", "Jasur", "Zarina", "Otabek", "Madina", "Rustam", "Shahnoza"};
const char* const kLast[] = {"Aliyev", "Karimova", "Saidov", "Ergasheva", "Nazarov", "Qodirova", "Tursunov"};

tovix::CustomerSnapshot customerAt(int i) {
    tovix::CustomerSnapshot c;
    c.id = QStringLiteral("c-%1").arg(i, 6, 10, QLatin1Char('0'));
    c.companyId = QStringLiteral("company");
    c.externalId = QString::number(100000 + i);
    c.firstName = QString::fromLatin1(kFirst[i % 10]);
    c.lastName = QString::fromLatin1(kLast[i % 7]);
    c.phoneNumbers = QList<QString>{QStringLiteral("99890%1").arg(i * 37 % 10000000, 7, 10, QLatin1Char('0'))};
    c.cards = QList<tovix::CustomerCardRecord>{{QStringLiteral("k%1").arg(i), QStringLiteral("Gold"), QStringLiteral("TG%1").arg(700000 + i), true}};
    c.groups = QList<tovix::CustomerGroupRecord>{{QStringLiteral("g%1").arg(i % 8), QStringLiteral("Group %1").arg(i % 8), i % 3 ? "group" : "tag"}};
    c.dateOfBirth = QDate(1960, 1, 1).addDays(i % 15000).toString(Qt::ISODate);
    c.gender = i % 2 ? QStringLiteral("MALE") : QStringLiteral("FEMALE");
    c.purchaseAmount = double(i % 1000) * 1000;
    c.lastPurchaseDate = QDate(2024, 1, 1).addDays(i % 600).toString(Qt::ISODate) + QStringLiteral(" 12:00:00");
    c.createdAt = QDate(2023, 1, 1).addDays(i % 900).toString(Qt::ISODate) + QStringLiteral(" 09:00:00");
    return c;
}

// Every customer of the benchmark, written in bulk chunks of 5 000.
void addCustomers(tovix::TovixSqliteDatabase& db) {
    tovix::CustomerDao dao(db);
    QList<tovix::CustomerSnapshot> chunk;
    for (int i = 0; i < kCustomers; ++i) {
        chunk.push_back(customerAt(i));
        if (chunk.size() == 5000 || i + 1 == kCustomers) {
            tovix::bench::waitFor(dao.addBulk(chunk));
            chunk.clear();
        }
    }
}

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<tovix::TovixSqliteDatabase> db;
    std::shared_ptr<tovix::CustomerListDao> list;
    std::shared_ptr<tovix::customers_list::CustomersListRepositoryImpl> repository;
    sqlite3* raw = nullptr;

    Fixture() {
        // The application first: openFile starts the database thread and its first call at once,
        // before waitFor would make the application (a thread started without one may never run
        // its events, and the run then hangs).
        tovix::bench::benchApplication();
        const QString path = dir.filePath(QStringLiteral("customers.sqlite"));
        db = tovix::bench::waitFor(tovix::TovixSqliteDatabase::openFile(path, true));
        addCustomers(*db);
        list = std::make_shared<tovix::CustomerListDao>(*db);
        repository = std::make_shared<tovix::customers_list::CustomersListRepositoryImpl>(
            list, std::make_shared<tovix::CustomerListColumnDao>(*db), nullptr, [] { return QStringLiteral("company"); },
            [] { return QDateTime(QDate(2025, 6, 1), QTime(12, 0)); });
        sqlite3_open(path.toUtf8().constData(), &raw);
    }
    ~Fixture() {
        sqlite3_close(raw);
        tovix::bench::waitFor(db->close());
    }

    // The same matches written by hand: count and page for the words.
    void rawSearch(const QStringList& words) const {
        std::string where = "company_id = ?1 AND (deleted_at IS NULL OR deleted_at = 0)";
        for (int w = 0; w < words.size(); ++w) {
            const std::string p = "?" + std::to_string(w + 2);
            where += " AND (instr(name_lower, " + p + ") > 0 OR instr(external_id, " + p +
                     ") > 0 OR id IN (SELECT customer_id FROM customer_phone_numbers WHERE instr(phone_number, " + p +
                     ") > 0) OR id IN (SELECT customer_id FROM customer_cards WHERE instr(code, " + p + ") > 0))";
        }
        for (const std::string& sql : {"SELECT count(*) FROM customers WHERE " + where,
                                       "SELECT * FROM customers WHERE " + where + " ORDER BY created_at DESC, id DESC LIMIT 10"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr);
            sqlite3_bind_text(st, 1, "company", -1, SQLITE_STATIC);
            QList<QByteArray> keep;
            for (int w = 0; w < words.size(); ++w) {
                keep.push_back(words[w].toLower().toUtf8());
                sqlite3_bind_text(st, w + 2, keep.last().constData(), -1, SQLITE_STATIC);
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_finalize(st);
        }
    }
};

double medianOf(std::vector<double> runs) {
    if (runs.empty()) return 0;
    std::nth_element(runs.begin(), runs.begin() + std::ptrdiff_t(runs.size() / 2), runs.end());
    return runs[runs.size() / 2];
}

Fixture& fixture() {
    static Fixture f;
    return f;
}

void searchBench(benchmark::State& state, const QStringList& words) {
    auto& f = fixture();
    tovix::customers_list::CustomersListFilterEntity filter;
    filter.search = words.join(QLatin1Char(' '));
    double ours = 0;
    double raw = 0;
    // The fastest and the middle runs as well: on a shared machine the means carry other
    // people's load.
    std::vector<double> oursRuns;
    std::vector<double> rawRuns;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(tovix::bench::waitFor(f.repository->getCustomers(filter, 10, 1)));
        const double one = tovix::bench::millisecondsSince(t0);
        t0 = Clock::now();
        f.rawSearch(words);
        const double rawOne = tovix::bench::millisecondsSince(t0);
        ours += one;
        raw += rawOne;
        oursRuns.push_back(one);
        rawRuns.push_back(rawOne);
    }
    state.counters["repository_ms"] = ours / double(state.iterations());
    state.counters["raw_ms"] = raw / double(state.iterations());
    state.counters["ratio"] = raw > 0 ? ours / raw : 0;
    state.counters["repository_min_ms"] = *std::min_element(oursRuns.begin(), oursRuns.end());
    state.counters["raw_min_ms"] = *std::min_element(rawRuns.begin(), rawRuns.end());
    state.counters["repository_median_ms"] = medianOf(oursRuns);
    state.counters["raw_median_ms"] = medianOf(rawRuns);
}

void BM_SearchOneWord(benchmark::State& state) { searchBench(state, {QStringLiteral("ali")}); }
void BM_SearchThreeWords(benchmark::State& state) {
    searchBench(state, {QStringLiteral("ali"), QStringLiteral("yev"), QStringLiteral("90")});
}

void BM_Statistics(benchmark::State& state) {
    auto& f = fixture();
    double ours = 0;
    double raw = 0;
    std::vector<double> oursRuns;
    std::vector<double> rawRuns;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(tovix::bench::waitFor(f.repository->getStatistics()));
        benchmark::DoNotOptimize(tovix::bench::waitFor(f.repository->getCustomers({}, 10, 1)).total);
        oursRuns.push_back(tovix::bench::millisecondsSince(t0));
        ours += oursRuns.back();
        t0 = Clock::now();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(f.raw,
                           "SELECT count(*), count(*) FILTER (WHERE SUBSTR(date_of_birth, 6, 5) = '06-01'), count(*) FILTER (WHERE "
                           "last_purchase_date IS NOT '' AND last_purchase_date < '2024-12-01 12:00:00'), count(*) FILTER (WHERE created_at >= "
                           "'2025-05-25 12:00:00') FROM customers WHERE company_id = 'company' AND (deleted_at IS NULL OR deleted_at = 0)",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_finalize(st);
        rawRuns.push_back(tovix::bench::millisecondsSince(t0));
        raw += rawRuns.back();
    }
    state.counters["repository_ms"] = ours / double(state.iterations());
    state.counters["raw_ms"] = raw / double(state.iterations());
    state.counters["ratio"] = raw > 0 ? ours / raw : 0;
    state.counters["repository_median_ms"] = medianOf(oursRuns);
    state.counters["raw_median_ms"] = medianOf(rawRuns);
}

// The cost of keeping the search index and the counts on writes: the same bulk load into a
// fresh file with them and without them.
void BM_Load(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        for (const bool indexed : {true, false}) {
            QTemporaryDir dir;
            auto db = tovix::bench::waitFor(tovix::TovixSqliteDatabase::openFile(dir.filePath(QStringLiteral("load.sqlite")), true));
            if (!indexed) tovix::bench::waitFor(db->run([](tovix::sql::Session& s) { tovix::sql::customer_index::drop(s); }));
            const auto t0 = Clock::now();
            addCustomers(*db);
            state.counters[indexed ? "load_s" : "load_without_index_s"] = tovix::bench::millisecondsSince(t0) / 1000;
            tovix::bench::waitFor(db->close());
        }
    }
    state.counters["ratio"] = state.counters["load_without_index_s"] > 0 ? state.counters["load_s"] / state.counters["load_without_index_s"] : 0;
}

// The peak resident size since the last reset, in MiB; freed heap is given back first, so
// that the next peak is not hidden in memory kept from earlier cases.
double peakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}
void resetPeak(bool giveBack = true) {
    if (giveBack) malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The export as the page runs it (slices read, each written into the file on a pool thread
// while the next is read, the file finished at the end) beside the same cells through the writer
// alone, by turns in one process, the export first in every other turn: a core's speed for
// allocation-heavy code drifts over minutes, by up to half, while a plain arithmetic loop keeps
// its pace, so each turn's two figures are taken close together, the medians are reported and
// each turn's ratio pairs its own two figures. The writer alone stays on the one core its thread
// runs on, the export spreads over all: a run whose writer sits on a slow core still shows a low
// ratio (writer_s well above its usual figure). The peaks are the first turn's: the export's
// from its start on a heap that held no export yet, the writer's from before its input was made
// (a lower bound: it reuses heap the export freed).
void BM_ExportAll(benchmark::State& state) {
    auto& f = fixture();
    const auto columns = tovix::customers_list::allCustomersListColumns();
    constexpr int kTurns = 5;
    for (auto _ : state) {
        std::vector<double> exports;
        std::vector<double> readings;
        std::vector<double> writers;
        std::vector<double> ratios;
        double exportMiB = 0;
        qsizetype exportBytes = 0;
        const auto exportAll = [&] {
            resetPeak();
            const double base = peakMiB();
            const auto t0 = Clock::now();
            const tovix::customers_list::CustomersXlsxExporter exporter(nullptr);
            auto sheet = exporter.openSheet(columns);
            tovix::bench::waitFor(tovix::customers_list::writeCustomersExport(f.repository, {}, sheet));
            readings.push_back(tovix::bench::millisecondsSince(t0));
            const QByteArray bytes = tovix::customers_list::CustomersXlsxExporter::encodeSheet(std::exchange(sheet, {}));
            exports.push_back(tovix::bench::millisecondsSince(t0));
            if (exports.size() == 1) exportMiB = peakMiB() - base;
            exportBytes = bytes.size();
        };
        exportAll();

        // The writer alone over the same cells, made from the whole list once.
        resetPeak();
        const double writerBase = peakMiB();
        QList<QList<tovix::XlsxCell>> cells;
        {
            const auto reading = Clock::now();
            const auto customers = tovix::bench::waitFor(f.repository->getAllCustomers({}));
            state.counters["customers_read_s"] = tovix::bench::millisecondsSince(reading) / 1000;
            cells = tovix::customers_list::CustomersXlsxExporter::build(customers, columns).sheets().first().rows;
        }
        // No heap given back here: the writer reuses what the export freed, as it always did.
        resetPeak(false);
        tovix::XlsxWorkbook copy;
        copy.addSheet(QStringLiteral("Customers")).rows = std::exchange(cells, {});
        double writerMiB = 0;
        qsizetype writerBytes = 0;
        const auto writeAlone = [&] {
            const auto t0 = Clock::now();
            const QByteArray alone = copy.encode();
            writers.push_back(tovix::bench::millisecondsSince(t0));
            if (writers.size() == 1) writerMiB = peakMiB() - writerBase;
            writerBytes = alone.size();
        };
        for (int turn = 0; turn < kTurns; ++turn) {
            if (turn > 0 && turn % 2 == 0) exportAll();
            writeAlone();
            if (turn % 2 == 1) exportAll();
            ratios.push_back(writers.back() > 0 ? exports.back() / writers.back() : 0);
        }
        state.counters["read_and_rows_s"] = medianOf(readings) / 1000;
        state.counters["export_s"] = medianOf(exports) / 1000;
        state.counters["writer_s"] = medianOf(writers) / 1000;
        state.counters["ratio"] = medianOf(ratios);
        state.counters["export_min_s"] = *std::min_element(exports.begin(), exports.end()) / 1000;
        state.counters["writer_min_s"] = *std::min_element(writers.begin(), writers.end()) / 1000;
        state.counters["export_peak_mib"] = exportMiB;
        state.counters["writer_peak_mib"] = writerMiB;
        state.counters["export_mib"] = double(exportBytes) / (1024 * 1024);
        state.counters["writer_mib"] = double(writerBytes) / (1024 * 1024);
    }
}

}  // namespace

BENCHMARK(BM_SearchOneWord)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SearchThreeWords)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond)->Iterations(1);
