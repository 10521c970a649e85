#pragma once

// What the HTTP and websocket layers need to know about the device, the language, the
// session tokens and the connection, without seeing the settings store itself.

#include <QString>

#include <QCoroTask>

namespace tovix::net {

class DeviceIdentity {
public:
    virtual ~DeviceIdentity() = default;
    virtual QString deviceGuid() const = 0;  // empty when none is loaded
    virtual QString appVersion() const = 0;  // e.g. "2.4.1", without the build number
};

class RequestLanguage {
public:
    virtual ~RequestLanguage() = default;
    virtual QString languageCode() const = 0;
};

class NetworkCredentials {
public:
    virtual ~NetworkCredentials() = default;
    virtual QString accessToken() const = 0;   // empty when none
    virtual QString refreshToken() const = 0;  // empty when none
    virtual QCoro::Task<void> saveAccessToken(QString token) = 0;
    virtual QCoro::Task<void> saveRefreshToken(QString token) = 0;
};

class NetworkReachability {
public:
    virtual ~NetworkReachability() = default;
    virtual bool isOnline() const = 0;
};

}  // namespace tovix::net
