#include "app/di/scale_registrations.h"

#include "core/di/container.h"
#include "core/local_source/key_value_store.h"
#include "core/services/device_info_service.h"
#include "features/scales/data/auto_detect_scale_weight_repository.h"
#include "features/scales/data/scale_drivers.h"
#include "features/scales/data/scale_settings_repository.h"
#include "features/scales/data/scales_local_source.h"
#include "features/scales/data/shtrih_scales_repository_impl.h"
#include "features/grocery_sale/presentation/weight_scale/weight_scale_cubit.h"
#include "scale_sdk/mertech_weight_sdk/mertech_scale_reader.h"
#include "scale_sdk/weight_sdk/scale_reader.h"

namespace tovix::app {

using di::Container;

namespace {

std::shared_ptr<scales::AutoDetectScaleWeightRepository> newScaleWeightRepository(Container& c) {
    auto settings = c.get<scales::ScaleSettingsRepository>();
    scale_sdk::SerialPortListing listing{.systemPorts = true, .extraNames = settings->extraPortNames()};

    scale_sdk::ScaleReaderCoreConfig generic;
    generic.listing = listing;
    auto genericReader = std::make_shared<scale_sdk::ScaleReader>(generic);

    scale_sdk::MertechScaleReaderOptions mertech;
    mertech.listing = listing;
    mertech.password = [settings]() { return settings->pos2mPassword(); };
    auto mertechReader = std::make_shared<scale_sdk::MertechScaleReader>(std::make_shared<scale_sdk::MertechPluginWorkerClientFactory>(), mertech);

    return std::make_shared<scales::AutoDetectScaleWeightRepository>(std::vector<std::shared_ptr<scales::ScaleDeviceDriver>>{
        std::make_shared<scales::MertechScaleDriver>(mertechReader), std::make_shared<scales::WeightSdkScaleDriver>(genericReader)});
}

}  // namespace

void registerScales(Container& c) {
    c.lazy<scales::ScaleSettingsRepository>([](Container& c) {
        return std::make_shared<scales::ScaleSettingsRepository>(c.get<KeyValueStore>(), c.get<SecureStorageService>()->storage());
    });
    c.factory<scales::AutoDetectScaleWeightRepository>(&newScaleWeightRepository);
    // The label scale: one local source for the process, a new repository on every request.
    c.lazy<scales::ScalesLocalSource>([](Container& c) {
        return std::make_shared<scales::ScalesLocalSource>(c.get<SecureStorageService>()->storage());
    });
    c.factory<scales::ShtrihScalesRepository>([](Container& c) -> std::shared_ptr<scales::ShtrihScalesRepository> {
        return std::make_shared<scales::ShtrihScalesRepositoryImpl>(c.get<scales::ScalesLocalSource>());
    });
    c.factory<scales::ScaleWeightRepository>([](Container& c) -> std::shared_ptr<scales::ScaleWeightRepository> {
        return c.get<scales::AutoDetectScaleWeightRepository>();
    });
    // One scale reader for the whole program: every screen part watches the same reads.
    c.lazy<grocery::WeightScaleCubit>([](Container& c) { return std::make_shared<grocery::WeightScaleCubit>(c.get<scales::ScaleWeightRepository>()); });
}

}  // namespace tovix::app
