/*
 * Brings a database file to the schema of this build while it is being opened. `runOpening` reads
 * the stored version and either creates everything, runs the upgrade steps, or does neither; then
 * `beforeOpen` repairs what is still lacking and prepares the indexes kept beside the tables. An
 * upgraded file gets its new version number only after all of this, so an opening that fails
 * midway repeats the steps from the old number next time. Each upgrade step must therefore bear
 * being run again on a file that already has part of its result.
 */
#include "core/database_sqlite/migration.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/database_sqlite/sales_days.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

#include <map>
#include <set>

namespace tovix::sql {

namespace {

// SQLite gives 0 for a file whose version was never set; a result that is no integer also counts
// as 0, and so as a new file.
int userVersion(Session& s) {
    const auto v = s.scalar("PRAGMA user_version;");
    return v && std::holds_alternative<qint64>(*v) ? int(std::get<qint64>(*v)) : 0;
}

// The version number is part of the transaction like the tables are. A failure takes everything
// back and leaves 0, so the next start creates the schema from the beginning.
void createAll(Session& s, const SchemaCatalogue& c, const MigrationHooks& hooks, int target) {
    s.transaction([&](Session& tx) {
        for (const auto* t : c.allTables()) tx.exec(t->createSql());
        for (const auto* i : c.allIndexes()) tx.exec(i->createSql());
        if (hooks.writeLegacyRowAdoptionPending) hooks.writeLegacyRowAdoptionPending(tx, true);
        if (hooks.writeCustomersRepullPending) hooks.writeCustomersRepullPending(tx, true);
        tx.exec("PRAGMA user_version = " + std::to_string(target));
    });
}

// Every step acts only on what this build declares; a table of a later build that the
// catalogue does not hold yet is left alone.
class Upgrade {
public:
    // Keeps references only and opens no transaction of its own: each step stands by itself once
    // it has run.
    Upgrade(Session& s, const SchemaCatalogue& c) : s_(s), c_(c) {}

    // A table that is already there stays as it is, even when it lacks columns; those are the work
    // of `columns`.
    void tables(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (const auto* t = c_.table(n)) createTableIfNotExists(s_, *t);
        }
    }
    void columns(const char* table, std::initializer_list<const char*> names) {
        const auto* t = c_.table(table);
        if (!t) return;
        for (const char* n : names) {
            if (const auto* col = t->column(n)) addColumnIfNotExists(s_, *t, *col);
        }
    }
    // An index on a column that an older table lacks cannot be made yet; the self-repair that
    // follows adds the column and then the index. Failing here would fail every later start too.
    void indexes(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const auto* i = c_.index(n);
            if (!i || !c_.table(i->table)) continue;
            try {
                s_.exec(i->createSql(true));
            } catch (...) {
                auto error = std::current_exception();
                // Waiting is right only for a missing column. An unusable file, or a failure
                // although all the columns are there, has another cause and ends the opening.
                if (describesUnusableDatabaseFile(error) || !lacksIndexedColumn(*i)) throw;
                Log::w(QStringLiteral("TovixSqliteDatabase: the index %1 waits for its columns").arg(QString::fromUtf8(i->name)), error);
            }
        }
    }
    // Takes the rows along with the table, so callers guard it by version and let `tables` make
    // the table again.
    void drop(const char* table) {
        if (c_.table(table)) s_.exec(std::string("DROP TABLE IF EXISTS ") + table + ";");
    }
    // Looks only in the catalogue, not in the file, so the table and the columns used must have
    // been made by earlier steps.
    void execOn(const char* table, const char* sql) {
        if (c_.table(table)) s_.exec(sql);
    }

private:
    // Compares the index's column list with the columns the file really has. For the list
    // "shop_id, company_id" on a table that has only shop_id, the second name is not found and the
    // answer is true.
    bool lacksIndexedColumn(const IndexInfo& index) {
        std::set<std::string> present;
        // The second field of each row is the column name. A table that does not exist gives no
        // rows, so each of its columns counts as lacking.
        auto stmt = s_.prepare("PRAGMA table_info(" + quoteIdent(index.table) + ")");
        while (stmt->step()) present.insert(std::string(stmt->utf8(1)));
        const std::string columns = index.columns;
        std::size_t start = 0;
        while (start < columns.size()) {
            std::size_t end = columns.find(',', start);
            // The last name has no comma after it and runs to the end of the text.
            if (end == std::string::npos) end = columns.size();
            std::string name = columns.substr(start, end - start);
            name.erase(0, name.find_first_not_of(' '));
            // For a blank piece nothing is found, and npos + 1 wraps to 0, which erases from the
            // start and leaves an empty name.
            name.erase(name.find_last_not_of(' ') + 1);
            if (!present.count(name)) return true;
            start = end + 1;
        }
        return false;
    }

    Session& s_;
    const SchemaCatalogue& c_;
};

// Steps that look at the schema first run at each upgrade, whatever the old version; `from` guards
// those that drop tables or rewrite stored state. From version 18, for example, the drops below 5
// and 16 are skipped, while the steps below 19, 21 and 22 run. Within a group, tables come before
// columns and columns before the indexes over them, and new steps have to keep that order.
void upgrade(Session& s, const SchemaCatalogue& c, const MigrationHooks& hooks, int from) {
    Upgrade u(s, c);
    u.columns("app_settings", {"locale_code", "printer_type", "price_tag_id", "price_tag_quantity_mode"});
    // Must come before the `tables` call below, which makes the table again in its present form.
    // From version 5 on the table and its rows are kept.
    if (from < 5) u.drop("price_tag_templates");
    u.tables({"price_tag_templates", "sync_metadata"});
    u.columns("sync_metadata", {"last_successful_row_id"});
    // The column is added just above; without it, this statement would fail on an older file.
    if (from < 21) u.execOn("sync_metadata", "UPDATE sync_metadata SET last_successful_row_id = NULL");
    u.tables({"sync_global_state"});
    u.columns("sync_global_state", {"legacy_row_adoption_pending"});
    u.columns("sync_metadata", {"last_skipped_records"});
    u.tables({"debug_proxy_settings", "applications", "tovix_pay_pending_payment", "company", "shops", "shop_phone_numbers",
              "shop_working_hours", "shop_cash_boxes"});
    u.indexes({"shop_company_id", "shop_id", "shop_id_company_id"});
    u.tables({"cashboxes", "cashbox_payment_types"});
    u.indexes({"cashbox_shop_id", "cashbox_id", "cashbox_company_id"});
    u.tables({"catalog_table_settings"});
    u.columns("cashboxes", {"local_payment_types"});
    // There is no version test here, so each upgrade clears this time, for this one resource only.
    u.execOn("sync_metadata", "UPDATE sync_metadata SET last_attempt_at = NULL WHERE resource = 'cashBoxes'");
    // Only product_settings itself is dropped; product_setting_discounts keeps its rows where it
    // already exists.
    if (from < 16) u.drop("product_settings");
    u.tables({"product_settings", "product_setting_discounts"});
    u.execOn("sync_metadata", "UPDATE sync_metadata SET last_attempt_at = NULL WHERE resource = 'productSettings'");
    u.tables({"products", "product_barcodes", "product_shop_stocks", "product_shop_prices", "product_currency_prices",
              "product_promos", "product_promo_shops", "product_category_link", "product_category_parent_ids",
              "product_suppliers", "product_custom_fields", "product_set_products", "product_attributes",
              "product_supplier_stocks"});
    u.indexes({"product_company_sku_barcode", "product_created_at", "product_barcode_lower", "product_category_id",
               "product_brand_id", "product_measurement_unit_id", "product_type_id", "product_scale_code",
               "product_created_offline", "product_barcode_value_lower", "product_shop_stock_shop_active",
               "product_shop_price_shop", "product_category_link_category", "product_supplier_supplier"});
    u.tables({"orders", "order_customers", "order_customer_phone_numbers", "order_users", "order_debts",
              "order_debt_payments", "order_skip_fields", "order_skip_field_values", "order_promo_codes", "order_items",
              "order_item_sellers", "order_item_seller_roles", "order_item_marking_codes", "order_item_marking_code_infos",
              "order_item_products", "order_item_product_shop_stocks", "order_item_product_shop_prices",
              "order_item_product_currency_prices", "order_item_product_promos", "order_item_product_promo_shops",
              "order_item_product_set_products", "order_item_product_custom_fields", "order_payments",
              "order_payment_company_payment_types"});
    u.indexes({"order_company_id", "order_parent_id", "order_number", "order_display_sold_at", "order_created_at",
               "order_shop_id", "order_customer_id", "order_user_id", "order_cashbox_history_id", "order_error_type",
               "order_number_lower", "order_item_product_id", "order_item_seller_seller_id",
               "order_payment_company_payment_type_id"});
    u.tables({"customers", "customer_phone_numbers", "customer_cards", "outbound_operations", "outbound_operation_dependencies"});
    u.indexes({"customer_phone_number_value", "outbound_operation_operation_id", "outbound_operation_company_status_next",
               "outbound_operation_entity_id", "outbound_operation_history_root", "outbound_operation_dependency_entity_id"});
    u.tables({"client_debts", "client_debt_payment_ids", "client_debt_contact_phones", "client_debt_transactions",
              "client_debt_transaction_payments", "client_debt_transaction_customer_phones"});
    u.indexes({"client_debt_customer_id", "client_debt_shop_id", "client_debt_created_by_id", "client_debt_order_id",
               "client_debt_transaction_payment_company_payment_type_id"});
    u.tables({"users", "user_shops", "user_roles", "user_permissions", "permission_sections", "permissions",
              "company_payment_types", "company_currencies", "company_currency_rates", "company_supply_currencies",
              "cheques", "cheque_items", "loyalty_programs", "loyalty_program_levels", "company_bookmarks",
              "catalog_categories", "catalog_category_parent_ids", "brands", "suppliers", "supplier_phone_numbers",
              "product_characteristics", "measurement_units", "local_storage"});
    u.columns("sync_global_state", {"legacy_references_copied"});
    u.tables({"product_imports", "product_import_items", "product_import_outbound_operations",
              "product_import_outbound_dependencies", "product_import_hidden_columns"});
    u.columns("product_imports", {"number"});
    u.indexes({"product_import_company_shop", "product_import_item_import", "product_import_item_card"});
    // This hook writes false, while the two further down write true. All three come after the
    // steps that add the sync_global_state columns.
    if (from < 19 && hooks.writeLegacyReferencesCopied) hooks.writeLegacyReferencesCopied(s, false);
    u.tables({"customer_groups"});
    u.indexes({"customer_group_group_id"});
    // Comes before the index on the offline customers below, as a customers table from an older
    // file may lack the column.
    u.columns("customers", {"name_lower", "created_offline"});
    u.indexes({"customer_created_offline"});
    u.tables({"customer_list_columns"});
    u.columns("sync_global_state", {"customers_repull_pending"});
    // The two limits differ: a file from version 17 to 21 gets only the second mark, an older one
    // gets both.
    if (from < 17 && hooks.writeLegacyRowAdoptionPending) hooks.writeLegacyRowAdoptionPending(s, true);
    if (from < 22 && hooks.writeCustomersRepullPending) hooks.writeCustomersRepullPending(s, true);
    u.indexes({"product_scale_plu"});
    u.indexes({"product_name_order", "product_import_item_import_name"});
    u.tables({"pending_debt_payments"});
    u.tables({"fiscal_refunds"});
    u.tables({"product_stock_holds"});
    // For files that already had the table. One created just above comes from the same
    // declaration, so the column is found and nothing is added.
    u.columns("fiscal_refunds", {"written_at_ms"});
}

// Runs at each opening, also when the version already matches; in that case it is the only check
// of the schema.
void beforeOpen(Session& s, const SchemaCatalogue& c, const MigrationHooks& hooks, bool hadVersion) {
    s.exec("PRAGMA foreign_keys = ON");
    // A new file has just been created whole from the same catalogue and needs no repair. For
    // others the repair comes before the steps below, so that they find the declared tables and
    // columns.
    if (hadVersion) createMissingSchemaEntities(s, c);
    search_index::ensure(s);
    sales_days::ensure(s);
    CustomerListDao::ensureListIndex(s);
    ClientDebtDao::ensureStatsIndex(s);
    if (hooks.backfillNumbers || hooks.backfillLineSearch || hooks.restoreProductImportIntents) {
        // The hooks share one transaction: when one throws, the work of those before it is undone
        // too, and the opening fails.
        s.transaction([&](Session& tx) {
            if (hooks.backfillNumbers) hooks.backfillNumbers(tx);
            if (hooks.backfillLineSearch) hooks.backfillLineSearch(tx);
            if (hooks.restoreProductImportIntents) hooks.restoreProductImportIntents(tx);
        });
    }
}

}  // namespace

void createTableIfNotExists(Session& s, const TableInfo& table) {
    auto stmt = s.prepare("select name from sqlite_master where type = ? and name = ?");
    // Asking for the type as well keeps an index or a view of the same name from passing for the
    // table.
    stmt->bindAll(QStringLiteral("table"), QString::fromStdString(table.name));
    const bool exists = stmt->step();
    if (!exists) s.exec(table.createSql());
}

void addColumnIfNotExists(Session& s, const TableInfo& table, const ColumnInfo& column) {
    bool exists = false;
    {
        // SQLite has no "if not exists" for adding a column, so the present ones are read first.
        // The block closes this statement before the table is altered.
        auto stmt = s.prepare("PRAGMA table_info(" + quoteIdent(table.name) + ")");
        while (stmt->step()) {
            if (stmt->utf8(1) == column.name) exists = true;
        }
    }
    if (!exists) s.exec(table.addColumnSql(column));
}

// Reads what the file has, then adds what the catalogue declares beyond that. It only adds: a
// column of another type, or an index that stands under its name with another definition, is left
// as it is.
void createMissingSchemaEntities(Session& s, const SchemaCatalogue& c) {
    std::map<std::string, std::set<std::string>, std::less<>> presentColumns;
    {
        // The search index is checked apart: a damaged one cannot even list its columns.
        auto stmt = s.prepare(
            "select m.name as table_name, c.name as column_name from sqlite_master m join pragma_table_info(m.name) c "
            "where m.type = 'table' and m.name not like 'search\\_index\\_%' escape '\\'");
        while (stmt->step()) presentColumns[std::string(stmt->utf8(0))].insert(std::string(stmt->utf8(1)));
    }
    std::set<std::string, std::less<>> presentIndexes;
    {
        auto stmt = s.prepare("select name from sqlite_master where type = 'index'");
        while (stmt->step()) presentIndexes.insert(std::string(stmt->utf8(0)));
    }

    QStringList created;
    // One object that cannot be made is logged and the others are still tried; only an unusable
    // file ends the opening. The label is noted after the statement has succeeded, so the closing
    // warning lists just what was really created.
    auto guarded = [&](const std::string& label, const std::string& sql) {
        try {
            s.exec(sql);
            created.push_back(QString::fromStdString(label));
        } catch (...) {
            auto error = std::current_exception();
            if (describesUnusableDatabaseFile(error)) throw;
            Log::e(QStringLiteral("TovixSqliteDatabase: the file lacks %1, and it could not be created").arg(QString::fromStdString(label)),
                   error);
        }
    };

    for (const auto* t : c.allTables()) {
        auto it = presentColumns.find(t->name);
        if (it == presentColumns.end()) {
            guarded(t->name, t->createSql());
            // The whole table was just made with all its columns, and there is no entry in the map
            // to compare them with.
            continue;
        }
        for (const auto& col : t->columns) {
            // Columns that the file has beyond the declared ones are not looked at. A missing
            // column is logged as table and column, such as "customers.name_lower".
            if (!it->second.count(col.name)) guarded(t->name + "." + col.name, t->addColumnSql(col));
        }
    }
    // Indexes come last, as they may cover columns added just above. This is also where an index
    // that `Upgrade::indexes` left waiting gets made.
    for (const auto* i : c.allIndexes()) {
        if (!presentIndexes.count(i->name)) guarded(i->name, i->createSql());
    }
    if (!created.isEmpty()) {
        Log::w(QStringLiteral("TovixSqliteDatabase: the file lacked part of the schema, created ") + created.join(QStringLiteral(", ")));
    }
}

OpeningResult runOpening(Session& s, const SchemaCatalogue& c, const MigrationHooks& hooks, int target) {
    const int version = userVersion(s);
    const bool hadVersion = version != 0;
    if (!hadVersion) createAll(s, c, hooks, target);
    else if (version != target) upgrade(s, c, hooks, version);
    beforeOpen(s, c, hooks, hadVersion);
    // Written last on purpose of the order: an exception in any step before it leaves the old
    // number, and the next start upgrades again. A new file already got its number in `createAll`.
    if (hadVersion && version != target) s.exec("PRAGMA user_version = " + std::to_string(target) + ";");
    return OpeningResult{!hadVersion};
}

}  // namespace tovix::sql
