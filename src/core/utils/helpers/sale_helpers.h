#pragma once

// Pure helpers shared by the selling screens.

#include "core/utils/extensions/num.h"

#include <QString>

namespace tovix {

// What a label scale printed into an in-store EAN-13 code.
struct ScaleInfo {
    bool isScaleBarcode = false;
    int plu = 0;
    // Kilograms (a double) for weighed goods, a whole count for goods sold by the piece.
    Num quantity = 0;

    bool operator==(const ScaleInfo&) const = default;
};

namespace SaleHelpers {

// Thirteen ASCII digits: "20" (weighed, grams) or "21" (pieces), a five-digit PLU that is not
// 00000, a five-digit weight or count, and a check digit that is not read. Anything else is
// (false, 0, 0).
ScaleInfo getScaleInfosFromScaleBarcode(const QString& code);

}  // namespace SaleHelpers

}  // namespace tovix
