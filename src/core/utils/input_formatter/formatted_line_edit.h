#pragma once

// Text fields whose input runs through TextInputFormatters. The formatters sit in the line
// edit's validator, so every change (typing, paste, delete, undo) is formatted before the field
// shows it or emits a signal, and a rejected edit leaves the old text and caret in place.

#include "core/utils/input_formatter/text_input_formatter.h"

#include <QLineEdit>
#include <QValidator>

#include <memory>
#include <optional>
#include <vector>

namespace tovix {

using FormatterList = std::vector<std::shared_ptr<const TextInputFormatter>>;

class FormatterValidator : public QValidator {
public:
    explicit FormatterValidator(FormatterList formatters, QObject* parent = nullptr);

    // Runs the formatters over the edit from the last text this validator let through.
    State validate(QString& input, int& pos) const override;

private:
    FormatterList formatters_;
    mutable QString last_;
};

class FormattedLineEdit : public QLineEdit {
public:
    explicit FormattedLineEdit(FormatterList formatters, QWidget* parent = nullptr);

    // Money amounts grouped while typed, optionally no larger than a maximum.
    static FormattedLineEdit* sumField(bool allowNegative, std::optional<double> maximum = std::nullopt,
                                       QWidget* parent = nullptr);
    // Whole numbers without leading zeros.
    static FormattedLineEdit* positiveIntField(QWidget* parent = nullptr);
    // Search fields that receive order numbers from a scanner.
    static FormattedLineEdit* scannerField(std::optional<QString> expectedPrefix, QWidget* parent = nullptr);
};

}  // namespace tovix
