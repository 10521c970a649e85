#pragma once

// The barcode scanner is a keyboard: it types a code as a fast burst of characters and ends it
// with Enter. While it is enabled this listener watches every key pressed in its page's window,
// wherever the focus is, and tells a scan from a person at the keyboard by timing alone.
//
// Printable keys (and the group separator of a marking code) are held back for one gap (50 ms);
// a modifier pressed alone (the Shift a scanner sends before each capital) neither counts nor
// ends a burst. A key pressed within the gap joins the burst; once the gap after the last press
// has passed, the held keys go on to where they were pressed, in order, as if nothing had
// happened. Enter within the gap after at least `minLength` held characters makes them a code:
// the keys are dropped and the code is handed on, so letters of a code never reach a text field
// or act as hotkeys. Keys inside excluded widgets (fields that read codes themselves), modal
// dialogs and popups pass untouched; only a burst begun on the page that a dialog interrupts
// (an earlier scan's answer opened it) is still the page's to its end.
//
// The gap is measured between the presses the window system stamped on the keys, not between the
// moments they are handled: while the window thread is busy the keys pressed meanwhile wait in
// its queue, and come all at once afterwards. Nor does a burst end while the thread was too busy
// to see its next keys: the held ones wait until the queue had its turn.

#include "core/utils/scanner/scanner_keys.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QKeyEvent;
class QWindow;

namespace tovix::new_sale {

class ScannerBurstListener : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kGap = scanner::kBurstGap;
    static constexpr int kMinLength = 3;
    // How long held keys wait, past the gap, for keys a busy moment may still hold in the queue.
    static constexpr std::chrono::milliseconds kSettle{10};
    // A timer firing later than this was held up by a busy thread.
    static constexpr std::chrono::milliseconds kLate{5};
    // The longest held keys wait for a thread that stays busy.
    static constexpr std::chrono::milliseconds kLongestWait{500};

    ScannerBurstListener(QWidget* page, std::function<void(const QString& code)> onCode, QObject* parent = nullptr);
    ~ScannerBurstListener() override;

    // Installs or removes the application-wide filter; disabling hands held keys on first.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Widgets (and their children) whose keys pass untouched.
    void setExcluded(std::function<bool(const QWidget*)> excluded) { excluded_ = std::move(excluded); }
    // Milliseconds of a monotonic clock; tests drive it by hand.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    // Hands the held keys on now.
    void flush();
    int heldCount() const { return static_cast<int>(held_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QWidget> target;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString character;  // what it adds to a code
    };
    bool watches(QWidget* target) const;
    bool drawsThePage(const QWidget* target) const;
    // The key goes to a modal dialog over the page, opened since the burst began on the page.
    bool continuesIntoDialog(const QWidget* target) const;
    // The held keys are a code: handed on, none of them replayed.
    bool endBurst();
    // A key the window system sent to the page's window that a dialog over it now blocks.
    bool takeBlockedKey(QWindow* window, QKeyEvent* key);
    qint64 now() const;
    void hold(QWidget* target, const QKeyEvent& key, const QString& character, scanner::KeyTime at);
    void waitUntil(qint64 at);
    void onWaitEnded();

    QPointer<QWidget> page_;
    std::function<void(const QString&)> onCode_;
    std::function<bool(const QWidget*)> excluded_;
    std::function<qint64()> clock_;
    QTimer flushTimer_;
    std::vector<Held> held_;
    scanner::KeyTime last_;
    // The burst's handling time less its press time, at its least: the press times on the clock
    // of `now`.
    std::optional<qint64> pressToClock_;
    qint64 dueAt_ = 0;
    // Since when the timer has found the thread busy, at each of its turns.
    std::optional<qint64> lateSince_;
    bool enabled_ = false;
    bool replaying_ = false;
};

}  // namespace tovix::new_sale
