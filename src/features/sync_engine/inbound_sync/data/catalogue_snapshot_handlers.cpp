// The catalogue snapshots: the category tree, brands, suppliers, characteristics, units and
// price-tag templates.

#include "features/sync_engine/inbound_sync/data/inbound_sync_coordinator.h"
#include "features/sync_engine/inbound_sync/data/snapshot_request.h"

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalogue_reference_daos.h"
#include "core/database_sqlite/daos/price_tag_template_dao.h"
#include "core/database_sqlite/models/catalog_category_snapshot.h"
#include "core/database_sqlite/models/catalogue_reference_snapshots.h"
#include "core/debugging/log.h"
#include "core/network/http/http_types.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"
#include "features/sync_engine/inbound_sync/domain/resource_runner.h"
#include "tovix_client/price_tag/price_tag_api_client.h"
#include "tovix_client/products/products_api_client.h"
#include "tovix_client/products/products_responses.h"

namespace tovix::sync {

namespace {

// Brings the catalogue's reference lists into the local database, one coroutine per list. Each
// sends its API call through requestSnapshot with the pass's token and the retry setting, maps the
// records to rows, hands them to a DAO and returns a count. Categories arrive as pages of nested
// trees, which are flattened into rows that carry their ancestor path; stored categories are
// marked deleted only once the last page is known to be in. Brands, suppliers, characteristics and
// units are put without asking for any removal, while price tags replace the whole stored set.
void visit(const QList<api::products::ProductCategoryDto>& records, const QList<QString>& ancestors, QList<CatalogCategorySnapshot>& out) {
    for (const auto& r : records) {
        const bool live = r.deletedAt == 0;
        if (live) {
            CatalogCategorySnapshot row;
            row.id = r.id;
            row.name = r.name;
            // The parent is the nearest live ancestor, not necessarily the record directly above.
            // With A live, B deleted under A, and C live under B, C gets parent A, the path [A]
            // and level 1. A top record gets an empty parent and level 0.
            row.parentId = ancestors.isEmpty() ? QString() : ancestors.last();
            row.allParentIds = ancestors;
            row.productCount = double(r.productCount);
            row.companyId = r.companyId;
            row.isOpen = r.isOpen;
            row.levelNumber = ancestors.size();
            row.fromParent = r.fromParent;
            row.superParentId = r.superParentId;
            row.deletedAt = r.deletedAt;
            out.push_back(row);
        }
        // A copy for each record, so an id pushed here reaches its own children and not its
        // siblings. The children of a deleted record are still visited, with that record left out
        // of their path.
        QList<QString> next = ancestors;
        if (live) next.push_back(r.id);
        // Absent subRows count as an empty list, which ends the recursion.
        visit(r.subRows.value_or(QList<api::products::ProductCategoryDto>{}), next, out);
    }
}

}  // namespace

// Parents come before their children in the result. An id that occurs twice in the tree is
// returned twice; syncCategories drops the repeat.
QList<CatalogCategorySnapshot> InboundSyncPersistenceCoordinator::flattenCategoryTree(const QList<api::products::ProductCategoryDto>& records) {
    QList<CatalogCategorySnapshot> out;
    visit(records, {}, out);
    return out;
}

// Rows are written page by page, so a failure or cancellation halfway leaves the earlier pages
// saved and nothing marked deleted.
QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncCategories(SyncCancellationToken token) {
    const QString companyId = requireCompanyId();
    // Not passed to the request: it is only the measure by which an answer counts as a short, and
    // so last, page.
    constexpr int kPageSize = 500;
    // seenTop holds top-level ids and is what the server's count is compared with; written holds
    // the ids of rows at every depth.
    QSet<QString> seenTop, written;
    qint64 expected = 0;
    bool complete = false;
    auto api = deps_.products;
    for (int page = 1; page <= 20 && !complete; ++page) {
        std::function<QCoro::Task<api::products::CategoriesResponse>()> request = [api, companyId, page] { return api->getCategoryTree(companyId, page); };
        const auto answer = co_await requestSnapshot(request, token, deps_.retry);
        // The first non-zero count stays in force for all later pages. While it is 0, the count
        // cannot end the loop.
        if (expected == 0) expected = answer.count;
        QList<api::products::ProductCategoryDto> fresh;
        for (const auto& top : answer.categories) {
            // A top record repeated on a later page is skipped with its whole subtree.
            if (seenTop.contains(top.id)) continue;
            seenTop.insert(top.id);
            fresh.push_back(top);
        }
        QList<CatalogCategorySnapshot> rows;
        for (const auto& row : flattenCategoryTree(fresh)) {
            if (written.contains(row.id)) continue;
            written.insert(row.id);
            rows.push_back(row);
        }
        if (!rows.isEmpty()) co_await deps_.categoryDao->putAll(rows);
        // 1200 top records come as 500, 500 and 200, and the short third page ends the loop. With
        // 1000 records and a count of 1000, the second page is full but seenTop reaches the count,
        // so no third page is asked for. A full page with nothing new leaves complete false.
        if (answer.categories.size() < kPageSize) complete = true;
        else if (fresh.isEmpty()) break;
        else if (expected > 0 && seenTop.size() >= expected) complete = true;
    }
    // Must stay ahead of the marking below: with a partial set, categories that were merely not
    // downloaded would be marked deleted.
    if (!complete) throw InboundSyncPaginationCeilingException(SyncResource::categories, 20, written.size());
    co_await deps_.categoryDao->markDeletedExcept(written, QDateTime::currentMSecsSinceEpoch());
    co_return SnapshotPersistResult{qint64(written.size()), 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncBrands(SyncCancellationToken token) {
    auto api = deps_.products;
    std::function<QCoro::Task<api::products::BrandsResponse>()> request = [api] { return api->getBrands(); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    QList<BrandSnapshot> rows;
    for (const auto& b : answer.brands) rows.push_back({b.id, b.name, b.companyId, b.logo});
    if (!rows.isEmpty()) co_await deps_.brandDao->putAll(rows);
    co_return SnapshotPersistResult{qint64(answer.brands.size()), 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncSuppliers(SyncCancellationToken token) {
    auto api = deps_.products;
    std::function<QCoro::Task<api::products::SuppliersResponse>()> request = [api] { return api->getSuppliers(); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    QList<SupplierSnapshot> rows;
    for (const auto& s : answer.suppliers) {
        // Filled by position, so the values must keep the order of the SupplierSnapshot fields.
        rows.push_back({s.id, s.externalId, s.companyId, s.name, s.debtValue.toDouble(), s.totalPurchasePrice.toDouble(),
                        s.totalPaidPurchasePrice.toDouble(), s.totalPurchaseMeasurementValue.toDouble(), s.phoneNumbers.value_or(QList<QString>{}),
                        s.balance.toDouble()});
    }
    if (!rows.isEmpty()) co_await deps_.supplierDao->putAll(rows);
    co_return SnapshotPersistResult{qint64(rows.size()), 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncProductCharacteristics(SyncCancellationToken token) {
    auto api = deps_.products;
    std::function<QCoro::Task<api::products::ProductCharacteristicsResponse>()> request = [api] { return api->getProductCharacteristics(true); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    QList<ProductCharacteristicSnapshot> rows;
    for (const auto& c : answer.productCharacteristics) {
        // deletedAt is stored with the row, so deleted characteristics are kept here, whereas
        // deleted categories get no row.
        rows.push_back({c.id, c.companyId, c.name, c.systemName, c.isEditable, c.visibleWhenDeleted, c.isDeletable, c.isDynamic, c.type, c.deletedAt});
    }
    if (!rows.isEmpty()) co_await deps_.characteristicDao->putAll(rows);
    co_return SnapshotPersistResult{qint64(rows.size()), 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncMeasurementUnits(SyncCancellationToken token) {
    auto api = deps_.products;
    std::function<QCoro::Task<api::products::MeasurementUnitsResponse>()> request = [api] { return api->getMeasurementUnits(); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    QList<MeasurementUnitSnapshot> rows;
    for (const auto& u : answer.measurementUnits) rows.push_back({u.id, u.name, u.companyId, u.shortName, u.precision, u.isEditable, u.isDefault});
    if (!rows.isEmpty()) co_await deps_.unitDao->putAll(rows);
    co_return SnapshotPersistResult{qint64(rows.size()), 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncPriceTags(SyncCancellationToken token) {
    auto api = deps_.priceTags;
    std::function<QCoro::Task<api::price_tag::PriceTagsResponse>()> request = [api] { return api->getPriceTags(); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    const QDateTime now = QDateTime::currentDateTime();
    QList<PriceTagTemplateRow> rows;
    QSet<QString> seen;
    for (const auto& summary : answer.priceTags) {
        // Skipped before the layout request, which needs an id, and so that no template is listed
        // twice.
        if (summary.id.isEmpty() || seen.contains(summary.id)) continue;
        seen.insert(summary.id);
        PriceTagTemplateRow row;
        row.id = summary.id;
        row.name = summary.name;
        // The position among the kept rows: an answer of a, a, b gives 0 and 1, without a gap.
        row.sortOrder = rows.size();
        try {
            const QString id = summary.id;
            std::function<QCoro::Task<api::price_tag::PriceTagDto>()> layout = [api, id] { return api->getPriceTag(id); };
            const auto tag = co_await requestSnapshot(layout, token, deps_.retry);
            // The layout's id and name win when they are not empty; otherwise those of the list
            // stay.
            if (!tag.id.isEmpty()) row.id = tag.id;
            if (!tag.name.isEmpty()) row.name = tag.name;
            row.widthMm = tag.width;
            row.heightMm = tag.length;
            row.barcodeType = tag.barcodeType;
            row.propertiesJson = tag.encodeProperties();
            row.updatedAt = now;
        } catch (const SyncCancelledException&) {
            // Without this handler the one below would swallow the cancellation and log it as a
            // failed download.
            throw;
        } catch (...) {
            Log::e(QStringLiteral("inbound sync: the layout of price tag ") + summary.id + QStringLiteral(" could not be downloaded"),
                   LogError(std::current_exception()));
        }
        // A template whose layout failed is still listed with its id, name and order, because
        // replaceAll receives the complete set. Its size, properties and update time stay unset.
        rows.push_back(row);
        token.throwIfCancelled();
    }
    // Also called with an empty list, unlike the put-only handlers above.
    const bool ok = co_await deps_.priceTagDao->replaceAll(rows);
    if (!ok) throw InboundSyncWriteException(SyncResource::priceTags);
    co_return SnapshotPersistResult{qint64(rows.size()), 0};
}

}  // namespace tovix::sync
