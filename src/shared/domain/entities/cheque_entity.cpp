/*
 * Supplies plain numbers for placing a receipt logo, with orZero turning absent values into 0 for
 * the other functions.
 */
#include "shared/domain/entities/cheque_entity.h"

#include <algorithm>

namespace tovix {

namespace {

double orZero(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }

}  // namespace

double imageWidth(const ChequeLogoImageEntity& logo) { return orZero(logo.width); }
double imageHeight(const ChequeLogoImageEntity& logo) { return orZero(logo.height); }
double imageX(const ChequeLogoImageEntity& logo) { return orZero(logo.xAxis); }
double imageY(const ChequeLogoImageEntity& logo) { return orZero(logo.yAxis); }
double imageRotation(const ChequeLogoImageEntity& logo) { return orZero(logo.rotation); }

bool hasPlacement(const ChequeLogoImageEntity& logo) {
    return imageWidth(logo) > 0 && imageHeight(logo) > 0;
}

double boxHeight(const ChequeLogoImageEntity& logo) {
    double height = orZero(logo.containerHeight);
    // Comparisons with NaN are false, so NaN also gets the default. A height of 0 gives 144, 40
    // gives 72 and 500 gives 288.
    if (std::isnan(height) || !(height > 0)) height = 144;
    return std::clamp(height, 72.0, 288.0);
}

}  // namespace tovix
