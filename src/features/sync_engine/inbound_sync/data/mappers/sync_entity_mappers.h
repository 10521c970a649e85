#pragma once

// Server transfer records to the inbound sync records: every field copied under its own name,
// nested records and lists mapped element by element, absent kept absent. Only the order's
// change time is parsed. Null entries of identity-held lists are skipped.

#include "features/sync_engine/inbound_sync/data/mappers/entity_conv.h"
#include "features/sync_engine/inbound_sync/data/records/sync_order_records.h"

namespace tovix::api::products {
struct ProductAdditionalBarcodeDto;
struct ArchivedByDto;
struct ProductAttributesDto;
struct CategoriesDto;
struct CurrencyPricesDto;
struct CustomFieldDto;
struct ImageDto;
struct MeasurementUnitDto;
struct MeasurementValuesDto;
struct PricesDto;
struct ProductPromoDto;
struct ShopMeasurementValuesDto;
struct ShopPriceDto;
struct ProductSupplierStockDto;
struct SuppliersDto;
struct SetProductDto;
struct ProductDto;
}  // namespace tovix::api::products
namespace tovix::api::orders {
struct OrderCustomerDto;
struct UserDto;
struct ShopDto;
struct SellerDto;
struct SellersDto;
struct MeasurementUnitDto;
struct ShopMeasurementValueDto;
struct ShopPricesDto;
struct CustomFieldDto;
struct ProductDto;
struct MarkingCodeInfoDto;
struct OrderItemsDto;
struct CompanyPaymentTypeDto;
struct OrderPaymentsDto;
struct OrderDetailDto;
struct CreatedByDto;
struct DebtDto;
struct OrderDebtPaymentDto;
struct EposLogDto;
struct OrderDto;
}  // namespace tovix::api::orders

namespace tovix::sync {

namespace SyncProductAdditionalBarcodeEntityMapper {
SyncProductAdditionalBarcodeEntity toEntity(const api::products::ProductAdditionalBarcodeDto& dto);
}
namespace SyncProductArchivedByEntityMapper {
SyncProductArchivedByEntity toEntity(const api::products::ArchivedByDto& dto);
}
namespace SyncProductAttributesEntityMapper {
SyncProductAttributesEntity toEntity(const api::products::ProductAttributesDto& dto);
}
namespace SyncProductCategoriesEntityMapper {
SyncProductCategoriesEntity toEntity(const api::products::CategoriesDto& dto);
}
namespace SyncProductCurrencyPricesEntityMapper {
SyncProductCurrencyPricesEntity toEntity(const api::products::CurrencyPricesDto& dto);
}
namespace SyncProductCustomFieldEntityMapper {
SyncProductCustomFieldEntity toEntity(const api::products::CustomFieldDto& dto);
}
namespace SyncProductImageEntityMapper {
SyncProductImageEntity toEntity(const api::products::ImageDto& dto);
}
namespace SyncProductMeasurementUnitEntityMapper {
SyncProductMeasurementUnitEntity toEntity(const api::products::MeasurementUnitDto& dto);
}
namespace SyncProductMeasurementValuesEntityMapper {
SyncProductMeasurementValuesEntity toEntity(const api::products::MeasurementValuesDto& dto);
}
namespace SyncProductPricesEntityMapper {
SyncProductPricesEntity toEntity(const api::products::PricesDto& dto);
}
namespace SyncProductPromoEntityMapper {
SyncProductPromoEntity toEntity(const api::products::ProductPromoDto& dto);
}
namespace SyncProductShopMeasurementValuesEntityMapper {
SyncProductShopMeasurementValuesEntity toEntity(const api::products::ShopMeasurementValuesDto& dto);
}
namespace SyncProductShopPriceEntityMapper {
SyncProductShopPriceEntity toEntity(const api::products::ShopPriceDto& dto);
}
namespace SyncProductSupplierStockEntityMapper {
SyncProductSupplierStockEntity toEntity(const api::products::ProductSupplierStockDto& dto);
}
namespace SyncProductSuppliersEntityMapper {
SyncProductSuppliersEntity toEntity(const api::products::SuppliersDto& dto);
}
namespace SyncSetProductEntityMapper {
SyncSetProductEntity toEntity(const api::products::SetProductDto& dto);
}
namespace SyncProductEntityMapper {
SyncProductEntity toEntity(const api::products::ProductDto& dto);
}
namespace SyncOrderCustomerEntityMapper {
SyncOrderCustomerEntity toEntity(const api::orders::OrderCustomerDto& dto);
}
namespace SyncOrderUserEntityMapper {
SyncOrderUserEntity toEntity(const api::orders::UserDto& dto);
}
namespace SyncOrderShopEntityMapper {
SyncOrderShopEntity toEntity(const api::orders::ShopDto& dto);
}
namespace SyncOrderSellerEntityMapper {
SyncOrderSellerEntity toEntity(const api::orders::SellerDto& dto);
}
namespace SyncOrderSellersEntityMapper {
SyncOrderSellersEntity toEntity(const api::orders::SellersDto& dto);
}
namespace SyncOrderMeasurementUnitEntityMapper {
SyncOrderMeasurementUnitEntity toEntity(const api::orders::MeasurementUnitDto& dto);
}
namespace SyncOrderShopMeasurementValueEntityMapper {
SyncOrderShopMeasurementValueEntity toEntity(const api::orders::ShopMeasurementValueDto& dto);
}
namespace SyncOrderShopPricesEntityMapper {
SyncOrderShopPricesEntity toEntity(const api::orders::ShopPricesDto& dto);
}
namespace SyncOrderCustomFieldEntityMapper {
SyncOrderCustomFieldEntity toEntity(const api::orders::CustomFieldDto& dto);
}
namespace SyncOrderProductEntityMapper {
SyncOrderProductEntity toEntity(const api::orders::ProductDto& dto);
}
namespace SyncOrderMarkingCodeInfoEntityMapper {
SyncOrderMarkingCodeInfoEntity toEntity(const api::orders::MarkingCodeInfoDto& dto);
}
namespace SyncOrderItemsEntityMapper {
SyncOrderItemsEntity toEntity(const api::orders::OrderItemsDto& dto);
}
namespace SyncOrderCompanyPaymentTypeEntityMapper {
SyncOrderCompanyPaymentTypeEntity toEntity(const api::orders::CompanyPaymentTypeDto& dto);
}
namespace SyncOrderPaymentsEntityMapper {
SyncOrderPaymentsEntity toEntity(const api::orders::OrderPaymentsDto& dto);
}
namespace SyncOrderDetailEntityMapper {
SyncOrderDetailEntity toEntity(const api::orders::OrderDetailDto& dto);
}
namespace SyncOrderCreatedByEntityMapper {
SyncOrderCreatedByEntity toEntity(const api::orders::CreatedByDto& dto);
}
namespace SyncOrderDebtEntityMapper {
SyncOrderDebtEntity toEntity(const api::orders::DebtDto& dto);
}
namespace SyncOrderDebtPaymentEntityMapper {
SyncOrderDebtPaymentEntity toEntity(const api::orders::OrderDebtPaymentDto& dto);
}
namespace SyncOrderEposLogEntityMapper {
SyncOrderEposLogEntity toEntity(const api::orders::EposLogDto& dto);
}
namespace SyncOrderEntityMapper {
SyncOrderEntity toEntity(const api::orders::OrderDto& dto);
}

}  // namespace tovix::sync

namespace tovix::sync::entity_conv {

// Orders and products both carry kits.
inline SyncSetProductEntity toSync(Tag, const api::products::SetProductDto& d) { return SyncSetProductEntityMapper::toEntity(d); }

}  // namespace tovix::sync::entity_conv
