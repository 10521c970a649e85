#pragma once

#include "core/value/value.h"

#include <QString>

#include <optional>

namespace tovix::net {

enum class StatusCode { success,
                        fail };

// One decoded websocket answer.
struct WebsocketData {
    StatusCode statusCode = StatusCode::fail;
    std::optional<Json> data;
    std::optional<Json> error;
    std::optional<QString> correlationId;

    bool operator==(const WebsocketData&) const = default;

    // From a decoded message map; throws JsonReadError when "correlation_id" is not a text.
    static WebsocketData fromMap(const Json& map);
    QString toString() const;
};

// The "correlation_id" of a message in text form; empty when missing or null.
QString correlationIdOf(const Json& map);

}  // namespace tovix::net
