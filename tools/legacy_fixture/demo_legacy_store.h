#pragma once

// A legacy store as an earlier release of the till would have left it for the demo server's
// seeded company: the company, its first shop with a cash box, part of the catalogue, the
// settings of the till as its first user (the demo's sign-in) left it signed in, sales of every kind (sales paid in cash or by card, sales on
// credit, a return and an exchange) with their times, payments, cashier and cash box, some sent
// and some never sent (every third; half of those with their upload queued), customers created
// offline (the first two) and the debts of the credit sales, one partly repaid. Used by the demo
// run, the migration tests and the end-to-end walkthrough.

#include <QString>
#include <QStringList>

namespace tovix::legacy {

struct DemoLegacyStore {
    QString file;
    QString companyId;
    QString shopId;
    QString shopName;
    QString cashboxId;
    QString cashierId;
    int products = 0;
    int orders = 0;
    QStringList unsentOrderIds;
    QStringList queuedOrderIds;  // unsent sales whose upload is queued in the legacy store
    QStringList unsentCustomerIds;
    QStringList returnIds;  // returns and exchanges, each of a sale before it
    QStringList debtIds;
    QString repaidDebtId;  // the debt with a partial repayment
};

// The order ids and numbers the fixture gives the n-th sale (from 0).
QString demoLegacyOrderId(int n);
QString demoLegacyOrderNumber(int n);

// Writes the store into the folder; fails (throws) when a store is already there.
DemoLegacyStore writeDemoLegacyStore(const QString& folder, int orderCount, int productCount);

}  // namespace tovix::legacy
