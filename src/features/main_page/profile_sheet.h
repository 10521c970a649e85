#pragma once

// The account and help corner of the shell: the profile button and sheet (shop change, logs,
// about, sign-out), the sign-out confirmations and the support button with its contacts.

#include "core/utils/scanner/scanner_keys.h"
#include "shared/domain/entities/option.h"

#include "core/async/subscription.h"
#include "core/services/logging/diagnostic_export_source.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace tovix {
class MakeShimmer;
}  // namespace tovix

namespace tovix::main_page {

class MainBloc;

class ProfileButton : public QWidget {
    Q_OBJECT
public:
    ProfileButton(std::optional<QString> firstName, std::optional<QString> lastName, QString shopName, QString imageUrl, bool expanded,
                  QWidget* parent = nullptr);
    QString initials() const;
    QString nameText() const;
    // Shimmers while the user is not loaded.
    MakeShimmer* shimmer() const { return shimmer_; }
    // The user's picture shows in place of the initials.
    bool showsPicture() const { return showsPicture_; }

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString initials_;
    QString name_;
    MakeShimmer* shimmer_ = nullptr;
    bool showsPicture_ = false;
};

// A light-grey row of the profile sheet: icon, label and a trailing element.
class ActionTile : public QWidget {
    Q_OBJECT
public:
    // `iconFile`: an icon of the icon folder shown before the label; none when empty.
    ActionTile(const QString& label, QWidget* parent = nullptr, const QString& iconFile = {});
    void setBusy(bool busy, const QString& label);
    QString label() const;
    // The small spinner that stands in the arrow's place while the tile is busy.
    QWidget* spinner() const { return spinner_; }

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    // Enter, Return or Space on the tile that has the keys is a tap.
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* trailing_ = nullptr;
    QWidget* spinner_ = nullptr;
    QString iconFile_;
    bool busy_ = false;
};

// The sheet closes with "logout", "force logout" or nothing.
class ProfileSheet : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // The diagnostic export's choice and run; may be empty.
        DiagnosticLogDownload downloadLogs;
        QString appVersion;
        // The quick sale's open cheques with lines, as a shop change would drop them; may be empty.
        std::function<QStringList()> chequesAShopChangeDrops;
    };
    ProfileSheet(MainBloc* bloc, Services services, QWidget* parent = nullptr);

    QWidget* logoutButton() const { return logout_; }
    ActionTile* changeShopTile() const { return changeShop_; }
    ActionTile* logsTile() const { return logs_; }
    ActionTile* aboutTile() const { return about_; }
    // The user's picture shows in the user block (its error outline otherwise).
    bool showsPicture() const { return showsPicture_; }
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
    bool showsPicture_ = false;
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
    scanner::KeyTime pressedAt_;
};

// What a sign-out would leave unsent, counted as a cashier counts it (a sale with its fiscal log
// is one).
struct OutboundExitSummary {
    int count = 0;
    bool hasFailedPermanently = false;
    bool legacyUncounted = false;
    // Of count, the operations that failed for good: waiting does not send them.
    int failedCount = 0;
    bool operator==(const OutboundExitSummary&) const = default;
};

// The warning before a sign-out that leaves work unsent or deletes unpaid drafts. It follows the
// queue while it is shown and can wait for the queue to be sent, with its progress. Closes with
// "force_logout" (go on, work still unsent), "logout" (nothing unsent any more: the sign-out goes
// on without a further question) or nothing.
class SyncRequiredDialog : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        OutboundExitSummary summary;
        // The unpaid drafts the sign-out deletes, as the cashier knows them.
        QStringList drafts;
        // The goods-receipt drafts it deletes, by their names.
        QStringList receiptDrafts;
        // The summary again on every change of the queue; may be empty.
        std::function<Subscription(std::function<void(const OutboundExitSummary&)>)> watch;
        // Sends the queue at once; may be empty.
        std::function<void()> sendNow;
    };
    explicit SyncRequiredDialog(Inputs inputs, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    QLabel* description() const { return description_; }
    QLabel* draftsText() const { return drafts_; }
    QLabel* receiptDraftsText() const { return receiptDrafts_; }
    QLabel* progressText() const { return progressText_; }
    QProgressBar* progress() const { return progress_; }
    QWidget* waitButton() const { return wait_; }
    QWidget* logoutAnyway() const { return button_; }
    bool isWaiting() const { return waiting_; }
    // A new reading of the queue.
    void apply(const OutboundExitSummary& summary);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startWaiting();
    void render();
    bool unsent() const { return summary_.count > 0 || summary_.legacyUncounted; }
    // What waiting can still send.
    int sendable() const { return summary_.count - summary_.failedCount; }
    bool draftsGo() const { return !inputs_.drafts.isEmpty() || !inputs_.receiptDrafts.isEmpty(); }

    Inputs inputs_;
    OutboundExitSummary summary_;
    Subscription watching_;
    bool waiting_ = false;
    bool closing_ = false;
    int total_ = 0;  // the work to send when the wait began, and what joined it since
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* drafts_ = nullptr;
    QLabel* receiptDrafts_ = nullptr;
    QLabel* progressText_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* wait_ = nullptr;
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
// The page while a sign-out ends the session: the loader and what the sign-out does meanwhile
// (a message key from `watchStep`, when given; none: the session is still ending).
class SigningOutPage : public QWidget {
    Q_OBJECT
public:
    using StepWatch = std::function<Subscription(std::function<void(const QString&)>)>;
    explicit SigningOutPage(QWidget* parent = nullptr, StepWatch watchStep = {});
    ~SigningOutPage() override;
    QString stepText() const;

private:
    QLabel* step_ = nullptr;
    Subscription watching_;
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
    scanner::KeyTime pressedAt_;
};

}  // namespace tovix::main_page
