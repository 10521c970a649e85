/*
 * Sorts an image text into a web address, a cached file or nothing; what fits neither comes back
 * as an empty source. isLocalImagePath() picks the branch: a text that is no absolute path must
 * pass as an http(s) URL with a host, and an absolute one must lie under the cache folder both in
 * its cleaned form and after links are followed.
 */
#include "core/shared_ui/buttons/image_source.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace tovix {

bool isLocalImagePath(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1String("http"))) return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    if (drive.match(path).hasMatch()) return true;
    if (path.startsWith(QLatin1String("\\\\"))) return true;  // a UNC path is absolute too
    return QDir::isAbsolutePath(path);
}

ImageSource imageSourceFor(const QString& path, const QString& imageCacheFolder) {
    if (path.isEmpty()) return {};
    if (!isLocalImagePath(path)) {
        const QUrl url(path, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()) {
            return {ImageSource::Kind::web, url.toString()};
        }
        return {};
    }
    if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//")) || imageCacheFolder.isEmpty()) return {};
    const QString folder = QFileInfo(imageCacheFolder).absoluteFilePath();
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The closing slash keeps out a neighbour whose name merely begins alike: /cache/img2/a.png
    // does not start with /cache/img/.
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    if (!file.startsWith(prefix)) return {};
    // Links inside the folder must not lead out of it.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // The canonical path of a file that does not exist is empty; such a file is judged by its
    // cleaned path alone.
    if (!canonical.isEmpty() && !canonicalFolder.isEmpty() && !canonical.startsWith(canonicalFolder + QLatin1Char('/'))) return {};
    return {ImageSource::Kind::cachedFile, canonical.isEmpty() ? file : canonical};
}

}  // namespace tovix
