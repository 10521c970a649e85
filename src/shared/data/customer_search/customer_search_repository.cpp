/*
 * Carries a customer search from the repository through the client to the store's full-text
 * search, and its rows back as snapshot, DTO and entity. Each layer passes the total through
 * unchanged beside the converted page.
 */
#include "shared/data/customer_search/customer_search_repository.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "shared/data/mappers/customer_snapshot_dto_mapper.h"
#include "tovix_client/customers/customers_records.h"

namespace tovix {

QCoro::Task<std::pair<qint64, QList<api::customers::CustomerDto>>> SearchDbClient::searchCustomers(QString text, int page) {
    // The local copy of the shared pointer keeps the DAO alive while the coroutine is suspended,
    // even if this client is destroyed meanwhile. No member is read after the co_await.
    auto dao = dao_;
    auto searching = dao->fullTextSearch(std::move(text), page);
    const auto [total, snapshots] = co_await std::move(searching);
    QList<api::customers::CustomerDto> out;
    out.reserve(snapshots.size());
    for (const auto& s : snapshots) out.append(CustomerSnapshotDtoMapper::toDto(s));
    co_return std::pair{total, out};
}

CustomerEntity customerFromDto(const api::customers::CustomerDto& dto) {
    CustomerEntity c;
    c.id = dto.id;
    c.firstName = dto.firstName;
    c.lastName = dto.lastName;
    c.phoneNumbers = dto.phoneNumbers;
    c.balance = dto.balance;
    c.loyaltyProgramLevelId = dto.loyaltyProgramLevelId;
    return c;
}

// The limit is ignored: the page size is settled below this layer, so asking for 50 gives no
// larger page. The client is held in a local across the suspension, as the client does with its
// DAO.
QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> CustomerSearchRepositoryImpl::search(int /*limit*/, int page,
                                                                                           QString text) {
    auto client = client_;
    auto searching = client->searchCustomers(std::move(text), page);
    const auto [total, dtos] = co_await std::move(searching);
    QList<CustomerEntity> out;
    out.reserve(dtos.size());
    for (const auto& d : dtos) out.append(customerFromDto(d));
    co_return std::pair{total, out};
}

}  // namespace tovix
