#pragma once

// The server's order record to the order store's snapshot: a pure conversion that never fails
// on missing data. Absent stays absent (a missing list is never an empty one); the server's
// numbers become doubles, and the version, sequence, return-days and gift-card ids integers
// with the fraction dropped.

#include "core/database_sqlite/models/order_snapshot.h"
#include "tovix_client/orders/order_dto_records.h"

namespace tovix {

// The shown times of a downloaded order (creation, sale, finish, parking) on the shop's clock,
// in the form the orders made here store; the UTC times stay as the server sent them.
void keepShownTimesOnShopClock(OrderSnapshot& order);

class OrderTableMapper {
public:
    // A server order is neither offline-made nor locally revised: createdOffline false, revision 0.
    static OrderSnapshot toSqliteSnapshot(const api::orders::OrderDto& dto);
};

class OrderDetailTableMapper {
public:
    static OrderDetailRecord toSqliteRecord(const api::orders::OrderDetailDto& dto);
};

class OrderItemTableMapper {
public:
    static OrderItemRecord toSqliteRecord(const api::orders::OrderItemsDto& dto);
};

class OrderProductTableMapper {
public:
    static OrderProductRecord toSqliteRecord(const api::orders::ProductDto& dto);
};

class OrderPaymentTableMapper {
public:
    static OrderPaymentRecord toSqliteRecord(const api::orders::OrderPaymentsDto& dto);
};

class OrderCompanyPaymentTypeTableMapper {
public:
    // Only the id, name and payment type id.
    static OrderCompanyPaymentTypeRecord toSqliteOrderRecord(const api::orders::CompanyPaymentTypeDto& dto);
};

class OrderDebtTableMapper {
public:
    static OrderDebtRecord toSqliteRecord(const api::orders::DebtDto& dto);
};

class OrderCreatedByTableMapper {
public:
    static OrderCreatedByRecord toSqliteRecord(const api::orders::CreatedByDto& dto);
};

class OrderCustomerTableMapper {
public:
    static OrderCustomerRecord toSqliteRecord(const api::orders::OrderCustomerDto& dto);
};

class OrderSellerLinkTableMapper {
public:
    static OrderSellersRecord toSqliteRecord(const api::orders::SellersDto& dto);
};

class OrderSellerTableMapper {
public:
    static OrderSellerRecord toSqliteRecord(const api::orders::SellerDto& dto);
};

class OrderMarkingCodeInfoTableMapper {
public:
    static OrderMarkingCodeInfoRecord toSqliteRecord(const api::orders::MarkingCodeInfoDto& dto);
};

class OrderShopPriceTableMapper {
public:
    // No currencies, from-supply price, currency prices, promo price or promotions.
    static OrderShopPriceRecord toSqliteRecord(const api::orders::ShopPricesDto& dto);
};

class OrderSetProductTableMapper {
public:
    // The server's component has no image.
    static OrderSetProductRecord toSqliteRecord(const api::products::SetProductDto& dto);
};

class OrderCustomFieldTableMapper {
public:
    static OrderCustomFieldRecord toSqliteRecord(const api::orders::CustomFieldDto& dto);
};

class OrderDebtPaymentTableMapper {
public:
    static OrderDebtPaymentRecord toSqliteRecord(const api::orders::OrderDebtPaymentDto& dto);
};

class OrderEposLogTableMapper {
public:
    // The fiscal data of one log; its time is the log's "created_at".
    static OrderEposInfoRecord toSqliteRecord(const api::orders::EposLogDto& dto);
};

}  // namespace tovix
