#pragma once

// The company store's part of the logout wipe.

#include <QCoroTask>

#include <memory>

namespace tovix {

class TovixSqliteDatabase;
namespace sql {
class Session;
}

namespace company_store {

// Price-tag templates, applications, cash boxes (with their payment rows), product settings,
// the company rows (taking shops along) and the client debts, one at a time; a failure is logged and the next still
// runs.
QCoro::Task<void> clearSessionCaches(std::shared_ptr<TovixSqliteDatabase> db);
// In the caller's transaction: users, permissions, payment types, currency settings, receipt
// templates and the catalogue's reference books (categories, brands, suppliers,
// characteristics, units) are emptied; only bookmarks not yet synced stay.
void clearReferenceBooks(sql::Session& s);
// Both; the reference books in one transaction, its failure logged once. Never fails.
QCoro::Task<void> clearForLogout(std::shared_ptr<TovixSqliteDatabase> db);

}  // namespace company_store
}  // namespace tovix
