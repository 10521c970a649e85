#pragma once

#include <QObject>

namespace tovix {

// The small signal bus of a signed-in session; it lives in the session scope and is closed when
// the scope is dropped.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    explicit SessionEvents(QObject* parent = nullptr) : QObject(parent) {}

    // The cashbox shift (history) that the till works in has changed.
    void notifyCashboxHistoryChanged() {
        if (!closed_) Q_EMIT cashboxHistoryChanges();
    }
    void dispose() { closed_ = true; }
    bool isClosed() const { return closed_; }

Q_SIGNALS:
    void cashboxHistoryChanges();

private:
    bool closed_ = false;
};

}  // namespace tovix
