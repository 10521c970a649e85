#include "core/utils/input_formatter/formatted_line_edit.h"

#include "core/utils/scanner/scanner_layout_formatter.h"

namespace tovix {

FormatterValidator::FormatterValidator(FormatterList formatters, QObject* parent)
    : QValidator(parent), formatters_(std::move(formatters)) {}

QValidator::State FormatterValidator::validate(QString& input, int& pos) const {
    const TextEditingValue oldValue = TextEditingValue::withCaret(last_, int(last_.size()));
    TextEditingValue value = TextEditingValue::withCaret(input, pos);
    for (const auto& formatter : formatters_) value = formatter->formatEditUpdate(oldValue, value);
    if (value.text == last_ && input != last_) return Invalid;  // the edit was rejected
    if (value.text != input) {
        input = value.text;
        pos = value.caret();
    }
    last_ = input;
    return Acceptable;
}

FormattedLineEdit::FormattedLineEdit(FormatterList formatters, QWidget* parent) : QLineEdit(parent) {
    setValidator(new FormatterValidator(std::move(formatters), this));
}

FormattedLineEdit* FormattedLineEdit::sumField(bool allowNegative, std::optional<double> maximum, QWidget* parent) {
    return new FormattedLineEdit({std::make_shared<SumTextInputFormatter>(allowNegative, maximum)}, parent);
}

FormattedLineEdit* FormattedLineEdit::positiveIntField(QWidget* parent) {
    return new FormattedLineEdit(
        {std::make_shared<DigitsOnlyTextInputFormatter>(), std::make_shared<PositiveIntTextInputFormatter>()}, parent);
}

FormattedLineEdit* FormattedLineEdit::scannerField(std::optional<QString> expectedPrefix, QWidget* parent) {
    return new FormattedLineEdit({std::make_shared<ScannerLayoutFormatter>(std::move(expectedPrefix))}, parent);
}

}  // namespace tovix
