#pragma once

// The orders open on a sale screen (the sale screen's order, the quick sale's cheques) in this
// process. The till's copy of such an order is the one in use: the server's copy of it (which a
// QR payment's check registers, and its withdrawal deletes) does not overwrite it, and the
// reconcile of abandoned QR payments leaves it alone. Read from any thread.

#include <QSet>
#include <QString>
#include <QStringList>

namespace tovix::open_orders {

// What `screen` holds now, in place of what it held before.
void hold(const void* screen, const QStringList& orderIds);
void release(const void* screen);
bool isOpen(const QString& orderId);
QSet<QString> all();

}  // namespace tovix::open_orders
