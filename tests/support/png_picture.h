#pragma once

// A step's picture written quickly: zlib at a fast level and no row filters. Qt's writer tries
// every filter on every row, which took most of a walkthrough step's picture time; a window's
// flat colours compress as small without them.

#include <QImage>
#include <QString>

namespace tovix::test {

// Writes `picture` as a PNG file at `path`, with its alpha channel where it has one; false
// when the file cannot be written.
bool savePngQuickly(const QImage& picture, const QString& path);

}  // namespace tovix::test
