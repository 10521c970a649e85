/*
 * Turns a path into a decoded picture and draws it. ImageCache::load resolves the path to nothing,
 * a file or a web address, downloads what is not on disk yet, and leaves the final decode to a
 * pool thread through decodeLater. CustomCachedNetworkImage holds one picture,
 * PaintedNetworkImages a table of them by path; both start a load, get the answer later in a
 * callback, and draw through the same static paint(), so they look alike.
 */
#include "core/shared_ui/buttons/cached_network_image.h"

#include "core/shared_ui/buttons/image_source.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QAbstractItemView>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace tovix {

// The object is never deleted, so static destruction at exit cannot tear down its network manager
// after the application object is gone.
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

// The hex SHA-1 gives a 40-character name whatever the address holds. The whole text is hashed, so
// addresses that differ in one query parameter get separate files.
QString ImageCache::fileFor(const QString& url) const {
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(folder()).filePath(QString::fromLatin1(hash));
}

QNetworkAccessManager* ImageCache::network() {
    if (!network_) network_ = new QNetworkAccessManager(this);
    return network_;
}

namespace {

// Decodes `bytes` when there are any, else `file`; with both empty the result is a null image,
// which callers read as failure. The watcher has no parent and deletes itself after delivery. The
// guard is checked at delivery, so a context destroyed during the decode gets no call.
void decodeLater(QString file, QByteArray bytes, QObject* context, std::function<void(const QImage&)> done) {
    auto* watcher = new QFutureWatcher<QImage>;
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher,
                     [watcher, guard = QPointer<QObject>(context), done = std::move(done)] {
                         const QImage image = watcher->result();
                         watcher->deleteLater();
                         if (guard) done(image);
                     });
    // The future is set after the connection is made: a quick decode could otherwise finish before
    // anyone listens.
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
        // Queued although the answer is known, so `done` never runs before load() returns. Callers
        // count on that: entryFor still hands out its new entry after the call.
        QMetaObject::invokeMethod(
            context, [done] { done(QImage()); }, Qt::QueuedConnection);
        return;
    }
    if (source.kind == ImageSource::Kind::cachedFile) {
        decodeLater(source.location, {}, context, std::move(done));
        return;
    }
    const QString file = fileFor(source.location);
    // A stored file is used without asking the server, so a new picture at the same address
    // appears only once the file is gone.
    if (QFile::exists(file)) {
        decodeLater(file, {}, context, std::move(done));
        return;
    }
    QNetworkRequest request{QUrl(source.location)};
    // A redirect may only lead to another web address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network()->get(request);
    // The receiver is the cache and not the asker, so a finished download is stored even when the
    // widget that wanted it is gone; only the decode for display is then skipped.
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, context = QPointer<QObject>(context), done] {
        reply->deleteLater();
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        // Only bytes that decode as an image are stored. An error page answered with success would
        // otherwise be read from disk at each later load.
        if (!bytes.isEmpty() && !QImage::fromData(bytes).isNull()) {
            QDir().mkpath(folder());
            // QSaveFile writes a temporary file and renames it on commit(), so another load finds
            // either no file or a whole one, and a short write leaves nothing behind.
            QSaveFile out(file);
            if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) out.commit();
        }
        if (!context) return;
        // After a failed request `bytes` is empty, so the decode gives a null image and `done`
        // still gets its answer.
        decodeLater({}, bytes, context, done);
    });
}

CustomCachedNetworkImage::CustomCachedNetworkImage(QString path, int width, int height, int placeholderIconSize,
                                                   QWidget* parent)
    : QWidget(parent), path_(std::move(path)), iconSize_(placeholderIconSize) {
    setFixedSize(width, height);
    load();
}

void CustomCachedNetworkImage::setPath(const QString& path) {
    if (path == path_) return;
    path_ = path;
    image_ = QImage();
    load();
    update();
}

void CustomCachedNetworkImage::load() {
    // Counted up before the empty-path return, so clearing the path also cancels a running load.
    // With path A loading as 1 and B as 2, a late answer for A finds generation_ at 2 and is
    // dropped.
    const int generation = ++generation_;
    setCursor(isClickable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (path_.isEmpty()) {
        if (phase_ != Phase::placeholder) setPhase(Phase::placeholder);
        return;
    }
    const bool web = !isLocalImagePath(path_);
    // Set directly and not through setPhase(), so phaseChanged reports the outcome of a load, not
    // its start. A local file keeps the placeholder while it is read.
    phase_ = web ? Phase::loading : Phase::placeholder;
    ImageCache::instance().load(path_, this, [this, generation](const QImage& image) {
        if (generation != generation_) return;
        image_ = image;
        setPhase(image.isNull() ? Phase::placeholder : Phase::image);
    });
}

void CustomCachedNetworkImage::setRadius(double radius) {
    radius_ = radius;
    update();
}

void CustomCachedNetworkImage::setFit(Qt::AspectRatioMode fit) {
    fit_ = fit;
    update();
}

void CustomCachedNetworkImage::setPhase(Phase phase) {
    phase_ = phase;
    update();
    Q_EMIT phaseChanged(phase);
}

void CustomCachedNetworkImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), phase_, image_, iconSize_, devicePixelRatioF(), radius_, fit_);
}

void CustomCachedNetworkImage::paint(QPainter& p, const QRectF& box, Phase phase, const QImage& image, int placeholderIconSize,
                                     qreal devicePixelRatio, double radius, Qt::AspectRatioMode fit) {
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (radius > 0) {
        QPainterPath corners;
        corners.addRoundedRect(box, radius, radius);
        p.setClipPath(corners, Qt::IntersectClip);
    } else if (fit != Qt::IgnoreAspectRatio) {
        p.setClipRect(box, Qt::IntersectClip);  // a covering image reaches past the box
    }
    auto centred = [&](const AppIcon& icon) {
        const QSizeF s = icon.size();
        const QRectF at(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
        p.drawPixmap(at.toRect(), icon.pixmap(s, devicePixelRatio));
    };
    if (phase == Phase::image) {
        // A null image or an empty box also goes this way, which keeps zero sizes out of the
        // scaling below.
        if (fit == Qt::IgnoreAspectRatio || image.isNull() || box.isEmpty()) {
            p.drawImage(box, image);  // stretched to fill
        } else {
            // The part of the image of the box's shape (cover) or the whole image inside it.
            const QSizeF shown = QSizeF(image.size()).scaled(box.size(), fit);
            // Centred on the box. A 200x100 image covering a 50x50 box is shown at 100x50, from x
            // = -25 to 75, and the clip cuts 25 from each side.
            const QRectF at(box.center().x() - shown.width() / 2, box.center().y() - shown.height() / 2, shown.width(), shown.height());
            p.drawImage(at, image);
        }
    } else if (phase == Phase::loading) {
        centred(AppIcons::image(AppIcons::kLightGrey, placeholderIconSize));
    } else {
        // The placeholder picture: a light tile with the picture icon.
        p.fillRect(box, QColor(0xF5, 0xF5, 0xF5));
        // At least 24, but never more than the box: a size of 16 gives 24 in a 48x40 box and 20 in
        // a 20x40 one.
        const double side = std::min({box.width(), box.height(), double(std::max(placeholderIconSize, 24))});
        centred(AppIcons::image(QColor(0xCF, 0xCF, 0xCF), side));
    }
    p.restore();
}

void CustomCachedNetworkImage::mouseReleaseEvent(QMouseEvent* e) {
    if (isClickable() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

PaintedNetworkImages::PaintedNetworkImages(QObject* owner, QSize pixels, Qt::AspectRatioMode mode)
    : owner_(owner), pixels_(pixels), mode_(mode) {}

// A const lookup that starts the load at the first miss, hence the mutable table. The pointer
// leads into the hash and may dangle after the next insert, so use it at once and do not keep it.
const PaintedNetworkImages::Entry* PaintedNetworkImages::entryFor(const QString& path) const {
    if (path.isEmpty() || !owner_) return nullptr;
    if (const auto it = entries_.constFind(path); it != entries_.cend()) return &*it;
    // Asked once: the entry waits for the cache's answer.
    const auto it = entries_.insert(path, Entry{});
    QPointer<QObject> owner = owner_;
    const QSize pixels = pixels_;
    const Qt::AspectRatioMode mode = mode_;
    // `this` is captured bare and only the owner is checked, so this object must live as long as
    // its owner.
    ImageCache::instance().load(path, owner_, [this, owner, path, pixels, mode](const QImage& loaded) {
        if (!owner) return;
        // A failed load leaves a done entry with a null image: the path shows the placeholder and
        // this object does not ask for it again.
        Entry done{true, {}};
        if (!loaded.isNull()) {
            const QImage scaled = loaded.scaled(pixels, mode, Qt::SmoothTransformation);
            // Expanding leaves one side too long, and the copy takes the middle: for 40x40 pixels
            // an 80x40 picture is cut from x = 20 to 60.
            done.image = mode == Qt::KeepAspectRatioByExpanding
                             ? scaled.copy((scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2, pixels.width(),
                                           pixels.height())
                             : scaled;
        }
        entries_.insert(path, done);
        // Repaints only when the owner's parent is an item view, as with a delegate parented to
        // its view.
        if (auto* view = qobject_cast<QAbstractItemView*>(owner->parent())) view->viewport()->update();
    });
    return &*it;
}

CustomCachedNetworkImage::Phase PaintedNetworkImages::phase(const QString& path) const {
    const Entry* e = entryFor(path);
    if (!e) return CustomCachedNetworkImage::Phase::placeholder;
    // The same choice as in CustomCachedNetworkImage::load: a local file shows the placeholder
    // while it is read, a web address the loading icon.
    if (!e->done) return isLocalImagePath(path) ? CustomCachedNetworkImage::Phase::placeholder : CustomCachedNetworkImage::Phase::loading;
    return e->image.isNull() ? CustomCachedNetworkImage::Phase::placeholder : CustomCachedNetworkImage::Phase::image;
}

std::optional<QImage> PaintedNetworkImages::image(const QString& path) const {
    const Entry* e = entryFor(path);
    if (!e || !e->done || e->image.isNull()) return std::nullopt;
    return e->image;
}

void PaintedNetworkImages::paint(QPainter& p, const QRectF& box, const QString& path, int placeholderIconSize) const {
    const auto phase = this->phase(path);
    // Looked up after phase(), which may itself have inserted the entry.
    const Entry* e = phase == CustomCachedNetworkImage::Phase::image ? entryFor(path) : nullptr;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    CustomCachedNetworkImage::paint(p, box, phase, e ? e->image : QImage(), placeholderIconSize, ratio);
}

}  // namespace tovix
