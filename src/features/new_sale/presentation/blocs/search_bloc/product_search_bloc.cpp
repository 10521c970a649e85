/*
 * getProducts raises sequence_, reads the first page and posts it as an event, with a second,
 * delayed event where the page came without its count. onSearch appends further pages to what that
 * first page put into the state. The two meet in sequence_ and currentText_: an answer is compared
 * with them after its wait and leaves the products alone where a newer request has moved them on.
 */
#include "features/new_sale/presentation/blocs/search_bloc/product_search_bloc.h"
#include "features/shared/gcc_workarounds.h"

namespace tovix::sale {

ProductSearchBloc::ProductSearchBloc(std::shared_ptr<SaleSearchRepository> search, QObject* parent)
    : Bloc(QStringLiteral("ProductSearchBloc"), ProductSearchState{}, parent), search_(std::move(search)) {
    on<SearchProductsEvent>([this](SearchProductsEvent e, Emitter emit) { return onSearch(std::move(e), emit); });
    on<SetProductsEvent>([this](SetProductsEvent e, Emitter emit) -> QCoro::Task<void> {
        if (e.sequence != sequence_) co_return;  // a newer first page was asked for
        auto s = emit.state();
        s.products = std::move(e.products);
        s.page = 1;
        s.maxProductsCount = e.total;
        emit(std::move(s));
    });
    on<CountProductsEvent>([this](CountProductsEvent e, Emitter emit) { return onCount(std::move(e), emit); }, bloc::EventMode::Restartable, kCountDelay);
}

QCoro::Task<void> ProductSearchBloc::onCount(CountProductsEvent event, Emitter emit) {
    if (event.sequence != sequence_) co_return;  // a newer first page was asked for
    auto counting = search_->search(kPageSize, 1, event.text, event.shopId);
    const SaleSearchPage page = co_await emit.await(std::move(counting));
    // Compared again, as getProducts may have raised sequence_ while the count was awaited.
    if (event.sequence != sequence_) co_return;
    auto s = emit.state();
    s.maxProductsCount = page.total;
    emit(std::move(s));
}

QCoro::Task<QList<SaleProductEntity>> ProductSearchBloc::getProducts(QString text, QString shopId) {
    if (text.isEmpty()) co_return QList<SaleProductEntity>{};
    // Taken before the wait, so overlapping calls keep their order: "mi" gets 1 and "mil" gets 2,
    // and if the answer for 1 comes last, its event finds 1 != 2 and changes nothing.
    const qint64 mine = ++sequence_;
    currentText_ = text;
    QPointer<ProductSearchBloc> self(this);
    try {
        auto searching = search_->listPage(kPageSize, 1, text, shopId);
        SaleSearchPage page = co_await std::move(searching);
        if (!self || self->isClosed()) co_return QList<SaleProductEntity>{};
        QList<SaleProductEntity> products = page.products;
        add(SetProductsEvent{page.products, 1, page.total, text, mine});
        if (!page.counted) add(CountProductsEvent{text, shopId, mine});
        co_return products;
    } catch (...) {
        if (self) reportError(std::current_exception());
    }
    co_return QList<SaleProductEntity>{};
}

QCoro::Task<void> ProductSearchBloc::onSearch(SearchProductsEvent event, Emitter emit) {
    const qint64 mine = sequence_;
    {
        auto s = emit.state();
        s.getProductsStatus = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    std::exception_ptr failure;
    try {
        auto searching = search_->listPage(kPageSize, event.page, event.text, event.shopId);
        const SaleSearchPage page = co_await emit.await(std::move(searching));
        auto s = emit.state();
        s.getProductsStatus = SubmissionStatus::success;
        // An outdated page is left out, yet the status still turns to success, or the list could
        // not ask for its next page.
        if (mine == sequence_ && event.text == currentText_) {
            s.page = event.page;
            s.products.append(page.products);
        }
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        // Passed on untouched; the handler below would report a cancelled search as a failure.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    reportError(failure);
    auto s = emit.state();
    s.getProductsStatus = SubmissionStatus::failure;
    emit(std::move(s));
}

}  // namespace tovix::sale
