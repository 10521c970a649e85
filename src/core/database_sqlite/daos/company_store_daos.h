/*
 * Groups the company store's DAOs in one object, so that the database needs a single pointer to
 * hold them all.
 */
#pragma once

// The company store's DAOs the database holds, made together on first use of any of them.

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"

namespace tovix {

// Every DAO is built on the same database, which must outlive this object. A new DAO needs a
// member here, an entry in the initializer list and an accessor on the database.
struct CompanyStoreDaos {
    explicit CompanyStoreDaos(TovixSqliteDatabase& db)
        : user(db), shop(db), cashbox(db), company(db), companyCurrency(db), companyPaymentType(db), cheque(db), application(db) {}
    UserDao user;
    ShopDao shop;
    CashboxDao cashbox;
    CompanyDao company;
    CompanyCurrencyDao companyCurrency;
    CompanyPaymentTypeDao companyPaymentType;
    ChequeDao cheque;
    ApplicationDao application;
};

}  // namespace tovix
