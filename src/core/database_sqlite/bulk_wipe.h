#pragma once

// A wipe of hundreds of thousands of rows (a sign-out's) with the search indexes and the
// foreign keys' cascades set aside: each row's triggers and cascade probes cost far more than
// its delete, and a table emptied without them is truncated at once.

#include <functional>

namespace tovix::sql {

class Session;

// Runs `deletes` in one transaction with the foreign keys off and the search indexes dropped;
// then every row a cascade would have taken (a row whose parent is gone) is deleted, table by
// table, and the indexes are built again from the rows left. Outside any transaction.
void wipeInBulk(Session& s, const std::function<void(Session&)>& deletes);

}  // namespace tovix::sql
