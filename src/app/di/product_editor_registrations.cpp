#include "app/di/product_editor_registrations.h"

#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/services/connectivity_service.h"
#include "features/create_product/data/repositories/product_repository_impl.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "tovix_client/files/files_api_client.h"
#include "tovix_client/products/products_api_client.h"

namespace tovix::app {

void registerProductEditor(di::Container& c) {
    c.lazy<create_product::ProductRepository>([](di::Container& c) {
        create_product::ProductRepositoryDeps deps;
        deps.products = c.get<api::products::ProductsApiClient>();
        deps.files = c.get<api::files::FilesApiClient>();
        deps.db = c.get<TovixSqliteDatabase>();
        deps.intents = std::make_shared<create_product::OutboundProductIntentGateway>(c.get<OutboundIntentService>());
        deps.storage = c.get<LocalStorage>();
        auto connectivity = c.get<ConnectivityService>();
        deps.connectivityChanges = [connectivity](std::function<void(bool)> fn) { return connectivity->onChange(std::move(fn)); };
        return std::make_shared<create_product::ProductRepositoryImpl>(std::move(deps));
    });
}

}  // namespace tovix::app
