#pragma once

// The platform's credential store: the session tokens and the device GUID live here, never in
// the settings table. The program uses the system keychain; tests use the in-memory store.

#include <QSet>
#include <QString>

#include <QCoroTask>

#include <map>
#include <optional>
#include <stdexcept>

namespace tovix {

class SecureStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    virtual QCoro::Task<void> write(QString name, QString value) = 0;
    virtual QCoro::Task<void> remove(QString name) = 0;  // absent is not an error
};

class KeychainSecureStorage : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("tovix_desktop"));
    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, QString value) override;
    QCoro::Task<void> remove(QString name) override;

private:
    QString service_;
};

class MemorySecureStorage : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, QString value) override;
    QCoro::Task<void> remove(QString name) override;

    std::map<QString, QString> entries;
    QSet<QString> failingNames;  // writes and removals of these fail
};

}  // namespace tovix
