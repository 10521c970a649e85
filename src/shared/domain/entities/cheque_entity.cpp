#include "shared/domain/entities/cheque_entity.h"

#include <algorithm>

namespace tovix {

double imageWidth(const ChequeLogoImageEntity& logo) { return logo.width.value_or(0); }
double imageHeight(const ChequeLogoImageEntity& logo) { return logo.height.value_or(0); }
double imageX(const ChequeLogoImageEntity& logo) { return logo.xAxis.value_or(0); }
double imageY(const ChequeLogoImageEntity& logo) { return logo.yAxis.value_or(0); }
double imageRotation(const ChequeLogoImageEntity& logo) { return logo.rotation.value_or(0); }

bool hasPlacement(const ChequeLogoImageEntity& logo) {
    return imageWidth(logo) > 0 && imageHeight(logo) > 0;
}

double boxHeight(const ChequeLogoImageEntity& logo) {
    double height = logo.containerHeight.value_or(0);
    if (std::isnan(height) || !(height > 0)) height = 144;
    return std::clamp(height, 72.0, 288.0);
}

}  // namespace tovix
