#include "core/debugging/presentation/debug_page_dialog.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/await_dialog.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tovix {

DebugPageDialog::DebugPageDialog(QWidget* page, QWidget* parent) : QDialog(parent), page_(page) {
    setObjectName(QStringLiteral("debugPageDialog"));
    // Its close button stands for a window's title bar.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 8, 12, 0);
    top->addStretch();
    auto* close = new CircularButton(AppIcons::close(), this);
    close->setObjectName(QStringLiteral("debugPageClose"));
    close->setFixedSize(36, 36);
    close->setPadding(10);
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    top->addWidget(close);
    column->addLayout(top);
    page->setParent(this);
    column->addWidget(page, 1);
    if (parent) {
        resize(parent->window()->size());
    } else {
        resize(1280, 800);
    }
    page->setFocus();
}

QCoro::Task<void> showDebugPage(QWidget* context, QWidget* page) {
    QPointer<QDialog> dialog(new DebugPageDialog(page, context ? context->window() : nullptr));
    co_await awaitDialog(dialog);
    if (dialog) {
        dialog->hide();
        dialog->deleteLater();
    }
}

}  // namespace tovix
