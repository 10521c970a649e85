// The classifier snapshot import: 1 000 000 records (about 150 MiB of text) from a local zstd
// file into the staging table and promoted, against a bare loop that decompresses, splits on line
// feeds, parses each line and inserts with one prepared statement into the same table. Then the
// barcode lookup at that size. The file is built once per run in a temporary folder.

#include "core/database_veviza/daos/veviza_product_dao.h"
#include "core/database_veviza/veviza_database.h"
#include "features/gs1_snapshot/data/gs1_snapshot_importer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <zstd.h>

#include <sys/resource.h>

namespace {

// Generates a compressed file of JSON lines, then times loading it into SQLite in two ways and
// looking single rows up afterwards. The input is built on the first call of files() and shared by
// the benchmarks, outside their timing loops. The import leaves its database in the same temporary
// folder, where the lookup picks it up or, if it is absent, creates it first. The lookup also
// needs the application object from main, since it pumps events until its coroutine has finished.
constexpr qint64 kRecords = 1000000;

struct BenchFiles {
    QTemporaryDir dir;
    QString part;
    qint64 textBytes = 0;
    BenchFiles() {
        part = dir.filePath(QStringLiteral("snapshot.ndjson.zst"));
        ZSTD_CCtx* ctx = ZSTD_createCCtx();
        QFile out(part);
        out.open(QIODevice::WriteOnly);
        std::vector<char> buffer(ZSTD_CStreamOutSize());
        std::string text;
        // Feeds the collected text to the compressor and empties it. With ZSTD_e_continue it loops
        // until the input is consumed, though the compressor may still hold some of it back; with
        // ZSTD_e_end it loops until 0 is returned, meaning the frame is complete and written out.
        auto flush = [&](ZSTD_EndDirective mode) {
            ZSTD_inBuffer in{text.data(), text.size(), 0};
            for (;;) {
                ZSTD_outBuffer o{buffer.data(), buffer.size(), 0};
                const std::size_t left = ZSTD_compressStream2(ctx, &o, &in, mode);
                out.write(buffer.data(), qint64(o.pos));
                if (mode == ZSTD_e_end ? left == 0 : in.pos == in.size) break;
            }
            text.clear();
        };
        for (qint64 i = 0; i < kRecords; ++i) {
            // The barcode is "478" plus ten digits, so it is unique per record: i = 42 gives
            // "4781000000042". BM_Gs1FindByBarcode rebuilds it by the same formula, so the two
            // must change together. Each record ends in a line feed, including the last, which the
            // bare loop needs to see the final line.
            const std::string n = std::to_string(i);
            text += R"({"barcode":"478)" + std::to_string(1000000000LL + i) + R"(","name":"Classifier product )" + n + R"(, 1 pc","ikpu":"10100)" + std::to_string(100000000000LL + i) +
                    R"(","package_code":"15)" + n.substr(0, 5) + R"(","brand_name":"Brand )" + std::to_string(i % 997) +
                    R"(","category_name":"Category )" + std::to_string(i % 113) + "\"}\n";
            if (text.size() > (1 << 20)) {
                // Counted before flush, which clears text.
                textBytes += qint64(text.size());
                flush(ZSTD_e_continue);
            }
        }
        textBytes += qint64(text.size());
        // Needed even if text is empty by now, because it closes the zstd frame.
        flush(ZSTD_e_end);
        ZSTD_freeCCtx(ctx);
    }
};

BenchFiles& files() {
    static BenchFiles f;
    return f;
}

// The high-water mark of the whole process since its start, in kilobytes on Linux. It therefore
// includes building the input file, not only the import.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_Gs1Import(benchmark::State& state) {
    auto& f = files();
    for (auto _ : state) {
        const QString db = f.dir.filePath(QStringLiteral("import.sqlite"));
        QFile::remove(db);
        tovix::gs1::Gs1SnapshotImportJob job{f.part, db, kRecords, {}, 0};
        std::atomic<bool> cancelled{false};
        const auto report = tovix::gs1::runGs1SnapshotImport(job, cancelled, {});
        benchmark::DoNotOptimize(report);
    }
    state.counters["records/s"] = benchmark::Counter(double(kRecords) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["text MiB"] = double(f.textBytes) / 1048576.0;
    state.counters["peak RSS MiB"] = double(peakKilobytes()) / 1024.0;
}

// Decompress, split on LF, parse, insert: the least an import can do.
void BM_Gs1BareLoop(benchmark::State& state) {
    auto& f = files();
    for (auto _ : state) {
        const QString path = f.dir.filePath(QStringLiteral("bare.sqlite"));
        QFile::remove(path);
        {
            // Opened and closed in its own scope, so that the staging table exists before the
            // INSERT below is prepared against it.
            tovix::VevizaConnection connection(path);  // the same pragmas and table
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, "pragma journal_mode = WAL;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO veviza_products_staging (barcode, name, ikpu, package_code, brand_name, category_name) "
                           "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (barcode) DO UPDATE SET name = excluded.name",
                           -1, &insert, nullptr);
        ZSTD_DCtx* ctx = ZSTD_createDCtx();
        QFile in(f.part);
        in.open(QIODevice::ReadOnly);
        std::vector<char> input(ZSTD_DStreamInSize()), output(ZSTD_DStreamOutSize());
        std::string open;
        qint64 rows = 0;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // Takes one full line without its line feed. The keys are listed in the order of the
        // statement's placeholders, which SQLite numbers from 1, and each line must hold all six
        // as strings.
        auto onLine = [&](std::string_view line) {
            const auto j = nlohmann::json::parse(line);
            int k = 1;
            for (const char* key : {"barcode", "name", "ikpu", "package_code", "brand_name", "category_name"}) {
                const auto& s = j[key].get_ref<const std::string&>();
                sqlite3_bind_text(insert, k++, s.data(), int(s.size()), SQLITE_TRANSIENT);
            }
            sqlite3_step(insert);
            sqlite3_reset(insert);
            // A million rows make 200 commits. The last one opens one more, empty transaction,
            // which the COMMIT after the read loop ends.
            if (++rows % 5000 == 0) {
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            }
        };
        while (const qint64 got = in.read(input.data(), qint64(input.size()))) {
            ZSTD_inBuffer ib{input.data(), std::size_t(got), 0};
            // One chunk of input can expand to more than one output buffer, so this repeats until
            // the chunk is used up.
            while (ib.pos < ib.size) {
                ZSTD_outBuffer ob{output.data(), output.size(), 0};
                ZSTD_decompressStream(ctx, &ob, &ib);
                std::size_t start = 0;
                for (std::size_t i = 0; i < ob.pos; ++i) {
                    if (output[i] != '\n') continue;
                    open.append(output.data() + start, i - start);
                    onLine(open);
                    open.clear();
                    start = i + 1;
                }
                // Keeps the unfinished end of this block. If one block ends in "ab" and the next
                // begins with "c" and a line feed, onLine gets "abc".
                open.append(output.data() + start, ob.pos - start);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        ZSTD_freeDCtx(ctx);
        // The statement has to go first: sqlite3_close refuses to close a connection that still
        // has unfinalized statements.
        sqlite3_finalize(insert);
        sqlite3_close(db);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["records/s"] = benchmark::Counter(double(kRecords) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The editor's lookup against the installed million rows, through the shared database object.
void BM_Gs1FindByBarcode(benchmark::State& state) {
    auto& f = files();
    const QString path = f.dir.filePath(QStringLiteral("import.sqlite"));
    // Running this benchmark alone, for example through a filter, finds no database, so the import
    // is done here, untimed.
    if (!QFile::exists(path)) {
        tovix::gs1::Gs1SnapshotImportJob job{f.part, path, kRecords, {}, 0};
        std::atomic<bool> cancelled{false};
        tovix::gs1::runGs1SnapshotImport(job, cancelled, {});
    }
    auto db = std::make_shared<tovix::VevizaDatabase>(path);
    auto& dao = db->vevizaProductDao();
    qint64 i = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 1 000 000, so the lookups jump about the table and reach
        // every record before repeating one: i = 1 asks for "4781000007919".
        const QString barcode = QStringLiteral("478%1").arg(1000000000LL + (i++ * 7919) % kRecords);
        std::optional<tovix::VevizaProductTableData> found;
        bool done = false;
        // Captures nothing and takes all it needs as parameters, because those are copied into the
        // coroutine's frame while captures would stay in the lambda object. The pointers to found
        // and done hold because the loop below does not leave the iteration until the flag is set.
        auto run = [](tovix::VevizaProductDao* d, QString code, std::optional<tovix::VevizaProductTableData>* out, bool* flag) -> QCoro::Task<void> {
            *out = co_await d->findByBarcode(code);
            *flag = true;
        };
        run(&dao, barcode, &found, &done);
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!found) state.SkipWithError("a barcode was not found");
    }
}

// The import is registered ahead of the other two, so its peak memory figure does not include
// theirs and its database is ready for the lookup.
BENCHMARK(BM_Gs1Import)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Gs1BareLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Gs1FindByBarcode)->Unit(benchmark::kMicrosecond);

}  // namespace

// The application object is created first and lives until the benchmarks are done.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
