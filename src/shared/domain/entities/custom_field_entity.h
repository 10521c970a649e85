#pragma once

#include "core/value/value.h"

namespace tovix {

// The value of one of the company's custom product fields on a sale or order line.
struct CustomFieldEntity {
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldValue;

    bool operator==(const CustomFieldEntity&) const = default;
};

TOVIX_VALUE(CustomFieldEntity, customFieldName, customFieldSystemName, customFieldId, customFieldValue)

}  // namespace tovix
