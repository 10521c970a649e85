#pragma once

// A websocket stand-in for the confirmation waits: a correlation cache and a message stream
// that stores each message in the cache right after delivering it, as the session's socket does.

#include "core/network/websocket/websocket_data.h"
#include "features/shared/confirmation_waiter.h"

namespace tovix::test {

class FakeConfirmationSource : public ConfirmationSource {
public:
    std::map<QString, net::WebsocketData> cache;
    std::map<QString, net::WebsocketData>& correlationCache() override { return cache; }

    static Json answer(const QString& id, int statusCode, Json data = nullptr, Json error = nullptr) {
        Json m = Json::object();
        m["correlation_id"] = id.toStdString();
        m["status_code"] = statusCode;
        m["data"] = std::move(data);
        m["error"] = std::move(error);
        return m;
    }
    void deliver(const Json& map) {
        Q_EMIT message(map);
        const QString id = net::correlationIdOf(map);
        if (!id.isEmpty()) cache[id] = net::WebsocketData::fromMap(map);
    }
    // An answer that came before anyone waited for it.
    void preload(const QString& id, int statusCode, Json error = nullptr) { cache[id] = net::WebsocketData::fromMap(answer(id, statusCode, nullptr, error)); }
};

}  // namespace tovix::test
