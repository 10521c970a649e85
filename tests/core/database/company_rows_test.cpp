/*
 * Passes the table types for companies, shops, staff, cheques, applications, settings and stored
 * state to the shared roundTripAll helper, along with the fixture's database. The tests hold no
 * values or expectations of their own; what is checked for a type is decided by the helper.
 */
#include "catalogue_row_round_trip.h"

#include "core/database_sqlite/tables/app_settings_table.h"
#include "core/database_sqlite/tables/application_table.h"
#include "core/database_sqlite/tables/cashbox_tables.h"
#include "core/database_sqlite/tables/cheque_tables.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"
#include "core/database_sqlite/tables/company_currency_tables.h"
#include "core/database_sqlite/tables/company_payment_type_table.h"
#include "core/database_sqlite/tables/company_table.h"
#include "core/database_sqlite/tables/debug_proxy_settings_table.h"
#include "core/database_sqlite/tables/hydrated_state_table.h"
#include "core/database_sqlite/tables/local_storage_table.h"
#include "core/database_sqlite/tables/permission_tables.h"
#include "core/database_sqlite/tables/shop_tables.h"
#include "core/database_sqlite/tables/user_tables.h"

namespace tovix::test {
namespace {

using namespace catalogue_rows;

TEST_F(CatalogueRowsTest, CompanyShopAndStaffRowsRoundTrip) {
    // Coverage depends on this list alone: including a table's header above checks nothing until
    // its type is named here or in the test below.
    roundTripAll<CompanyTable, ShopTable, ShopPhoneNumberTable, ShopWorkingHourTable, ShopCashBoxTable, CashboxTable,
                 CashboxPaymentTypeTable, CompanyPaymentTypeTable, CompanyCurrencyTable, CompanyCurrencyRateTable,
                 CompanySupplyCurrencyTable, UserTable, UserShopTable, UserRoleTable, UserPermissionsTable,
                 PermissionSectionTable, PermissionTable, ChequeTable, ChequeItemTable, CompanyBookmarkTable,
                 ApplicationTable>(*db_);
}

TEST_F(CatalogueRowsTest, SettingsAndStateRowsRoundTrip) {
    // Runs as a test of its own, so a failure in these four types is reported apart from the
    // company tables.
    roundTripAll<LocalStorageTable, AppSettingsTable, HydratedStateTable, DebugProxySettingsTable>(*db_);
}

}  // namespace
}  // namespace tovix::test
