#pragma once

#include "core/value/value.h"

namespace tovix {

// One choice of a selection list, drop-down or filter.
struct Option {
    std::optional<QString> key;
    std::optional<QString> name;
    std::optional<QString> subtitle;

    bool operator==(const Option&) const = default;
};

TOVIX_VALUE(Option, key, name, subtitle)
TOVIX_TEXT_STYLE(Option, Braces)

// The brace text form, "Option{key: a, name: A, subtitle: null}".
inline QString optionText(const Option& o) { return toText(o); }

}  // namespace tovix
