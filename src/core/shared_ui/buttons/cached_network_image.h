#pragma once

// An image from server data: fetched over http(s) into the application's own image cache
// folder, or read from a file inside that folder. Any other path shows the placeholder.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QNetworkAccessManager;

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
    Phase phase() const { return phase_; }
    // Only a non-empty path is clickable.
    bool isClickable() const { return !path_.isEmpty(); }
    QSize sizeHint() const override { return size(); }

Q_SIGNALS:
    void tapped();
    // The phase changed (tests wait on it).
    void phaseChanged(tovix::CustomCachedNetworkImage::Phase phase);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setPhase(Phase phase);
    QString path_;
    int iconSize_;
    Phase phase_ = Phase::placeholder;
    QImage image_;
};

}  // namespace tovix
