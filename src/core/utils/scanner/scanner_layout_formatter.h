#pragma once

// A barcode scanner types key codes, so with a Russian keyboard layout an order number such as
// TX-100 arrives as Cyrillic letters. Fields that expect the company's order prefix map such
// input back to the Latin text of the same keys.

#include "core/utils/input_formatter/text_input_formatter.h"

#include <optional>

namespace tovix {

// The Latin text the same keys give on an English layout; none when no character changed.
std::optional<QString> latinFromCyrillicLayout(const QString& text);

class ScannerLayoutFormatter : public TextInputFormatter {
public:
    explicit ScannerLayoutFormatter(std::optional<QString> expectedPrefix) : expectedPrefix_(std::move(expectedPrefix)) {}
    const std::optional<QString>& expectedPrefix() const { return expectedPrefix_; }
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const override;

private:
    std::optional<QString> expectedPrefix_;
};

}  // namespace tovix
