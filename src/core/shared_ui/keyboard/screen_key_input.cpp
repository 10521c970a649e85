#include "core/shared_ui/keyboard/screen_key_input.h"

#include "core/utils/extensions/format_number.h"

namespace tovix {

bool isScreenKey(const QString& key) {
    if (key == kScreenKeyDelete || key == QLatin1String(".")) return true;
    return key.size() == 1 && key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('9');
}

std::optional<ScreenKeyEdit> applyScreenKey(const QString& text, int selectionBase, int selectionExtent,
                                            const QString& key) {
    const int length = int(text.size());
    const int p = (selectionBase >= 0 && selectionExtent >= 0) ? std::min(selectionBase, length) : length;
    if (key == kScreenKeyDelete) {
        if (text.isEmpty() || p == 0) return std::nullopt;
        int cut = p - 1;
        if (p > 1 && text.at(p - 1) == QLatin1Char(' ')) cut = p - 2;
        QString next = text;
        next.remove(cut, p - cut);
        return ScreenKeyEdit{next, cut};
    }
    if (key == QLatin1String(".")) {
        if (text.contains(QLatin1Char('.'))) return std::nullopt;
        QString next = text;
        next.insert(p, QLatin1Char('.'));
        return ScreenKeyEdit{next, p + 1};
    }
    if (key.size() == 1 && key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('9')) {
        QString next = text;
        next.insert(p, key);
        return ScreenKeyEdit{next, p + 1};
    }
    return std::nullopt;
}

namespace {
bool significant(QChar c) { return c.isDigit() || c == QLatin1Char('.'); }
}  // namespace

TextEditingValue formatTypedAmount(const QString& text, int cursor) {
    QString kept;
    int keptBeforeCursor = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!significant(text.at(i))) continue;
        kept.append(text.at(i));
        if (i < cursor) ++keptBeforeCursor;
    }
    if (text.isEmpty()) return TextEditingValue::withCaret(QString(), 0);
    const int point = int(kept.indexOf(QLatin1Char('.')));
    if (point < 0) {
        // No point typed: the amount as the shared formatter writes it.
        const QString formatted = FormatStringNumber::formatNumber(kept);
        // Leading zeros vanish: count only the digits that survive before the caret.
        const int dropped = int(kept.size()) - int(QString(formatted).remove(QLatin1Char(' ')).size());
        int want = std::max(0, keptBeforeCursor - std::max(0, dropped));
        int at = 0;
        while (at < formatted.size() && want > 0) {
            if (significant(formatted.at(at))) --want;
            ++at;
        }
        if (keptBeforeCursor >= int(kept.size())) at = int(formatted.size());
        return TextEditingValue::withCaret(formatted, at);
    }
    QString whole = kept.left(point);
    QString decimals = kept.mid(point + 1);
    decimals.remove(QLatin1Char('.'));
    decimals.truncate(3);
    const QString wholeText = FormatStringNumber::formatNumber(whole.isEmpty() ? QStringLiteral("0") : whole);
    const QString formatted = wholeText + QLatin1Char('.') + decimals;
    int at;
    if (keptBeforeCursor >= int(kept.size())) {
        at = int(formatted.size());
    } else if (keptBeforeCursor > point) {
        at = int(wholeText.size()) + 1 + std::min(keptBeforeCursor - point - 1, int(decimals.size()));
    } else {
        const int droppedLead = int(whole.size()) - int(QString(wholeText).remove(QLatin1Char(' ')).size());
        int want = std::max(0, keptBeforeCursor - std::max(0, droppedLead));
        at = 0;
        while (at < wholeText.size() && want > 0) {
            if (significant(wholeText.at(at))) --want;
            ++at;
        }
        if (keptBeforeCursor == point) at = int(wholeText.size());
    }
    return TextEditingValue::withCaret(formatted, at);
}

TextEditingValue writeScreenKeyEdit(const std::vector<std::shared_ptr<const TextInputFormatter>>& formatters,
                                    const TextEditingValue& before, const ScreenKeyEdit& edit) {
    if (formatters.empty()) return formatTypedAmount(edit.text, edit.cursor);
    TextEditingValue value = TextEditingValue::withCaret(edit.text, edit.cursor);
    for (const auto& f : formatters) value = f->formatEditUpdate(before, value);
    return value;
}

}  // namespace tovix
