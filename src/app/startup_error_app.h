#pragma once

#include <QLocale>
#include <QWidget>

namespace tovix::app {

// The page shown instead of the application when start-up failed: the error text in the middle
// of a plain white page. The user restarts the program.
class StartupErrorApp : public QWidget {
    Q_OBJECT
public:
    // `message` is shown unchanged; the failure path has already formatted and sanitised it.
    // `recoveryPanel`, when given, is the updater's panel shown below the text.
    StartupErrorApp(QString message, QLocale locale, QWidget* recoveryPanel = nullptr, QWidget* parent = nullptr);

    const QString& message() const { return message_; }
    // One of "ru", "en", "uz": the locale's language when supported, else "ru".
    const QString& language() const { return language_; }

    static QString languageFor(const QLocale& locale);

private:
    QString message_;
    QString language_;
};

}  // namespace tovix::app
