#pragma once

// Which products still have local work owed to the server. The product store asks this before
// a server page overwrites a stored product; the check is replaceable, so the queue store can
// take it over later.

#include "core/database_sqlite/session.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace tovix {

// Of the given ids, those with unresolved local work. Runs on the database thread, inside the
// caller's transaction; failures reach the caller.
using ProductPendingCheck = std::function<QSet<QString>(sql::Session&, const QStringList&)>;

// The default: nothing is pending.
QSet<QString> nothingPending(sql::Session& s, const QStringList& ids);

// Of the ids, those with a product-create operation in the outbound queue that is pending,
// running, blocked, waiting for a retry or failed for good (read 500 ids at a time).
QSet<QString> queuedProductCreatesAmong(sql::Session& s, const QStringList& ids);
// Those ids and the products of accepted goods receipts whose upload is in the same states: the
// stock and prices a receipt set stay until the server has it.
QSet<QString> queuedProductWorkAmong(sql::Session& s, const QStringList& ids);

}  // namespace tovix
