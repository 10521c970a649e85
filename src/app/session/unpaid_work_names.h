#pragma once

#include "core/value/value.h"
#include "database/app_db.h"

#include <QStringList>

#include <optional>

namespace tovix::app {

// What a sign-out's wipe removes unpaid, as its warning names it: the sale screen's drafts, then
// the quick sale's open cheques with lines (kept in its persisted state), each with its sum. A
// cheque whose order is one of the drafts is named once.
QStringList unpaidWorkNames(const QList<legacy::UnpaidDraft>& drafts, const std::optional<Json>& groceryState, bool wholesale,
                            const QString& currency);

// The goods-receipt drafts a sign-out's wipe removes, by the names the cashier gave them (the
// number where a name is empty).
QStringList receiptDraftNames(const QList<legacy::ReceiptDraft>& drafts);

// The quick sale's persisted state, as the wipe would find it now.
std::optional<Json> persistedGroceryState();

}  // namespace tovix::app
