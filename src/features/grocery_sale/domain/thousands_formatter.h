#pragma once

// The grocery number fields' input formatter: the whole part grouped by thousands with a space
// while the cashier types, "." or "," keying the decimal point (written "."), a fraction only
// when decimals are allowed, "-" dropped unless negatives are. The caret stays at its digit
// while the groups change around it: after the same digits as before the edit.

#include "core/utils/input_formatter/text_input_formatter.h"

namespace tovix::grocery {

class ThousandsFormatter : public TextInputFormatter {
public:
    explicit ThousandsFormatter(bool allowDecimals, bool allowNegative = true)
        : allowDecimals_(allowDecimals), allowNegative_(allowNegative) {}

    bool allowsDecimals() const { return allowDecimals_; }
    bool allowsNegative() const { return allowNegative_; }
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const override;

private:
    bool allowDecimals_;
    bool allowNegative_;
};

}  // namespace tovix::grocery
