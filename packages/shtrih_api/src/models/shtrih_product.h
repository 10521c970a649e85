#pragma once

#include "core/value/value.h"

#include <QString>

namespace tovix::shtrih {

// One product row of the scale. The numbers are wider than the wire fields so that a value
// that does not fit is refused rather than cut into another product's row.
struct ShtrihProduct {
    qint64 plu = 0;
    qint64 code = 0;
    QString name;
    qint64 price = 0;  // whole currency units
    bool operator==(const ShtrihProduct&) const = default;
};
TOVIX_VALUE(ShtrihProduct, plu, code, name, price)

}  // namespace tovix::shtrih
