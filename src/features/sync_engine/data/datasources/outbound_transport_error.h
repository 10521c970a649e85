#pragma once

// The failures of one send as the queue records them: the mapping of the HTTP client's
// failures to an outbound error, and the cleaning of every text and detail a sender keeps as
// the operation's last error (credentials written into a body or message never reach the
// queue, the diagnostics dialog or an export).

#include "core/network/http/http_types.h"
#include "core/value/value.h"
#include "features/sync_engine/domain/models/outbound_operation.h"

namespace tovix {

// No answer: a receive or connection time-out is "timeout", anything else "transport" (both
// unknown outcome); 408 unknown outcome; 429 retryable with the retry-after seconds; below
// 500 (or an answer without a status) terminal with the body as message; 500 and above
// retryable "server error".
OutboundError outboundErrorFromHttp(const net::HttpError& error);

// The text with credential values masked and its length bounded.
QString sanitizedErrorText(const QString& text);
// The same for every text of a JSON value; values under credential names and header maps
// are dropped to "[omitted]".
Json sanitizedErrorData(const Json& data);
// An error whose message and data passed the two functions above.
OutboundError sanitized(OutboundError error);

// The decoded JSON object of an answer body, or nothing.
std::optional<Json> jsonObjectOf(const QByteArray& body);

}  // namespace tovix
