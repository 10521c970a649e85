/*
 * Maps text typed on a Russian layout to the characters the same keys give on an English one,
 * through two tables: one for characters that need an exact Shift result, one for letters whose
 * case carries over. ScannerLayoutFormatter uses the mapping only when it makes the text start
 * with the expected prefix; otherwise the input passes unchanged.
 */
#include "core/utils/scanner/scanner_layout_formatter.h"

#include <QHash>

namespace tovix {

namespace {

// Keys typed with Shift, looked up on the character as typed.
const QHash<QChar, QChar>& shiftedKeys() {
    static const QHash<QChar, QChar> table{
        {u'Ё', u'~'},
        {u'Х', u'{'},
        {u'Ъ', u'}'},
        {u'Ж', u':'},
        {u'Э', u'"'},
        {u'Б', u'<'},
        {u'Ю', u'>'},
        {u'"', u'@'},
        {u'№', u'#'},
        {u';', u'$'},
        {u':', u'^'},
        {u'?', u'&'},
    };
    return table;
}

// Keys without Shift, looked up on the lower-case character.
const QHash<QChar, QChar>& plainKeys() {
    static const QHash<QChar, QChar> table{
        {u'й', u'q'},
        {u'ц', u'w'},
        {u'у', u'e'},
        {u'к', u'r'},
        {u'е', u't'},
        {u'н', u'y'},
        {u'г', u'u'},
        {u'ш', u'i'},
        {u'щ', u'o'},
        {u'з', u'p'},
        {u'х', u'['},
        {u'ъ', u']'},
        {u'ф', u'a'},
        {u'ы', u's'},
        {u'в', u'd'},
        {u'а', u'f'},
        {u'п', u'g'},
        {u'р', u'h'},
        {u'о', u'j'},
        {u'л', u'k'},
        {u'д', u'l'},
        {u'ж', u';'},
        {u'э', u'\''},
        {u'я', u'z'},
        {u'ч', u'x'},
        {u'с', u'c'},
        {u'м', u'v'},
        {u'и', u'b'},
        {u'т', u'n'},
        {u'ь', u'm'},
        {u'б', u','},
        {u'ю', u'.'},
        {u'ё', u'`'},
    };
    return table;
}

}  // namespace

std::optional<QString> latinFromCyrillicLayout(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool changed = false;
    for (QChar c : text) {
        // The exact table goes first: Х must give {, while the lower-case path would turn it into
        // [, which has no capital.
        if (const auto shifted = shiftedKeys().constFind(c); shifted != shiftedKeys().constEnd()) {
            out.append(*shifted);
            changed = true;
            continue;
        }
        const QChar lower = c.toLower();
        if (const auto plain = plainKeys().constFind(lower); plain != plainKeys().constEnd()) {
            // ЕЧ-100 becomes TX-100: е gives t and ч gives x, both raised to capitals because the
            // input was, and -100 passes through.
            out.append(c == lower ? *plain : plain->toUpper());
            changed = true;
            continue;
        }
        out.append(c);
    }
    if (!changed) return std::nullopt;
    return out;
}

TextEditingValue ScannerLayoutFormatter::formatEditUpdate(const TextEditingValue&,
                                                          const TextEditingValue& newValue) const {
    if (!expectedPrefix_ || expectedPrefix_->isEmpty()) return newValue;
    const QString prefix = expectedPrefix_->toLower();
    // Text that already has the prefix must not be mapped, since the shifted table also changes
    // ASCII signs such as ; and ?. With the prefix TX-, ЕЧ stays as typed and ЕЧ- turns into TX-.
    if (newValue.text.size() < prefix.size() || newValue.text.toLower().startsWith(prefix)) return newValue;
    const auto mapped = latinFromCyrillicLayout(newValue.text);
    if (!mapped || !mapped->toLower().startsWith(prefix)) return newValue;
    TextEditingValue out = newValue;
    out.text = *mapped;
    return out;
}

}  // namespace tovix
