#include "features/new_sale/presentation/pages/sale_gate_events.h"

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"

namespace tovix::new_sale {

// The controller's shift handlers are not in place yet: the gate's requests are dropped, so the
// gate stays on the loader or the open-cash-box page until they are.
void sendGetCashboxStatus(sale::SaleBloc&, const QString&) {}
void sendGetHistoryDevice(sale::SaleBloc&, const QString&, qint64) {}
void sendJoinCashboxShift(sale::SaleBloc&, const QString&) {}
void refreshFinancesEnabled(sale::SaleBloc&) {}

}  // namespace tovix::new_sale
