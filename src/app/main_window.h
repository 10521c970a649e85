#pragma once

#include <QMainWindow>

class QStackedWidget;

namespace tovix::app {

// The one top-level window. Pages are stacked inside it; close requests are routed through
// closeRequested so that start-up can intercept them.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // "TOVIX 2.0 Desktop (" version "+" build ")"
    static QString windowTitleFor(const QString& version, const QString& build);

    void showPage(QWidget* page);
    QWidget* currentPage() const;

    // When set, a close request is handed to the callback instead of closing the window.
    void setCloseInterceptor(std::function<void()> interceptor);
    // Closes for real, bypassing the interceptor.
    void closeNow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QStackedWidget* stack_;
    std::function<void()> closeInterceptor_;
    bool closingNow_ = false;
};

// A page that stands in for a route whose screen is not built yet.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& routeName, QWidget* parent = nullptr);
};

}  // namespace tovix::app
