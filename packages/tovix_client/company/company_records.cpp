#include "tovix_client/company/company_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::company {

API_DESCRIBE(CompanyResponse, id, countryId, timeZoneId, name, email, legalName, address, legalCountryId, postcode, inn, mfo,
             subdomen, isActive, lastOrder, createdAt, shopsCount, lastPurchaseDate, segmentId, segmentName, isBlocked,
             timeZoneName, timeZoneGmt, isPaid, isTest, loginFromWeb, financesEnabled, salesManager, serviceManager,
             linkToAmocrm, chargebeeClientId)
API_DESCRIBE(SupplyCurrenciesDto, type, code)
API_DESCRIBE(RetailCurrencyDto, type, code, precision)
API_TRUNC(RetailCurrencyDto, precision)
API_DESCRIBE(CurrencyRatesDto, sourceCurrency, targetCurrency, rate)
API_DESCRIBE(CompanyCurrenciesResponse, companyId, supplyCurrencies, retailCurrency, currencyRates)
API_DESCRIBE(PaymentTypeDto, id, name)
API_DESCRIBE(CompanyPaymentTypesDto, id, companyId, paymentType, token, name, isCashPaymentType, sequence, dontShowInMakePayment,
             isEditable)
API_TRUNC(CompanyPaymentTypesDto, sequence)
API_DESCRIBE(CompanyPaymentTypeResponse, companyPaymentTypes, count)
API_TRUNC(CompanyPaymentTypeResponse, count)

API_DEFINE_ANSWER(CompanyResponse)
API_DEFINE_RECORD(SupplyCurrenciesDto)
API_DEFINE_RECORD(RetailCurrencyDto)
API_DEFINE_RECORD(CurrencyRatesDto)
API_DEFINE_ANSWER(CompanyCurrenciesResponse)
API_DEFINE_RECORD(PaymentTypeDto)
API_DEFINE_READER(CompanyPaymentTypesDto)
API_DEFINE_WRITER_OMITTING_NULLS(CompanyPaymentTypesDto, "payment_type")
API_DEFINE_VALUE(CompanyPaymentTypesDto)
API_DEFINE_ANSWER(CompanyPaymentTypeResponse)

CompanyResponse deserializeCompanyResponse(const Json& json) { return CompanyResponse::fromJson(json); }
CompanyCurrenciesResponse deserializeCompanyCurrenciesResponse(const Json& json) { return CompanyCurrenciesResponse::fromJson(json); }
CompanyPaymentTypeResponse deserializeCompanyPaymentTypeResponse(const Json& json) { return CompanyPaymentTypeResponse::fromJson(json); }

}  // namespace tovix::api::company
