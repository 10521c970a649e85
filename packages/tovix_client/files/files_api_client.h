#pragma once

// Uploads one file as a multipart form; the answer converts in the caller's flow.

#include "tovix_client/files/files_records.h"
#include "tovix_client/shared/api_client_base.h"

namespace tovix::api::files {

class FilesApiClient {
public:
    virtual ~FilesApiClient() = default;
    // POST "/v1/upload": one form field "file"
    virtual QCoro::Task<UploadFileResponse> uploadFile(UploadFilePart file) = 0;
};

class FilesApiClientImpl final : public FilesApiClient, private ApiClientBase {
public:
    FilesApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<UploadFileResponse> uploadFile(UploadFilePart file) override;
};

}  // namespace tovix::api::files
