#pragma once

// A step's picture written quickly: zlib at a fast level and no row filters. Qt's writer tries
// every filter on every row, which took most of a walkthrough step's picture time; a window's
// flat colours compress as small without them.

#include <QImage>
#include <QString>
#include <QStringList>

namespace tovix::test {

// Writes `picture` as a PNG file at `path`, with its alpha channel where it has one; false
// when the file cannot be written.
bool savePngQuickly(const QImage& picture, const QString& path);

// The same, written on a thread of its own while the caller goes on; pictures are written in the
// order they were handed over.
void savePngLater(const QImage& picture, const QString& path);
// Waits until every picture handed to savePngLater is written; the paths that could not be.
QStringList finishPictures();

}  // namespace tovix::test
