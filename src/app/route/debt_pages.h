#pragma once

namespace tovix::app {

// The debts page on "/clientsDebt".
void installDebtPages();

}  // namespace tovix::app
