#pragma once

// The body the diagnostic dialogs share, shown on the modal helper's overlay: a title row with
// the kit's round close button, Escape to close, and Enter (like Space) pressing the focused
// button.

#include <QDialog>
#include <QString>

class QBoxLayout;
class QKeyEvent;
class QLabel;

namespace tovix {

class CircularButton;

class DebugDialogFrame : public QDialog {
    Q_OBJECT
public:
    // `title` is shown as given (already translated, or a fixed developer text).
    explicit DebugDialogFrame(const QString& title, QWidget* parent = nullptr);

    // A widget between the title and the close button (such as a refresh button).
    void addHeaderWidget(QWidget* widget);
    // The column below the title row.
    QBoxLayout* body() const { return body_; }
    QLabel* titleLabel() const { return title_; }
    CircularButton* closeButton() const { return close_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QBoxLayout* header_ = nullptr;
    QBoxLayout* body_ = nullptr;
    QLabel* title_ = nullptr;
    CircularButton* close_ = nullptr;
};

}  // namespace tovix
