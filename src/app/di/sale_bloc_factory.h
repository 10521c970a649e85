#pragma once

// The sale screen's controllers as the container builds them: the sale controller with every
// store, reference source and callback it uses, the product search, and the services of the
// payment controller. The caller owns what it gets.

#include "features/payment/presentation/make_payment_bloc.h"

#include <memory>

namespace tovix::di {
class Container;
}
namespace tovix::sale {
class SaleBloc;
class ProductSearchBloc;
}  // namespace tovix::sale

namespace tovix::app {

std::shared_ptr<sale::SaleBloc> makeSaleBloc(di::Container& c);
// The same controller for the sale page, which knows whether the company runs finances and
// whether the sale is a grocery sale.
std::unique_ptr<sale::SaleBloc> createSaleBloc(di::Container& c, bool financesEnabled, bool isGrocerySale);
std::shared_ptr<sale::ProductSearchBloc> makeProductSearchBloc(di::Container& c);
payment::MakePaymentServices makePaymentServices(di::Container& c);

}  // namespace tovix::app
