/*
 * Holds the list of the local database's tables and indexes in one shared object and answers
 * questions about them by name. The constructor takes the two lists and works out three things
 * from them once: which tables have a description, which indexes belong to such tables, and which
 * tables a delete in a given table can reach through foreign keys. The lookups afterwards only
 * read these results. The pointers and references they hand out refer to the catalogue's own
 * storage or to the table descriptions, so they last as long as those do. Nothing here touches a
 * database: createSql only builds the text of a statement.
 */
#include "core/database_sqlite/schema_catalogue.h"

#include "core/database_sqlite/tables/app_settings_table.h"
#include "core/database_sqlite/tables/application_table.h"
#include "core/database_sqlite/tables/cashbox_tables.h"
#include "core/database_sqlite/tables/catalog_category_tables.h"
#include "core/database_sqlite/tables/catalog_reference_tables.h"
#include "core/database_sqlite/tables/catalog_table_settings_table.h"
#include "core/database_sqlite/tables/cheque_tables.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"
#include "core/database_sqlite/tables/company_currency_tables.h"
#include "core/database_sqlite/tables/company_payment_type_table.h"
#include "core/database_sqlite/tables/company_table.h"
#include "core/database_sqlite/tables/debug_proxy_settings_table.h"
#include "core/database_sqlite/tables/hydrated_state_table.h"
#include "core/database_sqlite/tables/local_storage_table.h"
#include "core/database_sqlite/tables/permission_tables.h"
#include "core/database_sqlite/tables/price_tag_template_table.h"
#include "core/database_sqlite/tables/product_detail_tables.h"
#include "core/database_sqlite/tables/product_link_tables.h"
#include "core/database_sqlite/tables/product_settings_tables.h"
#include "core/database_sqlite/tables/product_stock_price_tables.h"
#include "core/database_sqlite/tables/product_tables.h"
#include "core/database_sqlite/tables/shop_tables.h"
#include "core/database_sqlite/tables/user_tables.h"

// Order, customer, debt, loyalty, queue, sync and goods-receipt tables.
#include "core/database_sqlite/tables/client_debt_contact_phone_table.h"
#include "core/database_sqlite/tables/client_debt_payment_id_table.h"
#include "core/database_sqlite/tables/client_debt_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_customer_phone_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_payment_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_table.h"
#include "core/database_sqlite/tables/customer_card_table.h"
#include "core/database_sqlite/tables/customer_group_table.h"
#include "core/database_sqlite/tables/customer_list_column_table.h"
#include "core/database_sqlite/tables/customer_phone_number_table.h"
#include "core/database_sqlite/tables/customer_table.h"
#include "core/database_sqlite/tables/loyalty_program_level_table.h"
#include "core/database_sqlite/tables/loyalty_program_table.h"
#include "core/database_sqlite/tables/order_customer_phone_number_table.h"
#include "core/database_sqlite/tables/order_customer_table.h"
#include "core/database_sqlite/tables/order_debt_payment_table.h"
#include "core/database_sqlite/tables/order_debt_table.h"
#include "core/database_sqlite/tables/order_item_marking_code_info_table.h"
#include "core/database_sqlite/tables/order_item_marking_code_table.h"
#include "core/database_sqlite/tables/order_item_product_currency_price_table.h"
#include "core/database_sqlite/tables/order_item_product_custom_field_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_shop_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_table.h"
#include "core/database_sqlite/tables/order_item_product_set_product_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_price_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_stock_table.h"
#include "core/database_sqlite/tables/order_item_product_table.h"
#include "core/database_sqlite/tables/order_item_seller_role_table.h"
#include "core/database_sqlite/tables/order_item_seller_table.h"
#include "core/database_sqlite/tables/order_item_table.h"
#include "core/database_sqlite/tables/order_payment_company_payment_type_table.h"
#include "core/database_sqlite/tables/order_payment_table.h"
#include "core/database_sqlite/tables/order_promo_code_table.h"
#include "core/database_sqlite/tables/order_skip_field_value_table.h"
#include "core/database_sqlite/tables/order_skip_fields_table.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tables/order_user_table.h"
#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_hidden_column_table.h"
#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_outbound_dependency_table.h"
#include "core/database_sqlite/tables/product_import_outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_table.h"
#include "core/database_sqlite/tables/sync_global_state_table.h"
#include "core/database_sqlite/tables/sync_metadata_table.h"
#include "core/database_sqlite/tables/fiscal_refund_table.h"
#include "core/database_sqlite/tables/product_stock_hold_table.h"
#include "core/database_sqlite/tables/pending_debt_payment_table.h"
#include "core/database_sqlite/tables/tovix_pay_pending_payment_table.h"

#include <set>

namespace tovix::sql {

// Builds the statement from the entry's own text: name, table and columns go in as they are,
// neither quoted nor escaped, so they have to be plain SQL identifiers, with the columns already
// separated by commas. The entry "shop_id_company_id" with ifNotExists gives CREATE UNIQUE INDEX
// IF NOT EXISTS shop_id_company_id ON shops (id, company_id). No closing semicolon is added.
std::string IndexInfo::createSql(bool ifNotExists) const {
    // The std::string around the first choice is needed because two string literals can't be
    // joined with +. With IF NOT EXISTS, SQLite leaves an index of the same name as it stands even
    // when its columns differ, so a changed column list under an old name doesn't reach a database
    // that already has that index.
    return std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + (ifNotExists ? "IF NOT EXISTS " : "") + name +
           " ON " + table + " (" + columns + ")";
}

// Takes both lists by value and moves them into the members. From then on the body has to read
// tables_ and indexes_, since the parameters have been emptied. The steps build on each other:
// declared_ first, then the indexes filtered by it, then the direct links between tables, then
// their closure.
SchemaCatalogue::SchemaCatalogue(std::vector<TableSlot> tables, std::vector<IndexInfo> indexes)
    : tables_(std::move(tables)), indexes_(std::move(indexes)) {
    // The names of the slots that have a description, kept only for the index filter below. They
    // come from the slot, while the links and lookups further down use the name inside the
    // description, so the two names of a table have to be the same.
    std::set<std::string, std::less<>> declaredNames;
    for (const auto& slot : tables_) {
        // A slot may be listed without a description function. It keeps its place in tables_ but
        // takes no part in the lookups by table name, in the index filter or in the cascade lists.
        if (!slot.info) continue;
        // Keeps the address of what the function returns and not a copy, so each info() has to
        // return a reference to an object that outlives the catalogue. The order of declared_ is
        // that of the table list.
        declared_.push_back(&slot.info());
        declaredNames.insert(slot.name);
    }
    for (const auto& index : indexes_) {
        // An index on a table without a description is left out here and raises no error, so a
        // misspelled table name shows only as an index absent from declaredIndexes_. The stored
        // pointers point into indexes_, so that vector must not be changed afterwards: growing it
        // could move its elements and leave them dangling.
        if (declaredNames.count(index.table)) declaredIndexes_.push_back(&index);
    }
    // Direct children first, then close over them.
    std::map<std::string, std::vector<std::string>, std::less<>> direct;
    // Turns the declarations round: a foreign key is written on the child, but the question asked
    // later is which children a parent has. So each key files its child's name under the parent's.
    for (const auto* t : declared_) {
        for (const auto& c : t->columns) {
            // Any delete action other than None and Restrict counts, so a child is listed whenever
            // deleting the parent row changes the child's rows by itself, not just when it removes
            // them. With None or Restrict the delete leaves the child's rows alone.
            if (c.foreignKey.table && c.foreignKey.onDelete != FkAction::None && c.foreignKey.onDelete != FkAction::Restrict) {
                // A table with two such keys to the same parent is filed twice here; the seen set
                // below drops the repeat. The parent may also be a table without a description: it
                // gets an entry in this map but no list of its own, because the closure starts
                // from declared tables only.
                direct[c.foreignKey.table].push_back(t->name);
            }
        }
        // Foreign keys can also be declared on the table as a whole instead of on a column, and
        // they follow the same delete rule. A constraint with an empty parent refers to no other
        // table and is passed over.
        for (const auto& c : t->constraints) {
            if (!c.parent.empty() && c.onDelete != FkAction::None && c.onDelete != FkAction::Restrict) direct[c.parent].push_back(t->name);
        }
    }
    // Walks the links from each declared table with a stack, to gather children, their children
    // and so on. If P is the parent of A and B, A of C, and B of D, the list for P is A, B, D, C:
    // B was pushed last and is taken first. So the list is in order of discovery, neither sorted
    // by depth nor in the order of the table list.
    for (const auto* t : declared_) {
        std::vector<std::string> out;
        std::vector<std::string> todo = {t->name};
        // Starting with the table itself in the set keeps it out of its own list when it refers to
        // itself or is reached again through a ring of keys.
        std::set<std::string> seen = {t->name};
        while (!todo.empty()) {
            // A copy and not a reference: pop_back destroys the element on the next line, and the
            // pushes below may move the rest of the stack.
            const std::string current = todo.back();
            todo.pop_back();
            auto it = direct.find(current);
            // A table that is nobody's parent has no entry, which ends that branch. Using find
            // instead of the bracket operator avoids adding empty entries to the map along the
            // way.
            if (it == direct.end()) continue;
            for (const auto& child : it->second) {
                // insert reports whether the name is new, so a table reached by several paths is
                // listed and expanded once. This is also what makes the loop end when the keys
                // form a cycle.
                if (seen.insert(child).second) {
                    out.push_back(child);
                    todo.push_back(child);
                }
            }
        }
        // Stored for every declared table, with an empty list when nothing depends on it.
        children_[t->name] = std::move(out);
    }
}

// Goes through the declared tables one by one and compares names exactly, upper and lower case
// included, although SQLite itself ignores case in table names. The result is null for an unknown
// name and also for a slot that has no description, so callers have to check it.
const TableInfo* SchemaCatalogue::table(std::string_view name) const {
    for (const auto* t : declared_) {
        if (t->name == name) return t;
    }
    return nullptr;
}

// Searches the full index list and not the filtered one, so it also finds an index whose table has
// no description. An unknown name gives null.
const IndexInfo* SchemaCatalogue::index(std::string_view name) const {
    for (const auto& i : indexes_) {
        if (name == i.name) return &i;
    }
    return nullptr;
}

// Gives the list worked out in the constructor, which holds indirect children as well as direct
// ones and never the table itself.
const std::vector<std::string>& SchemaCatalogue::cascadeChildren(std::string_view table) const {
    // An unknown table gets this shared empty list. It is static because the method returns a
    // reference, which must not point at a local that ends with the call. A caller therefore can't
    // tell an unknown table from one without children.
    static const std::vector<std::string> none;
    auto it = children_.find(table);
    return it == children_.end() ? none : it->second;
}

// The one catalogue shared by all callers. A new table needs a slot here, with the name its
// description carries, before the lookups and the cascade lists know of it; a new index needs an
// entry that names its table exactly as the slot does.
const SchemaCatalogue& SchemaCatalogue::main() {
    using namespace tovix;
    // Built at the first call, which runs every info() in the list, and then kept until the
    // program ends; C++ lets only one thread do the building while others wait. Tables and indexes
    // are numbered separately: 100 is both the product_stock_holds table and the shop_company_id
    // index, so a number alone doesn't identify an entry. An index entry gives its number, name,
    // table, columns and whether it is unique.
    static const SchemaCatalogue catalogue(
        {
            {1, "hydrated_state", &HydratedStateTable::info},
            {2, "applications", &ApplicationTable::info},
            {3, "app_settings", &AppSettingsTable::info},
            {4, "price_tag_templates", &PriceTagTemplateTable::info},
            {5, "sync_metadata", &SyncMetadataTable::info},
            {6, "sync_global_state", &SyncGlobalStateTable::info},
            {7, "debug_proxy_settings", &DebugProxySettingsTable::info},
            {8, "tovix_pay_pending_payment", &TovixPayPendingPaymentTable::info},
            {9, "company", &CompanyTable::info},
            {10, "shops", &ShopTable::info},
            {11, "shop_phone_numbers", &ShopPhoneNumberTable::info},
            {12, "shop_working_hours", &ShopWorkingHourTable::info},
            {13, "shop_cash_boxes", &ShopCashBoxTable::info},
            {14, "cashboxes", &CashboxTable::info},
            {15, "cashbox_payment_types", &CashboxPaymentTypeTable::info},
            {16, "catalog_table_settings", &CatalogTableSettingsTable::info},
            {17, "product_settings", &ProductSettingsTable::info},
            {18, "product_setting_discounts", &ProductSettingDiscountTable::info},
            {19, "products", &ProductTable::info},
            {20, "product_barcodes", &ProductBarcodeTable::info},
            {21, "product_shop_stocks", &ProductShopStockTable::info},
            {22, "product_shop_prices", &ProductShopPriceTable::info},
            {23, "product_currency_prices", &ProductCurrencyPriceTable::info},
            {24, "product_promos", &ProductPromoTable::info},
            {25, "product_promo_shops", &ProductPromoShopTable::info},
            {26, "product_category_link", &ProductCategoryLinkTable::info},
            {27, "product_category_parent_ids", &ProductCategoryParentIdTable::info},
            {28, "product_suppliers", &ProductSupplierTable::info},
            {29, "product_custom_fields", &ProductCustomFieldTable::info},
            {30, "product_set_products", &ProductSetProductTable::info},
            {31, "product_attributes", &ProductAttributeTable::info},
            {32, "product_supplier_stocks", &ProductSupplierStockTable::info},
            {33, "product_imports", &ProductImportTable::info},
            {34, "product_import_items", &ProductImportItemTable::info},
            {35, "orders", &OrderTable::info},
            {36, "order_customers", &OrderCustomerTable::info},
            {37, "order_customer_phone_numbers", &OrderCustomerPhoneNumberTable::info},
            {38, "order_users", &OrderUserTable::info},
            {39, "order_debts", &OrderDebtTable::info},
            {40, "order_debt_payments", &OrderDebtPaymentTable::info},
            {41, "order_skip_fields", &OrderSkipFieldsTable::info},
            {42, "order_skip_field_values", &OrderSkipFieldValueTable::info},
            {43, "order_promo_codes", &OrderPromoCodeTable::info},
            {44, "order_items", &OrderItemTable::info},
            {45, "order_item_sellers", &OrderItemSellerTable::info},
            {46, "order_item_seller_roles", &OrderItemSellerRoleTable::info},
            {47, "order_item_marking_codes", &OrderItemMarkingCodeTable::info},
            {48, "order_item_marking_code_infos", &OrderItemMarkingCodeInfoTable::info},
            {49, "order_item_products", &OrderItemProductTable::info},
            {50, "order_item_product_shop_stocks", &OrderItemProductShopStockTable::info},
            {51, "order_item_product_shop_prices", &OrderItemProductShopPriceTable::info},
            {52, "order_item_product_currency_prices", &OrderItemProductCurrencyPriceTable::info},
            {53, "order_item_product_promos", &OrderItemProductPromoTable::info},
            {54, "order_item_product_promo_shops", &OrderItemProductPromoShopTable::info},
            {55, "order_item_product_set_products", &OrderItemProductSetProductTable::info},
            {56, "order_item_product_custom_fields", &OrderItemProductCustomFieldTable::info},
            {57, "order_payments", &OrderPaymentTable::info},
            {58, "order_payment_company_payment_types", &OrderPaymentCompanyPaymentTypeTable::info},
            {59, "customers", &CustomerTable::info},
            {60, "customer_phone_numbers", &CustomerPhoneNumberTable::info},
            {61, "customer_cards", &CustomerCardTable::info},
            {62, "customer_groups", &CustomerGroupTable::info},
            {63, "customer_list_columns", &CustomerListColumnTable::info},
            {64, "outbound_operations", &OutboundOperationTable::info},
            {65, "outbound_operation_dependencies", &OutboundOperationDependencyTable::info},
            {66, "client_debts", &ClientDebtTable::info},
            {67, "client_debt_payment_ids", &ClientDebtPaymentIdTable::info},
            {68, "client_debt_contact_phones", &ClientDebtContactPhoneTable::info},
            {69, "client_debt_transactions", &ClientDebtTransactionTable::info},
            {70, "client_debt_transaction_payments", &ClientDebtTransactionPaymentTable::info},
            {71, "client_debt_transaction_customer_phones", &ClientDebtTransactionCustomerPhoneTable::info},
            {72, "users", &UserTable::info},
            {73, "user_shops", &UserShopTable::info},
            {74, "user_roles", &UserRoleTable::info},
            {75, "user_permissions", &UserPermissionsTable::info},
            {76, "permission_sections", &PermissionSectionTable::info},
            {77, "permissions", &PermissionTable::info},
            {78, "company_payment_types", &CompanyPaymentTypeTable::info},
            {79, "company_currencies", &CompanyCurrencyTable::info},
            {80, "company_currency_rates", &CompanyCurrencyRateTable::info},
            {81, "company_supply_currencies", &CompanySupplyCurrencyTable::info},
            {82, "cheques", &ChequeTable::info},
            {83, "cheque_items", &ChequeItemTable::info},
            {84, "loyalty_programs", &LoyaltyProgramTable::info},
            {85, "loyalty_program_levels", &LoyaltyProgramLevelTable::info},
            {86, "company_bookmarks", &CompanyBookmarkTable::info},
            {87, "catalog_categories", &CatalogCategoryTable::info},
            {88, "catalog_category_parent_ids", &CatalogCategoryParentIdTable::info},
            {89, "brands", &BrandTable::info},
            {90, "suppliers", &SupplierTable::info},
            {91, "supplier_phone_numbers", &SupplierPhoneNumberTable::info},
            {92, "product_characteristics", &ProductCharacteristicTable::info},
            {93, "measurement_units", &MeasurementUnitTable::info},
            {94, "local_storage", &LocalStorageTable::info},
            {95, "product_import_outbound_operations", &ProductImportOutboundOperationTable::info},
            {96, "product_import_outbound_dependencies", &ProductImportOutboundDependencyTable::info},
            {97, "product_import_hidden_columns", &ProductImportHiddenColumnTable::info},
            {98, "pending_debt_payments", &PendingDebtPaymentTable::info},
            {99, "fiscal_refunds", &FiscalRefundTable::info},
            {100, "product_stock_holds", &ProductStockHoldTable::info},
        },
        {
            {100, "shop_company_id", "shops", "company_id", false},
            {101, "shop_id", "shops", "id", true},
            {102, "shop_id_company_id", "shops", "id, company_id", true},
            {103, "cashbox_shop_id", "cashboxes", "shop_id", false},
            {104, "cashbox_id", "cashboxes", "id", true},
            {105, "cashbox_company_id", "cashboxes", "company_id", false},
            {106, "product_company_sku_barcode", "products", "company_id, sku, barcode", false},
            {107, "product_created_at", "products", "created_at", false},
            {108, "product_barcode_lower", "products", "barcode_lower", false},
            {109, "product_category_id", "products", "category_id", false},
            {110, "product_brand_id", "products", "brand_id", false},
            {111, "product_measurement_unit_id", "products", "measurement_unit_id", false},
            {112, "product_type_id", "products", "product_type_id", false},
            {113, "product_scale_code", "products", "scale_code", false},
            {114, "product_created_offline", "products", "created_offline", false},
            {115, "product_barcode_value_lower", "product_barcodes", "barcode_lower", false},
            {116, "product_shop_stock_shop_active", "product_shop_stocks", "shop_id, total_active_measurement_value", false},
            {117, "product_shop_price_shop", "product_shop_prices", "shop_id", false},
            {118, "product_category_link_category", "product_category_link", "category_id", false},
            {119, "product_supplier_supplier", "product_suppliers", "supplier_id", false},
            {120, "product_import_company_shop", "product_imports", "company_id, shop_id", false},
            {121, "product_import_item_import", "product_import_items", "import_id", false},
            {122, "product_import_item_card", "product_import_items", "import_id, product_id", true},
            {123, "order_company_id", "orders", "company_id", false},
            {124, "order_parent_id", "orders", "parent_id", false},
            {125, "order_number", "orders", "order_number", false},
            {126, "order_display_sold_at", "orders", "display_sold_at", false},
            {127, "order_created_at", "orders", "created_at", false},
            {128, "order_shop_id", "orders", "shop_id", false},
            {129, "order_customer_id", "orders", "customer_id", false},
            {130, "order_user_id", "orders", "user_id", false},
            {131, "order_cashbox_history_id", "orders", "cashbox_history_id", false},
            {132, "order_error_type", "orders", "error_type", false},
            {133, "order_number_lower", "orders", "order_number_lower", false},
            {134, "order_item_product_id", "order_items", "product_id", false},
            {135, "order_item_seller_seller_id", "order_item_sellers", "seller_id", false},
            {136, "order_payment_company_payment_type_id", "order_payments", "company_payment_type_id", false},
            {137, "customer_created_offline", "customers", "created_offline", false},
            {138, "customer_phone_number_value", "customer_phone_numbers", "phone_number", false},
            {139, "customer_group_group_id", "customer_groups", "group_id", false},
            {140, "outbound_operation_operation_id", "outbound_operations", "operation_id", false},
            {141, "outbound_operation_company_status_next", "outbound_operations", "company_id, status, next_attempt_at_ms", false},
            {142, "outbound_operation_entity_id", "outbound_operations", "entity_id", false},
            {143, "outbound_operation_history_root", "outbound_operations", "history_root_id, sequence", false},
            {144, "outbound_operation_dependency_entity_id", "outbound_operation_dependencies", "entity_id", false},
            {145, "client_debt_customer_id", "client_debts", "customer_id", false},
            {146, "client_debt_shop_id", "client_debts", "shop_id", false},
            {147, "client_debt_created_by_id", "client_debts", "created_by_id", false},
            {148, "client_debt_order_id", "client_debts", "order_id", false},
            {149, "client_debt_transaction_payment_company_payment_type_id", "client_debt_transaction_payments", "company_payment_type_id", false},
            // The offline PLU is the highest stored one plus one: without it that is a full scan.
            {150, "product_scale_plu", "products", "scale_plu", false},
            // The goods-receipt pages walked in their order rather than sorted whole: the catalogue
            // by name, a document's lines by product name; their counts from the index alone.
            {151, "product_name_order", "products", "name, id, is_visible, product_type_id", false},
            {152, "product_import_item_import_name", "product_import_items", "import_id, product_name, id, measurement_value", false},
        });
    // Since the object is const and stays in place, callers may keep the pointers and references
    // its lookups return instead of asking again each time.
    return catalogue;
}

}  // namespace tovix::sql
