#include "core/shared_ui/buttons/cached_network_image.h"

#include "core/shared_ui/buttons/image_source.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace tovix {

ImageCache& ImageCache::instance() {
    static ImageCache* cache = new ImageCache;
    return *cache;
}

ImageCache::ImageCache() = default;

QString ImageCache::folder() const {
    if (!folder_.isEmpty()) return folder_;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("images"));
}

void ImageCache::setFolder(const QString& folder) { folder_ = folder; }

QString ImageCache::fileFor(const QString& url) const {
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(folder()).filePath(QString::fromLatin1(hash));
}

QNetworkAccessManager* ImageCache::network() {
    if (!network_) network_ = new QNetworkAccessManager(this);
    return network_;
}

namespace {

void decodeLater(QString file, QByteArray bytes, QObject* context, std::function<void(const QImage&)> done) {
    auto* watcher = new QFutureWatcher<QImage>;
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher,
                     [watcher, guard = QPointer<QObject>(context), done = std::move(done)] {
                         const QImage image = watcher->result();
                         watcher->deleteLater();
                         if (guard) done(image);
                     });
    watcher->setFuture(QtConcurrent::run([file = std::move(file), bytes = std::move(bytes)] {
        QImage image;
        if (!bytes.isEmpty()) {
            image.loadFromData(bytes);
        } else if (!file.isEmpty()) {
            image.load(file);
        }
        return image;
    }));
}

}  // namespace

void ImageCache::load(const QString& path, QObject* context, std::function<void(const QImage&)> done) {
    const ImageSource source = imageSourceFor(path, folder());
    if (source.kind == ImageSource::Kind::none) {
        QMetaObject::invokeMethod(
            context, [done] { done(QImage()); }, Qt::QueuedConnection);
        return;
    }
    if (source.kind == ImageSource::Kind::cachedFile) {
        decodeLater(source.location, {}, context, std::move(done));
        return;
    }
    const QString file = fileFor(source.location);
    if (QFile::exists(file)) {
        decodeLater(file, {}, context, std::move(done));
        return;
    }
    QNetworkRequest request{QUrl(source.location)};
    // A redirect may only lead to another web address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network()->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, context = QPointer<QObject>(context), done] {
        reply->deleteLater();
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        if (!bytes.isEmpty() && !QImage::fromData(bytes).isNull()) {
            QDir().mkpath(folder());
            QSaveFile out(file);
            if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) out.commit();
        }
        if (!context) return;
        decodeLater({}, bytes, context, done);
    });
}

CustomCachedNetworkImage::CustomCachedNetworkImage(QString path, int width, int height, int placeholderIconSize,
                                                   QWidget* parent)
    : QWidget(parent), path_(std::move(path)), iconSize_(placeholderIconSize) {
    setFixedSize(width, height);
    if (isClickable()) setCursor(Qt::PointingHandCursor);
    if (path_.isEmpty()) return;
    const bool web = !isLocalImagePath(path_);
    phase_ = web ? Phase::loading : Phase::placeholder;
    ImageCache::instance().load(path_, this, [this](const QImage& image) {
        image_ = image;
        setPhase(image.isNull() ? Phase::placeholder : Phase::image);
    });
}

void CustomCachedNetworkImage::setPhase(Phase phase) {
    phase_ = phase;
    update();
    Q_EMIT phaseChanged(phase);
}

void CustomCachedNetworkImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (phase_ == Phase::image) {
        p.drawImage(rect(), image_);  // stretched to fill
        return;
    }
    if (phase_ == Phase::loading) {
        const AppIcon icon = AppIcons::image(AppIcons::kLightGrey, iconSize_);
        const QSizeF s = icon.size();
        const QRectF box((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
        p.drawPixmap(box.toRect(), icon.pixmap(s, devicePixelRatioF()));
        return;
    }
    // The placeholder picture: a light tile with the picture icon.
    p.fillRect(rect(), QColor(0xF5, 0xF5, 0xF5));
    const double side = std::min({double(width()), double(height()), double(std::max(iconSize_, 24))});
    const AppIcon icon = AppIcons::image(QColor(0xCF, 0xCF, 0xCF), side);
    const QSizeF s = icon.size();
    const QRectF box((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    p.drawPixmap(box.toRect(), icon.pixmap(s, devicePixelRatioF()));
}

void CustomCachedNetworkImage::mouseReleaseEvent(QMouseEvent* e) {
    if (isClickable() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

}  // namespace tovix
