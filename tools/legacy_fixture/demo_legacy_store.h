#pragma once

// A legacy store as an earlier release of the till would have left it for the demo server's
// seeded company: its shop and settings, part of the catalogue, sales already sent and sales
// still unsent (every third; half of those with their upload queued), customers created offline
// (the first two) and a few debts. Used by the demo run and by the end-to-end test.

#include <QString>
#include <QStringList>

namespace tovix::legacy {

struct DemoLegacyStore {
    QString file;
    int products = 0;
    int orders = 0;
    QStringList unsentOrderIds;
    QStringList queuedOrderIds;  // unsent sales whose upload is queued in the legacy store
    QStringList unsentCustomerIds;
};

// Writes the store into the folder; fails (throws) when a store is already there.
DemoLegacyStore writeDemoLegacyStore(const QString& folder, int orderCount, int productCount);

}  // namespace tovix::legacy
