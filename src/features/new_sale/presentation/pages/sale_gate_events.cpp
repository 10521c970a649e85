/*
 * Turns the gate's requests into events for the sale controller, except the finance flag, which is
 * a direct call; callers of these functions need no more than the forward declaration of SaleBloc
 * in the header.
 */
#include "features/new_sale/presentation/pages/sale_gate_events.h"

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"

namespace tovix::new_sale {

void sendGetCashboxStatus(sale::SaleBloc& bloc, const QString& cashboxId) { bloc.add(sale::GetCashboxStatus{cashboxId}); }

void sendGetHistoryDevice(sale::SaleBloc& bloc, const QString& historyId, qint64 deviceId) {
    bloc.add(sale::GetHistoryDevice{historyId, deviceId});
}

void sendJoinCashboxShift(sale::SaleBloc& bloc, const QString& cashboxId) { bloc.add(sale::JoinCashboxShift{cashboxId}); }

void refreshFinancesEnabled(sale::SaleBloc& bloc) { bloc.refreshFinancesEnabled(); }

}  // namespace tovix::new_sale
