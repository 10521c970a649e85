#pragma once

// The prefix of the log lines that trace why the till may or may not sell: the shop, the cash
// box and its shift, from the main page to the open-cash-box page.

#include <QString>

namespace tovix {

inline const QString kCashboxGateLog = QStringLiteral("[cashbox-gate] ");

}  // namespace tovix
