#include "core/utils/printer/receipt_page_format.h"

#include <cmath>

namespace tovix {

ReceiptPageFormat receiptRollFormat(int paperWidthMm) {
    int printableMm = paperWidthMm;
    if (paperWidthMm == 58) {
        printableMm = 48;
    } else if (paperWidthMm == 80 || paperWidthMm <= 0) {
        printableMm = 72;
    }
    ReceiptPageFormat format;
    format.width = std::floor(printableMm * kPointsPerMm);
    format.marginTop = 5 * kPointsPerMm;
    format.marginBottom = 5 * kPointsPerMm;
    return format;
}

}  // namespace tovix
