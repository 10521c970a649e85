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

QString optionText(const Option& o);

TOVIX_VALUE(Option, key, name, subtitle)
TOVIX_TEXT_FORM(Option, optionText)

}  // namespace tovix
