#pragma once

// An order entity to the order store's snapshot: a pure conversion that keeps the local
// bookkeeping (server confirmation, offline flag, revision, payment and edit flags, skip lists)
// and drops the entity's sync errors.

#include "core/database_sqlite/models/order_snapshot.h"
#include "shared/domain/entities/order_entity.h"

namespace tovix {

class OrderEntityTableMapper {
public:
    static OrderSnapshot toSqliteSnapshot(const OrderEntity& entity);
};

class OrderDetailEntityTableMapper {
public:
    static OrderDetailRecord toSqliteRecord(const OrderDetailEntity& entity);
};

class OrderItemEntityTableMapper {
public:
    static OrderItemRecord toSqliteRecord(const OrderItemEntity& entity);
};

class OrderProductEntityTableMapper {
public:
    static OrderProductRecord toSqliteRecord(const ProductEntity& entity);
};

class OrderPaymentEntityTableMapper {
public:
    static OrderPaymentRecord toSqliteRecord(const OrderPaymentEntity& entity);
};

class OrderDebtEntityTableMapper {
public:
    static OrderDebtRecord toSqliteRecord(const DebtEntity& entity);
};

class OrderCustomerEntityTableMapper {
public:
    static OrderCustomerRecord toSqliteRecord(const OrderCustomerEntity& entity);
};

class OrderSellersEntityTableMapper {
public:
    static OrderSellersRecord toSqliteRecord(const SellersEntity& entity);
};

class OrderSellerEntityTableMapper {
public:
    static OrderSellerRecord toSqliteRecord(const SellerEntity& entity);
};

class OrderDebtPaymentEntityTableMapper {
public:
    static OrderDebtPaymentRecord toSqliteRecord(const DebtPayment& entity);
};

class OrderShopEntityTableMapper {
public:
    // Only the id and name.
    static OrderShopRecord toSqliteOrderRecord(const ShopEntity& entity);
};

class OrderShopMeasurementValueEntityTableMapper {
public:
    static OrderShopMeasurementValueRecord toSqliteOrderRecord(const ShopMeasurementValueEntity& entity);
};

}  // namespace tovix
