#pragma once

// The fields of the server's product-settings answer that the settings mapper reads. The
// answer's reader fills the defaults for missing keys: false for a flag, 100 for the limit and
// no discounts.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix {

struct ProductSettingDiscountDto {
    std::optional<QString> id;
    std::optional<double> value;
    std::optional<qint64> sequence;
    bool operator==(const ProductSettingDiscountDto&) const = default;
};
TOVIX_VALUE(ProductSettingDiscountDto, id, value, sequence)

struct ProductSettingResponse {
    bool discountLimitEnabled = false;
    double productDiscountLimit = 100;
    bool freePriceLimit = false;
    bool noDiscountBelowCost = false;
    QList<ProductSettingDiscountDto> discounts;
    bool operator==(const ProductSettingResponse&) const = default;
};
TOVIX_VALUE(ProductSettingResponse, discountLimitEnabled, productDiscountLimit, freePriceLimit, noDiscountBelowCost, discounts)

}  // namespace tovix
