#pragma once

// What the pages and their print decision see of receipt printing: one contract with one
// operation, and the resolver that hands out the implementation in use. The order type is only
// declared here, so widely included screen code does not pull in the order model.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tovix {

struct OrderEntity;

class PrinterService {
public:
    virtual ~PrinterService() = default;

    // Lays out the receipt of `order` (or, without one, of the stored order `orderId`) for the
    // roll width and sends it to the printer named by `printerUrl` without a dialog. True when
    // the printer took the job; false on any failure (which is logged). Never throws.
    virtual QCoro::Task<bool> printOrderReceipt(std::shared_ptr<const OrderEntity> order, int paperSizeMm,
                                                std::optional<QString> printerUrl,
                                                std::optional<QString> orderId) = 0;
};

class PrinterServiceResolver {
public:
    explicit PrinterServiceResolver(std::shared_ptr<PrinterService> pdf) : pdf_(std::move(pdf)) {}

    // Every receipt goes through the PDF path whatever printer kind the settings name.
    std::shared_ptr<PrinterService> resolve() const;

private:
    std::shared_ptr<PrinterService> pdf_;
};

// The job key of an order's receipt in the print-job guard: "receipt:" and the id given, else
// the order's id, else nothing.
QString receiptPrintJobKey(const std::optional<QString>& orderId, const std::optional<QString>& orderOwnId);

}  // namespace tovix
