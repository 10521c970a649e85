#pragma once

// The applications catalogue page (cards of the vendor's applications, in practice the payment
// service alone) and an application's details page, where the payment service is installed,
// set up again, inspected or deleted.

#include "core/async/subscription.h"
#include "features/applications/presentation/applications_blocs.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QFrame>
#include <QStyledItemDelegate>

#include <functional>

class QLabel;
class QListView;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace tovix {
class ConfigValuesService;
class CustomButton;
}  // namespace tovix

namespace tovix::applications {

// A button at the right end of the details page's header: a 160 by 48 box whose label gives way
// to a spinner while its work runs. While loading or disabled a tap does nothing; disabled
// looks the same as enabled, since the other header button's spinner already says why.
class ApplicationHeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    ApplicationHeaderButton(const QString& label, QColor background, QColor foreground, QWidget* parent = nullptr);
    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    void setInert(bool inert) { inert_ = inert; }
    bool isInert() const { return inert_; }
    QColor background() const { return background_; }
    QColor foreground() const { return foreground_; }
    QSize sizeHint() const override { return {160, 48}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool ignoresTaps() const { return loading_ || inert_; }
    QColor background_;
    QColor foreground_;
    bool loading_ = false;
    bool inert_ = false;
    QTimer* spin_ = nullptr;
    int angle_ = 0;
};

// The catalogue's cards, one row an application.
class ApplicationsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setApplications(QList<ApplicationEntity> applications);
    const QList<ApplicationEntity>& applications() const { return applications_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<ApplicationEntity> applications_;
};

class ApplicationCardDelegate : public QStyledItemDelegate {
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 236;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ApplicationsPage : public QWidget {
    Q_OBJECT
public:
    // `watchService` (may be empty) tells whether the server serves, at once and on changes: a
    // failed load is made again when it serves again.
    ApplicationsPage(std::shared_ptr<ApplicationsRepository> repository, std::function<void(const ApplicationEntity&)> openDetails,
                     std::function<Subscription(std::function<void(bool)>)> watchService = {}, QWidget* parent = nullptr);
    ApplicationsBloc& bloc() { return *bloc_; }
    QListView* list() const { return list_; }
    // "loading", "failed" or "loaded".
    QString shownState() const;
    // Loads the catalogue again (on the way back from the details page).
    void reload();

private:
    void render(const ApplicationsState& state);
    void openAt(const QModelIndex& index);

    ApplicationsBloc* bloc_ = nullptr;
    Subscription sub_;
    std::function<void(const ApplicationEntity&)> openDetails_;
    QStackedWidget* body_ = nullptr;
    QListView* list_ = nullptr;
    ApplicationsModel* model_ = nullptr;
    QLabel* failedReason_ = nullptr;
    Subscription service_;
};

struct ApplicationDetailsServices {
    std::shared_ptr<ApplicationsRepository> applications;
    std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding;
    std::shared_ptr<ApplicationShopsSource> shops;
    std::shared_ptr<ConfigValuesService> config;
    std::function<void()> back;
    // Changing the payment service (setup, deletion) is for those who may change the company's
    // settings; the server checks again.
    std::function<bool()> mayChangeSettings;
};

// The commission of each wallet provider, from remote configuration over the built-in ones.
class TovixPayCommissionCard : public QFrame {
    Q_OBJECT
public:
    explicit TovixPayCommissionCard(std::shared_ptr<ConfigValuesService> config, QWidget* parent = nullptr);
    QStringList commissionTexts() const;
    // The commission text of a provider key: the remote value, else the built-in one, else empty.
    static QString commissionOf(const QHash<QString, QString>& remote, const QString& provider);

private:
    QList<QLabel*> values_;
    Subscription sub_;
};

class ApplicationDetailsPage : public QWidget {
    Q_OBJECT
public:
    ApplicationDetailsPage(ApplicationEntity application, ApplicationDetailsServices services, QWidget* parent = nullptr);
    ApplicationDetailsBloc& bloc() { return *bloc_; }
    ApplicationHeaderButton* editButton() const { return edit_; }
    ApplicationHeaderButton* deleteButton() const { return delete_; }
    ApplicationHeaderButton* installButton() const { return install_; }
    QStringList sectionTitles() const;
    QString installedAtText() const;
    QStringList contactTexts() const;
    // The sheet or dialog open over the page, if any.
    QWidget* openSheet() const { return openSheet_; }

    void requestOnboarding();
    void requestConnectedShops();
    void confirmDelete();

private:
    void render(const ApplicationDetailsState& state);
    void react(const ApplicationDetailsState& state);
    void openSheet(ApplicationDetailsSheet sheet, const ApplicationDetailsState& state);
    QCoro::Task<void> runConnectedShops(ApplicationDetailsState state);
    QCoro::Task<void> runOnboarding(ApplicationDetailsState state);
    QCoro::Task<void> runDeleteDialog(QString name);

    ApplicationDetailsServices services_;
    ApplicationDetailsBloc* bloc_ = nullptr;
    Subscription sub_;
    std::optional<ApplicationDetailsState> shown_;
    QLabel* name_ = nullptr;
    ApplicationHeaderButton* edit_ = nullptr;
    ApplicationHeaderButton* delete_ = nullptr;
    ApplicationHeaderButton* install_ = nullptr;
    QWidget* summary_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
    QWidget* sectionsHost_ = nullptr;
    QLabel* installedAt_ = nullptr;
    QStringList sectionTitles_;
    QStringList contacts_;
    QPointer<QWidget> openSheet_;
};

// Asks before the application is deleted; true only for the confirm button.
class ApplicationDeleteDialog : public QFrame {
    Q_OBJECT
public:
    explicit ApplicationDeleteDialog(const QString& name, QWidget* parent = nullptr);
    QString messageText() const { return message_; }
Q_SIGNALS:
    void answered(bool confirmed);

private:
    QString message_;
};

}  // namespace tovix::applications
