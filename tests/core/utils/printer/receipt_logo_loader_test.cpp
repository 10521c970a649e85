/*
 * Checks how ReceiptLogoLoader turns a logo path into image bytes: shrinking, sharing one decode
 * between loads, caching, and answering nothing for unusable paths. The fixture hands the loader
 * an executor that counts decodes and waits at a gate, so a test can tell a cached answer from a
 * fresh decode and can hold two loads in flight. The first test builds the loader without that
 * executor and compares only the bytes that come back.
 */
#include "coro_test.h"
#include "log_capture.h"
#include "temp_dir.h"

#include "core/async/completer.h"
#include "core/utils/printer/receipt_logo_loader.h"

#include <QFile>
#include <QImage>

#include <atomic>

namespace tovix::test {
namespace {

// The executor from counting() holds a bare this, which works because the fixture outlives the
// loaders that are local to the test bodies.
class ReceiptLogoLoaderTest : public TempDirTest {
protected:
    // Uses EXPECT because a fatal ASSERT needs a void function; a failed save therefore still
    // returns the path and the test goes on.
    QString writeImage(const QString& name, int w, int h, const char* format = "PNG") {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 200));
        const QString path = tempPath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Runs the preparation on the calling thread and counts it.
    ReceiptLogoLoader::Executor counting() {
        return [this](QString path) -> QCoro::Task<std::optional<QByteArray>> {
            // Counted before the wait, so a load still held at the gate already shows in decodes.
            ++decodes;
            co_await gate->wait();
            co_return prepareReceiptLogo(path);
        };
    }
    int decodes = 0;
    // Starts completed, so tests that leave it alone run straight through. The executor reads this
    // member when it is called, so a test may swap the gate after building its loader.
    std::shared_ptr<async::Completer<void>> gate = [] {
        auto open = std::make_shared<async::Completer<void>>();
        open->complete();
        return open;
    }();
};

TEST_F(ReceiptLogoLoaderTest, LargeLogosShrinkToTwelveHundredSmallOnesPassUnchanged) {
    ReceiptLogoLoader loader(tempPath());
    // The longer side is brought to 1200 and the other follows: 1500x4500 becomes 400x1200. For
    // 5000x2 the height would be 0.48, and 1 is expected, so a thin logo never loses its last row.
    // At exactly 1200 nothing is changed.
    struct Case {
        int w, h;
        QSize expected;
        bool sameBytes;
    } cases[] = {{3000, 1500, {1200, 600}, false}, {800, 300, {800, 300}, true}, {5000, 2, {1200, 1}, false}, {1200, 1200, {1200, 1200}, true}, {1500, 4500, {400, 1200}, false}};
    for (const auto& c : cases) {
        const QString path = writeImage(QStringLiteral("logo_%1x%2.jpg").arg(c.w).arg(c.h), c.w, c.h, "JPG");
        const auto bytes = runTask(loader.load(path), 30s);
        ASSERT_TRUE(bytes) << c.w;
        QImage image;
        ASSERT_TRUE(image.loadFromData(*bytes));
        EXPECT_EQ(image.size(), c.expected) << c.w << "x" << c.h;
        // A logo within the limit comes back byte for byte, still a JPEG; a shrunk one is encoded
        // anew as PNG.
        EXPECT_EQ(*bytes == bytesOf(path), c.sameBytes) << c.w;
        if (!c.sameBytes) {
            EXPECT_TRUE(bytes->startsWith("\x89PNG"));
        }
    }
}

TEST_F(ReceiptLogoLoaderTest, ConcurrentLoadsOfOneFileDecodeItOnce) {
    ReceiptLogoLoader loader(tempPath(), counting());
    const QString path = writeImage(QStringLiteral("cheque_logo_a.png"), 300, 100);
    // A fresh, uncompleted gate keeps the first decode unfinished while the second load arrives.
    // With the completed one the second load could simply hit the cache and prove nothing about
    // sharing.
    gate = std::make_shared<async::Completer<void>>();
    std::optional<QByteArray> a, b;
    bool doneA = false, doneB = false;
    auto firstBody = [&]() -> QCoro::Task<void> {
        a = co_await loader.load(path);
        doneA = true;
    };  // named: the coroutine refers to the closure
    auto first = firstBody();
    auto secondBody = [&]() -> QCoro::Task<void> {
        b = co_await loader.load(path);
        doneB = true;
    };  // named: the coroutine refers to the closure
    auto second = secondBody();
    pumpEvents(20ms);
    gate->complete();
    ASSERT_TRUE(waitUntil([&] { return doneA && doneB; }));
    EXPECT_EQ(decodes, 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    // Cached while the size stays.
    EXPECT_TRUE(runTask(loader.load(path)));
    EXPECT_EQ(decodes, 1);
}

TEST_F(ReceiptLogoLoaderTest, AFileOfAnotherSizeIsDecodedAgainOneOfTheSameSizeIsNot) {
    ReceiptLogoLoader loader(tempPath(), counting());
    // BMP pixel data is stored uncompressed, so two 40x40 images of different colours give files
    // of equal size, while 60x40 gives a larger one.
    const QString path = tempPath(QStringLiteral("cheque_logo_b.bmp"));
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path, "BMP"));
    const auto original = runTask(loader.load(path));
    ASSERT_TRUE(original);
    // Same size, other content: still the cached bytes.
    QImage green(40, 40, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(path, "BMP"));
    EXPECT_EQ(runTask(loader.load(path)), original);
    EXPECT_EQ(decodes, 1);
    QImage bigger(60, 40, QImage::Format_RGB32);
    bigger.fill(Qt::blue);
    ASSERT_TRUE(bigger.save(path, "BMP"));
    const auto fresh = runTask(loader.load(path));
    EXPECT_EQ(decodes, 2);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(*fresh, bytesOf(path));
}

TEST_F(ReceiptLogoLoaderTest, NotAnImageMissingOrOutsideTheFolderGiveNothing) {
    ReceiptLogoLoader loader(tempPath(), counting());
    const QString text = tempPath(QStringLiteral("cheque_logo_c.png"));
    {
        // The scope closes the file, so its text is on disk before the loader reads it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an image");
    }
    LogCapture log;
    EXPECT_FALSE(runTask(loader.load(text)));
    EXPECT_FALSE(runTask(loader.load(text)));
    EXPECT_EQ(decodes, 2);  // nothing cached: the next call tries again
    EXPECT_EQ(log.count(QStringLiteral("WARNING"), QStringLiteral("[ReceiptLogo] decode failed ") + text), 2);

    // A missing file is logged at INFO and is not decoded: the final count of 2 still comes from
    // the two bad images above.
    EXPECT_FALSE(runTask(loader.load(tempPath(QStringLiteral("gone.png")))));
    EXPECT_EQ(log.count(QStringLiteral("INFO"), QStringLiteral("[ReceiptLogo] file missing ") + tempPath(QStringLiteral("gone.png"))), 1);
    EXPECT_FALSE(runTask(loader.load(std::nullopt)));
    EXPECT_FALSE(runTask(loader.load(QString())));

    // A path outside the logo folder is never read, even through "..".
    QTemporaryDir elsewhere;
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QString outside = QDir(elsewhere.path()).filePath(QStringLiteral("x.png"));
    ASSERT_TRUE(image.save(outside));
    const QString sneaky = tempPath(QStringLiteral("../")) + QDir(elsewhere.path()).dirName() + QStringLiteral("/x.png");
    EXPECT_FALSE(runTask(loader.load(outside)));
    EXPECT_FALSE(runTask(loader.load(sneaky)));
    EXPECT_EQ(decodes, 2);
    // The log has been captured since before the first load, so this also shows that the null and
    // empty paths add no "skipped" line.
    EXPECT_EQ(log.count(QStringLiteral("[ReceiptLogo] skipped ")), 2);
}

}  // namespace
}  // namespace tovix::test
