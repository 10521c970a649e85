#pragma once

#include <QMainWindow>

#include <functional>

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

// A page that stands in for a route whose screen is not built yet: the route's name and, below
// it, the page it stands for with the argument it was given.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& routeName, const QString& detail = {}, QWidget* parent = nullptr);

    QString routeName() const { return routeName_; }
    QString detail() const { return detail_; }

private:
    QString routeName_;
    QString detail_;
};

}  // namespace tovix::app
