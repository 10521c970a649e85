#pragma once

// How a key of the on-screen amount keypad edits a field's text: digits and one decimal point
// are inserted at the caret (a selection is never replaced), and backspace also takes the digit
// before a digit-group space.

#include "core/utils/input_formatter/text_input_formatter.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tovix {

struct ScreenKeyEdit {
    QString text;
    int cursor = 0;
    bool operator==(const ScreenKeyEdit&) const = default;
};

// The keys the keypad sends: "0".."9", "." and "delete".
inline const QString kScreenKeyDelete = QStringLiteral("delete");
bool isScreenKey(const QString& key);

// The edit a key makes to `text` with the selection (base, extent); nothing when the key
// changes nothing (unknown key, a second point, delete at the start).
std::optional<ScreenKeyEdit> applyScreenKey(const QString& text, int selectionBase, int selectionExtent,
                                            const QString& key);

// The value a field without formatters shows after an edit: the whole part grouped by three,
// and, while a point has been typed, the point and up to three decimals as typed, so "12." and
// "12.50" stay while the amount is being entered. The caret keeps its place among the digits.
TextEditingValue formatTypedAmount(const QString& text, int cursor);

// The value written back into the field: through its formatters in order (each given the value
// from before the key as the old value), or through formatTypedAmount when it has none.
TextEditingValue writeScreenKeyEdit(const std::vector<std::shared_ptr<const TextInputFormatter>>& formatters,
                                    const TextEditingValue& before, const ScreenKeyEdit& edit);

}  // namespace tovix
