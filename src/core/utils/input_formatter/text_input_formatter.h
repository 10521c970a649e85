#pragma once

// What a text field holds while it is edited, and the formatters that fields run after every
// edit: each gets the value before and after the edit and returns the value the field keeps.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tovix {

struct TextEditingValue {
    QString text;
    int selectionBase = 0;
    int selectionExtent = 0;

    static TextEditingValue withCaret(QString text, int caret) {
        const int at = std::clamp(caret, 0, int(text.size()));
        return TextEditingValue{std::move(text), at, at};
    }
    int caret() const { return selectionExtent; }
    bool operator==(const TextEditingValue&) const = default;
};

class TextInputFormatter {
public:
    virtual ~TextInputFormatter() = default;
    virtual TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const = 0;
};

// Drops every character but the ASCII digits; the caret keeps its place among what is left.
class DigitsOnlyTextInputFormatter : public TextInputFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const override;
};

// Money amount fields: integer digits grouped by three with spaces while typing, one leading
// minus only when negatives are allowed, at most one decimal point and only digits after it.
// With a maximum, an amount larger than it (in absolute size) is refused unless the edit makes
// the amount smaller, so an amount already over it can still be deleted digit by digit.
class SumTextInputFormatter : public TextInputFormatter {
public:
    explicit SumTextInputFormatter(bool allowNegative = false, std::optional<double> maximum = std::nullopt)
        : allowNegative_(allowNegative), maximum_(maximum) {}
    bool allowNegative() const { return allowNegative_; }
    const std::optional<double>& maximum() const { return maximum_; }
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const override;

private:
    bool allowNegative_;
    std::optional<double> maximum_;
};

// Whole-number fields (after a digits-only filter): leading zeros go.
class PositiveIntTextInputFormatter : public TextInputFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const override;
};

// Groups digits from the right by three with a space: "1234567" -> "1 234 567".
QString formatWithSpaces(const QString& digits);

}  // namespace tovix
