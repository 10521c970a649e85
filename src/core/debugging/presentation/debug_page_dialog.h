#pragma once

// A developer page (the log viewer, the traffic page) shown over the whole window; Escape or
// its close button closes it.

#include <QCoroTask>
#include <QDialog>

namespace tovix {

class DebugPageDialog : public QDialog {
    Q_OBJECT
public:
    // Takes the page.
    DebugPageDialog(QWidget* page, QWidget* parent = nullptr);
    QWidget* page() const { return page_; }
    // Over the overlay it is shown in, as large as the window.
    QSize sizeHint() const override { return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }

private:
    QWidget* page_;
};

// Shows the page over `context`'s window and completes when it closes.
QCoro::Task<void> showDebugPage(QWidget* context, QWidget* page);

}  // namespace tovix
