#pragma once

// The order sync records to the local order snapshot: numbers to reals, or to integers with
// the fraction dropped, for the columns that hold them; everything else copied under its own
// name. The fiscal data come from the first fiscal log as the server lists it.

namespace tovix {
struct OrderSnapshot;
struct OrderDetailRecord;
struct OrderItemRecord;
struct OrderProductRecord;
struct OrderPaymentRecord;
struct OrderDebtRecord;
struct OrderCustomerRecord;
struct OrderShopPriceRecord;
struct OrderSellersRecord;
struct OrderSellerRecord;
}  // namespace tovix

namespace tovix::sync {

struct SyncOrderEntity;
struct SyncOrderDetailEntity;
struct SyncOrderItemsEntity;
struct SyncOrderProductEntity;
struct SyncOrderPaymentsEntity;
struct SyncOrderDebtEntity;
struct SyncOrderCustomerEntity;
struct SyncOrderShopPricesEntity;
struct SyncOrderSellersEntity;
struct SyncOrderSellerEntity;

namespace SyncOrderTableMapper {
OrderSnapshot toSqliteSnapshot(const SyncOrderEntity& order);
}
namespace SyncOrderDetailTableMapper {
OrderDetailRecord toSqliteRecord(const SyncOrderDetailEntity& detail);
}
namespace SyncOrderItemsTableMapper {
OrderItemRecord toSqliteRecord(const SyncOrderItemsEntity& line);
}
namespace SyncOrderProductTableMapper {
OrderProductRecord toSqliteRecord(const SyncOrderProductEntity& product);
}
namespace SyncOrderPaymentsTableMapper {
OrderPaymentRecord toSqliteRecord(const SyncOrderPaymentsEntity& payment);
}
namespace SyncOrderDebtTableMapper {
OrderDebtRecord toSqliteRecord(const SyncOrderDebtEntity& debt);
}
namespace SyncOrderCustomerTableMapper {
OrderCustomerRecord toSqliteRecord(const SyncOrderCustomerEntity& customer);
}
namespace SyncOrderShopPricesTableMapper {
OrderShopPriceRecord toSqliteRecord(const SyncOrderShopPricesEntity& price);
}
namespace SyncOrderSellersTableMapper {
OrderSellersRecord toSqliteRecord(const SyncOrderSellersEntity& seller);
}
namespace SyncOrderSellerTableMapper {
OrderSellerRecord toSqliteRecord(const SyncOrderSellerEntity& seller);
}

}  // namespace tovix::sync
