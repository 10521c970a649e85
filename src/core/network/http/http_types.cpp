#include "core/network/http/http_types.h"

namespace tovix::net {

QByteArray headerValue(const HeaderList& headers, const QByteArray& name) {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

bool hasHeader(const HeaderList& headers, const QByteArray& name) {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

void setHeader(HeaderList& headers, const QByteArray& name, const QByteArray& value) {
    for (auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    headers.push_back({name, value});
}

void removeHeader(HeaderList& headers, const QByteArray& name) {
    headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

HttpError::HttpError(HttpErrorType t, RequestOptions req, std::optional<HttpResponse> resp, QString msg, std::exception_ptr c)
    : std::runtime_error(msg.toStdString()), type(t), request(std::move(req)), response(std::move(resp)),
      message(std::move(msg)), cause(std::move(c)) {}

}  // namespace tovix::net
