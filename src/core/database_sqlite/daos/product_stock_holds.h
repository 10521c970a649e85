#pragma once

// The stock this till's paid orders moved, held over the server's pages until the server counts
// them (product_stock_holds). A server page shows the stock as the server had it when it answered:
// without the orders of this till it had not yet taken in, which are those whose upload is still
// owed, under way, or acknowledged only after the page was asked for. Their quantities go back over
// such a page, so the stock a till shows never rises over its own sale; a page asked for after
// the acknowledgement counts the order, and its hold goes. Statements join the caller's
// transaction; nothing is caught here.

#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/session.h"

#include <QList>
#include <QString>

#include <string>

namespace tovix::stock_holds {

// Adds `activeDelta` (negative: taken) to what the order holds of the product's active stock in
// the shop.
void hold(sql::Session& s, const QString& orderId, const QString& productId, const QString& shopId, double activeDelta, qint64 nowMs);

// The server took a copy of the order (the QR payment registers the sale before its precheck) and
// counts its lines in its stock. While the order stays unpaid here, what the copy's lines take
// goes back over every page, in place of what an earlier copy held; the payment's own hold then
// meets it, so a page that counts the copy is shown as it is. An answer that comes after the
// order was paid otherwise leaves held only what the paid order and the copy differ by, however
// many such answers come. Nothing for an order that is deleted or not stored.
void serverCopyRegistered(sql::Session& s, const OrderSnapshot& copy, qint64 nowMs);

// The server's unpaid copy of the order is gone (withdrawn with its invoices): it counts its
// lines no more, and nothing of the unpaid order is held.
void serverCopyWithdrawn(sql::Session& s, const QString& orderId);

// Puts the held quantities of the orders the page does not count back over the products of a
// server page (`askedAtMs`: when the page was asked for, 0 when not known, which counts every
// acknowledged order), and drops the holds of the page's products that it does count; the goods
// of the unpaid parked orders, which the server never hears of, go from on hand to held over it
// too. A product of `keepStored` kept its stored stock, which has them already.
void applyOverServerPage(sql::Session& s, QList<ProductSnapshot>& page, const QSet<QString>& keepStored, qint64 askedAtMs);

// The statement that reads what the unpaid parked orders hold, by product and shop.
const std::string& parkedGoodsQuery();

}  // namespace tovix::stock_holds
