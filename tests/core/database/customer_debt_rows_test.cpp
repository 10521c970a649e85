/*
 * Runs the type-parameterised suite RowRoundTripTest against the table classes for customers,
 * their debts and the loyalty programmes. The type list decides which tables are covered: a
 * further table of this family needs both its include and an entry in the list.
 */
#include "row_round_trip.h"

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

namespace tovix::test::row_round_trip {

// Customers, their debts and the loyalty programmes.
using CustomerDebtFamilyTables = ::testing::Types<
    CustomerTable, CustomerPhoneNumberTable, CustomerCardTable, CustomerGroupTable, CustomerListColumnTable,
    ClientDebtTable, ClientDebtPaymentIdTable, ClientDebtContactPhoneTable, ClientDebtTransactionTable, ClientDebtTransactionPaymentTable,
    ClientDebtTransactionCustomerPhoneTable, LoyaltyProgramTable, LoyaltyProgramLevelTable>;
// GoogleTest repeats the registered tests of the suite once per listed type, with TableNames
// supplying the type part of each test name. The types go through an alias because the commas of a
// bare template list would split the macro's arguments. The prefix must differ from that of other
// instantiations of the same suite.
INSTANTIATE_TYPED_TEST_SUITE_P(CustomerDebtFamily, RowRoundTripTest, CustomerDebtFamilyTables, TableNames);

}  // namespace tovix::test::row_round_trip
