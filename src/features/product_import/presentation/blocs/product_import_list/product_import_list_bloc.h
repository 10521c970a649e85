#pragma once

// The goods-receipt document list: its query (search, filter, page, size), the live page of
// documents, the shops and the user's shop, creating and deleting drafts. Failures and a new
// draft reach the page as one-state pulses.

#include "core/bloc/controller.h"
#include "features/product_import/domain/repositories/product_import_repository.h"

#include <memory>

namespace tovix::product_import {

struct ProductImportListState {
    bool isLoading = true;
    bool isCreating = false;
    QList<ProductImportSummaryEntity> imports;
    QString search;
    int page = 1;
    int limit = 10;
    qint64 totalCount = 0;
    QList<ShopEntity> shops;
    QString tillShopId;
    ProductImportListFilterEntity filter;
    std::optional<ProductImportEntity> createdDraft;
    QString failureKey;
    bool operator==(const ProductImportListState&) const = default;
};
TOVIX_VALUE(ProductImportListState, isLoading, isCreating, imports, search, page, limit, totalCount, shops, tillShopId, filter, createdDraft,
            failureKey)

struct ProductImportListStarted {};
struct ProductImportListSearchChanged {
    QString search;
};
struct ProductImportListFilterApplied {
    ProductImportListFilterEntity filter;
};
struct ProductImportListPageChanged {
    int page = 1;
};
struct ProductImportListLimitChanged {
    int limit = 10;
};
struct ProductImportListCreateDraftRequested {
    QString name;
    QString shopId;
};
struct ProductImportListDeleteDraftRequested {
    QString id;
};
struct ProductImportListLoaded {
    QList<ProductImportSummaryEntity> imports;
    qint64 total = 0;
};
struct ProductImportListShopsLoaded {
    QList<ShopEntity> shops;
};
struct ProductImportListTillShopLoaded {
    QString shopId;
};
struct ProductImportListFailed {
    std::exception_ptr error;
    QString failureKey;
};

// Pages of `limit` rows needed for `total`; at least 1.
int pageCountOf(qint64 total, int limit);

class ProductImportListBloc : public bloc::Bloc<ProductImportListState> {
public:
    explicit ProductImportListBloc(std::shared_ptr<ProductImportRepository> repository, QObject* parent = nullptr);
    ~ProductImportListBloc() override;

    // The ids of the shops whose name holds the trimmed, lower-cased search.
    static QSet<QString> shopsMatching(const ProductImportListState& state);
    // How often the page query was opened; for tests.
    int pageQueries() const { return generation_; }

private:
    void onClosing() override;
    void watchImports(const ProductImportListState& state);
    static void emitFailure(const Emitter& emit, const QString& key);
    QCoro::Task<void> onCreateDraft(ProductImportListCreateDraftRequested event, Emitter emit);
    QCoro::Task<void> onDeleteDraft(ProductImportListDeleteDraftRequested event, Emitter emit);

    std::shared_ptr<ProductImportRepository> repository_;
    std::optional<Subscription> pageSubscription_;
    std::optional<Subscription> shopSubscription_;
    std::optional<Subscription> tillShopSubscription_;
    int generation_ = 0;
};

}  // namespace tovix::product_import
