/*
 * Turns each catalogue call into one HTTP request and its JSON answer into a typed response. GET
 * methods build an ApiQuery where they need one and hand the request and a reader function to
 * fetch; methods with a body go through post, which encodes the record first and then fetches.
 * Conversion runs in background mode except for getProducts, which uses the pool. The class adds
 * no state to its base, and a coroutine holds the client only as a plain pointer, so the client
 * must outlive the tasks it returns.
 */
#include "tovix_client/products/products_api_client.h"

namespace tovix::api::products {

namespace {
const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");

// Builds a fresh query holding just the response-channel pair. It travels in the URL query, not in
// the JSON body, and post adds it when withMarker is true.
ApiQuery marker() {
    ApiQuery q;
    q.add(QString::fromLatin1(kResponseChannelKey), kResponseChannelHttp);
    return q;
}
}  // namespace

ProductsApiClientImpl::ProductsApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                             std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

// Q is deduced from both the record and the serializer, so a mismatched pair does not compile; R
// comes from the reader. For createBrand, Q is CreateOptionRequest and R is CreateOptionResponse.
// The template can be defined here because it is private and its callers are in this file.
template <class Q, class R>
QCoro::Task<R> ProductsApiClientImpl::post(QString method, QString path, Q record, Json (*serialize)(const Q&),
                                           R (*reader)(const Json&), bool withMarker) const {
    // The record is moved in, so it must not be read after this line.
    auto encoding = encode(std::move(record), serialize, Conversion::background);
    // The request needs the finished body, so encoding is awaited before fetch is called; if
    // encoding throws, nothing is sent.
    const Json body = co_await std::move(encoding);
    auto fetching = fetch(jsonRequest(std::move(method), std::move(path), body, withMarker ? marker() : ApiQuery{}), reader,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

// A version of 7 is sent as version=7; null leaves the key out, so the request carries no query
// pairs.
QCoro::Task<Gs1SnapshotResponse> ProductsApiClientImpl::getGs1Snapshot(std::optional<qint64> version) {
    ApiQuery query;
    query.addUnlessNull(QStringLiteral("version"), version);
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/gs1-snapshot"), std::move(query)), &deserializeGs1SnapshotResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

// Archived products are requested on every call, while deleted ones depend on the argument. Pages
// decoded in the pool can finish out of request order, so a caller running several must not
// identify them by completion order.
QCoro::Task<ProductsResponse> ProductsApiClientImpl::getProducts(qint64 page, qint64 limit, std::optional<QString> lastUpdateDate,
                                                                 bool withDeleted) {
    ApiQuery query;
    query.add(QStringLiteral("page"), page)
        .add(QStringLiteral("limit"), limit)
        .add(QStringLiteral("with_archived"), true)
        .addUnlessNull(QStringLiteral("last_update_date"), lastUpdateDate)
        .add(QStringLiteral("with_deleted"), withDeleted);
    // A page of thousands of products, fetched while earlier ones are written: pages decode side by side.
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/product-search"), std::move(query)), &deserializeProductsResponse,
                          Conversion::pool);
    co_return co_await std::move(fetching);
}

// A read sent as POST because the ids travel in the body. It shares its reader with getProducts
// but decodes in background mode, which post fixes. The request's default limit of 0 is passed on
// unchanged.
QCoro::Task<ProductsResponse> ProductsApiClientImpl::getProductsByIds(ProductsByIdsRequest request) {
    auto posting = post(kPost, QStringLiteral("/v2/product-search-with-filters"), std::move(request), &serializeProductsByIdsRequest,
                        &deserializeProductsResponse, false);
    co_return co_await std::move(posting);
}

QCoro::Task<BaseResponse> ProductsApiClientImpl::getProductsCache() {
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/product-search/cache")), &deserializeBaseResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<ProductCreateResponse> ProductsApiClientImpl::createProduct(CreateProductRequest request) {
    auto posting = post(kPost, QStringLiteral("/v2/product"), std::move(request), &serializeCreateProductRequest,
                        &deserializeProductCreateResponse, true);
    co_return co_await std::move(posting);
}

// The path uses the id argument alone; request.id goes separately in the body and is not compared
// with it, so the caller keeps the two in step.
QCoro::Task<BaseResponse> ProductsApiClientImpl::updateProduct(QString id, UpdateProductRequest request) {
    // An id such as a/b stays one segment, giving /v2/product/a%2Fb. This runs inside the
    // coroutine, so an exception thrown here reaches the caller through the returned task.
    const QString path = QStringLiteral("/v2/product/") + pathSegment(id, "product id");
    auto posting = post(QStringLiteral("PUT"), path, std::move(request), &serializeUpdateProductRequest, &deserializeBaseResponse, false);
    co_return co_await std::move(posting);
}

QCoro::Task<PluCodesResponse> ProductsApiClientImpl::generatePluCodes() {
    ApiQuery query;
    query.add(QStringLiteral("count"), qint64(1));
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/plu-codes/generate"), std::move(query)), &deserializePluCodesResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<AdditionalBarcodeResponse> ProductsApiClientImpl::addAdditionalBarcode(AddAdditionalBarcodeRequest request) {
    auto posting = post(kPost, QStringLiteral("/v2/product/additional-barcode"), std::move(request),
                        &serializeAddAdditionalBarcodeRequest, &deserializeAdditionalBarcodeResponse, true);
    co_return co_await std::move(posting);
}

QCoro::Task<CreateOptionResponse> ProductsApiClientImpl::createBrand(CreateOptionRequest request) {
    auto posting = post(kPost, QStringLiteral("/v2/brand"), std::move(request), &serializeCreateOptionRequest,
                        &deserializeCreateOptionResponse, true);
    co_return co_await std::move(posting);
}

// Shares its record, serializer and reader with createBrand; only the path differs.
QCoro::Task<CreateOptionResponse> ProductsApiClientImpl::createSupplier(CreateOptionRequest request) {
    // Suppliers are created under v1 although the list is read from v2.
    auto posting = post(kPost, QStringLiteral("/v1/supplier"), std::move(request), &serializeCreateOptionRequest,
                        &deserializeCreateOptionResponse, true);
    co_return co_await std::move(posting);
}

// Makes a single request capped at 3000 and does not loop over further pages.
QCoro::Task<BrandsResponse> ProductsApiClientImpl::getBrands() {
    ApiQuery query;
    query.add(QStringLiteral("limit"), qint64(3000));
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/brand"), std::move(query)), &deserializeBrandsResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

// Asks for page 1 only, with a cap of 1000.
QCoro::Task<SuppliersResponse> ProductsApiClientImpl::getSuppliers() {
    ApiQuery query;
    query.add(QStringLiteral("page"), qint64(1)).add(QStringLiteral("limit"), qint64(1000));
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/supplier"), std::move(query)), &deserializeSuppliersResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

// The argument has three states: null omits the key, while true and false are both sent
// explicitly.
QCoro::Task<ProductCharacteristicsResponse> ProductsApiClientImpl::getProductCharacteristics(std::optional<bool> showVisibleWhenDeleted) {
    ApiQuery query;
    query.add(QStringLiteral("limit"), qint64(1000)).addUnlessNull(QStringLiteral("show_visible_when_deleted"), showVisibleWhenDeleted);
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/product-characteristic"), std::move(query)),
                          &deserializeProductCharacteristicsResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<CreateCharacteristicResponse> ProductsApiClientImpl::createProductCharacteristic(CreateCharacteristicRequest request) {
    auto posting = post(kPost, QStringLiteral("/v2/product-characteristic"), std::move(request), &serializeCreateCharacteristicRequest,
                        &deserializeCreateCharacteristicResponse, true);
    co_return co_await std::move(posting);
}

QCoro::Task<ProductCustomFieldValuesResponse> ProductsApiClientImpl::getProductCustomFieldValues(QString customFieldId) {
    ApiQuery query;
    query.add(QStringLiteral("custom_field_id"), customFieldId).add(QStringLiteral("limit"), qint64(100));
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/product-custom-field-value"), std::move(query)),
                          &deserializeProductCustomFieldValuesResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

// Fetches one page of up to 500; the caller advances page to read more.
QCoro::Task<CategoriesResponse> ProductsApiClientImpl::getCategoryTree(QString companyId, qint64 page) {
    ApiQuery query;
    query.add(QStringLiteral("limit"), qint64(500)).add(QStringLiteral("company_id"), companyId).add(QStringLiteral("page"), page);
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/category"), std::move(query)), &deserializeCategoriesResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<MeasurementUnitsResponse> ProductsApiClientImpl::getMeasurementUnits() {
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/measurement-unit")), &deserializeMeasurementUnitsResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<ProductSettingResponse> ProductsApiClientImpl::getProductSetting() {
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/product-setting")), &deserializeProductSettingResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::products
