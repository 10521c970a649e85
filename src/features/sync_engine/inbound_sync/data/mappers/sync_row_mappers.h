#pragma once

// Downloaded server records to the local stores' rows: products (the products row and its
// thirteen child lists, from the product sync record), customers and client debts. Orders use the shared order mapper.
// Numbers go to reals for real columns and, with the fraction dropped, to integers for
// integer columns; absent stays absent.

#include <QString>

namespace tovix {
struct ProductSnapshot;
struct CustomerSnapshot;
struct ClientDebtSnapshot;
struct ClientDebtTransactionRecord;
namespace api::products {
struct ProductDto;
}
namespace api::customers {
struct CustomerDto;
}
namespace api::debts {
struct ClientDebtItemDto;
struct ClientDebtTransactionDto;
}  // namespace api::debts
}  // namespace tovix

namespace tovix::sync {

struct SyncProductEntity;

namespace SyncProductTableMapper {
// A product without id is stored under the empty id; deleted extra barcodes and suppliers
// without id give no rows.
ProductSnapshot toSqliteSnapshot(const SyncProductEntity& product);
}

namespace SyncCustomerTableMapper {
// A server customer is neither offline-made nor revised; groups without an id are dropped.
CustomerSnapshot toSqliteSnapshot(const api::customers::CustomerDto& dto);
}

}  // namespace tovix::sync

namespace tovix {

namespace ClientDebtItemDtoTableMapper {
ClientDebtSnapshot toSqliteSnapshot(const api::debts::ClientDebtItemDto& dto, const QString& companyId);
}
namespace ClientDebtTransactionDtoTableMapper {
ClientDebtTransactionRecord toSqliteRecord(const api::debts::ClientDebtTransactionDto& dto);
}

}  // namespace tovix
