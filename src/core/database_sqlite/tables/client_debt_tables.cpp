// The statements, companions and row forms of these tables, compiled once for the program.

#include "core/database_sqlite/tables/client_debt_contact_phone_table.h"
#include "core/database_sqlite/tables/client_debt_payment_id_table.h"
#include "core/database_sqlite/tables/client_debt_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_customer_phone_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_payment_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_table.h"
#include "core/database_sqlite/tables/pending_debt_payment_table.h"

namespace tovix {

// Each line supplies the code that TOVIX_TABLE_EXTERN in the table's header only declares; a table
// left out would show up as unresolved symbols at link time.
TOVIX_TABLE_INSTANTIATE(ClientDebtContactPhoneTable);
TOVIX_TABLE_INSTANTIATE(ClientDebtPaymentIdTable);
// The parent can follow its children here, since these lines produce code and create nothing in
// the database.
TOVIX_TABLE_INSTANTIATE(ClientDebtTable);
TOVIX_TABLE_INSTANTIATE(ClientDebtTransactionCustomerPhoneTable);
TOVIX_TABLE_INSTANTIATE(ClientDebtTransactionPaymentTable);
TOVIX_TABLE_INSTANTIATE(ClientDebtTransactionTable);
TOVIX_TABLE_INSTANTIATE(PendingDebtPaymentTable);

}  // namespace tovix
