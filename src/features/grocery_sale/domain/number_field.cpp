/*
 * Turns the text of a grocery number field into a double, or tidies it for showing again. Both
 * readers strip the text first and hand the rest to one strict parser, whose missing result they
 * turn into 0. The text helpers work on the string itself, so a half-typed "5." keeps its point.
 */
#include "features/grocery_sale/domain/number_field.h"

#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"

#include <QLocale>

#include <optional>

namespace tovix::grocery::NumberField {

namespace {

QString keepOnly(const QString& text, QStringView allowed) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.isDigit() || allowed.contains(c)) out += c;
    }
    return out;
}

// A plain decimal number: an optional leading minus, digits with at most one point.
std::optional<double> parseDecimal(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (ok) return v;
    // The C locale refuses a trailing point ("5."), which still names a number.
    if (t.endsWith(QLatin1Char('.')) && t.size() > 1) {
        const double w = QLocale::c().toDouble(t.chopped(1), &ok);
        if (ok) return w;
    }
    return std::nullopt;
}

}  // namespace

double toNumber(const QString& text) {
    const QString kept = keepOnly(text, u".");
    // An empty field is ordinary input, so it returns before the log line below.
    if (kept.isEmpty()) return 0;
    if (const auto v = parseDecimal(kept)) return *v;
    Log::d(QStringLiteral("Error parsing number: ") + kept);
    return 0;
}

double toNum(const QString& text) {
    if (const auto v = parseDecimal(keepOnly(text, u"-."))) return *v;
    QString commas = text;
    commas.replace(QLatin1Char(','), QLatin1Char('.'));
    if (const auto v = parseDecimal(commas)) return *v;
    return 0;
}

QString removeDot(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 2) return text;
    // The later parts are joined before the cut, so the limit of three counts characters from all
    // of them.
    return parts.front() + QLatin1Char('.') + parts.mid(1).join(QString()).left(3);
}

bool isEndsDot(const QString& text) { return text.endsWith(QLatin1Char('.')) || text.endsWith(QStringLiteral(".0")); }

QString removeTile(const QString& text, const QString& tail) {
    QString out = text;
    // The trim below takes the space the tail leaves: "12 кг" without "кг" gives "12".
    if (!tail.isEmpty()) out.remove(tail);
    return out.trimmed();
}

QString formatDecimalWithWholePartFormatting(const QString& text) {
    if (!text.contains(QLatin1Char('.'))) return text;
    const QStringList parts = text.split(QLatin1Char('.'));
    QString whole = parts.front();
    // Only the second part counts: "1.2.3" gives "1.2" here, where removeDot gives "1.23".
    const QString fraction = parts.size() > 1 ? parts[1].left(3) : QString();
    // An empty whole part stays empty, so ".5" gains no zero. toNum drops old group spaces, so "1
    // 234" is grouped afresh from 1234.
    if (!whole.isEmpty()) whole = formatNumber(toNum(whole));
    return whole + QLatin1Char('.') + fraction;
}

}  // namespace tovix::grocery::NumberField
