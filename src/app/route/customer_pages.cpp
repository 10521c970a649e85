/*
 * Connects the customers list and the customer registration to the session's local stores and the
 * outbound queue. Both features reach the queue through one adapter that implements the two
 * interfaces they declare, so neither depends on the queue's own types. Services are looked up
 * when a page or an opener is built, and a missing required one yields null or an empty function
 * in place of a half-working page. Rights and the current shop are not copied into the list page:
 * closures read them from the main page's state on each call, and a state change makes the page
 * refresh its permissions.
 */
#include "app/route/customer_pages.h"

#include "app/di/injection.h"
#include "app/di/sale_bloc_factory.h"
#include "app/route/app_router.h"
#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/utils/files/xlsx_file_saver.h"
#include "features/create_customer/data/create_customer_db_client.h"
#include "features/create_customer/presentation/create_customer_page.h"
#include "features/customers_list/data/customers_list_repository_impl.h"
#include "features/customers_list/presentation/customers_list_page.h"
#include "features/main_page/main_bloc.h"
#include "features/main_page/main_page.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "shared/data/mappers/company_store_mappers.h"

#include <QPointer>

namespace tovix::app {

namespace {

// The outbound intent service as the two customer features see it.
class CustomerOutboundGateways : public customers_list::CustomerDeletionGateway, public create_customer::CustomerIntentGateway {
public:
    explicit CustomerOutboundGateways(std::shared_ptr<OutboundIntentService> service) : service_(std::move(service)) {}

    QCoro::Task<customers_list::OfflineCustomerDeletionAnswer> deleteOfflineCustomer(QString customerId) override {
        // The task is kept in a named local, so it lives in this coroutine's frame until the
        // awaited answer has arrived. The other gateway methods follow the same pattern.
        auto deleting = service_->deleteOfflineCustomer(std::move(customerId));
        const auto verdict = co_await std::move(deleting);
        // Translates the queue's verdict into the list feature's own enum, one to one for the
        // three named outcomes.
        switch (verdict) {
        case OfflineCustomerDeletion::OfflineCustomerDeleted: co_return customers_list::OfflineCustomerDeletionAnswer::deleted;
        case OfflineCustomerDeletion::OfflineCustomerHeldByBackend: co_return customers_list::OfflineCustomerDeletionAnswer::heldByBackend;
        case OfflineCustomerDeletion::OfflineCustomerLocked: co_return customers_list::OfflineCustomerDeletionAnswer::locked;
        }
        // Reached by a verdict that none of the cases above names, so a value added to the queue's
        // enum is reported as other until it gets its own case.
        co_return customers_list::OfflineCustomerDeletionAnswer::other;
    }
    QCoro::Task<int> getOfflineCustomerOrderCount(QString customerId) override {
        auto counting = service_->getOfflineCustomerOrderCount(std::move(customerId));
        co_return co_await std::move(counting);
    }
    QCoro::Task<std::optional<QString>> createOfflineCustomer(QString companyId, bool createdOffline, CustomerSnapshot customer) override {
        auto saving = service_->createOfflineCustomer(std::move(companyId), createdOffline, std::move(customer));
        co_return co_await std::move(saving);
    }

private:
    std::shared_ptr<OutboundIntentService> service_;
};

class StoreShopRepository : public customers_list::ShopRepository {
public:
    explicit StoreShopRepository(std::shared_ptr<ShopDao> shops) : shops_(std::move(shops)) {}
    QCoro::Task<QList<ShopEntity>> getShops() override { return storedShops(shops_); }

private:
    std::shared_ptr<ShopDao> shops_;
};

}  // namespace

// The DAO pointer is taken by value on purpose of lifetime: the coroutine's frame holds its own
// share, so the DAO survives the suspension even if the caller drops its pointer. An empty table
// gives an empty list.
QCoro::Task<QList<ShopEntity>> storedShops(std::shared_ptr<ShopDao> shops) {
    auto reading = shops->getAll();
    const auto stored = co_await std::move(reading);
    QList<ShopEntity> out;
    for (const auto& s : stored) out.push_back(ShopTableMapper::toEntity(s));
    co_return out;
}

// Each call builds a new client and repository over the shared stores, so callers share the data
// but not the repository object. All three stores are required; one missing gives null, which the
// callers below turn into a registration that is not offered.
std::shared_ptr<create_customer::CreateCustomerRepository> createCustomerRepository(di::Container& c) {
    auto shops = optionalOf<ShopDao>(c);
    auto outbound = optionalOf<OutboundIntentService>(c);
    auto storage = optionalOf<LocalStorage>(c);
    if (!shops || !outbound || !storage) return nullptr;
    auto client = std::make_shared<create_customer::CreateCustomerDbClient>(shops, std::make_shared<CustomerOutboundGateways>(outbound), storage);
    return std::make_shared<create_customer::CreateCustomerRepositoryImpl>(client);
}

namespace {

QWidget* customersListPage(AppRouter& router, const std::any&) {
    auto& c = getIt();
    auto storage = optionalOf<LocalStorage>(c);
    auto list = optionalOf<CustomerListDao>(c);
    auto columns = optionalOf<CustomerListColumnDao>(c);
    auto outbound = optionalOf<OutboundIntentService>(c);
    // The shop DAO is not among the requirements: without it the page still opens, only with no
    // shop source and no registration.
    if (!storage || !list || !columns || !outbound) return nullptr;
    customers_list::CustomersListPage::Services services;
    services.repository =
        customers_list::CustomersListRepositoryImpl::ofSession(list, columns, std::make_shared<CustomerOutboundGateways>(outbound), storage);
    if (auto shops = optionalOf<ShopDao>(c)) services.shops = std::make_shared<StoreShopRepository>(shops);
    // A test scope may choose the path itself.
    std::shared_ptr<SaveFileDialog> dialog = optionalOf<SaveFileDialog>(c);
    if (!dialog) dialog = std::make_shared<QtSaveFileDialog>();
    auto saver = std::make_shared<XlsxFileSaver>(dialog);
    services.exporter = std::make_shared<customers_list::CustomersXlsxExporter>(saver);
    // The closures below are kept by the page, so they hold the router weakly; the pointer turns
    // null when the router is destroyed.
    QPointer<AppRouter> navigator(&router);
    // Finds the main page's state anew on each call and gives null when the router is gone, its
    // shell is not the main page or the page has no bloc. The result points into the bloc, so use
    // it at once and do not store it.
    auto mainState = [navigator]() -> const main_page::MainState* {
        auto* main = navigator ? qobject_cast<main_page::MainPage*>(navigator->shell()) : nullptr;
        return main && main->bloc() ? &main->bloc()->state() : nullptr;
    };
    // Without a main page state the answer is no, whatever right is asked for.
    services.can = [mainState](const QString& slug) {
        const auto* s = mainState();
        return s && s->permissions.isActive(slug);
    };
    // Tries the signed-in user's shop first, then the stored one, and ends with an empty string.
    // With no shop on the user and "s1" in storage, the result is "s1".
    services.currentShopId = [mainState, storage] {
        const auto* s = mainState();
        if (s && s->user.currentShopId) return *s->user.currentShopId;
        return storage->currentShopId().value_or(QString());
    };
    services.currency = [storage] { return storage->retailCurrency(); };
    auto registration = createCustomerRepository(c);
    // Storage and the outbound service were already required above, so in practice the shop DAO
    // decides whether this is set. When it is not, createCustomer stays an empty function.
    if (registration) {
        services.createCustomer = [registration, storage](QWidget* context, QString shopId) {
            // The list has no search text to hand over, hence no first name. The country is read
            // when the form opens, not when the page was built.
            return create_customer::CreateCustomerPage::open(context, registration, std::move(shopId), std::nullopt, storage->country());
        };
    }
    auto* page = new customers_list::CustomersListPage(std::move(services));
    // The page is the connection's context object, so Qt drops the connection when the page is
    // destroyed, while the main bloc lives on. Without a bloc there is nothing to listen to and
    // the page keeps the rights it read itself.
    if (auto* main = navigator ? qobject_cast<main_page::MainPage*>(navigator->shell()) : nullptr; main && main->bloc()) {
        QPointer<customers_list::CustomersListPage> shown(page);
        QObject::connect(main->bloc(), &bloc::ControllerBase::stateChanged, page, [shown] {
            if (shown) shown->refreshPermissions();
        });
    }
    return page;
}

}  // namespace

// Captures shared pointers only, so the returned function may outlive this call and does not touch
// the container again. An empty result must be tested for before calling.
std::function<QCoro::Task<std::optional<CustomerEntity>>(QWidget*, QString, QString)> customerRegistration(di::Container& c) {
    auto registration = createCustomerRepository(c);
    auto storage = optionalOf<LocalStorage>(c);
    if (!registration || !storage) return {};
    return [registration, storage](QWidget* parent, QString shopId, QString firstName) {
        std::optional<QString> prefill;
        // An empty search text becomes no prefill at all, not an empty first name: "Ann" is passed
        // on as "Ann", "" as nullopt.
        if (!firstName.isEmpty()) prefill = firstName;
        return create_customer::CreateCustomerPage::open(parent, registration, std::move(shopId), prefill, storage->country());
    };
}

void installCustomerPages() {
    AppRouter::setPageBuilder(routes::customersList, &customersListPage);
}

}  // namespace tovix::app
