/*
 * Turns an accepted import document into a receipt request and maps the backend's answer to an
 * outbound result. Validation and sending build their rows through the same helper, so both apply
 * the same rule on which lines count. Sending reads the document and its lines again and relies on
 * nothing kept from validation.
 */
#include "features/sync_engine/data/repositories/product_import_outbound_repository_impl.h"

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"

#include <QHash>

namespace tovix {

using api::product_import::ProductImportItemDto;
using api::product_import::ProductImportRequest;

namespace {

// Every refusal built here is an invariant violation; only the code and message differ.
OutboundError terminal(const QString& code, const QString& message) { return OutboundError::invariantViolation(code, message); }

QString documentText(const QString& id) { return QStringLiteral("the import document ") + id; }

}  // namespace

ProductImportOutboundRepositoryImpl::ProductImportOutboundRepositoryImpl(ProductImportDao& imports, ProductDao& products,
                                                                         std::shared_ptr<ProductImportRemoteDataSource> remote)
    : imports_(imports), products_(products), remote_(std::move(remote)) {}

// Reads the lines first, then all their products in one call, and joins the two by product id.
// Rows keep the order of the lines.
QCoro::Task<QList<ProductImportItemDto>> ProductImportOutboundRepositoryImpl::receiptRows(QString documentId) {
    auto readingLines = imports_.readLines(documentId);
    const auto lines = co_await std::move(readingLines);
    QStringList ids;
    for (const auto& line : lines) ids.push_back(line.productId);
    auto readingProducts = products_.getAll(ids);
    const auto products = co_await std::move(readingProducts);
    // The map holds pointers into products, so that list must stay alive and unchanged until the
    // rows are built.
    QHash<QString, const ProductSnapshot*> byId;
    for (const auto& p : products) byId.insert(p.product.id, &p);
    QList<ProductImportItemDto> rows;
    for (const auto& line : lines) {
        // Lines with a zero or negative quantity are left out, so a document with lines can still
        // give no rows.
        if (!(line.measurementValue > 0)) continue;
        const ProductSnapshot* product = byId.value(line.productId, nullptr);
        // The current product name wins; the name stored on the line serves when the product is
        // missing or has no name.
        std::optional<QString> name = product && product->product.name ? product->product.name : std::optional<QString>(line.productName);
        // Here the fallback depends on the product alone. If the product exists without a SKU, the
        // row gets an empty SKU, not the one on the line; the barcode follows the same rule.
        const QString sku = product ? product->product.sku.value_or(QString()) : line.sku;
        const QString barcode = product ? product->product.barcode.value_or(QString()) : line.barcode;
        std::optional<Number> retail = line.retailPrice ? std::optional<Number>(*line.retailPrice) : std::nullopt;
        std::optional<Number> supply = line.supplyPrice ? std::optional<Number>(*line.supplyPrice) : std::nullopt;
        rows.push_back(ProductImportItemDto::attach(line.id, line.productId, name, sku, barcode, line.measurementValue, retail, supply,
                                                    line.supplierId.value_or(QString())));
    }
    co_return rows;
}

// The checks run from cheap to costly: the document must exist, be accepted and stand at the
// approved revision before its lines and products are read.
QCoro::Task<std::optional<OutboundError>> ProductImportOutboundRepositoryImpl::validate(OutboundOperation operation) {
    const QString id = operation.entityId;
    auto reading = imports_.readDocument(id);
    const auto document = co_await std::move(reading);
    if (!document) co_return terminal(QStringLiteral("dangling_source"), documentText(id) + QStringLiteral(" is gone"));
    if (document->status != QStringLiteral("accepted")) {
        co_return terminal(QStringLiteral("local_validation"), documentText(id) + QStringLiteral(" is not accepted"));
    }
    // Any difference refuses the receipt: approved at 2 and now at 3 gives revision_mismatch, with
    // both numbers in the message.
    if (document->localRevision != operation.sourceRevision) {
        co_return terminal(QStringLiteral("revision_mismatch"), documentText(id) + QStringLiteral(" moved to revision ") +
                                                                    QString::number(document->localRevision) +
                                                                    QStringLiteral(", the receipt was approved at ") +
                                                                    QString::number(operation.sourceRevision));
    }
    auto building = receiptRows(id);
    const auto rows = co_await std::move(building);
    // A document whose lines all have quantity 0 is refused here, as is one without lines.
    if (rows.isEmpty()) co_return terminal(QStringLiteral("local_validation"), documentText(id) + QStringLiteral(" holds no line to receive"));
    co_return std::nullopt;
}

QCoro::Task<OutboundResult> ProductImportOutboundRepositoryImpl::sendAccept(OutboundOperation operation) {
    const QString id = operation.entityId;
    auto reading = imports_.readDocument(id);
    const auto document = co_await std::move(reading);
    QList<ProductImportItemDto> rows;
    // Rows are built only for an existing document; otherwise the list stays empty and the check
    // below ends the send.
    if (document) {
        auto building = receiptRows(id);
        rows = co_await std::move(building);
    }
    // Guards the dereference of document below as well as an empty request.
    if (!document || rows.isEmpty()) {
        co_return OutboundResult::failed(terminal(QStringLiteral("dangling_source"), documentText(id) + QStringLiteral(" cannot be sent")));
    }
    ProductImportRequest request;
    request.shopId = document->shopId;
    request.products = rows;
    auto sending = remote_->sendReceipt(std::move(request));
    const ProductImportResult result = co_await std::move(sending);
    if (const auto* done = std::get_if<ProductImportCompleted>(&result)) {
        // A completed import still counts as failed if the backend reported an error on any line.
        if (done->lineErrors.isEmpty()) co_return OutboundResult::succeeded();
        // Only the first line error is passed on, with its code, message and data; later ones are
        // dropped.
        const auto& first = done->lineErrors.front();
        OutboundError error = terminal(first.errorCode, first.message);
        error.data = first.data;
        co_return OutboundResult::failed(std::move(error));
    }
    if (const auto* rejected = std::get_if<ProductImportRejected>(&result)) co_return OutboundResult::failed(rejected->error);
    // The two other outcomes were handled above, so the result must hold the unknown variant here;
    // std::get would throw for anything else.
    co_return OutboundResult::failed(std::get<ProductImportUnknown>(result).error);
}

}  // namespace tovix
