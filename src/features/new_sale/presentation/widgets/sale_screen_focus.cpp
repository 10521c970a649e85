#include "features/new_sale/presentation/widgets/sale_screen_focus.h"

#include <QApplication>
#include <QKeyEvent>

namespace tovix::new_sale {

namespace {

class FocusFollower : public QObject {
public:
    FocusFollower(QWidget* field, bool handBack) : QObject(field), handBack_(handBack) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        auto& focus = SaleScreenFocus::instance();
        if (event->type() == QEvent::FocusIn) {
            focus.setHotkeysEnabled(false);
        } else if (event->type() == QEvent::FocusOut) {
            focus.setHotkeysEnabled(true);
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A popup or a dialog taking the focus for a moment is not the field giving it up.
            if (handBack_ && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                QMetaObject::invokeMethod(&focus, [&focus] {
                    if (!QApplication::focusWidget() || QApplication::focusWidget() == focus.mainFocus()) focus.requestMainFocus();
                }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    bool handBack_;
};

}  // namespace

SaleScreenFocus& SaleScreenFocus::instance() {
    static auto* focus = new SaleScreenFocus();
    return *focus;
}

void SaleScreenFocus::requestMainFocus() {
    if (mainFocus_) {
        mainFocus_->setFocus(Qt::OtherFocusReason);
    } else if (auto* w = QApplication::focusWidget()) {
        w->clearFocus();
    }
    hotkeysEnabled_ = true;
}

void SaleScreenFocus::installKeyFeed(QWidget* window) {
    removeKeyFeed();
    window_ = window;
    if (qApp) qApp->installEventFilter(this);
}

void SaleScreenFocus::removeKeyFeed() {
    if (qApp) qApp->removeEventFilter(this);
    window_ = nullptr;
}

void SaleScreenFocus::post(int key, const QString& text) { Q_EMIT keyPressed(key, text); }

bool SaleScreenFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !window_) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != window_->window()) return false;
    // A key travels from the focused widget up its parents; only its first receiver counts.
    auto* focused = QApplication::focusWidget();
    if (focused ? target != focused : target != target->window()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    Q_EMIT keyPressed(key->key(), key->text());
    return false;
}

void followFocusForHotkeys(QWidget* field, bool handBack) { new FocusFollower(field, handBack); }

}  // namespace tovix::new_sale

namespace tovix::new_sale {

void detachChildren(QObject* owner) {
    for (auto* child : owner->findChildren<QObject*>()) QObject::disconnect(child, nullptr, owner, nullptr);
}

}  // namespace tovix::new_sale
