/*
 * Registers the shipped font files with the toolkit and reports the family names it gained; the
 * application object must exist first.
 */
#include "core/shared_ui/styles/app_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

namespace tovix {

QStringList loadAppFonts(const QString& fontsFolder) {
    const QDir fonts(fontsFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts") : fontsFolder);
    QStringList families;
    for (const char* rel : {"roboto/Roboto-Regular.ttf", "roboto/Roboto-Bold.ttf", "roboto/Roboto-Italic.ttf", "Inter/Inter-Regular.ttf",
                            "Inter/Inter-Bold.ttf", "noto/NotoColorEmoji.ttf"}) {
        // A file that cannot be loaded gives id -1, which has no families, so it is skipped and
        // the rest still load.
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(QString::fromLatin1(rel)));
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            // Regular, bold and italic files can share one family, which is listed once.
            if (!families.contains(family)) families << family;
        }
    }
    return families;
}

}  // namespace tovix
