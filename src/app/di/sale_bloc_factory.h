#pragma once

// The sale screen's controllers as the container builds them: the sale controller with every
// store, reference source and callback it uses, the product search, and the services of the
// payment controller. The caller owns what it gets.

#include "core/di/container.h"
#include "features/payment/presentation/make_payment_bloc.h"

#include <memory>

namespace tovix::di {
class Container;
}
namespace tovix::sale {
class SaleBloc;
class ProductSearchBloc;
}  // namespace tovix::sale

namespace tovix::new_sale {
class CashboxShiftRepositoryImpl;
}

namespace tovix::app {

// The registered object, or null when the container has none.
template <class T>
std::shared_ptr<T> optionalOf(di::Container& c) {
    return c.isRegistered<T>() ? c.get<T>() : nullptr;
}

// The shift calls of the sale controller and the cash-box picker, over the same server calls as
// the shell's shift gate; none without the cash-box API or the settings.
std::shared_ptr<new_sale::CashboxShiftRepositoryImpl> makeCashboxShiftRepository(di::Container& c);

std::shared_ptr<sale::SaleBloc> makeSaleBloc(di::Container& c);
// The same controller for the sale page, which knows whether the company runs finances and
// whether the sale is a grocery sale.
std::unique_ptr<sale::SaleBloc> createSaleBloc(di::Container& c, bool financesEnabled, bool isGrocerySale);
std::shared_ptr<sale::ProductSearchBloc> makeProductSearchBloc(di::Container& c);
payment::MakePaymentServices makePaymentServices(di::Container& c);

}  // namespace tovix::app
