#pragma once

// One catalogue category with the ids of its ancestors, root first.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix {

struct CatalogCategorySnapshot {
    QString id;
    QString name;
    std::optional<QString> parentId;
    QList<QString> allParentIds;
    std::optional<double> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<qint64> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    std::optional<qint64> deletedAt;
    bool operator==(const CatalogCategorySnapshot&) const = default;
};
TOVIX_VALUE(CatalogCategorySnapshot, id, name, parentId, allParentIds, productCount, companyId, isOpen, levelNumber, fromParent,
            superParentId, deletedAt)

}  // namespace tovix
