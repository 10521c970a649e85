#pragma once

#include "shtrih_api/src/config/shtrih_config.h"
#include "shtrih_api/src/models/shtrih_product.h"
#include "shtrih_api/src/models/shtrih_upload_result.h"
#include "shtrih_api/src/protocol/shtrih_packet_builder.h"
#include "shtrih_api/src/transport/shtrih_transport.h"

#include <QCoroTask>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>

namespace tovix::shtrih {

// Waits the given time on the caller's event loop; tests hand in one that only records.
using ShtrihSleep = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
QCoro::Task<void> shtrihTimerSleep(std::chrono::milliseconds duration);

// Commands are strictly sequential; each waits for its reply, its retries and the pause after it.
// A command is repeated only when the scale answers error 123 (at most six sends).
class ShtrihClient {
public:
    static constexpr int kMaxAttempts = 6;

    ShtrihClient(std::shared_ptr<ShtrihTransport> transport, QString password, QString encoding,
                 std::chrono::milliseconds commandDelay, ShtrihSleep sleep = &shtrihTimerSleep);
    static std::unique_ptr<ShtrihClient> fromConfig(const ShtrihConfig& config, ShtrihSleep sleep = &shtrihTimerSleep);

    QCoro::Task<void> clearDatabase();
    QCoro::Task<void> uploadPlu(ShtrihProduct product);
    // Never fails for a product: each failure becomes one result, and the rest are still written.
    QCoro::Task<QList<ShtrihUploadResult>> uploadPluProducts(QList<ShtrihProduct> products);

    // The wait after the given attempt (from 0) that met error 123: 1, 1, 2, 3, 5 s, at most 10 s.
    static std::chrono::milliseconds busyRetryDelay(int attempt);

private:
    QCoro::Task<void> sendAndValidate(QByteArray packet);

    std::shared_ptr<ShtrihTransport> transport_;
    QString password_;
    ShtrihPacketBuilder builder_;
    std::chrono::milliseconds commandDelay_;
    ShtrihSleep sleep_;
};

}  // namespace tovix::shtrih
