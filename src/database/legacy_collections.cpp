#include "database/legacy_collections.h"

#include "database/application/isar_application.h"
#include "database/brands/isar_brand.h"
#include "database/cashbox/isar_cashbox.h"
#include "database/cheque/isar_cheque.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/company/isar_company.h"
#include "database/company_bookmark/isar_company_bookmark.h"
#include "database/company_currency/isar_company_currency.h"
#include "database/company_payment_type/isar_company_payment_type.h"
#include "database/customer/isar_customer.h"
#include "database/gift_card/isar_gift_card.h"
#include "database/local_storage/isar_storage.h"
#include "database/loyalty_program/isar_loyalty_program.h"
#include "database/order/isar_order.h"
#include "database/outbound/isar_outbound_operation.h"
#include "database/product/isar_product.h"
#include "database/product_categories/product_categories.h"
#include "database/product_characteristics/isar_product_characteristic.h"
#include "database/product_measurment_units/isar_measurment_unit.h"
#include "database/product_sku/isar_product_sku.h"
#include "database/product_suppliers/isar_supplier.h"
#include "database/shop/isar_shop.h"
#include "database/user/isar_user.h"
#include "database/user_permissions/isar_user_permissions.h"

namespace tovix::legacy {

std::vector<const LegacySchema*> legacyCollectionSchemas() {
    return {&schemaOf<IsarOrder>(), &schemaOf<IsarProduct>(), &schemaOf<IsarMeasurementUnit>(),
            &schemaOf<IsarProductSku>(), &schemaOf<IsarProductCategory>(), &schemaOf<IsarBrand>(),
            &schemaOf<IsarSupplier>(), &schemaOf<IsarProductCharacteristic>(), &schemaOf<IsarCustomer>(),
            &schemaOf<IsarGiftCards>(), &schemaOf<IsarClientDebt>(), &schemaOf<IsarLoyaltyProgram>(),
            &schemaOf<IsarCompanyBookmark>(), &schemaOf<IsarUserPermissions>(), &schemaOf<IsarApplication>(),
            &schemaOf<IsarCompany>(), &schemaOf<IsarCheque>(), &schemaOf<IsarCashbox>(),
            &schemaOf<IsarCompanyCurrency>(), &schemaOf<IsarUser>(), &schemaOf<IsarCompanyPaymentType>(),
            &schemaOf<IsarShop>(), &schemaOf<IsarStorage>(), &schemaOf<IsarOutboundOperation>()};
}

}  // namespace tovix::legacy
