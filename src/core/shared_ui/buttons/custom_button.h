#pragma once

// The kit's flat buttons: a filled label button with loading and disabled looks, and the
// round close/back button.

#include "core/shared_ui/styles/app_icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QStringList>

class QTimer;
class QVariantAnimation;

namespace tovix {

class CustomButton : public QAbstractButton {
    Q_OBJECT
public:
    CustomButton(QString label, QColor background, QColor textColor, QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    // While loading, the spinner stands before the label instead of replacing it (a button
    // whose label says what it is doing meanwhile).
    void setLabelWhileLoading(bool shown) {
        labelWhileLoading_ = shown;
        update();
    }
    // What a loading that lasts half a second says beside the spinner (what it waits for); empty:
    // the spinner alone.
    void setWaitText(const QString& text);
    // The words drawn beside the spinner now: empty while the wait is short or over.
    QString shownWaitText() const { return loading_ && waitLasted_ ? waitText_ : QString(); }
    // Those words as drawn beside the spinner: one line, or two where one does not hold them.
    QStringList waitLines() const;
    // The disabled look (0xF9F9F9 fill, 0xBDBDBD label); presses are ignored and Tab passes it by.
    void setDisabledLook(bool disabled);
    bool isDisabledLook() const { return disabled_; }
    void setSpinnerColor(QColor c) { spinnerColor_ = std::move(c); }
    void setFontSize(int px) {
        fontSize_ = px;
        update();
    }
    void setRadius(int r) {
        radius_ = r;
        update();
    }
    void setSpinnerScale(double scale) {
        spinnerScale_ = scale;
        update();
    }
    // A part after the label, 8 pixels on (such as a shortcut badge); the button owns it.
    void setTrailing(QWidget* trailing);
    QWidget* trailing() const { return trailing_; }
    QSize sizeHint() const override;
    // Clicks as a press would: not while loading or with the disabled look.
    void activate();
    // Reached by the keyboard and drawn with the focus ring.
    bool showsFocusRing() const { return keyboardFocus_ && hasFocus(); }
    static constexpr int kLongPressMs = 500;

Q_SIGNALS:
    // Held down for kLongPressMs; the release then does not click.
    void longPressed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

public:
    // The label's width as it is drawn.
    double labelWidth() const;

private:
    bool ignoresPresses() const { return loading_ || disabled_; }
    QFont labelFont() const;
    struct WaitLabel {
        QFont font;
        QStringList lines;
        double width = 0;
    };
    // The wait text fitted into `room` pixels beside the spinner: smaller down to 12 pixels,
    // then on two lines, and cut only where two lines do not hold it.
    WaitLabel waitLabel(const QString& said, double room) const;
    double waitRoom(double side, double gap) const { return std::max(0.0, width() - side - gap - 24); }
    void placeTrailing();
    QRectF labelRect() const;
    QWidget* trailing_ = nullptr;
    QTimer* hold_ = nullptr;
    QTimer* wait_ = nullptr;
    QString waitText_;
    bool waitLasted_ = false;
    bool longPressFired_ = false;
    QColor background_;
    QColor textColor_;
    QColor spinnerColor_ = Qt::white;
    bool loading_ = false;
    bool labelWhileLoading_ = false;
    bool disabled_ = false;
    Qt::FocusPolicy policyWhileLive_ = Qt::StrongFocus;
    bool keyboardFocus_ = false;  // reached by Tab: ringed, and Return presses it
    int fontSize_ = 16;
    int radius_ = 16;
    double spinnerScale_ = 0.6;
    QVariantAnimation* spin_ = nullptr;
};

class CircularButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CircularButton(AppIcon icon = AppIcons::arrowBack(), QWidget* parent = nullptr);
    void setPadding(int padding) {
        padding_ = padding;
        update();
    }
    void setFill(QColor fill) {
        fill_ = std::move(fill);
        update();
    }
    QColor fill() const { return fill_; }
    void setAppIcon(AppIcon icon) {
        icon_ = std::move(icon);
        update();
    }
    const AppIcon& appIcon() const { return icon_; }
    bool showsFocusRing() const { return keyboardFocus_ && hasFocus(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    AppIcon icon_;
    bool keyboardFocus_ = false;  // reached by Tab: ringed, and Return presses it
    int padding_ = 16;
    QColor fill_{0xF5, 0xF5, 0xF5};
};

}  // namespace tovix
