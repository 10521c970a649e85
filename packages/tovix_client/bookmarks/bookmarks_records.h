#pragma once

// Records of the company's bookmarks (the grocery favourites).

#include "tovix_client/shared/api_record.h"

namespace tovix::api::bookmarks {

struct BookmarkEntityInfoDto {
    std::optional<QString> name;
    std::optional<QString> image;
    TOVIX_API_RECORD(BookmarkEntityInfoDto)
};

struct BookmarkDto {
    std::optional<QString> id;
    std::optional<QString> companyId;
    QString entityType;  // empty when absent or null
    QString entityId;    // empty when absent or null
    std::optional<BookmarkEntityInfoDto> entityInfo;
    qint64 position = 0;  // 0 when absent or null
    std::optional<QString> updatedAt;
    TOVIX_API_RECORD(BookmarkDto)
};

// "count" is read and type-checked, not kept.
struct CompanyBookmarksResponse {
    QList<BookmarkDto> bookmarks;  // empty when absent or null
    TOVIX_API_ANSWER(CompanyBookmarksResponse)
};

struct BookmarkRequest {
    std::optional<QString> entityType;
    std::optional<QString> entityId;
    TOVIX_API_REQUEST(BookmarkRequest)
};

struct BookmarkPositionItemDto {
    std::optional<QString> id;
    qint64 position = 0;
    TOVIX_API_REQUEST(BookmarkPositionItemDto)
};

struct BookmarkPositionsRequest {
    QList<BookmarkPositionItemDto> bookmarks;
    TOVIX_API_REQUEST(BookmarkPositionsRequest)
};

}  // namespace tovix::api::bookmarks
