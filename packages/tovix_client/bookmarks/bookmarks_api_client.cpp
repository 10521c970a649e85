/*
 * Reads, creates, deletes and reorders the company's bookmarks over HTTP. Calls with a record as
 * body first encode it to JSON and then send it. Reading and creating convert the answer to a
 * record, while deleting and reordering only wait for the request to finish.
 */
#include "tovix_client/bookmarks/bookmarks_api_client.h"

namespace tovix::api::bookmarks {

namespace {
// The common root of all four paths; deletion and reordering append to it, so a change here moves
// every call.
const QString kBookmarks = QStringLiteral("/v2/company-bookmark");
Json serializeBookmark(const BookmarkRequest& r) { return r.toJson(); }
Json serializePositions(const BookmarkPositionsRequest& r) { return r.toJson(); }
}  // namespace

BookmarksApiClientImpl::BookmarksApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                               std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<CompanyBookmarksResponse> BookmarksApiClientImpl::getBookmarks(qint64 page) {
    ApiQuery query;
    // One call gets one page of up to 100 entries; page is passed on unchecked, and a caller
    // wanting more asks again with the next number.
    query.add(QStringLiteral("limit"), qint64(100)).add(QStringLiteral("page"), page).add(QStringLiteral("search"), QString());
    auto fetching = fetch(request(QStringLiteral("GET"), kBookmarks, std::move(query)), &CompanyBookmarksResponse::fromJson,
                          Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

QCoro::Task<BookmarkDto> BookmarksApiClientImpl::createBookmark(BookmarkRequest bookmark) {
    auto encoding = encode(std::move(bookmark), &serializeBookmark, Conversion::callerFlow);
    const Json body = co_await std::move(encoding);
    // The answer is read as the bookmark itself, with no wrapper record around it as in the page
    // answer.
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), kBookmarks, body), &BookmarkDto::fromJson, Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

QCoro::Task<void> BookmarksApiClientImpl::deleteBookmark(QString id) {
    // Only the id goes through pathSegment; the slash is added outside it as a separator. An id of
    // 42 ends up as /v2/company-bookmark/42.
    const QString path = kBookmarks + QLatin1Char('/') + pathSegment(id, "bookmark id");
    auto sending = sendIgnoringAnswer(request(QStringLiteral("DELETE"), path));
    co_await std::move(sending);
}

QCoro::Task<void> BookmarksApiClientImpl::updatePositions(BookmarkPositionsRequest positions) {
    // The positions are moved into the encoder, and the body is complete before the request is
    // built.
    auto encoding = encode(std::move(positions), &serializePositions, Conversion::callerFlow);
    const Json body = co_await std::move(encoding);
    auto sending = sendIgnoringAnswer(jsonRequest(QStringLiteral("PATCH"), kBookmarks + QStringLiteral("/positions"), body));
    co_await std::move(sending);
}

}  // namespace tovix::api::bookmarks
