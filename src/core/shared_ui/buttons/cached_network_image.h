#pragma once

// An image from server data: fetched over http(s) into the application's own image cache
// folder, or read from a file inside that folder. Any other path shows the placeholder.

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QPainter;

namespace tovix {

// The disk cache behind every network image: one file per address, named by the address's
// hash, so nothing of the address becomes a path.
class ImageCache : public QObject {
    Q_OBJECT
public:
    static ImageCache& instance();
    // "images" under the platform's cache folder unless set (tests set their own).
    QString folder() const;
    void setFolder(const QString& folder);
    // The cache file of a web address.
    QString fileFor(const QString& url) const;

    // Loads the image of a source: from the cache file when present, else from the network
    // (stored on success). `done` runs on the UI thread with a null image on failure, unless
    // `context` is gone by then. Decoding runs off the UI thread.
    void load(const QString& path, QObject* context, std::function<void(const QImage&)> done);

private:
    ImageCache();
    QNetworkAccessManager* network();
    QString folder_;
    QNetworkAccessManager* network_ = nullptr;
};

class CustomCachedNetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class Phase { placeholder,
                       loading,
                       image };

    CustomCachedNetworkImage(QString path, int width, int height, int placeholderIconSize = 24, QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Another source: the new one loads, and the placeholder shows until it is in.
    void setPath(const QString& path);
    Phase phase() const { return phase_; }
    // Corners rounded by `radius` in every phase.
    void setRadius(double radius);
    double radius() const { return radius_; }
    // Stretched to the box (the default), or filling it and cut to it.
    void setFit(Qt::AspectRatioMode fit);
    // Only a non-empty path is clickable.
    bool isClickable() const { return !path_.isEmpty(); }
    QSize sizeHint() const override { return size(); }
    // Draws a phase in `box`: the image stretched to fill, the grey picture icon while it loads,
    // the placeholder otherwise. Painted rows draw their pictures with it too.
    static void paint(QPainter& p, const QRectF& box, Phase phase, const QImage& image, int placeholderIconSize, qreal devicePixelRatio,
                      double radius = 0, Qt::AspectRatioMode fit = Qt::IgnoreAspectRatio);

Q_SIGNALS:
    void tapped();
    // The phase changed (tests wait on it).
    void phaseChanged(tovix::CustomCachedNetworkImage::Phase phase);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setPhase(Phase phase);
    void load();
    QString path_;
    int iconSize_;
    double radius_ = 0;
    Qt::AspectRatioMode fit_ = Qt::IgnoreAspectRatio;
    // Answers of a source that was replaced meanwhile are dropped.
    int generation_ = 0;
    Phase phase_ = Phase::placeholder;
    QImage image_;
};

// The pictures of painted rows (a list's delegate draws no widgets): each source is asked of the
// image cache once and kept at `pixels`, and drawn as CustomCachedNetworkImage draws itself. A
// finished load repaints the view the owner belongs to.
class PaintedNetworkImages {
public:
    // `mode` fits the image to `pixels`: stretched (the network image's own way), or filled and
    // cut to the box.
    PaintedNetworkImages(QObject* owner, QSize pixels, Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);
    CustomCachedNetworkImage::Phase phase(const QString& path) const;
    // The loaded image; none while it loads, when it failed or for no path.
    std::optional<QImage> image(const QString& path) const;
    void paint(QPainter& p, const QRectF& box, const QString& path, int placeholderIconSize) const;

private:
    struct Entry {
        bool done = false;
        QImage image;  // null once done: the load failed
    };
    const Entry* entryFor(const QString& path) const;

    QPointer<QObject> owner_;
    QSize pixels_;
    Qt::AspectRatioMode mode_;
    mutable QHash<QString, Entry> entries_;
};

}  // namespace tovix
