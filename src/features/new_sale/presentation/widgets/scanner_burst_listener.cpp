#include "features/new_sale/presentation/widgets/scanner_burst_listener.h"

#include "core/utils/scanner/scanner_keys.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

namespace tovix::new_sale {

namespace {

bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Where a held key goes: a key pressed on the page itself goes where an earlier key of the same
// burst moved the focus ("/" and the first letter of a word typed quickly: the letter is the
// search's, as it would have been without holding the keys). A key pressed in a text field stays
// with that field (what it was typed into is what takes it).
QWidget* followedFocus(QWidget* target) {
    if (isEditableText(target)) return target;
    QWidget* now = target->window()->focusWidget();
    return now && now != target && now->isVisible() ? now : target;
}

}  // namespace

ScannerBurstListener::ScannerBurstListener(QWidget* page, std::function<void(const QString&)> onCode, QObject* parent)
    : QObject(parent), page_(page), onCode_(std::move(onCode)) {
    flushTimer_.setSingleShot(true);
    // A coarse timer may fire a few milliseconds late, which would read as a busy thread.
    flushTimer_.setTimerType(Qt::PreciseTimer);
    connect(&flushTimer_, &QTimer::timeout, this, &ScannerBurstListener::onWaitEnded);
}

ScannerBurstListener::~ScannerBurstListener() {
    if (enabled_ && qApp) qApp->removeEventFilter(this);
}

void ScannerBurstListener::setEnabled(bool enabled) {
    if (enabled == enabled_ || !qApp) return;
    enabled_ = enabled;
    if (enabled) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        flush();
    }
}

qint64 ScannerBurstListener::now() const { return clock_ ? clock_() : scanner::handlingClock(); }

void ScannerBurstListener::hold(QWidget* target, const QKeyEvent& key, const QString& character, scanner::KeyTime at) {
    if (held_.empty()) pressToClock_.reset();
    if (at.pressed) {
        const qint64 offset = at.handled - qint64(at.pressed);
        pressToClock_ = pressToClock_ ? std::min(*pressToClock_, offset) : offset;
    }
    held_.push_back(Held{target, key.key(), key.modifiers(), key.text(), character});
    last_ = at;
    lateSince_.reset();
    // The burst is over a gap after its last press. A key handled long after its press says that
    // the thread was busy: the keys pressed after it are in the queue, and get a moment to arrive.
    const qint64 pressedAt = last_.pressed && pressToClock_ ? qint64(last_.pressed) + *pressToClock_ : last_.handled;
    waitUntil(std::max(pressedAt + kGap.count(), last_.handled + kSettle.count()));
}

void ScannerBurstListener::waitUntil(qint64 at) {
    dueAt_ = at;
    flushTimer_.start(int(std::clamp<qint64>(at - now(), 0, kLongestWait.count())));
}

void ScannerBurstListener::onWaitEnded() {
    const qint64 at = now();
    // Fired late, the thread was busy as the gap ended: keys pressed before then may still wait
    // in the queue behind this timer, and go first. A thread that stays busy holds no key long.
    if (at - dueAt_ > kLate.count()) {
        if (!lateSince_) lateSince_ = at;
        if (at - *lateSince_ < kLongestWait.count()) {
            waitUntil(at + kSettle.count());
            return;
        }
    }
    flush();
}

bool ScannerBurstListener::watches(QWidget* target) const {
    if (!page_ || !page_->isVisible() || target->window() != page_->window()) return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    if (keyBelongsElsewhere(target, page_)) return false;
    // A key travels from the focused widget up its parents; only its first receiver counts.
    auto* focused = target->window()->focusWidget();
    if (focused ? target != focused : !target->isWindow()) return false;
    return !(excluded_ && excluded_(target));
}

bool ScannerBurstListener::continuesIntoDialog(const QWidget* target) const {
    if (!page_ || !page_->isVisible() || QApplication::activePopupWidget()) return false;
    // The dialog or sheet over the page, and the widget in it that has the keys.
    QWidget* modal = modalOver(page_);
    const QWidget* keys = keysOfModal(modal);
    return keys && (target == keys || keys->isAncestorOf(target));
}

bool ScannerBurstListener::takeBlockedKey(QWindow* window, QKeyEvent* key) {
    // Pressed while the page had the keys, handled once a dialog over it took them (an earlier
    // scan's answer opened it meanwhile): the window system sent it to the page's window, which
    // the dialog now blocks, so it would reach nothing. A scan's keys among them are the page's.
    const QWidget* modal = QApplication::activeModalWidget();
    if (!page_ || !page_->isVisible() || !modal || scanner::isModifierKey(key->key())) return false;
    QWidget* pageWindow = page_->window();
    if (modal->window() == pageWindow) return false;
    bool ours = pageWindow->windowHandle() == window;
    if (const QGraphicsProxyWidget* proxy = pageWindow->graphicsProxyWidget(); !ours && proxy && proxy->scene()) {
        for (const QGraphicsView* v : proxy->scene()->views()) ours = ours || v->window()->windowHandle() == window;
    }
    if (!ours) return false;
    const scanner::KeyTime at{key->timestamp(), now()};
    QWidget* target = pageWindow->focusWidget() ? pageWindow->focusWidget() : page_.data();
    if (const QString character = scanner::characterOf(*key); !character.isEmpty() && !key->isAutoRepeat()) {
        if (!held_.empty() && !scanner::pressedWithinGap(last_, at, kGap)) flush();
        hold(target, *key, character, at);
        return true;
    }
    if (isEnter(key) && !held_.empty() && scanner::pressedWithinGap(last_, at, kGap) && static_cast<int>(held_.size()) >= kMinLength) return endBurst();
    return false;
}

bool ScannerBurstListener::endBurst() {
    QString code;
    for (const auto& h : held_) code += h.character;
    held_.clear();
    flushTimer_.stop();
    if (onCode_) onCode_(code);
    return true;
}

bool ScannerBurstListener::drawsThePage(const QWidget* target) const {
    if (!page_) return false;
    const QWidget* window = target->window();
    if (window == page_->window()) return true;
    const QGraphicsProxyWidget* proxy = page_->window()->graphicsProxyWidget();
    if (!proxy || !proxy->scene()) return false;
    const auto views = proxy->scene()->views();
    return std::any_of(views.begin(), views.end(), [window](const QGraphicsView* v) { return v->window() == window; });
}

void ScannerBurstListener::flush() {
    flushTimer_.stop();
    lateSince_.reset();
    if (held_.empty()) return;
    auto keys = std::move(held_);
    held_.clear();
    replaying_ = true;
    for (const auto& h : keys) {
        if (!h.target) continue;
        QKeyEvent press(QEvent::KeyPress, h.key, h.modifiers, h.text);
        QApplication::sendEvent(followedFocus(h.target), &press);
    }
    replaying_ = false;
}

bool ScannerBurstListener::eventFilter(QObject* watched, QEvent* event) {
    // A click ends what was typed: the keys held so far reach their field before it acts.
    if (event->type() == QEvent::MouseButtonPress && !held_.empty() && !replaying_) flush();
    if (replaying_ || event->type() != QEvent::KeyPress) return false;
    if (auto* window = qobject_cast<QWindow*>(watched)) return takeBlockedKey(window, static_cast<QKeyEvent*>(event));
    if (!watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    const scanner::KeyTime at{key->timestamp(), now()};
    const bool withinGap = !held_.empty() && scanner::pressedWithinGap(last_, at, kGap);
    if (!watches(target)) {
        // A dialog that an earlier scan opened took the keys while a scan was being typed on the
        // page (the next goods scanned right after a marked product): the rest of that burst is
        // still the page's, as its first keys were.
        if (withinGap && continuesIntoDialog(target)) {
            if (scanner::isModifierKey(key->key())) return false;
            if (const QString character = scanner::characterOf(*key); !character.isEmpty() && !key->isAutoRepeat()) {
                hold(target, *key, character, at);
                return true;
            }
            if (isEnter(key) && static_cast<int>(held_.size()) >= kMinLength) return endBurst();
        }
        // A key for another window, or for a sheet or dialog laid over the page (one that just
        // took the keys): the held ones were pressed first and go on first. The window that
        // draws a scaled page passes the page's own keys on to it, and is no other window.
        if (!held_.empty() && (!drawsThePage(target) || keyBelongsElsewhere(target, page_))) flush();
        return false;
    }

    // The Shift before a capital (and the Ctrl of the group separator) is part of the character
    // that follows: it neither ends a burst nor is held, and alone it does nothing.
    if (scanner::isModifierKey(key->key())) return false;
    if (const QString character = scanner::characterOf(*key); !character.isEmpty() && !key->isAutoRepeat()) {
        if (!held_.empty() && !withinGap) flush();
        hold(target, *key, character, at);
        return true;
    }
    if (isEnter(key) && withinGap && static_cast<int>(held_.size()) >= kMinLength) return endBurst();
    // Anything else ends a burst: the held keys go first, then this one. Where they opened a
    // sheet or moved the keys, this key goes where a key pressed after them goes, not where it
    // was on its way to before.
    QWidget* window = target->window();
    const QPointer<QWidget> focusBefore = window->focusWidget();
    const QPointer<QWidget> modalBefore = modalOver(page_);
    const bool replayed = !held_.empty();
    flush();
    if (replayed && (modalOver(page_) != modalBefore || window->focusWidget() != focusBefore)) {
        QKeyEvent again(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                        key->isAutoRepeat(), key->count());
        again.setTimestamp(key->timestamp());
        QWidget* focused = window->focusWidget();
        QApplication::sendEvent(focused ? focused : target, &again);
        return true;
    }
    return false;
}

}  // namespace tovix::new_sale
