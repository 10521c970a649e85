/*
 * Reads a decoded JSON message into a WebsocketData and renders one as a line of text. fromMap is
 * strict about the correlation id while correlationIdOf accepts other JSON types, so a message can
 * be routed by its id and still fail to parse.
 */
#include "core/network/websocket/websocket_data.h"

namespace tovix::net {

namespace {

// The last return takes the numbers that are not integers: 200 gives "int", 1.5 gives "double".
QString jsonTypeName(const std::optional<Json>& j) {
    if (!j || j->is_null()) return QStringLiteral("Null");
    if (j->is_object()) return QStringLiteral("Map");
    if (j->is_array()) return QStringLiteral("List");
    if (j->is_string()) return QStringLiteral("String");
    if (j->is_boolean()) return QStringLiteral("bool");
    if (j->is_number_integer()) return QStringLiteral("int");
    return QStringLiteral("double");
}

// A string comes out without its JSON quotes; any other value is dumped as JSON.
QString textOf(const std::optional<Json>& j) {
    if (!j || j->is_null()) return QStringLiteral("null");
    if (j->is_string()) return QString::fromStdString(j->get<std::string>());
    return QString::fromStdString(j->dump());
}

}  // namespace

WebsocketData WebsocketData::fromMap(const Json& map) {
    WebsocketData d;
    if (!map.is_object()) return d;
    // Only the integer 200 means success; the text "200", another number or a missing key leaves
    // the default, fail.
    if (auto s = map.find("status_code"); s != map.end() && s->is_number_integer() && s->get<long long>() == 200) {
        d.statusCode = StatusCode::success;
    }
    if (auto it = map.find("data"); it != map.end() && !it->is_null()) d.data = *it;
    if (auto it = map.find("error"); it != map.end() && !it->is_null()) d.error = *it;
    if (auto it = map.find("correlation_id"); it != map.end() && !it->is_null()) {
        if (!it->is_string()) throw JsonReadError("correlation_id: expected a text");
        d.correlationId = QString::fromStdString(it->get<std::string>());
    }
    return d;
}

QString WebsocketData::toString() const {
    return QStringLiteral("WebsocketData(statusCode: StatusCode.") +
           (statusCode == StatusCode::success ? QStringLiteral("success") : QStringLiteral("fail")) +
           QStringLiteral(", correlationId: ") + correlationId.value_or(QStringLiteral("null")) + QStringLiteral(", dataType: ") +
           jsonTypeName(data) + QStringLiteral(", error: ") + textOf(error) + QLatin1Char(')');
}

// A numeric id 42 becomes "42" here, where fromMap would throw.
QString correlationIdOf(const Json& map) {
    if (!map.is_object()) return {};
    const auto it = map.find("correlation_id");
    if (it == map.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

}  // namespace tovix::net
