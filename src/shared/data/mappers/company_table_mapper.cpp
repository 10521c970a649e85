#include "shared/data/mappers/company_table_mapper.h"

#include "core/database_sqlite/sql_errors.h"

#include <cmath>

namespace tovix {

namespace {
std::optional<qint64> toInteger(const std::optional<Number>& n) {
    if (!n) return std::nullopt;
    return n->isInteger() ? n->intValue() : static_cast<qint64>(std::trunc(n->toDouble()));
}
}  // namespace

CompanyTableData CompanyTableMapper::toTableData(const api::company::CompanyResponse& r) {
    if (!r.id || r.id->isEmpty()) throw StateError("company response has no id");
    CompanyTableData row;
    row.id = *r.id;
    row.countryId = r.countryId;
    row.timeZoneId = r.timeZoneId;
    row.name = r.name;
    row.email = r.email;
    row.legalName = r.legalName;
    row.address = r.address;
    row.legalCountryId = r.legalCountryId;
    row.postcode = r.postcode;
    row.inn = r.inn;
    row.mfo = r.mfo;
    row.subdomen = r.subdomen;
    row.isActive = r.isActive;
    row.createdAt = r.createdAt;
    row.shopsCount = toInteger(r.shopsCount);
    row.lastPurchaseDate = r.lastPurchaseDate;
    row.segmentId = r.segmentId;
    row.segmentName = r.segmentName;
    row.isBlocked = r.isBlocked;
    row.timeZoneName = r.timeZoneName;
    row.timeZoneGmt = r.timeZoneGmt;
    row.isPaid = r.isPaid;
    row.isTest = r.isTest;
    row.loginFromWeb = r.loginFromWeb;
    row.financesEnabled = r.financesEnabled;
    row.salesManager = r.salesManager;
    row.serviceManager = r.serviceManager;
    row.linkToAmocrm = r.linkToAmocrm;
    row.chargebeeClientId = r.chargebeeClientId;
    return row;
}

}  // namespace tovix
