/*
 * Exercises HttpService against a local server and a temporary folder: JSON downloads with their
 * failures, storing images and pruning old ones. The service writes its traffic to a RecordingLog
 * that the test also holds, so both the returned result and the logged outcome can be checked.
 * Image tests look at the files left in the folder, whose ages are set by hand.
 */
#include "core/network/http_service.h"

#include "coro_test.h"
#include "fake_http_server.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using namespace tovix::net;

struct RecordingLog : FetchTrafficLog {
    struct Entry {
        QString method;
        QUrl url;
        std::optional<int> status;
        QString error;
        int finishes = 0;
    };
    QList<Entry> entries;
    // The returned number is the entry's index, so the first request gets 0. Entries are not
    // removed, which keeps the index valid until finish uses it.
    quint64 begin(const QString& method, const QUrl& url) override {
        entries.push_back({method, url, {}, {}, 0});
        return quint64(entries.size() - 1);
    }
    void finish(quint64 e, std::optional<int> status, const HeaderList&, const QByteArray&, const QString& error) override {
        auto& entry = entries[qsizetype(e)];
        // The first call sees 0 and fills the entry; a later one only raises the count, so the
        // first outcome stands.
        if (entry.finishes++) return;
        entry.status = status;
        entry.error = error;
    }
};

class HttpServiceTest : public TempDirTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        service = std::make_unique<HttpService>(log, tempPath());
    }
    void writeFile(const QString& name, int ageSeconds) {
        QFile f(tempPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // The content has to be on disk before the time is set, since a later write would move the
        // modification time back to now.
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    QStringList files() const {
        // Hidden files are listed too, so a leftover temporary file cannot go unnoticed. Sorting
        // makes comparisons independent of the directory's order.
        auto list = QDir(tempPath()).entryList(QDir::Files | QDir::Hidden);
        list.sort();
        return list;
    }

    FakeHttpServer server;
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    // Declared last, so it is destroyed before the log and the server it works with.
    std::unique_ptr<HttpService> service;
};

TEST_F(HttpServiceTest, JsonDownloadsAndTheirFailures) {
    server.onJson("GET", "/chunk.json", Json{{"rows", {1, 2}}});
    server.on("GET", "/broken.json", [](const RecordedRequest&) { return FakeResponse::text("{oops", 200); });
    // The body is broken as well, so the 404 has to be noticed before the JSON is parsed;
    // otherwise the wrong exception would come out.
    server.on("GET", "/gone.json", [](const RecordedRequest&) { return FakeResponse::text("{oops", 404); });

    EXPECT_EQ(runTask(service->downloadJson(server.url("/chunk.json").toString())), (Json{{"rows", {1, 2}}}));
    try {
        runTask(service->downloadJson(server.url("/broken.json").toString()));
        ADD_FAILURE();
    } catch (const JsonFormatException& e) {
        EXPECT_STREQ(e.what(), "Invalid JSON (source omitted)");
    }
    try {
        runTask(service->downloadJson(server.url("/gone.json").toString()));
        ADD_FAILURE();
    } catch (const HttpJsonDownloadException& e) {
        EXPECT_EQ(e.statusCode, 404);
    }
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString gone = QStringLiteral("http://127.0.0.1:%1/x.json").arg(closed.serverPort());
    closed.close();
    EXPECT_THROW(runTask(service->downloadJson(gone)), HttpJsonConnectionException);

    // One entry for each of the four downloads, in call order, including the one that never
    // connected.
    ASSERT_EQ(log->entries.size(), 4);
    EXPECT_EQ(log->entries[0].status, 200);
    EXPECT_TRUE(log->entries[0].error.isEmpty());
    EXPECT_EQ(log->entries[1].status, 200);
    EXPECT_EQ(log->entries[1].error, "Invalid JSON (source omitted)");
    EXPECT_EQ(log->entries[2].status, 404);
    // A refused connection has no answer and so no status, unlike the 404 above.
    EXPECT_FALSE(log->entries[3].status);
    for (const auto& e : log->entries) EXPECT_EQ(e.method, "GET");
}

TEST_F(HttpServiceTest, ImagesAreStoredOnceUnderASafeName) {
    server.on("GET", "/logo.png", [](const RecordedRequest&) { return FakeResponse::text("PNGDATA", 200, "image/png"); });
    server.on("GET", "/missing.png", [](const RecordedRequest&) { return FakeResponse::text("", 500); });
    const QString address = server.url("/logo.png").toString();

    const auto path = runTask(service->downloadImage(address, [](const QByteArray&) { return QString("cheque_logo_7_ab.png"); }));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, tempPath("cheque_logo_7_ab.png"));
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "PNGDATA");
    f.close();

    // An existing file of that name is returned as it is.
    QFile::remove(*path);
    // The different content "x" tells the cases apart: reading PNGDATA afterwards would mean the
    // file had been overwritten.
    writeFile("cheque_logo_7_ab.png", 0);
    EXPECT_EQ(runTask(service->downloadImage(address, [](const QByteArray&) { return QString("cheque_logo_7_ab.png"); })), path);
    QFile again(*path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "x");

    // A failed image download gives an empty result and not an exception, so callers have to check
    // it.
    EXPECT_FALSE(runTask(service->downloadImage(server.url("/missing.png").toString(),
                                                [](const QByteArray&) { return QString("cheque_logo_x.png"); })));

    // Names from server data never leave the folder.
    const QDir outside(tempPath());
    // Covers parent steps with both separators, an absolute path, a bare ".." and an empty name.
    // The service may refuse such a name or change it; what counts is that a stored file lies
    // directly in the folder.
    for (const QString& name : QStringList{"../escaped.png", "..\\escaped.png", "/tmp/abs.png", "..", ""}) {
        const auto stored = runTask(service->downloadImage(address, [name](const QByteArray&) { return name; }));
        if (stored) {
            EXPECT_EQ(QFileInfo(*stored).absolutePath(), QFileInfo(tempPath()).absoluteFilePath()) << name.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(tempPath()).absolutePath() + "/escaped.png"));
    // Nothing half-written may remain once the downloads have ended.
    for (const QString& file : files()) EXPECT_FALSE(file.endsWith(".part")) << file.toStdString();
}

TEST_F(HttpServiceTest, PruningKeepsLogosInUseAndRecentOnes) {
    writeFile("cheque_logo_used.png", 7200);
    writeFile("cheque_logo_old.png", 7200);
    writeFile("cheque_logo_recent.png", 600);
    writeFile("cheque_logo_new.png.1234.part", 7200);
    writeFile("other.png", 7200);
    // Only the old logo goes. Two hours of age is too much for it, ten minutes is not for the
    // recent one, and the used one is protected by the list. The .part file and other.png stay
    // despite their age. The empty path in the list protects nothing.
    runTask(service->pruneImages({tempPath("cheque_logo_used.png"), ""}));
    EXPECT_EQ(files(), QStringList({"cheque_logo_new.png.1234.part", "cheque_logo_recent.png", "cheque_logo_used.png",
                                    "other.png"}));
    // The file was dated two hours back, so an age under a minute shows that pruning renews the
    // time of logos in use. One that later drops out of use is then not deleted at once.
    EXPECT_LT(QFileInfo(tempPath("cheque_logo_used.png")).lastModified().secsTo(QDateTime::currentDateTime()), 60);
}

}  // namespace
}  // namespace tovix::test
