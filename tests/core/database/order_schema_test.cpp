/*
 * Checks the stored layout of the order tables in a real SQLite file: declared text, column
 * positions, defaults, cascades, key collisions and flag checks. The fixture opens the database
 * once so that the tables exist, closes it, and the test bodies then work on the same path through
 * RawDb with plain SQL. RawDb answers in text: exec gives an empty string on success and an error
 * message otherwise, and the columns of a row are joined with a bar, NULL spelled out. The
 * constant lists hold the expected schema, so a deliberate change to those tables or columns has
 * to be made there too.
 */
#include "database_fixture.h"

namespace tovix::test {
namespace {

// Tables whose definition carries something beyond plain columns: defaults, flag checks,
// column references, composite foreign keys, nullable key parts, enum columns.
const StoredSql kOrderTableSql[] = {
    {"order_customer_phone_numbers",
     R"(CREATE TABLE "order_customer_phone_numbers" ("order_id" TEXT NOT NULL REFERENCES order_customers (order_id) ON DELETE CASCADE, "phone_number" TEXT NOT NULL, PRIMARY KEY ("order_id", "phone_number")))"},
    {"order_debts",
     R"(CREATE TABLE "order_debts" ("order_id" TEXT NOT NULL REFERENCES orders (id) ON DELETE CASCADE, "kind" TEXT NOT NULL, "debt_id" TEXT NULL, "debt_order_id" TEXT NULL, "order_number" TEXT NULL, "external_id" TEXT NULL, "amount" REAL NULL, "comment" TEXT NULL, "repayment_date" TEXT NULL, "created_at" TEXT NULL, "status" TEXT NULL, "paid_amount" REAL NULL, "updated_at" TEXT NULL, "created_at_tz" TEXT NULL, "repayment_at_tz" TEXT NULL, "has_created_by" INTEGER NOT NULL DEFAULT 0 CHECK ("has_created_by" IN (0, 1)), "created_by_id" TEXT NULL, "created_by_name" TEXT NULL, "created_by_first_name" TEXT NULL, "created_by_last_name" TEXT NULL, PRIMARY KEY ("order_id", "kind")))"},
    {"order_debt_payments",
     R"(CREATE TABLE "order_debt_payments" ("order_id" TEXT NOT NULL REFERENCES orders (id) ON DELETE CASCADE, "payment_id" TEXT NULL, "amount" REAL NULL, PRIMARY KEY ("order_id", "payment_id")))"},
    {"order_skip_fields",
     R"(CREATE TABLE "order_skip_fields" ("order_id" TEXT NOT NULL REFERENCES orders (id) ON DELETE CASCADE, "deleted_customer" INTEGER NULL CHECK ("deleted_customer" IN (0, 1)), "finished_draft" INTEGER NULL CHECK ("finished_draft" IN (0, 1)), "has_measurement_value" INTEGER NOT NULL DEFAULT 0 CHECK ("has_measurement_value" IN (0, 1)), "has_price" INTEGER NOT NULL DEFAULT 0 CHECK ("has_price" IN (0, 1)), "has_archive" INTEGER NOT NULL DEFAULT 0 CHECK ("has_archive" IN (0, 1)), "has_seller_access_to_shop" INTEGER NOT NULL DEFAULT 0 CHECK ("has_seller_access_to_shop" IN (0, 1)), "has_deleted_user" INTEGER NOT NULL DEFAULT 0 CHECK ("has_deleted_user" IN (0, 1)), "has_deleted_company_payment_type" INTEGER NOT NULL DEFAULT 0 CHECK ("has_deleted_company_payment_type" IN (0, 1)), PRIMARY KEY ("order_id")))"},
    {"order_skip_field_values",
     R"(CREATE TABLE "order_skip_field_values" ("order_id" TEXT NOT NULL REFERENCES order_skip_fields (order_id) ON DELETE CASCADE, "field" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("order_id", "field", "value")))"},
    {"order_item_sellers",
     R"(CREATE TABLE "order_item_sellers" ("order_id" TEXT NOT NULL, "item_id" TEXT NOT NULL, "seller_row_id" TEXT NULL, "seller_id" TEXT NULL, "seller_name" TEXT NULL, "seller_first_name" TEXT NULL, "seller_last_name" TEXT NULL, "seller_phone_number" TEXT NULL, PRIMARY KEY ("order_id", "item_id", "seller_id")))"},
    {"order_item_products",
     R"(CREATE TABLE "order_item_products" ("order_id" TEXT NOT NULL, "item_id" TEXT NOT NULL, "product_id" TEXT NULL, "name" TEXT NULL, "base_name" TEXT NULL, "barcode" TEXT NULL, "sku" TEXT NULL, "category_name" TEXT NULL, "brand_name" TEXT NULL, "category_id" TEXT NULL, "brand_id" TEXT NULL, "main_image_url" TEXT NULL, "main_image" TEXT NULL, "retail_price" REAL NULL, "supply_price" REAL NULL, "product_type_id" TEXT NULL, "free_price" INTEGER NULL CHECK ("free_price" IN (0, 1)), "amount" REAL NULL, "gift_card_id" INTEGER NULL, "gift_card_use_type" TEXT NULL, "status" TEXT NULL, "is_marked" INTEGER NULL CHECK ("is_marked" IN (0, 1)), "measurement_unit_id" TEXT NULL, "measurement_unit_name" TEXT NULL, "measurement_unit_company_id" TEXT NULL, "measurement_unit_short_name" TEXT NULL, "measurement_unit_precision" TEXT NULL, "measurement_unit_is_default" INTEGER NULL CHECK ("measurement_unit_is_default" IN (0, 1)), PRIMARY KEY ("order_id", "item_id"), foreign key (order_id, item_id) references order_items (order_id, item_id) on delete cascade))"},
    {"order_item_product_promo_shops",
     R"(CREATE TABLE "order_item_product_promo_shops" ("order_id" TEXT NOT NULL, "item_id" TEXT NOT NULL, "shop_id" TEXT NULL, "promo_id" TEXT NULL, "promo_shop_id" TEXT NOT NULL, PRIMARY KEY ("order_id", "item_id", "shop_id", "promo_id", "promo_shop_id")))"},
    {"order_item_product_custom_fields",
     R"(CREATE TABLE "order_item_product_custom_fields" ("order_id" TEXT NOT NULL, "item_id" TEXT NOT NULL, "custom_field_id" TEXT NULL, "custom_field_name" TEXT NULL, "custom_field_system_name" TEXT NULL, "custom_field_value" TEXT NULL, "from_parent" INTEGER NULL CHECK ("from_parent" IN (0, 1)), PRIMARY KEY ("order_id", "item_id", "custom_field_id"), foreign key (order_id, item_id) references order_item_products (order_id, item_id) on delete cascade))"},
    {"order_payments",
     R"(CREATE TABLE "order_payments" ("order_id" TEXT NOT NULL REFERENCES orders (id) ON DELETE CASCADE, "payment_id" TEXT NOT NULL, "company_payment_type_id" TEXT NULL, "paid_amount" REAL NULL, "returned_amount" REAL NULL, "gift_card_id" INTEGER NULL, "is_certificate" INTEGER NULL CHECK ("is_certificate" IN (0, 1)), "is_voucher" INTEGER NULL CHECK ("is_voucher" IN (0, 1)), PRIMARY KEY ("order_id", "payment_id")))"},
    {"order_payment_company_payment_types",
     R"(CREATE TABLE "order_payment_company_payment_types" ("order_id" TEXT NOT NULL, "payment_id" TEXT NOT NULL, "company_payment_type_id" TEXT NULL, "company_id" TEXT NULL, "token" TEXT NULL, "name" TEXT NULL, "is_cash_payment_type" INTEGER NULL CHECK ("is_cash_payment_type" IN (0, 1)), "sequence" INTEGER NULL, "dont_show_in_make_payment" INTEGER NULL CHECK ("dont_show_in_make_payment" IN (0, 1)), "payment_type_id" TEXT NULL, "payment_type_ref_id" TEXT NULL, "payment_type_ref_name" TEXT NULL, PRIMARY KEY ("order_id", "payment_id"), foreign key (order_id, payment_id) references order_payments (order_id, payment_id) on delete cascade))"},
    {"tovix_pay_pending_payment",
     R"(CREATE TABLE "tovix_pay_pending_payment" ("order_id" TEXT NOT NULL, "invoice_id" TEXT NULL, PRIMARY KEY ("order_id")))"},
};

// Column definitions of orders that carry a default or a check, and a few plain ones around them.
const char* const kOrderColumnDefinitions[] = {
    R"("id" TEXT NOT NULL)",
    R"("server_confirmed_at_ms" INTEGER NULL)",
    R"("created_offline" INTEGER NOT NULL DEFAULT 0 CHECK ("created_offline" IN (0, 1)))",
    R"("local_revision" INTEGER NOT NULL DEFAULT 0)",
    R"("deleted" INTEGER NULL CHECK ("deleted" IN (0, 1)))",
    R"("webkassa_log_qty" REAL NULL)",
    R"("has_epos_info" INTEGER NOT NULL DEFAULT 0 CHECK ("has_epos_info" IN (0, 1)))",
    R"("shift_id" INTEGER NULL)",
    R"("user_has_auth_role" INTEGER NULL CHECK ("user_has_auth_role" IN (0, 1)))",
    R"("cheque_id" TEXT NULL, PRIMARY KEY ("id")))",
};

// The tests create no table themselves, so they rely on the open and close in SetUp having put the
// schema into the file. A test that inserts rows starts from tables it expects to be empty.
class OrderSchemaTest : public DatabaseTest {
protected:
    // The database is closed again before the body runs, which leaves the RawDb of the test as the
    // connection that reads and writes the file, with no open session of the store beside it.
    void SetUp() override {
        DatabaseTest::SetUp();
        auto db = openDb();
        closeDb(db);
    }
};

// SQLite keeps the text of a CREATE TABLE statement in sqlite_master, so comparing it as a string
// pins the order of columns, the quoting, the spacing and even the lower-case foreign key clauses.
// A change that means the same to SQLite but is spelled differently fails here.
TEST_F(OrderSchemaTest, FreshFileHoldsTheOrderTablesAsDeclared) {
    RawDb raw(dbPath());
    for (const auto& t : kOrderTableSql) {
        // Names are pasted into the statement unescaped, which works because they come from the
        // constant list above and hold no quotes. A table that does not exist cannot equal its
        // expected text, so it fails under its own name.
        EXPECT_EQ(raw.one(std::string("select sql from sqlite_master where type = 'table' and name = '") + t.name + "'"), t.sql) << t.name;
    }
    // The statement of orders is searched for pieces instead of being compared whole, so its
    // remaining plain columns can change without touching this list.
    const std::string orders = raw.one("select sql from sqlite_master where name = 'orders'");
    // Each piece starts with the quoted column name, so the piece for "id" cannot be satisfied by
    // "shift_id". The last piece runs through the primary key to the closing bracket of the table,
    // which also pins cheque_id as the final column and rules out a table constraint after the
    // key.
    for (const char* definition : kOrderColumnDefinitions) EXPECT_NE(orders.find(definition), std::string::npos) << definition;
    // The lower-case copies sit where searches and the order store expect them.
    EXPECT_EQ(raw.rows("select cid, name from pragma_table_info('orders') where name like '%lower' or name like 'epos%' or name = 'detail_order_id'"),
              (std::vector<std::string>{"7|order_number_lower", "15|epos_log_qty", "28|epos_qr_code_url", "29|epos_fiscal_sign",
                                        "30|epos_terminal_id", "31|epos_receipt_seq", "32|epos_date_time", "34|detail_order_id",
                                        "36|customer_name_lower", "38|user_name_lower"}));
}

// Rows are inserted with nothing but the columns that have neither a default nor permission to be
// NULL. A new required column without a default would make one of these inserts fail.
TEST_F(OrderSchemaTest, OnlyIdIsNeededAndTheFlagsDefault) {
    RawDb raw(dbPath());
    // The statements run in the order written, with the parent order first, because enforcement is
    // switched on at the start and the three child rows refer to o1.
    ASSERT_EQ(raw.exec("PRAGMA foreign_keys = ON; INSERT INTO orders (id) VALUES ('o1');"
                       "INSERT INTO order_items (order_id, item_id) VALUES ('o1', 'i1');"
                       "INSERT INTO order_debts (order_id, kind) VALUES ('o1', 'debt');"
                       "INSERT INTO order_skip_fields (order_id) VALUES ('o1')"),
              "");
    // A flag declared NOT NULL DEFAULT 0 reads 0, while deleted has no default and stays NULL.
    // Queries on deleted therefore have to treat NULL and 0 alike if they want orders that were
    // never marked.
    EXPECT_EQ(raw.one("select created_offline, local_revision, has_epos_info, deleted, detail_order_id from orders"), "0|0|0|NULL|NULL");
    EXPECT_EQ(raw.one("select has_marking_codes from order_items"), "0");
    EXPECT_EQ(raw.one("select has_created_by from order_debts"), "0");
    // Both kinds of flag sit in one table here: six with a default of 0, and deleted_customer,
    // which may be unknown and so stays NULL.
    EXPECT_EQ(raw.one("select has_measurement_value, has_price, has_archive, has_seller_access_to_shop, has_deleted_user, "
                      "has_deleted_company_payment_type, deleted_customer from order_skip_fields"),
              "0|0|0|0|0|0|NULL");
}

// Every cascade of the order tables, and the tables that no cascade reaches.
TEST_F(OrderSchemaTest, DeletingAParentTakesItsChildrenAndOnlyThem) {
    // One delete with its expected effect: tables that must end up with no rows, and tables that
    // must still hold at least one. A table in neither list is not checked for that case.
    struct Case {
        const char* parentDelete;
        std::vector<const char*> emptied;
        std::vector<const char*> kept;
    };
    // These tables declare no foreign key, so their rows outlive the order and its lines. Code
    // that removes an order has to delete from them itself. A table that gains a cascade must move
    // from this list to the emptied ones, or the cases that use the list fail.
    const std::vector<const char*> noForeignKey = {"order_item_sellers", "order_item_seller_roles", "order_item_marking_codes",
                                                   "order_item_marking_code_infos", "order_item_product_shop_stocks",
                                                   "order_item_product_shop_prices", "order_item_product_currency_prices",
                                                   "order_item_product_promos", "order_item_product_promo_shops",
                                                   "order_item_product_set_products", "tovix_pay_pending_payment"};
    // The cases go from the top of the tree downwards. Deleting the order reaches grandchildren as
    // well: orders takes order_items, that takes order_item_products, and that takes the custom
    // fields. Deleting order_debts leaves order_debt_payments in place, since the payments refer
    // to orders and not to the debt.
    const Case cases[] = {
        {"DELETE FROM orders WHERE id = 'o1'",
         {"order_customers", "order_customer_phone_numbers", "order_users", "order_debts", "order_debt_payments", "order_skip_fields",
          "order_skip_field_values", "order_promo_codes", "order_items", "order_item_products", "order_item_product_custom_fields",
          "order_payments", "order_payment_company_payment_types"},
         noForeignKey},
        {"DELETE FROM order_customers", {"order_customer_phone_numbers"}, {"order_users", "orders"}},
        {"DELETE FROM order_skip_fields", {"order_skip_field_values"}, {"orders", "order_debts", "order_promo_codes"}},
        {"DELETE FROM order_debts", {}, {"order_debt_payments"}},
        {"DELETE FROM order_items", {"order_item_products", "order_item_product_custom_fields"}, noForeignKey},
        {"DELETE FROM order_item_products", {"order_item_product_custom_fields"}, {"order_items", "order_item_product_shop_stocks"}},
        {"DELETE FROM order_payments WHERE payment_id = 'pay1'", {}, {"order_payment_company_payment_types"}},
    };
    // The cases share one database file, so each fills the tables, deletes, checks and then
    // empties them again. A failed ASSERT leaves the whole test, not only the current case, so
    // later cases do not run on leftover rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parentDelete);
        RawDb raw(dbPath());
        ASSERT_EQ(raw.exec("PRAGMA foreign_keys = ON"), "");
        // One row or more goes into each table named by the cases, parents before children because
        // foreign keys are already enforced. Inserts without a column list depend on the number
        // and order of the columns, so adding a column to such a table breaks them. Two payments
        // are stored so that deleting one of them can be told apart from deleting both.
        ASSERT_EQ(raw.exec(R"(
            INSERT INTO orders (id) VALUES ('o1');
            INSERT INTO order_customers (order_id, name) VALUES ('o1', 'Ann');
            INSERT INTO order_customer_phone_numbers VALUES ('o1', '+998901112233');
            INSERT INTO order_users (order_id, user_id) VALUES ('o1', 'u1');
            INSERT INTO order_debts (order_id, kind) VALUES ('o1', 'debt'), ('o1', 'parentOrderDebt');
            INSERT INTO order_debt_payments (order_id, payment_id) VALUES ('o1', 'dp1');
            INSERT INTO order_skip_fields (order_id, has_price) VALUES ('o1', 1);
            INSERT INTO order_skip_field_values VALUES ('o1', 'price', 'x');
            INSERT INTO order_promo_codes VALUES ('o1', 'SUMMER');
            INSERT INTO order_items (order_id, item_id) VALUES ('o1', 'i1');
            INSERT INTO order_item_sellers (order_id, item_id, seller_id) VALUES ('o1', 'i1', 's1');
            INSERT INTO order_item_seller_roles VALUES ('o1', 'i1', 's1', 'cashier');
            INSERT INTO order_item_marking_codes VALUES ('o1', 'i1', 'MC1');
            INSERT INTO order_item_marking_code_infos (order_id, item_id, marking_code) VALUES ('o1', 'i1', 'MC1');
            INSERT INTO order_item_products (order_id, item_id) VALUES ('o1', 'i1');
            INSERT INTO order_item_product_shop_stocks (order_id, item_id, shop_id) VALUES ('o1', 'i1', 'sh1');
            INSERT INTO order_item_product_shop_prices (order_id, item_id, shop_id) VALUES ('o1', 'i1', 'sh1');
            INSERT INTO order_item_product_currency_prices (order_id, item_id, shop_id, currency) VALUES ('o1', 'i1', 'sh1', 'USD');
            INSERT INTO order_item_product_promos (order_id, item_id, shop_id, promo_id) VALUES ('o1', 'i1', 'sh1', 'pr1');
            INSERT INTO order_item_product_promo_shops VALUES ('o1', 'i1', 'sh1', 'pr1', 'sh2');
            INSERT INTO order_item_product_set_products (order_id, item_id, product_id) VALUES ('o1', 'i1', 'p2');
            INSERT INTO order_item_product_custom_fields (order_id, item_id, custom_field_id) VALUES ('o1', 'i1', 'f1');
            INSERT INTO order_payments (order_id, payment_id) VALUES ('o1', 'pay1'), ('o1', 'pay2');
            INSERT INTO order_payment_company_payment_types (order_id, payment_id) VALUES ('o1', 'pay1'), ('o1', 'pay2');
            INSERT INTO tovix_pay_pending_payment (order_id) VALUES ('o1');
        )"),
                  "");
        ASSERT_EQ(raw.exec(c.parentDelete), "");
        // A count of 0 proves something only because the fill above put a row into the table and
        // was asserted to succeed.
        for (const char* t : c.emptied) EXPECT_EQ(raw.one(std::string("select count(*) from ") + t), "0") << t;
        // The comparison is with zero and not with an exact number, because some tables hold two
        // rows. After pay1 is deleted, for example, the payment types still count 1 of their 2
        // rows and pass.
        for (const char* t : c.kept) EXPECT_NE(raw.one(std::string("select count(*) from ") + t), "0") << t;
        // A count above zero does not say which row survived. The cascade runs on the pair of
        // order_id and payment_id, so the row of pay1 must go and the row of pay2, under the same
        // order, must stay.
        if (std::string(c.parentDelete).find("pay1") != std::string::npos) {
            EXPECT_EQ(raw.one("select payment_id from order_payment_company_payment_types"), "pay2");
        }
        // With enforcement off the tables can be emptied in whatever order sqlite_master lists
        // them, each by its own DELETE and without cascades running in between.
        ASSERT_EQ(raw.exec("PRAGMA foreign_keys = OFF"), "");
        // The table names are read from the file, so the clean-up also covers order tables that no
        // case mentions. Both patterns are needed, because tovix_pay_pending_payment does not
        // begin with order. Leftover rows would make the plain inserts of the next case collide on
        // their primary keys.
        for (const auto& row : raw.rows("select name from sqlite_master where type = 'table' and (name like 'order%' or name like 'tovix%')")) {
            ASSERT_EQ(raw.exec("DELETE FROM " + row), "");
        }
    }
}

// Pairs the tables that refuse an orphan with some that accept one. A missing parent at any level
// counts: an existing order is not enough for a phone number, which hangs on the customer row.
TEST_F(OrderSchemaTest, ChildRowsNeedTheirParentWhereTheyDeclareOne) {
    RawDb raw(dbPath());
    ASSERT_EQ(raw.exec("PRAGMA foreign_keys = ON; INSERT INTO orders (id) VALUES ('o1')"), "");
    // Only the order o1 exists, so each statement fails for want of its direct parent. The custom
    // field row also leaves custom_field_id NULL, which the column permits. The two columns that
    // make up its foreign key are filled, so the reference is still checked.
    for (const char* sql : {
             "INSERT INTO order_items (order_id, item_id) VALUES ('nope', 'i1')",
             "INSERT INTO order_customer_phone_numbers VALUES ('o1', '1')",  // the order has no customer row
             "INSERT INTO order_skip_field_values VALUES ('o1', 'price', 'x')",
             "INSERT INTO order_item_products (order_id, item_id) VALUES ('o1', 'i1')",
             "INSERT INTO order_item_product_custom_fields (order_id, item_id) VALUES ('o1', 'i1')",
             "INSERT INTO order_payment_company_payment_types (order_id, payment_id) VALUES ('o1', 'pay1')",
             "INSERT INTO order_debts (order_id, kind) VALUES ('nope', 'debt')",
         }) {
        // The message is searched for the kind of constraint, so an insert refused for another
        // reason, such as a NOT NULL column left out, does not pass as a foreign key error.
        EXPECT_NE(raw.exec(sql).find("FOREIGN KEY"), std::string::npos) << sql;
    }
    // The tables without a foreign key take rows of lines and orders that do not exist.
    for (const char* sql : {
             "INSERT INTO order_item_sellers (order_id, item_id) VALUES ('nope', 'x')",
             "INSERT INTO order_item_product_shop_stocks (order_id, item_id) VALUES ('o1', 'no line')",
             "INSERT INTO tovix_pay_pending_payment (order_id) VALUES ('nope')",
         }) {
        // Enforcement is still on for this connection, so success shows that the table declares no
        // reference, not that the check was skipped.
        EXPECT_EQ(raw.exec(sql), "") << sql;
    }
}

// SQLite lets a column of a composite primary key be NULL unless it is declared NOT NULL, and it
// treats two NULLs in a unique key as different. Rows whose last key part is missing therefore
// pile up instead of replacing each other, and a writer has to delete the old ones before it
// stores them again.
TEST_F(OrderSchemaTest, NullKeyPartsNeverCollideWhileEqualKeysReplace) {
    RawDb raw(dbPath());
    // The order is needed for order_debt_payments, which refers to orders. The other tables in the
    // list take rows for a line that was never inserted.
    ASSERT_EQ(raw.exec("PRAGMA foreign_keys = ON; INSERT INTO orders (id) VALUES ('o1')"), "");
    struct Case {
        const char* table;
        const char* twoWithNull;
        const char* sameKeyTwice;
    };
    // For each table, the first statement inserts two rows that agree in every key part they give
    // and leave out a nullable one. The second gives the full key twice under OR REPLACE, where
    // the later row pushes out the earlier. For the debt payments that means the amounts 1 and 2
    // both stay under a NULL payment_id, while under 'p' only one row is left.
    const Case cases[] = {
        {"order_debt_payments", "INSERT INTO order_debt_payments (order_id, amount) VALUES ('o1', 1), ('o1', 2)",
         "INSERT OR REPLACE INTO order_debt_payments VALUES ('o1', 'p', 1), ('o1', 'p', 2)"},
        {"order_item_sellers", "INSERT INTO order_item_sellers (order_id, item_id) VALUES ('o1', 'i'), ('o1', 'i')",
         "INSERT OR REPLACE INTO order_item_sellers (order_id, item_id, seller_id, seller_name) VALUES ('o1', 'i', 's', 'a'), ('o1', 'i', 's', 'b')"},
        {"order_item_marking_code_infos", "INSERT INTO order_item_marking_code_infos (order_id, item_id) VALUES ('o1', 'i'), ('o1', 'i')",
         "INSERT OR REPLACE INTO order_item_marking_code_infos VALUES ('o1', 'i', 'm', 'a'), ('o1', 'i', 'm', 'b')"},
        {"order_item_product_shop_stocks", "INSERT INTO order_item_product_shop_stocks (order_id, item_id) VALUES ('o1', 'i'), ('o1', 'i')",
         "INSERT OR REPLACE INTO order_item_product_shop_stocks (order_id, item_id, shop_id) VALUES ('o1', 'i', 's'), ('o1', 'i', 's')"},
        {"order_item_product_currency_prices",
         "INSERT INTO order_item_product_currency_prices (order_id, item_id, shop_id) VALUES ('o1', 'i', 's'), ('o1', 'i', 's')",
         "INSERT OR REPLACE INTO order_item_product_currency_prices (order_id, item_id, shop_id, currency) VALUES ('o1', 'i', 's', 'USD'), ('o1', 'i', 's', 'USD')"},
        {"order_item_product_promo_shops", "INSERT INTO order_item_product_promo_shops (order_id, item_id, promo_shop_id) VALUES ('o1', 'i', 's'), ('o1', 'i', 's')",
         "INSERT OR REPLACE INTO order_item_product_promo_shops VALUES ('o1', 'i', 's', 'p', 'x'), ('o1', 'i', 's', 'p', 'x')"},
        {"order_item_product_set_products", "INSERT INTO order_item_product_set_products (order_id, item_id) VALUES ('o1', 'i'), ('o1', 'i')",
         "INSERT OR REPLACE INTO order_item_product_set_products (order_id, item_id, product_id) VALUES ('o1', 'i', 'p'), ('o1', 'i', 'p')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_EQ(raw.exec(c.twoWithNull), "");
        EXPECT_EQ(raw.one(std::string("select count(*) from ") + c.table), "2");
        // The rows with NULL keys have to go first. They would not be replaced by the next
        // statement, and the count after it would be 3 instead of 1.
        ASSERT_EQ(raw.exec(std::string("DELETE FROM ") + c.table), "");
        ASSERT_EQ(raw.exec(c.sameKeyTwice), "");
        EXPECT_EQ(raw.one(std::string("select count(*) from ") + c.table), "1");
    }
    // Of the five key columns of this table, shop_id and promo_id may be NULL but promo_shop_id
    // may not, so leaving all three out is refused on account of the last.
    EXPECT_NE(raw.exec("INSERT INTO order_item_product_promo_shops (order_id, item_id) VALUES ('o1', 'i')").find("NOT NULL"), std::string::npos);
    // With no nullable part in play and no OR REPLACE, an equal key is an error, and SQLite undoes
    // the whole statement, including its first row.
    EXPECT_NE(raw.exec("INSERT INTO order_promo_codes VALUES ('o1', 'A'), ('o1', 'A')").find("UNIQUE"), std::string::npos);
}

// SQLite does not enforce a boolean type, so the CHECK clauses are what keeps other integers out
// of the flag columns.
TEST_F(OrderSchemaTest, FlagColumnsAdmitOnlyZeroOneAndWhereNullableNull) {
    RawDb raw(dbPath());
    // The payment gives the payment type row below a parent, and the order does the same for the
    // line and the skip fields.
    ASSERT_EQ(raw.exec("INSERT INTO orders (id) VALUES ('o1'); INSERT INTO order_payments (order_id, payment_id) VALUES ('o1', 'p')"), "");
    // The id o2 can be used twice because a refused insert leaves no row behind. The custom field
    // row has no product as its parent, yet CHECK is still the error reported: SQLite tests a
    // CHECK while it writes the row and settles foreign keys at the end of the statement.
    for (const char* sql : {
             "INSERT INTO orders (id, deleted) VALUES ('o2', 2)",
             "INSERT INTO orders (id, has_epos_info) VALUES ('o2', -1)",
             "INSERT INTO order_items (order_id, item_id, has_marking_codes) VALUES ('o1', 'i', 2)",
             "INSERT INTO order_skip_fields (order_id, has_archive) VALUES ('o1', 3)",
             "INSERT INTO order_payment_company_payment_types (order_id, payment_id, is_cash_payment_type) VALUES ('o1', 'p', 7)",
             "INSERT INTO order_item_product_custom_fields (order_id, item_id, from_parent) VALUES ('o1', 'i', 2)",
         }) {
        EXPECT_NE(raw.exec(sql).find("CHECK"), std::string::npos) << sql;
    }
    // NULL IN (0, 1) yields NULL, and SQLite lets a CHECK pass on NULL, so the NOT NULL clause is
    // what refuses this row. The default of 0 applies when the column is left out, not when NULL
    // is given outright.
    EXPECT_NE(raw.exec("INSERT INTO orders (id, has_epos_info) VALUES ('o3', NULL)").find("NOT NULL"), std::string::npos);
    // The nullable flag has the same kind of CHECK and lets NULL through for the same reason.
    EXPECT_EQ(raw.exec("INSERT INTO order_payments (order_id, payment_id, is_voucher) VALUES ('o1', 'q', NULL)"), "");
}

}  // namespace
}  // namespace tovix::test
