#pragma once

// Palettes whose entries are picked by number.

#include <QColor>
#include <QLinearGradient>
#include <QList>

namespace tovix {

namespace AppColors {
// A seller's avatar colour, in this order.
const QList<QColor>& sellerColors();
// Entry n modulo the palette size (n is the number the sale keeps for the seller, 0 for none).
QColor sellerColor(int n);
}  // namespace AppColors

namespace AppGradients {
struct GradientStops {
    QColor top;
    QColor bottom;
};
const QList<GradientStops>& promoCodeGradients();
// The vertical gradient of the promo code chip at position i, over the chip's own box,
// clamped at both ends.
QLinearGradient promoCodeGradient(int i);
}  // namespace AppGradients

}  // namespace tovix
