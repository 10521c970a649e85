#include "database_fixture.h"

#include "core/database_sqlite/schema_catalogue.h"

#include <QFile>

#include <functional>
#include <map>
#include <set>

namespace tovix::test {
namespace {

// Rows in tables of every family; after any repair they are all still there.
const char* const kRows = R"(
    INSERT INTO company (id, name) VALUES ('c1', 'Shop Co');
    INSERT INTO shops (id, company_id) VALUES ('s1', 'c1');
    INSERT INTO products (id, name) VALUES ('p1', 'Milk');
    INSERT INTO product_barcodes VALUES ('p1', 'AB1', 'ab1');
    INSERT INTO orders (id, order_number) VALUES ('o1', 'N-1');
    INSERT INTO order_items (order_id, item_id, name) VALUES ('o1', 'i1', 'Milk');
    INSERT INTO order_item_products (order_id, item_id, product_id) VALUES ('o1', 'i1', 'p1');
    INSERT INTO order_payments (order_id, payment_id, paid_amount) VALUES ('o1', 'pay1', 10.5);
    INSERT INTO customers (id, first_name) VALUES ('cu1', 'Ann');
    INSERT INTO customer_phone_numbers VALUES ('cu1', '+998901112233');
    INSERT INTO client_debts (id, company_id, amount) VALUES ('d1', 'c1', 5);
    INSERT INTO outbound_operations (deduplication_key, kind, entity_id, status) VALUES ('order:create:o1', 'orderCreate', 'o1', 'pending');
    INSERT INTO outbound_operation_dependencies VALUES ('order:create:o1', 'entity:customer:cu1', 'entity', 'customer', 'cu1', NULL);
    INSERT INTO sync_metadata (resource, last_error) VALUES ('shops', 'none');
    INSERT INTO local_storage VALUES ('deviceId', 'dev-1');
)";

class SelfRepairTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        auto db = openDb();
        closeDb(db);
        RawDb raw(dbPath());
        ASSERT_EQ(raw.exec(kRows), "");
        ASSERT_EQ(raw.exec("PRAGMA wal_checkpoint(TRUNCATE)"), "");
        for (const auto* t : catalogue().allTables()) counts_[t->name] = raw.one("select count(*) from \"" + t->name + "\"");
        base_ = tempPath("base.sqlite");
        ASSERT_TRUE(QFile::copy(dbPath(), base_));
    }

    static const sql::SchemaCatalogue& catalogue() { return sql::SchemaCatalogue::main(); }

    // A copy of the complete file, changed by `damage`, opened once; then `check` looks at it.
    void repairCase(const std::string& label, const std::function<void(RawDb&)>& damage, const std::function<void(RawDb&)>& check) {
        SCOPED_TRACE(label);
        for (const QString& f : {dbPath(), dbPath() + "-wal", dbPath() + "-shm"}) QFile::remove(f);
        ASSERT_TRUE(QFile::copy(base_, dbPath()));
        {
            RawDb raw(dbPath());
            ASSERT_EQ(raw.exec("PRAGMA legacy_alter_table = ON; BEGIN"), "");
            damage(raw);
            ASSERT_EQ(raw.exec("COMMIT"), "");
        }
        auto db = openDb();
        ASSERT_TRUE(db);
        EXPECT_FALSE(db->createdByThisOpen());
        closeDb(db);
        RawDb raw(dbPath());
        check(raw);
    }

    void expectRowsSurvive(RawDb& raw, const std::set<std::string>& except = {}) {
        for (const auto& [table, count] : counts_) {
            if (!except.count(table)) {
                EXPECT_EQ(raw.one("select count(*) from \"" + table + "\""), count) << table;
            }
        }
    }

    // Drops `column` by rebuilding the table without it and without the constraints that name
    // it, the rows kept: the table as a build that did not have the column wrote it. References
    // of other tables keep pointing at the name. The rows wait in a temporary table meanwhile: a
    // rename would have SQLite read every statement of the schema again, for every table.
    static std::string dropColumnSql(const sql::TableInfo& table, const std::string& column) {
        sql::TableInfo without = table;
        without.constraints.clear();
        std::erase_if(without.columns, [&](const sql::ColumnInfo& c) { return c.name == column; });
        std::string kept;
        for (const auto& c : without.columns) kept += (kept.empty() ? "" : ", ") + sql::quoteIdent(c.name);
        const std::string name = sql::quoteIdent(table.name);
        return "CREATE TEMP TABLE \"repair_old\" AS SELECT * FROM " + name + "; DROP TABLE " + name + "; " + without.createSql() + " INSERT INTO " +
               name + " (" + kept + ") SELECT " + kept + " FROM temp.\"repair_old\"; DROP TABLE temp.\"repair_old\";";
    }

    std::map<std::string, std::string> counts_;
    QString base_;
};

TEST_F(SelfRepairTest, AnyDroppedTableIsCreatedAgainAndTheOtherTablesKeepTheirRows) {
    for (const auto* t : catalogue().allTables()) {
        repairCase(
            "table " + t->name, [&](RawDb& raw) { ASSERT_EQ(raw.exec("DROP TABLE \"" + t->name + "\""), ""); },
            [&](RawDb& raw) {
                std::string stored = t->createSql();
                stored.replace(0, std::string("CREATE TABLE IF NOT EXISTS ").size(), "CREATE TABLE ");
                stored.pop_back();  // the ';'
                EXPECT_EQ(raw.one("select sql from sqlite_master where type = 'table' and name = '" + t->name + "'"), stored);
                // Its indexes went with it and are back too.
                for (const auto* i : catalogue().allIndexes()) {
                    if (t->name == i->table) {
                        EXPECT_EQ(raw.one(std::string("select sql from sqlite_master where name = '") + i->name + "'"), i->createSql());
                    }
                }
                expectRowsSurvive(raw, {t->name});
            });
    }
}

TEST_F(SelfRepairTest, AnyDroppedIndexIsCreatedAgainWithItsDeclaredStatement) {
    for (const auto* i : catalogue().allIndexes()) {
        repairCase(
            std::string("index ") + i->name, [&](RawDb& raw) { ASSERT_EQ(raw.exec(std::string("DROP INDEX ") + i->name), ""); },
            [&](RawDb& raw) {
                EXPECT_EQ(raw.one(std::string("select sql from sqlite_master where type = 'index' and name = '") + i->name + "'"), i->createSql());
                expectRowsSurvive(raw);
            });
    }
}

// Round k takes the k-th column out of every table at once; over all rounds every column that a
// repair can add (nullable, or with a default) has been missing once.
TEST_F(SelfRepairTest, AnyDroppedColumnIsAddedAgainWithItsDefinition) {
    std::size_t widest = 0;
    for (const auto* t : catalogue().allTables()) widest = std::max(widest, t->columns.size());
    for (std::size_t k = 0; k < widest; ++k) {
        std::vector<std::pair<const sql::TableInfo*, const sql::ColumnInfo*>> dropped;
        for (const auto* t : catalogue().allTables()) {
            if (k < t->columns.size() && !t->columns[k].requiredOnInsert()) dropped.push_back({t, &t->columns[k]});
        }
        repairCase(
            "column round " + std::to_string(k),
            [&](RawDb& raw) {
                for (const auto& [t, c] : dropped) ASSERT_EQ(raw.exec(dropColumnSql(*t, c->name)), "") << t->name << "." << c->name;
            },
            [&](RawDb& raw) {
                for (const auto& [t, c] : dropped) {
                    const std::string info = "select type, \"notnull\", ifnull(dflt_value, '') from pragma_table_info('" + t->name +
                                             "') where name = '" + c->name + "'";
                    EXPECT_EQ(raw.one(info), std::string(sql::sqlTypeName(c->type)) + "|" + (c->notNull ? "1" : "0") + "|" + c->defaultSql)
                        << t->name << "." << c->name;
                }
                expectRowsSurvive(raw);
                // The rows that lost the column got its default.
                if (k == 2) {
                    EXPECT_EQ(raw.one("select local_revision from customers"), "0");
                }
            });
    }
}

TEST_F(SelfRepairTest, AColumnThatCannotBeAddedIsLoggedAndTheOpenGoesOn) {
    // NOT NULL without a default: SQLite cannot add it to the table, so it stays missing.
    const auto* table = catalogue().table("customer_list_columns");
    repairCase(
        "customer_list_columns.is_visible",
        [&](RawDb& raw) {
            ASSERT_EQ(raw.exec("INSERT INTO customer_list_columns VALUES ('c1', 'phone', 1)"), "");
            ASSERT_EQ(raw.exec(dropColumnSql(*table, "is_visible")), "");
            ASSERT_EQ(raw.exec("DROP INDEX customer_group_group_id"), "");
        },
        [&](RawDb& raw) {
            EXPECT_EQ(raw.one("select count(*) from pragma_table_info('customer_list_columns') where name = 'is_visible'"), "0");
            EXPECT_EQ(raw.one("select company_id, column_name from customer_list_columns"), "c1|phone");
            // The entities after it were still repaired.
            EXPECT_EQ(raw.one("select count(*) from sqlite_master where name = 'customer_group_group_id'"), "1");
            expectRowsSurvive(raw, {"customer_list_columns"});
        });
}

}  // namespace
}  // namespace tovix::test
