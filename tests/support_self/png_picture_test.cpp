/*
 * Writes pictures with the PNG writer, reads them back with the toolkit's own reader and compares
 * them pixel by pixel. One painted sample serves the formats with and without alpha.
 * savePngQuickly reports success by its return value, while savePngLater reports nothing itself:
 * finishPictures has to be called before the files are read, and it returns the paths that failed.
 */
#include "png_picture.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <utility>

namespace tovix::test {
namespace {

// Colours in every channel apart, a grey ramp and, where the format has one, translucent parts.
QImage sample(QImage::Format format) {
    // The odd width matters for the three-byte format: a row holds 97 * 3 = 291 bytes and is
    // padded to 292, so a writer that ignores the padding would skew the picture.
    QImage image(97, 41, format);
    // A format without alpha turns this into opaque black. The corner right of the last rectangle
    // is never painted over and stays that way.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, 30, 20), QColor(255, 0, 0));
    p.fillRect(QRect(30, 0, 30, 20), QColor(0, 200, 0));
    p.fillRect(QRect(60, 0, 37, 20), QColor(10, 20, 250));
    // The last column has the value 96 * 2 = 192, so the ramp stays within a channel's range.
    for (int x = 0; x < 97; ++x) p.fillRect(QRect(x, 20, 1, 10), QColor(x * 2, x * 2, x * 2));
    p.fillRect(QRect(0, 30, 50, 11), QColor(40, 120, 200, 128));
    return image;
}

// The largest difference of a channel between two pictures of one size, and where it is.
std::pair<int, QPoint> worstDifference(const QImage& expected, const QImage& read) {
    // Equal pictures give 0 and the point (0, 0), so the point means something only when the
    // difference is above 0.
    int worst = 0;
    QPoint at;
    // Walks the expected picture's size, so callers assert equal sizes first.
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = expected.pixel(x, y), b = read.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                                    std::abs(qAlpha(a) - qAlpha(b))});
            // Only a larger difference replaces the last, so the first of several equal ones is
            // reported.
            if (d > worst) worst = d, at = QPoint(x, y);
        }
    }
    return {worst, at};
}

class PngPicture : public TempDirTest {};

TEST_F(PngPicture, ReadsBackAsWrittenWithItsAlphaWhereItHasOne) {
    struct Case {
        const char* name;
        QImage::Format format;
    };
    for (const Case& c : {Case{"opaque", QImage::Format_RGB32}, Case{"straight alpha", QImage::Format_ARGB32},
                          Case{"premultiplied", QImage::Format_ARGB32_Premultiplied}, Case{"bytes", QImage::Format_RGB888}}) {
        SCOPED_TRACE(c.name);
        const QImage written = sample(c.format);
        const QString path = tempPath(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        ASSERT_TRUE(savePngQuickly(written, path));
        // Compared as straight colours: a premultiplied picture's pixel() is its stored form.
        const QImage expected = written.convertToFormat(QImage::Format_ARGB32);
        const QImage read = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(read.isNull()) << "a PNG file the toolkit reads";
        ASSERT_EQ(read.size(), written.size());
        // Asked of the file as loaded, since the converted copy has an alpha channel whatever the
        // file holds.
        EXPECT_EQ(QImage(path).hasAlphaChannel(), written.hasAlphaChannel());
        const auto [worst, at] = worstDifference(expected, read);
        // PNG is lossless, so no tolerance is allowed.
        EXPECT_EQ(worst, 0) << "at " << at.x() << "," << at.y();
    }
}

TEST_F(PngPicture, AFileThatCannotBeWrittenIsAFailure) {
    // The folders in the path do not exist and are not created for the caller.
    EXPECT_FALSE(savePngQuickly(sample(QImage::Format_RGB32), tempPath(QStringLiteral("missing/folder/step.png"))));
    EXPECT_FALSE(savePngQuickly(QImage(), tempPath(QStringLiteral("empty.png"))));
}

TEST_F(PngPicture, PicturesWrittenLaterAreAllOnDiskOnceFinishedAndTheFailedOnesNamed) {
    // The picture is changed after it was handed over: the file holds it as it was.
    QImage picture = sample(QImage::Format_RGB32);
    // The copy shares its pixels until fill() below detaches the picture, so it keeps the colours
    // as they were handed over.
    const QImage handed = picture;
    savePngLater(picture, tempPath(QStringLiteral("first.png")));
    picture.fill(Qt::black);
    const QString nowhere = tempPath(QStringLiteral("missing/folder/step.png"));
    savePngLater(picture, nowhere);
    savePngLater(picture, tempPath(QStringLiteral("second.png")));
    EXPECT_EQ(finishPictures(), QStringList{nowhere});
    const QImage first(tempPath(QStringLiteral("first.png"))), second(tempPath(QStringLiteral("second.png")));
    ASSERT_EQ(first.size(), handed.size());
    ASSERT_EQ(second.size(), picture.size());
    EXPECT_EQ(worstDifference(handed, first).first, 0) << "the picture as it was handed over";
    EXPECT_EQ(worstDifference(picture, second).first, 0);
    EXPECT_TRUE(finishPictures().isEmpty()) << "a failure is named once";
}

}  // namespace
}  // namespace tovix::test
