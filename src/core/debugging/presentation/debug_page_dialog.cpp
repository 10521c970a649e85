#include "core/debugging/presentation/debug_page_dialog.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tovix {

DebugPageDialog::DebugPageDialog(QWidget* page, QWidget* parent) : QDialog(parent), page_(page) {
    setObjectName(QStringLiteral("debugPageDialog"));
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
    resize(1280, 800);
    // The page's keys (Escape on a chosen row, Ctrl+F, F5) are the page's from the start.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(page);
}

QCoro::Task<void> showDebugPage(QWidget* context, QWidget* page) {
    if (!context) {
        delete page;
        co_return;
    }
    // Above every sheet and dialog open over the window, as the debug menu it comes from.
    auto showing = showDialogCustom<bool>(topLayerOver(context), new DebugPageDialog(page));
    co_await std::move(showing);
}

}  // namespace tovix
