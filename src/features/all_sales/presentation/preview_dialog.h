#pragma once

// The period report: its controller builds the sales report PDF for the chosen roll width,
// lists the system printers with their driver widths, keeps the chosen printer and width in
// the settings and prints one job at a time; the dialog shows the preview beside the choices.

#include "core/bloc/controller.h"
#include "core/utils/printer/system_printer.h"
#include "shared/domain/models/orders_stats_entity.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;

namespace tovix {
class AppFiles;
class CustomButton;
class LocalStorage;
class SearchOption;
}  // namespace tovix

namespace tovix::all_sales {

struct ReceiptPreviewState {
    std::optional<QByteArray> pdf;
    QList<SystemPrinter> printers;
    std::optional<SystemPrinter> selectedPrinter;
    QList<int> sizes{80, 72, 58};
    int selectedSize = 80;
    bool isPrinting = false;
    bool printed = false;
    QString failureKey;
    bool operator==(const ReceiptPreviewState&) const = default;
};

class ReceiptPreviewCubit : public bloc::Cubit<ReceiptPreviewState> {
public:
    static inline const QString kJobName = QStringLiteral("Sales report");

    struct Deps {
        QDateTime start;
        QDateTime end;
        std::shared_ptr<AppFiles> files;
        std::shared_ptr<LocalStorage> storage;
        OrdersStatsEntity stats;
        std::shared_ptr<SystemPrinting> printing;  // the system's printers when not set
        // The driver's roll widths of a printer (by URL); the system's answer when not set.
        std::function<QList<int>(const QString&)> driverWidths;
        // The report built for a width; AppFiles when not set (tests hold builds back with it).
        std::function<QCoro::Task<std::optional<GeneratedPdfFile>>(int)> build;
    };

    explicit ReceiptPreviewCubit(Deps deps, QObject* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> selectPrinter(QString url);
    QCoro::Task<void> selectSize(int widthMm);
    QCoro::Task<void> printReceipt();

private:
    QCoro::Task<void> discoverPrinters();
    QList<int> receiptSizeLabelsFor(const SystemPrinter& printer) const;
    bool adoptDriverSize(const QList<int>& widths, ReceiptPreviewState state);
    QCoro::Task<void> buildPreview();
    QCoro::Task<std::optional<GeneratedPdfFile>> buildFile(int widthMm);
    void put(ReceiptPreviewState s) { emitState(std::move(s)); }

    Deps deps_;
};

class PreviewDialog : public QWidget {
    Q_OBJECT
public:
    explicit PreviewDialog(ReceiptPreviewCubit::Deps deps, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    // Opens the dialog over the window of `context`; it closes on a tap outside.
    static PreviewDialog* open(QWidget* context, ReceiptPreviewCubit::Deps deps);

    ReceiptPreviewCubit* cubit() const { return cubit_.get(); }
    SearchOption* printerField() const { return printer_; }
    SearchOption* sizeField() const { return size_; }
    CustomButton* printButton() const { return print_; }
    CustomButton* cancelButton() const { return cancel_; }
    QLabel* preview() const { return preview_; }
    // Stands in the preview's place until the report's bytes arrive.
    QWidget* spinner() const { return spinner_; }
    // How many times the preview was drawn from new bytes; for tests.
    int previewRenders() const { return renders_; }

Q_SIGNALS:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const ReceiptPreviewState& s);

    std::unique_ptr<ReceiptPreviewCubit> cubit_;
    Subscription listening_;
    std::optional<ReceiptPreviewState> last_;
    QLabel* preview_ = nullptr;
    QWidget* spinner_ = nullptr;
    QStackedWidget* previewArea_ = nullptr;
    SearchOption* printer_ = nullptr;
    SearchOption* size_ = nullptr;
    CustomButton* print_ = nullptr;
    CustomButton* cancel_ = nullptr;
    int renders_ = 0;
};

}  // namespace tovix::all_sales
