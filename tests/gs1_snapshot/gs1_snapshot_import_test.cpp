/*
 * Tests the import of a compressed snapshot file into the product database, with real files in a
 * temporary directory. Most tests write a part file and call the import directly on the test's own
 * thread, then count the staging and installed tables through SQL of their own. A refused or
 * cancelled import must leave staging empty and the installed rows as they were. The last test
 * goes through the importer's queue instead, where jobs are started together and awaited through
 * their reports.
 */
#include "gs1_test_support.h"

#include "features/gs1_snapshot/data/gs1_snapshot_importer.h"

#include "coro_test.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using gs1::Gs1SnapshotFormatException;
using gs1::Gs1SnapshotImportJob;
using gs1::Gs1SnapshotImportReport;

class Gs1SnapshotImportTest : public TempDirTest {
protected:
    QString dbPath() const { return tempPath(QStringLiteral("veviza.sqlite")); }
    QString partPath() const { return tempPath(QStringLiteral("veviza-snapshot-5.ndjson.zst.part")); }

    // Writes the part file anew and imports it in the calling thread, never cancelled and without
    // a progress callback. The state in the job carries the version to store as installed. A chunk
    // of 0 leaves the piece size to the importer.
    Gs1SnapshotImportReport import(const QByteArray& compressed, qint64 records, std::size_t chunk = 0) {
        writeFile(partPath(), compressed);
        Gs1SnapshotImportJob job{partPath(), dbPath(), records, VevizaSnapshotState{.installedVersion = 5}, chunk};
        std::atomic<bool> cancelled{false};
        return gs1::runGs1SnapshotImport(job, cancelled, {});
    }
    // The message of the format error the import fails with; empty when it succeeds.
    QString refusal(const QByteArray& text, qint64 records) {
        // Only the format error is caught, so an error of another kind still fails the test.
        try {
            import(zstdOf(text), records);
        } catch (const Gs1SnapshotFormatException& e) {
            return e.message();
        }
        return {};
    }
    qint64 installed() const { return sqlInt(dbPath(), "select count(*) from veviza_products"); }
    qint64 staged() const { return sqlInt(dbPath(), "select count(*) from veviza_products_staging"); }
};

TEST_F(Gs1SnapshotImportTest, LineEndsOfEveryKindAreFoundWhereverAChunkEnds) {
    // The text mixes all three line ends with blank lines, which must not count as records. The
    // small chunk sizes are there to break the text inside records and between a carriage return
    // and its line feed.
    const QByteArray text = gs1Record("1") + "\r\n" + gs1Record("2") + "\r" + gs1Record("3") + "\n\r\n  \t\n" + gs1Record("4") + "\r\n" +
                            gs1Record("5");  // no line end after the last record
    const QByteArray compressed = zstdOf(text);
    for (std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), std::size_t(64), std::size_t(0)}) {
        SCOPED_TRACE(chunk);
        const auto report = import(compressed, 5, chunk);
        EXPECT_EQ(report, (Gs1SnapshotImportReport{5, 5, 0}));
        // Each pass imports into the same database. The count stays at 5 and does not grow to 10,
        // so an import replaces the installed rows.
        EXPECT_EQ(installed(), 5);
    }
    VevizaConnection check(dbPath());
    const auto state = VevizaProductSql::readState(check.session());
    // The version comes from the job's state, while the record and row counts are filled in by the
    // import.
    EXPECT_EQ(state.installedVersion, 5);
    EXPECT_EQ(state.installedRecords, 5);
    EXPECT_EQ(state.installedRows, 5);
}

TEST_F(Gs1SnapshotImportTest, BadRecordsAreRefusedWithWhatIsWrong) {
    struct Case {
        const char* name;
        QByteArray text;
        qint64 records;
        QString message;  // a prefix
    };
    const QByteArray one = gs1Record("1") + "\n";
    const Case cases[] = {
        {"not JSON", one + "{\"barcode\":\n", 2, QStringLiteral("line 2 is not JSON: ")},
        {"not an object", one + "[1,2]\n", 2, QStringLiteral("line 2 is not an object")},
        {"a number in an extra member", one + R"({"barcode":"2","extra":5,"name":"n","ikpu":"","package_code":"","brand_name":"","category_name":""})"
                                              "\n",
         2,
         QStringLiteral("line 2: extra is not a string")},
        {"a null brand", R"({"barcode":"2","name":"n","ikpu":"","package_code":"","brand_name":null,"category_name":""})"
                         "\n",
         1,
         QStringLiteral("line 1: brand_name is not a string")},
        {"a missing key in its order", R"({"barcode":"2","category_name":"c","name":"n"})"
                                       "\n",
         1, QStringLiteral("line 1 has no ikpu")},
        {"one record too many", one + gs1Record("2") + "\n", 1, QStringLiteral("the file has more records than the 1 the server announced")},
        {"one record too few", one, 2, QStringLiteral("the file has 1 records, the server announced 2")},
        {"blank lines only", "\n \n\r\n", 3, QStringLiteral("the file has 0 records, the server announced 3")},
        {"no barcode at all", QByteArray(R"({"barcode":"","name":"n","ikpu":"","package_code":"","brand_name":"","category_name":""})") + "\n", 1,
         QStringLiteral("no record of 1 has a barcode")},
        {"bad UTF-8", QByteArray(R"({"barcode":"1","name":")") + "\xC3\x28" + R"(","ikpu":"","package_code":"","brand_name":"","category_name":""})", 1,
         QStringLiteral("utf-8: ")},
        {"a cut sequence at the end", QByteArray(R"({"barcode":"1"})") + "\xE2\x82", 1, QStringLiteral("utf-8: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = refusal(c.text, c.records);
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        // Checked after each refusal on the same database, so rows left behind by one case would
        // show here.
        EXPECT_EQ(staged(), 0);
        EXPECT_EQ(installed(), 0);
    }
}

TEST_F(Gs1SnapshotImportTest, ABrokenStreamIsAZstdError) {
    QByteArray cut = zstdOf(gs1Record("1") + "\n" + gs1Record("2") + "\n");
    // Without its last five bytes the zstd stream has no proper end. The import must fail even if
    // both records could already be unpacked.
    cut.chop(5);
    writeFile(partPath(), cut);
    try {
        Gs1SnapshotImportJob job{partPath(), dbPath(), 2, {}, 0};
        std::atomic<bool> cancelled{false};
        gs1::runGs1SnapshotImport(job, cancelled, {});
        FAIL() << "a truncated file was imported";
    } catch (const Gs1SnapshotFormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("zstd: Truncated zstd stream"));
    }
    writeFile(partPath(), QByteArray("not zstd at all"));
    try {
        Gs1SnapshotImportJob job{partPath(), dbPath(), 1, {}, 0};
        std::atomic<bool> cancelled{false};
        gs1::runGs1SnapshotImport(job, cancelled, {});
        FAIL() << "garbage was imported";
    } catch (const Gs1SnapshotFormatException& e) {
        // Only the prefix is compared, as the rest is the library's own wording.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("zstd: "))) << e.message().toStdString();
    }
}

TEST_F(Gs1SnapshotImportTest, EmptyBarcodesAndRepeatsCountAsRecordsButNotAsRows) {
    // Four records are read: barcode 1, an empty one, barcode 1 again and barcode 2. The empty one
    // is not stored and the repeat overwrites the first, which leaves two rows, and the later name
    // wins.
    const QByteArray text = gs1Record("1", QStringLiteral("first")) + "\n" + gs1Record("") + "\n" + gs1Record("1", QStringLiteral("later")) + "\n" +
                            gs1Record("2") + "\n";
    EXPECT_EQ(import(zstdOf(text), 4), (Gs1SnapshotImportReport{4, 2, 1}));
    VevizaConnection check(dbPath());
    EXPECT_EQ(VevizaProductSql::findByBarcode(check.session(), QStringLiteral("1"))->name, QStringLiteral("later"));
}

TEST_F(Gs1SnapshotImportTest, TheLineLimitIsOneMebibyte) {
    auto lineOf = [](qsizetype length) {
        QByteArray line = R"({"barcode":"1","ikpu":"","package_code":"","brand_name":"","category_name":"","name":")";
        // Two bytes are kept free for the closing quote and brace, so the line has exactly the
        // requested length without its line end.
        line += QByteArray(length - line.size() - 2, 'x');
        line += "\"}";
        return line;
    };
    // The line feed does not count: 1048576 bytes before it still pass, and one more is refused.
    EXPECT_EQ(refusal(lineOf(1048576) + "\n", 1), QString());
    EXPECT_EQ(refusal(lineOf(1048577) + "\n", 1), QStringLiteral("a line runs past 1048576 bytes"));
}

TEST_F(Gs1SnapshotImportTest, ACancelledImportLeavesTheInstalledBaseAndAnEmptyStaging) {
    import(zstdOf(gs1Record("old") + "\n"), 1);
    QByteArray many;
    // Enough records for more than one progress report, so the import still has work left when the
    // first report cancels it.
    for (int i = 0; i < 12000; ++i) many += gs1Record(QString::number(i)) + "\n";
    writeFile(partPath(), zstdOf(many));
    std::atomic<bool> cancelled{false};
    int batches = 0;
    Gs1SnapshotImportJob job{partPath(), dbPath(), 12000, {}, 0};
    EXPECT_THROW(gs1::runGs1SnapshotImport(job, cancelled,
                                           [&](qint64) {
                                               if (++batches == 1) cancelled = true;
                                           }),
                 gs1::Gs1SnapshotImportCancelledException);
    // No second report may come, so the flag must be seen before the next batch is reported.
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(staged(), 0);
    // The one row is the record installed before the cancelled import.
    EXPECT_EQ(installed(), 1);
}

TEST_F(Gs1SnapshotImportTest, ImportsRunOneAfterAnotherEvenWhenTheFirstFails) {
    const QString bad = tempPath(QStringLiteral("bad.part"));
    writeFile(bad, QByteArray("garbage"));
    writeFile(partPath(), zstdOf(gs1Record("1") + "\n"));
    gs1::Gs1SnapshotImporter importer;
    std::vector<qint64> progress;
    // The three jobs share one database and are started without waiting. The first fails on its
    // content, yet the second must still run and succeed.
    auto first = importer.start(dbPath(), 1, {}, {}, bad);
    auto second = importer.start(
        dbPath(), 1, VevizaSnapshotState{.installedVersion = 9}, [&](qint64 n) { progress.push_back(n); }, partPath());
    auto cancelled = importer.start(dbPath(), 1, {}, {}, partPath());
    // Cancelled right after it was queued. Its report must still end, with the cancel exception,
    // or whoever awaits it would hang.
    cancelled->cancel();
    EXPECT_THROW(runTask(first->report()), Gs1SnapshotFormatException);
    EXPECT_EQ(runTask(second->report()), (Gs1SnapshotImportReport{1, 1, 0}));
    EXPECT_THROW(runTask(cancelled->report()), gs1::Gs1SnapshotImportCancelledException);
    // Progress may arrive after the report is done, so the test waits for it before comparing.
    waitUntil([&] { return !progress.empty(); });
    EXPECT_EQ(progress, std::vector<qint64>{1});
    EXPECT_EQ(installed(), 1);
}

}  // namespace
}  // namespace tovix::test
