// Every pictogram the program draws is in what it ships: each SVG file a source names is in the
// icon folder and draws something, and each symbol a screen text uses as an icon (a cross, an
// arrow, a dot) is drawn by one of the shipped fonts. A till has no other fonts to fall back on:
// a symbol missing from them shows as an empty box.

#include "core/shared_ui/styles/app_fonts.h"
#include "core/shared_ui/styles/app_icons.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

namespace tovix {
namespace {

QStringList sourceFiles() {
    QStringList files;
    for (const char* area : {"src", "packages"}) {
        QDirIterator it(QStringLiteral(TOVIX_SOURCE_DIR "/") + QLatin1String(area), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
    }
    return files;
}

QString read(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

QString shortName(const QString& path) { return path.mid(QStringLiteral(TOVIX_SOURCE_DIR "/").size()); }

// The text inside the string and character literals of a C++ source, with \u escapes read;
// comments are skipped.
QString literalText(const QString& code) {
    QString out;
    enum { plain,
           string,
           character,
           lineComment,
           blockComment } at = plain;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        const QChar next = i + 1 < code.size() ? code[i + 1] : QChar();
        switch (at) {
        case plain:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) at = lineComment;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*')) at = blockComment;
            else if (c == QLatin1Char('"')) at = string;
            else if (c == QLatin1Char('\'') && !(i > 0 && code[i - 1].isLetterOrNumber())) at = character;  // not 1'000
            break;
        case string:
        case character:
            if (c == QLatin1Char('\\')) {
                const int digits = next == QLatin1Char('u') ? 4 : next == QLatin1Char('U') ? 8
                                                                                           : 0;
                if (digits) {
                    bool ok = false;
                    const uint code32 = code.mid(i + 2, digits).toUInt(&ok, 16);
                    if (ok) out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code32), 1);
                    i += 1 + digits;
                } else {
                    ++i;
                }
            } else if ((at == string && c == QLatin1Char('"')) || (at == character && c == QLatin1Char('\''))) {
                at = plain;
                out += QLatin1Char('\n');
            } else {
                out += c;
            }
            break;
        case lineComment:
            if (c == QLatin1Char('\n')) at = plain;
            break;
        case blockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                at = plain;
                ++i;
            }
            break;
        }
    }
    return out;
}

// The shipped faces the program loads at start.
QList<QRawFont> shippedFonts() {
    QList<QRawFont> fonts;
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts"));
    for (const char* rel : {"roboto/Roboto-Regular.ttf", "roboto/Roboto-Bold.ttf", "Inter/Inter-Regular.ttf", "Inter/Inter-Bold.ttf"}) {
        QRawFont font(folder.filePath(QString::fromLatin1(rel)), 24);
        EXPECT_TRUE(font.isValid()) << rel;
        fonts << font;
    }
    return fonts;
}

// Whether one of the fonts draws the character with some ink.
bool drawnBy(const QList<QRawFont>& fonts, char32_t ch) {
    const QString text = QString::fromUcs4(&ch, 1);
    for (const QRawFont& font : fonts) {
        if (!font.supportsCharacter(ch)) continue;
        const QList<quint32> glyphs = font.glyphIndexesForString(text);
        if (!glyphs.isEmpty() && glyphs.front() != 0 && !font.pathForGlyph(glyphs.front()).isEmpty()) return true;
    }
    return false;
}

TEST(IconSet, EverySvgTheSourcesNameIsShippedAndDrawsSomething) {
    // "name.svg" anywhere, and the names the alert dialog completes with ".svg".
    const QRegularExpression file(QStringLiteral("\"(?:[A-Za-z0-9_/\\-]*/)?([A-Za-z0-9_\\-]+\\.svg)\""));
    const QRegularExpression alert(QStringLiteral("CommonAlertDialog\\s*\\(\\s*QStringLiteral\\(\"([A-Za-z0-9_\\-]+)\"\\)"));
    QMap<QString, QString> used;  // file -> a source naming it
    for (const QString& path : sourceFiles()) {
        const QString code = read(path);
        for (const auto& m : file.globalMatch(code)) used.insert(m.captured(1), shortName(path));
        for (const auto& m : alert.globalMatch(code)) used.insert(m.captured(1) + QStringLiteral(".svg"), shortName(path));
    }
    ASSERT_GT(used.size(), 40) << "the search finds the icon catalogue";
    const QDir shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/assets/icons/svg"));
    AppIcon::setFolder(shipped.path());
    for (auto it = used.cbegin(); it != used.cend(); ++it) {
        const AppIcon icon(it.key(), 24, 24);
        ASSERT_TRUE(QFile::exists(icon.path())) << it.key().toStdString() << " named in " << it.value().toStdString() << " is not shipped";
        const QImage picture = icon.pixmap(1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        bool ink = false;
        for (int y = 0; y < picture.height() && !ink; ++y) {
            for (int x = 0; x < picture.width() && !ink; ++x) ink = qAlpha(picture.pixel(x, y)) > 0;
        }
        EXPECT_TRUE(ink) << it.key().toStdString() << " draws nothing";
    }
    AppIcon::setFolder(QString());
}

TEST(IconSet, EverySymbolInTheScreenTextsIsDrawnByAShippedFont) {
    const QList<QRawFont> fonts = shippedFonts();
    QMap<char32_t, QString> used;  // symbol -> a source using it
    for (const QString& path : sourceFiles()) {
        const QString text = literalText(read(path));
        for (char32_t ch : text.toUcs4()) {
            // Letters of every script come from the fonts' text faces; the symbols beyond
            // Latin-1 are the ones a font may lack.
            if (ch < 0x2000 || QChar::isLetterOrNumber(ch) || QChar::isSpace(ch) || QChar::category(ch) == QChar::Other_Format) continue;
            used.insert(ch, shortName(path));
        }
    }
    QStringList missing;
    for (auto it = used.cbegin(); it != used.cend(); ++it) {
        if (drawnBy(fonts, it.key())) continue;
        char32_t ch = it.key();
        missing << QStringLiteral("U+%1 %2 in %3").arg(uint(ch), 4, 16, QLatin1Char('0')).arg(QString::fromUcs4(&ch, 1), it.value());
    }
    EXPECT_TRUE(missing.isEmpty()) << "no shipped font draws:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}

// The emoji face ships beside the program with the text faces and loads with them: a gift typed
// into a note has a glyph there, drawn in colour.
TEST(IconSet, TheEmojiFaceShipsAndLoadsWithTheTextFaces) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts");
    const QRawFont emoji(folder + QStringLiteral("/noto/NotoColorEmoji.ttf"), 24);
    ASSERT_TRUE(emoji.isValid());
    EXPECT_TRUE(emoji.supportsCharacter(char32_t(0x1F381)));
    const QStringList families = loadAppFonts(folder);
    EXPECT_TRUE(families.contains(QString::fromLatin1(kEmojiFontFamily))) << families.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(families.contains(QStringLiteral("Roboto")));
    EXPECT_TRUE(families.contains(QStringLiteral("Inter")));
}

}  // namespace
}  // namespace tovix
