#include "tovix_client/files/files_api_client.h"

#include <QUuid>

namespace tovix::api::files {

namespace {

// Quotes and line breaks would end the header early.
QByteArray headerSafe(const QString& text) {
    QByteArray out = text.toUtf8();
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}

}  // namespace

FilesApiClientImpl::FilesApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                       std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<UploadFileResponse> FilesApiClientImpl::uploadFile(UploadFilePart file) {
    const QByteArray boundary = "----tovix" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + headerSafe(file.fileName) + "\"\r\n";
    body += "Content-Type: " + headerSafe(file.mediaType) + "\r\n\r\n";
    body += file.content;
    body += "\r\n--" + boundary + "--\r\n";
    ApiRequest r = request(QStringLiteral("POST"), QStringLiteral("/v1/upload"));
    r.body = std::move(body);
    r.contentType = "multipart/form-data; boundary=" + boundary;
    auto fetching = fetch(std::move(r), &UploadFileResponse::fromJson, Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::files
