#pragma once

// Transient message cards at the top of the window: success, error, warning or information.
// A card is `width` wide, centred 32 below the top, slides in, and hides itself after 5 s or
// when its close icon is clicked (one kept on stays until it is closed or dismissed); another
// card does not remove it.

#include <QFrame>
#include <QString>


class QTimer;

namespace tovix {

enum class FlashBarType { success,
                          error,
                          warning,
                          info };
// "FlashBarType." and the value's name.
QString toString(FlashBarType type);

class AppFlashBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kAutoHideMs = 5000;
    static constexpr int kTopMargin = 32;

    // Shows the (already translated) message over the window of `context`.
    static AppFlashBar* show(QWidget* context, const QString& message, FlashBarType type, int width = 420);

    // No hiding after 5 s: for a line the next person at the till should still read.
    void keepOn();
    bool isKeptOn() const;

    QString message() const { return message_; }
    FlashBarType type() const { return type_; }
    // Slides out (200 ms) and goes.
    void dismiss();
    bool isDismissing() const { return dismissing_; }
    // A drag this far in any direction dismisses the card.
    static constexpr int kSwipeDistance = 40;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // Hides the message and hands a click at `global` to the widget below it.
    void passClickOn(const QPoint& global, Qt::MouseButton button);
    AppFlashBar(QWidget* window, QString message, FlashBarType type, int width);
    QString message_;
    FlashBarType type_;
    QTimer* autoHide_ = nullptr;
    QPoint pressAt_;
    QPoint restPos_;
    QPoint awayPos_;  // where it slides in from and out to
    bool pressed_ = false;
    bool dismissing_ = false;
};

}  // namespace tovix
