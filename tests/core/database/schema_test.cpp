/*
 * Checks the schema of the database file from both sides: through the application's own open, and
 * through a raw connection that reads or damages the file between opens. A typical test opens and
 * closes the database to create the file, alters it with raw SQL, opens it again and compares what
 * the file and the log then hold. The literal tables below are the expected state, kept apart from
 * the declarations under test so that an accidental change to a declaration shows up. Their order
 * counts too, since it is compared with the order of creation.
 */
#include "database_fixture.h"

#include "core/database_sqlite/migration.h"
#include "core/database_sqlite/tables/app_settings_table.h"
#include "log_capture.h"

#include <QDir>

namespace tovix::test {
namespace {

// The definitions as the file must hold them.
const StoredSql kTableSql[] = {
    {"hydrated_state", R"(CREATE TABLE "hydrated_state" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key")))"},
    {"app_settings",
     R"(CREATE TABLE "app_settings" ("id" TEXT NOT NULL, "read_scale_weight" INTEGER NOT NULL DEFAULT 0 CHECK ("read_scale_weight" IN (0, 1)), "locale_code" TEXT NOT NULL DEFAULT 'ru', "printer_type" TEXT NOT NULL DEFAULT 'pdf', "price_tag_id" TEXT NULL, "price_tag_quantity_mode" TEXT NOT NULL DEFAULT 'leftover', PRIMARY KEY ("id")))"},
    {"debug_proxy_settings",
     R"(CREATE TABLE "debug_proxy_settings" ("id" TEXT NOT NULL, "enabled" INTEGER NOT NULL DEFAULT 0 CHECK ("enabled" IN (0, 1)), "host" TEXT NOT NULL DEFAULT '', "port" TEXT NOT NULL DEFAULT '', PRIMARY KEY ("id")))"},
    {"local_storage", R"(CREATE TABLE "local_storage" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key")))"},
    {"shop_phone_numbers",
     R"(CREATE TABLE "shop_phone_numbers" ("shop_id" TEXT NOT NULL REFERENCES shops (id) ON DELETE CASCADE, "phone_number" TEXT NOT NULL, PRIMARY KEY ("shop_id", "phone_number")))"},
    {"shop_cash_boxes",
     R"(CREATE TABLE "shop_cash_boxes" ("shop_id" TEXT NOT NULL REFERENCES shops (id) ON DELETE CASCADE, "id" TEXT NULL, "name" TEXT NULL, "is_active" INTEGER NULL CHECK ("is_active" IN (0, 1)), "e_pos" INTEGER NULL, "web_kassa" INTEGER NULL, PRIMARY KEY ("shop_id", "id")))"},
    {"cashboxes",
     R"(CREATE TABLE "cashboxes" ("id" TEXT NOT NULL, "company_id" TEXT NOT NULL REFERENCES company (id) ON DELETE CASCADE, "shop_id" TEXT NOT NULL, "name" TEXT NULL, "cheque_id" TEXT NULL, "e_pos" INTEGER NULL, "local_payment_types" INTEGER NULL CHECK ("local_payment_types" IN (0, 1)), PRIMARY KEY ("id", "company_id", "shop_id")))"},
    {"company_currency_rates",
     R"(CREATE TABLE "company_currency_rates" ("company_id" TEXT NOT NULL REFERENCES company_currencies (company_id) ON DELETE CASCADE, "source_currency" TEXT NULL, "target_currency" TEXT NULL, "rate" REAL NULL, PRIMARY KEY ("company_id", "source_currency", "target_currency")))"},
    {"user_roles",
     R"(CREATE TABLE "user_roles" ("user_id" TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE, "role_id" TEXT NULL, "role_name" TEXT NULL, PRIMARY KEY ("user_id", "role_id")))"},
    {"company_bookmarks",
     R"(CREATE TABLE "company_bookmarks" ("local_id" TEXT NOT NULL, "company_id" TEXT NOT NULL, "entity_type" TEXT NOT NULL, "entity_id" TEXT NOT NULL, "bookmark_position" INTEGER NOT NULL, "server_id" TEXT NULL, "entity_name" TEXT NULL, "entity_image" TEXT NULL, "sync_status" TEXT NOT NULL, "pending_op" TEXT NOT NULL, "updated_at" TEXT NOT NULL, "server_updated_at" TEXT NOT NULL, PRIMARY KEY ("local_id")))"},
    {"company",
     R"(CREATE TABLE "company" ("id" TEXT NOT NULL, "country_id" TEXT NULL, "time_zone_id" TEXT NULL, "name" TEXT NULL, "email" TEXT NULL, "legal_name" TEXT NULL, "address" TEXT NULL, "legal_country_id" TEXT NULL, "postcode" TEXT NULL, "inn" TEXT NULL, "mfo" TEXT NULL, "subdomen" TEXT NULL, "is_active" INTEGER NULL CHECK ("is_active" IN (0, 1)), "created_at" TEXT NULL, "shops_count" INTEGER NULL, "last_purchase_date" TEXT NULL, "segment_id" TEXT NULL, "segment_name" TEXT NULL, "is_blocked" INTEGER NULL CHECK ("is_blocked" IN (0, 1)), "time_zone_name" TEXT NULL, "time_zone_gmt" TEXT NULL, "is_paid" INTEGER NULL CHECK ("is_paid" IN (0, 1)), "is_test" INTEGER NULL CHECK ("is_test" IN (0, 1)), "login_from_web" INTEGER NULL CHECK ("login_from_web" IN (0, 1)), "finances_enabled" INTEGER NULL CHECK ("finances_enabled" IN (0, 1)), "sales_manager" TEXT NULL, "service_manager" TEXT NULL, "link_to_amocrm" TEXT NULL, "chargebee_client_id" TEXT NULL, PRIMARY KEY ("id")))"},
    {"shops",
     R"(CREATE TABLE "shops" ("id" TEXT NOT NULL, "company_id" TEXT NOT NULL REFERENCES company (id) ON DELETE CASCADE, "name" TEXT NULL, "cheque_id" TEXT NULL, "quadrature" REAL NULL, "facebook" TEXT NULL, "instagram" TEXT NULL, "telegram" TEXT NULL, "website" TEXT NULL, "has_unique_details" INTEGER NULL CHECK ("has_unique_details" IN (0, 1)), "legal_name" TEXT NULL, "address" TEXT NULL, "legal_country_id" TEXT NULL, "postcode" TEXT NULL, "cash_boxes_count" INTEGER NULL, "color" TEXT NULL, "nds" TEXT NULL, "inn" TEXT NULL, "company_inn" TEXT NULL, PRIMARY KEY ("id", "company_id")))"},
    {"shop_working_hours",
     R"(CREATE TABLE "shop_working_hours" ("shop_id" TEXT NOT NULL REFERENCES shops (id) ON DELETE CASCADE, "id" TEXT NULL, "week_day" INTEGER NULL, "start_time" TEXT NULL, "end_time" TEXT NULL, "is_active" INTEGER NULL CHECK ("is_active" IN (0, 1)), PRIMARY KEY ("shop_id", "id")))"},
    {"cashbox_payment_types",
     R"(CREATE TABLE "cashbox_payment_types" ("cashbox_id" TEXT NOT NULL REFERENCES cashboxes (id) ON DELETE CASCADE, "id" TEXT NULL, "is_active" INTEGER NULL CHECK ("is_active" IN (0, 1)), "company_payment_type_id" TEXT NULL, "company_id" TEXT NULL, "payment_type_id" TEXT NULL, "payment_type_name" TEXT NULL, "token" TEXT NULL, "name" TEXT NULL, "is_cash_payment_type" INTEGER NULL CHECK ("is_cash_payment_type" IN (0, 1)), "sequence" INTEGER NULL, "dont_show_in_make_payment" INTEGER NULL CHECK ("dont_show_in_make_payment" IN (0, 1)), PRIMARY KEY ("cashbox_id", "id", "company_payment_type_id")))"},
    {"company_payment_types",
     R"(CREATE TABLE "company_payment_types" ("id" TEXT NOT NULL, "company_id" TEXT NULL, "payment_type_id" TEXT NULL, "payment_type_name" TEXT NULL, "token" TEXT NULL, "name" TEXT NULL, "is_cash_payment_type" INTEGER NULL CHECK ("is_cash_payment_type" IN (0, 1)), "sequence" INTEGER NULL, "dont_show_in_make_payment" INTEGER NULL CHECK ("dont_show_in_make_payment" IN (0, 1)), "is_editable" INTEGER NULL CHECK ("is_editable" IN (0, 1)), PRIMARY KEY ("id")))"},
    {"company_currencies",
     R"(CREATE TABLE "company_currencies" ("company_id" TEXT NOT NULL, "retail_currency_type" TEXT NULL, "retail_currency_code" TEXT NULL, "retail_currency_precision" INTEGER NULL, PRIMARY KEY ("company_id")))"},
    {"company_supply_currencies",
     R"(CREATE TABLE "company_supply_currencies" ("company_id" TEXT NOT NULL REFERENCES company_currencies (company_id) ON DELETE CASCADE, "code" TEXT NULL, "type" TEXT NULL, PRIMARY KEY ("company_id", "code")))"},
    {"users",
     R"(CREATE TABLE "users" ("id" TEXT NOT NULL, "external_id" INTEGER NULL, "company_id" TEXT NULL, "phone_number" TEXT NULL, "first_name" TEXT NULL, "last_name" TEXT NULL, "birth_date" TEXT NULL, "gender" TEXT NULL, "can_login_from_mobile_app" INTEGER NULL CHECK ("can_login_from_mobile_app" IN (0, 1)), "can_login_from_multiple_devices" INTEGER NULL CHECK ("can_login_from_multiple_devices" IN (0, 1)), "num_of_devices" INTEGER NULL, "status_id" TEXT NULL, "is_active" INTEGER NULL CHECK ("is_active" IN (0, 1)), "image" TEXT NULL, "image_url" TEXT NULL, "is_image_avatar" INTEGER NULL CHECK ("is_image_avatar" IN (0, 1)), "language" TEXT NULL, "theme" TEXT NULL, "current_cashbox_id" TEXT NULL, "current_shop_id" TEXT NULL, "created_at" TEXT NULL, "updated_at" TEXT NULL, "deleted_at" INTEGER NULL, "telegram_id" INTEGER NULL, PRIMARY KEY ("id")))"},
    {"user_shops",
     R"(CREATE TABLE "user_shops" ("user_id" TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE, "shop_id" TEXT NULL, "shop_name" TEXT NULL, PRIMARY KEY ("user_id", "shop_id")))"},
    {"user_permissions", R"(CREATE TABLE "user_permissions" ("user_id" TEXT NOT NULL, PRIMARY KEY ("user_id")))"},
    {"permission_sections",
     R"(CREATE TABLE "permission_sections" ("user_id" TEXT NOT NULL REFERENCES user_permissions (user_id) ON DELETE CASCADE, "section_id" TEXT NULL, "key" TEXT NULL, "sequence_number" INTEGER NULL, PRIMARY KEY ("user_id", "section_id")))"},
    {"permissions",
     R"(CREATE TABLE "permissions" ("user_id" TEXT NOT NULL REFERENCES user_permissions (user_id) ON DELETE CASCADE, "section_id" TEXT NULL, "nested_under_id" TEXT NULL, "permission_id" TEXT NULL, "name" TEXT NULL, "route" TEXT NULL, "description" TEXT NULL, "sequence_number" INTEGER NULL, "is_active" INTEGER NULL CHECK ("is_active" IN (0, 1)), "slug" TEXT NULL, PRIMARY KEY ("user_id", "section_id", "permission_id")))"},
    {"cheques",
     R"(CREATE TABLE "cheques" ("id" TEXT NOT NULL, "name" TEXT NULL, "company_id" TEXT NULL, "has_logo" INTEGER NULL CHECK ("has_logo" IN (0, 1)), "logo" TEXT NULL, "local_logo_url" TEXT NULL, "width" REAL NULL, "length" REAL NULL, "alignment_type" TEXT NULL, "x_axis" REAL NULL, "y_axis" REAL NULL, "rotation" REAL NULL, "has_information_block" INTEGER NULL CHECK ("has_information_block" IN (0, 1)), "has_additional_info" INTEGER NULL CHECK ("has_additional_info" IN (0, 1)), "has_lower_block" INTEGER NULL CHECK ("has_lower_block" IN (0, 1)), "display_text" TEXT NULL, "has_bar_code" INTEGER NULL CHECK ("has_bar_code" IN (0, 1)), "is_default" INTEGER NULL CHECK ("is_default" IN (0, 1)), "logo_image_id" TEXT NULL, "logo_image_file_url" TEXT NULL, "logo_image_file_name" TEXT NULL, "logo_image_width" REAL NULL, "logo_image_height" REAL NULL, "logo_image_x_axis" REAL NULL, "logo_image_y_axis" REAL NULL, "logo_image_rotation" REAL NULL, "logo_image_container_height" REAL NULL, PRIMARY KEY ("id")))"},
    {"cheque_items",
     R"(CREATE TABLE "cheque_items" ("cheque_id" TEXT NOT NULL REFERENCES cheques (id) ON DELETE CASCADE, "item_id" TEXT NULL, "cheque_option_id" TEXT NULL, "product_characteristic_id" TEXT NULL, "sequence_number" INTEGER NULL, "is_active" INTEGER NULL CHECK ("is_active" IN (0, 1)), "option_id" TEXT NULL, "option_block_type" TEXT NULL, "option_name" TEXT NULL, "option_sequence_number" INTEGER NULL, PRIMARY KEY ("cheque_id", "item_id")))"},
    {"applications",
     R"(CREATE TABLE "applications" ("id" TEXT NOT NULL, "session_id" TEXT NULL, "language" TEXT NULL, "name" TEXT NULL, "phone_numbers_json" TEXT NULL, "email" TEXT NULL, "site" TEXT NULL, "short_description" TEXT NULL, "full_description" TEXT NULL, "image" TEXT NULL, "price" REAL NULL, "price_info" TEXT NULL, "price_currency" TEXT NULL, "trial_days_limit" INTEGER NULL, "created_by" TEXT NULL, "category" TEXT NULL, "footer_install_info" TEXT NULL, "event_activate" TEXT NULL, "event_edit" TEXT NULL, "event_deactivate" TEXT NULL, "status" INTEGER NULL, "created_at" TEXT NULL, "deleted_at" TEXT NULL, "app_company_status" INTEGER NULL, "app_activate_date" TEXT NULL, PRIMARY KEY ("id")))"},
};

// Every table of this build with its column count, in creation order.
const std::pair<const char*, int> kTables[] = {
    {"hydrated_state", 2},
    {"applications", 25},
    {"app_settings", 6},
    {"price_tag_templates", 8},
    {"sync_metadata", 13},
    {"sync_global_state", 7},
    {"debug_proxy_settings", 4},
    {"tovix_pay_pending_payment", 2},
    {"company", 29},
    {"shops", 19},
    {"shop_phone_numbers", 2},
    {"shop_working_hours", 6},
    {"shop_cash_boxes", 6},
    {"cashboxes", 7},
    {"cashbox_payment_types", 12},
    {"catalog_table_settings", 5},
    {"product_settings", 5},
    {"product_setting_discounts", 4},
    {"products", 60},
    {"product_barcodes", 3},
    {"product_shop_stocks", 26},
    {"product_shop_prices", 13},
    {"product_currency_prices", 10},
    {"product_promos", 7},
    {"product_promo_shops", 4},
    {"product_category_link", 11},
    {"product_category_parent_ids", 3},
    {"product_suppliers", 4},
    {"product_custom_fields", 6},
    {"product_set_products", 4},
    {"product_attributes", 7},
    {"product_supplier_stocks", 8},
    {"product_imports", 13},
    {"product_import_items", 13},
    {"orders", 70},
    {"order_customers", 6},
    {"order_customer_phone_numbers", 2},
    {"order_users", 6},
    {"order_debts", 20},
    {"order_debt_payments", 3},
    {"order_skip_fields", 9},
    {"order_skip_field_values", 3},
    {"order_promo_codes", 2},
    {"order_items", 29},
    {"order_item_sellers", 8},
    {"order_item_seller_roles", 4},
    {"order_item_marking_codes", 3},
    {"order_item_marking_code_infos", 4},
    {"order_item_products", 28},
    {"order_item_product_shop_stocks", 27},
    {"order_item_product_shop_prices", 14},
    {"order_item_product_currency_prices", 11},
    {"order_item_product_promos", 8},
    {"order_item_product_promo_shops", 5},
    {"order_item_product_set_products", 5},
    {"order_item_product_custom_fields", 7},
    {"order_payments", 8},
    {"order_payment_company_payment_types", 12},
    {"customers", 41},
    {"customer_phone_numbers", 2},
    {"customer_cards", 5},
    {"customer_groups", 4},
    {"customer_list_columns", 3},
    {"outbound_operations", 27},
    {"outbound_operation_dependencies", 6},
    {"client_debts", 27},
    {"client_debt_payment_ids", 2},
    {"client_debt_contact_phones", 2},
    {"client_debt_transactions", 21},
    {"client_debt_transaction_payments", 7},
    {"client_debt_transaction_customer_phones", 3},
    {"users", 24},
    {"user_shops", 3},
    {"user_roles", 3},
    {"user_permissions", 1},
    {"permission_sections", 4},
    {"permissions", 10},
    {"company_payment_types", 10},
    {"company_currencies", 4},
    {"company_currency_rates", 4},
    {"company_supply_currencies", 3},
    {"cheques", 27},
    {"cheque_items", 10},
    {"loyalty_programs", 10},
    {"loyalty_program_levels", 6},
    {"company_bookmarks", 12},
    {"catalog_categories", 10},
    {"catalog_category_parent_ids", 2},
    {"brands", 4},
    {"suppliers", 9},
    {"supplier_phone_numbers", 2},
    {"product_characteristics", 10},
    {"measurement_units", 7},
    {"local_storage", 2},
    {"product_import_outbound_operations", 27},
    {"product_import_outbound_dependencies", 6},
    {"product_import_hidden_columns", 3},
    {"pending_debt_payments", 15},
    {"fiscal_refunds", 5},
    {"product_stock_holds", 5},
};

// The indexes in creation order, each with the text SQLite keeps for it. The comparison is by
// exact string, so spacing, quoting and UNIQUE all count. The position counts as well: an index
// declared in the middle of the catalogue must be entered at the same place here, not at the end.
const StoredSql kIndexSql[] = {
    {"shop_company_id", "CREATE INDEX shop_company_id ON shops (company_id)"},
    {"shop_id", "CREATE UNIQUE INDEX shop_id ON shops (id)"},
    {"shop_id_company_id", "CREATE UNIQUE INDEX shop_id_company_id ON shops (id, company_id)"},
    {"cashbox_shop_id", "CREATE INDEX cashbox_shop_id ON cashboxes (shop_id)"},
    {"cashbox_id", "CREATE UNIQUE INDEX cashbox_id ON cashboxes (id)"},
    {"cashbox_company_id", "CREATE INDEX cashbox_company_id ON cashboxes (company_id)"},
    {"product_company_sku_barcode", "CREATE INDEX product_company_sku_barcode ON products (company_id, sku, barcode)"},
    {"product_created_at", "CREATE INDEX product_created_at ON products (created_at)"},
    {"product_barcode_lower", "CREATE INDEX product_barcode_lower ON products (barcode_lower)"},
    {"product_category_id", "CREATE INDEX product_category_id ON products (category_id)"},
    {"product_brand_id", "CREATE INDEX product_brand_id ON products (brand_id)"},
    {"product_measurement_unit_id", "CREATE INDEX product_measurement_unit_id ON products (measurement_unit_id)"},
    {"product_type_id", "CREATE INDEX product_type_id ON products (product_type_id)"},
    {"product_scale_code", "CREATE INDEX product_scale_code ON products (scale_code)"},
    {"product_created_offline", "CREATE INDEX product_created_offline ON products (created_offline)"},
    {"product_barcode_value_lower", "CREATE INDEX product_barcode_value_lower ON product_barcodes (barcode_lower)"},
    {"product_shop_stock_shop_active",
     "CREATE INDEX product_shop_stock_shop_active ON product_shop_stocks (shop_id, total_active_measurement_value)"},
    {"product_shop_price_shop", "CREATE INDEX product_shop_price_shop ON product_shop_prices (shop_id)"},
    {"product_category_link_category", "CREATE INDEX product_category_link_category ON product_category_link (category_id)"},
    {"product_supplier_supplier", "CREATE INDEX product_supplier_supplier ON product_suppliers (supplier_id)"},
    {"product_import_company_shop", "CREATE INDEX product_import_company_shop ON product_imports (company_id, shop_id)"},
    {"product_import_item_import", "CREATE INDEX product_import_item_import ON product_import_items (import_id)"},
    {"product_import_item_card", "CREATE UNIQUE INDEX product_import_item_card ON product_import_items (import_id, product_id)"},
    {"order_company_id", "CREATE INDEX order_company_id ON orders (company_id)"},
    {"order_parent_id", "CREATE INDEX order_parent_id ON orders (parent_id)"},
    {"order_number", "CREATE INDEX order_number ON orders (order_number)"},
    {"order_display_sold_at", "CREATE INDEX order_display_sold_at ON orders (display_sold_at)"},
    {"order_created_at", "CREATE INDEX order_created_at ON orders (created_at)"},
    {"order_shop_id", "CREATE INDEX order_shop_id ON orders (shop_id)"},
    {"order_customer_id", "CREATE INDEX order_customer_id ON orders (customer_id)"},
    {"order_user_id", "CREATE INDEX order_user_id ON orders (user_id)"},
    {"order_cashbox_history_id", "CREATE INDEX order_cashbox_history_id ON orders (cashbox_history_id)"},
    {"order_error_type", "CREATE INDEX order_error_type ON orders (error_type)"},
    {"order_number_lower", "CREATE INDEX order_number_lower ON orders (order_number_lower)"},
    {"order_item_product_id", "CREATE INDEX order_item_product_id ON order_items (product_id)"},
    {"order_item_seller_seller_id", "CREATE INDEX order_item_seller_seller_id ON order_item_sellers (seller_id)"},
    {"order_payment_company_payment_type_id", "CREATE INDEX order_payment_company_payment_type_id ON order_payments (company_payment_type_id)"},
    {"customer_created_offline", "CREATE INDEX customer_created_offline ON customers (created_offline)"},
    {"customer_phone_number_value", "CREATE INDEX customer_phone_number_value ON customer_phone_numbers (phone_number)"},
    {"customer_group_group_id", "CREATE INDEX customer_group_group_id ON customer_groups (group_id)"},
    {"outbound_operation_operation_id", "CREATE INDEX outbound_operation_operation_id ON outbound_operations (operation_id)"},
    {"outbound_operation_company_status_next", "CREATE INDEX outbound_operation_company_status_next ON outbound_operations (company_id, status, next_attempt_at_ms)"},
    {"outbound_operation_entity_id", "CREATE INDEX outbound_operation_entity_id ON outbound_operations (entity_id)"},
    {"outbound_operation_history_root", "CREATE INDEX outbound_operation_history_root ON outbound_operations (history_root_id, sequence)"},
    {"outbound_operation_dependency_entity_id", "CREATE INDEX outbound_operation_dependency_entity_id ON outbound_operation_dependencies (entity_id)"},
    {"client_debt_customer_id", "CREATE INDEX client_debt_customer_id ON client_debts (customer_id)"},
    {"client_debt_shop_id", "CREATE INDEX client_debt_shop_id ON client_debts (shop_id)"},
    {"client_debt_created_by_id", "CREATE INDEX client_debt_created_by_id ON client_debts (created_by_id)"},
    {"client_debt_order_id", "CREATE INDEX client_debt_order_id ON client_debts (order_id)"},
    {"client_debt_transaction_payment_company_payment_type_id", "CREATE INDEX client_debt_transaction_payment_company_payment_type_id ON client_debt_transaction_payments (company_payment_type_id)"},
    {"product_scale_plu", "CREATE INDEX product_scale_plu ON products (scale_plu)"},
    {"product_name_order", "CREATE INDEX product_name_order ON products (name, id, is_visible, product_type_id)"},
    {"product_import_item_import_name", "CREATE INDEX product_import_item_import_name ON product_import_items (import_id, product_name, id, measurement_value)"},
};

class SchemaTest : public DatabaseTest {};

// Takes the file from nothing to the full schema and checks it at three depths: the exact SQL of
// the tables listed in kTableSql, the names and order of all declared tables and indexes, and the
// column count of each table. A table without an entry in kTableSql is therefore held only by its
// name, place and number of columns.
TEST_F(SchemaTest, FreshFileHoldsTheDeclaredSchemaAtVersion22InWalMode) {
    auto db = openDb();
    EXPECT_TRUE(db->createdByThisOpen());
    // Closed before the raw connection opens, so the checks below see what reached the file and
    // not the state of a live session.
    closeDb(db);

    RawDb raw(dbPath());
    EXPECT_EQ(raw.one("PRAGMA user_version"), "22");
    // Both settings can be read by another connection because SQLite records them in the file: the
    // version in its header, and WAL as a persistent journal mode.
    EXPECT_EQ(raw.one("PRAGMA journal_mode"), "wal");
    for (const auto& t : kTableSql) {
        // sqlite_master returns the text of the CREATE statement, so a changed default, CHECK or
        // REFERENCES fails here even when the column count stays the same.
        EXPECT_EQ(raw.one(std::string("select sql from sqlite_master where type = 'table' and name = '") + t.name + "'"), t.sql) << t.name;
    }
    for (const auto& i : kIndexSql) {
        EXPECT_EQ(raw.one(std::string("select sql from sqlite_master where type = 'index' and name = '") + i.name + "'"), i.sql) << i.name;
    }
    // Tables in catalogue order, then the indexes.
    std::vector<std::string> expected;
    // The list has the form of the rows read below, type and name joined by a bar:
    // "table|hydrated_state" comes first, "table|product_stock_holds" is the 100th entry and
    // "index|shop_company_id" the 101st.
    for (const auto& [name, count] : kTables) expected.push_back(std::string("table|") + name);
    for (const auto& i : kIndexSql) expected.push_back(std::string("index|") + i.name);
    // The search index sits beside the declared schema under its own prefix.
    EXPECT_EQ(raw.rows("select type, name from sqlite_master where name not like 'sqlite_%' and name not like 'search\\_index\\_%' escape '\\' "
                       "order by rowid"),
              expected);
    // The names have matched by now, so this loop is about the shape: "company", for example, must
    // report 29 columns. A column added to a declaration needs its count raised in kTables, and
    // its text in kTableSql if the table is listed there.
    for (const auto& [name, count] : kTables) {
        EXPECT_EQ(raw.one(std::string("select count(*) from pragma_table_info('") + name + "')"), std::to_string(count)) << name;
    }
}

// The counterpart of the fresh file: a second open of a complete file must neither report a
// creation nor find anything to repair, and must still set up its connection.
TEST_F(SchemaTest, ReopeningAnExistingFileIsNotACreation) {
    auto db = openDb();
    closeDb(db);
    // The capture starts after the first open has ended, so messages from creating the file cannot
    // be counted against the second one.
    LogCapture log;
    db = openDb();
    EXPECT_FALSE(db->createdByThisOpen());
    // The text stops at "lack" on purpose: it is the common beginning of "lacked", the warning
    // about repaired parts, and "lacks", the error about parts that could not be created. One
    // count of zero rules out both.
    EXPECT_EQ(log.count(QStringLiteral("TovixSqliteDatabase: the file lack")), 0);  // a complete file is not repaired
    EXPECT_TRUE(onDb(*db, [](sql::Session& s) { return std::get<qint64>(*s.scalar("PRAGMA foreign_keys")) == 1; }));
}

// Covers the three kinds of damage in one open: a whole table, single columns of a table that is
// still there, and an index whose table is intact. It also checks that the repair leaves rows and
// foreign tables alone.
TEST_F(SchemaTest, MissingTableColumnAndIndexAreRepairedOnTheNextOpen) {
    auto db = openDb();
    closeDb(db);
    {
        // The inner block ends the raw connection before the database is opened again, so the
        // repair does not meet a second connection on the file.
        RawDb raw(dbPath());
        ASSERT_EQ(raw.exec("DROP TABLE company_bookmarks"), "");
        // The table cashboxes stays, so the index has to be noticed as missing by itself; a repair
        // that made indexes only along with new tables would miss it.
        ASSERT_EQ(raw.exec("DROP INDEX cashbox_company_id"), "");
        // app_settings as an older build wrote it: two columns short.
        ASSERT_EQ(raw.exec("DROP TABLE app_settings; CREATE TABLE app_settings (id TEXT NOT NULL PRIMARY KEY, "
                           "read_scale_weight INTEGER NOT NULL DEFAULT 0, locale_code TEXT NOT NULL DEFAULT 'ru', "
                           "printer_type TEXT NOT NULL DEFAULT 'pdf'); INSERT INTO app_settings (id) VALUES ('default');"
                           "CREATE TABLE extra_table (x TEXT)"),
                  "");
    }
    // Started after the damage and before the open, so it holds the messages of the repairing open
    // alone.
    LogCapture log;
    db = openDb();
    // The flag is about the file, not about its contents: an open that creates a table in an
    // existing file still does not count as a creation.
    EXPECT_FALSE(db->createdByThisOpen());
    // The repair runs during the open, so nothing else has to be done with the database before the
    // file is inspected.
    closeDb(db);
    // What was created, in catalogue order: tables and their columns first, then the indexes.
    EXPECT_EQ(log.count(QStringLiteral("WARNING"),
                        QStringLiteral("TovixSqliteDatabase: the file lacked part of the schema, created app_settings.price_tag_id, "
                                       "app_settings.price_tag_quantity_mode, company_bookmarks, cashbox_company_id")),
              1);

    RawDb raw(dbPath());
    // The index 9 is the place of company_bookmarks in kTableSql, counted from 0. An entry
    // inserted before it shifts the place, and this line must follow. The repaired table must have
    // the same text as one in a fresh file.
    EXPECT_EQ(raw.one("select sql from sqlite_master where name = 'company_bookmarks'"), kTableSql[9].sql);
    EXPECT_EQ(raw.one("select sql from sqlite_master where name = 'cashbox_company_id'"),
              "CREATE INDEX cashbox_company_id ON cashboxes (company_id)");
    // The row written before the repair shows how added columns are filled: price_tag_id is
    // nullable and has no default, so it reads NULL, while price_tag_quantity_mode takes its
    // declared default 'leftover'.
    EXPECT_EQ(raw.one("select price_tag_id, price_tag_quantity_mode from app_settings"), "NULL|leftover");
    // A table the catalogue does not know must survive: the repair adds what is missing and does
    // not clear away what is extra.
    EXPECT_EQ(raw.one("select count(*) from sqlite_master where name = 'extra_table'"), "1");
}

// A part of the schema that cannot be repaired must not stop the rest. One impossible column takes
// down the one index that needs it; the columns, the table and the indexes that come after it are
// still created and the database opens.
TEST_F(SchemaTest, AnEntityThatCannotBeCreatedIsSkippedAndTheOpenGoesOn) {
    auto db = openDb();
    closeDb(db);
    {
        // The inserted row matters, since it would have no value for a NOT NULL column without a
        // default. Dropping cashboxes also drops its indexes, which is why the statement for
        // cashbox_shop_id says IF EXISTS, and why cashbox_id and cashbox_company_id have to be
        // built again as well.
        RawDb raw(dbPath());
        // cashboxes, holding a row, without its NOT NULL shop_id: that column cannot be added (no
        // default), and
        // the index over it cannot be built either.
        ASSERT_EQ(raw.exec("DROP TABLE cashbox_payment_types; DROP TABLE cashboxes; "
                           "CREATE TABLE cashboxes (id TEXT NOT NULL, company_id TEXT NOT NULL); INSERT INTO cashboxes VALUES ('b', 'c'); "
                           "DROP INDEX IF EXISTS cashbox_shop_id"),
                  "");
    }
    LogCapture log;
    // No failure is expected to come out of this call: the errors are looked for in the log, and
    // the database has to be usable for the query that follows.
    db = openDb();
    const auto columns = onDb(*db, [](sql::Session& s) {
        QStringList out;
        auto stmt = s.prepare("select name from pragma_table_info('cashboxes')");
        while (stmt->step()) out << stmt->text(0);
        return out;
    });
    closeDb(db);
    // The first two columns are the ones the table was made with; the other four were appended in
    // declared order. shop_id, declared between company_id and name, is absent, so the loop over
    // the columns went on after its failure.
    EXPECT_EQ(columns, (QStringList{"id", "company_id", "name", "cheque_id", "e_pos", "local_payment_types"}));
    RawDb raw(dbPath());
    // The index on shop_id is tried after the tables, when its column is still missing, and so it
    // fails as a consequence of the first failure.
    EXPECT_EQ(raw.one("select count(*) from sqlite_master where name = 'cashbox_shop_id'"), "0");
    // One table and two indexes. They need just the id and company_id columns, which the damaged
    // table has, so the missing shop_id must not hold them back.
    EXPECT_EQ(raw.one("select count(*) from sqlite_master where name in ('cashbox_payment_types', 'cashbox_id', 'cashbox_company_id')"), "3");
    // Failures are logged one by one, each with its own error, whereas the successful repairs
    // share a single warning. A column is labelled table.column and an index by its bare name.
    for (const char* label : {"cashboxes.shop_id", "cashbox_shop_id"}) {
        EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("TovixSqliteDatabase: the file lacks %1, and it could not be created").arg(label)), 1)
            << label;
    }
    // The warning names what was really created, so neither cashboxes.shop_id nor cashbox_shop_id
    // may appear in it. The order is again the catalogue's: the columns of cashboxes, then
    // cashbox_payment_types, which follows it in kTables, then the indexes.
    EXPECT_EQ(log.count(QStringLiteral("WARNING"),
                        QStringLiteral("TovixSqliteDatabase: the file lacked part of the schema, created cashboxes.name, cashboxes.cheque_id, "
                                       "cashboxes.e_pos, cashboxes.local_payment_types, cashbox_payment_types, cashbox_id, cashbox_company_id")),
              1);
}

// The version number in the file must not decide whether the schema gets completed. The same
// sparse file is stamped with a low version, the one just below, the current one and a higher one,
// and all four must end up alike. The case 22 is the one where a check of the number alone would
// find nothing to do.
TEST_F(SchemaTest, OlderNewerAndUnindexedVersion22FilesAreBroughtTo22) {
    // 22 stands for a file written at version 22 before the PLU index was declared.
    for (int from : {4, 21, 22, 23}) {
        // Adds the starting version to each failure message in the loop; without it the four
        // rounds could not be told apart.
        SCOPED_TRACE(from);
        // Each round starts from a file of its own. The -wal and -shm companions go with it,
        // because SQLite would otherwise find side files that belong to the deleted database next
        // to the new one.
        QFile::remove(dbPath());
        QFile::remove(dbPath() + "-wal");
        QFile::remove(dbPath() + "-shm");
        {
            // Two tables out of the hundred, and app_settings with two of its six columns.
            // read_scale_weight is stored as 1, which is not its default of 0, so a table that was
            // rebuilt instead of extended would show.
            RawDb raw(dbPath());
            ASSERT_EQ(raw.exec("CREATE TABLE hydrated_state (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL);"
                               "CREATE TABLE app_settings (id TEXT NOT NULL PRIMARY KEY, read_scale_weight INTEGER NOT NULL DEFAULT 0);"
                               "INSERT INTO app_settings (id, read_scale_weight) VALUES ('default', 1);"
                               "PRAGMA user_version = " +
                               std::to_string(from)),
                      "");
        }
        auto db = openDb();
        // False for an old version too: bringing a file up to date is not a creation.
        EXPECT_FALSE(db->createdByThisOpen());
        closeDb(db);
        RawDb raw(dbPath());
        // The stamp ends at 22 from either side: 4 and 21 are raised, 22 stays and 23 is lowered.
        EXPECT_EQ(raw.one("PRAGMA user_version"), "22");
        // The first two values come from the old row; the other four belong to columns that were
        // added and show their defaults, with NULL for the nullable price_tag_id.
        EXPECT_EQ(raw.one("select id, read_scale_weight, locale_code, printer_type, price_tag_id, price_tag_quantity_mode from app_settings"),
                  "default|1|ru|pdf|NULL|leftover");
        // The three are shop_company_id, shop_id and shop_id_company_id. The automatic indexes of
        // the shop tables do not match, as SQLite starts their names with sqlite_autoindex. A new
        // index whose name begins with "shop" would change this count.
        EXPECT_EQ(raw.one("select count(*) from sqlite_master where type = 'index' and name like 'shop%'"), "3");
        // A sample for the tables the old file did not have at all.
        EXPECT_EQ(raw.one("select count(*) from sqlite_master where name = 'local_storage'"), "1");
        // The next free PLU is read from the index, not by a scan of every product.
        EXPECT_EQ(raw.one("select sql from sqlite_master where type = 'index' and name = 'product_scale_plu'"),
                  "CREATE INDEX product_scale_plu ON products (scale_plu)");
        // With an index on the column SQLite answers max() by going to the end of the index, which
        // the plan calls a SEARCH; a plan with SCAN would mean reading all entries. The plan does
        // not need any rows in products.
        const std::string plan = raw.one("EXPLAIN QUERY PLAN SELECT max(\"scale_plu\") FROM \"products\"");
        // Compared by its ending, since the row begins with the numeric columns of the plan. The
        // wording is SQLite's own and may change with the library, in which case this line fails
        // although the index is still used.
        EXPECT_TRUE(plan.ends_with("|SEARCH products USING COVERING INDEX product_scale_plu")) << plan;
    }
}

// Tests the two helpers directly on a table made to disagree with its declaration. "Exists" is
// decided by name alone: a column of the right name and the wrong type counts as present and is
// not converted.
TEST_F(SchemaTest, EnsuringAColumnLeavesAnExistingOneAsItIs) {
    auto db = openDb();
    onDb(*db, [](sql::Session& s) {
        // locale_code is declared as TEXT with the default 'ru' in app_settings; here it is an
        // INTEGER without a default, so any rewrite would be visible.
        s.exec("CREATE TABLE probe (id TEXT NOT NULL, locale_code INTEGER)");
        // auto makes a copy, so the new name below applies to this description and not to the one
        // AppSettingsTable works with. The columns remain those of app_settings.
        auto probe = AppSettingsTable::info();
        probe.name = "probe";
        // Present under this name, so nothing must happen.
        sql::addColumnIfNotExists(s, probe, *probe.column("locale_code"));
        // The opposite case, a column that is really missing, shows that the helper does add
        // something and that the line above did not pass for want of any effect.
        sql::addColumnIfNotExists(s, probe, *probe.column("printer_type"));
        sql::createTableIfNotExists(s, probe);  // exists: not altered
    });
    closeDb(db);
    RawDb raw(dbPath());
    // Three columns and no more: had the last call altered the table, the other columns of
    // app_settings would be here. SQLite gives dflt_value as SQL text, so the default of
    // printer_type keeps its quotes.
    EXPECT_EQ(raw.rows("select name, type, dflt_value from pragma_table_info('probe')"),
              (std::vector<std::string>{"id|TEXT|NULL", "locale_code|INTEGER|NULL", "printer_type|TEXT|'pdf'"}));
}

// Pins the numbering of the catalogue and ties its contents to the lists above. The numbers run
// without gaps, so a new table or index goes at the end of its kind, and the counts here and in
// the lists have to follow.
TEST_F(SchemaTest, CatalogueKeepsItsNumberingAndSkipsUndeclaredSlots) {
    const auto& c = sql::SchemaCatalogue::main();
    // Asserted and not just expected: with another number of slots the loops below would report a
    // long run of misleading mismatches.
    ASSERT_EQ(c.tableSlots().size(), 100u);
    ASSERT_EQ(c.indexSlots().size(), 53u);
    // Tables are numbered from 1 to 100.
    for (std::size_t i = 0; i < c.tableSlots().size(); ++i) EXPECT_EQ(c.tableSlots()[i].number, int(i) + 1);
    // Indexes start at 100 and end at 152. The number 100 thus belongs to both the last table and
    // the first index, so a number identifies a slot only together with its kind.
    for (std::size_t i = 0; i < c.indexSlots().size(); ++i) EXPECT_EQ(c.indexSlots()[i].number, int(i) + 100);
    for (const auto& slot : c.tableSlots()) {
        // info is tested before it is called, as a slot may have a name without a declaration
        // behind it. Where there is one, its own name must agree with that of the slot.
        if (slot.info) {
            EXPECT_EQ(slot.info().name, slot.name);
        }
    }
    // Links the catalogue to the expected lists, so an entry added to one side alone is noticed
    // even without opening a file.
    EXPECT_EQ(c.allTables().size(), std::size(kTables));
    EXPECT_EQ(c.allIndexes().size(), std::size(kIndexSql));
    // Every slot is declared.
    EXPECT_EQ(c.allTables().size(), 100u);
    EXPECT_EQ(c.allIndexes().size(), 53u);
    EXPECT_EQ(c.table("products")->columns.size(), 60u);
    // The argument true adds IF NOT EXISTS. SQLite leaves that clause out of the text it stores,
    // which is why the entries of kIndexSql do not have it.
    EXPECT_EQ(c.index("product_created_at")->createSql(true), "CREATE INDEX IF NOT EXISTS product_created_at ON products (created_at)");
    // The children are followed through several levels: shops refers to company,
    // shop_phone_numbers to shops, and cashbox_payment_types reaches company through cashboxes. A
    // company_id column is not enough: company_bookmarks has one without REFERENCES and is not a
    // child.
    const auto& children = c.cascadeChildren("company");
    for (const char* t : {"shops", "shop_phone_numbers", "shop_working_hours", "shop_cash_boxes", "cashboxes", "cashbox_payment_types",
                          "product_settings", "product_setting_discounts"}) {
        // Looks each name up wherever it stands, so the order of the children is left open.
        EXPECT_NE(std::find(children.begin(), children.end(), t), children.end()) << t;
    }
    // Together with the loop this makes the match exact: eight different names were found, so a
    // size of 8 leaves no room for another table or for a duplicate reached by two paths.
    EXPECT_EQ(children.size(), 8u);
}

}  // namespace
}  // namespace tovix::test
