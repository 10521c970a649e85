#pragma once

// The receipt roll widths a system printer supports. The paper sizes come from the host's
// "getPaperSizes" answer: a list of maps with "name", "widthMm" and "heightMm". The program is
// its own host, so the answer is made in-process from QPrinterInfo.

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tovix {

struct PrinterPaperSize {
    QString name;
    double widthMm = 0;
    double heightMm = 0;

    bool operator==(const PrinterPaperSize&) const = default;
};

// The host's side: answers a method call with a value (a null variant for nothing). A host
// without the method throws HostMethodMissing; one that fails throws HostPlatformError.
struct HostMethodMissing : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct HostPlatformError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
using PrinterCapabilitiesHost = std::function<QVariant(const QString& method, const QVariantMap& arguments)>;

// "getPaperSizes" from QPrinterInfo: every page size the named printer supports, in millimetres.
QVariant qtPrinterCapabilitiesHost(const QString& method, const QVariantMap& arguments);

class PrinterCapabilitiesService {
public:
    explicit PrinterCapabilitiesService(PrinterCapabilitiesHost host = &qtPrinterCapabilitiesHost)
        : host_(std::move(host)) {}

    // The printer's paper sizes in the host's order; empty when the host has no answer, fails or
    // answers in another shape. Other failures reach the caller.
    QList<PrinterPaperSize> getPaperSizes(const QString& printerUrl) const;
    // The distinct roll widths, whole millimetres, in the order of first appearance.
    QList<int> getReceiptPaperWidthsMm(const QString& printerUrl) const;

    // One size's roll width: points read back as millimetres when the height says the host
    // reported points, near-standard widths folded to 58, 72 and 80; none outside 45..100.
    static std::optional<int> normaliseReceiptWidth(const PrinterPaperSize& size);

private:
    PrinterCapabilitiesHost host_;
};

// A roll width as the screens name it: "PRINT_SIZE_MM" of the current language ("80 мм").
QString receiptWidthName(int widthMm);

}  // namespace tovix
