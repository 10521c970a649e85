#include "core/services/device_info_service.h"

#include <QSysInfo>
#include <QUuid>

namespace tovix {

namespace {
const QString kDeviceGuid = QStringLiteral("device_guid");
}

QCoro::Task<std::shared_ptr<SecureStorageService>> SecureStorageService::create(std::shared_ptr<SecureStorage> storage,
                                                                                std::shared_ptr<KeyValueStore> settings) {
    std::shared_ptr<SecureStorageService> service(new SecureStorageService(std::move(storage), std::move(settings)));
    co_await service->initialize();
    co_return service;
}

QCoro::Task<void> SecureStorageService::initialize() {
    const auto secured = co_await storage_->read(kDeviceGuid);
    const std::optional<QString> copy = settings_ ? settings_->get(storage_keys::deviceGuid) : std::nullopt;
    const bool copyUsable = copy && !QUuid::fromString(*copy).isNull();
    if (secured && !secured->isEmpty()) {
        deviceGuid_ = *secured;
    } else {
        // A credential store that forgot the GUID (held in memory only, or emptied) takes it
        // back from the settings: the server knows this till under it.
        deviceGuid_ = copyUsable ? *copy : QUuid::createUuid().toString(QUuid::WithoutBraces);
        co_await storage_->write(kDeviceGuid, deviceGuid_);
    }
    if (settings_ && copy != deviceGuid_) co_await settings_->put(storage_keys::deviceGuid, deviceGuid_);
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
