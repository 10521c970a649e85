// The statements, companions and row forms of these tables, compiled once for the program.

#include "core/database_sqlite/tables/fiscal_refund_table.h"
#include "core/database_sqlite/tables/order_customer_phone_number_table.h"
#include "core/database_sqlite/tables/order_customer_table.h"
#include "core/database_sqlite/tables/order_debt_payment_table.h"
#include "core/database_sqlite/tables/order_debt_table.h"
#include "core/database_sqlite/tables/order_payment_company_payment_type_table.h"
#include "core/database_sqlite/tables/order_payment_table.h"
#include "core/database_sqlite/tables/order_promo_code_table.h"
#include "core/database_sqlite/tables/order_skip_field_value_table.h"
#include "core/database_sqlite/tables/order_skip_fields_table.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tables/order_user_table.h"
#include "core/database_sqlite/tables/tovix_pay_pending_payment_table.h"

namespace tovix {

// Thirteen lines for the thirteen table headers included above. A table added to this group needs
// its include and its line here, and each table is listed in one .cpp only, since a template may
// be explicitly instantiated just once in a program.
TOVIX_TABLE_INSTANTIATE(FiscalRefundTable);
TOVIX_TABLE_INSTANTIATE(OrderCustomerPhoneNumberTable);
TOVIX_TABLE_INSTANTIATE(OrderCustomerTable);
TOVIX_TABLE_INSTANTIATE(OrderDebtPaymentTable);
TOVIX_TABLE_INSTANTIATE(OrderDebtTable);
TOVIX_TABLE_INSTANTIATE(OrderPaymentCompanyPaymentTypeTable);
TOVIX_TABLE_INSTANTIATE(OrderPaymentTable);
TOVIX_TABLE_INSTANTIATE(OrderPromoCodeTable);
TOVIX_TABLE_INSTANTIATE(OrderSkipFieldValueTable);
TOVIX_TABLE_INSTANTIATE(OrderSkipFieldsTable);
// Its position after tables that reference it does no harm: the foreign keys name their target by
// strings such as "orders" and "id", so no C++ declaration of the parent is needed.
TOVIX_TABLE_INSTANTIATE(OrderTable);
TOVIX_TABLE_INSTANTIATE(OrderUserTable);
TOVIX_TABLE_INSTANTIATE(TovixPayPendingPaymentTable);

}  // namespace tovix
