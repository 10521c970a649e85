#pragma once

// The stored order as the order page's entity, with the server's refusals decoded from the
// error data of its newest permanently failed order operation.

#include "core/database_sqlite/models/order_snapshot.h"
#include "shared/domain/entities/order_entity.h"

namespace tovix::order_single {

// `errors` is the decoded error object; its "errors" list gives the entity's errors (absent
// when the member is missing or is not a list).
OrderEntity dbOrderToEntity(const OrderSnapshot& snapshot, const Json& errors);
std::optional<QList<ErrorEntity>> errorEntitiesOf(const Json& errors);

// The error data as a JSON object; text that is not one gives an empty object (logged).
Json decodeErrorData(const QString& text);

}  // namespace tovix::order_single
