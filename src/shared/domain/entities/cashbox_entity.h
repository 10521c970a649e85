#pragma once

#include "core/value/value.h"

namespace tovix {

// A cash box (till) of a shop with its receipt template and its fiscal-module marker.
struct CashboxEntity {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<Number> ePos;

    bool operator==(const CashboxEntity&) const = default;
};
TOVIX_VALUE(CashboxEntity, id, companyId, shopId, name, chequeId, ePos)

}  // namespace tovix
