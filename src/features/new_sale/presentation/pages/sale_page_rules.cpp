#include "features/new_sale/presentation/pages/sale_page_rules.h"
#include "shared/domain/entities/payment_type_entity.h"

#include "features/payment/domain/parent_payments.h"

#include <limits>

namespace tovix::new_sale {

using sale::SaleProductEntity;

namespace {
double stockOf(const SaleProductEntity& p) { return p.totalActiveMeasurementValue.value_or(0); }

double availableOf(const SaleProductEntity& p) {
    if (p.productTypeId == kUncountedProductTypeId) return std::numeric_limits<double>::infinity();
    return stockOf(p);
}
}  // namespace

bool countsAsOutOfStock(const SaleProductEntity& product, bool allowNegativeBalance) {
    if (allowNegativeBalance) return false;
    if (product.productTypeId == kUncountedProductTypeId || product.productTypeId == kNeverOutOfStockProductTypeId) return false;
    return stockOf(product) <= 0;
}

sale::AddItemEvent pickedProductAdd(const SaleProductEntity& product, const sale::SaleOrderEntity& order,
                                    const std::optional<QStringList>& codes, bool allowNegativeBalance) {
    const QString id = product.id.value_or(QString());
    const auto* line = order.items.find(id);
    const double inCart = line && line->measurementValue ? line->measurementValue->toDouble() : 0.0;
    double wanted = inCart + product.measurementValue.value_or(1.0);
    const double stock = stockOf(product);
    if (codes && !codes->isEmpty()) {
        wanted = codes->size();
    } else if (stock > 0 && stock <= 1 && wanted > stock && !allowNegativeBalance) {
        // A last fraction of a weighed product is sold as what is left.
        wanted = stock;
    }
    sale::AddItemEvent e;
    e.productId = id;
    e.measurementValue = wanted;
    e.availableAmount = availableOf(product);
    e.isMarked = product.isMarked;
    e.sortByLastAdd = true;
    e.codes = codes;
    return e;
}

sale::AddItemEvent unknownBarcodeAdd(const SaleProductEntity& product, const std::optional<QStringList>& codes) {
    sale::AddItemEvent e;
    e.productId = product.id.value_or(QString());
    e.measurementValue = codes && !codes->isEmpty() ? codes->size() : 1.0;
    e.availableAmount = availableOf(product);
    e.isMarked = product.isMarked;
    e.sortByLastAdd = true;
    e.codes = codes;
    return e;
}

QList<payment::ParentPaymentEntity> resolveParentPayments(const sale::SaleState& s, const QList<payment::ParentPaymentEntity>& given) {
    if (!given.isEmpty()) return given;
    if (s.returnOrder.orderType != QStringLiteral("SALE")) return {};
    if (!s.returnOrder.orderDetail || !s.returnOrder.orderDetail->orderPayments) return {};
    return payment::toParentPayments(*s.returnOrder.orderDetail->orderPayments);
}

double tovixPayRefundableAmount(const sale::SaleState& s) {
    if (s.returnOrder.orderType != QStringLiteral("SALE")) return 0;
    if (!s.returnOrder.orderDetail || !s.returnOrder.orderDetail->orderPayments) return 0;
    double sum = 0;
    for (const auto& p : *s.returnOrder.orderDetail->orderPayments) {
        if (p.companyPaymentType && isTovixPayPaymentTypeId(p.companyPaymentType->paymentTypeId)) sum += p.paidAmount.value_or(0);
    }
    return sum;
}

int errorFlashWidth(const QString& message) { return message.size() > 80 ? 600 : 420; }

}  // namespace tovix::new_sale
