#pragma once

// Prints a sale's receipt: after a sale by the stored print mode (always, never, or ask the
// cashier first), on request, and tells the postpone sheet whether its "print" switch starts
// on. A failure is reported once as the key "PRINT_FAILED" and reset at once, so a repeated
// failure shows again.

#include "core/bloc/controller.h"
#include "core/shared_ui/print/receipt_printing.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service.h"

namespace tovix {

struct PrintReceiptState {
    QString failureKey;
    bool operator==(const PrintReceiptState&) const = default;
    QString toString() const { return QStringLiteral("PrintReceiptState(failureKey: ") + failureKey + QStringLiteral(")"); }
};

class PrintReceiptCubit : public bloc::Cubit<PrintReceiptState> {
public:
    static inline const QString kPrintFailed = QStringLiteral("PRINT_FAILED");

    PrintReceiptCubit(std::shared_ptr<PrintJobGuard> guard,
                      std::shared_ptr<PrinterServiceResolver> resolver,
                      std::shared_ptr<printing::PrinterSettingsRepository> settings, QObject* parent = nullptr);

    QCoro::Task<void> afterSale(std::function<QCoro::Task<bool>()> question, std::optional<QString> orderId);
    QCoro::Task<void> printReceipt(std::optional<QString> orderId, std::shared_ptr<const OrderEntity> order = nullptr);
    QCoro::Task<bool> printsPostponedSale();

    // One receipt under the guard, with the preferences read when the job starts; none when the
    // same receipt is already waiting or printing. Failures reach the caller. For a screen that
    // prints without a controller of its own (the main page's interrupted sales).
    static QCoro::Task<std::optional<bool>> printGuarded(std::shared_ptr<PrintJobGuard> guard,
                                                         std::shared_ptr<PrinterServiceResolver> resolver,
                                                         std::shared_ptr<printing::PrinterSettingsRepository> settings,
                                                         std::optional<QString> orderId, std::shared_ptr<const OrderEntity> order);

private:
    void reportFailure();

    std::shared_ptr<PrintJobGuard> guard_;
    std::shared_ptr<PrinterServiceResolver> resolver_;
    std::shared_ptr<printing::PrinterSettingsRepository> settings_;
};

}  // namespace tovix
