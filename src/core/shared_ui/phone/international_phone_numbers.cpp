/*
 * Looks up countries, dial codes, phone masks and flags by country code, and turns a country into
 * JSON. The lookups rest on two tables, allCountries() for names and dial codes and
 * phoneNumberMasks() for masks. Flags are read from flagFolder(), which setFlagFolder() can
 * redirect, and countryFlagPixmap() draws the code's letters when no picture can be used. An
 * unknown code is not an error: the dial code is then empty and the flag falls back to letters.
 */
#include "core/shared_ui/phone/international_phone_numbers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace tovix {

namespace InternationalPhoneNumbersLibrary {

namespace {
// Goes through the table row by row and matches the code exactly, case included. Null means
// unknown, so callers check before reading the row.
const CountryRow* rowOf(const QString& code) {
    for (const auto& row : allCountries()) {
        if (code == QLatin1String(row.code)) return &row;
    }
    return nullptr;
}
QString& flagFolderOverride() {
    // Created on first use and handed out by reference, so setFlagFolder() writes to the same
    // string that flagFolder() reads.
    static QString folder;
    return folder;
}
}  // namespace

QList<CountryModel> getCountries() {
    QList<CountryModel> out;
    out.reserve(allCountries().size());
    for (const auto& row : allCountries()) {
        out.append(CountryModel{QString::fromUtf8(row.name), QString::fromLatin1(row.dialCode), QString::fromLatin1(row.code)});
    }
    return out;
}

QString getMask(const QString& code) { return phoneNumberMasks().value(code); }

QString getHintStyleOfMask(const QString& code) {
    QString hint = getMask(code);
    // A mask of "## ###" becomes the hint "XX XXX".
    hint.replace(QLatin1Char('#'), QLatin1Char('X'));
    return hint;
}

QString getDialCodeOfTheCountry(const QString& code) {
    const CountryRow* row = rowOf(code);
    return row ? QString::fromLatin1(row->dialCode) : QString();
}

QString countryFlagFileName(const QString& code) {
    const CountryRow* row = rowOf(code);
    // A row with code FR and name France gives "FR - France.svg". An unknown code keeps its
    // letters but has an empty name, as in "ZZ - .svg".
    return code + QStringLiteral(" - ") + (row ? QString::fromUtf8(row->name) : QString()) + QStringLiteral(".svg");
}

QString getCountryFlagInSvg(const QString& code) {
    return QStringLiteral("packages/international_phone_numbers/assets/flags/") + countryFlagFileName(code);
}

QString flagFolder() {
    // An empty override counts as none, so setting an empty folder brings back the one beside the
    // program.
    if (!flagFolderOverride().isEmpty()) return flagFolderOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/flags"));
}

void setFlagFolder(const QString& folder) { flagFolderOverride() = folder; }

QPixmap countryFlagPixmap(const QString& code, QSize size, qreal devicePixelRatio) {
    // Allocated in device pixels and painted in logical ones: 32 by 24 at a ratio of 2 holds 64 by
    // 48 pixels, while the box stays 32 by 24.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(size));
    const QString file = QDir(flagFolder()).filePath(countryFlagFileName(code));
    if (QFile::exists(file)) {
        QSvgRenderer renderer(file);
        // A file that is there but is no valid SVG also falls through to the letters.
        if (renderer.isValid()) {
            renderer.render(&painter, box);
            return pixmap;
        }
    }
    // No picture shipped for this code: its letters on a grey tile.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xEA, 0xEA, 0xEA));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(QColor(0x6F, 0x6F, 0x6F));
    QFont font = painter.font();
    // Half the tile's height, at least 8: a height of 24 gives 12, a height of 10 gives 8 rather
    // than 5.
    font.setPixelSize(std::max(8, size.height() / 2));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, code);
    return pixmap;
}

std::shared_ptr<MaskTextInputFormatter> inputFormatter(const QString& code) {
    MaskTextInputFormatter::Filter filter;
    // Each '#' in the mask takes one digit from 0 to 9.
    filter.insert(QLatin1Char('#'), QRegularExpression(QStringLiteral("[0-9]")));
    return std::make_shared<MaskTextInputFormatter>(filter, getMask(code));
}

bool checkIfPhoneNumberValid(const QString& mask, const QString& number) {
    // Compares lengths without spaces, not the characters: "## ###" and "12345" both count 5 and
    // match.
    return QString(mask).remove(QLatin1Char(' ')).size() == QString(number).remove(QLatin1Char(' ')).size();
}

}  // namespace InternationalPhoneNumbersLibrary

QString countryModelToJson(const CountryModel& m) {
    auto text = [](const std::optional<QString>& v) {
        // A missing value becomes a bare null, unlike an empty text, which becomes a pair of
        // quotes.
        if (!v) return QStringLiteral("null");
        QString escaped = *v;
        // Backslashes come first; the other way round, those added before the quotes would be
        // doubled too.
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QStringLiteral("\"") + escaped + QStringLiteral("\"");
    };
    // One arg() call fills the three places together, so a "%2" inside a name stays as it is.
    return QStringLiteral("{\"name\":%1,\"dial_code\":%2,\"code\":%3}").arg(text(m.name), text(m.dialCode), text(m.code));
}

}  // namespace tovix
