#pragma once

// The failures of the label-scale client. Their what() is the text the callers show and log.

#include <QString>

#include <chrono>
#include <stdexcept>

namespace tovix::shtrih {

// The protocol's "bad state" failures: a reply the client cannot accept, a builder fault.
class ShtrihStateError : public std::runtime_error {
public:
    explicit ShtrihStateError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A reply in which the scale reported an error code.
class StateErrorWithStatusCode : public ShtrihStateError {
public:
    StateErrorWithStatusCode(const QString& message, int statusCode) : ShtrihStateError(message), statusCode_(statusCode) {}
    int statusCode() const { return statusCode_; }

private:
    int statusCode_;
};

class ShtrihTimeoutError : public std::runtime_error {
public:
    ShtrihTimeoutError(const QString& message, std::chrono::milliseconds duration)
        : std::runtime_error(message.toStdString()), duration_(duration) {}
    std::chrono::milliseconds duration() const { return duration_; }

private:
    std::chrono::milliseconds duration_;
};

// The socket could not be opened or the datagram not sent.
class ShtrihSocketError : public std::runtime_error {
public:
    explicit ShtrihSocketError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace tovix::shtrih
