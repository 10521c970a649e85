/*
 * Defines the database's accessors for the company store's DAOs, each of which goes through one
 * holder.
 */
#include "core/database_sqlite/daos/company_store_daos.h"

#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

CompanyStoreDaos& TovixSqliteDatabase::companyStoreDaos() {
    // Whichever accessor is called first builds all eight DAOs. Later calls return references into
    // the same holder, so they stay valid for as long as the database keeps it, and callers must
    // not hold them longer.
    if (!companyStoreDaos_) companyStoreDaos_ = std::make_unique<CompanyStoreDaos>(*this);
    return *companyStoreDaos_;
}

UserDao& TovixSqliteDatabase::userDao() { return companyStoreDaos().user; }
ShopDao& TovixSqliteDatabase::shopDao() { return companyStoreDaos().shop; }
CashboxDao& TovixSqliteDatabase::cashboxDao() { return companyStoreDaos().cashbox; }
CompanyDao& TovixSqliteDatabase::companyDao() { return companyStoreDaos().company; }
CompanyCurrencyDao& TovixSqliteDatabase::companyCurrencyDao() { return companyStoreDaos().companyCurrency; }
CompanyPaymentTypeDao& TovixSqliteDatabase::companyPaymentTypeDao() { return companyStoreDaos().companyPaymentType; }
ChequeDao& TovixSqliteDatabase::chequeDao() { return companyStoreDaos().cheque; }
ApplicationDao& TovixSqliteDatabase::applicationDao() { return companyStoreDaos().application; }

}  // namespace tovix
