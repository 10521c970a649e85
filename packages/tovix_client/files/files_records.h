#pragma once

#include "tovix_client/shared/api_record.h"

#include <QByteArray>

namespace tovix::api::files {

struct UploadFileResponse {
    std::optional<QString> filename;  // absent or empty: the upload gave no file
    std::optional<QString> fileUrl;
    TOVIX_API_ANSWER(UploadFileResponse)
};

// One file of a multipart upload.
struct UploadFilePart {
    QByteArray content;
    QString fileName;
    QString mediaType;  // "image/png"

    // A picture from a local file: the name after the last "\" (or "/"), the media type "image/"
    // with the extension in lower case, "jpeg" for "jpg" and for a name without extension.
    static UploadFilePart image(QByteArray content, const QString& localPath);
};

}  // namespace tovix::api::files
