#pragma once

// After a paid sale, when the print mode asks: the receipt rendered beside the question whether
// to print it. True prints, false skips; a dialog closed otherwise answers none (treat as false).

#include "features/new_sale/presentation/blocs/sale_receipt_preview/sale_receipt_preview_cubit.h"

#include <QCoroTask>
#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;

namespace tovix {
class CustomButton;
}

namespace tovix::new_sale {

class SaleReceiptPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // `paperWidth` reads the receipt paper width; empty means 80 mm.
    SaleReceiptPreviewDialog(sale::SaleReceiptPreviewCubit::Render render, sale::SaleReceiptPreviewCubit::PaperWidth paperWidth,
                             QWidget* parent = nullptr);
    ~SaleReceiptPreviewDialog() override;
    static QCoro::Task<std::optional<bool>> open(QWidget* parent, sale::SaleReceiptPreviewCubit::Render render,
                                                 sale::SaleReceiptPreviewCubit::PaperWidth paperWidth = {});

    std::optional<bool> answer() const { return answer_; }
    sale::SaleReceiptPreviewCubit& cubit() const { return *cubit_; }
    CustomButton* printButton() const { return print_; }
    CustomButton* skipButton() const { return skip_; }
    CustomButton* retryButton() const { return retry_; }
    // Which view the preview pane shows: "loading", "failed" or "pages".
    QString previewKind() const;
    int renderedPages() const { return renderedPages_; }

private:
    void render(const sale::SaleReceiptPreviewState& state);
    QCoro::Task<void> showPages(QByteArray pdf);
    std::unique_ptr<sale::SaleReceiptPreviewCubit> cubit_;
    std::optional<bool> answer_;
    QStackedWidget* preview_ = nullptr;
    QLabel* pages_ = nullptr;
    CustomButton* print_ = nullptr;
    CustomButton* skip_ = nullptr;
    CustomButton* retry_ = nullptr;
    int renderedPages_ = 0;
    std::optional<QByteArray> shownPdf_;
};

// The pages of a PDF as one image, each page scaled to `width` pixels, one under another; an
// empty image when the bytes are no readable PDF.
QImage renderPdfPages(const QByteArray& pdf, int width, int* pageCount = nullptr);

}  // namespace tovix::new_sale
