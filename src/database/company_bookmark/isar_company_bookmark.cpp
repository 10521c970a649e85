#include "database/company_bookmark/isar_company_bookmark.h"

namespace tovix::legacy {

TOVIX_LEGACY_COLLECTION(IsarCompanyBookmark, -7020881166722501749,
                        LegacyIndexSchema{"companyId", false, false, {{"companyId", IndexType::Hash, true}}})

void mirrorCompanyBookmarks(LegacyObjectStore& store, const QString& companyId, const QList<IsarCompanyBookmark>& bookmarks) {
    store.writeTxn([&] {
        auto collection = isarCompanyBookmarks(store);
        collection.deleteWhere(IsarCompanyBookmarkQueryFilter::companyIdEqualTo(companyId));
        collection.putAll(bookmarks);
    });
}

}  // namespace tovix::legacy
