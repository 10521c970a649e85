#pragma once

#include <QLocale>
#include <QWidget>

namespace tovix::app {

// The page shown instead of the application when start-up failed: a sentence of the program's
// own with what to do, and below it the error text as the details for support, on a plain white
// page. The user restarts the program.
class StartupErrorApp : public QWidget {
    Q_OBJECT
public:
    // `message` is shown unchanged under the details label; the failure path has already
    // formatted and sanitised it. `hintKey` names the sentence that says what to do (the general
    // one when empty). `recoveryPanel`, when given, is the updater's panel shown below the text.
    StartupErrorApp(QString message, QLocale locale, QWidget* recoveryPanel = nullptr, QString hintKey = {}, QWidget* parent = nullptr);

    const QString& message() const { return message_; }
    // One of "ru", "en", "uz": the locale's language when supported, else "ru".
    const QString& language() const { return language_; }
    // The texts of the page's own sentences, in its language.
    QString titleText() const;
    QString hintText() const;

    static QString languageFor(const QLocale& locale);

    static constexpr const char* kGeneralHint = "STARTUP_ERROR_HINT";
    static constexpr const char* kEnvironmentFileHint = "STARTUP_ERROR_ENV_FILE_HINT";

private:
    QString message_;
    QString language_;
    QString hintKey_;
};

}  // namespace tovix::app
