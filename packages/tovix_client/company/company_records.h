#pragma once

// Records of the company area: the company's details, currency settings and payment types.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::company {

struct CompanyResponse {
    std::optional<QString> id;
    std::optional<QString> countryId;
    std::optional<QString> timeZoneId;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<QString> inn;
    std::optional<QString> mfo;
    std::optional<QString> subdomen;
    std::optional<bool> isActive;
    std::optional<Json> lastOrder;  // any JSON value; not stored
    std::optional<QString> createdAt;
    std::optional<Number> shopsCount;
    std::optional<QString> lastPurchaseDate;
    std::optional<QString> segmentId;
    std::optional<QString> segmentName;
    std::optional<bool> isBlocked;
    std::optional<QString> timeZoneName;
    std::optional<QString> timeZoneGmt;
    std::optional<bool> isPaid;
    std::optional<bool> isTest;
    std::optional<bool> loginFromWeb;
    std::optional<bool> financesEnabled;
    std::optional<QString> salesManager;
    std::optional<QString> serviceManager;
    std::optional<QString> linkToAmocrm;
    std::optional<QString> chargebeeClientId;
    TOVIX_API_ANSWER(CompanyResponse)
};

struct SupplyCurrenciesDto {
    std::optional<QString> type;
    std::optional<QString> code;
    TOVIX_API_RECORD(SupplyCurrenciesDto)
};

struct RetailCurrencyDto {
    std::optional<QString> type;
    std::optional<QString> code;
    std::optional<qint64> precision;
    TOVIX_API_RECORD(RetailCurrencyDto)
};

struct CurrencyRatesDto {
    std::optional<QString> sourceCurrency;
    std::optional<QString> targetCurrency;
    std::optional<Number> rate;
    TOVIX_API_RECORD(CurrencyRatesDto)
};

struct CompanyCurrenciesResponse {
    std::optional<QString> companyId;
    std::optional<QList<SupplyCurrenciesDto>> supplyCurrencies;
    std::optional<RetailCurrencyDto> retailCurrency;
    std::optional<QList<CurrencyRatesDto>> currencyRates;
    TOVIX_API_ANSWER(CompanyCurrenciesResponse)
};

// The company area's base payment type (the cash box area has its own of the same shape).
struct PaymentTypeDto {
    std::optional<QString> id;
    std::optional<QString> name;
    TOVIX_API_RECORD(PaymentTypeDto)
};

struct CompanyPaymentTypesDto {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<PaymentTypeDto> paymentType;  // left out when null
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;  // the inbound sync replaces it by the list position
    std::optional<bool> dontShowInMakePayment;
    std::optional<bool> isEditable;
    TOVIX_API_RECORD(CompanyPaymentTypesDto)
};

struct CompanyPaymentTypeResponse {
    std::optional<QList<CompanyPaymentTypesDto>> companyPaymentTypes;
    std::optional<qint64> count;
    TOVIX_API_ANSWER(CompanyPaymentTypeResponse)
};

CompanyResponse deserializeCompanyResponse(const Json& json);
CompanyCurrenciesResponse deserializeCompanyCurrenciesResponse(const Json& json);
CompanyPaymentTypeResponse deserializeCompanyPaymentTypeResponse(const Json& json);

}  // namespace tovix::api::company
