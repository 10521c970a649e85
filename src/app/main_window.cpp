/*
 * Shows one page at a time in a stacked widget and lets a callback take over close requests.
 * Putting up a page disposes of the one before it. A close request ends in closeEvent, which turns
 * to the callback until closeNow has raised its flag. The placeholder page is plain labels built
 * from a route name and an optional detail.
 */
#include "app/main_window.h"

#include "core/localization/translator.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovix::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), stack_(new QStackedWidget(this)) {
    setCentralWidget(stack_);
    resize(1440, 900);
}

QString MainWindow::windowTitleFor(const QString& version, const QString& build) {
    return QStringLiteral("TOVIX 2.0 Desktop (") + version + QLatin1Char('+') + build + QLatin1Char(')');
}

void MainWindow::showPage(QWidget* page) {
    // Removing a widget from the stack does not delete it, so it is deleted here. deleteLater
    // waits for the event loop, which lets a page ask for its own replacement from one of its
    // slots.
    while (stack_->count() > 0) {
        QWidget* old = stack_->widget(0);
        stack_->removeWidget(old);
        old->deleteLater();
    }
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
}

QWidget* MainWindow::currentPage() const {
    return stack_->currentWidget();
}

void MainWindow::setCloseInterceptor(std::function<void()> interceptor) {
    closeInterceptor_ = std::move(interceptor);
}

void MainWindow::closeNow() {
    // Set before close(), which delivers closeEvent before it returns. The flag stays set, so
    // later close requests pass the interceptor by as well.
    closingNow_ = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeInterceptor_ && !closingNow_) {
        event->ignore();
        closeInterceptor_();
        return;
    }
    QMainWindow::closeEvent(event);
}

PlaceholderPage::PlaceholderPage(const QString& routeName, const QString& detail, QWidget* parent)
    : QWidget(parent), routeName_(routeName), detail_(detail) {
    setObjectName(QStringLiteral("placeholder:") + routeName);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(routeName, this);
    title->setObjectName(QStringLiteral("routeName"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSize(20);
    f.setBold(true);
    title->setFont(f);
    auto* note = new QLabel(tovix::tr(QStringLiteral("PAGE_NOT_READY")), this);
    note->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    if (!detail.isEmpty()) {
        auto* detailLabel = new QLabel(detail, this);
        detailLabel->setObjectName(QStringLiteral("pageDetail"));
        detailLabel->setAlignment(Qt::AlignCenter);
        detailLabel->setWordWrap(true);
        layout->addWidget(detailLabel);
    }
    layout->addWidget(note);
    layout->addStretch();
}

}  // namespace tovix::app
