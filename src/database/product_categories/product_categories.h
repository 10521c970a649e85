#pragma once

// The company's category tree as earlier releases kept it, one object per category. Its
// product count is a double here, unlike the category a product embeds.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct IsarProductCategory {
    QString id;
    QString name;
    std::optional<QString> parentId;
    std::optional<QList<QString>> allParentIds;
    std::optional<double> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<qint64> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    std::optional<qint64> deletedAt;

    qint64 isarId() const { return fastHash(id); }
    bool operator==(const IsarProductCategory&) const = default;
};
TOVIX_LEGACY_VALUE(IsarProductCategory, id, name, parentId, allParentIds, productCount, companyId, isOpen, levelNumber,
                   fromParent, superParentId, deletedAt)

inline LegacyCollection<IsarProductCategory> isarProductCategorys(LegacyObjectStore& store) {
    return LegacyCollection<IsarProductCategory>(store);
}

}  // namespace tovix::legacy
