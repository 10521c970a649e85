#include "core/debugging/presentation/debug_dialog_frame.h"

#include "core/shared_ui/buttons/custom_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix {

DebugDialogFrame::DebugDialogFrame(const QString& title, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("debugDialog"));
    setStyleSheet(QStringLiteral("#debugDialog { background: white; border-radius: 24px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("debugDialogTitle"));
    title_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: #333333;"));
    title_->setWordWrap(true);
    header->addWidget(title_, 1);
    close_ = new CircularButton(AppIcons::close(), this);
    close_->setObjectName(QStringLiteral("debugDialogClose"));
    close_->setFixedSize(40, 40);
    close_->setPadding(12);
    close_->setFocusPolicy(Qt::NoFocus);
    connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(close_, 0, Qt::AlignTop);
    header_ = header;
    column->addLayout(header);
    auto* body = new QVBoxLayout;
    body->setSpacing(12);
    column->addLayout(body, 1);
    body_ = body;
}

void DebugDialogFrame::addHeaderWidget(QWidget* widget) { header_->insertWidget(header_->count() - 1, widget, 0, Qt::AlignTop); }

void DebugDialogFrame::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A check box keeps Space for itself; Enter never toggles it.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled() && !button->isCheckable()) {
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tovix
