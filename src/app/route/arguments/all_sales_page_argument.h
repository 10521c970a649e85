#pragma once

#include "app/route/arguments/argument.h"
#include "core/value/value.h"

namespace tovix::app {

// "/allSales".
struct AllSalesPageArgument : Argument {
    // The shop whose sales to show.
    QString userShopId;
    // The sales page's tab to open; none is the first.
    std::optional<int> tab;
    std::optional<QString> search;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    bool operator==(const AllSalesPageArgument&) const = default;
};
TOVIX_VALUE(AllSalesPageArgument, userShopId, tab, search, startDate, endDate)

}  // namespace tovix::app
