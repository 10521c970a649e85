#pragma once

// The kit's flat buttons: a filled label button with loading and disabled looks, and the
// round close/back button.

#include "core/shared_ui/styles/app_icons.h"

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace tovix {

class CustomButton : public QAbstractButton {
    Q_OBJECT
public:
    CustomButton(QString label, QColor background, QColor textColor, QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    // The disabled look (0xF9F9F9 fill, 0xBDBDBD label); presses are ignored.
    void setDisabledLook(bool disabled);
    bool isDisabledLook() const { return disabled_; }
    void setSpinnerColor(QColor c) { spinnerColor_ = std::move(c); }
    void setFontSize(int px) { fontSize_ = px; update(); }
    void setRadius(int r) { radius_ = r; update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool ignoresPresses() const { return loading_ || disabled_; }
    QColor background_;
    QColor textColor_;
    QColor spinnerColor_ = Qt::white;
    bool loading_ = false;
    bool disabled_ = false;
    int fontSize_ = 16;
    int radius_ = 16;
    double spinnerScale_ = 0.6;
    QVariantAnimation* spin_ = nullptr;
};

class CircularButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CircularButton(AppIcon icon = AppIcons::arrowBack(), QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AppIcon icon_;
};

}  // namespace tovix
