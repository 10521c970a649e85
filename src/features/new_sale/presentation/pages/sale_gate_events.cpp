#include "features/new_sale/presentation/pages/sale_gate_events.h"

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"

namespace tovix::new_sale {

void sendGetCashboxStatus(sale::SaleBloc& bloc, const QString& cashboxId) { bloc.add(sale::GetCashboxStatus{cashboxId}); }

void sendGetHistoryDevice(sale::SaleBloc& bloc, const QString& historyId, qint64 deviceId) {
    bloc.add(sale::GetHistoryDevice{historyId, deviceId});
}

void sendJoinCashboxShift(sale::SaleBloc& bloc, const QString& cashboxId) { bloc.add(sale::JoinCashboxShift{cashboxId}); }

// The controller does not re-read the company's finance flag on demand yet; it follows the
// stored company record, which the inbound sync keeps current.
void refreshFinancesEnabled(sale::SaleBloc&) {}

}  // namespace tovix::new_sale
