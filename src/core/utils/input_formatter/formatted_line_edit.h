#pragma once

// Text fields whose input runs through TextInputFormatters. The formatters sit in the line
// edit's validator, so every change (typing, paste, delete, undo) is formatted before the field
// shows it or emits a signal, and a rejected edit leaves the old text and caret in place.

#include "core/utils/input_formatter/text_input_formatter.h"

#include <QLineEdit>
#include <QValidator>

#include <functional>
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
    // Where the caret stood before the edit; the end of the last text when not set.
    void setCaretBefore(std::function<int()> caret) { caretBefore_ = std::move(caret); }
    void setFormatters(FormatterList formatters) { formatters_ = std::move(formatters); }
    // The text the field holds when the validator comes to it.
    void setLastText(const QString& text) { last_ = text; }

private:
    FormatterList formatters_;
    std::function<int()> caretBefore_;
    mutable QString last_;
};

// Runs every edit of `edit` through the formatters from now on; a second call replaces them.
FormatterValidator* installFormatters(QLineEdit* edit, FormatterList formatters);

class FormattedLineEdit : public QLineEdit {
public:
    explicit FormattedLineEdit(FormatterList formatters, QWidget* parent = nullptr);
    // For the edits from now on (a field whose rules change with its mode).
    void setFormatters(FormatterList formatters);

    // Money amounts grouped while typed, optionally no larger than a maximum.
    static FormattedLineEdit* sumField(bool allowNegative, std::optional<double> maximum = std::nullopt,
                                       QWidget* parent = nullptr);
    // Whole numbers without leading zeros.
    static FormattedLineEdit* positiveIntField(QWidget* parent = nullptr);
    // Search fields that receive order numbers from a scanner.
    static FormattedLineEdit* scannerField(std::optional<QString> expectedPrefix, QWidget* parent = nullptr);

private:
    FormatterValidator* validator_ = nullptr;
};

// A number followed by its unit or currency: the unit is drawn after the number in a muted
// colour and is no part of the text, so neither the caret nor a selection can enter it.
class SuffixedLineEdit : public FormattedLineEdit {
public:
    explicit SuffixedLineEdit(FormatterList formatters, QWidget* parent = nullptr);

    const QString& suffix() const { return suffix_; }
    void setSuffix(const QString& suffix);
    // Replaces the number and puts the caret right after it.
    void setNumber(const QString& number);
    // Where the unit is drawn, in the field's coordinates; empty without one.
    QRect suffixRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reserveSuffixRoom();
    QString suffix_;
};

}  // namespace tovix
