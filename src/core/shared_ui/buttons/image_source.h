#pragma once

// Where an image from server data may be read from: an http(s) address, or a file inside the
// application's own image cache folder. Anything else (a UNC path, another local path, a
// relative path that climbs out) is refused and shows the placeholder.

#include <QString>

#include <optional>

namespace tovix {

// False for the empty text and for texts starting with "http"; otherwise whether the text is
// an absolute path (also a Windows path with a drive letter).
bool isLocalImagePath(const QString& path);

struct ImageSource {
    enum class Kind { none,
                      web,
                      cachedFile };
    Kind kind = Kind::none;
    QString location;  // the URL or the canonical file path
};

// The source to load for `path`, given the image cache folder.
ImageSource imageSourceFor(const QString& path, const QString& imageCacheFolder);

}  // namespace tovix
