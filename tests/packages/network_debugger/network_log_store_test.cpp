/*
 * Exercises NetworkLogStore on real folders: appending records to numbered files by day, making
 * room when a limit is reached, clearing out old data and exporting an archive. Each record goes
 * to the folder of its day, into a success or an errors file depending on its failed field. The
 * tests lower the size limits on the store so that a few small records reach them, then compare
 * the file names that remain. Archives are read back with libzip, independently of the code that
 * wrote them.
 */
#include "network_debugger/features/file_recording/network_log_store.h"

#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>

namespace tovix::network_debugger {
namespace {

// A fixed time is passed to append() and maintain(), so the results do not depend on the day the
// tests run. With it the accepted days are 2025-03-01 to 2025-03-07.
const QDateTime kNow(QDate(2025, 3, 7), QTime(12, 0));

// Adding 100000 gives the ids used here the same number of digits, so the lines have a predictable
// length: e-100001 is as long as e-100006.
Json record(const QString& day, bool failed, int id = 0) {
    return Json{{"eventId", "e-" + std::to_string(100000 + id)}, {"day", day.toStdString()}, {"failed", failed}};
}

// The extra byte is the newline that ends each record in the file.
qint64 lineBytes(const Json& r) { return qint64(r.dump().size()) + 1; }

// Hidden files are listed too, so an unexpected one would show up in a comparison. Only the
// .sequence counter is taken out.
QStringList namesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll(QStringLiteral(".sequence"));
    return names;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class NetworkLogStoreTest : public test::TempDirTest {
protected:
    QString root() const { return tempPath(QStringLiteral("network_logs")); }
    QString dayFolder(const QString& day) const { return root() + QLatin1Char('/') + day; }
};

TEST_F(NetworkLogStoreTest, NumberingGoesOnFromTheFolderAndBothKindsShareTheCounter) {
    // One folder has a numbered file but no counter, the other a counter but no numbered file. The
    // store has to be able to go on from either.
    writeFile(dayFolder(QStringLiteral("2025-03-07")) + QStringLiteral("/success-000004.jsonl"), "{}\n");
    writeFile(dayFolder(QStringLiteral("2025-03-06")) + QStringLiteral("/.sequence"), "9");
    NetworkLogStore store(root());
    // Numbering starts after the existing 4: the success record opens 5 and the failed one opens
    // 6. The third record goes back to success file 5, which is still in use. In the other folder
    // the counter holds 9, so the next file is 10.
    EXPECT_TRUE(store.append(record(QStringLiteral("2025-03-07"), false, 1), kNow));
    EXPECT_TRUE(store.append(record(QStringLiteral("2025-03-07"), true, 2), kNow));
    EXPECT_TRUE(store.append(record(QStringLiteral("2025-03-07"), false, 3), kNow));
    EXPECT_TRUE(store.append(record(QStringLiteral("2025-03-06"), true, 4), kNow));
    store.flush();

    EXPECT_EQ(namesIn(dayFolder(QStringLiteral("2025-03-07"))),
              (QStringList{QStringLiteral("errors-000006.jsonl"), QStringLiteral("success-000004.jsonl"),
                           QStringLiteral("success-000005.jsonl")}));
    EXPECT_EQ(namesIn(dayFolder(QStringLiteral("2025-03-06"))), QStringList{QStringLiteral("errors-000010.jsonl")});
    QFile success(dayFolder(QStringLiteral("2025-03-07")) + QStringLiteral("/success-000005.jsonl"));
    ASSERT_TRUE(success.open(QIODevice::ReadOnly));
    EXPECT_EQ(success.readAll(), QByteArray::fromStdString(record(QStringLiteral("2025-03-07"), false, 1).dump() + "\n" +
                                                           record(QStringLiteral("2025-03-07"), false, 3).dump() + "\n"));
    QFile sequence(dayFolder(QStringLiteral("2025-03-07")) + QStringLiteral("/.sequence"));
    ASSERT_TRUE(sequence.open(QIODevice::ReadOnly));
    // The counter holds the last number given out, not the next one.
    EXPECT_EQ(sequence.readAll(), "6");
}

TEST_F(NetworkLogStoreTest, RecordsOutsideTheWindowOrTooLargeAreRefused) {
    NetworkLogStore store(root());
    struct Case {
        Json record;
        bool accepted;
    };
    Json large = record(QStringLiteral("2025-03-07"), false);
    // The body alone is 24576 bytes, and the other fields make the record larger still.
    large["body"] = std::string(24576, 'x');
    const std::vector<Case> cases = {
        {record(QStringLiteral("2025-03-01"), false), true},   // six days ago
        {record(QStringLiteral("2025-02-28"), false), false},  // seven days ago
        {record(QStringLiteral("2025-03-08"), false), false},  // tomorrow
        {record(QStringLiteral("2025-3-7"), false), false},
        {record(QStringLiteral("../escape"), false), false},
        {large, false},
    };
    for (const auto& c : cases) EXPECT_EQ(store.append(c.record, kNow), c.accepted) << c.record.dump(-1).substr(0, 80);
    // A record without a day is an error by the caller and throws; a day that is merely
    // unacceptable gives false.
    EXPECT_THROW(store.append(Json{{"failed", false}}, kNow), std::exception);
    // Taken as a path from the root, ../escape would have led here, beside the log folder.
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("escape"))));
}

TEST_F(NetworkLogStoreTest, ADayAtItsLimitLosesSuccessFilesBeforeErrorsFiles) {
    NetworkLogStore store(root());
    const QString today = QStringLiteral("2025-03-07");
    // Measured with failed set to false, the longer of the two values, so a line with true is one
    // byte shorter and fits as well.
    const qint64 line = lineBytes(record(today, false));
    store.maxFileBytes = line + 10;  // one record a file
    // The limit holds four lines on top of the headroom, with a few bytes to spare, so the fifth
    // record is the first that needs room.
    store.maxDayBytes = 4 * line + NetworkLogStore::roomHeadroom + 20;
    int id = 0;
    // This makes errors 1, success 2, success 3 and errors 4. The next two records remove success
    // 2 and then success 3, although errors 1 is older than both.
    for (bool failed : {true, false, false, true}) ASSERT_TRUE(store.append(record(today, failed, ++id), kNow));
    ASSERT_TRUE(store.append(record(today, false, ++id), kNow));
    ASSERT_TRUE(store.append(record(today, false, ++id), kNow));
    EXPECT_EQ(namesIn(dayFolder(today)),
              (QStringList{QStringLiteral("errors-000001.jsonl"), QStringLiteral("errors-000004.jsonl"),
                           QStringLiteral("success-000005.jsonl"), QStringLiteral("success-000006.jsonl")}));

    // With only errors files left to remove, the oldest of them goes.
    NetworkLogStore errorsOnly(tempPath(QStringLiteral("other")));
    errorsOnly.maxFileBytes = store.maxFileBytes;
    errorsOnly.maxDayBytes = store.maxDayBytes;
    // Five errors records get the numbers 1 to 5, and the fifth one pushes out number 1.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(errorsOnly.append(record(today, true, i), kNow));
    EXPECT_EQ(namesIn(tempPath(QStringLiteral("other/")) + today),
              (QStringList{QStringLiteral("errors-000002.jsonl"), QStringLiteral("errors-000003.jsonl"),
                           QStringLiteral("errors-000004.jsonl"), QStringLiteral("errors-000005.jsonl")}));
}

TEST_F(NetworkLogStoreTest, SuccessFilesOfOtherDaysGoBeforeErrorsFilesOfThisDay) {
    NetworkLogStore store(root());
    const QString today = QStringLiteral("2025-03-07");
    const QString yesterday = QStringLiteral("2025-03-06");
    const qint64 line = lineBytes(record(today, false));
    store.maxFileBytes = line + 10;
    ASSERT_TRUE(store.append(record(yesterday, false, 1), kNow));
    ASSERT_TRUE(store.append(record(today, true, 2), kNow));
    ASSERT_TRUE(store.append(record(today, true, 3), kNow));
    // Set only after three files exist, so that the next append is the one that must make room.
    // There is no success file today, so yesterday's goes and all three errors files of today
    // stay.
    store.maxTotalBytes = 3 * line + NetworkLogStore::roomHeadroom + 20;
    ASSERT_TRUE(store.append(record(today, true, 4), kNow));
    EXPECT_TRUE(namesIn(dayFolder(yesterday)).isEmpty());
    EXPECT_EQ(namesIn(dayFolder(today)).size(), 3);

    // Nothing left that may go: the record is refused rather than overrunning the limit.
    store.maxTotalBytes = line;
    EXPECT_FALSE(store.append(record(today, true, 5), kNow));
}

TEST_F(NetworkLogStoreTest, MaintenanceKeepsOnlyTheWindowAndBoundedFiles) {
    // The first two folders lie on either side of the edge of the window: six days ago stays,
    // seven days ago goes. The folder tmp is not named after a day and goes as well.
    writeFile(dayFolder(QStringLiteral("2025-03-01")) + QStringLiteral("/success-000001.jsonl"), "{}\n");
    writeFile(dayFolder(QStringLiteral("2025-02-28")) + QStringLiteral("/success-000001.jsonl"), "{}\n");
    writeFile(dayFolder(QStringLiteral("tmp")) + QStringLiteral("/x.jsonl"), "{}\n");
    // Both files are over the 100-byte limit set below. The log file is removed whole, not
    // shortened, while notes.txt stays because its name is not that of a log file.
    writeFile(dayFolder(QStringLiteral("2025-03-07")) + QStringLiteral("/errors-000001.jsonl"), QByteArray(200, 'x'));
    writeFile(dayFolder(QStringLiteral("2025-03-07")) + QStringLiteral("/notes.txt"), QByteArray(200, 'x'));
    writeFile(root() + QStringLiteral("/.writer.lock"), "");
    NetworkLogStore store(root());
    store.maxFileBytes = 100;
    store.maintain(kNow);
    EXPECT_TRUE(QFileInfo::exists(dayFolder(QStringLiteral("2025-03-01")) + QStringLiteral("/success-000001.jsonl")));
    EXPECT_FALSE(QFileInfo::exists(dayFolder(QStringLiteral("2025-02-28"))));
    EXPECT_FALSE(QFileInfo::exists(dayFolder(QStringLiteral("tmp"))));
    EXPECT_FALSE(QFileInfo::exists(dayFolder(QStringLiteral("2025-03-07")) + QStringLiteral("/errors-000001.jsonl")));
    EXPECT_TRUE(QFileInfo::exists(dayFolder(QStringLiteral("2025-03-07")) + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("/.writer.lock")));
}

// Reads every entry of an archive; without a password, encrypted entries fail to open.
std::map<std::string, std::string> readArchive(const QString& path, const char* password, bool* allEncrypted = nullptr) {
    std::map<std::string, std::string> out;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return out;
    // Starts as true and is cleared by the first entry that is not AES-256. An archive with no
    // entries would leave it true, so the caller checks the number of entries too.
    if (allEncrypted) *allEncrypted = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        if (allEncrypted && stat.encryption_method != ZIP_EM_AES_256) *allEncrypted = false;
        zip_file_t* file = password ? zip_fopen_index_encrypted(archive, zip_uint64_t(i), 0, password)
                                    : zip_fopen_index(archive, zip_uint64_t(i), 0);
        // An entry that does not open is skipped rather than reported, so a wrong password shows
        // up as an empty map.
        if (!file) continue;
        std::string data(stat.size, '\0');
        const zip_int64_t read = zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        // An entry counts only when its full uncompressed size was read. The name belongs to the
        // archive, so it is copied into the map before the archive is closed.
        if (read == zip_int64_t(stat.size)) out[stat.name] = data;
    }
    // Closes the archive without writing anything back, which suits one opened for reading.
    zip_discard(archive);
    return out;
}

TEST_F(NetworkLogStoreTest, TheArchiveOpensWithItsPasswordAndNotWithout) {
    NetworkLogStore store(root());
    // The real date is used here because exportArchive() is given no time of its own, unlike
    // append().
    const QDateTime now = QDateTime::currentDateTime();
    const QString today = NetworkLogStore::day(now);
    ASSERT_TRUE(store.append(record(today, false, 1), now));
    writeFile(tempPath(QStringLiteral("app_logs/tovix_log_x.txt")), "log line\n");
    writeFile(tempPath(QStringLiteral("app_logs/old/y.txt")), "older\n");
    writeFile(tempPath(QStringLiteral("db.sqlite")), "database");
    const QString archive = tempPath(QStringLiteral("out.zip"));
    NetworkLogStore::ExportOptions options;
    // These fields are added to the ones the store writes itself; the manifest read back below has
    // both.
    options.manifest = Json{{"droppedEvents", 3}};
    store.exportArchive(archive, QStringLiteral("s3cret"), tempPath(QStringLiteral("app_logs")), QStringLiteral("tovix_logs"),
                        {{QStringLiteral("tovix.sqlite"), tempPath(QStringLiteral("db.sqlite"))}}, options);

    bool encrypted = false;
    const auto entries = readArchive(archive, "s3cret", &encrypted);
    EXPECT_TRUE(encrypted);
    // The five are the manifest, one traffic file, two application logs and the database. The
    // exact count also shows that no other file from the log folder was packed.
    ASSERT_EQ(entries.size(), 5u);
    const Json manifest = Json::parse(entries.at("network_logs/manifest.json"));
    EXPECT_EQ(manifest["schemaVersion"], 2);
    EXPECT_EQ(manifest["legacyUnversionedRecordsSupported"], true);
    EXPECT_EQ(manifest["droppedEvents"], 3);
    EXPECT_TRUE(manifest["exportedAt"].get<std::string>().ends_with("Z"));
    EXPECT_EQ(entries.at(("network_logs/" + today + "/success-000001.jsonl").toStdString()),
              record(today, false, 1).dump() + "\n");
    EXPECT_EQ(entries.at("tovix_logs/tovix_log_x.txt"), "log line\n");
    EXPECT_EQ(entries.at("tovix_logs/old/y.txt"), "older\n");
    EXPECT_EQ(entries.at("tovix.sqlite"), "database");

    // Without the password, or with a wrong one, no entry can be read, the manifest included.
    EXPECT_TRUE(readArchive(archive, nullptr).empty());
    EXPECT_TRUE(readArchive(archive, "wrong").empty());
}

TEST_F(NetworkLogStoreTest, AnArchiveWithoutTrafficHasNoTrafficEntriesAndUnsafeNamesAreRefused) {
    NetworkLogStore store(tempPath());
    writeFile(tempPath(QStringLiteral("db.sqlite")), "database");
    const QString archive = tempPath(QStringLiteral("plain.zip"));
    NetworkLogStore::ExportOptions options;
    options.includeNetworkLogs = false;
    store.exportArchive(archive, std::nullopt, std::nullopt, QStringLiteral("tovix_logs"),
                        {{QStringLiteral("tovix.sqlite"), tempPath(QStringLiteral("db.sqlite"))}}, options);
    const auto entries = readArchive(archive, nullptr);
    // With traffic left out there is no manifest either, and without a password the entry opens
    // plainly.
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{"tovix.sqlite", "database"}}));

    // The names cover a step to the parent folder at the start and in the middle, a backslash, an
    // absolute path and a drive letter.
    for (const QString& name : {QStringLiteral("../evil"), QStringLiteral("a/../../b"), QStringLiteral("a\\b"),
                                QStringLiteral("/etc/x"), QStringLiteral("C:/x")}) {
        const QString path = tempPath(QStringLiteral("unsafe.zip"));
        try {
            // The refused name comes second, after a valid one, so a single bad entry has to stop
            // the whole export.
            store.exportArchive(path, QStringLiteral("p"), std::nullopt, QStringLiteral("tovix_logs"),
                                {{QStringLiteral("fine"), tempPath(QStringLiteral("db.sqlite"))}, {name, tempPath(QStringLiteral("db.sqlite"))}},
                                options);
            // Reached only when nothing was thrown. It does not end the test, so the remaining
            // names are still tried.
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("Unsafe archive entry"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace tovix::network_debugger
