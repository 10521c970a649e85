// The statements, companions and row forms of these tables, compiled once for the program.

#include "core/database_sqlite/tables/customer_card_table.h"
#include "core/database_sqlite/tables/customer_group_table.h"
#include "core/database_sqlite/tables/customer_list_column_table.h"
#include "core/database_sqlite/tables/customer_phone_number_table.h"
#include "core/database_sqlite/tables/customer_table.h"
#include "core/database_sqlite/tables/loyalty_program_level_table.h"
#include "core/database_sqlite/tables/loyalty_program_table.h"

namespace tovix {

TOVIX_TABLE_INSTANTIATE(CustomerCardTable);
TOVIX_TABLE_INSTANTIATE(CustomerGroupTable);
TOVIX_TABLE_INSTANTIATE(CustomerListColumnTable);
TOVIX_TABLE_INSTANTIATE(CustomerPhoneNumberTable);
TOVIX_TABLE_INSTANTIATE(CustomerTable);
TOVIX_TABLE_INSTANTIATE(LoyaltyProgramLevelTable);
TOVIX_TABLE_INSTANTIATE(LoyaltyProgramTable);

}  // namespace tovix
