#include "features/grocery_sale/domain/thousands_formatter.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace tovix::grocery {

namespace {

// The text being cleaned and where the caret is in it.
struct Edit {
    QString text;
    int caret = 0;
    void removeAt(int i) {
        text.remove(i, 1);
        if (i < caret) --caret;
    }
};

// The shown text, each character with the index of the cleaned character it shows (-1 for a
// group space), so that the caret can be put back after the same characters.
struct Shown {
    QString text;
    QList<int> source;
    void append(QChar c, int from) {
        text += c;
        source.push_back(from);
    }
    // After the last character that showed one before the caret.
    int caretFor(int caret) const {
        int at = 0;
        for (int k = 0; k < source.size(); ++k) {
            if (source[k] >= 0 && source[k] < caret) at = k + 1;
        }
        return at;
    }
};

// t[from, to) read as a whole number and written out grouped ("-0012345" -> "-12 345"): no
// leading zeros, no sign on a zero, a space before each group of three digits counted from the
// right. False when it is no whole number (empty, a lone "-", another "-" inside, too long).
bool appendWholeNumber(Shown& out, const QString& t, int from, int to) {
    int i = from;
    const bool negative = i < to && t[i] == QLatin1Char('-');
    if (negative) ++i;
    if (i == to || to - i > 18) return false;
    for (int k = i; k < to; ++k) {
        if (!t[k].isDigit()) return false;
    }
    int first = i;
    while (first < to - 1 && t[first] == QLatin1Char('0')) ++first;
    const bool zero = to - first == 1 && t[first] == QLatin1Char('0');
    if (negative && !zero) out.append(QLatin1Char('-'), from);
    const int digits = to - first;
    for (int k = first; k < to; ++k) {
        const int d = k - first;
        if (d > 0 && (digits - d) % 3 == 0) out.append(QLatin1Char(' '), -1);
        out.append(t[k], k);
    }
    return true;
}

bool isGroupSpaceDeleted(const QString& before, const QString& after, int& at) {
    if (after.size() + 1 != before.size()) return false;
    int i = 0;
    while (i < after.size() && before[i] == after[i]) ++i;
    if (before[i] != QLatin1Char(' ') || QStringView(before).mid(i + 1) != QStringView(after).mid(i)) return false;
    at = i;
    return i > 0 && before[i - 1].isDigit();
}

}  // namespace

TextEditingValue ThousandsFormatter::formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const {
    Edit e{newValue.text, std::clamp(newValue.caret(), 0, int(newValue.text.size()))};

    // A group space deleted on its own is no edit: the digit on the caret's side of it goes,
    // the one before it for Backspace, the one after it for Delete.
    if (int at = 0; isGroupSpaceDeleted(oldValue.text, e.text, at)) {
        if (oldValue.caret() == at && at < e.text.size()) {
            e.text.remove(at, 1);
            e.caret = at;
        } else {
            e.text.remove(at - 1, 1);
            e.caret = at - 1;
        }
    }
    if (!allowNegative_) {
        for (int k = int(e.text.size()) - 1; k >= 0; --k) {
            if (e.text[k] == QLatin1Char('-')) e.removeAt(k);
        }
    }
    for (int k = int(e.text.indexOf(QStringLiteral(".,"))); k >= 0; k = int(e.text.indexOf(QStringLiteral(".,")))) {
        e.removeAt(k + 1);
        e.removeAt(k);
    }
    // A comma keyed after the decimal point does not make a second one.
    if (oldValue.text.contains(QLatin1Char('.')) && e.text.endsWith(QLatin1Char(','))) e.removeAt(int(e.text.size()) - 1);
    for (int k = int(e.text.size()) - 1; k >= 0; --k) {
        const QChar c = e.text[k];
        if (c == QLatin1Char(',')) e.text[k] = QLatin1Char('.');
        else if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-')) e.removeAt(k);
    }

    Shown out;
    const int point = int(e.text.indexOf(QLatin1Char('.')));
    if (allowDecimals_ && point >= 0) {
        appendWholeNumber(out, e.text, 0, point);  // nothing when the whole part does not read
        int end = int(e.text.indexOf(QLatin1Char('.'), point + 1));
        if (end < 0) end = int(e.text.size());
        if (end > point + 1 || e.text.endsWith(QLatin1Char('.'))) {
            out.append(QLatin1Char('.'), point);
            for (int k = point + 1; k < end; ++k) out.append(e.text[k], k);
        }
    } else {
        for (int k = int(e.text.size()) - 1; k >= 0; --k) {
            if (e.text[k] == QLatin1Char('.')) e.removeAt(k);
        }
        if (e.text.isEmpty() || !appendWholeNumber(out, e.text, 0, int(e.text.size()))) return TextEditingValue::withCaret(e.text, e.caret);
    }
    return TextEditingValue::withCaret(out.text, out.caretFor(e.caret));
}

}  // namespace tovix::grocery
