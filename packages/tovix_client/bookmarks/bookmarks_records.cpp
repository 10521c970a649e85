#include "tovix_client/bookmarks/bookmarks_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::bookmarks {

API_DESCRIBE(BookmarkEntityInfoDto, name, image)
API_DESCRIBE(BookmarkDto, id, companyId, entityType, entityId, entityInfo, position, updatedAt)
TOVIX_JSON_CONVERTER(BookmarkDto, position, records::TruncIntOrZero)
API_DESCRIBE(CompanyBookmarksResponse, bookmarks)
API_DESCRIBE(BookmarkRequest, entityType, entityId)
API_DESCRIBE(BookmarkPositionItemDto, id, position)
API_DESCRIBE(BookmarkPositionsRequest, bookmarks)

API_DEFINE_RECORD(BookmarkEntityInfoDto)
API_DEFINE_RECORD(BookmarkDto)
API_DEFINE_VALUE(CompanyBookmarksResponse)
API_DEFINE_REQUEST(BookmarkRequest)
API_DEFINE_REQUEST(BookmarkPositionItemDto)
API_DEFINE_REQUEST(BookmarkPositionsRequest)

CompanyBookmarksResponse CompanyBookmarksResponse::fromJson(const Json& json) {
    records::checkKinds(json, {{"count", records::Kind::number}});
    return ::tovix::fromJson<CompanyBookmarksResponse>(json);
}

}  // namespace tovix::api::bookmarks
