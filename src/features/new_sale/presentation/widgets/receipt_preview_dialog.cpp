/*
 * Lays a receipt PDF out as one tall image and shows it beside the question whether to print. The
 * cubit's states drive render(), which picks a view of the preview stack and starts showPages()
 * for a new PDF; that coroutine has renderPdfPages() do the work in a pool and puts the result
 * into the label. shownPdf_ ties the two together: it names the PDF being laid out or shown, so a
 * late result for another one is dropped. The buttons record answer_ before closing, and open()
 * hands that value to its awaiting caller.
 */
#include "features/new_sale/presentation/widgets/receipt_preview_dialog.h"

#include "core/async/async.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/new_sale/presentation/widgets/sale_dialog_parts.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tovix::new_sale {

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;
// Integer arithmetic: 800 * 2 / 3 gives 533, and taking off 96 leaves pages 437 logical pixels
// wide, 48 to each side when centred.
constexpr int kPreviewWidth = kWidth * 2 / 3;
constexpr int kPageWidth = kPreviewWidth - 96;

// The layout reparents the child to the returned box, so whatever parent the child was created
// with, it is deleted together with the box.
QWidget* centred(QWidget* child, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->addStretch();
    l->addWidget(child, 0, Qt::AlignHCenter);
    l->addStretch();
    return box;
}

}  // namespace

// Pages without a width and pages that fail to render are skipped, and pageCount counts only those
// drawn. It is set to 0 first, so each early return reports no pages.
QImage renderPdfPages(const QByteArray& pdf, int width, int* pageCount) {
    if (pageCount) *pageCount = 0;
    QByteArray data = pdf;
    // The buffer and its bytes are declared before the document and thus outlive it; the document
    // reads from this device.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1 || width <= 0) return {};
    QList<QImage> pages;
    int total = 0;
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF points = document.pagePointSize(i);
        if (points.width() <= 0) continue;
        // The height keeps the page's proportions and is rounded up: a page of 200 x 500 points at
        // width 437 gives 1092.5, so 1093 pixels.
        const QSize pixels(width, int(std::ceil(points.height() * width / points.width())));
        QImage page = document.render(i, pixels);
        if (page.isNull()) continue;
        total += page.height();
        pages.append(std::move(page));
    }
    if (pages.isEmpty()) return {};
    constexpr int kGap = 16;
    // Gaps lie only between pages: two pages of 1093 pixels make 2186 + 16 = 2202. The gaps stay
    // transparent, letting the pane's grey show through.
    QImage out(width, total + kGap * int(pages.size() - 1), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    int top = 0;
    for (const auto& page : pages) {
        // White goes under the page first, so transparent parts of the rendering look like paper.
        p.fillRect(QRect(0, top, width, page.height()), Qt::white);
        p.drawImage(0, top, page);
        top += page.height() + kGap;
    }
    p.end();
    if (pageCount) *pageCount = int(pages.size());
    return out;
}

SaleReceiptPreviewDialog::SaleReceiptPreviewDialog(sale::SaleReceiptPreviewCubit::Render renderReceipt,
                                                   sale::SaleReceiptPreviewCubit::PaperWidth paperWidth, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("receiptPreview"));
    setFixedWidth(kWidth);
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The order of the addWidget() calls fixes the indexes that render(), showPages() and
    // previewKind() use; a view inserted in between would shift them all.
    preview_ = new QStackedWidget(this);
    preview_->setObjectName(QStringLiteral("receiptPreviewPane"));
    preview_->setAttribute(Qt::WA_StyledBackground, true);
    preview_->setStyleSheet(QStringLiteral("#receiptPreviewPane { background: #F5F5F5; border-top-left-radius: 24px; border-bottom-left-radius: 24px; }"));
    preview_->setFixedWidth(kPreviewWidth);
    preview_->addWidget(centred(new AppLoadingIndicator(32, parts::kAccent, preview_), preview_));  // 0: loading
    auto* failed = new QWidget(preview_);
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch();
    failedColumn->addWidget(parts::text(tovix::tr(QStringLiteral("RECEIPT_PREVIEW_LOAD_FAILED")), 16, false, parts::kDark, failed));
    retry_ = parts::button(tovix::tr(QStringLiteral("RECEIPT_PRINT_RETRY")), Qt::white, parts::kAccent, 200, failed);
    retry_->setObjectName(QStringLiteral("receiptRetry"));
    failedColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    failedColumn->addStretch();
    preview_->addWidget(failed);  // 1: failed
    auto* scroll = new QScrollArea(preview_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    pages_ = new QLabel(scroll);
    pages_->setObjectName(QStringLiteral("receiptPages"));
    pages_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pages_->setContentsMargins(0, 24, 0, 24);
    scroll->setWidget(pages_);
    scroll->setWidgetResizable(true);
    preview_->addWidget(scroll);                                                                    // 2: pages
    preview_->addWidget(centred(new AppLoadingIndicator(32, parts::kAccent, preview_), preview_));  // 3: laying out pages
    row->addWidget(preview_);

    auto* question = new QWidget(this);
    auto* column = new QVBoxLayout(question);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(12);
    column->addWidget(parts::text(tovix::tr(QStringLiteral("RECEIPT_PRINT_QUESTION")), 22, true, parts::kDark, question));
    column->addStretch();
    skip_ = parts::button(tovix::tr(QStringLiteral("RECEIPT_PRINT_SKIP")), parts::kLightGrey, parts::kAccent, 0, question);
    skip_->setObjectName(QStringLiteral("receiptSkip"));
    print_ = parts::button(tovix::tr(QStringLiteral("PRINT_BUTTON")), parts::kAccent, Qt::white, 0, question);
    print_->setObjectName(QStringLiteral("receiptPrint"));
    column->addWidget(skip_);
    column->addWidget(print_);
    row->addWidget(question, 1);

    // Both buttons close through accept(), so the dialog's result code cannot tell them apart;
    // only answer_ does. It stays empty when the dialog closes any other way.
    connect(skip_, &QAbstractButton::clicked, this, [this] {
        answer_ = false;
        accept();
    });
    connect(print_, &QAbstractButton::clicked, this, [this] {
        // The click checks the cubit's state itself: while the receipt loads or after its load
        // failed, the dialog stays open and no answer is recorded.
        const auto& s = cubit_->state();
        if (s.isLoading || s.failed || !s.pdf) return;
        answer_ = true;
        accept();
    });

    cubit_ = std::make_unique<sale::SaleReceiptPreviewCubit>(std::move(renderReceipt), std::move(paperWidth));
    connect(retry_, &QAbstractButton::clicked, this, [this] { cubit_->load(); });
    connect(cubit_.get(), &bloc::ControllerBase::stateChanged, this, [this] { render(cubit_->state()); });
    // The connection above reports only later changes, so the state the cubit already holds is
    // drawn here.
    render(cubit_->state());
}

SaleReceiptPreviewDialog::~SaleReceiptPreviewDialog() {
    // This runs before the members and child widgets are destroyed, so the cubit is closed while
    // they still exist.
    if (cubit_) cubit_->close();
}

QString SaleReceiptPreviewDialog::previewKind() const {
    switch (preview_->currentIndex()) {
    case 1:
        return QStringLiteral("failed");
    case 2:
        return QStringLiteral("pages");
    // Index 3, laying out pages, reads as "loading" just like index 0.
    default:
        return QStringLiteral("loading");
    }
}

void SaleReceiptPreviewDialog::render(const sale::SaleReceiptPreviewState& state) {
    const bool printable = !state.isLoading && !state.failed && state.pdf.has_value();
    print_->setDisabledLook(!printable);
    if (state.isLoading) {
        preview_->setCurrentIndex(0);
        // Forgetting the PDF makes a layout still under way discard its result, and lets a reload
        // that yields identical bytes be laid out again.
        shownPdf_.reset();
        return;
    }
    if (state.failed || !state.pdf) {
        preview_->setCurrentIndex(1);
        shownPdf_.reset();
        return;
    }
    // A repeated state with the same bytes must not bring back the spinner and start a second
    // layout.
    if (shownPdf_ == state.pdf) return;
    shownPdf_ = state.pdf;
    preview_->setCurrentIndex(3);
    showPages(*state.pdf);
}

// The PDF is taken by value, so the coroutine keeps its own copy across the wait.
QCoro::Task<void> SaleReceiptPreviewDialog::showPages(QByteArray pdf) {
    QPointer<SaleReceiptPreviewDialog> self(this);
    const qreal ratio = devicePixelRatioF();
    // Rendered in device pixels for sharpness: at a ratio of 1.5, 437 becomes 655. Setting the
    // same ratio on the image below brings it back to about 437 logical pixels.
    const int width = int(kPageWidth * ratio);
    struct Laid {
        QImage image;
        int pages = 0;
    };
    auto laying = async::runInPool([pdf, width] {
        Laid out;
        out.image = renderPdfPages(pdf, width, &out.pages);
        return out;
    });
    Laid laid = co_await std::move(laying);
    // During the wait the dialog may have been deleted, or render() may have moved on to another
    // PDF or view. The pointer is tested first, since shownPdf_ is a member of the dialog.
    if (!self || shownPdf_ != pdf) co_return;
    renderedPages_ = laid.pages;
    if (laid.image.isNull()) {
        preview_->setCurrentIndex(1);
        print_->setDisabledLook(true);
        co_return;
    }
    laid.image.setDevicePixelRatio(ratio);
    pages_->setPixmap(QPixmap::fromImage(laid.image));
    preview_->setCurrentIndex(2);
}

namespace {
// The result code is ignored, and a dialog that is gone counts as unanswered.
std::optional<bool> readAnswer(SaleReceiptPreviewDialog* d, int) {
    if (!d) return std::nullopt;
    return d->answer();
}
}  // namespace

QCoro::Task<std::optional<bool>> SaleReceiptPreviewDialog::open(QWidget* parent, sale::SaleReceiptPreviewCubit::Render render,
                                                                sale::SaleReceiptPreviewCubit::PaperWidth paperWidth) {
    auto* dialog = new SaleReceiptPreviewDialog(std::move(render), std::move(paperWidth));
    auto waiting = parts::awaitAnswer<SaleReceiptPreviewDialog, std::optional<bool>>(parent, dialog, &readAnswer);
    auto out = co_await std::move(waiting);
    co_return out;
}

}  // namespace tovix::new_sale
