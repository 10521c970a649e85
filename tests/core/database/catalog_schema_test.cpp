/*
 * Pins the SQL shape of the catalogue tables and how opening a file repairs it. The fixture opens
 * and closes the database once so that a complete file exists, and the tests then work on that
 * file through RawDb connections. The first tests read the stored CREATE statements and try
 * cascades, foreign keys, null key parts and flag checks directly in SQL. The later ones drop a
 * table, index or column, or set an older version number, then run openDb and closeDb and inspect
 * the result. The table statements at namespace scope are the reference text.
 */
#include "database_fixture.h"

namespace tovix::test {
namespace {

// The catalogue tables as the file must hold them.
const StoredSql kCatalogueTableSql[] = {
    {"price_tag_templates",
     R"(CREATE TABLE "price_tag_templates" ("id" TEXT NOT NULL, "name" TEXT NOT NULL DEFAULT '', "width_mm" REAL NULL, "height_mm" REAL NULL, "barcode_type" TEXT NULL, "properties_json" TEXT NULL, "sort_order" INTEGER NOT NULL DEFAULT 0, "updated_at" TEXT NULL, PRIMARY KEY ("id")))"},
    {"catalog_table_settings",
     R"(CREATE TABLE "catalog_table_settings" ("company_id" TEXT NOT NULL, "shop_id" TEXT NOT NULL, "columns_json" TEXT NOT NULL, "show_by_shops" INTEGER NOT NULL DEFAULT 0 CHECK ("show_by_shops" IN (0, 1)), "updated_at" TEXT NOT NULL, PRIMARY KEY ("company_id", "shop_id")))"},
    {"product_settings",
     R"(CREATE TABLE "product_settings" ("company_id" TEXT NOT NULL REFERENCES company (id) ON DELETE CASCADE, "discount_limit_enabled" INTEGER NOT NULL CHECK ("discount_limit_enabled" IN (0, 1)), "product_discount_limit" REAL NOT NULL, "free_price_limit" INTEGER NOT NULL CHECK ("free_price_limit" IN (0, 1)), "no_discount_below_cost" INTEGER NOT NULL CHECK ("no_discount_below_cost" IN (0, 1)), PRIMARY KEY ("company_id")))"},
    {"product_setting_discounts",
     R"(CREATE TABLE "product_setting_discounts" ("id" TEXT NOT NULL, "company_id" TEXT NOT NULL REFERENCES product_settings (company_id) ON DELETE CASCADE, "value" REAL NOT NULL, "sequence" INTEGER NOT NULL, PRIMARY KEY ("company_id", "id")))"},
    {"products",
     R"(CREATE TABLE "products" ("id" TEXT NOT NULL, "server_confirmed_at_ms" INTEGER NULL, "parent_id" TEXT NULL, "company_id" TEXT NULL, "category_id" TEXT NULL, "is_variative" INTEGER NULL CHECK ("is_variative" IN (0, 1)), "name" TEXT NULL, "name_lower" TEXT NULL, "base_name" TEXT NULL, "base_name_lower" TEXT NULL, "sku" TEXT NULL, "sku_lower" TEXT NULL, "main_image_url" TEXT NULL, "barcode" TEXT NULL, "barcode_lower" TEXT NULL, "retail_price" REAL NULL, "supply_price" REAL NULL, "description" TEXT NULL, "measurement_type" TEXT NULL, "measurement_unit_id" TEXT NULL, "measurement_unit_name" TEXT NULL, "measurement_unit_company_id" TEXT NULL, "measurement_unit_short_name" TEXT NULL, "measurement_unit_precision" TEXT NULL, "measurement_unit_is_default" INTEGER NULL CHECK ("measurement_unit_is_default" IN (0, 1)), "supplier_id" TEXT NULL, "product_type_id" TEXT NULL, "created_at" TEXT NULL, "updated_at" TEXT NULL, "is_marked" INTEGER NULL CHECK ("is_marked" IN (0, 1)), "brand_id" TEXT NULL, "brand_name" TEXT NULL, "stocktaking_is_added" INTEGER NULL CHECK ("stocktaking_is_added" IN (0, 1)), "variation_id" TEXT NULL, "is_archived" INTEGER NULL CHECK ("is_archived" IN (0, 1)), "free_price" INTEGER NULL CHECK ("free_price" IN (0, 1)), "min_price" REAL NULL, "max_price" REAL NULL, "archived_at" TEXT NULL, "archived_by_id" TEXT NULL, "archived_by_name" TEXT NULL, "deleted" INTEGER NULL CHECK ("deleted" IN (0, 1)), "is_visible" INTEGER NOT NULL DEFAULT 0 CHECK ("is_visible" IN (0, 1)), "is_scalable" INTEGER NULL CHECK ("is_scalable" IN (0, 1)), "scale_code" INTEGER NULL, "scale_plu" INTEGER NULL, "total_supply_price" REAL NULL, "total_retail_price" REAL NULL, "total_active_supply_price" REAL NULL, "total_active_retail_price" REAL NULL, "total_inactive_supply_price" REAL NULL, "total_inactive_retail_price" REAL NULL, "total_measurement_value" REAL NULL, "total_active_measurement_value" REAL NULL, "total_inactive_measurement_value" REAL NULL, "created_offline" INTEGER NULL CHECK ("created_offline" IN (0, 1)), "outbound_shop_id" TEXT NULL, "outbound_revision" INTEGER NOT NULL DEFAULT 0, "outbound_profit_margin" REAL NULL, "outbound_plu_generated" INTEGER NULL CHECK ("outbound_plu_generated" IN (0, 1)), PRIMARY KEY ("id")))"},
    {"product_barcodes",
     R"(CREATE TABLE "product_barcodes" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "barcode" TEXT NOT NULL, "barcode_lower" TEXT NOT NULL, PRIMARY KEY ("product_id", "barcode")))"},
    {"product_shop_stocks",
     R"(CREATE TABLE "product_shop_stocks" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "shop_id" TEXT NULL, "small_left_measurement_value" REAL NULL, "has_trigger" INTEGER NULL CHECK ("has_trigger" IN (0, 1)), "total_measurement_value" REAL NULL, "total_min_supply_price" REAL NULL, "total_max_supply_price" REAL NULL, "total_supply_sum" REAL NULL, "total_active_measurement_value" REAL NULL, "total_active_min_supply_price" REAL NULL, "total_active_max_supply_price" REAL NULL, "total_active_supply_sum" REAL NULL, "total_inactive_measurement_value" REAL NULL, "total_inactive_supply_sum" REAL NULL, "total_sold_measurement_value" REAL NULL, "total_imported_measurement_value" REAL NULL, "total_transfer_arrived_measurement_value" REAL NULL, "total_transfered_measurement_value" REAL NULL, "total_in_transfer_measurement_value" REAL NULL, "total_in_transfer_supply_sum" REAL NULL, "total_written_off_measurement_value" REAL NULL, "import_started_measurement_value" REAL NULL, "is_small_left" INTEGER NULL CHECK ("is_small_left" IN (0, 1)), "total_retail_sum" REAL NULL, "total_active_retail_sum" REAL NULL, "total_inactive_retail_sum" REAL NULL, PRIMARY KEY ("product_id", "shop_id")))"},
    {"product_shop_prices",
     R"(CREATE TABLE "product_shop_prices" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "shop_id" TEXT NULL, "retail_price" REAL NULL, "retail_currency" TEXT NULL, "supply_currency" TEXT NULL, "min_supply_price" REAL NULL, "max_supply_price" REAL NULL, "supply_price" REAL NULL, "wholesale_price" REAL NULL, "min_price" REAL NULL, "max_price" REAL NULL, "from_supply_price" REAL NULL, "promo_price" REAL NULL, PRIMARY KEY ("product_id", "shop_id")))"},
    {"product_currency_prices",
     R"(CREATE TABLE "product_currency_prices" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "shop_id" TEXT NULL, "currency" TEXT NULL, "retail_price" REAL NULL, "min_supply_price" REAL NULL, "max_supply_price" REAL NULL, "supply_price" REAL NULL, "wholesale_price" REAL NULL, "min_price" REAL NULL, "max_price" REAL NULL, PRIMARY KEY ("product_id", "shop_id", "currency")))"},
    {"product_promos",
     R"(CREATE TABLE "product_promos" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "shop_id" TEXT NULL, "promo_id" TEXT NULL, "external_id" TEXT NULL, "name" TEXT NULL, "discount_value" REAL NULL, "discount_type" TEXT NULL, PRIMARY KEY ("product_id", "shop_id", "promo_id")))"},
    {"product_promo_shops",
     R"(CREATE TABLE "product_promo_shops" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "shop_id" TEXT NULL, "promo_id" TEXT NULL, "promo_shop_id" TEXT NOT NULL, PRIMARY KEY ("product_id", "shop_id", "promo_id", "promo_shop_id")))"},
    {"product_category_link",
     R"(CREATE TABLE "product_category_link" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "category_id" TEXT NULL, "name" TEXT NULL, "parent_id" TEXT NULL, "product_count" INTEGER NULL, "company_id" TEXT NULL, "is_open" INTEGER NULL CHECK ("is_open" IN (0, 1)), "level_number" INTEGER NULL, "from_parent" INTEGER NULL CHECK ("from_parent" IN (0, 1)), "super_parent_id" TEXT NULL, "deleted_at" INTEGER NULL, PRIMARY KEY ("product_id", "category_id")))"},
    {"product_category_parent_ids",
     R"(CREATE TABLE "product_category_parent_ids" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "category_id" TEXT NULL, "parent_id" TEXT NOT NULL, PRIMARY KEY ("product_id", "category_id", "parent_id")))"},
    {"product_suppliers",
     R"(CREATE TABLE "product_suppliers" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "supplier_id" TEXT NOT NULL, "company_id" TEXT NULL, "name" TEXT NULL, PRIMARY KEY ("product_id", "supplier_id")))"},
    {"product_custom_fields",
     R"(CREATE TABLE "product_custom_fields" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "custom_field_id" TEXT NULL, "custom_field_name" TEXT NULL, "custom_field_system_name" TEXT NULL, "custom_field_value" TEXT NULL, "from_parent" INTEGER NULL CHECK ("from_parent" IN (0, 1)), PRIMARY KEY ("product_id", "custom_field_id")))"},
    {"product_set_products",
     R"(CREATE TABLE "product_set_products" ("kit_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "product_id" TEXT NULL, "measurement_value" REAL NULL, "image_url" TEXT NULL, PRIMARY KEY ("kit_id", "product_id")))"},
    {"product_attributes",
     R"(CREATE TABLE "product_attributes" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "product_attribute_id" TEXT NULL, "attribute_id" TEXT NULL, "attribute_name" TEXT NULL, "attribute_value_id" TEXT NULL, "sequence_number" INTEGER NULL, "name" TEXT NULL, PRIMARY KEY ("product_id", "product_attribute_id")))"},
    {"product_supplier_stocks",
     R"(CREATE TABLE "product_supplier_stocks" ("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE, "supplier_id" TEXT NULL, "shop_id" TEXT NULL, "measurement_value" REAL NULL, "min_supply_price" REAL NULL, "max_supply_price" REAL NULL, "retail_price" REAL NULL, "wholesale_price" REAL NULL, PRIMARY KEY ("product_id", "supplier_id", "shop_id")))"},
    {"catalog_categories",
     R"(CREATE TABLE "catalog_categories" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "parent_id" TEXT NULL, "product_count" REAL NULL, "company_id" TEXT NULL, "is_open" INTEGER NULL CHECK ("is_open" IN (0, 1)), "level_number" INTEGER NULL, "from_parent" INTEGER NULL CHECK ("from_parent" IN (0, 1)), "super_parent_id" TEXT NULL, "deleted_at" INTEGER NULL, PRIMARY KEY ("id")))"},
    {"catalog_category_parent_ids",
     R"(CREATE TABLE "catalog_category_parent_ids" ("category_id" TEXT NOT NULL REFERENCES catalog_categories (id) ON DELETE CASCADE, "parent_id" TEXT NOT NULL, PRIMARY KEY ("category_id", "parent_id")))"},
    {"brands",
     R"(CREATE TABLE "brands" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "company_id" TEXT NOT NULL, "logo" TEXT NULL, PRIMARY KEY ("id")))"},
    {"suppliers",
     R"(CREATE TABLE "suppliers" ("id" TEXT NOT NULL, "external_id" TEXT NOT NULL, "company_id" TEXT NOT NULL, "name" TEXT NOT NULL, "debt_value" REAL NOT NULL, "total_purchase_price" REAL NOT NULL, "total_paid_purchase_price" REAL NOT NULL, "total_purchase_measurement_value" REAL NOT NULL, "balance" REAL NOT NULL, PRIMARY KEY ("id")))"},
    {"supplier_phone_numbers",
     R"(CREATE TABLE "supplier_phone_numbers" ("supplier_id" TEXT NOT NULL REFERENCES suppliers (id) ON DELETE CASCADE, "phone_number" TEXT NOT NULL, PRIMARY KEY ("supplier_id", "phone_number")))"},
    {"product_characteristics",
     R"(CREATE TABLE "product_characteristics" ("id" TEXT NOT NULL, "company_id" TEXT NOT NULL, "name" TEXT NOT NULL, "system_name" TEXT NOT NULL, "is_editable" INTEGER NOT NULL CHECK ("is_editable" IN (0, 1)), "visible_when_deleted" INTEGER NOT NULL CHECK ("visible_when_deleted" IN (0, 1)), "is_deletable" INTEGER NOT NULL CHECK ("is_deletable" IN (0, 1)), "is_dynamic" INTEGER NOT NULL CHECK ("is_dynamic" IN (0, 1)), "type" TEXT NOT NULL, "deleted_at" INTEGER NULL, PRIMARY KEY ("id")))"},
    {"measurement_units",
     R"(CREATE TABLE "measurement_units" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "company_id" TEXT NOT NULL, "short_name" TEXT NOT NULL, "precision" TEXT NOT NULL, "is_editable" INTEGER NOT NULL CHECK ("is_editable" IN (0, 1)), "is_default" INTEGER NOT NULL CHECK ("is_default" IN (0, 1)), PRIMARY KEY ("id")))"},
};

// Each test gets a file that already has the full schema, while the connection that created it is
// closed again; the tests open their own RawDb on dbPath().
class CatalogueSchemaTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        auto db = openDb();
        closeDb(db);
    }
};

// SQLite keeps the text of a CREATE TABLE statement in sqlite_master, so the comparison is on
// characters: changed spacing, quoting, column order or a default fails here even where the table
// would behave the same. A deliberate change to a table has to be made in kCatalogueTableSql too.
TEST_F(CatalogueSchemaTest, FreshFileHoldsEveryCatalogueTableAsDeclared) {
    RawDb raw(dbPath());
    for (const auto& t : kCatalogueTableSql) {
        EXPECT_EQ(raw.one(std::string("select sql from sqlite_master where type = 'table' and name = '") + t.name + "'"), t.sql) << t.name;
    }
}

// Every parent key that a REFERENCES clause names must be unique, or SQLite refuses every write
// to the child with a foreign-key mismatch; the deletes below exercise each clause.
TEST_F(CatalogueSchemaTest, DeletingAParentTakesItsChildrenAndOnlyThem) {
    // emptied lists tables that must hold no rows after the delete, and kept those that must still
    // hold at least one. Tables in neither list are not looked at for that case.
    struct Case {
        const char* parentDelete;
        std::vector<const char*> emptied;
        std::vector<const char*> kept;
    };
    // product_set_products references products through kit_id only: its row is kit p1 with
    // component p2, so deleting p1 removes it and deleting p2 does not. Deleting the company
    // reaches the discounts in two steps, through product_settings, whose own delete is tried
    // separately.
    const Case cases[] = {
        {"DELETE FROM products WHERE id = 'p1'",
         {"product_barcodes", "product_shop_stocks", "product_shop_prices", "product_currency_prices", "product_supplier_stocks",
          "product_category_link", "product_category_parent_ids", "product_suppliers", "product_custom_fields",
          "product_attributes", "product_promos", "product_promo_shops", "product_set_products"},
         // Links to categories and suppliers carry no foreign key.
         {"catalog_categories", "suppliers"}},
        // A kit's component is no parent of the kit's rows.
        {"DELETE FROM products WHERE id = 'p2'", {}, {"product_set_products"}},
        {"DELETE FROM company WHERE id = 'c1'", {"product_settings", "product_setting_discounts"}, {}},
        {"DELETE FROM product_settings", {"product_setting_discounts"}, {"company"}},
        {"DELETE FROM suppliers", {"supplier_phone_numbers"}, {"product_suppliers"}},
        {"DELETE FROM catalog_categories WHERE id = 'cat1'", {"catalog_category_parent_ids"}, {"product_category_link"}},
    };
    // Each pass seeds the same rows and removes them again, so a delete is not judged on what an
    // earlier case left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parentDelete);
        RawDb raw(dbPath());
        // Foreign key enforcement is a setting of the connection, and SQLite normally starts with
        // it off. Without this line the parent deletes would succeed and leave the children in
        // place. An empty string from exec means success.
        ASSERT_EQ(raw.exec("PRAGMA foreign_keys = ON"), "");
        // Parents come before their children because keys are enforced while this runs: company,
        // then product_settings, then its discounts. Inserts without a column list depend on the
        // column order in kCatalogueTableSql; for product_settings that is the company, the
        // enabled flag, the limit 15.5 and then the two remaining flags.
        ASSERT_EQ(raw.exec(R"(
            INSERT INTO company (id) VALUES ('c1');
            INSERT INTO product_settings VALUES ('c1', 1, 15.5, 0, 1);
            INSERT INTO product_setting_discounts VALUES ('d1', 'c1', 5, 1);
            INSERT INTO products (id) VALUES ('p1'), ('p2');
            INSERT INTO product_barcodes VALUES ('p1', 'AB1', 'ab1');
            INSERT INTO product_shop_stocks (product_id, shop_id) VALUES ('p1', 's1');
            INSERT INTO product_shop_prices (product_id, shop_id) VALUES ('p1', 's1');
            INSERT INTO product_currency_prices (product_id, shop_id, currency) VALUES ('p1', 's1', 'USD');
            INSERT INTO product_supplier_stocks (product_id, supplier_id, shop_id) VALUES ('p1', 'sup1', 's1');
            INSERT INTO catalog_categories (id, name) VALUES ('cat1', 'Dairy'), ('cat0', 'Food');
            INSERT INTO catalog_category_parent_ids VALUES ('cat1', 'cat0');
            INSERT INTO product_category_link (product_id, category_id) VALUES ('p1', 'cat1');
            INSERT INTO product_category_parent_ids VALUES ('p1', 'cat1', 'cat0');
            INSERT INTO suppliers VALUES ('sup1', '', 'c1', 'Supplier', 0, 0, 0, 0, 0);
            INSERT INTO supplier_phone_numbers VALUES ('sup1', '+998901234567');
            INSERT INTO product_suppliers (product_id, supplier_id) VALUES ('p1', 'sup1');
            INSERT INTO product_custom_fields (product_id, custom_field_id) VALUES ('p1', 'f1');
            INSERT INTO product_attributes (product_id, product_attribute_id) VALUES ('p1', 'a1');
            INSERT INTO product_promos (product_id, shop_id, promo_id) VALUES ('p1', 's1', 'pr1');
            INSERT INTO product_promo_shops VALUES ('p1', 's1', 'pr1', 's2');
            INSERT INTO product_set_products (kit_id, product_id, measurement_value) VALUES ('p1', 'p2', 0.5);
        )"),
                  "");
        ASSERT_EQ(raw.exec(c.parentDelete), "");
        // The count comes back as text. Both loops use EXPECT, so one run names each table that
        // differs instead of stopping at the first.
        for (const char* t : c.emptied) EXPECT_EQ(raw.one(std::string("select count(*) from ") + t), "0") << t;
        for (const char* t : c.kept) EXPECT_NE(raw.one(std::string("select count(*) from ") + t), "0") << t;
        // With keys off, the tables can be emptied in any order and nothing cascades, so the
        // cleanup does not rely on the behaviour under test.
        ASSERT_EQ(raw.exec("PRAGMA foreign_keys = OFF"), "");
        // The list has to name each table seeded above. A row left behind would collide with the
        // next pass, which inserts the same keys: a remaining supplier sup1, for instance, breaks
        // the primary key of suppliers.
        for (const char* t : {"company", "product_settings", "product_setting_discounts", "products", "product_barcodes",
                              "product_shop_stocks", "product_shop_prices", "product_currency_prices", "product_supplier_stocks",
                              "catalog_categories", "catalog_category_parent_ids", "product_category_link",
                              "product_category_parent_ids", "suppliers", "supplier_phone_numbers", "product_suppliers",
                              "product_custom_fields", "product_attributes", "product_promos", "product_promo_shops",
                              "product_set_products"}) {
            ASSERT_EQ(raw.exec(std::string("DELETE FROM ") + t), "");
        }
    }
}

// Each statement names a parent, nope, that was never inserted. The other values satisfy their
// columns, so the foreign key is the one thing that can refuse the row.
TEST_F(CatalogueSchemaTest, ChildRowsNeedTheirParent) {
    RawDb raw(dbPath());
    ASSERT_EQ(raw.exec("PRAGMA foreign_keys = ON"), "");
    for (const char* sql : {
             "INSERT INTO product_barcodes VALUES ('nope', 'x', 'x')",
             "INSERT INTO product_set_products (kit_id) VALUES ('nope')",
             "INSERT INTO product_settings VALUES ('nope', 0, 100, 0, 0)",
             "INSERT INTO catalog_category_parent_ids VALUES ('nope', 'x')",
             "INSERT INTO supplier_phone_numbers VALUES ('nope', '1')",
         }) {
        // The text is searched instead of just testing for an error, so that a misspelt column or
        // another constraint does not count as a pass. The search is case-sensitive: SQLite
        // reports a violated key in capitals, unlike its foreign key mismatch error for a wrongly
        // declared one.
        EXPECT_NE(raw.exec(sql).find("FOREIGN KEY"), std::string::npos) << sql;
    }
}

// SQLite treats nulls in these composite primary keys as different from each other, so a key with
// a null part never conflicts and such rows pile up: two stock rows for p1 without a shop both
// stay. A writer that wants to replace a row needs all its key parts filled.
TEST_F(CatalogueSchemaTest, NullKeyPartsNeverCollideWhileEqualKeysReplace) {
    RawDb raw(dbPath());
    ASSERT_EQ(raw.exec("PRAGMA foreign_keys = ON; INSERT INTO products (id) VALUES ('p1')"), "");
    struct Case {
        const char* table;
        const char* twoWithNull;
        const char* sameKeyTwice;
    };
    // twoWithNull leaves out one key column: the shop, category, promo or component. sameKeyTwice
    // fills the key and differs in one other column, so its second tuple conflicts with the first
    // and REPLACE keeps the second; for the stock row that means 2 instead of 1.
    const Case cases[] = {
        {"product_shop_stocks", "INSERT INTO product_shop_stocks (product_id) VALUES ('p1'), ('p1')",
         "INSERT OR REPLACE INTO product_shop_stocks (product_id, shop_id, total_measurement_value) VALUES ('p1', 's1', 1), ('p1', 's1', 2)"},
        {"product_category_link", "INSERT INTO product_category_link (product_id) VALUES ('p1'), ('p1')",
         "INSERT OR REPLACE INTO product_category_link (product_id, category_id, name) VALUES ('p1', 'c', 'a'), ('p1', 'c', 'b')"},
        {"product_promos", "INSERT INTO product_promos (product_id, shop_id) VALUES ('p1', 's1'), ('p1', 's1')",
         "INSERT OR REPLACE INTO product_promos (product_id, shop_id, promo_id, name) VALUES ('p1', 's1', 'x', 'a'), ('p1', 's1', 'x', 'b')"},
        {"product_set_products", "INSERT INTO product_set_products (kit_id) VALUES ('p1'), ('p1')",
         "INSERT OR REPLACE INTO product_set_products (kit_id, product_id, measurement_value) VALUES ('p1', 'c', 1), ('p1', 'c', 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_EQ(raw.exec(c.twoWithNull), "");
        EXPECT_EQ(raw.one(std::string("select count(*) from ") + c.table), "2");
        ASSERT_EQ(raw.exec(std::string("DELETE FROM ") + c.table), "");
        ASSERT_EQ(raw.exec(c.sameKeyTwice), "");
        // The row is left in place after this count. The plain insert after the loop needs the one
        // from the last case, kit p1 with component c, to collide with.
        EXPECT_EQ(raw.one(std::string("select count(*) from ") + c.table), "1");
    }
    // A plain second insert of an existing key is refused.
    EXPECT_NE(raw.exec("INSERT INTO product_set_products (kit_id, product_id) VALUES ('p1', 'c')"), "");
}

TEST_F(CatalogueSchemaTest, FlagColumnsAdmitOnlyZeroAndOne) {
    RawDb raw(dbPath());
    // Each statement breaks one flag and keeps the rest valid: 2 for is_visible, -1 for deleted, 2
    // for show_by_shops, and 5 for is_default, whose neighbour is_editable is a proper 1. The
    // columns are plain INTEGER, so the CHECK clause is what refuses them.
    for (const char* sql : {
             "INSERT INTO products (id, is_visible) VALUES ('p1', 2)",
             "INSERT INTO products (id, deleted) VALUES ('p1', -1)",
             "INSERT INTO catalog_table_settings VALUES ('c', 's', '[]', 2, '2024-01-01T00:00:00.000Z')",
             "INSERT INTO measurement_units VALUES ('u', 'n', 'c', 's', '1', 1, 5)",
         }) {
        EXPECT_NE(raw.exec(sql).find("CHECK"), std::string::npos) << sql;
    }
    // A CHECK refuses a row when its expression is false; for NULL the IN test gives NULL, and the
    // row is accepted. A nullable flag therefore has three states. The id p1 is still free because
    // both product inserts above were refused.
    EXPECT_EQ(raw.exec("INSERT INTO products (id, deleted) VALUES ('p1', NULL)"), "");
}

// Supplies the index names for the drop-and-reopen test below, so an index is exercised there just
// when it has an entry here.
const StoredSql kCatalogueIndexSql[] = {
    {"product_company_sku_barcode", "CREATE INDEX product_company_sku_barcode ON products (company_id, sku, barcode)"},
    {"product_created_offline", "CREATE INDEX product_created_offline ON products (created_offline)"},
    {"product_barcode_value_lower", "CREATE INDEX product_barcode_value_lower ON product_barcodes (barcode_lower)"},
    {"product_shop_stock_shop_active",
     "CREATE INDEX product_shop_stock_shop_active ON product_shop_stocks (shop_id, total_active_measurement_value)"},
    {"product_category_link_category", "CREATE INDEX product_category_link_category ON product_category_link (category_id)"},
    {"product_supplier_supplier", "CREATE INDEX product_supplier_supplier ON product_suppliers (supplier_id)"},
};

// Looks up by name without a type, which works for tables and indexes alike because SQLite does
// not let the two share a name within a database. The name goes into the query as it stands, so it
// must contain no quote.
std::string storedSql(RawDb& raw, const std::string& name) {
    return raw.one("select sql from sqlite_master where name = '" + name + "'");
}

// One entity at a time goes missing from a complete file; the next open puts it back as
// declared and the rows of the other tables stay.
TEST_F(CatalogueSchemaTest, AnyMissingCatalogueTableOrIndexIsRecreatedAndOtherRowsStay) {
    std::vector<std::pair<std::string, std::string>> entities;
    for (const auto& t : kCatalogueTableSql) entities.emplace_back(std::string("DROP TABLE ") + t.name, t.name);
    for (const auto& i : kCatalogueIndexSql) entities.emplace_back(std::string("DROP INDEX ") + i.name, i.name);
    {
        // The two rows, in tables outside the catalogue list, act as witnesses that reopening
        // leaves other data alone. The braces end the raw object's life before openDb runs.
        RawDb raw(dbPath());
        ASSERT_EQ(raw.exec("INSERT INTO company (id) VALUES ('c1'); INSERT INTO users (id) VALUES ('u1')"), "");
    }
    for (const auto& [drop, name] : entities) {
        SCOPED_TRACE(name);
        std::string before;
        {
            RawDb raw(dbPath());
            // The reference is the text found in the file just before the drop, so the check is
            // that reopening restores the same definition.
            before = storedSql(raw, name);
            // Dropping a table takes its indexes along, so DROP TABLE products also removes
            // product_company_sku_barcode and product_created_offline. The index cases run later
            // and need their index to exist for the drop to succeed, so they would also notice a
            // table that came back without its indexes.
            ASSERT_EQ(raw.exec(drop), "");
        }
        auto db = openDb();
        closeDb(db);
        RawDb raw(dbPath());
        EXPECT_EQ(storedSql(raw, name), before);
        // The two counts are strings and are joined, not added: one company and one user give "1"
        // and "1", hence "11".
        EXPECT_EQ(raw.one("select count(*) from company") + raw.one("select count(*) from users"), "11");
    }
}

TEST_F(CatalogueSchemaTest, MissingCatalogueColumnsAreAddedWithTheirDefaults) {
    struct Case {
        const char* table;
        const char* column;
        const char* rowSql;
        const char* readBack;  // the column's type, not-null flag and default, then its value in the kept row
        const char* expected;
    };
    // The parts of expected are joined with a bar: INTEGER|1|0|0 is the type, the not-null flag, a
    // default of 0 and the value 0 in the old row. Nullable columns without a default read NULL
    // for the default. The catalog_categories case reads the name instead of the new column, to
    // show that Dairy survived.
    const Case cases[] = {
        {"products", "outbound_revision", "INSERT INTO products (id) VALUES ('p1')",
         "select type, \"notnull\", dflt_value, (select outbound_revision from products) from pragma_table_info('products') where name = 'outbound_revision'",
         "INTEGER|1|0|0"},
        {"products", "server_confirmed_at_ms", "INSERT INTO products (id) VALUES ('p1')",
         "select type, \"notnull\", dflt_value, (select server_confirmed_at_ms from products) from pragma_table_info('products') where name = 'server_confirmed_at_ms'",
         "INTEGER|0|NULL|NULL"},
        {"price_tag_templates", "sort_order", "INSERT INTO price_tag_templates (id) VALUES ('t1')",
         "select type, \"notnull\", dflt_value, (select sort_order from price_tag_templates) from pragma_table_info('price_tag_templates') where name = 'sort_order'",
         "INTEGER|1|0|0"},
        {"catalog_table_settings", "show_by_shops", "INSERT INTO catalog_table_settings (company_id, shop_id, columns_json, updated_at) VALUES ('c', 's', '[]', 'x')",
         "select type, \"notnull\", dflt_value, (select show_by_shops from catalog_table_settings) from pragma_table_info('catalog_table_settings') where name = 'show_by_shops'",
         "INTEGER|1|0|0"},
        {"catalog_categories", "deleted_at", "INSERT INTO catalog_categories (id, name) VALUES ('k', 'Dairy')",
         "select type, \"notnull\", dflt_value, (select name from catalog_categories) from pragma_table_info('catalog_categories') where name = 'deleted_at'",
         "INTEGER|0|NULL|Dairy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        {
            RawDb raw(dbPath());
            // The row is stored before the column goes, so reopening has to restore the column in
            // a table that is not empty. ALTER TABLE ADD COLUMN accepts a NOT NULL column just
            // when it has a non-null default, as outbound_revision, sort_order and show_by_shops
            // do.
            ASSERT_EQ(raw.exec(c.rowSql), "");
            // SQLite refuses to drop a column that belongs to a primary key or an index, so a new
            // case has to pick one that belongs to neither.
            ASSERT_EQ(raw.exec(std::string("ALTER TABLE ") + c.table + " DROP COLUMN " + c.column), "");
        }
        auto db = openDb();
        closeDb(db);
        RawDb raw(dbPath());
        EXPECT_EQ(raw.one(c.readBack), c.expected);
        // Two cases insert product p1, so the row has to go before the next pass. The subqueries
        // in readBack also have no filter and rely on the table holding a single row.
        ASSERT_EQ(raw.exec(std::string("DELETE FROM ") + c.table), "");
    }
}

// Templates of files before version 5 and product settings before version 16 had other
// shapes; those tables start anew and empty, the others keep their rows.
TEST_F(CatalogueSchemaTest, UpgradeRecreatesOnlyTheTablesOfOlderShapes) {
    // from is the version written to the file before reopening. templates and settings are the row
    // counts expected afterwards, where 0 means the table was built anew and 1 that it was left
    // alone.
    struct Case {
        int from;
        const char* templates;
        const char* settings;
    };
    // The versions sit around the two thresholds: 4 is below both, 15 is past 5 but still below
    // 16, and 16 reaches the second, so neither table is rebuilt.
    const Case cases[] = {{4, "0", "0"}, {15, "1", "0"}, {16, "1", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        {
            RawDb raw(dbPath());
            ASSERT_EQ(raw.exec("INSERT INTO company (id) VALUES ('c1');"
                               "INSERT INTO price_tag_templates (id, name) VALUES ('t1', 'Shelf');"
                               "INSERT INTO product_settings VALUES ('c1', 1, 20, 0, 0);"
                               "INSERT INTO products (id) VALUES ('p1');"
                               "PRAGMA user_version = " +
                               std::to_string(c.from)),
                      "");
        }
        auto db = openDb();
        closeDb(db);
        RawDb raw(dbPath());
        EXPECT_EQ(raw.one("select count(*) from price_tag_templates"), c.templates);
        EXPECT_EQ(raw.one("select count(*) from product_settings"), c.settings);
        EXPECT_EQ(raw.one("select count(*) from products"), "1");
        // Positions 0 and 2 are price_tag_templates and product_settings, so those entries of
        // kCatalogueTableSql must keep their places.
        EXPECT_EQ(storedSql(raw, "price_tag_templates"), kCatalogueTableSql[0].sql);
        EXPECT_EQ(storedSql(raw, "product_settings"), kCatalogueTableSql[2].sql);
        // user_version needs no reset, since the next pass writes its own. The settings go before
        // their company, child before parent, so nothing here depends on a cascade.
        ASSERT_EQ(raw.exec("DELETE FROM price_tag_templates; DELETE FROM products; DELETE FROM product_settings; DELETE FROM company"), "");
    }
}

}  // namespace
}  // namespace tovix::test
