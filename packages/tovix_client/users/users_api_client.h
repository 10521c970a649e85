#pragma once

// The signed-in user, the company's users, the permission tree and the shop switch. Every
// answer converts on the background worker.

#include "tovix_client/shared/api_client_base.h"
#include "tovix_client/shared/responses/base_response.h"
#include "tovix_client/users/users_records.h"

namespace tovix::api::users {

class UsersApiClient {
public:
    virtual ~UsersApiClient() = default;
    // GET "/v1/user-self"
    virtual QCoro::Task<UserDto> getUserSelf() = 0;
    // GET "/v1/user": "limit", then "show_sellers" unless null
    virtual QCoro::Task<UsersResponse> getUsers(qint64 limit, std::optional<bool> showSellers = std::nullopt) = 0;
    // GET "/v2/user/{userId}/permissions"; an empty id is refused
    virtual QCoro::Task<UserPermissionsResponse> getUserPermissions(QString userId) = 0;
    // PATCH "/v1/user/set-current-shop/{shopId}"; an empty id is refused
    virtual QCoro::Task<BaseResponse> setCurrentShop(QString shopId) = 0;
};

class UsersApiClientImpl final : public UsersApiClient, private ApiClientBase {
public:
    UsersApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;

    QCoro::Task<UserDto> getUserSelf() override;
    QCoro::Task<UsersResponse> getUsers(qint64 limit, std::optional<bool> showSellers = std::nullopt) override;
    QCoro::Task<UserPermissionsResponse> getUserPermissions(QString userId) override;
    QCoro::Task<BaseResponse> setCurrentShop(QString shopId) override;
};

}  // namespace tovix::api::users
