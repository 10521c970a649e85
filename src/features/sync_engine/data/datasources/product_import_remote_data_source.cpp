#include "features/sync_engine/data/datasources/product_import_remote_data_source.h"

#include "core/services/logging/log.h"
#include "features/sync_engine/data/datasources/outbound_transport_error.h"
#include "tovix_client/product_import/product_import_api_client.h"
#include "tovix_client/products/products_api_client.h"

#include <QSet>

namespace tovix {

using namespace api::product_import;
using C = OutboundFailureClass;

std::optional<QString> ProductImportLineError::conflictingProductId() const {
    if (!data || !data->is_object()) return std::nullopt;
    auto textOf = [](const Json& map) -> std::optional<QString> {
        const auto it = map.find("id");
        if (it == map.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    if (auto id = textOf(*data)) return id;
    const auto existing = data->find("existing_product");
    if (existing != data->end() && existing->is_object()) return textOf(*existing);
    return std::nullopt;
}

namespace {

ProductImportLineError lineErrorOf(const ProductImportLineErrorDto& e) {
    ProductImportLineError out;
    out.line = e.line ? e.line : (e.errorInfo ? e.errorInfo->line : std::nullopt);
    std::optional<qint64> code = e.errorInfo && e.errorInfo->errorCode ? e.errorInfo->errorCode : e.errorCode;
    out.errorCode = code ? QString::number(*code) : QString();
    if (e.message) {
        out.message = *e.message;
    } else if (e.errorInfo && e.errorInfo->message) {
        out.message = *e.errorInfo->message;
    }
    out.message = sanitizedErrorText(out.message);
    std::optional<Json> data = e.errorInfo && e.errorInfo->data ? e.errorInfo->data : e.data;
    if (data) out.data = sanitizedErrorData(*data);
    return out;
}

std::optional<ProductImportItem> itemOf(const ProductImportProductDto& p) {
    if (!p.id || p.id->isEmpty()) return std::nullopt;
    return ProductImportItem{*p.id, p.name, p.sku, p.barcode};
}

std::optional<ProductImportItem> itemOf(const ProductImportSkippedDto& s) {
    if (s.existingProduct) {
        if (auto item = itemOf(*s.existingProduct)) return item;
    }
    return itemOf(ProductImportProductDto{s.id, s.name, s.sku, s.barcode});
}

template <class Dto>
QList<ProductImportItem> itemsOf(const std::optional<QList<Dto>>& list) {
    QList<ProductImportItem> out;
    for (const auto& dto : list.value_or(QList<Dto>{})) {
        if (auto item = itemOf(dto)) out.push_back(std::move(*item));
    }
    return out;
}

QString nullable(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

ProductImportResult verdictOf(const std::optional<ProductImportVerdictDto>& data, const std::optional<ProductImportErrorDto>& error,
                              bool accepted) {
    ProductImportCompleted done;
    if (data) {
        for (const auto& e : data->errors.value_or(QList<ProductImportLineErrorDto>{})) done.lineErrors.push_back(lineErrorOf(e));
    }
    if (error) {
        for (const auto& e : error->errors.value_or(QList<ProductImportLineErrorDto>{})) done.lineErrors.push_back(lineErrorOf(e));
    }
    if (data) {
        done.products = itemsOf(data->products);
        done.serviceProducts = itemsOf(data->serviceProducts);
        done.skipped = itemsOf(data->skipped);
    }
    if (accepted || !done.lineErrors.isEmpty()) return done;
    const QString code = error ? nullable(error->code) : QStringLiteral("null");
    const QString message = error ? nullable(error->message) : QStringLiteral("null");
    return ProductImportRejected{{C::unknownOutcome, QStringLiteral("unknown_response"),
                                  sanitizedErrorText(QStringLiteral("the import was refused without naming a row: ") + code + QLatin1Char(' ') + message)}};
}

}  // namespace

ProductImportRemoteDataSource::ProductImportRemoteDataSource(std::shared_ptr<ProductImportApiClient> imports,
                                                             std::shared_ptr<api::products::ProductsApiClient> products)
    : imports_(std::move(imports)), products_(std::move(products)) {}

ProductImportResult ProductImportRemoteDataSource::answerOf(const ProductImportAcceptResponse& answer, const QString& word) {
    if (!answer.hasVerdict()) {
        Log::w(QStringLiteral("ProductImportRemoteDataSource: the ") + word + QStringLiteral(" was answered without a verdict [correlationId=") +
               nullable(answer.correlationId) + QStringLiteral("]"));
        return ProductImportUnknown{{C::unknownOutcome, QStringLiteral("unknown_response"), QStringLiteral("the ") + word + QStringLiteral(" was answered without a verdict")}};
    }
    bool accepted = true;
    if (answer.statusCode) {
        accepted = *answer.statusCode < 400;
    } else if (answer.error && answer.error->message && !answer.error->message->isEmpty()) {
        accepted = false;
    }
    return verdictOf(answer.data, answer.error, accepted);
}

std::optional<ProductImportCompleted> ProductImportRemoteDataSource::refusalsIn(const net::HttpError& error) {
    if (!error.response) return std::nullopt;
    const auto body = jsonObjectOf(error.response->body);
    if (!body) return std::nullopt;
    try {
        const auto answer = ProductImportAcceptResponse::fromJson(*body);
        const auto result = verdictOf(answer.data, answer.error, false);
        const auto* done = std::get_if<ProductImportCompleted>(&result);
        if (done && !done->lineErrors.isEmpty()) return *done;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("ProductImportRemoteDataSource: the refused answer could not be read"), e);
    }
    return std::nullopt;
}

QString ProductImportRemoteDataSource::summary(const ProductImportResult& result) {
    if (const auto* r = std::get_if<ProductImportRejected>(&result)) return QStringLiteral("rejected ") + r->error.code + QLatin1Char(' ') + r->error.message;
    if (const auto* u = std::get_if<ProductImportUnknown>(&result)) return QStringLiteral("unknown ") + u->error.code + QLatin1Char(' ') + u->error.message;
    const auto& done = std::get<ProductImportCompleted>(result);
    QStringList errors;
    for (const auto& e : done.lineErrors) errors.push_back((e.line ? QString::number(*e.line) : QStringLiteral("null")) + QLatin1Char(':') + e.errorCode);
    return QStringLiteral("products=%1 services=%2 skipped=%3 errors=").arg(done.products.size()).arg(done.serviceProducts.size()).arg(done.skipped.size()) +
           errors.join(QLatin1Char(','));
}

QCoro::Task<ProductImportResult> ProductImportRemoteDataSource::exchange(ProductImportRequest request, bool receipt) {
    const QString word = receipt ? QStringLiteral("receipt") : QStringLiteral("import");
    const QString shop = nullable(request.shopId);
    Log::i(receipt ? QStringLiteral("ProductImportRemoteDataSource: sending receipt of %1 row(s) for shop ").arg(request.products.size()) + shop
                   : QStringLiteral("ProductImportRemoteDataSource: sending %1 row(s) for shop ").arg(request.products.size()) + shop);
    std::optional<ProductImportResult> result;
    try {
        auto posting = imports_->createWithProducts(std::move(request), QStringLiteral("HTTP"));
        const ProductImportAcceptResponse answer = co_await std::move(posting);
        result = answerOf(answer, word);
        Log::i(QStringLiteral("ProductImportRemoteDataSource: the ") + word + QStringLiteral(" answered ") + summary(*result));
    } catch (const net::HttpError& e) {
        Log::e(QStringLiteral("ProductImportRemoteDataSource: the ") + word + QStringLiteral(" request failed"), e);
        if (auto refused = refusalsIn(e)) {
            result = *refused;
            Log::i(QStringLiteral("ProductImportRemoteDataSource: the ") + word + QStringLiteral(" was refused over HTTP ") + summary(*result));
        } else if (receipt && e.type == net::HttpErrorType::ConnectionTimeout) {
            result = ProductImportUnknown{{C::offline, QStringLiteral("no_network"), QStringLiteral("no network")}};
        } else {
            const OutboundError mapped = outboundErrorFromHttp(e);
            if (mapped.failureClass == C::terminal) {
                result = ProductImportRejected{mapped};
            } else {
                result = ProductImportUnknown{mapped};
            }
        }
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("ProductImportRemoteDataSource: the ") + word + QStringLiteral(" request failed"), e);
        result = ProductImportUnknown{{C::unknownOutcome, QStringLiteral("transport"), sanitizedErrorText(QString::fromUtf8(e.what()))}};
    }
    co_return *result;
}

QCoro::Task<ProductImportResult> ProductImportRemoteDataSource::sendReceipt(ProductImportRequest request) {
    auto exchanging = exchange(std::move(request), true);
    co_return co_await std::move(exchanging);
}

QCoro::Task<ProductImportResult> ProductImportRemoteDataSource::send(ProductImportRequest request) {
    QStringList ids;
    for (const auto& row : request.products) ids.push_back(row.id.value_or(QString()));
    auto exchanging = exchange(std::move(request), false);
    ProductImportResult result = co_await std::move(exchanging);
    if (auto* done = std::get_if<ProductImportCompleted>(&result)) {
        auto confirming = confirmUnnamed(*done, ids);
        result = co_await std::move(confirming);
    }
    co_return result;
}

QCoro::Task<ProductImportResult> ProductImportRemoteDataSource::confirmUnnamed(ProductImportCompleted result, QStringList requestIds) {
    if (!result.lineErrors.isEmpty()) co_return result;
    QSet<QString> named;
    for (const auto& item : result.accepted()) named.insert(item.id);
    for (const auto& item : result.skipped) named.insert(item.id);
    QStringList unnamed;
    for (const auto& id : requestIds) {
        if (!id.isEmpty() && !named.contains(id) && !unnamed.contains(id)) unnamed.push_back(id);
    }
    if (unnamed.isEmpty()) co_return result;
    std::optional<api::products::ProductsResponse> found;
    try {
        api::products::ProductsByIdsRequest lookup;
        lookup.productIds = unnamed;
        lookup.page = 1;
        lookup.limit = 500;
        auto asking = products_->getProductsByIds(std::move(lookup));
        found = co_await std::move(asking);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("ProductImportRemoteDataSource: the rows the answer did not name could not be looked up"), e);
    }
    if (!found) co_return result;
    QList<ProductImportItem> kept;
    for (const auto& p : found->products.value_or(QList<api::products::ProductDto>{})) {
        if (p.id && unnamed.contains(*p.id)) kept.push_back({*p.id, p.name, p.sku, p.barcode});
    }
    if (kept.isEmpty()) co_return result;
    Log::i(QStringLiteral("ProductImportRemoteDataSource: the backend already holds %1 row(s) the answer did not name").arg(kept.size()));
    result.skipped.append(kept);
    co_return result;
}

}  // namespace tovix
