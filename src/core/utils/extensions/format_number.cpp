/*
 * Turns numbers into the text shown for amounts, quantities and counts, and reads typed amounts
 * back. Most formatters first settle how many decimals apply, from a currency, a unit's precision
 * text or a fixed number, then round with roundUp and hand the result to formatGrouped. The
 * compact forms instead share one table of magnitudes: formatShortNumber and formatShortPrice
 * reach it through shortForm, while parseAcronym walks it by its own stricter rule. Nothing here
 * keeps state between calls.
 */
#include "core/utils/extensions/format_number.h"

#include "core/debugging/log.h"
#include "core/localization/translator.h"
#include "core/utils/extensions/decimal.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace tovix {

using namespace decimal;

double roundUp(std::optional<double> value, int places) {
    const double v = value.value_or(0.0);
    // Serves the overflow test alone; the rounding below works on the digits of v, not on this
    // product. 1e307 with 2 places overflows to infinity here and so gives 0.
    const double scaled = v * std::pow(10.0, places);
    if (!std::isfinite(scaled)) return 0.0;
    return toDouble(roundHalfAwayFromZero(fromDouble(v), places));
}

double roundDown(double value) {
    // The same overflow test for six places. The cut goes down, not toward zero: -0.0000001
    // becomes -0.000001.
    if (!std::isfinite(value * 1e6)) return 0.0;
    return toDouble(floorTo(fromDouble(value), 6));
}

qint64 roundToIntIfZeroDecimal(double value) {
    if (!std::isfinite(value)) return 0;
    const Decimal d = fromDouble(value);
    const qint64 whole = integerPart(d);
    // Only the first decimal decides: 2.89 stays 2 and 2.9 becomes 3. A value large enough to
    // saturate integerPart has no fraction left in a double, so the step by one cannot overflow.
    if (firstFractionDigit(d) != '9') return whole;
    // A fraction starting with 9 is the next whole number away from zero: -2.95 is -3, not -1.
    return d.negative ? whole - 1 : whole + 1;
}

QString formatNumber(std::optional<double> value) {
    if (!value) return {};
    return formatGrouped(*value, 3);
}

// A missing value goes through roundUp as 0, so it prints "0" where formatNumber prints nothing.
QString formatNumber6(std::optional<double> value) { return formatGrouped(roundUp(value, 6), 6); }

QString formatWithCurrency(std::optional<double> value, const QString& currency) {
    // A missing value still leaves the space and the currency code.
    return formatNumber(value) + QLatin1Char(' ') + currency;
}

int moneyDecimalsOf(const QString& currency) {
    if (currency == QLatin1String("UZS")) return 0;
    if (currency == QLatin1String("USD")) return 6;
    return 4;
}

QString formatMoney(std::optional<double> value, const QString& currency) {
    if (!value) return {};
    const int places = moneyDecimalsOf(currency);
    // roundUp comes first because it turns a non-finite value into 0 before any digits are taken.
    return formatGrouped(roundUp(value, places), places);
}

QString formatMoneyWithCurrency(std::optional<double> value, const QString& currency) {
    return formatMoney(value, currency) + QLatin1Char(' ') + currency;
}

QString formatRetailMoneyWithCurrency(double value, const QString& currency, int decimals) {
    // A precision below 1 prints whole amounts; it never rounds away tens.
    const int places = std::max(decimals, 0);
    return formatGrouped(roundUp(value, places), places) + QLatin1Char(' ') + currency;
}

int measureDecimals(const std::optional<QString>& precision) {
    if (!precision || precision->isEmpty()) return 6;
    const auto dot = precision->indexOf(QLatin1Char('.'));
    if (dot < 0) return 0;
    // Counts characters, not significant digits: "0.001" has size 5 and its point at 1, giving 3,
    // and "1.000" gives 3 as well.
    return int(precision->size() - dot - 1);
}

QString formatMeasure(std::optional<double> quantity, const std::optional<QString>& precision) {
    if (!quantity) return {};
    const int places = measureDecimals(precision);
    return formatGrouped(roundUp(quantity, places), places);
}

namespace {

struct Magnitude {
    double threshold;
    const char* suffix;
    const char* key;
};

// Must stay sorted from largest to smallest: the searches stop at the first match, and shortForm
// takes the entry before as the next magnitude up.
constexpr std::array<Magnitude, 4> kMagnitudes{{
    {1e12, " T", "SHORT_NUMBER_TRILLION"},
    {1e9, " B", "SHORT_NUMBER_BILLION"},
    {1e6, " M", "SHORT_NUMBER_MILLION"},
    {1e3, " K", "SHORT_NUMBER_THOUSAND"},
}};

QString withoutPointZero(QString text) {
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    return text;
}

// The magnitude a value is shown in and its one-decimal figure, with 1000 of one magnitude
// carried into 1 of the next (999 950 is 1 M, not 1000 K).
struct Short {
    std::size_t magnitude;
    double shown;
};

std::optional<Short> shortForm(double value) {
    for (std::size_t i = 0; i < kMagnitudes.size(); ++i) {
        if (value >= kMagnitudes[i].threshold) {
            Short s{i, roundUp(value / kMagnitudes[i].threshold, 1)};
            // The test follows the rounding because rounding can create the 1000. Trillions have
            // nothing above them, so 1e15 stays 1000 T.
            if (s.shown == 1000 && i > 0) s = Short{i - 1, 1};
            return s;
        }
    }
    return std::nullopt;
}

QString shortText(const char* key, const QString& value) {
    return Translator::instance().tr(QString::fromLatin1(key), {}, {{QStringLiteral("value"), value}});
}

}  // namespace

QString formatShortNumber(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    const auto s = shortForm(value);
    // No grouping here: -5000 gives "-5000", while formatShortPrice gives "-5 000".
    if (!s) return withoutPointZero(doubleText(roundUp(value, 6)));
    return withoutPointZero(doubleText(s->shown)) + QLatin1String(kMagnitudes[s->magnitude].suffix);
}

QString formatShortPrice(double value) {
    const auto s = shortForm(value);
    if (!s) return formatNumber(value);
    return shortText(kMagnitudes[s->magnitude].key, formatNumber(s->shown));
}

QString parseAcronym(std::optional<double> value) {
    if (!value) return {};
    double v = *value;
    const char* key = nullptr;
    for (const auto& m : kMagnitudes) {
        // Strict: exactly a million is still 1000 thousands.
        if (v / m.threshold > 1) {
            v /= m.threshold;
            key = m.key;
            break;
        }
    }
    QString text = doubleText(roundUp(v, 1));
    // Drops a single decimal whatever its digit, after the rounding: 1.94 becomes 1.9 and then
    // "1", but 1.95 becomes 2.0 and then "2".
    if (text.size() >= 2 && text[text.size() - 2] == QLatin1Char('.')) text.chop(2);
    if (!key) return text + QLatin1Char(' ');
    return shortText(key, text);
}

double numberFieldToNumber(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.') kept.append(c);
    }
    // An empty field is ordinary input, so it returns before the parser and is not logged.
    if (kept.isEmpty()) return 0;
    const auto parsed = parseNumber(kept);
    if (!parsed) {
        Log::d(QStringLiteral("Error parsing number: FormatException: Invalid number (") + kept + QLatin1Char(')'));
        return 0;
    }
    // Read without looking at isInt, so parseNumber has to fill real for whole numbers too.
    return parsed->real;
}

namespace FormatStringNumber {
// The tovix:: is needed: the bare name would find this function, which takes text, and hide the
// one for numbers.
QString formatNumber(const QString& text) { return tovix::formatNumber(numberFieldToNumber(text)); }
}  // namespace FormatStringNumber

double spacedTextToNumber(const QString& text) {
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

}  // namespace tovix
