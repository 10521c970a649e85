#pragma once

// Whether a marking code scanned at a return belongs to the product being returned: the GTIN
// inside the code (read without its group separators) must equal the product's barcode padded
// to 14 digits.

#include <QString>

#include <optional>

namespace tovix::sale::ReturnMarkingCodeValidator {

bool belongsToProduct(const QString& code, const std::optional<QString>& barcode);
// The 14-digit GTIN of a code of 31, 35, 37 or 83 allowed characters that starts with "01" and
// has "21" in places 17 and 18; empty otherwise.
QString gtinFromCode(const QString& code);
// A barcode of digits only, at most 14, padded on the left with zeros; empty otherwise.
QString normalizeProductBarcode(const std::optional<QString>& barcode);

}  // namespace tovix::sale::ReturnMarkingCodeValidator
