#pragma once

// The shift requests the gate sends to the sale controller.

#include <QString>

#include <optional>

namespace tovix::sale {
class SaleBloc;
}

namespace tovix::new_sale {

void sendGetCashboxStatus(sale::SaleBloc& bloc, const QString& cashboxId);
void sendGetHistoryDevice(sale::SaleBloc& bloc, const QString& historyId, qint64 deviceId);
void sendJoinCashboxShift(sale::SaleBloc& bloc, const QString& cashboxId);
// The finance flag may have changed on the server.
void refreshFinancesEnabled(sale::SaleBloc& bloc);

}  // namespace tovix::new_sale
