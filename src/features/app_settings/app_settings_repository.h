#pragma once

#include "features/app_settings/app_settings_cubit.h"

#include <memory>

namespace tovix {
class AppSettingsDao;
}

namespace tovix::app_settings {

// The settings row "default" through its column readers and writers.
class AppSettingsRepositoryImpl final : public AppSettingsRepository {
public:
    explicit AppSettingsRepositoryImpl(std::shared_ptr<AppSettingsDao> dao);

    QCoro::Task<AppSettingsEntity> getSettings() override;
    QCoro::Task<void> updateSettings(AppSettingsEntity settings) override;
    QCoro::Task<void> updateReadScaleWeight(bool value) override;
    QCoro::Task<void> updateLocaleCode(QString code) override;
    QCoro::Task<void> updatePriceTagPreferences(std::optional<QString> priceTagId,
                                                std::optional<PriceTagQuantityMode> quantityMode) override;

private:
    std::shared_ptr<AppSettingsDao> dao_;
};

// The stored printer type names no printer kind.
class UnknownPrinterType : public std::runtime_error {
public:
    explicit UnknownPrinterType(const QString& stored);
};

}  // namespace tovix::app_settings
