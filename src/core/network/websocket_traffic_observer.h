#pragma once

// What a websocket connection reports to whoever records its traffic. The websocket service
// makes one observer per connection attempt through the factory it is given, and calls it at
// each step; the connection never depends on it.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tovix::net {

class WebSocketTrafficObserver {
public:
    virtual ~WebSocketTrafficObserver() = default;
    virtual void connecting() = 0;
    virtual void connected() = 0;
    virtual void error(std::exception_ptr error) = 0;
    virtual void closed(std::optional<int> code = std::nullopt, std::optional<QString> reason = std::nullopt) = 0;
    virtual void received(const QString& message) = 0;
    virtual void received(const QByteArray& message) = 0;
    virtual void sent(const QString& message) = 0;
    virtual void sent(const QByteArray& message) = 0;
};

// Makes the observer of one connection attempt to the given address (null: nothing observed).
using WebSocketTrafficObserverFactory = std::function<std::unique_ptr<WebSocketTrafficObserver>(const QUrl& url)>;

}  // namespace tovix::net
