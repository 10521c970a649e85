/*
 * Translates each edit of the shown, masked text into an edit of the characters stored in
 * entered_, then rebuilds the text from them. formatEditUpdate compares the old and new values to
 * find the changed span, maps it to positions in entered_ by counting the mask's placeholders,
 * applies it, and walks the mask to write the text and place the caret. updateMask sends the
 * stored characters through the same path. The state lives on between calls, so the old value
 * passed in should be the text and selection just before the edit.
 */
#include "core/shared_ui/phone/mask_input_formatter.h"

namespace tovix {

namespace {
// One list element per character, so a list index equals a count of entered characters. The index
// must lie between 0 and the list's size; the caller clamps it.
void insertAt(QStringList& e, int index, const QString& text) {
    for (int i = 0; i < text.size(); ++i) e.insert(index + i, QString(text.at(i)));
}
void removeRange(QStringList& e, int start, int end) {
    start = std::clamp(start, 0, int(e.size()));
    end = std::clamp(end, start, int(e.size()));
    e.erase(e.begin() + start, e.begin() + end);
}
void setText(QStringList& e, const QString& text) {
    e.clear();
    for (QChar c : text) e.append(QString(c));
}
bool validSelection(const TextEditingValue& v) {
    return std::min(v.selectionBase, v.selectionExtent) >= 0;
}
// A selection made leftwards has its extent below its base, hence the minimum and maximum.
int selStart(const TextEditingValue& v) { return std::min(v.selectionBase, v.selectionExtent); }
int selEnd(const TextEditingValue& v) { return std::max(v.selectionBase, v.selectionExtent); }
}  // namespace

MaskTextInputFormatter::MaskTextInputFormatter(Filter filter, std::optional<QString> mask) {
    updateMask(std::move(filter), std::move(mask));
}

bool MaskTextInputFormatter::accepts(QChar placeholder, QChar c) const {
    auto it = filter_.find(placeholder);
    // An empty pattern would match every character, so it is made to accept none.
    if (it == filter_.end() || it->pattern().isEmpty()) return false;
    return it->match(QString(c)).hasMatch();
}

void MaskTextInputFormatter::clear() const {
    maskedText_.clear();
    entered_.clear();
}

TextEditingValue MaskTextInputFormatter::updateMask(Filter filter, std::optional<QString> mask) {
    mask_ = std::move(mask);
    filter_ = std::move(filter);
    // The count asks filter_, so the new filter must already be in place.
    placeholderCount_ = 0;
    if (mask_) {
        for (QChar c : *mask_) {
            if (isPlaceholder(c)) ++placeholderCount_;
        }
    }
    // Read before clear() empties the list. The old value has neither text nor selection, so all
    // of u counts as one insertion at 0.
    const QString u = getUnmaskedText();
    clear();
    return formatEditUpdate(TextEditingValue{QString(), -1, -1}, TextEditingValue::withCaret(u, int(u.size())));
}

TextEditingValue MaskTextInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                          const TextEditingValue& newValue) const {
    // 1. No mask: everything passes.
    if (!mask_ || mask_->isEmpty()) {
        maskedText_ = newValue.text;
        setText(entered_, newValue.text);
        return newValue;
    }
    const QString& mask = *mask_;
    const QString& oldText = oldValue.text;
    const QString& newText = newValue.text;
    QStringList& e = entered_;
    // 2.
    if (oldText.isEmpty()) e.clear();
    // 3. Where the change starts.
    int s = 0;
    // The start then moves back to the first difference. Backspacing the 1 of "(90) 12" with the
    // caret at 6 gives "(90) 2", which differs at 5, so s is 5 and w is 6 - 5 = 1.
    if (validSelection(newValue) && validSelection(oldValue)) s = selStart(oldValue);
    for (int i = 0; i < s && i < oldText.size() && i < newText.size(); ++i) {
        if (oldText.at(i) != newText.at(i)) {
            s = i;
            break;
        }
    }
    // 4. The old selection's length.
    int w;
    if (!validSelection(newValue)) {
        w = int(oldText.size());
    } else if (validSelection(oldValue)) {
        w = selEnd(oldValue) - s;
    } else {
        w = 0;
    }
    // 5.
    const int d = int(newText.size()) - (int(oldText.size()) - w);
    // At most one of r and a is above 0. Backspacing at the end of "(90" gives d = 2 - 3 = -1, so
    // r is 1 and cs is 2.
    const int r = d < 0 ? -d : 0;
    const int a = d > 0 ? d : 0;
    // 6. A deletion counts backwards from the change start.
    const int cs = std::max(0, s - r);
    const int ce = std::max(0, cs + a);
    const int R = w + r;
    // 7. The change among the entered characters.
    const int before = int(e.size());
    const int L = int(mask.size());
    int sel = 0;
    int selLen = 0;
    int c = int(e.size());
    // Placeholders before cs count into sel, those in the next R positions into selLen, literals
    // into neither; c stops the count at what was really entered. For "(90" with cs 2 and R 1,
    // both become 1, which selects the 0.
    for (int k = 0; k < std::min(cs + R, L); ++k) {
        if (isPlaceholder(mask.at(k)) && c > 0) {
            --c;
            if (k < cs) {
                ++sel;
            } else {
                ++selLen;
            }
        }
    }
    // 8. Apply it.
    const QString t = newText.mid(cs, std::max(0, ce - cs));
    int target;
    if (!t.isEmpty()) {
        if (selLen > 0) {
            removeRange(e, sel, sel + selLen);
            // With this at 0 the walk treats a replaced selection as typing and keeps the literals
            // that follow.
            selLen = 0;
        }
        insertAt(e, std::min(sel, int(e.size())), t);
        target = sel + int(t.size());
    } else {
        removeRange(e, sel, sel + selLen);
        target = sel;
    }
    // 9. A paste into an empty field loses the mask's literal prefix it repeats.
    if (before == 0 && e.size() > 1) {
        int p = -1;
        for (int k = 0; k < L; ++k) {
            if (isPlaceholder(mask.at(k))) {
                p = k;
                break;
            }
        }
        if (p >= 0) {
            const QStringList pref = e.mid(0, std::min(p, int(e.size())));
            for (int l = 0; l < pref.size(); ++l) {
                if (l >= e.size() || QString(mask.at(l)) != pref.at(l) || l == pref.size() - 1) {
                    removeRange(e, 0, l);
                    break;
                }
            }
        }
    }
    // 10. Walk the mask.
    QString out;
    int cursor = -1;
    int pending = 0;
    int pos = 0;
    for (int k = 0; k < L; ++k) {
        const QChar m = mask.at(k);
        if (isPlaceholder(m)) {
            while (pos < e.size()) {
                if (e.at(pos).size() == 1 && accepts(m, e.at(pos).at(0))) break;
                e.removeAt(pos);
                if (pos <= target) --target;
            }
            if (pos < e.size()) {
                out += e.at(pos);
                // After a deletion the caret goes before the literals just written: in "(90) 2"
                // with target 2, k is 5 and pending is 2, so the caret is 3.
                if (pos == target && cursor == -1) cursor = k - pending;
                pending = 0;
                ++pos;
            } else {
                // The literals before the first unfilled placeholder are already written, so
                // typing 90 shows "(90) " with the caret at 5.
                if (pos == target && cursor == -1) cursor = k;
                break;
            }
        } else {
            out += m;
            if (r > 0 || selLen > 0) ++pending;
        }
    }
    // 11. After a deletion the trailing literals are not shown.
    if (pending > 0) {
        // Backspacing the space of "(90) " removes no digit: both pending literals are cut,
        // leaving "(90" with the caret at 3.
        out.chop(std::min(pending, int(out.size())));
        cursor -= pending;
    }
    // 12. What the mask cannot hold is forgotten.
    if (e.size() > placeholderCount_) removeRange(e, placeholderCount_, int(e.size()));
    // 13.
    if (cursor < 0) cursor = int(out.size());
    maskedText_ = out;
    return TextEditingValue{out, cursor, cursor};
}

}  // namespace tovix
