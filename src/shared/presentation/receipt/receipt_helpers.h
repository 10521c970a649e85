#pragma once

// Small pieces the receipt and report layouts share.

#include <optional>

namespace tovix {

// An amount the server may leave out counts as zero on paper.
inline double orZero(const std::optional<double>& d) { return d.value_or(0.0); }

}  // namespace tovix
