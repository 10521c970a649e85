#pragma once

// The company's bookmarks: pages, creation, deletion and positions. Answers and bodies convert in
// the caller's flow.

#include "tovix_client/bookmarks/bookmarks_records.h"
#include "tovix_client/shared/api_client_base.h"

namespace tovix::api::bookmarks {

class BookmarksApiClient {
public:
    virtual ~BookmarksApiClient() = default;
    // GET "/v2/company-bookmark": "limit" 100, "page", "search" empty
    virtual QCoro::Task<CompanyBookmarksResponse> getBookmarks(qint64 page = 1) = 0;
    // POST "/v2/company-bookmark": the created bookmark
    virtual QCoro::Task<BookmarkDto> createBookmark(BookmarkRequest bookmark) = 0;
    // DELETE "/v2/company-bookmark/{id}"; the answer is ignored
    virtual QCoro::Task<void> deleteBookmark(QString id) = 0;
    // PATCH "/v2/company-bookmark/positions"; the answer is ignored
    virtual QCoro::Task<void> updatePositions(BookmarkPositionsRequest positions) = 0;
};

class BookmarksApiClientImpl final : public BookmarksApiClient, private ApiClientBase {
public:
    BookmarksApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<CompanyBookmarksResponse> getBookmarks(qint64 page = 1) override;
    QCoro::Task<BookmarkDto> createBookmark(BookmarkRequest bookmark) override;
    QCoro::Task<void> deleteBookmark(QString id) override;
    QCoro::Task<void> updatePositions(BookmarkPositionsRequest positions) override;
};

}  // namespace tovix::api::bookmarks
