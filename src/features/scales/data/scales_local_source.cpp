#include "features/scales/data/scales_local_source.h"

#include "core/local_source/secure_storage.h"

namespace tovix::scales {

QCoro::Task<QString> ScalesLocalSource::readOr(QString key, QString fallback) {
    auto reading = storage_->read(key);
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored || stored->isEmpty()) co_return fallback;
    co_return *stored;
}

QCoro::Task<void> ScalesLocalSource::write(QString key, QString value) {
    auto writing = storage_->write(key, value);
    co_await std::move(writing);
}

QCoro::Task<QString> ScalesLocalSource::getAddress() { return readOr(kShtrihAddressKey, kDefaultShtrihAddress); }
QCoro::Task<void> ScalesLocalSource::saveAddress(QString address) { return write(kShtrihAddressKey, address); }
QCoro::Task<QString> ScalesLocalSource::getPort() { return readOr(kShtrihPortKey, kDefaultShtrihPort); }
QCoro::Task<void> ScalesLocalSource::savePort(QString port) { return write(kShtrihPortKey, port); }
QCoro::Task<QString> ScalesLocalSource::getPin() { return readOr(kShtrihPinKey, kDefaultShtrihPin); }
QCoro::Task<void> ScalesLocalSource::savePin(QString pin) { return write(kShtrihPinKey, pin); }
QCoro::Task<void> ScalesLocalSource::saveCount(qint64 count) { return write(kScalesCountKey, QString::number(count)); }
QCoro::Task<void> ScalesLocalSource::saveSnapshot(QString snapshot) { return write(kScalesSnapshotKey, snapshot); }

QCoro::Task<std::optional<qint64>> ScalesLocalSource::getCount() {
    auto reading = storage_->read(kScalesCountKey);
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored) co_return std::nullopt;
    bool ok = false;
    const qint64 count = stored->toLongLong(&ok);
    if (!ok) co_return std::nullopt;
    co_return count;
}

QCoro::Task<std::optional<QString>> ScalesLocalSource::getSnapshot() {
    auto reading = storage_->read(kScalesSnapshotKey);
    co_return co_await std::move(reading);
}

}  // namespace tovix::scales
