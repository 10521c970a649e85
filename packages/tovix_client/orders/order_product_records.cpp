/*
 * Generates the conversions of the order-line product and its nested records from the field lists
 * in orders_fields.h.
 */
#include "tovix_client/orders/order_product_records.h"

#include "tovix_client/orders/orders_fields.h"

namespace tovix::api::orders {


// ProductDto takes its reader and writer separately because its writer must drop five named keys
// when null.
API_DEFINE_PLAIN_RECORD(MeasurementUnitDto)
API_DEFINE_PLAIN_RECORD(ShopMeasurementValueDto)
API_DEFINE_PLAIN_RECORD(ShopPricesDto)
API_DEFINE_PLAIN_RECORD(CustomFieldDto)
API_DEFINE_PLAIN_READER(ProductDto)
API_DEFINE_WRITER_OMITTING_NULLS(ProductDto, "measurement_unit", "shop_measurement_values", "shop_prices", "set_products",
                                 "custom_fields")

}  // namespace tovix::api::orders
