#include "png_picture.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <png.h>

#include <utility>

namespace tovix::test {

bool savePngQuickly(const QImage& picture, const QString& path) {
    if (picture.isNull()) return false;
    const bool alpha = picture.hasAlphaChannel();
    const QImage rows = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(rows.width());
    image.height = png_uint_32(rows.height());
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    image.flags = PNG_IMAGE_FLAG_FAST;
    const bool written = png_image_write_to_file(&image, QFile::encodeName(path).constData(), 0, rows.constBits(), png_int_32(rows.bytesPerLine()), nullptr) != 0;
    png_image_free(&image);
    return written;
}

namespace {

struct PictureWriter {
    PictureWriter() { pool.setMaxThreadCount(1); }
    QThreadPool pool;
    QMutex mutex;
    QStringList failed;
};

// Never destroyed: a thread pool torn down among the statics after main has returned can wait
// for its idle thread forever. Each test has waited for its pictures by then.
PictureWriter& writer() {
    static auto* w = new PictureWriter;
    return *w;
}

}  // namespace

void savePngLater(const QImage& picture, const QString& path) {
    PictureWriter& w = writer();
    w.pool.start([picture, path, &w] {
        if (savePngQuickly(picture, path)) return;
        QMutexLocker lock(&w.mutex);
        w.failed << path;
    });
}

QStringList finishPictures() {
    PictureWriter& w = writer();
    w.pool.waitForDone();
    QMutexLocker lock(&w.mutex);
    return std::exchange(w.failed, {});
}

}  // namespace tovix::test
