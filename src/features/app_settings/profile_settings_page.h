#pragma once

// The profile settings page: the interface language, chosen from a menu and saved.

#include "core/async/subscription.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tovix {
class CustomButton;
}

namespace tovix::app_settings {

class AppSettingsCubit;
struct AppSettingsState;

struct AppLanguage {
    QString code;
    QString name;
    static const QList<AppLanguage>& all();  // ru, en, uz
    // The Russian entry for any other code.
    static const AppLanguage& byCode(const QString& code);
};

class ProfileSettingsPage : public QWidget {
    Q_OBJECT
public:
    // Switches the running program to a language code (texts and redraw).
    using ApplyLanguage = std::function<void(const QString& code)>;

    // The cubit belongs to the main shell and outlives the page.
    ProfileSettingsPage(AppSettingsCubit* cubit, ApplyLanguage applyLanguage, QWidget* parent = nullptr);
    ~ProfileSettingsPage() override;

    CustomButton* saveButton() const { return saveButton_; }
    QToolButton* languageDropdown() const { return dropdown_; }
    // The open language menu, or null.
    QWidget* languageMenu() const { return menu_; }
    QToolButton* menuEntry(const QString& code) const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render(const AppSettingsState& state);
    void onState(const AppSettingsState& state);
    void openMenu();
    void closeMenu();
    void retranslate();

    QPointer<AppSettingsCubit> cubit_;
    ApplyLanguage applyLanguage_;
    Subscription subscription_;
    QLabel* title_ = nullptr;
    QLabel* section_ = nullptr;
    QLabel* fieldLabel_ = nullptr;
    CustomButton* saveButton_ = nullptr;
    QToolButton* dropdown_ = nullptr;
    QPointer<QWidget> backdrop_;
    QPointer<QWidget> menu_;
    bool lastLocaleSaved_ = false;
    QString lastError_;
};

}  // namespace tovix::app_settings
