#include "core/database_sqlite/daos/catalogue_daos.h"

#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

namespace {
// Held as a child of the database object, so the DAOs live exactly as long as it.
class CatalogueDaosHolder : public QObject {
public:
    explicit CatalogueDaosHolder(TovixSqliteDatabase& db) : QObject(&db), daos(db) {}
    CatalogueDaos daos;
};
}  // namespace

CatalogueDaos& catalogueDaosOf(TovixSqliteDatabase& db) {
    for (QObject* child : db.children()) {
        if (auto* holder = dynamic_cast<CatalogueDaosHolder*>(child)) return holder->daos;
    }
    return (new CatalogueDaosHolder(db))->daos;
}

}  // namespace tovix
