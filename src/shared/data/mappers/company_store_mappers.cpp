#include "shared/data/mappers/company_store_mappers.h"

#include "core/value/number_conversions.h"
#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/sql_errors.h"
#include "shared/domain/entities/shop_entity.h"
#include "tovix_client/cashbox/cashbox_records.h"
#include "tovix_client/shops/shops_records.h"
#include "tovix_client/users/users_records.h"

#include <QSet>

#include <cmath>

namespace tovix {

namespace {

using num::real;
using num::whole;

std::optional<Number> number(const std::optional<double>& v) {
    if (!v) return std::nullopt;
    return Number(*v);
}

std::optional<Number> number(const std::optional<qint64>& v) {
    if (!v) return std::nullopt;
    return Number(*v);
}

Status channel(const std::optional<qint64>& v) { return v == 1 ? Status::active : Status::inactive; }

QString chosenCompany(const std::optional<QString>& own, const QString& signedIn) { return own && !own->isEmpty() ? *own : signedIn; }

}  // namespace

ShopSnapshot ShopDtoTableMapper::toSqliteSnapshot(const api::shops::ShopDto& d, const QString& companyId) {
    const QString company = chosenCompany(d.companyId, companyId);
    if (!d.id || d.id->isEmpty() || company.isEmpty()) throw StateError("shop snapshot has no shop or company id");
    ShopSnapshot s;
    auto& row = s.shop;
    row.id = *d.id;
    row.companyId = company;
    row.name = d.name;
    row.chequeId = d.chequeId;
    row.quadrature = real(d.quadrature);
    row.facebook = d.facebook;
    row.instagram = d.instagram;
    row.telegram = d.telegram;
    row.website = d.website;
    row.hasUniqueDetails = d.hasUniqueDetails;
    row.legalName = d.legalName;
    row.address = d.address;
    row.legalCountryId = d.legalCountryId;
    row.postcode = d.postcode;
    row.cashBoxesCount = whole(d.cashBoxesCount);
    row.color = d.color;
    row.nds = d.nds;
    row.inn = d.inn;
    row.companyInn = d.companyInn;
    QSet<QString> seen;
    for (const auto& phone : d.phoneNumbers) {
        if (seen.contains(phone)) continue;
        seen.insert(phone);
        s.phoneNumbers.push_back({row.id, phone});
    }
    for (const auto& h : d.workingHours.value_or(QList<api::shops::WorkingHoursDto>{})) {
        s.workingHours.push_back({row.id, h.id, whole(h.weekDay), h.startTime, h.endTime, h.isActive});
    }
    for (const auto& b : d.cashBoxes.value_or(QList<api::shops::CashBoxesDto>{})) {
        s.cashBoxes.push_back({row.id, b.id, b.name, b.isActive, b.ePos, b.webKassa});
    }
    return s;
}

ShopEntity ShopTableMapper::toEntity(const ShopSnapshot& s) {
    const auto& row = s.shop;
    ShopEntity e;
    e.id = row.id;
    e.companyId = row.companyId;
    e.name = row.name;
    e.chequeId = row.chequeId;
    e.quadrature = number(row.quadrature);
    QList<QString> phones;
    for (const auto& p : s.phoneNumbers) phones.push_back(p.phoneNumber);
    e.phoneNumbers = phones;
    e.facebook = row.facebook;
    e.instagram = row.instagram;
    e.telegram = row.telegram;
    e.website = row.website;
    e.hasUniqueDetails = row.hasUniqueDetails;
    QList<WorkingHourEntity> hours;
    for (const auto& h : s.workingHours) {
        std::optional<int> day;
        if (h.weekDay) day = int(*h.weekDay);
        hours.push_back({h.id, h.shopId, day, h.startTime, h.endTime, h.isActive});
    }
    e.workingHours = hours;
    e.legalName = row.legalName;
    e.address = row.address;
    e.legalCountryId = row.legalCountryId;
    e.postcode = row.postcode;
    QList<ShopCashBoxEntity> boxes;
    for (const auto& b : s.cashBoxes) boxes.push_back({b.id, b.name, b.isActive, channel(b.ePos), channel(b.webKassa)});
    e.cashBoxes = boxes;
    e.cashBoxesCount = number(row.cashBoxesCount);
    e.color = row.color;
    e.nds = row.nds;
    e.inn = row.inn;
    e.companyInn = row.companyInn;
    return e;
}

CashboxSnapshot CashboxDtoTableMapper::toSqliteSnapshot(const api::cashbox::CashBoxDto& d, const QString& companyId) {
    const QString company = chosenCompany(d.companyId, companyId);
    if (!d.id || d.id->isEmpty() || company.isEmpty() || !d.shopId || d.shopId->isEmpty()) {
        throw StateError("cashbox snapshot has no cashbox, company or shop id");
    }
    CashboxSnapshot s;
    s.cashbox.id = *d.id;
    s.cashbox.companyId = company;
    s.cashbox.shopId = *d.shopId;
    s.cashbox.name = d.name;
    s.cashbox.chequeId = d.chequeId;
    s.cashbox.ePos = whole(d.ePos);
    s.cashbox.localPaymentTypes = d.localPaymentTypes;
    for (const auto& p : d.paymentTypes.value_or(QList<api::cashbox::PaymentTypesDto>{})) {
        CashboxPaymentTypeTableData row;
        row.cashboxId = s.cashbox.id;
        row.id = p.id;
        row.isActive = p.isActive;
        if (const auto& t = p.companyPaymentType) {
            row.companyPaymentTypeId = t->id;
            row.companyId = t->companyId;
            if (t->paymentType) {
                row.paymentTypeId = t->paymentType->id;
                row.paymentTypeName = t->paymentType->name;
            }
            row.token = t->token;
            row.name = t->name;
            row.isCashPaymentType = t->isCashPaymentType;
            row.dontShowInMakePayment = t->dontShowInMakePayment;
        }
        s.paymentTypes.push_back(row);
    }
    return s;
}

UserSnapshot UserDtoSnapshotMapper::toSnapshot(const api::users::UserDto& d) {
    UserSnapshot s;
    s.id = d.id;
    s.externalId = whole(d.externalId);
    s.companyId = d.companyId;
    s.phoneNumber = d.phoneNumber;
    s.firstName = d.firstName;
    s.lastName = d.lastName;
    s.birthDate = d.birthDate;
    s.gender = d.gender;
    s.canLoginFromMobileApp = d.canLoginFromMobileApp;
    s.canLoginFromMultipleDevices = d.canLoginFromMultipleDevices;
    s.numOfDevices = whole(d.numOfDevices);
    s.statusId = d.statusId;
    s.isActive = d.isActive;
    s.image = d.image;
    s.imageUrl = d.imageUrl;
    s.isImageAvatar = d.isImageAvatar;
    s.language = d.language;
    s.theme = d.theme;
    s.currentCashboxId = d.currentCashboxId;
    s.currentShopId = d.currentShopId;
    for (const auto& shop : d.shops.value_or(QList<api::users::ShopsDto>{})) s.shops.push_back(UserShopsDtoSnapshotMapper::toSnapshot(shop));
    for (const auto& role : d.roles.value_or(QList<api::users::RolesDto>{})) s.roles.push_back(UserRolesDtoSnapshotMapper::toSnapshot(role));
    s.createdAt = d.createdAt;
    s.updatedAt = d.updatedAt;
    s.deletedAt = whole(d.deletedAt);
    s.telegramId = whole(d.telegramId);
    return s;
}

UserShopSnapshot UserShopsDtoSnapshotMapper::toSnapshot(const api::users::ShopsDto& d) {
    UserShopSnapshot link;
    link.shopId = d.shopId;
    if (d.shop) link.shop = UserShopDetailSnapshot{d.shop->name};
    return link;
}

UserRoleSnapshot UserRolesDtoSnapshotMapper::toSnapshot(const api::users::RolesDto& d) {
    UserRoleSnapshot link;
    link.roleId = d.roleId;
    if (d.role) link.role = UserRoleDetailSnapshot{d.role->name};
    return link;
}

api::users::UserDto UserSnapshotDtoMapper::toDto(const UserSnapshot& s) {
    api::users::UserDto d;
    d.id = s.id;
    d.externalId = number(s.externalId);
    d.companyId = s.companyId;
    d.phoneNumber = s.phoneNumber;
    d.firstName = s.firstName;
    d.lastName = s.lastName;
    d.birthDate = s.birthDate;
    d.gender = s.gender;
    d.canLoginFromMobileApp = s.canLoginFromMobileApp;
    d.canLoginFromMultipleDevices = s.canLoginFromMultipleDevices;
    d.numOfDevices = number(s.numOfDevices);
    d.statusId = s.statusId;
    d.isActive = s.isActive;
    d.image = s.image;
    d.imageUrl = s.imageUrl;
    d.isImageAvatar = s.isImageAvatar;
    d.language = s.language;
    d.theme = s.theme;
    d.currentCashboxId = s.currentCashboxId;
    d.currentShopId = s.currentShopId;
    QList<api::users::ShopsDto> shops;
    for (const auto& link : s.shops) shops.push_back(UserShopSnapshotDtoMapper::toDto(link));
    d.shops = shops;
    QList<api::users::RolesDto> roles;
    for (const auto& link : s.roles) roles.push_back(UserRoleSnapshotDtoMapper::toDto(link));
    d.roles = roles;
    d.createdAt = s.createdAt;
    d.updatedAt = s.updatedAt;
    d.deletedAt = number(s.deletedAt);
    d.telegramId = number(s.telegramId);
    return d;
}

api::users::ShopsDto UserShopSnapshotDtoMapper::toDto(const UserShopSnapshot& s) {
    api::users::ShopsDto d;
    d.shopId = s.shopId;
    if (s.shop) d.shop = api::users::ShopDto{s.shop->name};
    return d;
}

api::users::RolesDto UserRoleSnapshotDtoMapper::toDto(const UserRoleSnapshot& s) {
    api::users::RolesDto d;
    d.roleId = s.roleId;
    if (s.role) d.role = api::users::RoleDto{s.role->name};
    return d;
}

}  // namespace tovix
