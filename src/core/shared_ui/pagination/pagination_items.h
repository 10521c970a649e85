#pragma once

// Which items the page navigator shows: at most seven, pages and ellipses.

#include <QList>

namespace tovix {

struct PaginationItem {
    enum class Kind { page,
                      ellipsis };
    Kind kind = Kind::page;
    int page = 0;           // 0 for an ellipsis
    bool selected = false;  // the current page

    bool operator==(const PaginationItem&) const = default;
};

QList<PaginationItem> buildPaginationItems(int currentPage, int totalPages);

// Pages needed for `total` rows of `pageSize` (rounded up; 0 for no rows or no size).
int pageCountFor(int total, int pageSize);

// The page-size choices, in order.
const QList<int>& paginationLimits();

}  // namespace tovix
