/*
 * Builds database files as they stood at various schema versions, opens them through the normal
 * path and inspects what the opening made of them. Each test writes its file with RawDb, lets
 * openDb() upgrade it, closes the database and queries the file again with plain SQL. A table of
 * cases pairs an old script with the flags, cursors and rows expected afterwards. Two further
 * tests cover an opening that fails and is repeated, and an index whose column the old table
 * lacked.
 */
#include "database_fixture.h"

#include "core/database_sqlite/schema_catalogue.h"

#include <QFile>

#include <functional>
#include <set>

namespace tovix::test {
namespace {

// Gives the present creation statement of a declared table, for cases where the old file already
// had a table in today's shape. The name has to be one the catalogue knows, because the lookup
// result is dereferenced directly.
std::string createSqlOf(const char* table) { return sql::SchemaCatalogue::main().table(table)->createSql(); }

// Files as earlier builds left them: a few tables of that time, with rows.
const char* const kOldSyncMetadata =
    "CREATE TABLE sync_metadata (resource TEXT NOT NULL PRIMARY KEY, last_successful_watermark_utc TEXT, "
    "in_progress_watermark_utc TEXT, last_error TEXT, last_started_at TEXT, last_finished_at TEXT, last_attempt_at TEXT, "
    "consecutive_failures INTEGER NOT NULL DEFAULT 0, last_skip_reason TEXT, last_pass_id TEXT, last_duration_ms INTEGER);";
// The columns are named, so the insert works before or after last_successful_row_id is added. The
// four rows split in two: the upgrade clears the last attempt of cashBoxes and productSettings and
// leaves that of shops and sqlite.customersDelta.
const char* const kSyncMetadataRows =
    "INSERT INTO sync_metadata (resource, last_attempt_at, last_successful_watermark_utc) VALUES "
    "('cashBoxes', '2024-01-01T00:00:00.000Z', 'w1'), ('productSettings', '2024-01-01T00:00:00.000Z', 'w2'), "
    "('shops', '2024-01-01T00:00:00.000Z', 'w3'), ('sqlite.customersDelta', '2024-01-01T00:00:00.000Z', 'w4');";
// The insert lists no columns and gives four values, so it has to run before any ALTER TABLE that
// a case appends. Its values 1, 30 and 1 must come through every upgrade unchanged.
const char* const kOldGlobalState =
    "CREATE TABLE sync_global_state (id TEXT NOT NULL PRIMARY KEY, initial_sync_completed INTEGER NOT NULL DEFAULT 0, "
    "server_utc_offset_seconds INTEGER, legacy_cursors_migrated INTEGER NOT NULL DEFAULT 0);"
    "INSERT INTO sync_global_state VALUES ('default', 1, 30, 1);";

// One old file and what must be found in it after an upgrade. The strings hold column values
// joined with '|', as RawDb returns them.
struct UpgradeCase {
    // Written to user_version, from which the opening decides which steps apply.
    int from;
    // SQL run after the two tables that the test creates for every case, hydrated_state and
    // app_settings.
    std::string script;
    // initial_sync_completed, server_utc_offset_seconds, legacy_cursors_migrated, legacy_row_adoption_pending,
    // legacy_references_copied, customers_repull_pending
    std::string flags;
    // resource, last_attempt_at, last_successful_row_id, last_successful_watermark_utc; in key order
    std::vector<std::string> metadata;
    // Checks that concern only this case, run last on the closed and upgraded file.
    std::function<void(RawDb&)> more;
};

// The starting versions are chosen so that neighbouring cases differ in which steps apply. In the
// flags "1|30|1|1|0|1" the first three values come from the old row; the rest say that row
// adoption is pending, that references are not copied and that customers must be pulled again.
std::vector<UpgradeCase> upgradeCases() {
    std::vector<UpgradeCase> cases;
    // Version 4: the price-tag templates of that time are rebuilt empty, like the product settings.
    cases.push_back({4,
                     std::string(kOldSyncMetadata) + kSyncMetadataRows + kOldGlobalState +
                         "CREATE TABLE price_tag_templates (id TEXT NOT NULL PRIMARY KEY, old_layout TEXT);"
                         "INSERT INTO price_tag_templates VALUES ('t1', 'x');" +
                         createSqlOf("product_settings") +
                         "INSERT INTO product_settings VALUES ('c1', 1, 12.5, 0, 1);",
                     "1|30|1|1|0|1",
                     {"cashBoxes|NULL|NULL|w1", "productSettings|NULL|NULL|w2", "shops|2024-01-01T00:00:00.000Z|NULL|w3",
                      "sqlite.customersDelta|2024-01-01T00:00:00.000Z|NULL|w4"},
                     [](RawDb& raw) {
                         EXPECT_EQ(raw.one("select count(*) from price_tag_templates"), "0");
                         // The old column is gone as well as the row, so the table was created
                         // afresh and not merely emptied or extended.
                         EXPECT_EQ(raw.one("select count(*) from pragma_table_info('price_tag_templates') where name = 'old_layout'"), "0");
                         // This table already had its present shape and still lost its row: the
                         // version decides on the rebuild, not a comparison of columns.
                         EXPECT_EQ(raw.one("select count(*) from product_settings"), "0");
                     }});
    // Version 5: the price-tag templates stay; product settings are rebuilt; every flag is set.
    cases.push_back({5,
                     std::string(kOldSyncMetadata) + kSyncMetadataRows + kOldGlobalState + createSqlOf("price_tag_templates") +
                         "INSERT INTO price_tag_templates (id, name) VALUES ('t1', 'Shelf');"
                         "CREATE TABLE product_settings (company_id TEXT NOT NULL PRIMARY KEY, old_column TEXT);"
                         "INSERT INTO product_settings VALUES ('c1', 'x');",
                     "1|30|1|1|0|1",
                     {"cashBoxes|NULL|NULL|w1", "productSettings|NULL|NULL|w2", "shops|2024-01-01T00:00:00.000Z|NULL|w3",
                      "sqlite.customersDelta|2024-01-01T00:00:00.000Z|NULL|w4"},
                     [](RawDb& raw) {
                         // The row survives here, in contrast to the case from version 4.
                         EXPECT_EQ(raw.one("select id, name from price_tag_templates"), "t1|Shelf");
                         EXPECT_EQ(raw.one("select count(*) from product_settings"), "0");
                         EXPECT_EQ(raw.one("select count(*) from pragma_table_info('product_settings') where name = 'old_column'"), "0");
                     }});
    // Version 16: product settings keep their rows; goods receipts of that time get numbers and
    // search texts; orders keep theirs.
    cases.push_back(
        {16,
         std::string(kOldSyncMetadata) + kSyncMetadataRows + kOldGlobalState + createSqlOf("product_settings") +
             "INSERT INTO product_settings VALUES ('c1', 1, 12.5, 0, 1);" +
             "CREATE TABLE product_imports (id TEXT NOT NULL PRIMARY KEY, company_id TEXT NOT NULL, shop_id TEXT NOT NULL, name TEXT NOT NULL, "
             "name_lower TEXT NOT NULL, status TEXT NOT NULL, created_by_user_id TEXT NOT NULL, created_by_name TEXT NOT NULL, "
             "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, server_confirmed_at_ms INTEGER, local_revision INTEGER NOT NULL DEFAULT 0);"
             "INSERT INTO product_imports (id, company_id, shop_id, name, name_lower, status, created_by_user_id, created_by_name, created_at, updated_at) "
             "VALUES ('d-late', 'co', 'sh', 'B', 'b', 'draft', 'u', 'U', '2024-02-02T10:00:00.000Z', '2024-02-02T10:00:00.000Z'), "
             "('d-early', 'co', 'sh', 'A', 'a', 'accepted', 'u', 'U', '2024-02-02T09:00:00.000Z', '2024-02-02T09:00:00.000Z');" +
             createSqlOf("product_import_items") +
             "INSERT INTO product_import_items (id, import_id, product_id, measurement_value, product_name, sku, barcode) "
             "VALUES ('l1', 'd-late', 'p1', 2, 'Молоко', 'SKU-1', '4780001');" +
             "CREATE TABLE orders (id TEXT NOT NULL PRIMARY KEY, order_number TEXT, created_offline INTEGER NOT NULL DEFAULT 0, "
             "local_revision INTEGER NOT NULL DEFAULT 0, has_epos_info INTEGER NOT NULL DEFAULT 0);"
             "INSERT INTO orders (id, order_number) VALUES ('o1', 'N-1');",
         "1|30|1|1|0|1",
         {"cashBoxes|NULL|NULL|w1", "productSettings|NULL|NULL|w2", "shops|2024-01-01T00:00:00.000Z|NULL|w3",
          "sqlite.customersDelta|2024-01-01T00:00:00.000Z|NULL|w4"},
         [](RawDb& raw) {
             // The same table and row as in the version 4 case, but from version 16 the row is
             // kept.
             EXPECT_EQ(raw.one("select company_id, product_discount_limit from product_settings"), "c1|12.5");
             // d-late was inserted first and still gets 2. The numbers agree with the creation
             // times, 09:00 before 10:00, and not with the order of insertion.
             EXPECT_EQ(raw.rows("select id, number from product_imports order by number"),
                       (std::vector<std::string>{"d-early|1", "d-late|2"}));
             // Product name, SKU and barcode in lower case, one per line. The Cyrillic name
             // matters: SQLite's built-in lower() folds only ASCII letters by default, so it would
             // leave "Молоко" as it is.
             EXPECT_EQ(raw.one("select search_text_lower from product_import_items"), "молоко\nsku-1\n4780001");
             // The columns added to an old order stay NULL. In particular, order_number_lower is
             // not derived from the existing "N-1".
             EXPECT_EQ(raw.one("select id, order_number, order_number_lower, detail_order_id from orders"), "o1|N-1|NULL|NULL");
         }});
    // Version 19: the row adoption and the reference copy are done and stay so; the row-id
    // cursors are cleared; an older customers table gets its two search columns.
    cases.push_back(
        {19,
         std::string(kOldSyncMetadata) + "ALTER TABLE sync_metadata ADD COLUMN last_successful_row_id TEXT;" + kSyncMetadataRows +
             "UPDATE sync_metadata SET last_successful_row_id = 'row-' || resource;" + kOldGlobalState +
             "ALTER TABLE sync_global_state ADD COLUMN legacy_row_adoption_pending INTEGER NOT NULL DEFAULT 0;"
             "ALTER TABLE sync_global_state ADD COLUMN legacy_references_copied INTEGER NOT NULL DEFAULT 0;"
             "UPDATE sync_global_state SET legacy_references_copied = 1;"
             "CREATE TABLE customers (id TEXT NOT NULL PRIMARY KEY, local_revision INTEGER NOT NULL DEFAULT 0, first_name TEXT, "
             "search_text_lower TEXT NOT NULL DEFAULT '');"
             "INSERT INTO customers (id, first_name) VALUES ('c1', 'Ann');",
         "1|30|1|0|1|1",
         {"cashBoxes|NULL|NULL|w1", "productSettings|NULL|NULL|w2", "shops|2024-01-01T00:00:00.000Z|NULL|w3",
          "sqlite.customersDelta|2024-01-01T00:00:00.000Z|NULL|w4"},
         [](RawDb& raw) {
             // The added columns take their defaults. name_lower is empty even though first_name
             // is "Ann", so the upgrade itself does not compute it.
             EXPECT_EQ(raw.one("select id, first_name, name_lower, created_offline, has_cards from customers"), "c1|Ann||0|0");
         }});
    // Version 21: only the customer re-pull is raised; row-id cursors stay.
    cases.push_back(
        {21,
         std::string(kOldSyncMetadata) + "ALTER TABLE sync_metadata ADD COLUMN last_successful_row_id TEXT;" + kSyncMetadataRows +
             "UPDATE sync_metadata SET last_successful_row_id = 'row-' || resource;" + kOldGlobalState +
             "ALTER TABLE sync_global_state ADD COLUMN legacy_row_adoption_pending INTEGER NOT NULL DEFAULT 0;"
             "ALTER TABLE sync_global_state ADD COLUMN legacy_references_copied INTEGER NOT NULL DEFAULT 0;"
             "UPDATE sync_global_state SET legacy_references_copied = 1;" +
             createSqlOf("customers") + "INSERT INTO customers (id, name_lower) VALUES ('c1', 'ann');",
         "1|30|1|0|1|1",
         {"cashBoxes|NULL|row-cashBoxes|w1", "productSettings|NULL|row-productSettings|w2", "shops|2024-01-01T00:00:00.000Z|row-shops|w3",
          "sqlite.customersDelta|2024-01-01T00:00:00.000Z|row-sqlite.customersDelta|w4"},
         [](RawDb& raw) {
             // The customer table was complete already, and its row keeps the name_lower it had.
             EXPECT_EQ(raw.one("select id, name_lower from customers"), "c1|ann");
             // The script never creates customer_list_columns, so the query succeeds only if the
             // opening added the table; it starts without rows.
             EXPECT_EQ(raw.one("select count(*) from customer_list_columns"), "0");
         }});
    // Version 23, left by a newer build: no version-dependent step applies, only the two
    // last-attempt resets; the stored flags, cursors and rows stay, and the version goes back.
    cases.push_back(
        {23,
         std::string(kOldSyncMetadata) + "ALTER TABLE sync_metadata ADD COLUMN last_successful_row_id TEXT;" + kSyncMetadataRows +
             "UPDATE sync_metadata SET last_successful_row_id = 'row-' || resource;" + kOldGlobalState +
             "ALTER TABLE sync_global_state ADD COLUMN legacy_row_adoption_pending INTEGER NOT NULL DEFAULT 0;"
             "ALTER TABLE sync_global_state ADD COLUMN legacy_references_copied INTEGER NOT NULL DEFAULT 0;"
             "ALTER TABLE sync_global_state ADD COLUMN customers_repull_pending INTEGER NOT NULL DEFAULT 0;"
             "UPDATE sync_global_state SET legacy_references_copied = 1;" +
             createSqlOf("price_tag_templates") + "INSERT INTO price_tag_templates (id, name) VALUES ('t1', 'Shelf');" +
             createSqlOf("product_settings") + "INSERT INTO product_settings VALUES ('c1', 1, 12.5, 0, 1);",
         "1|30|1|0|1|0",
         {"cashBoxes|NULL|row-cashBoxes|w1", "productSettings|NULL|row-productSettings|w2", "shops|2024-01-01T00:00:00.000Z|row-shops|w3",
          "sqlite.customersDelta|2024-01-01T00:00:00.000Z|row-sqlite.customersDelta|w4"},
         [](RawDb& raw) {
             // Both tables are rebuilt for old enough files, and here neither is touched.
             EXPECT_EQ(raw.one("select id, name from price_tag_templates"), "t1|Shelf");
             EXPECT_EQ(raw.one("select company_id, product_discount_limit from product_settings"), "c1|12.5");
         }});
    return cases;
}

// Opens nothing by itself, because a test has to lay down its old file before the first openDb().
class UpgradeTest : public DatabaseTest {};

TEST_F(UpgradeTest, OtherVersionsReachTheWholeSchemaWithTheirFlagsAndCursors) {
    const auto& catalogue = sql::SchemaCatalogue::main();
    for (const auto& c : upgradeCases()) {
        SCOPED_TRACE("from " + std::to_string(c.from));
        // All cases share one path. The -wal and -shm companions go as well, since a log left by
        // the previous case does not belong to the new file.
        for (const QString& f : {dbPath(), dbPath() + "-wal", dbPath() + "-shm"}) QFile::remove(f);
        {
            // The inner scope closes this connection before the database is opened on the same
            // file.
            RawDb raw(dbPath());
            // exec returns the error text, so an empty string means the whole script ran.
            // app_settings lacks locale_code here, which the final checks come back to.
            ASSERT_EQ(raw.exec("CREATE TABLE hydrated_state (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL);"
                               "CREATE TABLE app_settings (id TEXT NOT NULL PRIMARY KEY, read_scale_weight INTEGER NOT NULL DEFAULT 0);"
                               "INSERT INTO app_settings VALUES ('default', 1);" +
                               c.script + "PRAGMA user_version = " + std::to_string(c.from)),
                      "");
        }
        auto db = openDb();
        // A file that already holds tables must not be taken for a new one, even though many
        // declared tables are still missing from it.
        EXPECT_FALSE(db->createdByThisOpen());
        closeDb(db);

        RawDb raw(dbPath());
        // The same number for every case, including the one that started at 23.
        EXPECT_EQ(raw.one("PRAGMA user_version"), "22");
        // Every declared table with every declared column, and every index.
        for (const auto* t : catalogue.allTables()) {
            std::set<std::string> present;
            for (const auto& name : raw.rows("select name from pragma_table_info('" + t->name + "')")) present.insert(name);
            for (const auto& col : t->columns) EXPECT_TRUE(present.count(col.name)) << t->name << "." << col.name;
        }
        for (const auto* i : catalogue.allIndexes()) {
            // Looks an index up by name and does not compare its definition.
            EXPECT_EQ(raw.one(std::string("select count(*) from sqlite_master where type = 'index' and name = '") + i->name + "'"), "1") << i->name;
        }
        EXPECT_EQ(raw.one("select initial_sync_completed, server_utc_offset_seconds, legacy_cursors_migrated, legacy_row_adoption_pending, "
                          "legacy_references_copied, customers_repull_pending from sync_global_state where id = 'default'"),
                  c.flags);
        // The upgrade has to change the existing "default" row and must not add a second one.
        EXPECT_EQ(raw.one("select count(*) from sync_global_state"), "1");
        EXPECT_EQ(raw.rows("select resource, ifnull(last_attempt_at, 'NULL'), ifnull(last_successful_row_id, 'NULL'), "
                           "last_successful_watermark_utc from sync_metadata order by resource"),
                  c.metadata);
        // The stored 1 is kept, and the added locale_code column fills the old row with its
        // default, "ru".
        EXPECT_EQ(raw.one("select read_scale_weight, locale_code from app_settings"), "1|ru");
        c.more(raw);
    }
}

TEST_F(UpgradeTest, AFailedOpeningKeepsTheVersionAndRunsAgainOnTheNextStart) {
    {
        // The file is built at version 18 and is sound except for one queue copy with a NULL kind.
        RawDb raw(dbPath());
        // A goods-receipt copy that cannot go back into the queue (an older twin table let its
        // kind be NULL) fails the before-open transaction, after the numbering ran in it.
        ASSERT_EQ(raw.exec("CREATE TABLE hydrated_state (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL);"
                           "CREATE TABLE app_settings (id TEXT NOT NULL PRIMARY KEY);" +
                           std::string(kOldSyncMetadata) + kOldGlobalState + createSqlOf("product_imports") +
                           "INSERT INTO product_imports (id, company_id, shop_id, name, name_lower, status, created_by_user_id, "
                           "created_by_name, created_at, updated_at) VALUES ('d1', 'co', 'sh', 'A', 'a', 'accepted', 'u', 'U', "
                           "'2024-02-02T09:00:00.000Z', '2024-02-02T09:00:00.000Z');"
                           "CREATE TABLE product_import_outbound_operations (deduplication_key TEXT NOT NULL PRIMARY KEY, kind TEXT);"
                           "INSERT INTO product_import_outbound_operations VALUES ('product-import:accept:d1', NULL);"
                           "PRAGMA user_version = 18"),
                  "");
    }
    // The failure has to reach the caller; a database that could not be brought up to date must
    // not be handed out.
    EXPECT_ANY_THROW(openDb());
    {
        RawDb raw(dbPath());
        // With the version still at 18, the next start knows that the steps from there remain to
        // be done.
        EXPECT_EQ(raw.one("PRAGMA user_version"), "18");
        // What the upgrade and the repair made stays; the back-fills rolled back with the restore.
        EXPECT_EQ(raw.one("select count(*) from sqlite_master where name = 'orders'"), "1");
        // The table was created with two columns, so 27 shows that the missing ones were added
        // before the failure and were not rolled back.
        EXPECT_EQ(raw.one("select count(*) from pragma_table_info('product_import_outbound_operations')"), "27");
        // 0 means not numbered. The numbering had run inside the transaction that failed, so its
        // result is gone.
        EXPECT_EQ(raw.one("select number from product_imports"), "0");
        EXPECT_EQ(raw.one("select count(*) from outbound_operations"), "0");
        // Gives the row the kind it lacked, so that the next opening can succeed. The two flags
        // are set to the opposite of what an upgrade from 18 leaves, which makes a repeated run
        // visible: 1 and 0 have to become 0 and 1.
        ASSERT_EQ(raw.exec("UPDATE product_import_outbound_operations SET kind = 'productImportAccept';"
                           "UPDATE sync_global_state SET legacy_references_copied = 1, customers_repull_pending = 0"),
                  "");
    }
    // The second opening starts from the partly upgraded file, so its steps must cope with tables
    // and columns that already exist.
    auto db = openDb();
    closeDb(db);
    RawDb raw(dbPath());
    EXPECT_EQ(raw.one("PRAGMA user_version"), "22");
    // The only goods receipt now has its number, which the first attempt had lost.
    EXPECT_EQ(raw.one("select number from product_imports"), "1");
    // The copy has moved into the common queue under its old key, with the kind entered above.
    EXPECT_EQ(raw.one("select deduplication_key, kind from outbound_operations"), "product-import:accept:d1|productImportAccept");
    // The version-dependent items ran again from 18.
    EXPECT_EQ(raw.one("select legacy_references_copied, customers_repull_pending from sync_global_state"), "0|1");
}

TEST_F(UpgradeTest, AnOlderTableWithoutAnIndexedColumnGetsColumnAndIndex) {
    {
        RawDb raw(dbPath());
        // orders has neither company_id nor the flag columns, although an index is declared on
        // company_id. The file also has no sync tables, so the opening must manage without them.
        ASSERT_EQ(raw.exec("CREATE TABLE hydrated_state (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL);"
                           "CREATE TABLE app_settings (id TEXT NOT NULL PRIMARY KEY);"
                           "CREATE TABLE orders (id TEXT NOT NULL PRIMARY KEY, order_number TEXT);"
                           "INSERT INTO orders VALUES ('o1', 'A-1');"
                           "PRAGMA user_version = 20"),
                  "");
    }
    auto db = openDb();
    closeDb(db);
    RawDb raw(dbPath());
    // The row is kept; the new company_id is NULL and the two flags are 0.
    EXPECT_EQ(raw.one("select id, order_number, company_id, created_offline, has_epos_info from orders"), "o1|A-1|NULL|0|0");
    // Creating this index fails while company_id is missing, so columns must be added before
    // indexes. The full statement is compared to make sure the index covers the intended column.
    EXPECT_EQ(raw.one("select sql from sqlite_master where name = 'order_company_id'"), "CREATE INDEX order_company_id ON orders (company_id)");
}

}  // namespace
}  // namespace tovix::test
