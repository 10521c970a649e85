#pragma once

// The back-office writes of the kill loop's till, each through the repository or controller its
// page uses. Each reports on stdout when it starts the step that may reach the server or commit
// ("registering", "paying-debt", "accepting", "creating", "editing") and once the till has
// reported it done ("registered <customer id>", "paid-debt <debt id>", "accepted <receipt id>",
// "created <product id>", "edited <order id>:<customer id>").

#include <QString>
#include <QStringList>

#include <chrono>

namespace tovix::di {
class Container;
}

namespace tovix::e2e {

struct BackOfficeWrite {
    QString shopId;
    int tag = 0;                  // makes this run's phone, barcode and names its own
    QStringList receiptProducts;  // the goods receipt's products, one line each
};

// A customer with one phone number, queued for the server.
void registerCustomer(di::Container& c, const BackOfficeWrite& w);
// Part of an open debt, paid at once in two payment types.
void payDebtPart(di::Container& c, const BackOfficeWrite& w);
// A debt write with no answer that the server does not show after this long was never made:
// the kill loop's runs settle a killed run's write within seconds.
inline constexpr std::chrono::milliseconds kDebtWriteSettleAfter{3000};
// Checks the debt writes killed runs left open against the server until none is open or
// `within` is over ("confirmed-debt <debt id>", "not-received-debt <debt id>" on stdout for
// each settled); answers how many stayed open.
int settleDebtWrites(di::Container& c, std::chrono::milliseconds within);
// A goods receipt of one line per product, accepted into stock and queued.
void acceptGoodsReceipt(di::Container& c, const BackOfficeWrite& w);
// A product made offline with a photo picked, queued for the server.
void createProductOffline(di::Container& c, const BackOfficeWrite& w);
// The customer of the first paid sale changed to another, queued as an order edit.
void editPaidOrderCustomer(di::Container& c, const BackOfficeWrite& w);

}  // namespace tovix::e2e
