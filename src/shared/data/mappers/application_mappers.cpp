/*
 * Carries an application record from the service's response to an entity, from the entity to a
 * table row, and from the row back to an entity. The field lists are written out by hand, so a new
 * field has to be added to all three mappers or it is lost on the way. The helpers convert
 * optional numbers and keep an absent value absent instead of turning it into zero.
 */
#include "shared/data/mappers/application_mappers.h"

#include "core/database_sqlite/sql_errors.h"

#include <cmath>

namespace tovix {

namespace {
// A fractional number is cut towards zero, not rounded: 14.9 becomes 14 and -1.5 becomes -1.
std::optional<int> toInt(const std::optional<Number>& n) {
    if (!n) return std::nullopt;
    return n->isInteger() ? static_cast<int>(n->intValue()) : static_cast<int>(std::trunc(n->toDouble()));
}
std::optional<double> toReal(const std::optional<Number>& n) {
    if (!n) return std::nullopt;
    return n->toDouble();
}
template <class T>
std::optional<qint64> widen(const std::optional<T>& v) {
    if (!v) return std::nullopt;
    return static_cast<qint64>(*v);
}
// The counterpart of widen for reading rows back. A value that widen stored began as an int, so it
// returns unchanged.
template <class T>
std::optional<int> narrow(const std::optional<T>& v) {
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}
}  // namespace

ApplicationEntity ApplicationDtoMapper::toEntity(const api::applications::ApplicationDto& d) {
    // The id is the one field a response must have. The check comes before the dereference below,
    // and a response without an id yields no partial entity.
    if (!d.id) throw StateError("application response has no id");
    ApplicationEntity e;
    e.id = *d.id;
    e.sessionId = d.sessionId;
    e.language = d.language;
    e.name = d.name;
    e.phoneNumbers = d.phoneNumbers;
    e.email = d.email;
    e.site = d.site;
    e.shortDescription = d.shortDescription;
    e.fullDescription = d.fullDescription;
    e.image = d.image;
    e.price = toReal(d.price);
    e.priceInfo = d.priceInfo;
    e.priceCurrency = d.priceCurrency;
    e.trialDaysLimit = toInt(d.trialDaysLimit);
    e.createdBy = d.createdBy;
    e.category = d.category;
    e.footerInstallInfo = d.footerInstallInfo;
    e.eventActivate = d.eventActivate;
    e.eventEdit = d.eventEdit;
    e.eventDeactivate = d.eventDeactivate;
    e.status = toInt(d.status);
    e.createdAt = d.createdAt;
    e.deletedAt = d.deletedAt;
    // Only a status of exactly 1 counts as active; a missing status and any other number both give
    // false. This is separate from the status field above, which keeps its number.
    e.isCompanyStatusActive = d.appCompanyStatus && *d.appCompanyStatus == 1;
    e.appActivateDate = d.appActivateDate;
    return e;
}

// Builds the row to store. It differs from a plain copy only in the two widened integers and the
// company status.
ApplicationTableData ApplicationEntityMapper::toTableData(const ApplicationEntity& e) {
    ApplicationTableData row;
    row.id = e.id;
    row.sessionId = e.sessionId;
    row.language = e.language;
    row.name = e.name;
    row.phoneNumbersJson = e.phoneNumbers;
    row.email = e.email;
    row.site = e.site;
    row.shortDescription = e.shortDescription;
    row.fullDescription = e.fullDescription;
    row.image = e.image;
    row.price = e.price;
    row.priceInfo = e.priceInfo;
    row.priceCurrency = e.priceCurrency;
    row.trialDaysLimit = widen(e.trialDaysLimit);
    row.createdBy = e.createdBy;
    row.category = e.category;
    row.footerInstallInfo = e.footerInstallInfo;
    row.eventActivate = e.eventActivate;
    row.eventEdit = e.eventEdit;
    row.eventDeactivate = e.eventDeactivate;
    row.status = widen(e.status);
    row.createdAt = e.createdAt;
    row.deletedAt = e.deletedAt;
    // The entity holds just the flag, so the service's original number is not kept: a status of 2
    // became false on arrival, is written as 0 and reads back as false.
    row.appCompanyStatus = e.isCompanyStatusActive ? 1 : 0;
    row.appActivateDate = e.appActivateDate;
    return row;
}

ApplicationEntity ApplicationTableDataMapper::toEntity(const ApplicationTableData& row) {
    ApplicationEntity e;
    e.id = row.id;
    e.sessionId = row.sessionId;
    e.language = row.language;
    e.name = row.name;
    // A null column reads as an empty list, so a row without phone numbers and one with an empty
    // list look the same in the entity.
    e.phoneNumbers = row.phoneNumbersJson.value_or(QList<QString>{});
    e.email = row.email;
    e.site = row.site;
    e.shortDescription = row.shortDescription;
    e.fullDescription = row.fullDescription;
    e.image = row.image;
    e.price = row.price;
    e.priceInfo = row.priceInfo;
    e.priceCurrency = row.priceCurrency;
    e.trialDaysLimit = narrow(row.trialDaysLimit);
    e.createdBy = row.createdBy;
    e.category = row.category;
    e.footerInstallInfo = row.footerInstallInfo;
    e.eventActivate = row.eventActivate;
    e.eventEdit = row.eventEdit;
    e.eventDeactivate = row.eventDeactivate;
    e.status = narrow(row.status);
    e.createdAt = row.createdAt;
    e.deletedAt = row.deletedAt;
    // Matches the 1 or 0 that toTableData writes, so the flag survives a round trip through the
    // table.
    e.isCompanyStatusActive = row.appCompanyStatus == 1;
    e.appActivateDate = row.appActivateDate;
    return e;
}

}  // namespace tovix
