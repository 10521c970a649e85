#pragma once

// The error types every feature shares, the parsing of a failed server answer and the one
// text a screen shows for any caught error.

#include "core/network/http/http_types.h"
#include "core/value/value.h"

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace tovix::net {

// The structured error of a server answer. Equality and hash look at code and message only.
struct ErrorData {
    std::optional<int> code;
    std::optional<QString> message;
    std::optional<Json> data;

    bool operator==(const ErrorData& o) const { return code == o.code && message == o.message; }
    std::size_t hash() const;
    QString toString() const;
};

// The parsed failure of one HTTP call.
class ServerError {
public:
    // Throws JsonReadError when "data"."error_code" is not an integer or "data"."message" not a text.
    static ServerError fromHttpError(const HttpError& error);

    int statusCode() const { return statusCode_; }
    const QString& errorMessage() const { return errorMessage_; }
    const QString& errorCode() const { return errorCode_; }
    const std::optional<ErrorData>& errorData() const { return errorData_; }
    QString toString() const;

private:
    int statusCode_ = 500;
    QString errorMessage_;
    QString errorCode_;
    std::optional<ErrorData> errorData_;
};

// What repositories throw after a failed server or fiscal-service call.
class ServerException : public std::runtime_error {
public:
    explicit ServerException(QString message, std::optional<QString> code = std::nullopt, int statusCode = 0,
                             std::optional<ErrorData> errorData = std::nullopt);
    static ServerException fromServerError(const ServerError& error, bool withData = false);

    QString message;
    std::optional<QString> code;
    int statusCode = 0;
    std::optional<ErrorData> errorData;

    bool operator==(const ServerException& o) const {
        return message == o.message && statusCode == o.statusCode && code == o.code && errorData == o.errorData;
    }
    std::size_t hash() const;
};

// A server call that got no answer at all (refused, timed out, dropped): the server is out of
// reach, which says nothing about what it would have answered.
class ServerUnreachableException : public ServerException {
public:
    using ServerException::ServerException;
    explicit ServerUnreachableException(const ServerException& e) : ServerException(e) {}
    // Whether `error` is an HTTP failure without any answer.
    static bool isUnreachable(const HttpError& error);
};

class ApiException : public std::runtime_error {
public:
    explicit ApiException(QString message);
    ~ApiException() override;
    QString message;
    QString toString() const { return QStringLiteral("ApiException{message: ") + message + QLatin1Char('}'); }
    // The subclass for a failed call, by its status.
    static std::exception_ptr fromHttpError(const HttpError& error);
};
class UnknownException : public ApiException {
    using ApiException::ApiException;
};
class UnauthorizedException : public ApiException {
    using ApiException::ApiException;
};
class ClientException : public ApiException {
    using ApiException::ApiException;
};
class ServerApiException : public ApiException {
    using ApiException::ApiException;
};

// The translated text of an ApiException subclass; none for the bare base type.
std::optional<QString> toMessage(const ApiException& e);

class DbException : public std::runtime_error {
public:
    explicit DbException(QString message);
    QString message;
    QString toString() const { return QStringLiteral("DbException{message: ") + message + QLatin1Char('}'); }
};

class OrderDebtWithoutCustomer : public std::runtime_error {
public:
    OrderDebtWithoutCustomer() : std::runtime_error("OrderDebtWithoutCustomer") {}
    QString toString() const { return QStringLiteral("OrderDebtWithoutCustomer"); }
};

// A failure below HTTP: a refused connection, an unknown host.
class SocketException : public std::runtime_error {
public:
    explicit SocketException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The text form of an HTTP client error.
QString httpErrorText(const HttpError& error);

// The failure means the server cannot be used now (no answer, a time-out, a 5xx): the words of
// the server or of the library to show as the detail; none for any other failure.
std::optional<QString> serverUnavailableDetail(std::exception_ptr error);

// The program's words for a failure that means the server cannot be used now (with the detail
// of serverUnavailableDetail); none for any other failure.
std::optional<QString> serverUnavailableMessage(std::exception_ptr error);

// The one text shown to the cashier for any caught error.
QString errorMessage(std::exception_ptr error, const QString& stackTrace = {});

}  // namespace tovix::net
