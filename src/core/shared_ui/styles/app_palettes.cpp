/*
 * Holds two fixed colour tables, each built on first use and then shared by reference, and picks
 * entries by a number that wraps round the table.
 */
#include "core/shared_ui/styles/app_palettes.h"

namespace tovix {

namespace {
// The second modulo brings negative numbers into range: with four entries, -1 gives -1, then 3,
// and 4 gives 0. The list must not be empty, as its size is the divisor.
template <class T>
const T& pick(const QList<T>& list, int n) {
    const int size = int(list.size());
    return list[((n % size) + size) % size];
}
}  // namespace

namespace AppColors {
const QList<QColor>& sellerColors() {
    static const QList<QColor> colors{QColor(0x1F78FF), QColor(0x4ADE80), QColor(0xEB5757), QColor(0xF2C94C)};
    return colors;
}
QColor sellerColor(int n) { return pick(sellerColors(), n); }
}  // namespace AppColors

namespace AppGradients {
const QList<GradientStops>& promoCodeGradients() {
    static const QList<GradientStops> gradients{
        {QColor(0xD011D4), QColor(0x9B51E0)},
        {QColor(0x95BEE7), QColor(0x877ADA)},
        {QColor(0x8FE4FF), QColor(0x5C9BDA)},
        {QColor(0x818CF8), QColor(0x6D28D9)},
        {QColor(0x60A5FA), QColor(0x6366F1)},
        {QColor(0xEC4899), QColor(0xF43F5E)},
        {QColor(0x5EEAD4), QColor(0x2DD4BF)},
        {QColor(0x86EFAC), QColor(0x4ADE80)},
        {QColor(0xFF6B00), QColor(0xFF7575)},
    };
    return gradients;
}
QLinearGradient promoCodeGradient(int i) {
    const GradientStops& stops = pick(promoCodeGradients(), i);
    // In ObjectMode these coordinates are fractions of the painted shape's box, so 0 to 1 spans
    // any chip height.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setSpread(QGradient::PadSpread);
    gradient.setColorAt(0, stops.top);
    gradient.setColorAt(1, stops.bottom);
    return gradient;
}
}  // namespace AppGradients

}  // namespace tovix
