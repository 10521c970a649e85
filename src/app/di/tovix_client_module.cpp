#include "app/di/tovix_client_module.h"

#include "core/di/container.h"
#include "core/network/api_urls.h"
#include "core/network/clients/api_dio_factory.h"
#include "tovix_client/applications/applications_api_client.h"
#include "tovix_client/bookmarks/bookmarks_api_client.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/cheques/cheques_api_client.h"
#include "tovix_client/company/company_api_client.h"
#include "tovix_client/customers/customers_api_client.h"
#include "tovix_client/debts/debts_api_client.h"
#include "tovix_client/files/files_api_client.h"
#include "tovix_client/gift_cards/gift_cards_api_client.h"
#include "tovix_client/logs/logs_api_client.h"
#include "tovix_client/loyalty/loyalty_api_client.h"
#include "tovix_client/orders/orders_api_client.h"
#include "tovix_client/price_tag/price_tag_api_client.h"
#include "tovix_client/product_import/product_import_api_client.h"
#include "tovix_client/products/products_api_client.h"
#include "tovix_client/shops/shops_api_client.h"
#include "tovix_client/system/system_api_client.h"
#include "tovix_client/tovix_pay/tovix_pay_api_client.h"
#include "tovix_client/users/users_api_client.h"

namespace tovix::app {

using di::Container;

namespace {

// The base address is read once, when the client is built: it keeps the session's server.
template <class Impl>
std::shared_ptr<Impl> build(TovixClientModule::Http http, const TovixClientModule::Urls& urls) {
    return std::make_shared<Impl>(std::move(http), urls->baseUrlFor(), api::apiParseErrorLogger());
}

template <class Client>
void add(Container& c, std::shared_ptr<Client> (TovixClientModule::*method)(TovixClientModule::Http, TovixClientModule::Urls) const,
         std::shared_ptr<const TovixClientModule> module) {
    c.lazy<Client>([module, method](Container& c) {
        return ((*module).*method)(c.get<net::HttpClient>(QString::fromLatin1(net::client_names::sessionDio)), c.get<net::ApiUrls>());
    });
}

}  // namespace

std::shared_ptr<api::applications::ApplicationsApiClient> TovixClientModule::applicationsApiClient(Http http, Urls urls) const {
    return build<api::applications::ApplicationsApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::bookmarks::BookmarksApiClient> TovixClientModule::bookmarksApiClient(Http http, Urls urls) const {
    return build<api::bookmarks::BookmarksApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::cashbox::CashboxApiClient> TovixClientModule::cashboxApiClient(Http http, Urls urls) const {
    return build<api::cashbox::CashboxApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::cheques::ChequesApiClient> TovixClientModule::chequesApiClient(Http http, Urls urls) const {
    return build<api::cheques::ChequesApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::company::CompanyApiClient> TovixClientModule::companyApiClient(Http http, Urls urls) const {
    return build<api::company::CompanyApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::customers::CustomersApiClient> TovixClientModule::customersApiClient(Http http, Urls urls) const {
    return build<api::customers::CustomersApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::debts::DebtsApiClient> TovixClientModule::debtsApiClient(Http http, Urls urls) const {
    return build<api::debts::DebtsApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::files::FilesApiClient> TovixClientModule::filesApiClient(Http http, Urls urls) const {
    return build<api::files::FilesApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::gift_cards::GiftCardsApiClient> TovixClientModule::giftCardsApiClient() const {
    return std::make_shared<api::gift_cards::GiftCardsApiClientImpl>();
}
std::shared_ptr<api::logs::LogsApiClient> TovixClientModule::logsApiClient(Http http, Urls urls) const {
    return build<api::logs::LogsApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::loyalty::LoyaltyApiClient> TovixClientModule::loyaltyApiClient(Http http, Urls urls) const {
    return build<api::loyalty::LoyaltyApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::orders::OrdersApiClient> TovixClientModule::ordersApiClient(Http http, Urls urls) const {
    return build<api::orders::OrdersApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::price_tag::PriceTagApiClient> TovixClientModule::priceTagApiClient(Http http, Urls urls) const {
    return build<api::price_tag::PriceTagApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::product_import::ProductImportApiClient> TovixClientModule::productImportApiClient(Http http, Urls urls) const {
    return build<api::product_import::ProductImportApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::products::ProductsApiClient> TovixClientModule::productsApiClient(Http http, Urls urls) const {
    return build<api::products::ProductsApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::shops::ShopsApiClient> TovixClientModule::shopsApiClient(Http http, Urls urls) const {
    return build<api::shops::ShopsApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::system::SystemApiClient> TovixClientModule::systemApiClient(Http http, Urls urls) const {
    return build<api::system::SystemApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::tovix_pay::TovixPayApiClient> TovixClientModule::tovixPayApiClient(Http http, Urls urls) const {
    return build<api::tovix_pay::TovixPayApiClientImpl>(std::move(http), urls);
}
std::shared_ptr<api::users::UsersApiClient> TovixClientModule::usersApiClient(Http http, Urls urls) const {
    return build<api::users::UsersApiClientImpl>(std::move(http), urls);
}

void registerServerApiClients(Container& c) {
    // One module a push of the scope, shared by the factories.
    auto m = std::make_shared<const TovixClientModule>();
    add(c, &TovixClientModule::applicationsApiClient, m);
    add(c, &TovixClientModule::tovixPayApiClient, m);
    add(c, &TovixClientModule::bookmarksApiClient, m);
    add(c, &TovixClientModule::cashboxApiClient, m);
    add(c, &TovixClientModule::chequesApiClient, m);
    add(c, &TovixClientModule::companyApiClient, m);
    add(c, &TovixClientModule::customersApiClient, m);
    add(c, &TovixClientModule::debtsApiClient, m);
    add(c, &TovixClientModule::filesApiClient, m);
    c.lazy<api::gift_cards::GiftCardsApiClient>([m](Container&) { return m->giftCardsApiClient(); });
    add(c, &TovixClientModule::logsApiClient, m);
    add(c, &TovixClientModule::loyaltyApiClient, m);
    add(c, &TovixClientModule::ordersApiClient, m);
    add(c, &TovixClientModule::priceTagApiClient, m);
    add(c, &TovixClientModule::productImportApiClient, m);
    add(c, &TovixClientModule::productsApiClient, m);
    add(c, &TovixClientModule::shopsApiClient, m);
    add(c, &TovixClientModule::systemApiClient, m);
    add(c, &TovixClientModule::usersApiClient, m);
}

}  // namespace tovix::app
