#include "features/catalog/presentation/widgets/product_image_preview.h"
#include "core/shared_ui/motion.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace tovix::catalog {

namespace {

constexpr int kPreviewEdge = 64;
constexpr int kPreviewNavButton = 96;
constexpr int kPreviewThumbHeight = 48;
constexpr int kPreviewThumbCurrent = 48;
constexpr int kPreviewThumbOther = 24;
constexpr int kPreviewSideArea = 200;

// A picture cut to its box (cover) with rounded corners: loading, shown, or the red error mark.
class PreviewPicture : public QAbstractButton {
public:
    PreviewPicture(const QString& path, int radius, bool dimmed, QWidget* parent) : QAbstractButton(parent), radius_(radius), dimmed_(dimmed) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        spinner_ = new AppLoadingIndicator(24, Qt::white, this);
        spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
        ImageCache::instance().load(path, this, [this](const QImage& image) {
            image_ = image;
            failed_ = image.isNull();
            spinner_->hide();
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.setClipPath(clip);
        if (dimmed_) p.fillRect(rect(), QColor(0, 0, 0, 77));
        if (!image_.isNull()) {
            const QSizeF scaled = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
            p.drawImage(target, image_);
            return;
        }
        const double side = std::min({50.0, double(width()), double(height())});
        const QRectF mark((width() - side) / 2, (height() - side) / 2, side, side);
        if (failed_) {
            const AppIcon icon = AppIcons::warningCircular(QColor(0xEB, 0x57, 0x57), side);
            p.drawPixmap(mark.toRect(), icon.pixmap(mark.size(), devicePixelRatioF()));
        }
    }
    void resizeEvent(QResizeEvent* e) override {
        QAbstractButton::resizeEvent(e);
        // Half a thumbnail, at most the viewer's 24.
        const int edge = std::clamp(std::min(width(), height()) / 2, 8, 24);
        spinner_->setFixedSize(edge, edge);
        spinner_->move((width() - edge) / 2, (height() - edge) / 2);
    }

private:
    QImage image_;
    int radius_;
    bool dimmed_;
    bool failed_ = false;
    // Turns while the picture loads.
    QWidget* spinner_ = nullptr;
};

QAbstractButton* previewButton(const AppIcon& icon, int side, QWidget* parent) {
    auto* button = new CircularButton(icon, parent);
    button->setFixedSize(side, side);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

ProductImagePreview::ProductImagePreview(QStringList images, QWidget* parent) : QDialog(parent), images_(std::move(images)) {
    setObjectName(QStringLiteral("productImagePreview"));
    // Escape reaches the preview itself, which ends it as its caller hears (finished).
    setFocusPolicy(Qt::StrongFocus);
    resize(1390, 860);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPreviewEdge, kPreviewEdge, kPreviewEdge, kPreviewEdge);
    pager_ = new QLabel(this);
    pager_->setObjectName(QStringLiteral("productImagePager"));
    pager_->setFixedHeight(48);
    pager_->setAlignment(Qt::AlignCenter);
    QPalette white = pager_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    pager_->setPalette(white);
    layout->addWidget(pager_);
    layout->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(kPreviewNavButton);
    middle->addStretch(1);
    back_ = previewButton(AppIcons::arrowBack(), kPreviewNavButton, this);
    back_->setObjectName(QStringLiteral("productImageBack"));
    connect(back_, &QAbstractButton::clicked, this, &ProductImagePreview::goBack);
    middle->addWidget(back_, 0, Qt::AlignVCenter);
    viewer_ = new QScrollArea(this);
    viewer_->setObjectName(QStringLiteral("productImageViewer"));
    viewer_->setFixedSize(kImageSide, kImageSide);
    viewer_->setFrameShape(QFrame::NoFrame);
    viewer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewer_->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* strip = new QWidget(viewer_);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < images_.size(); ++i) {
        auto* picture = new PreviewPicture(images_.at(i), 16, false, strip);
        picture->setFixedSize(kImageSide, kImageSide);
        connect(picture, &QAbstractButton::clicked, this, [this, i] {
            current_ = i;
            render();
        });
        row->addWidget(picture);
    }
    strip->setFixedSize(kImageSide * std::max<int>(1, int(images_.size())), kImageSide);
    viewer_->setWidget(strip);
    middle->addWidget(viewer_, 0, Qt::AlignVCenter);
    forward_ = previewButton(AppIcons::arrowRight(), kPreviewNavButton, this);
    forward_->setObjectName(QStringLiteral("productImageForward"));
    connect(forward_, &QAbstractButton::clicked, this, &ProductImagePreview::goForward);
    middle->addWidget(forward_, 0, Qt::AlignVCenter);
    middle->addStretch(1);
    layout->addLayout(middle);
    layout->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    auto* left = new QWidget(this);
    left->setFixedWidth(kPreviewSideArea);
    bottom->addWidget(left);
    bottom->addStretch(1);
    for (int i = 0; i < images_.size(); ++i) {
        auto* thumbnail = new PreviewPicture(images_.at(i), 8, true, this);
        thumbnail->setObjectName(QStringLiteral("productImageThumbnail"));
        thumbnail->setFixedSize(i == 0 ? kPreviewThumbCurrent : kPreviewThumbOther, kPreviewThumbHeight);
        bottom->addSpacing(4);
        bottom->addWidget(thumbnail);
        bottom->addSpacing(4);
        connect(thumbnail, &QAbstractButton::clicked, this, [this, i] { showImage(i); });
        thumbnails_ << thumbnail;
    }
    bottom->addStretch(1);
    auto* right = new QWidget(this);
    right->setFixedWidth(kPreviewSideArea);
    auto* actions = new QHBoxLayout(right);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(16);
    actions->addStretch(1);
    // Shown as the design has them; what they would save is not decided yet.
    auto* download = previewButton(AppIcons::icArrowDown(), 48, right);
    download->setToolTip(tovix::tr(QStringLiteral("CATALOG_DOWNLOAD")));
    actions->addWidget(download);
    auto* downloadAll = previewButton(AppIcons::zip(), 48, right);
    downloadAll->setToolTip(tovix::tr(QStringLiteral("CATALOG_DOWNLOAD_ALL")));
    actions->addWidget(downloadAll);
    bottom->addWidget(right);
    layout->addLayout(bottom);

    scroll_ = new QVariantAnimation(this);
    scroll_->setDuration(motionMs(kScrollMs));
    scroll_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(scroll_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { viewer_->horizontalScrollBar()->setValue(v.toInt()); });
    render();
}

ProductImagePreview* ProductImagePreview::showOver(QWidget* context, QStringList images) {
    auto* preview = new ProductImagePreview(std::move(images));
    // The preview dims the window itself, over all of it.
    openDialog(topLayerOver(context), preview, DialogOptions{.backgroundColor = QColor(Qt::transparent), .barrierColor = QColor(Qt::transparent)});
    return preview;
}

QString ProductImagePreview::pagerText() const {
    return tovix::Translator::instance().tr(QStringLiteral("PRICE_TAG_PAGER"), {},
                                            {{QStringLiteral("current"), QString::number(current_ + 1)},
                                             {QStringLiteral("total"), QString::number(images_.size())}});
}

void ProductImagePreview::goBack() {
    if (current_ > 0) showImage(current_ - 1);
}

void ProductImagePreview::goForward() {
    if (current_ < images_.size() - 1) showImage(current_ + 1);
}

void ProductImagePreview::showImage(int index) {
    if (index < 0 || index >= images_.size()) return;
    current_ = index;
    scroll_->stop();
    scroll_->setStartValue(viewer_->horizontalScrollBar()->value());
    scroll_->setEndValue(index * kImageSide);
    scroll_->start();
    render();
}

void ProductImagePreview::render() {
    pager_->setText(pagerText());
    for (int i = 0; i < thumbnails_.size(); ++i) {
        QAbstractButton* thumbnail = thumbnails_.at(i);
        const int target = i == current_ ? kPreviewThumbCurrent : kPreviewThumbOther;
        // One animation a thumbnail: one still running towards a former target would otherwise
        // end after this one, or its start width would pass for the target.
        if (auto* running = thumbnail->findChild<QVariantAnimation*>(QStringLiteral("thumbnailWidth"), Qt::FindDirectChildrenOnly)) {
            running->stop();
            delete running;
        }
        if (thumbnail->width() == target) continue;
        auto* grow = new QVariantAnimation(thumbnail);
        grow->setObjectName(QStringLiteral("thumbnailWidth"));
        grow->setDuration(motionMs(kScrollMs));
        grow->setStartValue(thumbnail->width());
        grow->setEndValue(target);
        connect(grow, &QVariantAnimation::valueChanged, thumbnail, [thumbnail](const QVariant& v) { thumbnail->setFixedWidth(v.toInt()); });
        grow->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void ProductImagePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!parentWidget()) p.fillRect(rect(), Qt::white);
    p.fillRect(rect(), QColor(0, 0, 0, 77));
}

void ProductImagePreview::mousePressEvent(QMouseEvent* event) {
    // A tap beside the pictures and buttons closes the preview.
    QDialog::mousePressEvent(event);
    reject();
}

void ProductImagePreview::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left: return goBack();
    case Qt::Key_Right: return goForward();
    default: QDialog::keyPressEvent(event);
    }
}

}  // namespace tovix::catalog
