#include "core/network/error/error_model.h"

#include "core/localization/translator.h"

namespace tovix::net {

namespace {

// A JSON value as text: texts as they are, null as "null", everything else compact JSON.
QString textForm(const Json& j) {
    if (j.is_string()) return QString::fromStdString(j.get<std::string>());
    if (j.is_null()) return QStringLiteral("null");
    return QString::fromStdString(j.dump());
}

QString typeName(HttpErrorType type) {
    switch (type) {
    case HttpErrorType::ConnectionTimeout: return QStringLiteral("connection timeout");
    case HttpErrorType::SendTimeout: return QStringLiteral("send timeout");
    case HttpErrorType::ReceiveTimeout: return QStringLiteral("receive timeout");
    case HttpErrorType::BadCertificate: return QStringLiteral("bad certificate");
    case HttpErrorType::BadResponse: return QStringLiteral("bad response");
    case HttpErrorType::Cancel: return QStringLiteral("request cancelled");
    case HttpErrorType::ConnectionError: return QStringLiteral("connection error");
    case HttpErrorType::Unknown: return QStringLiteral("unknown");
    }
    return {};
}

QString trWith(const QString& key, const QHash<QString, QString>& named) {
    return Translator::instance().tr(key, {}, named);
}

}  // namespace

std::size_t ErrorData::hash() const {
    std::size_t h = qHash(message.value_or(QStringLiteral("\x01null")));
    return value_detail::mix(h, std::hash<int>{}(code.value_or(-1)) + (code ? 1 : 0));
}

QString ErrorData::toString() const {
    return QStringLiteral("ErrorData{code: ") + (code ? QString::number(*code) : QStringLiteral("null")) +
           QStringLiteral(", message: ") + message.value_or(QStringLiteral("null")) + QStringLiteral(", data: ") +
           (data ? textForm(*data) : QStringLiteral("null")) + QLatin1Char('}');
}

ServerError ServerError::fromHttpError(const HttpError& error) {
    ServerError out;
    out.statusCode_ = error.response && error.response->statusCode > 0 ? error.response->statusCode : 500;
    switch (error.type) {
    case HttpErrorType::ConnectionTimeout:
    case HttpErrorType::SendTimeout:
    case HttpErrorType::ReceiveTimeout: out.errorMessage_ = QStringLiteral("Connection timeout"); break;
    case HttpErrorType::BadCertificate: out.errorMessage_ = QStringLiteral("Bad certificate"); break;
    case HttpErrorType::Cancel: out.errorMessage_ = QStringLiteral("Canceled"); break;
    case HttpErrorType::ConnectionError: out.errorMessage_ = QStringLiteral("Connection error"); break;
    case HttpErrorType::Unknown: out.errorMessage_ = QStringLiteral("Something wrong"); break;
    case HttpErrorType::BadResponse: {
        if (!error.response) {
            out.errorMessage_ = QStringLiteral("Unknown error");
            break;
        }
        const QByteArray& raw = error.response->body;
        Json body = raw.isEmpty() ? Json(nullptr) : Json::parse(raw.constBegin(), raw.constEnd(), nullptr, false);
        if (body.is_discarded()) body = Json(raw.toStdString());
        if (!body.is_object()) {
            out.errorMessage_ = textForm(body);
            break;
        }
        if (auto it = body.find("data"); it != body.end() && it->is_object()) {
            ErrorData data;
            if (auto c = it->find("error_code"); c != it->end() && !c->is_null()) {
                if (!c->is_number_integer()) throw JsonReadError("data.error_code: expected an integer");
                data.code = c->get<int>();
            }
            if (auto m = it->find("message"); m != it->end() && !m->is_null()) {
                if (!m->is_string()) throw JsonReadError("data.message: expected a text");
                data.message = QString::fromStdString(m->get<std::string>());
            }
            if (auto d = it->find("data"); d != it->end() && !d->is_null()) data.data = *d;
            out.errorData_ = std::move(data);
        }
        const auto e = body.find("error");
        if (e == body.end()) break;
        if (e->is_object()) {
            const auto m = e->find("message");
            const auto c = e->find("code");
            out.errorMessage_ = m == e->end() ? QStringLiteral("null") : textForm(*m);
            out.errorCode_ = c == e->end() ? QStringLiteral("null") : textForm(*c);
        } else if (e->is_string()) {
            out.errorMessage_ = QString::fromStdString(e->get<std::string>());
        } else {
            const auto m = body.find("message");
            out.errorMessage_ = m == body.end() ? QStringLiteral("null") : textForm(*m);
        }
        break;
    }
    }
    return out;
}

QString ServerError::toString() const {
    return QStringLiteral("ServerError{_statusCode: ") + QString::number(statusCode_) + QStringLiteral(", _errorMessage: ") +
           errorMessage_ + QStringLiteral(", _errorCode: ") + errorCode_ + QStringLiteral(", _errorData: ") +
           (errorData_ ? errorData_->toString() : QStringLiteral("null")) + QLatin1Char('}');
}

ServerException::ServerException(QString m, std::optional<QString> c, int s, std::optional<ErrorData> d)
    : std::runtime_error(m.toStdString()), message(std::move(m)), code(std::move(c)), statusCode(s), errorData(std::move(d)) {}

ServerException ServerException::fromServerError(const ServerError& error, bool withData) {
    return ServerException(error.errorMessage(), error.errorCode(), error.statusCode(),
                           withData ? error.errorData() : std::nullopt);
}

std::size_t ServerException::hash() const {
    std::size_t h = qHash(message);
    h = value_detail::mix(h, std::size_t(statusCode));
    h = value_detail::mix(h, code ? qHash(*code) : 0);
    return value_detail::mix(h, errorData ? errorData->hash() : 0);
}

bool ServerUnreachableException::isUnreachable(const HttpError& error) {
    if (error.response && error.response->statusCode > 0) return false;
    switch (error.type) {
    case HttpErrorType::ConnectionTimeout:
    case HttpErrorType::SendTimeout:
    case HttpErrorType::ReceiveTimeout:
    case HttpErrorType::ConnectionError: return true;
    default: return false;
    }
}

ApiException::ApiException(QString m) : std::runtime_error(m.toStdString()), message(std::move(m)) {}
ApiException::~ApiException() = default;

std::exception_ptr ApiException::fromHttpError(const HttpError& error) {
    const QString text = httpErrorText(error);
    if (!error.response || error.response->statusCode <= 0) return std::make_exception_ptr(ClientException(text));
    const int status = error.response->statusCode;
    if (status == 401 || status == 403) return std::make_exception_ptr(UnauthorizedException(text));
    if (status >= 400 && status < 500) return std::make_exception_ptr(ClientException(text));
    if (status >= 500) return std::make_exception_ptr(ServerApiException(text));
    return std::make_exception_ptr(UnknownException(QStringLiteral("Unknown error ") + text));
}

std::optional<QString> toMessage(const ApiException& e) {
    const QHash<QString, QString> named{{QStringLiteral("message"), e.message}};
    if (dynamic_cast<const UnknownException*>(&e)) return trWith(QStringLiteral("NETWORK_ERROR_UNKNOWN"), named);
    if (dynamic_cast<const UnauthorizedException*>(&e)) return trWith(QStringLiteral("NETWORK_ERROR_UNAUTHORIZED"), named);
    if (dynamic_cast<const ClientException*>(&e)) return trWith(QStringLiteral("NETWORK_ERROR_CLIENT"), named);
    if (dynamic_cast<const ServerApiException*>(&e)) return trWith(QStringLiteral("NETWORK_ERROR_SERVER"), named);
    return std::nullopt;
}

DbException::DbException(QString m) : std::runtime_error(m.toStdString()), message(std::move(m)) {}

QString httpErrorText(const HttpError& error) {
    QString text = QStringLiteral("HttpError [") + typeName(error.type) + QStringLiteral("]: ") + error.message;
    if (error.response) text += QStringLiteral(" (status ") + QString::number(error.response->statusCode) + QLatin1Char(')');
    return text;
}

std::optional<QString> serverUnavailableDetail(std::exception_ptr error) {
    const auto statusDetail = [](const QString& message, int status) {
        // An answer without words reads "null" from its body.
        const bool said = !message.isEmpty() && message != QLatin1String("null");
        return said ? message : QStringLiteral("HTTP ") + QString::number(status);
    };
    try {
        std::rethrow_exception(error);
    } catch (const SocketException& e) {
        return QString::fromUtf8(e.what());
    } catch (const HttpError& e) {
        bool socketCause = false;
        if (e.cause) {
            try {
                std::rethrow_exception(e.cause);
            } catch (const SocketException&) {
                socketCause = true;
            } catch (...) {
            }
        }
        if (socketCause || ServerUnreachableException::isUnreachable(e)) return ServerError::fromHttpError(e).errorMessage();
        if (e.response && e.response->statusCode >= 500) {
            QString said;
            try {
                said = ServerError::fromHttpError(e).errorMessage();
            } catch (...) {
            }
            return statusDetail(said, e.response->statusCode);
        }
    } catch (const ServerError& e) {
        if (e.statusCode() >= 500) return statusDetail(e.errorMessage(), e.statusCode());
    } catch (const ServerUnreachableException& e) {
        return e.message;
    } catch (const ServerException& e) {
        if (e.statusCode >= 500) return statusDetail(e.message, e.statusCode);
    } catch (const ServerApiException& e) {
        return e.message;
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<QString> serverUnavailableMessage(std::exception_ptr error) {
    const auto detail = serverUnavailableDetail(error);
    if (!detail) return std::nullopt;
    if (detail->isEmpty()) return tr(QStringLiteral("SERVER_UNAVAILABLE"));
    return trWith(QStringLiteral("SERVER_UNAVAILABLE_DETAIL"), {{QStringLiteral("detail"), *detail}});
}

QString errorMessage(std::exception_ptr error, const QString& stackTrace) {
    // No answer, a time-out or a 5xx all mean the server cannot be used now: the cashier reads
    // that in the program's words, the server's or the library's only as the detail.
    if (auto unavailable = serverUnavailableMessage(error)) return *unavailable;
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        text = httpErrorText(e);
    } catch (const ServerError& e) {
        return e.errorMessage();
    } catch (const ServerException& e) {
        return e.message;
    } catch (const ApiException& e) {
        return toMessage(e).value_or(QString());
    } catch (const DbException& e) {
        return trWith(QStringLiteral("NETWORK_ERROR_LOCAL_DB"), {{QStringLiteral("error"), e.toString()}});
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    return trWith(QStringLiteral("NETWORK_ERROR_UNKNOWN_DETAILS"),
                  {{QStringLiteral("error"), text}, {QStringLiteral("stacktrace"), stackTrace}});
}

}  // namespace tovix::net
