#pragma once

// The type-ahead product search of the sale screen: the first page of the current text, then
// further pages of ten as the list is scrolled to its end.
//
// A first page comes before its count where the count would read most of the catalogue: the
// count follows once typing pauses, and until then `maxProductsCount` lets one more page be
// asked for where there are more matches.
//
// Every answer carries the text it was asked for and the number of the first-page request it
// belongs to; an answer of an older text, or of a first page that a newer one has replaced, is
// dropped, so pages of an earlier query never mix into a newer one.

#include "core/bloc/controller.h"
#include "features/sale/domain/repositories/sale_data_sources.h"
#include "features/shared/submission_status.h"

#include <chrono>
#include <memory>

namespace tovix::sale {

struct ProductSearchState {
    SubmissionStatus getProductsStatus = SubmissionStatus::initial;  // of the last next-page search
    QList<SaleProductEntity> products;                               // first page first
    qint64 page = 0;                                                 // the last page held, from 1
    qint64 maxProductsCount = 0;                                     // all matches of the current text
    bool operator==(const ProductSearchState&) const = default;
};

// The next page, when the list is scrolled to its end: ask only while the status is not in
// progress and fewer than maxProductsCount products are held.
struct SearchProductsEvent {
    QString text;
    qint64 page = 0;
    QString shopId;
};
// Posted by getProducts.
struct SetProductsEvent {
    QList<SaleProductEntity> products;
    qint64 page = 1;
    qint64 total = 0;
    QString text;
    qint64 sequence = 0;
};

// Posted by getProducts where its page came without the count: the count of all matches, once
// typing has paused.
struct CountProductsEvent {
    QString text;
    QString shopId;
    qint64 sequence = 0;
};

class ProductSearchBloc : public bloc::Bloc<ProductSearchState> {
public:
    static constexpr qint64 kPageSize = 10;
    // A count waits this long for the next keystroke, which makes it void.
    static constexpr std::chrono::milliseconds kCountDelay{250};

    explicit ProductSearchBloc(std::shared_ptr<SaleSearchRepository> search, QObject* parent = nullptr);

    // The first page of `text` (not trimmed; empty: nothing), also put into the state.
    QCoro::Task<QList<SaleProductEntity>> getProducts(QString text, QString shopId);

private:
    QCoro::Task<void> onSearch(SearchProductsEvent event, Emitter emit);
    QCoro::Task<void> onCount(CountProductsEvent event, Emitter emit);

    std::shared_ptr<SaleSearchRepository> search_;
    qint64 sequence_ = 0;  // raised by each first-page request
    QString currentText_;
};

}  // namespace tovix::sale
