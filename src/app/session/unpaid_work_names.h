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

// What a wipe nobody chose (an expired session, another user after a power cut) keeps of the
// quick sale: its state with the cheques that hold lines alone, the rest as it was; none when no
// cheque holds a line or the screen could not read the state back.
std::optional<Json> groceryStateKeptByAWipe(const std::optional<Json>& groceryState, bool wholesale);
// The same of the persisted states as the wipe would find them now, by key.
QList<std::pair<QString, Json>> persistedStatesKeptByAWipe(bool wholesale);
// The orders behind those cheques and the customers on them, for the database to keep as well.
legacy::NamedRows rowsOfKeptGroceryCheques(const std::optional<Json>& groceryState, bool wholesale);

}  // namespace tovix::app
