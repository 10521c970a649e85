#pragma once

// The account and help corner of the shell: the profile button and sheet (shop change, logs,
// about, sign-out), the sign-out confirmations and the support button with its contacts.

#include "shared/domain/entities/option.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tovix::main_page {

class MainBloc;

class ProfileButton : public QWidget {
    Q_OBJECT
public:
    ProfileButton(std::optional<QString> firstName, std::optional<QString> lastName, QString shopName, QString imageUrl, bool expanded,
                  QWidget* parent = nullptr);
    QString initials() const;
    QString nameText() const;
    bool isShimmering() const { return shimmer_; }

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString initials_;
    QString name_;
    bool shimmer_ = false;
};

// A light-grey row of the profile sheet: icon, label and a trailing element.
class ActionTile : public QWidget {
    Q_OBJECT
public:
    // `iconFile`: an icon of the icon folder shown before the label; none when empty.
    ActionTile(const QString& label, QWidget* parent = nullptr, const QString& iconFile = {});
    void setBusy(bool busy, const QString& label);
    QString label() const;

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* trailing_ = nullptr;
    QString iconFile_;
    bool busy_ = false;
};

// The sheet closes with "logout", "force logout" or nothing.
class ProfileSheet : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // Opens the diagnostic export and waits for it; may be empty.
        std::function<QCoro::Task<void>(QWidget* context)> downloadLogs;
        QString appVersion;
    };
    ProfileSheet(MainBloc* bloc, Services services, QWidget* parent = nullptr);

    QWidget* logoutButton() const { return logout_; }
    ActionTile* changeShopTile() const { return changeShop_; }
    ActionTile* logsTile() const { return logs_; }
    ActionTile* aboutTile() const { return about_; }
    QLabel* nameLabel() const { return name_; }

    QCoro::Task<void> confirmLogout();
    QCoro::Task<void> changeShop();
    QCoro::Task<void> downloadLogs();

private:
    QPointer<MainBloc> bloc_;
    Services services_;
    QWidget* logout_ = nullptr;
    ActionTile* changeShop_ = nullptr;
    ActionTile* logs_ = nullptr;
    ActionTile* about_ = nullptr;
    QLabel* name_ = nullptr;
    bool downloading_ = false;
};

// One tile a shop; closes with the chosen shop's key.
class ChangeShopSheet : public QWidget {
    Q_OBJECT
public:
    ChangeShopSheet(QList<Option> shops, Option current, QWidget* parent = nullptr);
    QWidget* tileOf(const QString& key) const;
};

// Closes with "yes" (press), "force" (long press) or nothing.
class LogoutConfirmSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 600;
    explicit LogoutConfirmSheet(QWidget* parent = nullptr);
    QWidget* yesButton() const { return yes_; }
    QWidget* cancelButton() const { return cancel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* yes_ = nullptr;
    QWidget* cancel_ = nullptr;
    qint64 pressedAt_ = 0;
};

// Closes with "force_logout" or nothing.
class SyncRequiredDialog : public QWidget {
    Q_OBJECT
public:
    explicit SyncRequiredDialog(bool failedPermanently, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    QWidget* logoutAnyway() const { return button_; }

private:
    QLabel* title_ = nullptr;
    QWidget* button_ = nullptr;
};

// Closes with true or nothing.
class ForceLogoutConfirmDialog : public QWidget {
    Q_OBJECT
public:
    explicit ForceLogoutConfirmDialog(QWidget* parent = nullptr);
    QWidget* confirmButton() const { return confirm_; }
    QWidget* cancelButton() const { return cancel_; }

private:
    QWidget* confirm_ = nullptr;
    QWidget* cancel_ = nullptr;
};

class AppInfoDialog : public QWidget {
    Q_OBJECT
public:
    explicit AppInfoDialog(const QString& version, QWidget* parent = nullptr);
};

// The white page with the loader that the router shows while the session ends.
class SigningOutPage : public QWidget {
    Q_OBJECT
public:
    explicit SigningOutPage(QWidget* parent = nullptr);
};

class SupportContactsDialog : public QWidget {
    Q_OBJECT
public:
    explicit SupportContactsDialog(const QString& phone, QWidget* parent = nullptr);
};

class SupportButton : public QWidget {
    Q_OBJECT
public:
    struct Services {
        QString phone;
        QString telegramUrl;
        QString whatsappUrl;
        // Saves the database copies; answers the message and whether both succeeded. May be empty.
        std::function<QCoro::Task<std::pair<QString, bool>>()> copyDatabases;
    };
    SupportButton(bool expanded, Services services, QWidget* parent = nullptr);
    bool isMenuOpen() const { return menuOpen_; }
    QCoro::Task<void> openMenu();
    QCoro::Task<void> copyDatabases();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool expanded_;
    Services services_;
    QLabel* text_ = nullptr;
    bool menuOpen_ = false;
    bool copying_ = false;
    qint64 pressedAt_ = 0;
};

}  // namespace tovix::main_page
