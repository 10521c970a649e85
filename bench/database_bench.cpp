// Writing and reading 100 000 rows of a wide table (29 columns) through the table layer and
// through hand-written prepared statements, in the same run; the counters give the ratio.

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/tables/company_table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using tovix::CompanyTable;
using tovix::CompanyTableData;

// Both runs insert this many rows and compare the number read back with it. The printf at the end
// of the benchmark spells the count out as text, so a change here has to be repeated there.
constexpr int kRows = 100000;

// Builds the row from the index alone, so repeated calls give equal rows. The values are
// positional and must follow the field order of CompanyTableData, where two neighbouring texts
// swapped by mistake would still compile. Row 6, for example, has id "6", name "Company 6",
// isActive true (6 is even), shopsCount 6 (6 % 17) and financesEnabled true (6 % 3 is 0).
CompanyTableData rowAt(int i) {
    const QString n = QString::number(i);
    return CompanyTableData{n, "UZ", "tz" + n, "Company " + n, "mail" + n + "@example.com", "Legal " + n, "Street " + n, "UZ",
                            "100000", "30" + n, "mfo", "sub" + n, i % 2 == 0, "2024-01-01", i % 17, "2024-02-02", "seg", "Segment",
                            false, "Asia/Tashkent", "+05:00", true, false, true, i % 3 == 0, "sales", "service", "link" + n, "cb" + n};
}

// A new database file in its own temporary directory, so a run starts with no rows left by the
// previous one. The destructor body closes the connection before the members are destroyed, so
// QTemporaryDir removes the directory only after that.
struct Db {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    Db() {
        sqlite3_open(dir.filePath("bench.sqlite").toUtf8().constData(), &db);
        // Both sides get the same journal settings. In WAL mode with synchronous NORMAL, SQLite
        // does not sync the log at each commit, which keeps disk flushes from dominating the
        // figures.
        sqlite3_exec(db, "pragma journal_mode = WAL; pragma synchronous = NORMAL;", nullptr, nullptr, nullptr);
        // The schema comes from the layer's own table description for the raw run too, so both
        // sides write to an identical table.
        sqlite3_exec(db, CompanyTable::info().createSql().c_str(), nullptr, nullptr, nullptr);
    }
    ~Db() { sqlite3_close(db); }
};

double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Parameters are numbered from 1. SQLite wants the length in bytes while QString counts 16-bit
// units, hence the doubling: "UZ" is 2 units and 4 bytes. SQLITE_TRANSIENT makes SQLite take its
// own copy, so the string need not outlive the call.
void bindText(sqlite3_stmt* st, int i, const std::optional<QString>& v) {
    if (v) sqlite3_bind_text16(st, i, v->utf16(), int(v->size() * 2), SQLITE_TRANSIENT);
    else sqlite3_bind_null(st, i);
}
void bindInt(sqlite3_stmt* st, int i, const std::optional<qint64>& v) {
    if (v) sqlite3_bind_int64(st, i, *v);
    else sqlite3_bind_null(st, i);
}
void bindBool(sqlite3_stmt* st, int i, const std::optional<bool>& v) {
    if (v) sqlite3_bind_int64(st, i, *v ? 1 : 0);
    else sqlite3_bind_null(st, i);
}
// Columns are numbered from 0, unlike the parameters in bindText. The type is asked for first,
// because fetching the text may convert the value and make a later type check meaningless. The
// byte count is read after the text so that it describes the UTF-16 form, and halving it gives the
// QString length.
std::optional<QString> readText(sqlite3_stmt* st, int i) {
    if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
    const void* p = sqlite3_column_text16(st, i);
    return QString(static_cast<const QChar*>(p), sqlite3_column_bytes16(st, i) / 2);
}
// SQLite returns 0 when a NULL is read as an integer, so the type check is what keeps a missing
// value apart from a stored 0. readBool needs it for the same reason, to tell missing from false.
std::optional<qint64> readInt(sqlite3_stmt* st, int i) {
    if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(st, i);
}
std::optional<bool> readBool(sqlite3_stmt* st, int i) {
    if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(st, i) != 0;
}

// Returns the milliseconds for writing and reading back all the rows with plain SQLite calls. The
// clock starts after Db has created the table, and the result is computed before the locals are
// destroyed, so neither the setup nor closing the file is counted.
double rawRun(const QList<CompanyTableData>& rows) {
    Db d;
    const auto start = std::chrono::steady_clock::now();
    // One transaction around all the inserts, matching the single transaction in layerRun. Without
    // it each insert would commit on its own, and the run would mostly measure commits.
    sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(d.db,
                       "INSERT INTO company (id, country_id, time_zone_id, name, email, legal_name, address, legal_country_id, "
                       "postcode, inn, mfo, subdomen, is_active, created_at, shops_count, last_purchase_date, segment_id, "
                       "segment_name, is_blocked, time_zone_name, time_zone_gmt, is_paid, is_test, login_from_web, "
                       "finances_enabled, sales_manager, service_manager, link_to_amocrm, chargebee_client_id) VALUES "
                       "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &ins, nullptr);
    // The parameter numbers follow the column list of the INSERT. Bindings survive sqlite3_reset,
    // so each of the 29 is set again for every row, with NULL where a value is missing; a skipped
    // one would carry over from the row before.
    for (const auto& r : rows) {
        bindText(ins, 1, r.id);
        bindText(ins, 2, r.countryId);
        bindText(ins, 3, r.timeZoneId);
        bindText(ins, 4, r.name);
        bindText(ins, 5, r.email);
        bindText(ins, 6, r.legalName);
        bindText(ins, 7, r.address);
        bindText(ins, 8, r.legalCountryId);
        bindText(ins, 9, r.postcode);
        bindText(ins, 10, r.inn);
        bindText(ins, 11, r.mfo);
        bindText(ins, 12, r.subdomen);
        bindBool(ins, 13, r.isActive);
        bindText(ins, 14, r.createdAt);
        bindInt(ins, 15, r.shopsCount);
        bindText(ins, 16, r.lastPurchaseDate);
        bindText(ins, 17, r.segmentId);
        bindText(ins, 18, r.segmentName);
        bindBool(ins, 19, r.isBlocked);
        bindText(ins, 20, r.timeZoneName);
        bindText(ins, 21, r.timeZoneGmt);
        bindBool(ins, 22, r.isPaid);
        bindBool(ins, 23, r.isTest);
        bindBool(ins, 24, r.loginFromWeb);
        bindBool(ins, 25, r.financesEnabled);
        bindText(ins, 26, r.salesManager);
        bindText(ins, 27, r.serviceManager);
        bindText(ins, 28, r.linkToAmocrm);
        bindText(ins, 29, r.chargebeeClientId);
        sqlite3_step(ins);
        // The statement must be reset before the next row, since SQLite refuses new bindings on
        // one that has been stepped and not reset.
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);

    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(d.db,
                       "SELECT id, country_id, time_zone_id, name, email, legal_name, address, legal_country_id, postcode, inn, mfo, "
                       "subdomen, is_active, created_at, shops_count, last_purchase_date, segment_id, segment_name, is_blocked, "
                       "time_zone_name, time_zone_gmt, is_paid, is_test, login_from_web, finances_enabled, sales_manager, "
                       "service_manager, link_to_amocrm, chargebee_client_id FROM company",
                       -1, &sel, nullptr);
    QList<CompanyTableData> back;
    while (sqlite3_step(sel) == SQLITE_ROW) {
        CompanyTableData r;
        // The indexes here are one lower than the parameter numbers above: id is parameter 1 and
        // column 0. The id is dereferenced without a check, which relies on rowAt giving every row
        // one.
        r.id = *readText(sel, 0);
        r.countryId = readText(sel, 1);
        r.timeZoneId = readText(sel, 2);
        r.name = readText(sel, 3);
        r.email = readText(sel, 4);
        r.legalName = readText(sel, 5);
        r.address = readText(sel, 6);
        r.legalCountryId = readText(sel, 7);
        r.postcode = readText(sel, 8);
        r.inn = readText(sel, 9);
        r.mfo = readText(sel, 10);
        r.subdomen = readText(sel, 11);
        r.isActive = readBool(sel, 12);
        r.createdAt = readText(sel, 13);
        r.shopsCount = readInt(sel, 14);
        r.lastPurchaseDate = readText(sel, 15);
        r.segmentId = readText(sel, 16);
        r.segmentName = readText(sel, 17);
        r.isBlocked = readBool(sel, 18);
        r.timeZoneName = readText(sel, 19);
        r.timeZoneGmt = readText(sel, 20);
        r.isPaid = readBool(sel, 21);
        r.isTest = readBool(sel, 22);
        r.loginFromWeb = readBool(sel, 23);
        r.financesEnabled = readBool(sel, 24);
        r.salesManager = readText(sel, 25);
        r.serviceManager = readText(sel, 26);
        r.linkToAmocrm = readText(sel, 27);
        r.chargebeeClientId = readText(sel, 28);
        back.push_back(std::move(r));
    }
    // Statements have to be finalized before Db closes the connection, because sqlite3_close
    // refuses while any are still open.
    sqlite3_finalize(sel);
    benchmark::DoNotOptimize(back);
    // A wrong count is only reported on stderr; the time is still returned and goes into the
    // totals.
    if (back.size() != kRows) std::fprintf(stderr, "raw read %lld rows\n", static_cast<long long>(back.size()));
    return millisSince(start);
}

// The counterpart of rawRun, with the same rows and the same kind of database. The session is
// created before the clock starts, so its construction is not part of the layer's time.
double layerRun(const QList<CompanyTableData>& rows) {
    Db d;
    tovix::sql::Session session(d.db, tovix::sql::SchemaCatalogue::main());
    const auto start = std::chrono::steady_clock::now();
    session.transaction([&](tovix::sql::Session& s) { CompanyTable::insertAll(s, rows); });
    auto back = CompanyTable::select(session);
    benchmark::DoNotOptimize(back);
    // The size is compared first, so front() is not reached when nothing was read back. Beyond the
    // count, only the first row is compared in full.
    if (back.size() != kRows || back.front() != rows.front()) std::fprintf(stderr, "layer read back other rows\n");
    return millisSince(start);
}

void BM_WideTableLayerVersusRaw(benchmark::State& state) {
    QList<CompanyTableData> rows;
    rows.reserve(kRows);
    // The rows are built once, before the measured loop, and shared by all the runs, so making the
    // strings costs neither side anything.
    for (int i = 0; i < kRows; ++i) rows.push_back(rowAt(i));
    double raw = 0;
    double layer = 0;
    for (auto _ : state) {
        // Alternate the order so that neither side always runs on a warm cache.
        raw += rawRun(rows);
        layer += layerRun(rows);
        layer += layerRun(rows);
        raw += rawRun(rows);
    }
    // Each iteration runs each side twice, so 3 iterations give 6 runs a side. With totals of 3000
    // ms raw and 3600 ms layer the counters show 500, 600 and a ratio of 1.2; the ratio can use
    // the totals directly because both sides have the same number of runs.
    const double runs = double(state.iterations()) * 2;
    state.counters["raw_ms"] = raw / runs;
    state.counters["layer_ms"] = layer / runs;
    state.counters["layer_over_raw"] = layer / raw;
    std::printf("100000 rows of company written and read back: raw %.1f ms, layer %.1f ms, ratio %.2f\n", raw / runs,
                layer / runs, layer / raw);
}
// The time the framework itself reports for an iteration spans all four runs with their database
// setup and teardown. The counters hold the figures to compare.
BENCHMARK(BM_WideTableLayerVersusRaw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
