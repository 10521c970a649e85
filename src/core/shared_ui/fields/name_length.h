#pragma once

namespace tovix {

// The most characters a name field takes (a product's, a customer's): a longer name would only
// be cut by every list, receipt and label that shows it.
inline constexpr int kNameMaxLength = 255;

}  // namespace tovix
