#include "core/shared_ui/dialogs/await_dialog.h"

#include "core/async/completer.h"
#include "core/shared_ui/focus_chain.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QEvent>
#include <QPainter>

namespace tovix {

namespace {

// A framed dialog is a window of its own; the application's window under it is dimmed as under
// every other modal of the program. The veil is a child of that window, so it needs no
// compositor, and it lets the dialog keep its own window, focus and modality.
class DialogVeil : public QWidget {
public:
    explicit DialogVeil(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("dialogVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
        window->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 0x8A)); }
};

// Overlays that cover the whole window themselves draw their own barrier; a frameless dialog of
// its own size (an alert, the park sheet) is dimmed under like a framed one.
QWidget* veilFor(QDialog* dialog) {
    QWidget* parent = dialog->parentWidget();
    if (!parent || !dialog->isWindow()) return nullptr;
    QWidget* window = parent->window();
    if (!window->isVisible()) return nullptr;
    const bool covers = dialog->width() >= window->width() && dialog->height() >= window->height();
    if (dialog->windowFlags().testFlag(Qt::FramelessWindowHint) && covers) return nullptr;
    return new DialogVeil(window);
}

}  // namespace

QCoro::Task<int> awaitDialog(QPointer<QDialog> dialog) {
    if (!dialog) co_return QDialog::Rejected;
    // Listen before opening: a dialog may finish, or be destroyed, while it opens, and a signal
    // awaited only afterwards would never come.
    auto result = std::make_shared<async::Completer<int>>();
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [result](int code) { result->complete(code); });
    QObject::connect(dialog.data(), &QObject::destroyed, [result] { result->complete(QDialog::Rejected); });
    // The veil goes with the dialog's end, or with the dialog.
    if (QWidget* veil = veilFor(dialog.data())) {
        QObject::connect(dialog.data(), &QDialog::finished, veil, &QObject::deleteLater);
        QObject::connect(dialog.data(), &QObject::destroyed, veil, &QObject::deleteLater);
    }
    attachModalKeys(dialog.data());
    // The keys go back to the window under it, as a desktop activates it again; a bare X
    // server leaves no window active.
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data()] {
        QWidget* under = d->parentWidget();
        if (!under || d->graphicsProxyWidget()) return;
        if (QWidget* active = QApplication::activeWindow(); active && active != d) return;
        takeKeysBack(under);
    });
    dialog->open();
    giveModalTheKeys(dialog.data());
    const int code = co_await result->wait();
    co_return code;
}

}  // namespace tovix
