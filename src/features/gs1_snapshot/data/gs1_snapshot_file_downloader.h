#pragma once

// One resumable download attempt of the snapshot file into its part file, on a network manager
// of its own: no API headers, no credentials. The body is streamed chunk by chunk; a resumed
// attempt asks only for the missing bytes ("range"), and "Accept-Encoding: identity" keeps the
// offsets true.

#include "features/gs1_snapshot/domain/gs1_snapshot_contracts.h"

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace tovix::gs1 {

class HttpGs1SnapshotFileDownloader : public Gs1SnapshotFileDownloader {
public:
    explicit HttpGs1SnapshotFileDownloader(std::chrono::milliseconds connectTimeout = std::chrono::seconds(30),
                                           std::chrono::milliseconds transferTimeout = std::chrono::seconds(60));
    ~HttpGs1SnapshotFileDownloader() override;

    QCoro::Task<Gs1SnapshotDownloadResult> download(async::CancelToken token, std::function<void(qint64)> progress, QString partFile,
                                                    qint64 expectedSize, QString url) override;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds transferTimeout_;
};

// Only https links, and plain http for loopback hosts; throws a state error otherwise.
void checkGs1Link(const QUrl& url);

}  // namespace tovix::gs1
