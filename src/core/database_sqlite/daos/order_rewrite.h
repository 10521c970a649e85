#pragma once

// One stored order written over its own stored rows: the rows that stay as they are are left
// alone, the others deleted, updated in place or inserted. A scan then writes its line and the
// totals instead of every row of the order. The rows read back afterwards are those a whole
// rewrite leaves, in the same order, and the order row moves to the end of its table as a
// replacing insert moves it.

namespace tovix {

class OrderRows;

namespace sql {
class Session;
}

// Writes `rows`, the rows of one order, over that order's stored rows, inside the caller's
// transaction. False, with nothing written, when the order is not stored or `rows` give one
// key twice: the caller then writes the order whole.
bool rewriteStoredOrder(sql::Session& tx, const OrderRows& rows);

}  // namespace tovix
