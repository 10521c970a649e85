#include "tovix_client/files/files_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::files {

API_DESCRIBE(UploadFileResponse, filename, fileUrl)
API_DEFINE_ANSWER(UploadFileResponse)

UploadFilePart UploadFilePart::image(QByteArray content, const QString& localPath) {
    UploadFilePart part;
    part.content = std::move(content);
    const qsizetype cut = std::max(localPath.lastIndexOf(QLatin1Char('\\')), localPath.lastIndexOf(QLatin1Char('/')));
    part.fileName = localPath.mid(cut + 1);
    const qsizetype dot = part.fileName.lastIndexOf(QLatin1Char('.'));
    QString subtype = dot < 0 ? QString() : part.fileName.mid(dot + 1).toLower();
    if (subtype.isEmpty() || subtype == QLatin1String("jpg")) subtype = QStringLiteral("jpeg");
    part.mediaType = QStringLiteral("image/") + subtype;
    return part;
}

}  // namespace tovix::api::files
