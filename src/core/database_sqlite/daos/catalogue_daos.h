#pragma once

// The catalogue store's DAOs: created once per database on first use and owned by it (they go
// with the database object).

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"

namespace tovix {

struct CatalogueDaos {
    explicit CatalogueDaos(TovixSqliteDatabase& db) : product(db), productSearch(db) {}
    ProductDao product;
    ProductSearchDao productSearch;
};

// Call from the thread that owns the database object.
CatalogueDaos& catalogueDaosOf(TovixSqliteDatabase& db);
inline ProductDao& productDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).product; }
inline ProductSearchDao& productSearchDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).productSearch; }

}  // namespace tovix
