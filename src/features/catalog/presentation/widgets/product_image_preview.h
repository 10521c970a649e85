#pragma once

// A product's pictures over the whole window: the pager, the picture between a back and a
// forward button, and a strip of thumbnails. Only http(s) addresses and our own image cache
// are read.

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QStringList>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace tovix::catalog {

class ProductImagePreview : public QDialog {
    Q_OBJECT
public:
    static constexpr int kImageSide = 360;
    static constexpr int kScrollMs = 300;

    explicit ProductImagePreview(QStringList images, QWidget* parent = nullptr);

    // Opens the preview over the window of `context` through the dialog helper, without
    // waiting; the overlay deletes it when it closes.
    static ProductImagePreview* showOver(QWidget* context, QStringList images);
    // Over the overlay it is shown in, as large as the window.
    QSize sizeHint() const override { return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }

    int currentIndex() const { return current_; }
    int imageCount() const { return int(images_.size()); }
    QString pagerText() const;
    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* forwardButton() const { return forward_; }
    QList<QAbstractButton*> thumbnails() const { return thumbnails_; }
    QScrollArea* viewer() const { return viewer_; }

    void goBack();
    void goForward();
    // Scrolls the viewer to the picture and makes it the current one.
    void showImage(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();

    QStringList images_;
    int current_ = 0;
    QLabel* pager_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QAbstractButton* forward_ = nullptr;
    QScrollArea* viewer_ = nullptr;
    QVariantAnimation* scroll_ = nullptr;
    QList<QAbstractButton*> thumbnails_;
};

}  // namespace tovix::catalog
