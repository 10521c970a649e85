#include "tovix_client/orders/order_dto_records.h"

#include "tovix_client/orders/orders_fields.h"

namespace tovix::api::orders {


API_DEFINE_PLAIN_RECORD(UserDto)
API_DEFINE_PLAIN_RECORD(ShopDto)
API_DEFINE_PLAIN_RECORD(CreatedByDto)
API_DEFINE_PLAIN_RECORD(CompanyPaymentTypeDto)
API_DEFINE_PLAIN_RECORD(OrderCustomerDto)
API_DEFINE_PLAIN_RECORD(OrderDebtPaymentDto)
API_DEFINE_PLAIN_READER(DebtDto)
API_DEFINE_WRITER_OMITTING_NULLS(DebtDto, "created_by")
API_DEFINE_PLAIN_READER(SellerDto)
API_DEFINE_PLAIN_READER(SellersDto)
API_DEFINE_WRITER_OMITTING_NULLS(SellersDto, "seller")
API_DEFINE_PLAIN_RECORD(MarkingCodeInfoDto)
API_DEFINE_PLAIN_RECORD(EposLogDto)
API_DEFINE_PLAIN_READER(OrderItemsDto)
API_DEFINE_WRITER_OMITTING_NULLS(OrderItemsDto, "sellers", "product")
API_DEFINE_PLAIN_READER(OrderPaymentsDto)
API_DEFINE_WRITER_OMITTING_NULLS(OrderPaymentsDto, "company_payment_type")
API_DEFINE_PLAIN_READER(OrderDetailDto)
API_DEFINE_PLAIN_READER(OrderDto)

Json SellerDto::toJson() const { return records::without(::tovix::toJson(*this), {"roles"}); }

Json OrderDetailDto::toJson() const {
    return records::withoutNulls(records::without(::tovix::toJson(*this), {"cashbox_name"}),
                                 {"customer", "user", "shop", "order_items", "order_payments"});
}

}  // namespace tovix::api::orders
