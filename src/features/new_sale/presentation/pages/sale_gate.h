#pragma once

// The cash-box gate of the sale page: whether the cashier may sell now, must wait, or has to
// pick, open or rejoin a shift on the open-cash-box page first. Pure functions of the sale
// state (and, for the log, of the stored shift settings).

#include "features/new_sale/presentation/blocs/sale_bloc/sale_state.h"

namespace tovix {
class LocalStorage;
}

namespace tovix::new_sale {

struct CashboxGateDecision {
    QString reason;
    bool openCashboxPage = false;
    bool operator==(const CashboxGateDecision&) const = default;
};

// The first rule that holds decides (user loading, join running, close request, finances off,
// no cash box, status loading, offline, the server not answering the last read, shift not open, device lookup running, reconnect
// demanded, device not joined, ready).
CashboxGateDecision cashboxGateDecision(const sale::SaleState& s);

// The page shows its loader: no permissions yet, or one of the gate's or the order's requests
// is running. With `gateBehind` the gate's reads run behind an open sale and show no loader.
bool isSaleLoading(const sale::SaleState& s, bool gateBehind = false);

// The message key of what the page's loader waits for.
QString saleWaitKey(const sale::SaleState& s);

// While the gate's reads run behind an open sale, only these answers take the screen from it: the
// shift closed (elsewhere, or by a close request here) and no cash box at all. A device missing
// from the open shift is joined behind the sale.
bool gateTakesTheScreenFromTheSale(const CashboxGateDecision& decision);

// The shift the gate last let this device sell in, for the session. The next sale on the same
// cash box and shift opens from the local store at once, and the gate's server reads run behind it.
class SaleGateMemory {
public:
    void passed(const QString& cashboxId, const std::optional<QString>& historyId);
    void forget();
    bool lets(const QString& cashboxId, const std::optional<QString>& historyId) const;

private:
    QString cashboxId_;
    QString historyId_;
};

// What the log line shows of the stored shift settings beside the state.
struct GateStoredSettings {
    bool cashboxReconnectRequired = false;
    std::optional<QString> closingRequestedHistoryId;
    std::optional<QString> historyId;
    qint64 deviceIdBack = 0;
    static GateStoredSettings read(const LocalStorage* storage);
};

QString describeCashboxGateInputs(const sale::SaleState& s, const GateStoredSettings& stored);

// Log helpers: booleans as true/false, absent values as null, cash-box ids quoted.
QString gateText(bool value);
QString gateText(const std::optional<QString>& value);
QString quotedCashboxId(const QString& id);
QString statusName(SubmissionStatus status);

}  // namespace tovix::new_sale
