/*
 * Puts a sale state through rules in a fixed order and returns the first that holds, as a reason
 * text and a flag for the open-cash-box page. The loader functions read the same statuses, and
 * gateTakesTheScreenFromTheSale reads the finished decision, so a new rule or status has to be
 * thought through in each of them. SaleGateMemory is the one part that remembers anything between
 * calls. The rest turns the state and the stored settings into a log line.
 */
#include "features/new_sale/presentation/pages/sale_gate.h"

#include "core/local_source/local_storage.h"

namespace tovix::new_sale {

using sale::SaleState;

namespace {
constexpr auto kInProgress = SubmissionStatus::inProgress;

// A status that has not been read yet counts as not open.
bool shiftOpen(const SaleState& s) { return s.cashBoxStatus && s.cashBoxStatus->history.actionType == ActionType::open; }
}  // namespace

// The order settles states in which several rules hold: with the shift closed and a device lookup
// still running, the answer is shiftNotOpen and the page opens, without waiting for the lookup.
CashboxGateDecision cashboxGateDecision(const SaleState& s) {
    auto no = [](const char* reason) { return CashboxGateDecision{QString::fromLatin1(reason), false}; };
    auto yes = [](const char* reason) { return CashboxGateDecision{QString::fromLatin1(reason), true}; };
    if (s.getUserSelfStatus == kInProgress) return no("getUserSelfInProgress");
    if (s.joinCashboxShift == kInProgress) return no("joinInProgress");
    // A pending close request wins even over finances being off.
    if (s.hasClosingRequest) return yes("hasClosingRequest");
    if (!s.financesEnabled) return no("financesDisabled");
    if (s.user.currentCashboxId.isEmpty()) return yes("noCurrentCashboxId");
    if (s.getCashboxStatus == kInProgress) return no("cashboxStatusInProgress");
    // Offline the sale goes on without checking the shift.
    if (!s.isOnline) return no("offline");
    // A read that got no answer says nothing of the shift: the last known state stands.
    if (s.serverUnanswered) return no("serverUnanswered");
    if (!shiftOpen(s)) return yes("shiftNotOpen");
    if (s.getHistoryDevice == kInProgress) return no("historyDeviceInProgress");
    if (s.cashboxReconnectRequired) return yes("cashboxReconnectRequired");
    // A device that is found but closable counts as not joined, the same test NewSalePage makes
    // before it sends a join.
    if (!s.historyDevice || s.historyDevice->isClosable) return yes("deviceNotJoined");
    return no("ready");
}

bool isSaleLoading(const SaleState& s, bool gateBehind) {
    if (s.permissions.isEmpty()) return true;
    if (s.createOrderStatus == kInProgress || s.createPostponeStatus == kInProgress) return true;
    // From here on only the gate's own reads are left; missing permissions and a running order or
    // postpone request have already shown the loader, even behind an open sale.
    if (gateBehind) return false;
    for (auto status : {s.getUserSelfStatus, s.getCashboxStatus, s.getHistoryDevice, s.joinCashboxShift}) {
        if (status == kInProgress) return true;
    }
    return false;
}

QString saleWaitKey(const SaleState& s) {
    if (s.permissions.isEmpty()) return QStringLiteral("SALE_WAIT_PERMISSIONS");
    if (s.getUserSelfStatus == kInProgress) return QStringLiteral("SALE_WAIT_USER");
    if (s.joinCashboxShift == kInProgress) return QStringLiteral("SALE_WAIT_JOIN");
    if (s.getCashboxStatus == kInProgress) return QStringLiteral("SALE_WAIT_SHIFT");
    if (s.getHistoryDevice == kInProgress) return QStringLiteral("SALE_WAIT_DEVICE");
    if (s.createPostponeStatus == kInProgress) return QStringLiteral("SALE_WAIT_POSTPONE");
    // Also the answer when nothing is in progress, as when the page keeps its loader up over an
    // order that has just been paid.
    return QStringLiteral("SALE_WAIT_ORDER");
}

bool gateTakesTheScreenFromTheSale(const CashboxGateDecision& decision) {
    if (!decision.openCashboxPage) return false;
    // Compared by text with the reasons given in cashboxGateDecision, so a reason renamed there
    // must be renamed here too.
    return decision.reason == QLatin1String("shiftNotOpen") || decision.reason == QLatin1String("hasClosingRequest") ||
           decision.reason == QLatin1String("noCurrentCashboxId");
}

// Without both ids the old pair is dropped as well, so that a shift passed earlier does not stand
// in for one that is not known.
void SaleGateMemory::passed(const QString& cashboxId, const std::optional<QString>& historyId) {
    if (cashboxId.isEmpty() || !historyId || historyId->isEmpty()) {
        forget();
        return;
    }
    cashboxId_ = cashboxId;
    historyId_ = *historyId;
}

void SaleGateMemory::forget() {
    cashboxId_.clear();
    historyId_.clear();
}

bool SaleGateMemory::lets(const QString& cashboxId, const std::optional<QString>& historyId) const {
    // After passed("A", "7") this holds for "A" with "7", but not for "A" with "8" or without a
    // history id. After forget() it holds for nothing, because an empty remembered cash box is
    // refused first.
    return !cashboxId_.isEmpty() && cashboxId == cashboxId_ && historyId && *historyId == historyId_;
}

GateStoredSettings GateStoredSettings::read(const LocalStorage* storage) {
    GateStoredSettings out;
    // Without a storage the defaults stand: false, two absent ids and 0.
    if (!storage) return out;
    out.cashboxReconnectRequired = storage->cashboxReconnectRequired();
    out.closingRequestedHistoryId = storage->closingRequestedHistoryId();
    out.historyId = storage->historyId();
    out.deviceIdBack = storage->deviceIdBack();
    return out;
}

QString gateText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString gateText(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }

// The quotes keep an empty id visible in the log, as "".
QString quotedCashboxId(const QString& id) { return QLatin1Char('"') + id + QLatin1Char('"'); }

QString statusName(SubmissionStatus status) {
    const std::string_view name = enumName(status);
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString describeCashboxGateInputs(const SaleState& s, const GateStoredSettings& stored) {
    const auto& status = s.cashBoxStatus;
    const auto& device = s.historyDevice;
    const QString shiftAction =
        status ? (status->history.actionType == ActionType::open ? QStringLiteral("open") : QStringLiteral("close")) : QStringLiteral("null");
    QString text;
    text += QStringLiteral("shopId=") + gateText(s.user.currentShopId);
    text += QStringLiteral(" cashboxId=") + quotedCashboxId(s.user.currentCashboxId);
    text += QStringLiteral(" finances=") + gateText(s.financesEnabled);
    text += QStringLiteral(" online=") + gateText(s.isOnline);
    text += QStringLiteral(" shiftAction=") + shiftAction;
    text += QStringLiteral(" shiftHistoryId=") + (status ? gateText(status->history.id) : QStringLiteral("null"));
    text += QStringLiteral(" historyDevice=") + (device ? QString::number(device->deviceId) : QStringLiteral("null"));
    text += QStringLiteral(" isClosable=") + (device ? gateText(device->isClosable) : QStringLiteral("null"));
    text += QStringLiteral(" reconnectRequired=") + gateText(s.cashboxReconnectRequired);
    text += QStringLiteral(" closingRequest=") + gateText(s.hasClosingRequest);
    text += QStringLiteral(" storedCashboxReconnect=") + gateText(stored.cashboxReconnectRequired);
    text += QStringLiteral(" storedClosingHistoryId=") + gateText(stored.closingRequestedHistoryId);
    text += QStringLiteral(" storedHistoryId=") + gateText(stored.historyId);
    text += QStringLiteral(" deviceIdBack=") + QString::number(stored.deviceIdBack);
    return text;
}

}  // namespace tovix::new_sale
