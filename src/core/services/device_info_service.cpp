#include "core/services/device_info_service.h"

#include <QSysInfo>
#include <QUuid>

namespace tovix {

namespace {
const QString kDeviceGuid = QStringLiteral("device_guid");
}

QCoro::Task<std::shared_ptr<SecureStorageService>> SecureStorageService::create(std::shared_ptr<SecureStorage> storage) {
    std::shared_ptr<SecureStorageService> service(new SecureStorageService(std::move(storage)));
    co_await service->initialize();
    co_return service;
}

QCoro::Task<void> SecureStorageService::initialize() {
    const auto stored = co_await storage_->read(kDeviceGuid);
    if (stored && !stored->isEmpty()) {
        deviceGuid_ = *stored;
        co_return;
    }
    deviceGuid_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await storage_->write(kDeviceGuid, deviceGuid_);
}

QString PortableMachineInfo::computerName() const {
    return QSysInfo::machineHostName();
}

QString PortableMachineInfo::productName() const {
    return QSysInfo::prettyProductName();
}

QString PortableMachineInfo::deviceId() const {
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

PackageInfo PackageInfo::ofBuild() {
    return {QStringLiteral(TOVIX_VERSION), QStringLiteral(TOVIX_BUILD_NUMBER)};
}

QCoro::Task<std::shared_ptr<DeviceInfoService>> DeviceInfoService::create(std::shared_ptr<LocalStorage> storage,
                                                                          std::shared_ptr<const MachineInfo> machine,
                                                                          PackageInfo package) {
    if (!machine) machine = std::make_shared<PortableMachineInfo>();
    std::vector<std::pair<QString, SettingValue>> facts{
        {storage_keys::computerName, machine->computerName()},
        {storage_keys::deviceID, machine->deviceId()},
        {storage_keys::osVersion, machine->productName()},
    };
    co_await storage->setKeys(std::move(facts));
    co_return std::shared_ptr<DeviceInfoService>(new DeviceInfoService(storage, machine, std::move(package)));
}

}  // namespace tovix
