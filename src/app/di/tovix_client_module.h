#pragma once

// The server API clients of the session scope: one lazy singleton each, built on "sessionDio"
// with the base address of the stored server settings (fixed when the client is first looked
// up) and the shared parse-error logger. The sign-in client is built by its callers per call.

#include <memory>

namespace tovix::di {
class Container;
}

namespace tovix::net {
class ApiUrls;
class HttpClient;
}  // namespace tovix::net

namespace tovix::api {
namespace applications {
class ApplicationsApiClient;
}
namespace bookmarks {
class BookmarksApiClient;
}
namespace cashbox {
class CashboxApiClient;
}
namespace cheques {
class ChequesApiClient;
}
namespace company {
class CompanyApiClient;
}
namespace customers {
class CustomersApiClient;
}
namespace debts {
class DebtsApiClient;
}
namespace files {
class FilesApiClient;
}
namespace gift_cards {
class GiftCardsApiClient;
}
namespace logs {
class LogsApiClient;
}
namespace loyalty {
class LoyaltyApiClient;
}
namespace orders {
class OrdersApiClient;
}
namespace price_tag {
class PriceTagApiClient;
}
namespace product_import {
class ProductImportApiClient;
}
namespace products {
class ProductsApiClient;
}
namespace shops {
class ShopsApiClient;
}
namespace system {
class SystemApiClient;
}
namespace tovix_pay {
class TovixPayApiClient;
}
namespace users {
class UsersApiClient;
}
}  // namespace tovix::api

namespace tovix::app {

class TovixClientModule {
public:
    using Http = std::shared_ptr<net::HttpClient>;
    using Urls = std::shared_ptr<const net::ApiUrls>;

    std::shared_ptr<api::applications::ApplicationsApiClient> applicationsApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::bookmarks::BookmarksApiClient> bookmarksApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::cashbox::CashboxApiClient> cashboxApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::cheques::ChequesApiClient> chequesApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::company::CompanyApiClient> companyApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::customers::CustomersApiClient> customersApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::debts::DebtsApiClient> debtsApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::files::FilesApiClient> filesApiClient(Http http, Urls urls) const;
    // Holds neither an HTTP client nor a base address: the gift-card API has no operations.
    std::shared_ptr<api::gift_cards::GiftCardsApiClient> giftCardsApiClient() const;
    std::shared_ptr<api::logs::LogsApiClient> logsApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::loyalty::LoyaltyApiClient> loyaltyApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::orders::OrdersApiClient> ordersApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::price_tag::PriceTagApiClient> priceTagApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::product_import::ProductImportApiClient> productImportApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::products::ProductsApiClient> productsApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::shops::ShopsApiClient> shopsApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::system::SystemApiClient> systemApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::tovix_pay::TovixPayApiClient> tovixPayApiClient(Http http, Urls urls) const;
    std::shared_ptr<api::users::UsersApiClient> usersApiClient(Http http, Urls urls) const;
};

// Registers the server API clients in the scope being filled (the session scope). Creates nothing.
void registerServerApiClients(di::Container& c);

}  // namespace tovix::app
