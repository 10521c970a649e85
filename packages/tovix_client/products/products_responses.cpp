#include "tovix_client/products/products_responses.h"

#include "tovix_client/products/products_fields.h"

namespace tovix::api::products {

namespace {

using records::Kind;

QDateTime isoTime(const Json& j) {
    return QDateTime::fromString(QString::fromStdString(j.get<std::string>()), Qt::ISODateWithMs);
}

struct StrictTime {
    static std::optional<QDateTime> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        if (!j.is_string()) throw JsonReadError(std::string("expected date-time text, got ") + j.type_name());
        const QDateTime t = isoTime(j);
        if (!t.isValid()) throw JsonReadError("a date-time text that does not parse");
        return t;
    }
};

struct LenientTime {
    static std::optional<QDateTime> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        if (!j.is_string()) throw JsonReadError(std::string("expected date-time text, got ") + j.type_name());
        const QDateTime t = isoTime(j);
        return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt;
    }
};

struct PluCodes {
    static QList<QString> fromJson(const Json& j) {
        if (j.is_null()) return {};
        if (!j.is_array()) throw JsonReadError(std::string("expected list, got ") + j.type_name());
        QList<QString> out;
        for (const auto& e : j) {
            if (e.is_null()) continue;
            out.push_back(e.is_string()         ? QString::fromStdString(e.get<std::string>())
                          : e.is_number_float() ? value_detail::doubleText(e.get<double>())
                                                : QString::fromStdString(e.dump()));
        }
        return out;
    }
};

bool refused(const std::optional<QString>& code) { return code && !code->isEmpty(); }
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

API_DESCRIBE(ProductsResponse, products, count)
API_SKIPPING_LIST(ProductsResponse, products, ProductDto)
API_TRUNC(ProductsResponse, count)
API_DESCRIBE(ProductCacheResponse, productCache)
API_VIA_LIST(ProductCacheResponse, productCache, ProductCacheDto)
API_DESCRIBE(Gs1SnapshotResponse, version, url, expiresAt, compression, size, records, sha256, createdAt)
TOVIX_JSON_CONVERTER(Gs1SnapshotResponse, version, TruncIntOrZero)
TOVIX_JSON_CONVERTER(Gs1SnapshotResponse, size, TruncIntOrZero)
TOVIX_JSON_CONVERTER(Gs1SnapshotResponse, records, TruncIntOrZero)
TOVIX_JSON_CONVERTER(Gs1SnapshotResponse, expiresAt, StrictTime)
TOVIX_JSON_CONVERTER(Gs1SnapshotResponse, createdAt, LenientTime)
API_DESCRIBE(PluCodesResponse, pluCode)
TOVIX_JSON_CONVERTER(PluCodesResponse, pluCode, PluCodes)
API_DESCRIBE(ProductCreateResponse, id, error, message)
API_DESCRIBE(AdditionalBarcodeResponse, error, message)
API_DESCRIBE(CreateOptionResponse, data, id, error, message)
API_DESCRIBE(CreateCharacteristicResponse, id, error, message)
API_DESCRIBE(ProductCharacteristicsResponse, productCharacteristics, activeCount, deletedCount)
TOVIX_JSON_CONVERTER(ProductCharacteristicsResponse, activeCount, TruncIntOrZero)
TOVIX_JSON_CONVERTER(ProductCharacteristicsResponse, deletedCount, TruncIntOrZero)
API_DESCRIBE(ProductCustomFieldValuesResponse, productCustomFields)
API_DESCRIBE(ProductSettingResponse, allowNegativeBalance, permitNegativeMarginality, gs1, multipleBarcodes, discountLimitEnabled,
             productDiscountLimit, freePriceLimit, noDiscountBelowCost, discounts)
API_DESCRIBE(BrandsResponse, brands, count)
API_VIA_ITEMS(BrandsResponse, brands, BrandDto)
TOVIX_JSON_CONVERTER(BrandsResponse, count, TruncIntOrZero)
API_DESCRIBE(CategoriesResponse, count, categories)
API_VIA_ITEMS(CategoriesResponse, categories, ProductCategoryDto)
TOVIX_JSON_CONVERTER(CategoriesResponse, count, TruncIntOrZero)
API_DESCRIBE(SuppliersResponse, count, totalDebtValue, totalPurchasePrice, totalPaidPurchasePrice, totalPurchaseMeasurementValue,
             suppliers)
TOVIX_JSON_CONVERTER(SuppliersResponse, count, TruncIntOrZero)
API_DESCRIBE(MeasurementUnitsResponse, measurementUnits)

API_DEFINE_ANSWER(ProductsResponse)
API_DEFINE_VALUE(Gs1SnapshotResponse)
API_DEFINE_ANSWER(PluCodesResponse)
API_DEFINE_VALUE(ProductCreateResponse)
API_DEFINE_ANSWER(AdditionalBarcodeResponse)
API_DEFINE_ANSWER(CreateOptionResponse)
API_DEFINE_ANSWER(CreateCharacteristicResponse)
API_DEFINE_PLAIN_WRITER(ProductCharacteristicsResponse)
API_DEFINE_PLAIN_RECORD(BrandsResponse)
API_DEFINE_PLAIN_RECORD(CategoriesResponse)
API_DEFINE_PLAIN_RECORD(SuppliersResponse)

ProductCacheResponse ProductCacheResponse::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonReadError("ProductCacheResponse: expected object");
    records::checkKinds(json, {{"current_records", Kind::number}, {"total_records", Kind::number}, {"union_id", Kind::text}});
    return ::tovix::fromJson<ProductCacheResponse>(json);
}

ProductCreateResponse ProductCreateResponse::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonReadError("ProductCreateResponse: expected object");
    records::checkKinds(json, {{"status_code", Kind::number}});
    return ::tovix::fromJson<ProductCreateResponse>(json);
}

Gs1SnapshotResponse Gs1SnapshotResponse::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonReadError("Gs1SnapshotResponse: expected object");
    records::requireKeys(json, {"version", "url", "compression", "size", "records", "sha256"});
    return ::tovix::fromJson<Gs1SnapshotResponse>(json);
}

ProductCharacteristicsResponse ProductCharacteristicsResponse::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonReadError("ProductCharacteristicsResponse: expected object");
    records::requireKeys(json, {"product_characteristics", "active_count", "deleted_count"});
    return ::tovix::fromJson<ProductCharacteristicsResponse>(json);
}

ProductCustomFieldValuesResponse ProductCustomFieldValuesResponse::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonReadError("ProductCustomFieldValuesResponse: expected object");
    records::checkKinds(json, {{"count", Kind::number}});
    return ::tovix::fromJson<ProductCustomFieldValuesResponse>(json);
}

MeasurementUnitsResponse MeasurementUnitsResponse::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonReadError("MeasurementUnitsResponse: expected object");
    records::checkKinds(json, {{"count", Kind::number}});
    return ::tovix::fromJson<MeasurementUnitsResponse>(json);
}

ProductSettingResponse ProductSettingResponse::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonReadError("ProductSettingResponse: expected object");
    const Json* source = &json;
    const auto wrapped = json.find("settings");
    if (wrapped != json.end() && !wrapped->is_null()) {
        if (!wrapped->is_object()) throw JsonReadError(std::string("settings: expected object, got ") + wrapped->type_name());
        source = &*wrapped;
    }
    records::checkKinds(*source, {{"company_id", Kind::text}});
    return ::tovix::fromJson<ProductSettingResponse>(*source);
}

bool ProductCreateResponse::hasError() const { return error && refused(error->code); }
bool ProductCreateResponse::isSuccess() const { return present(id) && !hasError(); }
bool AdditionalBarcodeResponse::hasError() const { return error && refused(error->code); }
bool CreateOptionResponse::hasError() const { return error && refused(error->code); }
bool CreateCharacteristicResponse::hasError() const { return error && refused(error->code); }
bool CreateCharacteristicResponse::isSuccess() const { return present(id) && !hasError(); }

std::optional<QString> CreateOptionResponse::createdId() const {
    if (data && present(data->id)) return data->id;
    if (present(id)) return id;
    return std::nullopt;
}

std::optional<QString> CreateOptionResponse::createdName() const {
    if (data && present(data->name)) return data->name;
    return std::nullopt;
}

Gs1SnapshotResponse deserializeGs1SnapshotResponse(const Json& json) { return Gs1SnapshotResponse::fromJson(json); }
ProductsResponse deserializeProductsResponse(const Json& json) { return records::readPageAnswer<ProductsResponse>(json, "product search"); }
ProductCreateResponse deserializeProductCreateResponse(const Json& json) { return ProductCreateResponse::fromJson(json); }
PluCodesResponse deserializePluCodesResponse(const Json& json) { return PluCodesResponse::fromJson(json); }
AdditionalBarcodeResponse deserializeAdditionalBarcodeResponse(const Json& json) { return AdditionalBarcodeResponse::fromJson(json); }
CreateOptionResponse deserializeCreateOptionResponse(const Json& json) { return CreateOptionResponse::fromJson(json); }
BrandsResponse deserializeBrandsResponse(const Json& json) { return BrandsResponse::fromJson(json); }
SuppliersResponse deserializeSuppliersResponse(const Json& json) { return SuppliersResponse::fromJson(json); }
ProductCharacteristicsResponse deserializeProductCharacteristicsResponse(const Json& json) {
    return ProductCharacteristicsResponse::fromJson(json);
}
CreateCharacteristicResponse deserializeCreateCharacteristicResponse(const Json& json) {
    return CreateCharacteristicResponse::fromJson(json);
}
ProductCustomFieldValuesResponse deserializeProductCustomFieldValuesResponse(const Json& json) {
    return ProductCustomFieldValuesResponse::fromJson(json);
}
CategoriesResponse deserializeCategoriesResponse(const Json& json) { return CategoriesResponse::fromJson(json); }
MeasurementUnitsResponse deserializeMeasurementUnitsResponse(const Json& json) { return MeasurementUnitsResponse::fromJson(json); }
ProductSettingResponse deserializeProductSettingResponse(const Json& json) { return ProductSettingResponse::fromJson(json); }

}  // namespace tovix::api::products
