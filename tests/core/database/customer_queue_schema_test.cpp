/*
 * Pins the SQLite schema for customers, debts, loyalty levels, product imports, sync state and the
 * outbound queue, by exact text and by behaviour. The fixture lets the application database create
 * its file and close it, and each test then opens that file through RawDb, so statements run as
 * plain SQL without the table classes. From there the tests compare the declarations, check column
 * defaults, follow cascading deletes and try rows that keys, parents and checks must refuse or
 * accept. Foreign key enforcement belongs to a connection in SQLite, so the tests that depend on
 * it switch it on themselves.
 */
#include "database_fixture.h"

namespace tovix::test {
namespace {

// Expected CREATE TABLE text per table. SQLite keeps the statement in sqlite_master much as it was
// written, so column order, quoting, spacing and the order of constraints all count: a
// harmless-looking reformatting of a declaration fails the comparison just as a changed type does.
// Several keys contain a nullable column, for example (customer_id, card_id) in customer_cards,
// which SQLite permits in ordinary rowid tables. A deliberate schema change has to be repeated
// here character for character.
const StoredSql kQueueTableSql[] = {
    {"customer_cards",
     R"(CREATE TABLE "customer_cards" ("customer_id" TEXT NOT NULL REFERENCES customers (id) ON DELETE CASCADE, "card_id" TEXT NULL, "name" TEXT NULL, "code" TEXT NULL, "is_active" INTEGER NULL CHECK ("is_active" IN (0, 1)), PRIMARY KEY ("customer_id", "card_id")))"},
    {"customer_list_columns",
     R"(CREATE TABLE "customer_list_columns" ("company_id" TEXT NOT NULL, "column_name" TEXT NOT NULL, "is_visible" INTEGER NOT NULL CHECK ("is_visible" IN (0, 1)), PRIMARY KEY ("company_id", "column_name")))"},
    {"client_debt_transaction_payments",
     R"(CREATE TABLE "client_debt_transaction_payments" ("debt_id" TEXT NOT NULL REFERENCES client_debts (id) ON DELETE CASCADE, "transaction_id" TEXT NULL, "payment_id" TEXT NULL, "amount" REAL NULL, "company_payment_type_id" TEXT NULL, "company_payment_type_name" TEXT NULL, "payment_type_id" TEXT NULL, PRIMARY KEY ("debt_id", "transaction_id", "payment_id")))"},
    {"loyalty_program_levels",
     R"(CREATE TABLE "loyalty_program_levels" ("program_id" TEXT NOT NULL REFERENCES loyalty_programs (id) ON DELETE CASCADE, "level_id" TEXT NULL, "name" TEXT NULL, "purchase_price" REAL NULL, "discount" REAL NULL, "sequence_number" INTEGER NULL, PRIMARY KEY ("program_id", "level_id")))"},
    {"outbound_operations",
     R"(CREATE TABLE "outbound_operations" ("deduplication_key" TEXT NOT NULL, "operation_id" TEXT NOT NULL DEFAULT '', "company_id" TEXT NOT NULL DEFAULT '', "shop_id" TEXT NULL, "user_id" TEXT NULL, "device_id" TEXT NULL, "kind" TEXT NOT NULL, "entity_id" TEXT NOT NULL DEFAULT '', "history_root_id" TEXT NULL, "sequence" INTEGER NOT NULL DEFAULT 0, "source_revision" INTEGER NOT NULL DEFAULT 0, "status" TEXT NULL, "attempt_count" INTEGER NOT NULL DEFAULT 0, "backoff_attempt" INTEGER NOT NULL DEFAULT 0, "next_attempt_at_ms" INTEGER NULL, "lease_owner" TEXT NULL, "lease_until_ms" INTEGER NULL, "correlation_id" TEXT NULL, "last_error_code" TEXT NULL, "last_error_message" TEXT NULL, "last_error_data" TEXT NULL, "last_failure_class" TEXT NULL, "created_at_ms" INTEGER NOT NULL DEFAULT 0, "updated_at_ms" INTEGER NOT NULL DEFAULT 0, "completed_at_ms" INTEGER NULL, "online_failure_since_ms" INTEGER NULL, "skip_ofd" INTEGER NULL CHECK ("skip_ofd" IN (0, 1)), PRIMARY KEY ("deduplication_key")))"},
    {"outbound_operation_dependencies",
     R"(CREATE TABLE "outbound_operation_dependencies" ("operation_key" TEXT NOT NULL REFERENCES outbound_operations (deduplication_key) ON DELETE CASCADE, "dependency_key" TEXT NOT NULL, "type" TEXT NOT NULL, "entity_type" TEXT NULL, "entity_id" TEXT NULL, "operation_id" TEXT NULL, PRIMARY KEY ("operation_key", "dependency_key")))"},
    {"product_import_outbound_dependencies",
     R"(CREATE TABLE "product_import_outbound_dependencies" ("operation_key" TEXT NOT NULL REFERENCES product_import_outbound_operations (deduplication_key) ON DELETE CASCADE, "dependency_key" TEXT NOT NULL, "type" TEXT NOT NULL, "entity_type" TEXT NULL, "entity_id" TEXT NULL, "operation_id" TEXT NULL, PRIMARY KEY ("operation_key", "dependency_key")))"},
    {"sync_metadata",
     R"(CREATE TABLE "sync_metadata" ("resource" TEXT NOT NULL, "last_successful_watermark_utc" TEXT NULL, "in_progress_watermark_utc" TEXT NULL, "last_error" TEXT NULL, "last_started_at" TEXT NULL, "last_finished_at" TEXT NULL, "last_attempt_at" TEXT NULL, "consecutive_failures" INTEGER NOT NULL DEFAULT 0, "last_skip_reason" TEXT NULL, "last_pass_id" TEXT NULL, "last_duration_ms" INTEGER NULL, "last_successful_row_id" TEXT NULL, "last_skipped_records" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("resource")))"},
    {"sync_global_state",
     R"(CREATE TABLE "sync_global_state" ("id" TEXT NOT NULL, "initial_sync_completed" INTEGER NOT NULL DEFAULT 0 CHECK ("initial_sync_completed" IN (0, 1)), "server_utc_offset_seconds" INTEGER NULL, "legacy_cursors_migrated" INTEGER NOT NULL DEFAULT 0 CHECK ("legacy_cursors_migrated" IN (0, 1)), "legacy_row_adoption_pending" INTEGER NOT NULL DEFAULT 0 CHECK ("legacy_row_adoption_pending" IN (0, 1)), "legacy_references_copied" INTEGER NOT NULL DEFAULT 0 CHECK ("legacy_references_copied" IN (0, 1)), "customers_repull_pending" INTEGER NOT NULL DEFAULT 0 CHECK ("customers_repull_pending" IN (0, 1)), PRIMARY KEY ("id")))"},
    {"product_imports",
     R"(CREATE TABLE "product_imports" ("id" TEXT NOT NULL, "company_id" TEXT NOT NULL, "shop_id" TEXT NOT NULL, "number" INTEGER NOT NULL DEFAULT 0, "name" TEXT NOT NULL, "name_lower" TEXT NOT NULL, "status" TEXT NOT NULL, "created_by_user_id" TEXT NOT NULL, "created_by_name" TEXT NOT NULL, "created_at" TEXT NOT NULL, "updated_at" TEXT NOT NULL, "server_confirmed_at_ms" INTEGER NULL, "local_revision" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("id")))"},
    {"product_import_items",
     R"(CREATE TABLE "product_import_items" ("id" TEXT NOT NULL, "import_id" TEXT NOT NULL REFERENCES product_imports (id) ON DELETE CASCADE, "product_id" TEXT NOT NULL, "measurement_value" REAL NOT NULL, "supply_price" REAL NULL, "retail_price" REAL NULL, "supplier_id" TEXT NULL, "product_name" TEXT NOT NULL, "search_text_lower" TEXT NOT NULL DEFAULT '', "sku" TEXT NOT NULL, "barcode" TEXT NOT NULL, "measurement_unit_id" TEXT NULL, "measurement_unit_name" TEXT NULL, PRIMARY KEY ("id")))"},
    {"product_import_hidden_columns",
     R"(CREATE TABLE "product_import_hidden_columns" ("company_id" TEXT NOT NULL, "shop_id" TEXT NOT NULL, "column_name" TEXT NOT NULL, PRIMARY KEY ("company_id", "shop_id", "column_name")))"},
};

// Leaves a closed database file with the full schema at dbPath() before each test.
class CustomerQueueSchemaTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Opening is what creates the tables. The handle is closed again at once, so the RawDb of
        // the test does not share the file with a live application connection.
        auto db = openDb();
        closeDb(db);
    }
};

// Compares the stored declarations first, then the twins column by column with the queue tables.
// The final count filters on "sql is not null" because the indexes SQLite builds by itself for a
// PRIMARY KEY have no SQL text; without that filter these automatic indexes would be counted and
// the result could not be 0.
TEST_F(CustomerQueueSchemaTest, FreshFileHoldsTheTablesAsDeclared) {
    RawDb raw(dbPath());
    for (const auto& t : kQueueTableSql) {
        // The table name follows as message so that a failure in this loop tells which declaration
        // differs.
        EXPECT_EQ(raw.one(std::string("select sql from sqlite_master where type = 'table' and name = '") + t.name + "'"), t.sql) << t.name;
    }
    // The twins keep exactly the column names of the queue tables, so rows copy across by name.
    for (const auto& [queue, twin] : {std::pair{"outbound_operations", "product_import_outbound_operations"},
                                      std::pair{"outbound_operation_dependencies", "product_import_outbound_dependencies"}}) {
        const std::string columns = "select name, type, \"notnull\", dflt_value, pk from pragma_table_info('";
        EXPECT_EQ(raw.rows(columns + queue + "')"), raw.rows(columns + twin + "')")) << twin;
    }
    // The twins carry no secondary index.
    EXPECT_EQ(raw.one("select count(*) from sqlite_master where type = 'index' and tbl_name like 'product_import_outbound%' "
                      "and sql is not null"),
              "0");
}

// Inserts rows that name only the columns without a default or NULL to fall back on, then reads
// the others back. A column that became required would already fail the insert, while a changed
// default shows up in the selects.
TEST_F(CustomerQueueSchemaTest, RowsWithOnlyTheirRequiredColumnsTakeTheDefaults) {
    RawDb raw(dbPath());
    // exec returns the error text, so an empty result means that the whole batch ran. The batch
    // clears sync_global_state before inserting 'default', so the insert cannot collide with a row
    // of that id created when the database was opened, and the select further down finds a single
    // row. The debt comes before its transaction because the transaction refers to it.
    ASSERT_EQ(raw.exec(R"(
        INSERT INTO customers (id) VALUES ('c1');
        INSERT INTO outbound_operations (deduplication_key, kind) VALUES ('k1', 'orderCreate');
        INSERT INTO sync_metadata (resource) VALUES ('shops');
        DELETE FROM sync_global_state;
        INSERT INTO sync_global_state (id) VALUES ('default');
        INSERT INTO product_imports (id, company_id, shop_id, name, name_lower, status, created_by_user_id, created_by_name,
                                     created_at, updated_at)
            VALUES ('d1', 'co', 'sh', 'N', 'n', 'draft', 'u', 'U', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z');
        INSERT INTO product_import_items (id, import_id, product_id, measurement_value, product_name, sku, barcode)
            VALUES ('l1', 'd1', 'p1', 1, 'Milk', 'S', 'B');
        INSERT INTO client_debts (id, company_id) VALUES ('debt1', 'co');
        INSERT INTO client_debt_transactions (debt_id) VALUES ('debt1');
    )"),
              "");
    // RawDb joins the columns with bars and spells out NULL, which keeps empty text and NULL
    // apart. Here the leading 0 is local_revision, the two empty slots are search_text_lower and
    // name_lower, the five zeros are the flags from has_phone_numbers to created_offline, and the
    // last two columns have no value.
    EXPECT_EQ(raw.one("select local_revision, search_text_lower, name_lower, has_phone_numbers, has_registered_shop, has_channel, "
                      "has_cards, created_offline, server_confirmed_at_ms, deleted_at from customers"),
              "0|||0|0|0|0|0|NULL|NULL");
    // Three empty texts, then six zeros from sequence to updated_at_ms, then two NULLs. The status
    // stays NULL, so a fresh row does not get a status from the schema; whoever inserts an
    // operation has to set it.
    EXPECT_EQ(raw.one("select operation_id, company_id, entity_id, sequence, source_revision, attempt_count, backoff_attempt, "
                      "created_at_ms, updated_at_ms, status, skip_ofd from outbound_operations"),
              "|||0|0|0|0|0|0|NULL|NULL");
    EXPECT_EQ(raw.one("select consecutive_failures, last_successful_row_id from sync_metadata"), "0|NULL");
    // The UTC offset is the one column here without a default: NULL means that no offset is
    // stored, which a 0 could not be told apart from a real offset of zero seconds.
    EXPECT_EQ(raw.one("select initial_sync_completed, server_utc_offset_seconds, legacy_cursors_migrated, legacy_row_adoption_pending, "
                      "legacy_references_copied, customers_repull_pending from sync_global_state"),
              "0|NULL|0|0|0|0");
    EXPECT_EQ(raw.one("select number, local_revision from product_imports"), "0|0");
    // The omitted transaction_id stays NULL and is not turned into some default text.
    EXPECT_EQ(raw.one("select count(*) from client_debt_transactions where transaction_id is null"), "1");
}

// Runs each statement against a freshly seeded set of rows and checks both directions: the child
// tables must be empty afterwards, and the tables listed as kept must still have rows. The second
// half guards against a cascade that reaches too far.
TEST_F(CustomerQueueSchemaTest, DeletingAParentTakesItsChildrenAndOnlyThem) {
    struct Case {
        const char* parentDelete;
        std::vector<const char*> emptied;
        std::vector<const char*> kept;
    };
    // Deleting customers keeps client_debts even though the seeded debt names customer 'c1', so
    // debts outlive their customer. The queue and its twin are both seeded with key 'k1'; deleting
    // from one side must leave the other alone, which shows that equal keys do not link them. In
    // the INSERT OR REPLACE cases the parent table itself is listed as kept: SQLite removes the
    // conflicting row, which fires the cascade, and then inserts the new one, so the parent count
    // is still 1 while the children are gone.
    const Case cases[] = {
        {"DELETE FROM customers", {"customer_phone_numbers", "customer_cards", "customer_groups"}, {"customer_list_columns", "client_debts"}},
        {"DELETE FROM client_debts",
         {"client_debt_payment_ids", "client_debt_contact_phones", "client_debt_transactions", "client_debt_transaction_payments",
          "client_debt_transaction_customer_phones"},
         {"customers"}},
        // Replacing a debt row removes its children as a delete does.
        {"INSERT OR REPLACE INTO client_debts (id, company_id) VALUES ('debt1', 'co')",
         {"client_debt_payment_ids", "client_debt_transactions", "client_debt_transaction_payments"},
         {"client_debts"}},
        {"DELETE FROM loyalty_programs", {"loyalty_program_levels"}, {}},
        {"DELETE FROM outbound_operations", {"outbound_operation_dependencies"}, {"product_import_outbound_operations", "product_import_outbound_dependencies"}},
        {"INSERT OR REPLACE INTO outbound_operations (deduplication_key, kind) VALUES ('k1', 'productImportAccept')",
         {"outbound_operation_dependencies"},
         {"outbound_operations"}},
        {"DELETE FROM product_import_outbound_operations", {"product_import_outbound_dependencies"}, {"outbound_operations", "outbound_operation_dependencies"}},
        {"DELETE FROM product_imports", {"product_import_items"}, {"product_import_hidden_columns"}},
    };
    for (const auto& c : cases) {
        // All cases share one test body, so the statement is added to the failure messages to show
        // which case was running.
        SCOPED_TRACE(c.parentDelete);
        RawDb raw(dbPath());
        ASSERT_EQ(raw.exec("PRAGMA foreign_keys = ON"), "");
        // Seeds one row in each of the twenty tables that the cases and the cleanup name. Parents
        // are inserted ahead of their children because enforcement is already on. A failed insert
        // ends the whole test, since counts of 0 would otherwise pass for tables that were never
        // filled.
        ASSERT_EQ(raw.exec(R"(
            INSERT INTO customers (id) VALUES ('c1');
            INSERT INTO customer_phone_numbers VALUES ('c1', '+998901112233');
            INSERT INTO customer_cards (customer_id, card_id) VALUES ('c1', 'card1');
            INSERT INTO customer_groups (customer_id, group_id) VALUES ('c1', 'g1');
            INSERT INTO customer_list_columns VALUES ('co', 'fullName', 1);
            INSERT INTO client_debts (id, company_id, customer_id) VALUES ('debt1', 'co', 'c1');
            INSERT INTO client_debt_payment_ids VALUES ('debt1', 'p1');
            INSERT INTO client_debt_contact_phones VALUES ('debt1', '1');
            INSERT INTO client_debt_transactions (debt_id, transaction_id) VALUES ('debt1', 't1');
            INSERT INTO client_debt_transaction_payments (debt_id, transaction_id, payment_id) VALUES ('debt1', 't1', 'tp1');
            INSERT INTO client_debt_transaction_customer_phones VALUES ('debt1', 't1', '2');
            INSERT INTO loyalty_programs (id) VALUES ('');
            INSERT INTO loyalty_program_levels (program_id, level_id) VALUES ('', 'l1');
            INSERT INTO outbound_operations (deduplication_key, kind) VALUES ('k1', 'productImportAccept');
            INSERT INTO outbound_operation_dependencies VALUES ('k1', 'entity:product:p1', 'entity', 'product', 'p1', NULL);
            INSERT INTO product_import_outbound_operations (deduplication_key, kind) VALUES ('k1', 'productImportAccept');
            INSERT INTO product_import_outbound_dependencies VALUES ('k1', 'entity:product:p1', 'entity', 'product', 'p1', NULL);
            INSERT INTO product_imports (id, company_id, shop_id, name, name_lower, status, created_by_user_id, created_by_name,
                                         created_at, updated_at) VALUES ('d1', 'co', 'sh', 'N', 'n', 'draft', 'u', 'U', 'x', 'x');
            INSERT INTO product_import_items (id, import_id, product_id, measurement_value, product_name, sku, barcode)
                VALUES ('l1', 'd1', 'p1', 1, 'Milk', 'S', 'B');
            INSERT INTO product_import_hidden_columns VALUES ('co', 'sh', 'markup');
        )"),
                  "");
        ASSERT_EQ(raw.exec(c.parentDelete), "");
        for (const char* t : c.emptied) EXPECT_EQ(raw.one(std::string("select count(*) from ") + t), "0") << t;
        // Each table began with one row, so anything but 0 means that the row is still there or,
        // for a replaced parent, that its successor is.
        for (const char* t : c.kept) EXPECT_NE(raw.one(std::string("select count(*) from ") + t), "0") << t;
        // The next case inserts the same ids again, so a row left behind would break its seeding
        // with a key conflict. With enforcement off, each table is emptied by its own DELETE and
        // the cleanup does not lean on the cascades under test. A table added to the seed must be
        // added to this list too.
        ASSERT_EQ(raw.exec("PRAGMA foreign_keys = OFF"), "");
        for (const char* t : {"customers", "customer_phone_numbers", "customer_cards", "customer_groups", "customer_list_columns",
                              "client_debts", "client_debt_payment_ids", "client_debt_contact_phones", "client_debt_transactions",
                              "client_debt_transaction_payments", "client_debt_transaction_customer_phones", "loyalty_programs",
                              "loyalty_program_levels", "outbound_operations", "outbound_operation_dependencies",
                              "product_import_outbound_operations", "product_import_outbound_dependencies", "product_imports",
                              "product_import_items", "product_import_hidden_columns"}) {
            ASSERT_EQ(raw.exec(std::string("DELETE FROM ") + t), "");
        }
    }
}

// Seeds one valid parent of each needed kind, then tries statements that must fail with a certain
// kind of constraint error, followed by statements that look like conflicts but must succeed. The
// refused ones leave no rows, which the counts at the end rely on.
TEST_F(CustomerQueueSchemaTest, KeysParentsAndChecksRefuseWhatTheyShould) {
    RawDb raw(dbPath());
    ASSERT_EQ(raw.exec(R"(PRAGMA foreign_keys = ON;
        INSERT INTO customers (id) VALUES ('c1');
        INSERT INTO client_debts (id, company_id) VALUES ('debt1', 'co');
        INSERT INTO outbound_operations (deduplication_key, kind) VALUES ('k1', 'orderCreate');
        INSERT INTO product_imports (id, company_id, shop_id, name, name_lower, status, created_by_user_id, created_by_name,
                                     created_at, updated_at) VALUES ('d1', 'co', 'sh', 'N', 'n', 'draft', 'u', 'U', 'x', 'x');
        INSERT INTO product_import_items (id, import_id, product_id, measurement_value, product_name, sku, barcode)
            VALUES ('l1', 'd1', 'p1', 1, 'Milk', 'S', 'B');)"),
              "");
    struct Case {
        const char* sql;
        const char* error;
    };
    // Each entry is meant to break one rule. Key 'k1' exists in the queue but not among the twin
    // operations, so the twin dependency fails although its key looks valid. The second import
    // line has the new id 'l2' but repeats the pair ('d1', 'p1'); the declared primary key covers
    // the id alone, so the UNIQUE error comes from a separate unique index. The value 2 for
    // skip_ofd lies outside IN (0, 1), and 'k3' lacks kind, which has no default.
    const Case refused[] = {
        {"INSERT INTO customer_cards (customer_id) VALUES ('nope')", "FOREIGN KEY"},
        {"INSERT INTO client_debt_transactions (debt_id) VALUES ('nope')", "FOREIGN KEY"},
        {"INSERT INTO loyalty_program_levels (program_id) VALUES ('nope')", "FOREIGN KEY"},
        // A queue dependency points at a queue operation only, a twin one at a twin operation only.
        {"INSERT INTO product_import_outbound_dependencies (operation_key, dependency_key, type) VALUES ('k1', 'x', 'entity')", "FOREIGN KEY"},
        {"INSERT INTO outbound_operation_dependencies (operation_key, dependency_key, type) VALUES ('nope', 'x', 'entity')", "FOREIGN KEY"},
        {"INSERT INTO product_import_items (id, import_id, product_id, measurement_value, product_name, sku, barcode) "
         "VALUES ('l2', 'nope', 'p2', 1, 'n', 's', 'b')",
         "FOREIGN KEY"},
        // One line per product and document, whatever its id.
        {"INSERT INTO product_import_items (id, import_id, product_id, measurement_value, product_name, sku, barcode) "
         "VALUES ('l2', 'd1', 'p1', 1, 'n', 's', 'b')",
         "UNIQUE"},
        {"INSERT INTO outbound_operations (deduplication_key, kind, skip_ofd) VALUES ('k2', 'orderCreate', 2)", "CHECK"},
        {"INSERT INTO customers (id, has_cards) VALUES ('c2', 5)", "CHECK"},
        {"INSERT INTO sync_global_state (id, customers_repull_pending) VALUES ('other', 2)", "CHECK"},
        {"INSERT INTO outbound_operations (deduplication_key) VALUES ('k3')", "NOT NULL"},
        {"INSERT INTO client_debts (id) VALUES ('debt2')", "NOT NULL"},
    };
    // SQLite starts its message with the kind of constraint, so a substring is enough to tell them
    // apart. A statement that wrongly succeeds gives an empty text, in which nothing is found, and
    // fails here as well.
    for (const auto& c : refused) EXPECT_NE(raw.exec(c.sql).find(c.error), std::string::npos) << c.sql;
    // SQLite treats NULLs as distinct in a key, so ('c1', NULL) can be stored twice, and OR
    // REPLACE finds no conflicting row to replace. The payments name transaction 't', which has no
    // row, because their only parent is the debt. Two customers may share a phone number, and two
    // operations may share an operation_id, since deduplication_key alone is the key. A NULL
    // skip_ofd passes because a CHECK rejects only a false result, and NULL IN (0, 1) is NULL.
    const char* const accepted[] = {
        // NULL key parts never collide.
        "INSERT INTO customer_cards (customer_id) VALUES ('c1'), ('c1')",
        "INSERT INTO client_debt_transaction_payments (debt_id, transaction_id) VALUES ('debt1', 't'), ('debt1', 't')",
        "INSERT OR REPLACE INTO client_debt_transactions (debt_id) VALUES ('debt1'), ('debt1')",
        "INSERT INTO customer_phone_numbers VALUES ('c1', '1'); INSERT INTO customers (id) VALUES ('c2');"
        "INSERT INTO customer_phone_numbers VALUES ('c2', '1')",
        "INSERT INTO outbound_operations (deduplication_key, kind, operation_id) VALUES ('k4', 'orderEdit', 'same'), ('k5', 'orderEdit', 'same')",
        "INSERT INTO outbound_operations (deduplication_key, kind, skip_ofd) VALUES ('k6', 'orderCreate', NULL)",
    };
    // The statements run in this order on one connection. The customer 'c2' can be added here
    // because the earlier attempt with has_cards = 5 was refused and left no row.
    for (const char* sql : accepted) EXPECT_EQ(raw.exec(sql), "") << sql;
    // Both cards with a NULL card_id are present, so neither insert was swallowed or merged.
    EXPECT_EQ(raw.one("select count(*) from customer_cards"), "2");
    // Had OR REPLACE treated the NULL ids as equal, the second row would have displaced the first
    // and the count would be 1.
    EXPECT_EQ(raw.one("select count(*) from client_debt_transactions"), "2");
}

}  // namespace
}  // namespace tovix::test
