#pragma once

// Cursors in the sync bookkeeping store, the one-time move of the cursors older versions kept
// in the key-value store, the permission snapshot behind the gates, and the small session
// adapters (settings read and written by sync, connectivity).

#include "features/sync_engine/inbound_sync/domain/sync_types.h"

#include <QCoroTask>

#include <memory>

namespace tovix {
class SyncMetadataDao;
class UserPermissionsDao;
class LocalStorage;
class ConnectivityService;
struct UserPermissionsSnapshot;
namespace net {
class ServiceHealth;
}
}  // namespace tovix

namespace tovix::sync {

class SyncMetadataRepository {
public:
    SyncMetadataRepository(std::shared_ptr<SyncMetadataDao> dao, std::shared_ptr<const SyncClock> clock)
        : dao_(std::move(dao)), clock_(std::move(clock)) {}
    virtual ~SyncMetadataRepository() = default;

    virtual QCoro::Task<InboundSyncCursor> read(SyncResource resource);
    virtual QCoro::Task<CursorMap> readAll();
    virtual QCoro::Task<void> write(InboundSyncCursor cursor);
    virtual QCoro::Task<void> clear();
    virtual QCoro::Task<bool> readInitialSyncCompleted();
    virtual QCoro::Task<void> writeInitialSyncCompleted();
    virtual QCoro::Task<std::optional<qint64>> readServerUtcOffsetSeconds();
    virtual QCoro::Task<void> writeServerUtcOffsetSeconds(qint64 seconds);
    virtual QCoro::Task<void> resetStaleLocks(Seconds age);

    SyncMetadataDao& dao() const { return *dao_; }

    // ISO text of a UTC instant with milliseconds (and microseconds when not zero) and "Z".
    static QString watermarkText(const QDateTime& utc);
    static std::optional<QDateTime> parseWatermark(const std::optional<QString>& text);

private:
    std::shared_ptr<SyncMetadataDao> dao_;
    std::shared_ptr<const SyncClock> clock_;
};

// The settings the sync reads and writes.
class SyncSessionContext {
public:
    explicit SyncSessionContext(std::shared_ptr<LocalStorage> storage) : storage_(std::move(storage)) {}
    QString deviceId() const;
    QString lastDateTimeOnline() const;
    QString companyId() const;
    QString userId() const;
    bool isAdmin() const;
    // The administrator setting, or an administrator's role name in the users answer: decides
    // only what is downloaded.
    bool isAdminForDownloads() const;
    qint64 orderSequence() const;
    QString orderPrefix() const;
    LocalStorage& storage() const { return *storage_; }

private:
    std::shared_ptr<LocalStorage> storage_;
};

// Moves the cursors older versions kept in the key-value store, once per installation.
class LegacyLocalStorageMigrationAdapter {
public:
    LegacyLocalStorageMigrationAdapter(std::shared_ptr<SyncMetadataRepository> cursors, std::shared_ptr<LocalStorage> storage)
        : cursors_(std::move(cursors)), storage_(std::move(storage)) {}
    QCoro::Task<void> migrate();

private:
    QCoro::Task<std::optional<QDateTime>> migrateCursor(SyncResource resource, std::optional<QString> text);
    QCoro::Task<void> seedBootstrap(SyncResource resource, std::optional<QDateTime> watermark);

    std::shared_ptr<SyncMetadataRepository> cursors_;
    std::shared_ptr<LocalStorage> storage_;
};

class SyncPermissionRepository {
public:
    virtual ~SyncPermissionRepository() = default;
    virtual QCoro::Task<SyncPermissionSnapshot> readSnapshot() = 0;
};

// A snapshot that gates out every gated resource: what a failed read gives, until a good one.
SyncPermissionSnapshot failedClosedPermissions();

class SyncPermissionRepositoryImpl : public SyncPermissionRepository {
public:
    SyncPermissionRepositoryImpl(std::shared_ptr<UserPermissionsDao> dao, std::shared_ptr<SyncSessionContext> context)
        : dao_(std::move(dao)), context_(std::move(context)) {}
    // No stored permissions (the first sign-in): unloaded, the gates let everything pass. A
    // failed read: closed.
    QCoro::Task<SyncPermissionSnapshot> readSnapshot() override;
    static QSet<QString> collectActiveSlugs(const UserPermissionsSnapshot& tree);

private:
    std::shared_ptr<UserPermissionsDao> dao_;
    std::shared_ptr<SyncSessionContext> context_;
};

class SyncConnectivity {
public:
    virtual ~SyncConnectivity() = default;
    virtual bool isOnline() const = 0;
    // Calls fn(true) when the machine comes online or the service answers again after failing;
    // the returned object ends the watch.
    virtual std::shared_ptr<void> onChange(std::function<void(bool)> fn) = 0;
};

// The machine's connectivity, and the service's own health as the program's requests find it
// (behind a proxy a service that is down still takes connections). Either may be absent.
class ConnectivitySyncConnectivity : public SyncConnectivity {
public:
    explicit ConnectivitySyncConnectivity(std::shared_ptr<ConnectivityService> service, std::shared_ptr<net::ServiceHealth> health = nullptr)
        : service_(std::move(service)), health_(std::move(health)) {}
    bool isOnline() const override;
    std::shared_ptr<void> onChange(std::function<void(bool)> fn) override;

private:
    std::shared_ptr<ConnectivityService> service_;
    std::shared_ptr<net::ServiceHealth> health_;
};

}  // namespace tovix::sync
