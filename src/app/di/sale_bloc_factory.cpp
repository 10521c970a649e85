#include "app/di/sale_bloc_factory.h"

#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/services/analytics_service.h"
#include "core/services/feature_flags.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/new_sale/presentation/blocs/search_bloc/product_search_bloc.h"
#include "features/sale/data/repositories/discount_limit_repository.h"

namespace tovix::app {

using di::Container;

std::shared_ptr<sale::SaleBloc> makeSaleBloc(Container& c) {
    sale::SaleBlocDeps deps;
    deps.sales = c.get<sale::SaleRepository>();
    deps.lookup = c.get<sale::SaleLookupRepository>();
    deps.reference = c.get<sale::SaleReferenceRepository>();
    deps.discountLimits = c.get<sale::DiscountLimitRepositoryImpl>();
    deps.storage = c.get<LocalStorage>();
    if (c.isRegistered<AnalyticsService>()) {
        auto analytics = c.get<AnalyticsService>();
        deps.sendAnalytics = [analytics](const QString& name) { analytics->sendEvent(name); };
    }
    if (c.isRegistered<CompanyFeatureFlags>()) {
        auto flags = c.get<CompanyFeatureFlags>();
        deps.quickCreateProductEnabled = [flags] { return flags->isSalesQuickCreateProductEnabled(); };
    }
    auto paymentTypes = c.get<payment::CompanyPaymentTypesRepository>();
    deps.getCompanyPaymentTypes = [paymentTypes](std::optional<QString> cashboxId) { return paymentTypes->getCompanyPaymentTypes(cashboxId); };
    return std::make_shared<sale::SaleBloc>(std::move(deps));
}

std::shared_ptr<sale::ProductSearchBloc> makeProductSearchBloc(Container& c) {
    return std::make_shared<sale::ProductSearchBloc>(c.get<sale::SaleSearchRepository>());
}

payment::MakePaymentServices makePaymentServices(Container& c) {
    payment::MakePaymentServices s;
    s.repository = c.get<payment::MakePaymentRepository>();
    s.paymentTypes = c.get<payment::CompanyPaymentTypesRepository>();
    s.onboarding = c.get<payment::TovixPayOnboardingRepository>();
    if (c.isRegistered<payment::TovixPayRepository>()) s.tovixPay = c.get<payment::TovixPayRepository>();
    s.cashboxes = c.get<payment::OpenCashboxRepository>();
    s.connectivity = c.get<payment::PaymentConnectivity>();
    s.settings = c.get<LocalStorage>();
    return s;
}

}  // namespace tovix::app
