#pragma once

// The till's identity: a device GUID made once and kept in the credential store and, since it is
// no secret, in the settings as well, so that a till without a credential service is the same
// device after a restart; the machine's name, product name and device id copied into the
// settings at start-up, and the package version.

#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "core/network/contracts/network_contracts.h"

#include <memory>

namespace tovix {

class SecureStorageService {
public:
    // `settings` keeps the GUID's copy that outlives a credential store held in memory only.
    static QCoro::Task<std::shared_ptr<SecureStorageService>> create(std::shared_ptr<SecureStorage> storage,
                                                                     std::shared_ptr<KeyValueStore> settings = nullptr);
    const QString& deviceGuid() const { return deviceGuid_; }
    const std::shared_ptr<SecureStorage>& storage() const { return storage_; }

private:
    SecureStorageService(std::shared_ptr<SecureStorage> storage, std::shared_ptr<KeyValueStore> settings)
        : storage_(std::move(storage)), settings_(std::move(settings)) {}
    QCoro::Task<void> initialize();

    std::shared_ptr<SecureStorage> storage_;
    std::shared_ptr<KeyValueStore> settings_;
    QString deviceGuid_;
};

// The platform's facts about the machine.
class MachineInfo {
public:
    virtual ~MachineInfo() = default;
    virtual QString computerName() const = 0;
    virtual QString productName() const = 0;
    virtual QString deviceId() const = 0;
};

// Read through Qt's system information; serves every platform.
class PortableMachineInfo : public MachineInfo {
public:
    QString computerName() const override;
    QString productName() const override;
    QString deviceId() const override;
};

struct PackageInfo {
    QString version;      // e.g. "2.4.1"
    QString buildNumber;  // e.g. "57"
    static PackageInfo ofBuild();
};

class DeviceInfoService {
public:
    static QCoro::Task<std::shared_ptr<DeviceInfoService>> create(std::shared_ptr<LocalStorage> storage,
                                                                  std::shared_ptr<const MachineInfo> machine = nullptr,
                                                                  PackageInfo package = PackageInfo::ofBuild());
    QString computerName() const { return storage_->computerName(); }
    QString osVersion() const { return storage_->osVersion(); }
    QString readDeviceID() const { return machine_->deviceId(); }
    const PackageInfo& package() const { return package_; }

private:
    DeviceInfoService(std::shared_ptr<LocalStorage> s, std::shared_ptr<const MachineInfo> m, PackageInfo p)
        : storage_(std::move(s)), machine_(std::move(m)), package_(std::move(p)) {}

    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<const MachineInfo> machine_;
    PackageInfo package_;
};

class AppDeviceIdentity : public net::DeviceIdentity {
public:
    AppDeviceIdentity(std::shared_ptr<const SecureStorageService> secure, std::shared_ptr<const DeviceInfoService> device)
        : secure_(std::move(secure)), device_(std::move(device)) {}
    QString deviceGuid() const override { return secure_ ? secure_->deviceGuid() : QString(); }
    QString appVersion() const override { return device_->package().version; }

private:
    std::shared_ptr<const SecureStorageService> secure_;
    std::shared_ptr<const DeviceInfoService> device_;
};

}  // namespace tovix
