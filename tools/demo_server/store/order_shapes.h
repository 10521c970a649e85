#pragma once

// The server's view of an order, built from what the cash desk uploads. Kept in one place so it
// can later be written through the orders area's own records.

#include <nlohmann/json.hpp>

#include <QString>

namespace tovix::demo {

using Json = nlohmann::ordered_json;
class DemoStore;

// One entry of an offline upload ("orders"[i]) as the server's order record.
Json serverOrderFromUpload(const Json& upload, const DemoStore& store);
// Payments of an upload or an edit ("order_payments") as the server's order payments.
Json serverPayments(const Json& payments, const QString& orderId, const DemoStore& store);
// The order detail's "customer" for a customer id; null when the store has no such customer.
Json serverCustomer(const QString& customerId, const DemoStore& store);

}  // namespace tovix::demo

namespace tovix::demo {

// A catalogue product made from a create request (or a goods-receipt line) of the cash desk.
Json productFromRequest(const Json& request, DemoStore& store);
// The day part ("yyyy-MM-dd") of a date-time text.
QString dayOf(const Json& order);

}  // namespace tovix::demo
