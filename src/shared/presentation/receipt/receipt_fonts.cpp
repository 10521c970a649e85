/*
 * Reads the receipt's assets from disk and turns the font files into Qt faces. loadReceiptFaces
 * registers each file, takes the family name Qt reports and builds a sized face from it; a table
 * shared by all callers keeps the names for later receipts. A file that cannot be read throws, so
 * a receipt never falls back to another font unnoticed.
 */
#include "shared/presentation/receipt/receipt_fonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>

#include <stdexcept>

namespace tovix {

namespace {

// A face's family once registered from its file; the file is read once a process.
QString familyOf(const QString& assetsFolder, const QString& file) {
    static QMutex mutex;
    static QHash<QString, QString> families;
    // The full path is the key, so two assets folders keep separate entries.
    const QString path = QDir(assetsFolder).filePath(QStringLiteral("fonts/roboto/") + file);
    // The lock is held through the registration as well, so two threads asking for the same new
    // face register it once.
    QMutexLocker lock(&mutex);
    if (auto it = families.constFind(path); it != families.constEnd()) return *it;
    const QByteArray bytes = readAsset(assetsFolder, QStringLiteral("fonts/roboto/") + file);
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    // This throws before the insert, so a failure is not remembered and the next receipt tries the
    // file again.
    if (names.isEmpty()) throw std::runtime_error("unreadable font " + path.toStdString());
    families.insert(path, names.first());
    return names.first();
}

QFont face(const QString& family, QFont::Weight weight, bool italic) {
    QFont f(family);
    f.setWeight(weight);
    f.setItalic(italic);
    // Hinting would fit the glyphs to a pixel grid, which a scalable PDF page does not have.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

}  // namespace

QByteArray readAsset(const QString& assetsFolder, const QString& relativePath) {
    QFile file(QDir(assetsFolder).filePath(relativePath));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing asset " + relativePath.toStdString());
    return file.readAll();
}

QFont withSize(QFont f, double pointSize) {
    f.setPointSizeF(pointSize);
    return f;
}

ReceiptFaces loadReceiptFaces(const QString& assetsFolder, double pointSize) {
    ReceiptFaces faces;
    faces.regular = withSize(face(familyOf(assetsFolder, QStringLiteral("Roboto-Regular.ttf")), QFont::Normal, false), pointSize);
    faces.italic = withSize(face(familyOf(assetsFolder, QStringLiteral("Roboto-Italic.ttf")), QFont::Normal, true), pointSize);
    faces.bold = withSize(face(familyOf(assetsFolder, QStringLiteral("Roboto-Bold.ttf")), QFont::Bold, false), pointSize);
    return faces;
}

}  // namespace tovix
