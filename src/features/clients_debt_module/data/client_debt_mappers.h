#pragma once

// The debt between the local store, the server's records and the feature's entities.

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "features/clients_debt_module/domain/client_debt_entities.h"
#include "tovix_client/debts/debts_records.h"
#include "tovix_client/shared/responses/base_response.h"

namespace tovix::clients_debt {

// Store to entity; the order origin fills the two order fields.
ClientDebtEntity toEntity(const ClientDebtSnapshot& snapshot, const std::optional<OrderOrigin>& sale = std::nullopt);
ClientDebtTransactionEntity toEntity(const ClientDebtTransactionRecord& record);
// Entity to store; the company id is not part of the entity.
ClientDebtSnapshot toSqliteSnapshot(const ClientDebtEntity& entity, const QString& companyId);
ClientDebtTransactionRecord toSqliteRecord(const ClientDebtTransactionEntity& entity);

// Server to entity.
ClientDebtEntity toEntity(const api::debts::ClientDebtItemDto& dto);
CustomerWithDebtEntity toEntity(const api::debts::CustomerWithDebtDto& dto);
DebtOperationEntity toEntity(const api::BaseResponse& answer);

// Entity to request.
api::debts::UpdateClientDebtRequest toDto(const UpdateClientDebtEntity& entity);
api::debts::PaymentForDebtRequest toDto(const PaymentForDebtEntity& entity);
api::debts::BulkRepaymentRequest toDto(const BulkRepaymentEntity& entity);

}  // namespace tovix::clients_debt
