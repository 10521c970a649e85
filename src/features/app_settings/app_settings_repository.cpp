/*
 * Translates between the settings entity and the stored columns, one awaited DAO call for each
 * column. The printer type and the quantity mode are stored as text and parsed on reading. A
 * failed call is not caught here: it ends the method and reaches whoever awaits it, which for
 * loading and for the single-setting saves is the cubit.
 */
#include "features/app_settings/app_settings_repository.h"

#include "core/database_sqlite/daos/app_settings_dao.h"

namespace tovix::app_settings {

// The stored text goes into the message, which the cubit shows as its error text.
UnknownPrinterType::UnknownPrinterType(const QString& stored)
    : std::runtime_error("No printer type named \"" + stored.toStdString() + "\"") {}

AppSettingsRepositoryImpl::AppSettingsRepositoryImpl(std::shared_ptr<AppSettingsDao> dao) : dao_(std::move(dao)) {}

QCoro::Task<AppSettingsEntity> AppSettingsRepositoryImpl::getSettings() {
    // A coroutine does not keep its object alive, so this share, taken before the first wait,
    // holds the DAO until the method ends; the other methods do the same.
    std::shared_ptr<AppSettingsDao> dao = dao_;
    AppSettingsEntity settings;
    settings.readScaleWeight = co_await dao->readScaleWeight();
    settings.localeCode = co_await dao->readLocaleCode();
    const QString printer = co_await dao->readPrinterType();
    const auto printerType = parsePrinterType(printer);
    // Throwing here means the caller never gets half-read settings.
    if (!printerType) throw UnknownPrinterType(printer);
    settings.printerType = *printerType;
    settings.priceTagId = co_await dao->readPriceTagId();
    settings.priceTagQuantityMode = parsePriceTagQuantityMode(co_await dao->readPriceTagQuantityMode());
    co_return settings;
}

// Taken by value, so the settings live as long as the coroutine. The price-tag fields are not
// written here.
QCoro::Task<void> AppSettingsRepositoryImpl::updateSettings(AppSettingsEntity settings) {
    std::shared_ptr<AppSettingsDao> dao = dao_;
    co_await dao->writeReadScaleWeight(settings.readScaleWeight);
    co_await dao->writeLocaleCode(settings.localeCode);
    co_await dao->writePrinterType(printerTypeName(settings.printerType));
}

QCoro::Task<void> AppSettingsRepositoryImpl::updateReadScaleWeight(bool value) {
    std::shared_ptr<AppSettingsDao> dao = dao_;
    co_await dao->writeReadScaleWeight(value);
}

QCoro::Task<void> AppSettingsRepositoryImpl::updateLocaleCode(QString code) {
    std::shared_ptr<AppSettingsDao> dao = dao_;
    co_await dao->writeLocaleCode(std::move(code));
}

QCoro::Task<void> AppSettingsRepositoryImpl::updatePriceTagPreferences(std::optional<QString> priceTagId,
                                                                       std::optional<PriceTagQuantityMode> quantityMode) {
    std::shared_ptr<AppSettingsDao> dao = dao_;
    // No id means "leave as stored", so this call cannot empty the column; giving only a mode
    // writes only the mode.
    if (priceTagId) co_await dao->writePriceTagId(priceTagId);
    if (quantityMode) co_await dao->writePriceTagQuantityMode(priceTagQuantityModeText(*quantityMode));
}

}  // namespace tovix::app_settings
