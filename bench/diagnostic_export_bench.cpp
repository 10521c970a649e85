// The diagnostic export of the main database at shop scale (100 000 sales of five lines (one in twenty a return)): the
// whole export (snapshot through the database worker, archive written on a pool thread, work
// folder removed) against a bare VACUUM INTO on its own connection plus zipping that copy with the
// same compression and encryption; and the snapshot step alone, to tell the two halves apart.

#include "bench_orders.h"
#include "bench_task_wait.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "network_debugger/features/export/diagnostic_export_service.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace tovix;

constexpr int kExportOrders = 100000;
const char kExportPassword[] = "bench-password";


struct ExportFixture {
    QTemporaryDir dir;
    QString databasePath;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<network_debugger::DiagnosticExportService> service;

    ExportFixture() {
        // The application first: openFile starts the database thread at once, and a thread started
        // before the application exists may never run its events.
        bench::benchApplication();
        databasePath = dir.filePath(QStringLiteral("tovix.sqlite"));
        db = bench::waitFor(TovixSqliteDatabase::openFile(databasePath, false));
        OrderDao orders(*db);
        for (int start = 0; start < kExportOrders; start += 5000) {
            QList<OrderSnapshot> chunk;
            for (int i = start; i < start + 5000; ++i) chunk.push_back(bench::sampleSaleAt(i, 200));
            if (!bench::waitFor(orders.importAll(chunk))) std::fprintf(stderr, "import failed\n");
        }
        network_debugger::DiagnosticExportService::Operations ops;
        auto database = db;
        ops.snapshotDatabase = [database](QString path) { return database->exportSnapshot(std::move(path)); };
        ops.documentsFolder = [folder = dir.path()] { return folder; };
        ops.temporaryFolder = [folder = dir.path()] { return folder; };
        ops.password = [] { return QString::fromLatin1(kExportPassword); };
        ops.now = [] { return QDateTime::currentDateTimeUtc(); };
        service = std::make_unique<network_debugger::DiagnosticExportService>(ops);
        std::fprintf(stderr, "database: %lld bytes\n", static_cast<long long>(QFileInfo(databasePath).size()));
    }
};

ExportFixture& exportFixture() {
    static ExportFixture f;
    return f;
}

void BM_DiagnosticExportOfTheDatabase(benchmark::State& state) {
    auto& f = exportFixture();
    const QString archive = f.dir.filePath(QStringLiteral("export.zip"));
    for (auto _ : state) {
        bench::waitFor(f.service->exportArchive({DiagnosticExportSource::sqlite}, archive, QString::fromLatin1(kExportPassword),
                                                f.dir.filePath(QStringLiteral("logs")), f.dir.path()));
        state.counters["archive_bytes"] = double(QFileInfo(archive).size());
        QFile::remove(archive);
    }
}
BENCHMARK(BM_DiagnosticExportOfTheDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SnapshotThroughTheDatabase(benchmark::State& state) {
    auto& f = exportFixture();
    const QString copy = f.dir.filePath(QStringLiteral("snapshot.sqlite"));
    for (auto _ : state) {
        QFile::remove(copy);
        bench::waitFor(f.db->exportSnapshot(copy));
    }
    QFile::remove(copy);
}
BENCHMARK(BM_SnapshotThroughTheDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

// The copy zipped as the bare case zips it.
void bareZip(const QByteArray& copy, const QByteArray& archive) {
    int error = 0;
    zip_t* zip = zip_open(archive.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_source_t* source = zip_source_file(zip, copy.constData(), 0, -1);
    const zip_int64_t index = zip_file_add(zip, "sqlite/tovix.sqlite", source, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_AES_256, kExportPassword);
    if (zip_close(zip) != 0) std::fprintf(stderr, "zip failed\n");
}

void BM_BareVacuumIntoAndZip(benchmark::State& state) {
    auto& f = exportFixture();
    const QByteArray copy = QFile::encodeName(f.dir.filePath(QStringLiteral("bare-copy.sqlite")));
    const QByteArray archive = QFile::encodeName(f.dir.filePath(QStringLiteral("bare.zip")));
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(f.databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        QFile::remove(QString::fromLocal8Bit(copy));
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, copy.constData(), int(copy.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "vacuum: %s\n", sqlite3_errmsg(db));
        sqlite3_finalize(st);
        bareZip(copy, archive);
        state.counters["copy_bytes"] = double(QFileInfo(QString::fromLocal8Bit(copy)).size());
        state.counters["archive_bytes"] = double(QFileInfo(QString::fromLocal8Bit(archive)).size());
        QFile::remove(QString::fromLocal8Bit(archive));
    }
    QFile::remove(QString::fromLocal8Bit(copy));
    sqlite3_close(db);
}
BENCHMARK(BM_BareVacuumIntoAndZip)->Unit(benchmark::kMillisecond)->Iterations(3);

// The database's own snapshot, zipped bare: tells the copy's content from the export's threads.
void BM_BareZipOfTheSnapshot(benchmark::State& state) {
    auto& f = exportFixture();
    const QString copy = f.dir.filePath(QStringLiteral("snapshot-for-zip.sqlite"));
    const QByteArray archive = QFile::encodeName(f.dir.filePath(QStringLiteral("snapshot.zip")));
    QFile::remove(copy);
    bench::waitFor(f.db->exportSnapshot(copy));
    state.counters["copy_bytes"] = double(QFileInfo(copy).size());
    for (auto _ : state) {
        bareZip(QFile::encodeName(copy), archive);
        state.counters["archive_bytes"] = double(QFileInfo(QString::fromLocal8Bit(archive)).size());
        QFile::remove(QString::fromLocal8Bit(archive));
    }
    QFile::remove(copy);
}
BENCHMARK(BM_BareZipOfTheSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
