#pragma once

// Legacy objects into the rows and snapshots of the SQLite stores. Pure functions: they read
// one legacy object and build new records. Values are copied under the same names; an absent
// value or embedded object stays absent. The current time comes in as `nowMs`, so a caller
// (and a test) decides the clock.

#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/tables/application_table.h"
#include "core/database_sqlite/tables/company_table.h"

#include <QMap>
#include <QStringList>

#include <stdexcept>

namespace tovix::legacy {

struct IsarApplication;
struct IsarCashbox;
struct IsarClientDebt;
struct IsarCompany;
struct IsarCustomer;
struct IsarOrder;
struct IsarProduct;
struct IsarShop;

// A legacy row that cannot become a SQLite row (an id the table needs is missing).
class LegacyStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace IsarProductTableMapper {
// Never fails on absent values; absent lists give empty child lists.
ProductSnapshot toSqliteSnapshot(const IsarProduct& product, qint64 nowMs);
}  // namespace IsarProductTableMapper

namespace IsarOrderTableMapper {
// Absent lists stay absent.
OrderSnapshot toSqliteSnapshot(const IsarOrder& order, qint64 nowMs);
}  // namespace IsarOrderTableMapper

namespace LegacyCustomerSnapshotMapper {
CustomerSnapshot toSqliteSnapshot(const IsarCustomer& customer, qint64 nowMs);
}  // namespace LegacyCustomerSnapshotMapper

namespace LegacyClientDebtTableMapper {
// Legacy debts carry no company: they are filed under the given one.
ClientDebtSnapshot toSqliteSnapshot(const IsarClientDebt& debt, const QString& companyId);
}  // namespace LegacyClientDebtTableMapper

namespace IsarCashboxTableMapper {
// The cash box's own company, else the given one; LegacyStateError without a cash box, company
// or shop id.
CashboxSnapshot toSqliteSnapshot(const IsarCashbox& cashbox, const QString& companyId);
}  // namespace IsarCashboxTableMapper

namespace IsarShopTableMapper {
// The shop's own company, else the given one; LegacyStateError without a shop or company id.
ShopSnapshot toSqliteSnapshot(const IsarShop& shop, const QString& companyId);
}  // namespace IsarShopTableMapper

// What rows an older release wrote may lack and this release reads (the company that files an
// order, its type, its sale time and the display and UTC times beside its own times), filled from
// the row's own fields and the store's company. Only absent or empty values are filled; the
// names of the fields filled come back for the log.
struct LegacyCompanyFacts {
    QString companyId;
    // The company's offset, "+05:00"; without one no UTC time is derived from a shop time.
    QString timeZone;
};
QStringList completeLegacyOrder(OrderSnapshot& order, const LegacyCompanyFacts& company);
// "field in N, field in M" of the fields a migration filled and in how many rows, for its log.
QString filledFieldsText(const QMap<QString, qint64>& filled);

// None when the legacy id is absent or empty.
std::optional<CompanyTableData> companyTableDataFromIsar(const IsarCompany& company);
std::optional<ApplicationTableData> applicationTableDataFromIsar(const IsarApplication& application);

}  // namespace tovix::legacy
