// The statements, companions and row forms of these tables, compiled once for the program.

#include "core/database_sqlite/tables/cashbox_tables.h"
#include "core/database_sqlite/tables/cheque_tables.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"
#include "core/database_sqlite/tables/company_currency_tables.h"
#include "core/database_sqlite/tables/company_payment_type_table.h"
#include "core/database_sqlite/tables/company_table.h"
#include "core/database_sqlite/tables/permission_tables.h"
#include "core/database_sqlite/tables/shop_tables.h"
#include "core/database_sqlite/tables/user_tables.h"

namespace tovix {

// Each line supplies the compiled code of one table type, which the other users of its header then
// share. A table that gets an extern line in its header needs a matching line in a source file
// such as this one, or the program does not link.
TOVIX_TABLE_INSTANTIATE(CashboxTable);
TOVIX_TABLE_INSTANTIATE(CashboxPaymentTypeTable);
TOVIX_TABLE_INSTANTIATE(ChequeTable);
TOVIX_TABLE_INSTANTIATE(ChequeItemTable);
TOVIX_TABLE_INSTANTIATE(CompanyBookmarkTable);
// The next three lines answer the three extern lines of company_currency_tables.h. A child table
// is a type of its own, so the head table's line does not cover it.
TOVIX_TABLE_INSTANTIATE(CompanyCurrencyTable);
TOVIX_TABLE_INSTANTIATE(CompanyCurrencyRateTable);
TOVIX_TABLE_INSTANTIATE(CompanySupplyCurrencyTable);
TOVIX_TABLE_INSTANTIATE(CompanyPaymentTypeTable);
TOVIX_TABLE_INSTANTIATE(CompanyTable);
TOVIX_TABLE_INSTANTIATE(UserPermissionsTable);
TOVIX_TABLE_INSTANTIATE(PermissionSectionTable);
TOVIX_TABLE_INSTANTIATE(PermissionTable);
TOVIX_TABLE_INSTANTIATE(ShopTable);
TOVIX_TABLE_INSTANTIATE(ShopPhoneNumberTable);
TOVIX_TABLE_INSTANTIATE(ShopWorkingHourTable);
TOVIX_TABLE_INSTANTIATE(ShopCashBoxTable);
TOVIX_TABLE_INSTANTIATE(UserTable);
TOVIX_TABLE_INSTANTIATE(UserShopTable);
TOVIX_TABLE_INSTANTIATE(UserRoleTable);

}  // namespace tovix
