#pragma once

#include "features/scales/data/scales_local_source.h"
#include "features/scales/domain/shtrih_scales_repository.h"
#include "shtrih_api/src/client/shtrih_client.h"

#include <memory>

namespace tovix::scales {

// How the client talks: the reply time-out and the clock of its pauses (tests shorten the one
// and hand in a recording clock for the other).
struct ShtrihScalesClientOptions {
    std::chrono::milliseconds timeout{1000};
    shtrih::ShtrihSleep sleep = &shtrih::shtrihTimerSleep;
};

class ShtrihScalesRepositoryImpl : public ShtrihScalesRepository {
public:
    static constexpr int kChunkSize = 50;
    using Options = ShtrihScalesClientOptions;

    explicit ShtrihScalesRepositoryImpl(std::shared_ptr<ScalesLocalSource> local, Options options = Options())
        : local_(std::move(local)), options_(std::move(options)) {}

    Stream<ShtrihScalesUploadProgress> uploadProducts(QString host, QString port, QList<shtrih::ShtrihProduct> rows) override;

    QCoro::Task<QString> getHost() override { return local_->getAddress(); }
    QCoro::Task<void> saveHost(QString host) override { return local_->saveAddress(std::move(host)); }
    QCoro::Task<QString> getPort() override { return local_->getPort(); }
    QCoro::Task<void> savePort(QString port) override { return local_->savePort(std::move(port)); }
    QCoro::Task<QString> getPin() override { return local_->getPin(); }
    QCoro::Task<void> savePin(QString pin) override { return local_->savePin(std::move(pin)); }
    QCoro::Task<std::optional<qint64>> getCount() override { return local_->getCount(); }
    QCoro::Task<void> saveCount(qint64 count) override { return local_->saveCount(count); }
    QCoro::Task<std::optional<QString>> getSnapshot() override { return local_->getSnapshot(); }
    QCoro::Task<void> saveSnapshot(QString snapshot) override { return local_->saveSnapshot(std::move(snapshot)); }

private:
    std::shared_ptr<ScalesLocalSource> local_;
    Options options_;
};

}  // namespace tovix::scales
