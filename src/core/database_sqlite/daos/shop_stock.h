#pragma once

// The one way a product's stock in a shop moves: the quantity on hand (active) and the quantity
// held for parked sales (inactive) each by its own amount, and the whole quantity (total), which is
// the two together, by both. A sale, a return, an exchange, a park and its take-over, a deletion and
// its undo, a goods receipt and the holds laid over a server page all move a row through here, so
// that the figures the catalogue's tabs, the grocery tiles and the sale search read stay one sum.

#include "core/database_sqlite/tables/product_stock_price_tables.h"

#include <QString>

#include <optional>

namespace tovix {

namespace sql {
class Session;
}

namespace shop_stock {

struct Move {
    double active = 0;
    double inactive = 0;
    bool operator==(const Move&) const = default;
    bool none() const { return active == 0 && inactive == 0; }
};

// A missing figure moves from 0; an inactive figure that does not move stays as it is, missing
// included.
ProductShopStockTableData moved(const ProductShopStockTableData& row, Move move);

// What a stored row without a stock row for the shop does: stays without one, or gets one that
// holds the move (few-left threshold 0, no trigger).
enum class Missing { skip,
                     create };

// Moves the stored row of the product in the shop (a null shop matching a null), inside the
// caller's transaction; the writers of the product and its stock rows hear of it. Whether a row
// moved or was made.
bool move(sql::Session& s, const QString& productId, const std::optional<QString>& shopId, Move move, Missing missing = Missing::skip);

}  // namespace shop_stock
}  // namespace tovix
