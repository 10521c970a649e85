/*
 * Runs the product search of the link sheet and the linking itself. Each query is written to the
 * state first, then waits out a delay and searches; state.query doubles as the mark of which
 * search is current, and a handler whose text no longer matches it leaves the state alone. Linking
 * uses separate fields, so it doesn't disturb a running search.
 */
#include "features/create_product/presentation/blocs/link_barcode/link_barcode_bloc.h"

#include "core/async/async.h"

namespace tovix::create_product {

LinkBarcodeBloc::LinkBarcodeBloc(QSet<QString> excludedProductTypeIds, std::shared_ptr<ProductRepository> repository,
                                 std::shared_ptr<sale::SaleSearchRepository> search, QString shopId, QObject* parent)
    : Bloc(QStringLiteral("LinkBarcodeBloc"), LinkBarcodeState{}, parent),
      excluded_(std::move(excludedProductTypeIds)),
      repository_(std::move(repository)),
      search_(std::move(search)),
      shopId_(std::move(shopId)) {
    on<LinkBarcodeQueryChanged>([this](LinkBarcodeQueryChanged e, Emitter emit) { return onQueryChanged(std::move(e), emit); });
    on<LinkBarcodeLinkRequested>([this](LinkBarcodeLinkRequested e, Emitter emit) { return onLinkRequested(std::move(e), emit); });
}

// Closes while the repositories and ids that handlers use are still alive, since members go only
// after this body.
LinkBarcodeBloc::~LinkBarcodeBloc() { close(); }

// Parameters are taken by value because a coroutine may outlive its caller's arguments.
QCoro::Task<QList<sale::SaleProductEntity>> linkSearchPage(std::shared_ptr<sale::SaleSearchRepository> search, QSet<QString> excluded,
                                                           QString query, QString shopId, qint64 pageSize) {
    auto searching = search->listPage(pageSize, 1, query, shopId, true);
    const auto page = co_await std::move(searching);
    QList<sale::SaleProductEntity> products = page.products;
    if (!excluded.isEmpty()) {
        // A product without a type id is kept. With 30 found and 4 of excluded types, 26 are
        // returned and no second page is fetched.
        products.removeIf([&excluded](const sale::SaleProductEntity& p) { return p.productTypeId && excluded.contains(*p.productTypeId); });
    }
    co_return products;
}

QCoro::Task<void> LinkBarcodeBloc::onQueryChanged(LinkBarcodeQueryChanged event, Emitter emit) {
    const QString query = event.query.trimmed();
    if (query.isEmpty()) {
        auto s = emit.state();
        // Clearing the query also stops searches still waiting or running: their text no longer
        // matches.
        s.query.clear();
        s.results.clear();
        s.loading = false;
        s.searchFailed = false;
        emit(std::move(s));
        co_return;
    }
    {
        auto s = emit.state();
        s.loading = true;
        s.searchFailed = false;
        // Must be set before the delay, as later handlers are recognised by it. Old results stay
        // visible until the new ones arrive.
        s.query = query;
        emit(std::move(s));
    }
    // With "mi" typed at 0 ms and "milk" at 100 ms, the first wakes at 350 ms, sees "milk" and
    // ends; only the second searches, at 450 ms.
    co_await emit.await(async::delay(kSearchDelay));
    if (emit.state().query != query) co_return;  // a newer query took over
    std::exception_ptr failure;
    try {
        const auto found = co_await emit.await(linkSearchPage(search_, excluded_, query, shopId_, kPageSize));
        // Checked again because the query can change during the search too. The loading flag is
        // left to the newer handler.
        if (emit.state().query != query) co_return;
        auto s = emit.state();
        s.loading = false;
        s.searchFailed = false;
        s.results = found;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reported before the check, so the error of an outdated search is still recorded though the
    // page doesn't show it.
    reportError(failure);
    if (emit.state().query != query) co_return;
    auto s = emit.state();
    s.loading = false;
    s.searchFailed = true;
    s.results.clear();
    emit(std::move(s));
}

QCoro::Task<void> LinkBarcodeBloc::onLinkRequested(LinkBarcodeLinkRequested event, Emitter emit) {
    {
        auto s = emit.state();
        s.linkStatus = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    std::exception_ptr failure;
    try {
        const auto linked = co_await emit.await(repository_->linkBarcode(event.barcode, event.productId, shopId_));
        // Taken after the await, so search results that came in meanwhile survive.
        auto s = emit.state();
        // An empty answer counts as failure without an error report; a throw is reported below.
        s.linkStatus = linked ? SubmissionStatus::success : SubmissionStatus::failure;
        s.linkedProduct = linked;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(failure);
    auto s = emit.state();
    s.linkStatus = SubmissionStatus::failure;
    emit(std::move(s));
}

}  // namespace tovix::create_product
