/*
 * Works out the navigator's items from the current page and page count, with the page arithmetic
 * and size choices beside it.
 */
#include "core/shared_ui/pagination/pagination_items.h"

namespace tovix {

QList<PaginationItem> buildPaginationItems(int c, int n) {
    QList<PaginationItem> items;
    auto page = [&](int p) { items.append(PaginationItem{PaginationItem::Kind::page, p, p == c}); };
    auto ellipsis = [&] { items.append(PaginationItem{PaginationItem::Kind::ellipsis, 0, false}); };
    if (n <= 7) {
        for (int p = 1; p <= n; ++p) page(p);
    } else if (c <= 4) {
        for (int p = 1; p <= 5; ++p) page(p);
        ellipsis();
        page(n);
    } else if (c > n - 4) {
        page(1);
        ellipsis();
        for (int p = n - 4; p <= n; ++p) page(p);
    } else {
        // Page 10 of 20 gives 1, ellipsis, 9, 10, 11, ellipsis, 20: seven items, as in both
        // branches above.
        page(1);
        ellipsis();
        page(c - 1);
        page(c);
        page(c + 1);
        ellipsis();
        page(n);
    }
    return items;
}

int pageCountFor(int total, int pageSize) {
    if (total <= 0 || pageSize <= 0) return 0;
    // Integer rounding up: 21 rows by 10 give 30 / 10 = 3 pages, 20 rows give 29 / 10 = 2.
    return (total + pageSize - 1) / pageSize;
}

const QList<int>& paginationLimits() {
    static const QList<int> limits{5, 10, 20, 30, 40, 50};
    return limits;
}

}  // namespace tovix
