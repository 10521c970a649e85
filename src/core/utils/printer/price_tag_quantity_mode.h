#pragma once

#include <QString>

namespace tovix {

// How many price tags a product gets: one typed count for all, or one per unit left in stock.
enum class PriceTagQuantityMode { manual,
                                  leftover };

inline QString priceTagQuantityModeText(PriceTagQuantityMode mode) {
    return mode == PriceTagQuantityMode::manual ? QStringLiteral("manual") : QStringLiteral("leftover");
}

// Any text other than "manual" reads as leftover.
inline PriceTagQuantityMode parsePriceTagQuantityMode(const QString& text) {
    return text == QLatin1String("manual") ? PriceTagQuantityMode::manual : PriceTagQuantityMode::leftover;
}

}  // namespace tovix
