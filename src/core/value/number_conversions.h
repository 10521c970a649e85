#pragma once

// A server number read as the local rows keep it: as a real, or as a whole number truncated
// toward zero; nothing for an absent value or one no 64-bit integer holds.

#include "core/value/value.h"

#include <cmath>
#include <optional>

namespace tovix::num {

inline std::optional<double> real(const std::optional<Number>& n) {
    if (!n) return std::nullopt;
    return n->toDouble();
}

inline std::optional<qint64> whole(const std::optional<Number>& n) {
    if (!n) return std::nullopt;
    if (n->isInteger()) return n->intValue();
    const double d = std::trunc(n->toDouble());
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;  // no integer holds it
    return static_cast<qint64>(d);
}

}  // namespace tovix::num
