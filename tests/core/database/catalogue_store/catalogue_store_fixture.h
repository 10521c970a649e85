#pragma once

// The product store's database fixture with plain SQL helpers and a stream recorder, for the
// catalogue's other stores.

#include "../company_store/company_store_fixture.h"
#include "../product_store/product_store_fixture.h"

#include "support/log_capture.h"

#include <string>
#include <vector>

namespace tovix::test {

class CatalogueStoreTest : public ProductStoreTest {
protected:
    CatalogueDaos& daos() { return catalogueDaosOf(*db); }

    // Plain SQL on the database thread: arranging rows and failing writes on purpose. Writes
    // made this way send no change notice.
    void exec(const std::string& text) {
        onDb(*db, [text](sql::Session& s) { s.exec(text); });
    }
    // Every row of a query, columns joined by '|', NULL spelled out.
    std::vector<std::string> sqlRows(const std::string& query) {
        return onDb(*db, [query](sql::Session& s) {
            std::vector<std::string> out;
            auto stmt = s.prepare(query);
            while (stmt->step()) {
                std::string row;
                for (int i = 0; i < stmt->columnCount(); ++i) {
                    if (i) row += "|";
                    row += stmt->isNull(i) ? "NULL" : stmt->text(i).toStdString();
                }
                out.push_back(row);
            }
            return out;
        });
    }
    std::string count(const std::string& table) { return sqlRows("SELECT count(*) FROM " + table).front(); }
};

}  // namespace tovix::test
