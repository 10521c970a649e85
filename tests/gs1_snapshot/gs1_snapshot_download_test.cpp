/*
 * Runs the HTTP downloader and the whole sync service against a demo server. The first fixture
 * signs its own links and calls the downloader directly, comparing the part file on disk with the
 * bytes the server holds. The second adds a database and a service, so one check goes from the
 * descriptor through download and digest to import. Faults are posted to the server before the
 * requests they should hit, and the server's counters show how many downloads were made and how
 * many asked for a range.
 */
#include "gs1_service_fakes.h"

#include "features/gs1_snapshot/data/gs1_snapshot_file_downloader.h"
#include "features/gs1_snapshot/data/gs1_snapshot_sources.h"
#include "core/utils/state_error.h"
#include "tools/demo_server/demo_fixture.h"

#include "log_capture.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

namespace tovix::test {
namespace {

using gs1::Gs1SnapshotDownloadResult;
using gs1::Gs1SnapshotPhase;

class Gs1DownloadTest : public DemoServerTest {
protected:
    // 4000 records make the compressed file longer than 2000 bytes, which the prefix of 100 and
    // the cuts at 700 and 1500 bytes depend on.
    void adjust(demo::ServerOptions& options) override { options.gs1Records = 4000; }

    QString part() const { return dir_.filePath(QStringLiteral("veviza-snapshot-1.ndjson.zst.part")); }
    const demo::DemoGs1File& file() const { return *server->gs1().current(); }
    // The signature is made over the version and the expiry, so both must match what stands in the
    // address. The link is good for ten minutes.
    QString link() const {
        const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(600);
        return QStringLiteral("%1/demo-storage/gs1/1?expires=%2&sig=%3")
            .arg(server->baseUrl())
            .arg(expires.toSecsSinceEpoch())
            .arg(server->gs1().sign(1, expires));
    }
    // A new downloader for each call means that resuming can rest only on the part file, not on
    // anything kept in memory. An empty address stands for a freshly signed link.
    Gs1SnapshotDownloadResult download(qint64 expected, QString url = {}) {
        gs1::HttpGs1SnapshotFileDownloader downloader;
        return runTask(downloader.download(async::CancelToken(), {}, part(), expected, url.isEmpty() ? link() : url));
    }
    QByteArray partBytes() const {
        QFile f(part());
        // A missing part file reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void faults(const Json& body) { demoCall("POST", QStringLiteral("/demo/gs1/faults"), body); }
    int downloads() const { return server->gs1().downloads; }
    int ranged() const { return server->gs1().rangedDownloads; }

    // Held in the base fixture, so the directory outlives the database and service members of the
    // derived one.
    QTemporaryDir dir_;
};

// The steps build on each other: each download starts from the part file the previous one left,
// unless the test rewrites or removes it.
TEST_F(Gs1DownloadTest, TheStorageAnswersAreTurnedIntoOutcomes) {
    const qint64 size = file().bytes.size();
    ASSERT_GT(size, 2000);
    EXPECT_EQ(download(size), Gs1SnapshotDownloadResult::completed);
    EXPECT_EQ(partBytes(), file().bytes);
    EXPECT_EQ(ranged(), 0);

    const int before = downloads();
    EXPECT_EQ(download(size), Gs1SnapshotDownloadResult::completed);  // complete already: no request
    EXPECT_EQ(downloads(), before);

    writeFile(part(), file().bytes + "tail");  // longer than the file: from zero, without range
    EXPECT_EQ(download(size), Gs1SnapshotDownloadResult::completed);
    EXPECT_EQ(partBytes(), file().bytes);
    EXPECT_EQ(ranged(), 0);

    faults({{"refuse", 1}});
    // With the complete part still there the downloader would report success without a request,
    // and the refusal would never be met.
    QFile::remove(part());
    EXPECT_EQ(download(size), Gs1SnapshotDownloadResult::linkRefused);
    // The expiry lies five seconds in the past, so the link is refused with no fault set.
    const QString expired = QStringLiteral("%1/demo-storage/gs1/1?expires=%2&sig=%3")
                                .arg(server->baseUrl())
                                .arg(QDateTime::currentSecsSinceEpoch() - 5)
                                .arg(server->gs1().sign(1, QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 5)));
    EXPECT_EQ(download(size, expired), Gs1SnapshotDownloadResult::linkRefused);
    // Version 99 does not exist, and that is answered before the stale expiry and the wrong
    // signature matter.
    EXPECT_EQ(download(size, server->baseUrl() + QStringLiteral("/demo-storage/gs1/99?expires=1&sig=x")), Gs1SnapshotDownloadResult::notFound);

    // Announcing ten bytes fewer than the server sends makes the body too long. The part file is
    // removed, so a later download cannot resume from it.
    EXPECT_EQ(download(size - 10), Gs1SnapshotDownloadResult::oversized);
    EXPECT_FALSE(QFile::exists(part()));
}

TEST_F(Gs1DownloadTest, AMisAimedAnswerStartsTheFileOverFromZero) {
    const qint64 size = file().bytes.size();
    struct Case {
        const char* name;
        Json fault;
    };
    for (const Case& c : {Case{"416 to an incomplete file", {{"unsatisfiable", 1}}}, Case{"206 from elsewhere", {{"wrong_offset", 50}}},
                          Case{"206 from zero", {{"wrong_offset", 0}}}}) {
        SCOPED_TRACE(c.name);
        // The 100 bytes are a correct beginning, so the downloader asks for the rest from offset
        // 100. Adding a body that starts at 50 or 0 behind them would garble the file, hence the
        // comparison of all bytes below.
        writeFile(part(), file().bytes.left(100));
        faults(c.fault);
        EXPECT_EQ(download(size), Gs1SnapshotDownloadResult::completed);
        EXPECT_EQ(partBytes(), file().bytes);
    }
}

TEST_F(Gs1DownloadTest, ErrorTextsNameTheStatusAndTheLinkWithoutItsSignature) {
    // The 503 is used up by the first download, so the second one reaches the cut set further
    // down.
    server->faults().addFailure({QStringLiteral("/demo-storage/gs1/*"), QStringLiteral("GET"), 503, 1, QString()});
    try {
        download(file().bytes.size());
        FAIL() << "a 503 was taken";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.type, net::HttpErrorType::BadResponse);
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.contains(QStringLiteral("503"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("/demo-storage/gs1/1"))) << text.toStdString();
        // The path stays in the text to identify the file, but the query with the signature must
        // not get there.
        EXPECT_FALSE(text.contains(QStringLiteral("sig="))) << text.toStdString();
    }
    // Nothing has been stored before this download, so the 700 bytes count from the start of the
    // file.
    faults({{"cut_after", 700}});
    try {
        download(file().bytes.size());
        FAIL() << "a cut body was taken";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("the body broke off at 700 of %1 bytes").arg(file().bytes.size()));
    }
    for (const char* refused : {"http://example.com/x", "ftp://127.0.0.1/x", "file:///etc/passwd"}) {
        EXPECT_THROW(gs1::checkGs1Link(QUrl(QString::fromLatin1(refused))), StateError) << refused;
    }
    EXPECT_NO_THROW(gs1::checkGs1Link(QUrl(QStringLiteral("https://storage.example/x?sig=1"))));
    EXPECT_NO_THROW(gs1::checkGs1Link(QUrl(QStringLiteral("http://127.0.0.1:9/x"))));
}

// The whole road: descriptor through the API, download with its breaks, digest, import.
class Gs1ServiceDownloadTest : public Gs1DownloadTest {
protected:
    // The base fixture brings the server up first, then comes the sign-in, and the database is
    // open before the service reads its state in start.
    void SetUp() override {
        Gs1DownloadTest::SetUp();
        signInAsAdmin();
        db_ = runTask(VevizaDatabase::open(dir_.filePath(QStringLiteral("veviza.sqlite"))));
        gs1::Gs1SnapshotServiceDeps d;
        // The client belongs to the api object. The empty deleter makes this pointer a mere loan,
        // as a normal one would delete the client a second time.
        products_ = std::shared_ptr<api::products::ProductsApiClient>(api().products.get(), [](auto*) {});
        d.meta = std::make_shared<gs1::ApiGs1SnapshotMetaDataSource>(products_);
        d.downloader = std::make_shared<gs1::HttpGs1SnapshotFileDownloader>();
        d.importer = std::make_shared<gs1::Gs1SnapshotImporter>();
        // This pointer aims at the dao but shares ownership of the database, so the dao cannot be
        // left pointing into a destroyed one.
        d.dao = std::shared_ptr<VevizaProductDao>(db_, &db_->vevizaProductDao());
        d.files = VevizaFiles(dir_.path());
        d.initialSync = std::make_shared<FakeInitialSync>();
        d.availability = std::make_shared<FakeGs1Availability>();
        d.environment = [] { return QStringLiteral("development"); };
        // Retry delays wait on this clock and pass only when the test fires them, so no test sits
        // through 120 seconds.
        d.clock = clock_;
        service_ = std::make_shared<gs1::Gs1SnapshotSyncService>(std::move(d));
        runTask(service_->start());
    }
    // The service goes first, so that no check still running uses a closed database.
    void TearDown() override {
        runTask(service_->dispose());
        runTask(db_->close());
    }
    // A forced check, firing the retry delays as they come.
    void checkFiringDelays() {
        // The task is kept and not awaited yet, since awaiting it here would block on a delay
        // nobody fires.
        auto check = service_->checkNow();
        while (service_->isChecking()) {
            // The loop does not know which retry is waiting, so it fires all three lengths and
            // then lets the event loop move the transfer on.
            for (auto delay : {5s, 30s, 120s}) clock_->fire(delay);
            pumpEvents(5ms);
        }
        runTask(std::move(check));
    }
    VevizaSnapshotState state() { return runTask(db_->vevizaProductDao().readState()); }

    std::shared_ptr<FakeGs1Clock> clock_ = std::make_shared<FakeGs1Clock>();
    std::shared_ptr<api::products::ProductsApiClient> products_;
    std::shared_ptr<VevizaDatabase> db_;
    std::shared_ptr<gs1::Gs1SnapshotSyncService> service_;
};

TEST_F(Gs1ServiceDownloadTest, ABrokenTransferResumesAndInstallsTheRightFile) {
    // The server signs links with real expiry times, so the fake clock has to start at the real
    // time.
    clock_->current = QDateTime::currentDateTime();
    // Two transfers break off after 1500 bytes and one link is handed out expired, so a single
    // check has to get over both kinds of trouble.
    faults({{"cut_after", 1500}, {"count", 2}, {"expired_links", 1}});
    LogCapture log;
    checkFiringDelays();
    EXPECT_EQ(service_->status().phase, Gs1SnapshotPhase::upToDate) << service_->status().message.value_or(QString()).toStdString();
    EXPECT_EQ(log.count(QStringLiteral("gs1 snapshot: the download broke off, resuming in ")), 2);
    // Each break resumes with a range; a slow run may also resume once after a re-signed link.
    EXPECT_GE(ranged(), 2);
    const VevizaSnapshotState s = state();
    EXPECT_EQ(s.installedVersion, 1);
    EXPECT_EQ(s.installedRecords, 4000);
    // The digest is compared in lower case because the stored one may use either.
    EXPECT_EQ(s.installedSha256->toLower(), file().sha256);
    EXPECT_TRUE(runTask(db_->vevizaProductDao().findByBarcode(QStringLiteral("4781000000007"))));
    EXPECT_FALSE(log.contains(QStringLiteral("sig=")));
}

TEST_F(Gs1ServiceDownloadTest, AStorageThatKeepsRefusingFailsTheCheckAndABadFileIsRejected) {
    clock_->current = QDateTime::currentDateTime();
    // Four refusals outlast the service's attempts with new links, so the check gives up and
    // records the error.
    faults({{"refuse", 4}});
    checkFiringDelays();
    EXPECT_EQ(service_->status().phase, Gs1SnapshotPhase::failed);
    EXPECT_EQ(state().lastError, QStringLiteral("the storage refuses the signed link"));

    // The reason below comes from zstd and not from the digest, so this damaged file passes the
    // digest check and is caught only by the import.
    demoCall("POST", QStringLiteral("/demo/gs1/publish"), {{"version", 2}, {"records", 50}, {"damage", "truncated"}});
    checkFiringDelays();
    EXPECT_EQ(service_->status().phase, Gs1SnapshotPhase::rejected);
    EXPECT_EQ(state().rejectedReason, QStringLiteral("zstd: Truncated zstd stream"));
    EXPECT_FALSE(state().installedVersion);
}

}  // namespace
}  // namespace tovix::test
