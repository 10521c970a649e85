/*
 * Declares the link sheet's state, its two events and the controller that connects them. Typing
 * sends a query event and choosing a product sends a link event; the answers come back as emitted
 * states. Search and link keep separate fields in that state. The search step is a free function,
 * so it can be run without the controller or its delay.
 */
#pragma once

// The link sheet's controller: a debounced search of the local catalogue and the link of the
// scanned barcode to the chosen product.

#include "core/bloc/controller.h"
#include "features/create_product/domain/repositories/product_repository.h"
#include "features/sale/domain/repositories/sale_data_sources.h"
#include "shared/presentation/submission_status.h"

#include <QSet>

#include <chrono>
#include <memory>

namespace tovix::create_product {

struct LinkBarcodeState {
    // True from the moment a non-blank query arrives, so it covers the delay as well as the
    // search.
    bool loading = false;
    bool searchFailed = false;
    // The trimmed text of the latest query, against which running handlers compare their own.
    QString query;
    // Keeps the previous hits while a new search loads; a blank query or a failed search empties
    // it.
    QList<sale::SaleProductEntity> results;
    SubmissionStatus linkStatus = SubmissionStatus::initial;
    // Filled by a link that returned a product, in the same emission as the success status.
    std::optional<sale::SaleProductEntity> linkedProduct;
    bool operator==(const LinkBarcodeState&) const = default;
};
TOVIX_VALUE(LinkBarcodeState, loading, searchFailed, query, results, linkStatus, linkedProduct)

struct LinkBarcodeQueryChanged {
    // Raw input; the handler trims it, so a text of spaces only counts as blank.
    QString query;
    bool operator==(const LinkBarcodeQueryChanged&) const = default;
};
TOVIX_VALUE(LinkBarcodeQueryChanged, query)
struct LinkBarcodeLinkRequested {
    QString productId;
    QString barcode;
    bool operator==(const LinkBarcodeLinkRequested&) const = default;
};
TOVIX_VALUE(LinkBarcodeLinkRequested, productId, barcode)
inline QString linkBarcodeQueryText(const LinkBarcodeQueryChanged& e) {
    return QStringLiteral("LinkBarcodeEvent.queryChanged(query: ") + e.query + QLatin1Char(')');
}
inline QString linkBarcodeLinkText(const LinkBarcodeLinkRequested& e) {
    return QStringLiteral("LinkBarcodeEvent.linkRequested(productId: ") + e.productId + QStringLiteral(", barcode: ") + e.barcode +
           QLatin1Char(')');
}
TOVIX_TEXT_FORM(LinkBarcodeQueryChanged, linkBarcodeQueryText)
TOVIX_TEXT_FORM(LinkBarcodeLinkRequested, linkBarcodeLinkText)

// Page 1 of the local search (out-of-stock goods included) less the excluded product types. The
// cut comes after paging: fewer than a page may show although more exist.
QCoro::Task<QList<sale::SaleProductEntity>> linkSearchPage(std::shared_ptr<sale::SaleSearchRepository> search, QSet<QString> excluded,
                                                           QString query, QString shopId, qint64 pageSize);

class LinkBarcodeBloc : public bloc::Bloc<LinkBarcodeState> {
public:
    // Each non-blank query waits this long, counted from its own event.
    static constexpr std::chrono::milliseconds kSearchDelay{350};
    // The size asked of the search before excluded types are cut.
    static constexpr qint64 kPageSize = 30;

    LinkBarcodeBloc(QSet<QString> excludedProductTypeIds, std::shared_ptr<ProductRepository> repository,
                    std::shared_ptr<sale::SaleSearchRepository> search, QString shopId, QObject* parent = nullptr);
    ~LinkBarcodeBloc() override;

private:
    QCoro::Task<void> onQueryChanged(LinkBarcodeQueryChanged event, Emitter emit);
    QCoro::Task<void> onLinkRequested(LinkBarcodeLinkRequested event, Emitter emit);

    // An empty set skips the filter altogether.
    QSet<QString> excluded_;
    std::shared_ptr<ProductRepository> repository_;
    std::shared_ptr<sale::SaleSearchRepository> search_;
    // Used for both the search and the link, so they refer to the same shop.
    QString shopId_;
};

}  // namespace tovix::create_product
