#pragma once

#include <memory>

namespace tovix::di {
class Container;
}
namespace tovix::clients_debt {
class ClientDebtRepository;
}

namespace tovix::app {

// The debts feature's repository over the session's stores and the debts API; empty when the
// session lacks them.
std::shared_ptr<clients_debt::ClientDebtRepository> clientDebtRepositoryOf(di::Container& c);

// The debts page on "/clientsDebt".
void installDebtPages();

}  // namespace tovix::app
