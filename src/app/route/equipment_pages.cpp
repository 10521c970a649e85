/*
 * Provides the equipment settings page and the function that opens the price-tag print dialog. The
 * page is resolved once, when its route is opened, and needs the printer settings store and the
 * shell's controllers. The opener works the other way round: it can be created at any time and
 * looks its stores up on each call, so one handed out before the session is ready starts working
 * once the stores are registered.
 */
#include "app/route/equipment_pages.h"

#include "app/di/injection.h"
#include "app/di/sale_bloc_factory.h"
#include "app/route/app_router.h"
#include "app/route/shell_controllers.h"
#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/database_sqlite/daos/price_tag_template_dao.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/utils/printer/system_printer.h"
#include "features/app_settings/app_settings_repository.h"
#include "features/price_tags/data/price_tag_layout.h"
#include "features/price_tags/data/price_tag_repository_impl.h"
#include "features/price_tags/presentation/price_tag_print_dialog.h"
#include "features/printer_settings/equipment_settings_page.h"
#include "tovix_client/price_tag/price_tag_api_client.h"

namespace tovix::app {

namespace {

QWidget* equipmentSettingsPage(AppRouter&, const std::any&) {
    auto& c = getIt();
    auto store = optionalOf<printing::PrinterSettingsStore>(c);
    auto controllers = optionalOf<ShellControllers>(c);
    if (!store || !controllers) return nullptr;
    // The settings cubit comes from the shell's controllers, so the page works on the shell's
    // cubit and not on one of its own.
    return new printing::EquipmentSettingsPage(store, controllers->appSettingsCubit());
}

}  // namespace

void installEquipmentPages() {
    AppRouter::setPageBuilder(routes::equipmentSettings, &equipmentSettingsPage);
}

price_tags::OpenPriceTagPrintDialog priceTagPrintOpenerOf(di::Container& c) {
    // The container is captured by reference, so it must outlive each copy of this function.
    return [&c](QWidget* context, QList<catalog::PriceTagProductEntity> products, QString shopId) {
        auto storage = optionalOf<LocalStorage>(c);
        auto printing = optionalOf<SystemPrinting>(c);
        auto settings = optionalOf<printing::PrinterSettingsRepository>(c);
        auto api = optionalOf<api::price_tag::PriceTagApiClient>(c);
        auto dao = optionalOf<PriceTagTemplateDao>(c);
        auto settingsDao = optionalOf<AppSettingsDao>(c);
        // A missing store ends the call without a dialog or a message; callers get no sign that
        // nothing was opened.
        if (!storage || !printing || !settings || !api || !dao || !settingsDao) return;
        price_tags::PriceTagPrintBloc::Deps deps;
        deps.storage = storage;
        // The price-tag printer is read when the print starts, so a choice made meanwhile counts.
        deps.printer = std::make_shared<printing::PriceTagPrinter>(printing, [settings]() -> QCoro::Task<std::optional<QString>> {
            auto reading = settings->getPreferences();
            const printing::PrintingPreferencesEntity p = co_await std::move(reading);
            // An empty printer address means no printer was chosen and is passed on as nullopt, so
            // the print code never sees an empty address.
            co_return p.priceTagPrinterUrl.isEmpty() ? std::nullopt : std::optional<QString>(p.priceTagPrinterUrl);
        });
        deps.templates = std::make_shared<price_tags::PriceTagRepositoryImpl>(api, dao);
        deps.settings = std::make_shared<app_settings::AppSettingsRepositoryImpl>(settingsDao);
        deps.images = std::make_shared<price_tags::CachedPriceTagImageSource>();
        // The dependencies, products and shop id are moved into the dialog and must not be used
        // after this line.
        price_tags::PriceTagPrintDialog::open(context, std::move(deps), std::move(products), std::move(shopId));
    };
}

}  // namespace tovix::app
