#pragma once

// The label scale's address, port and PIN and the record of the last upload, kept in the
// credential store. They belong to the machine: nothing deletes them at sign-out.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tovix {
class SecureStorage;
}

namespace tovix::scales {

inline const QString kShtrihAddressKey = QStringLiteral("shtrih_address");
inline const QString kShtrihPortKey = QStringLiteral("shtrih_port");
inline const QString kShtrihPinKey = QStringLiteral("shtrih_pin");
inline const QString kScalesCountKey = QStringLiteral("scales_count");
inline const QString kScalesSnapshotKey = QStringLiteral("scales_snapshot");

inline const QString kDefaultShtrihAddress = QStringLiteral("192.168");
inline const QString kDefaultShtrihPort = QStringLiteral("1111");
inline const QString kDefaultShtrihPin = QStringLiteral("5918");

class ScalesLocalSource {
public:
    explicit ScalesLocalSource(std::shared_ptr<SecureStorage> storage) : storage_(std::move(storage)) {}

    // An absent or empty stored text reads as the default.
    QCoro::Task<QString> getAddress();
    QCoro::Task<void> saveAddress(QString address);
    QCoro::Task<QString> getPort();
    QCoro::Task<void> savePort(QString port);
    QCoro::Task<QString> getPin();
    QCoro::Task<void> savePin(QString pin);
    // None when absent or not a decimal integer.
    QCoro::Task<std::optional<qint64>> getCount();
    QCoro::Task<void> saveCount(qint64 count);
    // The stored text unchanged (an empty one too), none when absent.
    QCoro::Task<std::optional<QString>> getSnapshot();
    QCoro::Task<void> saveSnapshot(QString snapshot);

private:
    QCoro::Task<QString> readOr(QString key, QString fallback);
    QCoro::Task<void> write(QString key, QString value);
    std::shared_ptr<SecureStorage> storage_;
};

}  // namespace tovix::scales
