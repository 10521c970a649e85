#pragma once

// The device's own preferences (interface language, scale weights, receipt printer kind,
// price-tag choices) and the one controller of the main shell that holds them.

#include "core/bloc/controller.h"
#include "core/utils/printer/price_tag_quantity_mode.h"
#include "core/utils/printer/printer_type.h"
#include "core/value/value.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tovix {
TOVIX_ENUM(PriceTagQuantityMode, manual, leftover)
TOVIX_ENUM(PrinterType, pdf, xprinter)
}  // namespace tovix

namespace tovix::app_settings {

struct AppSettingsEntity {
    bool readScaleWeight = false;
    QString localeCode = QStringLiteral("ru");
    PrinterType printerType = PrinterType::pdf;
    std::optional<QString> priceTagId;
    PriceTagQuantityMode priceTagQuantityMode = PriceTagQuantityMode::leftover;
    bool operator==(const AppSettingsEntity&) const = default;
};
TOVIX_VALUE(AppSettingsEntity, readScaleWeight, localeCode, printerType, priceTagId, priceTagQuantityMode)

struct AppSettingsState {
    bool isLoading = false;
    AppSettingsEntity settings;
    std::optional<QString> pendingLocaleCode;
    // True for exactly one state after a language was saved.
    bool localeSaved = false;
    QString errorMessage;
    bool operator==(const AppSettingsState&) const = default;

    // The language the page shows: the pending choice, else the saved one.
    QString shownLocaleCode() const { return pendingLocaleCode.value_or(settings.localeCode); }
};
TOVIX_VALUE(AppSettingsState, isLoading, settings, pendingLocaleCode, localeSaved, errorMessage)

class AppSettingsRepository {
public:
    virtual ~AppSettingsRepository() = default;
    // Fails when the stored printer type names no printer kind.
    virtual QCoro::Task<AppSettingsEntity> getSettings() = 0;
    // Scale flag, language and printer type, each through its own column.
    virtual QCoro::Task<void> updateSettings(AppSettingsEntity settings) = 0;
    // One column each: saving one setting never rewrites another.
    virtual QCoro::Task<void> updateReadScaleWeight(bool value) = 0;
    virtual QCoro::Task<void> updateLocaleCode(QString code) = 0;
    // Writes only what is given.
    virtual QCoro::Task<void> updatePriceTagPreferences(std::optional<QString> priceTagId,
                                                        std::optional<PriceTagQuantityMode> quantityMode) = 0;
};

class AppSettingsCubit : public bloc::Cubit<AppSettingsState> {
public:
    // Starts loadSettings at once.
    explicit AppSettingsCubit(std::shared_ptr<AppSettingsRepository> repository, QObject* parent = nullptr);

    QCoro::Task<void> loadSettings();
    void setPendingLocaleCode(const QString& code);
    QCoro::Task<void> saveLocale();
    QCoro::Task<void> setReadScaleWeight(bool value);

private:
    // Reports the failure and shows its text for one state.
    void fail(std::exception_ptr error, AppSettingsState restored);

    std::shared_ptr<AppSettingsRepository> repository_;
};

}  // namespace tovix::app_settings
