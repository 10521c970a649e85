#pragma once

#include "core/value/value.h"

#include <QString>

namespace tovix::shtrih {

// One product that failed in a list upload: its position in the list (from 0) and why.
struct ShtrihUploadResult {
    qint64 index = 0;
    qint64 plu = 0;
    QString name;
    qint64 price = 0;
    qint64 scaleCode = 0;
    QString error;
    bool operator==(const ShtrihUploadResult&) const = default;
};
TOVIX_VALUE(ShtrihUploadResult, index, plu, name, price, scaleCode, error)
TOVIX_JSON_RENAME(ShtrihUploadResult, {"index", "Index"}, {"plu", "PLU"}, {"name", "Name"}, {"price", "Price"},
                  {"scaleCode", "ScaleCode"}, {"error", "Err"})

}  // namespace tovix::shtrih
