/*
 * Checks the steps that run when a database file is opened: raising flags on a new file, numbering
 * import documents, filling in search text, and levelling the receipt operations between the
 * general queue and its twin tables. Except for the new-file test, each one goes through
 * reopenAfter, which creates a complete file, changes it with raw SQL and opens it again. The
 * outcome is then read with a raw connection after the database is closed, so the checks see what
 * was really stored.
 */
#include "database_fixture.h"

#include "core/database_sqlite/daos/product_import_dao.h"

namespace tovix::test {
namespace {

class OpeningStepsTest : public DatabaseTest {
protected:
    // A complete file, then `arrange` on it, then one more open.
    void reopenAfter(const std::string& arrange) {
        auto db = openDb();
        closeDb(db);
        {
            RawDb raw(dbPath());
            // exec answers with an empty string on success and the error text otherwise. The raw
            // connection ends with this block, before the database is opened again.
            ASSERT_EQ(raw.exec(arrange), "");
        }
        // This open finds a file that already has the current version, so whatever changes from
        // here on comes from steps that run on existing files too, not from creation.
        db = openDb();
        EXPECT_FALSE(db->createdByThisOpen());
        closeDb(db);
    }
};

TEST_F(OpeningStepsTest, ANewFileRaisesTheAdoptionAndRepullFlagsOnly) {
    auto db = openDb();
    EXPECT_TRUE(db->createdByThisOpen());
    closeDb(db);
    RawDb raw(dbPath());
    // Values follow the order of the columns: the fifth, adoption pending, and the seventh,
    // customer repull, are 1, while the server offset is still unknown and therefore NULL.
    EXPECT_EQ(raw.rows("select id, initial_sync_completed, server_utc_offset_seconds, legacy_cursors_migrated, "
                       "legacy_row_adoption_pending, legacy_references_copied, customers_repull_pending from sync_global_state"),
              (std::vector<std::string>{"default|0|NULL|0|1|0|1"}));
}

TEST_F(OpeningStepsTest, AFileAtTheCurrentVersionKeepsItsFlags) {
    // Creation raised both flags. Clearing them stands for the work being done, and a reopen that
    // raised them again would make that work start over.
    reopenAfter("UPDATE sync_global_state SET legacy_row_adoption_pending = 0, customers_repull_pending = 0");
    RawDb raw(dbPath());
    EXPECT_EQ(raw.one("select legacy_row_adoption_pending, legacy_references_copied, customers_repull_pending from sync_global_state"), "0|0|0");
}

TEST_F(OpeningStepsTest, UnnumberedDocumentsAreNumberedPerCompanyInOrderOfCreation) {
    const std::string doc = "INSERT INTO product_imports (id, company_id, shop_id, number, name, name_lower, status, created_by_user_id, "
                            "created_by_name, created_at, updated_at) VALUES ";
    // Number 0 marks a document without a number. The creation times share one fixed-width format,
    // so comparing them as text gives their order in time.
    auto row = [](const char* id, const char* company, int number, const char* createdAt) {
        return std::string("('") + id + "', '" + company + "', 'sh', " + std::to_string(number) + ", 'n', 'n', 'draft', 'u', 'U', '" +
               createdAt + "', '" + createdAt + "')";
    };
    // The rows go in out of order on purpose: 10h before 9h, and a-same-2 before a-same-1.
    // Numbering by order of insertion would therefore give a different result.
    reopenAfter(doc + row("a-4", "A", 4, "2024-01-01T08:00:00.000Z") + ", " + row("a-10h", "A", 0, "2024-01-02T10:00:00.000Z") + ", " +
                row("a-9h", "A", 0, "2024-01-02T09:00:00.000Z") + ", " + row("a-same-2", "A", 0, "2024-01-03T09:00:00.000Z") + ", " +
                row("a-same-1", "A", 0, "2024-01-03T09:00:00.000Z") + ", " + row("b-1", "B", 0, "2024-01-01T00:00:00.000Z") + ", " +
                row("c-7", "C", 7, "2024-01-01T00:00:00.000Z"));
    RawDb raw(dbPath());
    // Company A already uses 4, so its new numbers run from 5 to 8 by creation time, and the two
    // documents with equal times are ordered by id. B has no number yet and starts at 1, and C
    // keeps its 7 because each company counts by itself.
    EXPECT_EQ(raw.rows("select id, number from product_imports order by company_id, number"),
              (std::vector<std::string>{"a-4|4", "a-9h|5", "a-10h|6", "a-same-1|7", "a-same-2|8", "b-1|1", "c-7|7"}));
}

TEST_F(OpeningStepsTest, EveryLineWithoutSearchTextGetsIt) {
    // More lines than one round reads.
    std::string arrange =
        "INSERT INTO product_imports (id, company_id, shop_id, number, name, name_lower, status, created_by_user_id, created_by_name, "
        "created_at, updated_at) VALUES ('d1', 'co', 'sh', 1, 'n', 'n', 'draft', 'u', 'U', '2024-01-01T00:00:00.000Z', "
        "'2024-01-01T00:00:00.000Z');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
        "INSERT INTO product_import_items (id, import_id, product_id, measurement_value, product_name, sku, barcode) "
        "SELECT 'l' || i, 'd1', 'p' || i, 1, 'Сыр Ä ' || i, 'SK-' || i, 'BC' || i FROM n;"
        "INSERT INTO product_import_items (id, import_id, product_id, measurement_value, product_name, search_text_lower, sku, barcode) "
        "VALUES ('kept', 'd1', 'px', 1, 'Name', 'already set', 'S', 'B');";
    reopenAfter(arrange);
    RawDb raw(dbPath());
    // The statement above creates 1234 lines without search text. One left empty would mean that
    // the rounds stopped early.
    EXPECT_EQ(raw.one("select count(*) from product_import_items where search_text_lower = ''"), "0");
    // The text is name, SKU and barcode in lower case, joined by line breaks. SQLite's built-in
    // lower() changes only ASCII letters by default, so the Cyrillic and accented letters show
    // that full Unicode folding is used.
    EXPECT_EQ(raw.one("select search_text_lower from product_import_items where id = 'l1234'"), "сыр ä 1234\nsk-1234\nbc1234");
    EXPECT_EQ(raw.one("select search_text_lower from product_import_items where id = 'kept'"), "already set");
    // Spaces around the name are kept, and a null SKU still takes its place as an empty part,
    // hence the two line breaks in a row.
    EXPECT_EQ(ProductImportDao::lineSearch(QStringLiteral(" Ёж "), QString(), QStringLiteral("X")), QStringLiteral(" ёж \n\nx"));
}

// The queue and its twin table share these twelve columns, and both tests below insert with the
// same list. The values in each row must follow this order.
#define OPERATION_COLUMNS                                                                                                            \
    "(deduplication_key, operation_id, company_id, kind, entity_id, status, attempt_count, next_attempt_at_ms, last_error_message, " \
    "last_failure_class, created_at_ms, updated_at_ms)"

TEST_F(OpeningStepsTest, TheQueueGetsBackTheReceiptOperationsOnlyItsTwinsHold) {
    // The products differ in one point each. p-confirmed has a confirmation and no open creation;
    // p-waiting has no confirmation; p-created is confirmed but its creation is still pending;
    // p-absent and p-done have no product row, and the creation of p-done has succeeded. Of these,
    // just p-waiting and p-created still hold the receipt back.
    const std::string arrange = "INSERT INTO product_import_outbound_operations " OPERATION_COLUMNS " VALUES "
                                "('product-import:accept:d1', 'op-1', 'co', 'productImportAccept', 'd1', 'retryWait', 3, 1700000000000, "
                                "'timeout', 'retryable', 1600000000000, 1650000000000);"
                                R"(
        INSERT INTO products (id, server_confirmed_at_ms) VALUES ('p-confirmed', 1700000000000), ('p-waiting', NULL), ('p-created', 1);
        INSERT INTO outbound_operations (deduplication_key, kind, entity_id, status)
            VALUES ('product:create:p-created', 'productCreate', 'p-created', 'pending'),
                   ('product:create:p-done', 'productCreate', 'p-done', 'succeeded');
        INSERT INTO product_import_outbound_dependencies VALUES
            ('product-import:accept:d1', 'entity:product:p-confirmed', 'entity', 'product', 'p-confirmed', NULL),
            ('product-import:accept:d1', 'entity:product:p-waiting', 'entity', 'product', 'p-waiting', NULL),
            ('product-import:accept:d1', 'entity:product:p-created', 'entity', 'product', 'p-created', NULL),
            ('product-import:accept:d1', 'entity:product:p-absent', 'entity', 'product', 'p-absent', NULL),
            ('product-import:accept:d1', 'entity:product:p-done', 'entity', 'product', 'p-done', NULL),
            ('product-import:accept:d1', 'entity:customer:cu1', 'entity', 'customer', 'cu1', NULL),
            ('product-import:accept:d1', 'operation:op-0', 'operation', NULL, NULL, 'op-0');
    )";
    reopenAfter(arrange);
    RawDb raw(dbPath());
    // The whole row returns as it was, including the attempt count, the next attempt time and the
    // last error, so the operation carries on with its retries instead of starting anew.
    EXPECT_EQ(raw.one("select deduplication_key, operation_id, company_id, kind, entity_id, status, attempt_count, next_attempt_at_ms, "
                      "last_error_message, last_failure_class, created_at_ms, updated_at_ms from outbound_operations "
                      "where kind = 'productImportAccept'"),
              "product-import:accept:d1|op-1|co|productImportAccept|d1|retryWait|3|1700000000000|timeout|retryable|1600000000000|1650000000000");
    // Settled product dependencies stay behind; unconfirmed or still-created ones, and every
    // other kind, come back.
    EXPECT_EQ(raw.rows("select dependency_key from outbound_operation_dependencies where operation_key = 'product-import:accept:d1' order by rowid"),
              (std::vector<std::string>{"entity:product:p-waiting", "entity:product:p-created", "entity:customer:cu1", "operation:op-0"}));
    // Filtering applies to what is copied into the queue; the twin table keeps all seven of its
    // rows.
    EXPECT_EQ(raw.one("select count(*) from product_import_outbound_dependencies"), "7");
}

TEST_F(OpeningStepsTest, TheTwinsGetTheReadableReceiptOperationsOnlyTheQueueHolds) {
    // Four operations, one of which may be copied: d2 is readable in full, d3 and d4 each have one
    // unknown value, and the last is an order creation, which has no place in the twin tables.
    const std::string arrange = "INSERT INTO outbound_operations " OPERATION_COLUMNS " VALUES "
                                "('product-import:accept:d2', 'op-2', 'co', 'productImportAccept', 'd2', 'pending', 0, NULL, NULL, NULL, 5, 6), "
                                "('product-import:accept:d3', 'op-3', 'co', 'productImportAccept', 'd3', 'someLaterStatus', 0, NULL, NULL, NULL, 5, 6), "
                                "('product-import:accept:d4', 'op-4', 'co', 'productImportAccept', 'd4', 'pending', 0, NULL, NULL, NULL, 5, 6), "
                                "('order:create:o1', 'op-5', 'co', 'orderCreate', 'o1', 'pending', 0, NULL, NULL, NULL, 5, 6);"
                                R"(
        INSERT INTO outbound_operation_dependencies VALUES
            ('product-import:accept:d2', 'entity:product:p1', 'entity', 'product', 'p1', NULL),
            ('product-import:accept:d4', 'entity:supplier:s1', 'entity', 'supplier', 's1', NULL);
    )";
    reopenAfter(arrange);
    RawDb raw(dbPath());
    // d3 has a status and d4 a dependency type this build does not know: neither is copied.
    EXPECT_EQ(raw.rows("select deduplication_key, operation_id, status, created_at_ms from product_import_outbound_operations"),
              (std::vector<std::string>{"product-import:accept:d2|op-2|pending|5"}));
    // The dependency of d4 is left out together with its operation, so no half of it appears on
    // the twin side.
    EXPECT_EQ(raw.rows("select operation_key, dependency_key from product_import_outbound_dependencies"),
              (std::vector<std::string>{"product-import:accept:d2|entity:product:p1"}));
    // Operations that could not be copied stay in the queue.
    EXPECT_EQ(raw.one("select count(*) from outbound_operations"), "4");

    // The next open finds both sides agreeing and changes nothing.
    auto db = openDb();
    closeDb(db);
    RawDb again(dbPath());
    // One twin operation and two queue dependencies, as before: operations present on both sides
    // are matched, not copied a second time.
    EXPECT_EQ(again.one("select count(*) from product_import_outbound_operations"), "1");
    EXPECT_EQ(again.one("select count(*) from outbound_operation_dependencies"), "2");
}

}  // namespace
}  // namespace tovix::test
