/*
 * Each formatter here turns the text after an edit into the text and caret the field keeps, or
 * hands back the old value to refuse the edit. Every step works on characters and moves the caret
 * by what was dropped or inserted, so it stays beside the same digits. The formatters hold no
 * state that an edit changes, so the result depends only on the two values passed in and the
 * limits set at construction.
 */
#include "core/utils/input_formatter/text_input_formatter.h"

#include "core/utils/extensions/parse_extensions.h"

#include <cmath>

namespace tovix {

namespace {

// True for empty text as well, which is what lets ".5" and "5." pass the checks on either side of
// the point.
bool allAsciiDigits(QStringView text) {
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

}  // namespace

QString formatWithSpaces(const QString& digits) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.append(QLatin1Char(' '));
        out.append(digits[i]);
    }
    return out;
}

TextEditingValue DigitsOnlyTextInputFormatter::formatEditUpdate(const TextEditingValue&,
                                                                const TextEditingValue& newValue) const {
    QString kept;
    int base = newValue.selectionBase, extent = newValue.selectionExtent;
    for (qsizetype i = 0; i < newValue.text.size(); ++i) {
        const QChar c = newValue.text[i];
        if (c >= u'0' && c <= u'9') {
            kept.append(c);
            continue;
        }
        // Only characters dropped before a selection end shift it: "1a2" with the caret at 2
        // becomes "12" with the caret at 1.
        if (i < newValue.selectionBase) --base;
        if (i < newValue.selectionExtent) --extent;
    }
    if (kept.size() == newValue.text.size()) return newValue;
    const int n = int(kept.size());
    return TextEditingValue{kept, std::clamp(base, 0, n), std::clamp(extent, 0, n)};
}

TextEditingValue SumTextInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                         const TextEditingValue& newValue) const {
    TextEditingValue value = newValue;
    int caret = std::clamp(newValue.caret(), 0, int(newValue.text.size()));
    if (!allowNegative_) {
        QString stripped;
        for (qsizetype i = 0; i < value.text.size(); ++i) {
            if (value.text[i] == u'-') {
                // The caret is corrected while minuses are dropped, because the final caret is
                // worked out from this stripped text.
                if (i < caret) --caret;
                continue;
            }
            stripped.append(value.text[i]);
        }
        if (stripped.size() != value.text.size()) value = TextEditingValue::withCaret(stripped, caret);
    }
    const QString& text = value.text;
    const int length = int(text.size());
    if (text.isEmpty()) return TextEditingValue{QString(), value.selectionBase, value.selectionExtent};
    // Nothing changed but perhaps the caret, as when a minus that is not allowed was typed and
    // stripped, so the grouping already in place stays.
    if (text == oldValue.text) return value;

    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString rest = negative ? text.mid(1) : text;
    // A lone minus or point is no number yet, but has to stay so that typing can go on.
    if (rest.isEmpty() || rest == QLatin1String(".") || rest == QLatin1String("-.")) return value;

    const QStringList pieces = rest.split(QLatin1Char('.'));
    QString integer = pieces.first();
    // Old grouping is removed first, since an edit may have left the spaces in the wrong places.
    integer.remove(QLatin1Char(' '));
    if (!allAsciiDigits(integer)) return oldValue;
    // One decimal point, digits after it: "1.2.3" or "1.5a" would be kept on screen and read
    // later as 0, a wrong amount.
    if (pieces.size() > 2) return oldValue;
    if (pieces.size() == 2 && !allAsciiDigits(pieces[1])) return oldValue;

    QString result = formatWithSpaces(integer);
    if (negative) result.prepend(QLatin1Char('-'));
    if (pieces.size() == 2) result += QLatin1Char('.') + pieces[1];

    const auto number = toNumNull(result);
    // A run of digits too long for a double becomes infinite and is refused.
    if (number && !std::isfinite(number->toDouble())) return oldValue;
    // With a maximum of 100, going from 50 to 500 is refused, while 5000 to 500 passes because the
    // amount shrinks. An old text that gives no number also means refusal.
    if (maximum_ && number && std::fabs(number->toDouble()) > *maximum_) {
        const auto old = toNumNull(oldValue.text);
        if (!old || !(std::fabs(number->toDouble()) < std::fabs(old->toDouble()))) return oldValue;
    }

    // The distance from the caret to the end is kept: "1234" with the caret at 1 becomes "1 234"
    // with it at 5 + 1 - 4 = 2, still before "234".
    return TextEditingValue::withCaret(result, int(result.size()) + caret - length);
}

TextEditingValue PositiveIntTextInputFormatter::formatEditUpdate(const TextEditingValue&,
                                                                 const TextEditingValue& newValue) const {
    qsizetype zeros = 0;
    while (zeros < newValue.text.size() && newValue.text[zeros] == u'0') ++zeros;
    if (zeros == 0) return newValue;
    // "007" with the caret at 3 becomes "7" with it at 1. A caret among the zeros would go
    // negative and is clamped to 0, and "0" alone leaves the field empty.
    return TextEditingValue::withCaret(newValue.text.mid(zeros), newValue.caret() - int(zeros));
}

}  // namespace tovix
