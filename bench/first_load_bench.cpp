// The first download of a shop's size as the program makes it: a demo server in this process
// seeded with TOVIX_BENCH_PRODUCTS products (default 200 000), TOVIX_BENCH_CUSTOMERS customers
// (50 000) and TOVIX_BENCH_ORDERS orders (100 000); the application's own composition signs in
// and runs the first-load progress, which takes the cache files the server offers. Printed: the
// demo server's start, each step of the load from the lines the dialog shows (and how many
// different lines it showed and the longest the line and the bar stood still in it, so that a step
// whose line stands still shows), the whole download;
// then the rows the load wrote, per step, copied through bare SQLite inserts into an empty file
// with the same tables (the rows read before the clock runs, 10 000 rows a transaction, the
// indexes built after), and each step's time over that figure. The demo server runs in a process
// of its own, so that this one's memory is the program's: its peak resident size during the
// download (VmHWM, reset when the download starts), its resident size at the end and once it has
// settled (no change of more than 1 % for 5 s, at most 2 min).
//
// Run: build/ci/bin/first_load_bench (TOVIX_BENCH_NO_BARE=1: without the bare copies;
// TOVIX_BENCH_MEMORY_TRACE=1: the memory every half second of the download, with its line)

#include "core/database_sqlite/daos/product_dao.h"
#include "core/localization/translator.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include "app_road.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tovix;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int sizeFrom(const char* name, int fallback) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n >= 0 ? n : fallback;
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

using bench_road::resetPeak;
using bench_road::statusMb;

void printMemory(const char* when) {
    const struct mallinfo2 heap = mallinfo2();
    // The heap's free part is what the allocator keeps (resident or given back); SQLite allocates
    // from the same heap.
    std::printf("memory %s: resident %.0f MB (anonymous %.0f MB, mapped files %.0f MB), peak %.0f MB; heap in use %.0f MB, free in the heap %.0f MB\n", when,
                statusMb("VmRSS"), statusMb("RssAnon"), statusMb("RssFile"), statusMb("VmHWM"), double(heap.uordblks + heap.hblkhd) / 1048576.0,
                double(heap.fordblks) / 1048576.0);
}

// Which step of the load a table's rows belong to.
std::string stepOfTable(const std::string& name) {
    // The search index's tables by what they index: "search_index_orders…", "…_customer…".
    if (name.rfind("search_index_order", 0) == 0) return "orders";
    if (name.rfind("search_index_customer", 0) == 0) return "customers";
    if (name == "products" || name.rfind("product_", 0) == 0 || name.rfind("search_index", 0) == 0) return "products";
    if (name.rfind("customer", 0) == 0) return "customers";
    if (name.rfind("order", 0) == 0) return "orders";
    return {};
}

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "first_load_bench: %s: %s\n", sql.substr(0, 80).c_str(), error ? error : "");
        sqlite3_free(error);
    }
}

struct BareCopy {
    double insertSeconds = 0, indexSeconds = 0;
    qint64 rows = 0;
};

// The step's tables of `store` into a fresh file: their rows read into memory first, then bare
// inserts timed, then their indexes.
BareCopy copyBare(const QString& store, const QString& into, const std::string& step) {
    sqlite3* from = nullptr;
    sqlite3_open_v2(store.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    sqlite3* db = nullptr;
    sqlite3_open(into.toUtf8().constData(), &db);
    std::string settings = "pragma journal_mode = WAL; pragma temp_store = MEMORY;";
    for (const auto& [name, value] : ProductDao::loadSettings()) settings += std::string(" pragma ") + name + " = " + std::to_string(value) + ";";
    exec(db, settings);
    std::vector<std::string> tables, indexes, virtuals;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(from, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type DESC, sql LIKE 'CREATE VIRTUAL%' DESC", -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW) {
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(list, 2));
        const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(list, 3));
        if (stepOfTable(table) != step) continue;
        if (type == "table") {
            bool shadow = false;
            for (const auto& v : virtuals) shadow = shadow || name.rfind(v + "_", 0) == 0;
            if (shadow) continue;  // made by its virtual table
            if (sql.rfind("CREATE VIRTUAL", 0) == 0) virtuals.push_back(name);
            exec(db, sql);
            tables.push_back(name);
        } else if (type == "index") {
            indexes.push_back(sql);
        }
    }
    sqlite3_finalize(list);
    BareCopy out;
    for (const auto& table : tables) {
        bool shadow = false, text = false;
        for (const auto& v : virtuals) {
            shadow = shadow || table.rfind(v + "_", 0) == 0;
            text = text || table == v;
        }
        if (shadow) continue;
        // The rows, read before the clock runs; a full-text table's through the table itself, its
        // rowids with them (the search texts are rows the load writes too).
        std::vector<std::vector<sqlite3_value*>> rows;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(from, ("SELECT " + std::string(text ? "rowid, " : "") + "* FROM \"" + table + "\"").c_str(), -1, &select, nullptr);
        int columns = sqlite3_column_count(select);
        std::string names;
        for (int c = 0; c < columns; ++c) names += std::string(c ? ", " : "") + (c || !text ? "\"" + std::string(sqlite3_column_name(select, c)) + "\"" : "rowid");
        while (sqlite3_step(select) == SQLITE_ROW) {
            std::vector<sqlite3_value*> row;
            for (int c = 0; c < columns; ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(select, c)));
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(select);
        std::string marks;
        for (int c = 0; c < columns; ++c) marks += c ? ", ?" : "?";
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, ("INSERT INTO \"" + table + "\" (" + names + ") VALUES (" + marks + ")").c_str(), -1, &insert, nullptr);
        const auto start = Clock::now();
        exec(db, "BEGIN");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (int c = 0; c < columns; ++c) sqlite3_bind_value(insert, c + 1, rows[i][std::size_t(c)]);
            if (sqlite3_step(insert) != SQLITE_DONE) std::fprintf(stderr, "first_load_bench: insert into %s: %s\n", table.c_str(), sqlite3_errmsg(db));
            sqlite3_reset(insert);
            if ((i + 1) % 10000 == 0) exec(db, "COMMIT; BEGIN");
        }
        exec(db, "COMMIT");
        out.insertSeconds += secondsSince(start);
        out.rows += qint64(rows.size());
        sqlite3_finalize(insert);
        for (auto& row : rows) {
            for (auto* v : row) sqlite3_value_free(v);
        }
    }
    const auto start = Clock::now();
    for (const auto& sql : indexes) exec(db, sql);
    out.indexSeconds = secondsSince(start);
    sqlite3_close(db);
    sqlite3_close(from);
    return out;
}

// The step a dialog line names ("Загружаем: товары 45 000 из 200 000" is the products').
struct Step {
    QString name;
    double first = 0, last = 0;
    int lines = 0;
    QString lastLine;
    double residentMb = 0;    // the most seen while its lines showed
    double longestStill = 0;  // the longest the line and the bar stood still in it
};

void BM_FirstLoadAtShopSize(benchmark::State& state) {
    demo::SeedOptions seed;
    seed.products = sizeFrom("TOVIX_BENCH_PRODUCTS", 200000);
    seed.customers = sizeFrom("TOVIX_BENCH_CUSTOMERS", 50000);
    seed.orders = sizeFrom("TOVIX_BENCH_ORDERS", 100000);
    // The lines as the dialog shows them, in the program's language.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench_road::app();
    Translator::instance().load(Translator::defaultFolder());
    Translator::instance().setLanguage(QStringLiteral("ru"));
    for (auto _ : state) {
        const auto serverStart = Clock::now();
        bench_road::AppRoad road(seed, QStringLiteral("BENCH-FIRST-LOAD"), bench_road::ServerPlace::ownProcess);
        const double signedIn = secondsSince(serverStart);
        std::printf("demo server seeded and signed in after %.1f s (%d products, %d customers, %d orders)\n", signedIn, seed.products,
                    seed.customers, seed.orders);

        std::vector<Step> steps;
        QString lastLine;
        printMemory("before the download");
        resetPeak();
        const auto start = Clock::now();
        // TOVIX_BENCH_MEMORY_TRACE=1: the memory every half second, with the line shown then.
        const bool trace = qEnvironmentVariableIntValue("TOVIX_BENCH_MEMORY_TRACE") == 1;
        double traced = -1;
        // The line and the bar's whole percent, as the dialog shows them, and since when.
        QString shown;
        double shownSince = 0, longestStill = 0;
        road.firstDownload(30min, [&](const FirstLoadStatus& s) {
            const QString now = s.stageText + QLatin1Char('|') + QString::number(int(s.progress() * 100));
            if (now != shown) {
                const double at = secondsSince(start), still = at - shownSince;
                longestStill = std::max(longestStill, still);
                if (!steps.empty()) steps.back().longestStill = std::max(steps.back().longestStill, still);
                shown = now;
                shownSince = at;
            }
            if (!steps.empty()) steps.back().residentMb = std::max(steps.back().residentMb, statusMb("VmRSS"));
            if (trace && secondsSince(start) - traced >= 0.5) {
                traced = secondsSince(start);
                printMemory(qPrintable(QStringLiteral("at %1 s, \"%2\"").arg(traced, 0, 'f', 1).arg(s.stageText)));
            }
            if (s.stageText == lastLine || s.stageText.isEmpty()) return;
            lastLine = s.stageText;
            const double at = secondsSince(start);
            // The words before the first digit name the step.
            QString name = s.stageText;
            for (qsizetype i = 0; i < name.size(); ++i) {
                if (name[i].isDigit()) {
                    name = name.left(i).trimmed();
                    break;
                }
            }
            if (steps.empty() || steps.back().name != name) {
                printMemory(qPrintable(QStringLiteral("at %1 s, before \"%2\"").arg(at, 0, 'f', 1).arg(name)));
                steps.push_back({name, at, at, 0, {}, 0, 0});
            }
            steps.back().residentMb = std::max(steps.back().residentMb, statusMb("VmRSS"));
            steps.back().last = at;
            steps.back().lastLine = s.stageText;
            ++steps.back().lines;
        });
        const double total = secondsSince(start);
        // A step lasts until the next one's first line.
        std::map<std::string, double> stepSeconds;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const double end = i + 1 < steps.size() ? steps[i + 1].first : total;
            std::printf("  %-40s %7.1f s from %6.1f s, %d lines shown, the last \"%s\", still for %.1f s at most, up to %.0f MB resident\n",
                        qPrintable(steps[i].name), end - steps[i].first, steps[i].first, steps[i].lines, qPrintable(steps[i].lastLine),
                        steps[i].longestStill, steps[i].residentMb);
            const QString n = steps[i].name;
            const char* key = n.contains(QStringLiteral("товар")) ? "products" : n.contains(QStringLiteral("клиент"))                                      ? "customers"
                                                                             : n.contains(QStringLiteral("продаж")) || n.contains(QStringLiteral("заказ")) ? "orders"
                                                                                                                                                           : nullptr;
            if (key) stepSeconds[key] += end - steps[i].first;
        }
        std::printf("first download: %.1f s; the line and the bar stood still for %.1f s at most\n", total, longestStill);
        state.counters["longest_still_s"] = longestStill;
        state.counters["server_up_s"] = signedIn;
        state.counters["first_download_s"] = total;
        const double peak = statusMb("VmHWM");
        printMemory("at the end of the download");
        const double atEnd = statusMb("VmRSS");
        // Settled: what the program holds idle after the download.
        const auto settling = Clock::now();
        double last = atEnd;
        auto steady = Clock::now();
        while (secondsSince(steady) < 5 && secondsSince(settling) < 120) {
            bench_road::waitUntil([] { return false; }, 500ms);
            const double now = statusMb("VmRSS");
            if (std::abs(now - last) > last / 100) steady = Clock::now();
            last = now;
        }
        std::printf("settled after %.1f s: ", secondsSince(settling));
        printMemory("settled");
        state.counters["peak_resident_mb"] = peak;
        state.counters["resident_at_end_mb"] = atEnd;
        state.counters["resident_settled_mb"] = statusMb("VmRSS");

        // TOVIX_BENCH_NO_BARE=1: the download and its memory alone.
        if (qEnvironmentVariableIntValue("TOVIX_BENCH_NO_BARE") == 1) continue;
        const QString store = road.c.get<TovixSqliteDatabase>()->path();
        QTemporaryDir bare;
        for (const std::string step : {"products", "customers", "orders"}) {
            const BareCopy copy = copyBare(store, QDir(bare.path()).filePath(QString::fromStdString(step) + QStringLiteral(".sqlite")), step);
            const double bareSeconds = copy.insertSeconds + copy.indexSeconds;
            const double loaded = stepSeconds.count(step) ? stepSeconds[step] : 0;
            std::printf("%s: the load's step %.1f s; bare inserts of its %lld rows %.1f s (indexes %.1f s): %.2fx\n", step.c_str(), loaded,
                        static_cast<long long>(copy.rows), bareSeconds, copy.indexSeconds, bareSeconds > 0 ? loaded / bareSeconds : 0.0);
            state.counters[step + "_s"] = loaded;
            state.counters[step + "_bare_s"] = bareSeconds;
            state.counters[step + "_over_bare"] = bareSeconds > 0 ? loaded / bareSeconds : 0;
        }
    }
}
BENCHMARK(BM_FirstLoadAtShopSize)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
