// The label-scale upload service: the stored connection and upload record, the rows and the
// snapshot hash as tables, and uploads to the fake label scale (chunks and their log lines, a
// failed row, a cancelled stream, a scale that never answers).

#include "features/scales/data/scales_local_source.h"
#include "features/scales/data/shtrih_scales_repository_impl.h"

#include "core/local_source/secure_storage.h"

#include "coro_test.h"
#include "fake_label_scale.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovix::scales {
namespace {

using namespace std::chrono_literals;
using test::FakeLabelScale;
using test::runTask;
using test::waitUntil;

// The hash is kept as the decimal text of a signed 64-bit number, which is why it can begin with a
// minus sign.
TEST(ShtrihScalesSnapshot, HashesTheSortedTextWithFnv1aOverUtf16) {
    EXPECT_EQ(ShtrihScalesSnapshot::hashText(QStringLiteral("abc")), QStringLiteral("-1983763625871892739"));
    // An empty list has an empty text, so the hash is the 64-bit FNV-1a start value with nothing
    // mixed in. It is above the signed range, and the conversion makes it negative.
    EXPECT_EQ(ShtrihScalesSnapshot::hashOf({}), QString::number(qint64(14695981039346656037ULL)));
    // The text of one product: plu|code|name|price; — a non-Latin name feeds two bytes a unit.
    EXPECT_EQ(ShtrihScalesSnapshot::hashOf({{3, 7, QStringLiteral("Чай"), 12000}}),
              ShtrihScalesSnapshot::hashText(QStringLiteral("3|7|Чай|12000.0;")));
    // The product with PLU 2 is given first but written second, because the list is sorted before
    // it becomes text. Whole prices get a .0 and every product ends with a semicolon.
    EXPECT_EQ(ShtrihScalesSnapshot::hashOf({{2, 1, QStringLiteral("b"), 0.5}, {1, 1, QStringLiteral("a"), -3}}),
              ShtrihScalesSnapshot::hashText(QStringLiteral("1|1|a|-3.0;2|1|b|0.5;")));

    // The third product has PLU 0 and is blank otherwise. It still takes part in the hash, as the
    // last check of this test shows by leaving it out.
    const QList<ScalableProductEntity> list{{1, 10, QStringLiteral("Tea"), 100}, {2, 20, QStringLiteral("Rice"), 250}, {0, 0, QString(), 0}};
    QList<ScalableProductEntity> reordered{list[2], list[1], list[0]};
    EXPECT_EQ(ShtrihScalesSnapshot::hashOf(list), ShtrihScalesSnapshot::hashOf(reordered));
    // Duplicate PLUs are ordered by their other fields, so equal data hash the same.
    const QList<ScalableProductEntity> twins{{5, 1, QStringLiteral("A"), 1}, {5, 2, QStringLiteral("B"), 2}};
    EXPECT_EQ(ShtrihScalesSnapshot::hashOf(twins), ShtrihScalesSnapshot::hashOf({twins[1], twins[0]}));
    // Each change touches a single field, so a field left out of the hashed text would be noticed.
    // A trailing space in the name and half a unit in the price are enough to count.
    const QList<std::function<void(ScalableProductEntity&)>> changes{
        [](ScalableProductEntity& p) { p.plu = 3; }, [](ScalableProductEntity& p) { p.code = 21; },
        [](ScalableProductEntity& p) { p.name = QStringLiteral("Rice "); }, [](ScalableProductEntity& p) { p.retailPrice = 250.5; }};
    for (qsizetype i = 0; i < changes.size(); ++i) {
        // Every round starts from a fresh copy, so the changes don't add up. Writing to the copy
        // detaches it and leaves the original list as it was.
        QList<ScalableProductEntity> changed = list;
        changes[i](changed[1]);
        EXPECT_NE(ShtrihScalesSnapshot::hashOf(changed), ShtrihScalesSnapshot::hashOf(list)) << i;
    }
    EXPECT_NE(ShtrihScalesSnapshot::hashOf(list.mid(0, 2)), ShtrihScalesSnapshot::hashOf(list));
}

TEST(ShtrihScalesSnapshot, WritesPricesAsTheShortestRoundTripText) {
    // These texts go into the snapshot hash, so another format would give an unchanged catalogue a
    // new hash. Whole numbers end in .0 as long as they are written out. The exponent form begins
    // at 1e21 for large values and below 0.000001 for small ones, and gets no .0. Digits are as
    // few as read back to the same value, which for 0.1 + 0.2 takes seventeen.
    const QList<std::pair<double, const char*>> cases{
        {0, "0.0"},
        {12000, "12000.0"},
        {0.5, "0.5"},
        {1234.56, "1234.56"},
        {-12.5, "-12.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e21, "1e+21"},
        {123456789012345680000.0, "123456789012345680000.0"},
        {-2.5e22, "-2.5e+22"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(ShtrihScalesSnapshot::numberText(value), QString::fromLatin1(text)) << value;
}

TEST(PluProductMapper, DropsProductsWithoutAPluAndRoundsHalvesAwayFromZero) {
    // A PLU of 0 or below drops the product, and the rest keep their order, so index 1 is PLU 2.
    // Halves go away from zero on both sides, 12.5 to 13 and -12.5 to -13, while 12.49 goes down
    // to 12.
    const auto rows = toPluProducts({{1, 11, QStringLiteral("a"), 12.5},
                                     {0, 12, QStringLiteral("no plu"), 10},
                                     {2, 13, QStringLiteral("b"), -12.5},
                                     {3, 14, QStringLiteral("c"), 12.49},
                                     {-4, 15, QStringLiteral("negative plu"), 1}});
    // Must be fatal, because the lines below index into the list.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (shtrih::ShtrihProduct{1, 11, QStringLiteral("a"), 13}));
    EXPECT_EQ(rows[1].price, -13);
    EXPECT_EQ(rows[2].price, 12);
}

TEST(ScalesLocalSource, ReadsDefaultsForAbsentOrEmptyTextsAndKeepsTheRecordAsStored) {
    auto secure = std::make_shared<MemorySecureStorage>();
    ScalesLocalSource local(secure);
    // Nothing has been stored yet. The connection values fall back to defaults, while the count
    // and the snapshot are reported as absent.
    EXPECT_EQ(runTask(local.getAddress()), QStringLiteral("192.168"));
    EXPECT_EQ(runTask(local.getPort()), QStringLiteral("1111"));
    EXPECT_EQ(runTask(local.getPin()), QStringLiteral("5918"));
    EXPECT_EQ(runTask(local.getCount()), std::nullopt);
    EXPECT_EQ(runTask(local.getSnapshot()), std::nullopt);

    runTask(local.saveAddress(QStringLiteral("10.0.0.7")));
    runTask(local.savePin(QString()));
    runTask(local.saveCount(12));
    runTask(local.saveSnapshot(QString()));
    // The key is written out here on purpose: under another name, values saved earlier would no
    // longer be found.
    EXPECT_EQ(secure->entries.at(QStringLiteral("shtrih_address")), QStringLiteral("10.0.0.7"));
    // The PIN was saved as an empty text and reads as the default, just like one that was never
    // saved.
    EXPECT_EQ(runTask(local.getPin()), QStringLiteral("5918"));
    EXPECT_EQ(runTask(local.getCount()), 12);
    // The snapshot has no such fallback: a saved empty text comes back as empty, which differs
    // from nullopt for one never saved.
    EXPECT_EQ(runTask(local.getSnapshot()), QString());
    // A count that can't be read as a number is treated as absent, not as 0.
    secure->entries[QStringLiteral("scales_count")] = QStringLiteral("twelve");
    EXPECT_EQ(runTask(local.getCount()), std::nullopt);
}

// Every value follows from the row number, so an expected text can be worked out: row 60 has PLU
// 60, code 5060 and price 1060. With n at 0 the list is empty.
QList<shtrih::ShtrihProduct> labelScaleRows(int n) {
    QList<shtrih::ShtrihProduct> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({i, 5000 + i, QStringLiteral("Товар %1").arg(i), 1000 + i});
    return rows;
}

// Completes at once, so pauses made through the repository's options don't slow the tests.
QCoro::Task<void> labelScaleNoWait(std::chrono::milliseconds) { co_return; }

// One upload's events, its failure and whether it ended.
struct UploadRecord {
    QList<ShtrihScalesUploadProgress> events;
    std::exception_ptr failure;
    bool done = false;
    Subscription subscription;
    // True for success and for failure alike, so a wait on it also ends when an upload fails and
    // the test can then say why.
    bool ended() const { return done || failure; }
    // An exception pointer can't be read directly, so it is rethrown and caught here to get at its
    // text. The result is empty if there was no failure; an exception not derived from
    // std::exception passes through to the caller.
    QString failureText() const {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
        return {};
    }
};

struct LabelScaleUploadFixture : ::testing::Test {
    FakeLabelScale scale;
    std::shared_ptr<MemorySecureStorage> secure = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<ShtrihScalesRepositoryImpl> repository;
    // The scale is started first, since its port is not known before that and the tests put it
    // into the upload call.
    void SetUp() override {
        ASSERT_TRUE(scale.start());
        repository = std::make_shared<ShtrihScalesRepositoryImpl>(std::make_shared<ScalesLocalSource>(secure),
                                                                  ShtrihScalesRepositoryImpl::Options{100ms, &labelScaleNoWait});
    }
    QString port() const { return QString::number(scale.port()); }
    // A null port stands for the port of the fake. The test is isNull and not isEmpty, so an empty
    // but non-null text would be passed on as given.
    void listen(UploadRecord& r, QList<shtrih::ShtrihProduct> rows, QString host = QStringLiteral("127.0.0.1"), QString port = {}) {
        // The callbacks write into the record by reference, so it must stay in place while the
        // upload runs. The subscription is kept in the same record.
        r.subscription = repository->uploadProducts(host, port.isNull() ? this->port() : port, rows)
                             .listen([&r](const ShtrihScalesUploadProgress& p) { r.events.push_back(p); },
                                     [&r](std::exception_ptr e) { r.failure = e; }, [&r] { r.done = true; });
    }
};

TEST_F(LabelScaleUploadFixture, ClearsThenWritesChunksOfFiftyWithAProgressEventAndTwoLogLinesEach) {
    // Set up before the upload begins, so that the first log lines are caught as well.
    test::LogCapture log;
    // PLU 900 lies outside the 1 to 120 being written, so no new row would overwrite it. That 120
    // rows remain at the end shows that the table was cleared.
    scale.rows.insert(900, {1, QStringLiteral("stale"), 1});
    UploadRecord r;
    listen(r, labelScaleRows(120));
    ASSERT_TRUE(waitUntil([&] { return r.ended(); }, 10s));
    EXPECT_TRUE(r.done) << r.failureText().toStdString();
    // The progress figures are running totals, not chunk sizes: 120 rows go as 50, 50 and 20 and
    // are reported as 50, 100 and 120. Comparing whole lists also fixes the order and rules out
    // extra events.
    EXPECT_EQ(r.events, (QList<ShtrihScalesUploadProgress>{ShtrihScalesUploadStarted{120}, ShtrihScalesUploadProgressed{50, 120},
                                                           ShtrihScalesUploadProgressed{100, 120}, ShtrihScalesUploadProgressed{120, 120},
                                                           ShtrihScalesUploadFinished{120}}));
    EXPECT_EQ(scale.rows.size(), 120);
    EXPECT_EQ(scale.rows[120].name, QStringLiteral("Товар 120"));
    EXPECT_EQ(scale.clears, 1);
    const QString where = QStringLiteral("host=127.0.0.1 port=") + port();
    // The ranges count from 1 and include both ends, so the last, shorter chunk is 101-120. Each
    // line must appear exactly once, which would also show up a chunk sent twice.
    for (const QString& line : {QStringLiteral("Shtrih scales upload started %1 products=120"), QStringLiteral("Shtrih scales clear database started %1"),
                                QStringLiteral("Shtrih scales clear database finished %1"),
                                QStringLiteral("Shtrih scales upload chunk started %1 range=1-50 total=120"),
                                QStringLiteral("Shtrih scales upload chunk started %1 range=51-100 total=120"),
                                QStringLiteral("Shtrih scales upload chunk started %1 range=101-120 total=120"),
                                QStringLiteral("Shtrih scales upload chunk finished %1 uploaded=120 total=120"),
                                QStringLiteral("Shtrih scales upload finished %1 total=120")}) {
        EXPECT_EQ(log.count(QStringLiteral("INFO"), line.arg(where)), 1) << line.arg(where).toStdString();
    }
    EXPECT_EQ(toText(r.events[1]), QStringLiteral("ShtrihScalesUploadProgress.progressed(uploaded: 50, total: 120)"));
}

TEST_F(LabelScaleUploadFixture, AFailedRowEndsTheUploadAfterItsChunkAndLeavesTheRestOfThatChunkWritten) {
    test::LogCapture log;
    // The scale answers the row with PLU 60 with error code 9. That row is in the second chunk, so
    // there is a finished chunk before it and an unsent one after it.
    scale.failingPlus.insert(60, 9);
    UploadRecord r;
    listen(r, labelScaleRows(120));
    ASSERT_TRUE(waitUntil([&] { return r.ended(); }, 10s));
    // Must be fatal, because rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(r.failure);
    try {
        std::rethrow_exception(r.failure);
    } catch (const ShtrihScalesUploadException& e) {
        EXPECT_EQ(e.phase(), ShtrihScalesUploadPhase::upload);
        EXPECT_EQ(e.message(), QStringLiteral("device returned error code 9 (raw=02025009)"));
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("ShtrihScalesUploadException(ShtrihScalesUploadPhase.upload): device returned error code 9 (raw=02025009)"));
    }
    // The second chunk gets no progress event although 49 of its 50 rows were written. The last
    // figure reported is therefore 50, while the scale holds 99 rows.
    EXPECT_EQ(r.events, (QList<ShtrihScalesUploadProgress>{ShtrihScalesUploadStarted{120}, ShtrihScalesUploadProgressed{50, 120}}));
    EXPECT_EQ(scale.rows.size(), 99);  // 1-59 and 61-100; the third chunk was never sent
    EXPECT_FALSE(scale.rows.contains(60));
    EXPECT_TRUE(scale.rows.contains(100));
    EXPECT_FALSE(scale.rows.contains(101));
    // The failures of a chunk are put together in one line with the details of the row. The 60 is
    // not the place within the chunk, where the row would be tenth.
    EXPECT_EQ(log.count(QStringLiteral("ERROR"),
                        QStringLiteral("Shtrih scales upload product failures host=127.0.0.1 port=%1 range=51-100 total=120 failures=#60 plu=60 "
                                       "scaleCode=5060 price=1060 name=\"Товар 60\" error=\"device returned error code 9 (raw=02025009)\"")
                            .arg(port())),
              1);
}

TEST_F(LabelScaleUploadFixture, AScaleThatDoesNotTakeTheClearCommandFailsInTheConnectPhase) {
    test::LogCapture log;
    scale.silent = true;
    UploadRecord r;
    listen(r, labelScaleRows(3));
    ASSERT_TRUE(waitUntil([&] { return r.ended(); }, 5s));
    // An exception of any other type isn't caught here and fails the test, so the type is checked
    // along with the phase and the message.
    try {
        std::rethrow_exception(r.failure);
    } catch (const ShtrihScalesUploadException& e) {
        EXPECT_EQ(e.phase(), ShtrihScalesUploadPhase::connect);
        EXPECT_EQ(e.message(), QStringLiteral("timeout waiting for Shtrih response"));
    }
    // The started event is sent once the scale has taken the clear command, so a scale that
    // doesn't answer gives no events at all.
    EXPECT_TRUE(r.events.isEmpty());
    // The one request is the clear command. It was not repeated after the timeout, and no row
    // followed it.
    EXPECT_EQ(scale.requests.size(), 1);
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("Shtrih scales clear database failed host=127.0.0.1 port=%1").arg(port())), 1);

    // An address that is none: refused the same way, nothing sent.
    UploadRecord bad;
    // This is the default address as the storage gives it, two parts without the rest, so an
    // address left unfinished is refused here too.
    listen(bad, labelScaleRows(3), QStringLiteral("192.168"));
    ASSERT_TRUE(waitUntil([&] { return bad.ended(); }, 5s));
    EXPECT_EQ(bad.failureText(), QStringLiteral("ShtrihScalesUploadException(ShtrihScalesUploadPhase.connect): invalid ip: 192.168"));
    EXPECT_EQ(scale.requests.size(), 1);
}

TEST_F(LabelScaleUploadFixture, EndingTheSubscriptionStopsAfterTheChunkBeingWritten) {
    UploadRecord r;
    QList<shtrih::ShtrihProduct> rows = labelScaleRows(200);
    // Listens directly and not through the helper, because the handler has to cancel its own
    // subscription. It does so at the first progress event, when 50 of the 200 rows are written.
    r.subscription = repository->uploadProducts(QStringLiteral("127.0.0.1"), port(), rows).listen([&r](const ShtrihScalesUploadProgress& p) {
        r.events.push_back(p);
        if (std::holds_alternative<ShtrihScalesUploadProgressed>(p)) r.subscription.cancel();
    });
    ASSERT_TRUE(waitUntil([&] { return !r.subscription.isActive(); }, 5s));
    // Gives the event loop some more time after the subscription has ended, so that a further
    // chunk, if one were sent, would show in the counts below.
    test::pumpEvents(100ms);
    EXPECT_EQ(r.events.size(), 2);
    EXPECT_EQ(scale.rows.size(), 50);
    // One request for the clear command and one for each of the 50 rows.
    EXPECT_EQ(scale.requests.size(), 51);
}

TEST_F(LabelScaleUploadFixture, NoRowsStillClearsTheTable) {
    scale.rows.insert(1, {1, QStringLiteral("stale"), 1});
    UploadRecord r;
    listen(r, {});
    ASSERT_TRUE(waitUntil([&] { return r.ended(); }, 5s));
    // With no rows there is no chunk and so no progress event, but the upload still starts and
    // finishes normally and the old row is gone.
    EXPECT_EQ(r.events, (QList<ShtrihScalesUploadProgress>{ShtrihScalesUploadStarted{0}, ShtrihScalesUploadFinished{0}}));
    EXPECT_TRUE(scale.rows.isEmpty());
}

TEST_F(LabelScaleUploadFixture, APortThatIsNoNumberFailsBeforeAnythingIsSent) {
    UploadRecord r;
    listen(r, labelScaleRows(2), QStringLiteral("127.0.0.1"), QStringLiteral("11a1"));
    ASSERT_TRUE(waitUntil([&] { return r.ended(); }, 5s));
    // This text comes without the exception name and phase that a bad address gets: the port is
    // refused before the upload reaches a phase. Not even the clear command was sent.
    EXPECT_EQ(r.failureText(), QStringLiteral("invalid port: 11a1"));
    EXPECT_TRUE(scale.requests.isEmpty());
}

}  // namespace
}  // namespace tovix::scales
