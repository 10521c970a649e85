#include "shared/data/mappers/customer_snapshot_dto_mapper.h"

#include "core/database_sqlite/models/customer_snapshot.h"
#include "shared/data/mappers/mapper_helpers.h"
#include "tovix_client/customers/customers_records.h"

namespace tovix {

api::customers::CustomerDto CustomerSnapshotDtoMapper::toDto(const CustomerSnapshot& s) {
    using namespace api::customers;
    CustomerDto d;
    d.id = s.id;
    d.externalId = s.externalId;
    d.companyId = s.companyId;
    d.firstName = s.firstName;
    d.lastName = s.lastName;
    d.middleName = s.middleName;
    d.language = s.language;
    d.dateOfBirth = s.dateOfBirth;
    d.gender = s.gender;
    d.phoneNumbers = s.phoneNumbers.value_or(QList<QString>{});
    d.maritalStatus = s.maritalStatus;
    if (s.registeredShop) d.registeredShop = RegisteredShopDto{s.registeredShop->id, s.registeredShop->name};
    d.lastPurchaseDate = s.lastPurchaseDate;
    if (s.channel) d.channel = ChannelDto{s.channel->id, s.channel->companyId, s.channel->name};
    d.smsNotification = s.smsNotification;
    d.phoneNotification = s.phoneNotification;
    d.socialNetworkNotification = s.socialNetworkNotification;
    d.purchaseAmount = optionalNumber(s.purchaseAmount);
    d.debtAmount = optionalNumber(s.debtAmount);
    d.emailNotification = s.emailNotification;
    if (s.groups) {
        QList<GroupsDto> groups;
        for (const auto& g : *s.groups) {
            GroupsDto gd;
            gd.id = g.id;
            gd.name = g.name;
            gd.groupType = g.groupType;
            groups.append(gd);
        }
        d.groups = groups;
    }
    d.createdAt = s.createdAt;
    d.loyaltyProgramId = s.loyaltyProgramId;
    d.loyaltyProgramLevelId = s.loyaltyProgramLevelId;
    d.lastUpdateDate = s.lastUpdateDate;
    d.balance = optionalNumber(s.balance);
    d.companyName = s.companyName;
    d.chatId = s.chatId;
    d.firstPurchaseDate = s.firstPurchaseDate;
    d.sourceId = s.sourceId;
    if (s.deletedAt) d.deletedAt = Number(*s.deletedAt);
    if (s.cards) {
        QList<CardDto> cards;
        for (const auto& c : *s.cards) cards.append(CardDto{c.id, c.name, c.code, c.isActive});
        d.cards = cards;
    }
    return d;
}

}  // namespace tovix
