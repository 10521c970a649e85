/*
 * Builds the requests of the users area and passes each to the base class's fetch with the
 * function that turns the answer into a record. Conversion::background is chosen for each call.
 * Ids that belong in the path go through pathSegment before any request is made.
 */
#include "tovix_client/users/users_api_client.h"

namespace tovix::api::users {

namespace {
const QString kGet = QStringLiteral("GET");
}

UsersApiClientImpl::UsersApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                       std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<UserDto> UsersApiClientImpl::getUserSelf() {
    auto fetching = fetch(request(kGet, QStringLiteral("/v1/user-self")), &deserializeUserDto, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<UsersResponse> UsersApiClientImpl::getUsers(qint64 limit, std::optional<bool> showSellers) {
    ApiQuery query;
    // getUsers(50) asks with the limit alone, because a null showSellers adds nothing; false is a
    // value and not the same as null.
    query.add(QStringLiteral("limit"), limit).addUnlessNull(QStringLiteral("show_sellers"), showSellers);
    auto fetching = fetch(request(kGet, QStringLiteral("/v1/user"), std::move(query)), &deserializeUsersResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

// The id is taken by value so the coroutine owns it across suspension. An exception thrown while
// building the path reaches the caller on awaiting the task, not at the call.
QCoro::Task<UserPermissionsResponse> UsersApiClientImpl::getUserPermissions(QString userId) {
    const QString path = QStringLiteral("/v2/user/") + pathSegment(userId, "user id") + QStringLiteral("/permissions");
    auto fetching = fetch(request(kGet, path), &deserializeUserPermissionsResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

// The shop is named by the path alone; no body is passed.
QCoro::Task<BaseResponse> UsersApiClientImpl::setCurrentShop(QString shopId) {
    const QString path = QStringLiteral("/v1/user/set-current-shop/") + pathSegment(shopId, "shop id");
    auto fetching = fetch(request(QStringLiteral("PATCH"), path), &deserializeBaseResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::users
