/*
 * Builds the catalogue page and the details page with their cards, dialogs and buttons, and turns
 * clicks and keys into bloc events. Each page subscribes to its bloc and redraws from the
 * published state; the details page also keeps the last state it showed, to tell what changed.
 * Sheets and the delete dialog run as coroutines that wait for an answer, check that the page
 * still exists and then send the next event. Permission is checked where setup or removal is
 * requested, so buttons, shortcuts and the connected shops sheet share one check.
 */
#include "features/applications/presentation/applications_pages.h"

#include "core/localization/translator.h"
#include "core/shared_ui/focus_chain.h"
#include "core/services/remote_config/remote_config_service.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/functions/shop_clock.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/applications/presentation/connected_shops_sheet.h"
#include "features/applications/presentation/tovix_pay_onboarding_sheet.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix::applications {

namespace {

const QColor kApplicationsAccent(0x1F, 0x78, 0xFF);
const QColor kApplicationsGreen(0x2E, 0x7D, 0x32);

QPixmap logoFor(const QString& applicationId) {
    if (applicationId == kTovixPayApplicationId) return AppIcons::tovixLogo().pixmap();
    return AppIcons::layers().pixmap();
}

// The installation date as "dd.MM.yyyy"; "—" when there is none to show.
QString installedAtOf(const std::optional<QString>& text) {
    const QString t = text.value_or(QString());
    if (t.isEmpty()) return QStringLiteral("—");
    QDateTime at;
    // The marks T or Z point to an ISO timestamp, which goes through the shop clock before its day
    // is taken, since the day can differ between time zones. The other two forms are used as
    // written.
    if (t.contains(QLatin1Char('T')) || t.contains(QLatin1Char('Z'))) {
        at = ShopClock::wallClock(QDateTime::fromString(t, Qt::ISODate));
    } else if (t.size() == 10) {
        // The form yyyy-MM-dd has 4 + 1 + 2 + 1 + 2 = 10 characters, so the length alone tells a
        // bare date from a date with a time. Midnight is a filler; the output shows just the day.
        at = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    } else {
        at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // Text that fits none of the forms gives an invalid time and ends as the dash, as missing text
    // does.
    return at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("—");
}

QLabel* textLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The object name is what the pages' style sheets select by, so renaming a label here or at a
    // call also means changing its "#name" rule.
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// With no callback set, changes are allowed.
bool mayChangeApplications(const ApplicationDetailsServices& services) { return !services.mayChangeSettings || services.mayChangeSettings(); }

QFrame* line(QWidget* parent) {
    auto* l = new QFrame(parent);
    l->setObjectName(QStringLiteral("applicationsLine"));
    l->setFixedHeight(1);
    return l;
}

}  // namespace

// ---- the catalogue ----

void ApplicationsModel::setApplications(QList<ApplicationEntity> applications) {
    // The list is replaced between the two reset calls, so the view drops its old indexes and asks
    // for rows and data afresh. The current index is lost with them, which is why the page selects
    // a card again after each load.
    beginResetModel();
    applications_ = std::move(applications);
    endResetModel();
}

// A flat list: a row has no children, so a valid parent gives 0.
int ApplicationsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(applications_.size()); }

QVariant ApplicationsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= applications_.size()) return {};
    const ApplicationEntity& app = applications_[index.row()];
    // The card delegate reads its texts through these roles: tooltip for the short description,
    // UserRole for the id, + 1 for the category and + 2 for the installed flag. A role changed
    // here has to change in paint as well.
    switch (role) {
    case Qt::DisplayRole:
        return app.name.value_or(QString());
    case Qt::ToolTipRole:
        return app.shortDescription.value_or(QString());
    case Qt::UserRole:
        return app.id;
    case Qt::UserRole + 1:
        return app.category.value_or(QString());
    case Qt::UserRole + 2:
        return app.isCompanyStatusActive;
    default:
        return {};
    }
}

// The extra 16 is the 8 pixel gap that paint leaves on each side, so the card itself comes out at
// kWidth by kHeight.
QSize ApplicationCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {kWidth + 16, kHeight + 16}; }

void ApplicationCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view hands the same painter to one item after another, so pen, brush, font and hints are
    // put back by the restore at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(8, 8, -8, -8);
    // Either state is enough for the accent border, so the chosen card stays marked while the
    // keyboard focus is elsewhere.
    const bool focused = option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected;
    p->setPen(QPen(focused ? kApplicationsAccent : QColor(0xE0, 0xE0, 0xE0), focused ? 2 : 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(card, 16, 16);
    const QRectF inner = card.adjusted(20, 20, -20, -20);
    const QPixmap logo = logoFor(index.data(Qt::UserRole).toString());
    const QRectF logoRect(inner.topLeft(), QSizeF(48, 48));
    // The source is the pixmap's full pixel rectangle, so a logo of whatever size is scaled into
    // the 48 by 48 square and not cropped.
    p->drawPixmap(logoRect, logo, QRectF(logo.rect()));
    QFont font = option.font;
    font.setPixelSize(18);
    font.setBold(true);
    p->setFont(font);
    p->setPen(QColor(0x22, 0x22, 0x22));
    // The text column starts 60 to the right: 48 for the logo and 12 for the gap. The width
    // shrinks by the same 60, so the shortening with dots works against the real space.
    const QRectF nameRect(inner.left() + 60, inner.top(), inner.width() - 60, 24);
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, int(nameRect.width())));
    font.setPixelSize(14);
    font.setBold(false);
    p->setFont(font);
    p->setPen(QColor(0x6F, 0x6F, 0x6F));
    const QRectF categoryRect(nameRect.left(), nameRect.bottom() + 2, nameRect.width(), 20);
    p->drawText(categoryRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(index.data(Qt::UserRole + 1).toString(), Qt::ElideRight, int(categoryRect.width())));
    // At most three lines of the short description.
    const QRectF description(inner.left(), inner.top() + 60, inner.width(), QFontMetrics(font).lineSpacing() * 3);
    p->setPen(QColor(0x44, 0x44, 0x44));
    // drawText clips to its rectangle, so a fourth line is cut off without dots.
    p->drawText(description, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, index.data(Qt::ToolTipRole).toString());
    const bool installed = index.data(Qt::UserRole + 2).toBool();
    // The button is painted onto the card and is not a widget. Pressing it counts as a click on
    // the list item, which opens the details whether the label says install or installed.
    const QRectF button(inner.left(), inner.bottom() - 44, inner.width(), 44);
    p->setPen(Qt::NoPen);
    p->setBrush(installed ? kApplicationsGreen : kApplicationsAccent);
    p->drawRoundedRect(button, 12, 12);
    font.setPixelSize(16);
    font.setBold(true);
    p->setFont(font);
    p->setPen(Qt::white);
    const QString label = installed ? QStringLiteral("✓  ") + tovix::tr(QStringLiteral("APPLICATIONS_INSTALLED"))
                                    : tovix::tr(QStringLiteral("APPLICATIONS_INSTALL")) + QStringLiteral("  →");
    p->drawText(button, Qt::AlignCenter, label);
    p->restore();
}

// The page owns its bloc, model and view as child objects. The first load is requested here, so
// the caller has nothing to start.
ApplicationsPage::ApplicationsPage(std::shared_ptr<ApplicationsRepository> repository, std::function<void(const ApplicationEntity&)> openDetails,
                                   std::function<Subscription(std::function<void(bool)>)> watchService, QWidget* parent)
    : QWidget(parent), openDetails_(std::move(openDetails)) {
    setObjectName(QStringLiteral("applicationsPage"));
    setStyleSheet(QStringLiteral("#applicationsPage{background:white;}"
                                 "#applicationsTitle{font-size:28px;font-weight:700;color:#222222;}"
                                 "#applicationsFailed{font-size:18px;color:#6F6F6F;}"
                                 "QListView#applicationsList{border:none;background:white;}"));
    bloc_ = new ApplicationsBloc(std::move(repository), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(textLabel(tovix::tr(QStringLiteral("MENU_APPLICATIONS")), QStringLiteral("applicationsTitle"), this));
    // The order of the pages in this stack matters: loading is 0, the failure page is 1 and the
    // list is 2. render and shownState rely on these numbers.
    body_ = new QStackedWidget(this);
    auto* loading = new MainLoader(body_);
    loading->setObjectName(QStringLiteral("applicationsLoading"));
    body_->addWidget(loading);
    // A failed load says why and offers another try; it is also tried again once the server serves.
    auto* failed = new QWidget(body_);
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch(1);
    auto* failedTitle = textLabel(tovix::tr(QStringLiteral("APPLICATIONS_LOAD_FAILED")), QStringLiteral("applicationsFailed"), failed);
    failedTitle->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(failedTitle);
    // Starts empty; render fills it with the reason before the failure page comes to the front.
    failedReason_ = textLabel({}, QStringLiteral("applicationsFailedReason"), failed);
    failedReason_->setAlignment(Qt::AlignCenter);
    failedReason_->setWordWrap(true);
    failedColumn->addWidget(failedReason_);
    auto* retry = new CustomButton(tovix::tr(QStringLiteral("APPLICATIONS_RETRY")), kApplicationsAccent, Qt::white, failed);
    retry->setObjectName(QStringLiteral("applicationsRetry"));
    retry->setFixedSize(220, 48);
    connect(retry, &QAbstractButton::clicked, this, [this] { reload(); });
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    body_->addWidget(failed);
    model_ = new ApplicationsModel(this);
    list_ = new QListView(body_);
    list_->setObjectName(QStringLiteral("applicationsList"));
    list_->setModel(model_);
    list_->setItemDelegate(new ApplicationCardDelegate(list_));
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate gives one size for every card, so the view may measure one item and reuse the
    // result.
    list_->setUniformItemSizes(true);
    // A click, or Enter on the focused card, opens its details.
    connect(list_, &QListView::clicked, this, &ApplicationsPage::openAt);
    connect(list_, &QListView::activated, this, &ApplicationsPage::openAt);
    body_->addWidget(list_);
    column->addWidget(body_, 1);
    // Subscribing comes before the load request, so no state of that load is missed. The direct
    // render covers the state the bloc already has.
    sub_ = bloc_->listen([this](const ApplicationsState& s) { render(s); });
    render(bloc_->state());
    bloc_->add(ApplicationsLoadEvent{});
    if (watchService) {
        service_ = watchService([this](bool serving) {
            // Just a failed page reloads when the server is back. A loaded list is left alone,
            // because a reload would show the loader again and move the selection to the first
            // card.
            if (serving && std::holds_alternative<ApplicationsFailed>(bloc_->state())) reload();
        });
    }
}

QString ApplicationsPage::shownState() const {
    const int i = body_->currentIndex();
    return i == 0 ? QStringLiteral("loading") : i == 1 ? QStringLiteral("failed")
                                                       : QStringLiteral("loaded");
}

void ApplicationsPage::reload() { bloc_->add(ApplicationsLoadEvent{}); }

void ApplicationsPage::render(const ApplicationsState& state) {
    if (std::holds_alternative<ApplicationsLoading>(state)) {
        body_->setCurrentIndex(0);
    } else if (const auto* failed = std::get_if<ApplicationsFailed>(&state)) {
        failedReason_->setText(failed->reason);
        body_->setCurrentIndex(1);
    } else {
        // The model is filled before the list comes to the front and before its row count is read.
        model_->setApplications(std::get<ApplicationsLoaded>(state).applications);
        body_->setCurrentWidget(list_);
        if (model_->rowCount() > 0) {
            // Selecting the first card and giving the list the focus lets arrows and Enter work
            // straight away. With an empty list there is no index to select, so both are skipped.
            list_->setCurrentIndex(model_->index(0));
            list_->setFocus();
        }
    }
}

void ApplicationsPage::openAt(const QModelIndex& index) {
    // Also covers a page built without a details callback, where a click does nothing.
    if (!index.isValid() || !openDetails_) return;
    openDetails_(model_->applications().value(index.row()));
}

// ---- commissions ----

QString TovixPayCommissionCard::commissionOf(const QHash<QString, QString>& remote, const QString& provider) {
    // A remote entry wins even when its text is empty, because the test is for the key and not for
    // the value. Without one the built-in default applies, and an unknown provider gives an empty
    // string.
    if (remote.contains(provider)) return remote.value(provider);
    return ConfigValuesServiceImpl::defaultCommissions().value(provider);
}

// Shows the built-in commissions at once and replaces them when the config service delivers
// values, so the card is not blank while it waits.
TovixPayCommissionCard::TovixPayCommissionCard(std::shared_ptr<ConfigValuesService> config, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("commissionCard"));
    auto* column = new QVBoxLayout(this);
    static const struct {
        const char* provider;
        // A pointer to the icon function, called when a row is built, so this static table does
        // not create icons itself.
        const AppIcon& (*icon)();
        int width;
        int height;
    } kProviders[] = {{"payme", &AppIcons::tovixPayPayme, 74, 24}, {"click", &AppIcons::tovixPayClick, 71, 18}, {"uzum", &AppIcons::tovixPayUzum, 71, 28}};
    bool first = true;
    for (const auto& entry : kProviders) {
        // Lines go between rows and not before the first: three providers give two lines.
        if (!first) column->addWidget(line(this));
        first = false;
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(this);
        // Drawn at the row's size: the logo files are larger and were cut at the label's edge.
        icon->setPixmap(AppIcon(entry.icon().file(), entry.width, entry.height).pixmap(icon->devicePixelRatioF()));
        icon->setFixedSize(entry.width, entry.height);
        row->addWidget(icon);
        row->addStretch();
        auto* texts = new QVBoxLayout;
        auto* value = textLabel(commissionOf({}, QString::fromLatin1(entry.provider)), QStringLiteral("commissionValue"), this);
        value->setAlignment(Qt::AlignRight);
        // The provider's key travels with the label, so the update below can find each label's
        // value without relying on the order of the rows.
        value->setProperty("provider", QString::fromLatin1(entry.provider));
        values_ << value;
        texts->addWidget(value);
        auto* note = textLabel(tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_COMMISSION_FIRST_MONTH")), QStringLiteral("commissionNote"), this);
        note->setAlignment(Qt::AlignRight);
        texts->addWidget(note);
        row->addLayout(texts);
        column->addLayout(row);
    }
    // Without a config service the defaults stay on the card.
    if (config) {
        sub_ = config->watchConfigValues([this](const ConfigValues& values) {
            // Every label is set again on each update, so a provider that has dropped out of the
            // remote values goes back to its default.
            for (auto* v : values_) v->setText(commissionOf(values.payCommissions, v->property("provider").toString()));
        });
    }
}

QStringList TovixPayCommissionCard::commissionTexts() const {
    QStringList out;
    for (auto* v : values_) out << v->text();
    return out;
}

// ---- delete dialog ----

ApplicationDeleteDialog::ApplicationDeleteDialog(const QString& name, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("applicationDeleteDialog"));
    setFixedWidth(480);
    setStyleSheet(QStringLiteral("#applicationDeleteDialog{background:white;border-radius:24px;}"
                                 "#deleteTitle{font-size:22px;font-weight:700;color:#222222;}"
                                 "#deleteMessage{font-size:16px;color:#6F6F6F;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::warningCircular(QColor(0xE5, 0x39, 0x35)).pixmap());
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = textLabel(tovix::tr(QStringLiteral("APPLICATIONS_DELETE_TITLE")), QStringLiteral("deleteTitle"), this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // The application's name is filled into the translated sentence. The finished text is kept in
    // a member as well as shown in the label.
    message_ = Translator::instance().tr(QStringLiteral("APPLICATIONS_DELETE_MESSAGE"), {}, {{QStringLiteral("name"), name}});
    auto* message = textLabel(message_, QStringLiteral("deleteMessage"), this);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new CustomButton(tovix::tr(QStringLiteral("APPLICATIONS_DELETE_CANCEL")), QColor(0xF2, 0xF4, 0xF7), QColor(0x22, 0x22, 0x22), this);
    cancel->setObjectName(QStringLiteral("deleteCancel"));
    auto* confirm = new CustomButton(tovix::tr(QStringLiteral("APPLICATIONS_DELETE_CONFIRM")), QColor(0xE5, 0x39, 0x35), Qt::white, this);
    confirm->setObjectName(QStringLiteral("deleteConfirm"));
    for (auto* b : {cancel, confirm}) {
        b->setFixedHeight(52);
        buttons->addWidget(b);
    }
    // The dialog just reports the answer and does not close itself; the code that opened it
    // connects to the signal and closes the modal with that value.
    connect(cancel, &CustomButton::clicked, this, [this] { Q_EMIT answered(false); });
    connect(confirm, &CustomButton::clicked, this, [this] { Q_EMIT answered(true); });
    column->addLayout(buttons);
    // The focus starts on cancel, so a key pressed out of habit does not confirm the removal.
    cancel->setFocus();
}

// ---- header buttons ----

ApplicationHeaderButton::ApplicationHeaderButton(const QString& label, QColor background, QColor foreground, QWidget* parent)
    : QAbstractButton(parent), background_(std::move(background)), foreground_(std::move(foreground)) {
    setText(label);
    setFixedSize(160, 48);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    spin_ = new QTimer(this);
    spin_->setInterval(16);
    // The angle grows by 8 degrees on each tick, so a full turn takes 360 / 8 = 45 ticks, about 45
    // x 16 = 720 ms. The remainder keeps it below 360.
    connect(spin_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void ApplicationHeaderButton::setLoading(bool loading) {
    // The page passes the flag on many state changes. An unchanged value returns here, so a
    // running spinner is not restarted.
    if (loading_ == loading) return;
    loading_ = loading;
    if (loading) spin_->start();
    else spin_->stop();
    update();
}

void ApplicationHeaderButton::mousePressEvent(QMouseEvent* e) {
    // The press is accepted and goes no further: the base class does not mark the button as down,
    // and the event does not travel on to the parent.
    if (ignoresTaps()) return e->accept();
    QAbstractButton::mousePressEvent(e);
}

void ApplicationHeaderButton::mouseReleaseEvent(QMouseEvent* e) {
    if (ignoresTaps()) {
        // The press may have come before the button began to ignore taps. Without this the button
        // would keep its pressed look, as the base class does not get to see the release.
        setDown(false);
        return e->accept();
    }
    QAbstractButton::mouseReleaseEvent(e);
}

void ApplicationHeaderButton::keyPressEvent(QKeyEvent* e) {
    // Just the keys that would click are swallowed; Tab and the others still reach the base class,
    // so the focus can move away from a busy button.
    if (ignoresTaps() && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) return e->accept();
    // Enter clicks at once on the press, while Space is left to the base class, which clicks on
    // release.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return click();
    QAbstractButton::keyPressEvent(e);
}

void ApplicationHeaderButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(box, isDown() ? background_.darker(108) : background_);
    if (hasFocus()) {
        p.setPen(QPen(foreground_, 1, Qt::DotLine));
        p.drawPath(box);
    }
    if (loading_) {
        QPen pen(foreground_, 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QRectF ring(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise. The minus sign makes
        // the ring turn clockwise, and a span of 270 leaves a gap of 90. At angle_ 8 the arc
        // starts at -128.
        p.drawArc(ring, -angle_ * 16, 270 * 16);
        // The ring takes the place of the label; the fixed size keeps the header from shifting.
        return;
    }
    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(foreground_);
    p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
}

// ---- details ----

ApplicationDetailsPage::ApplicationDetailsPage(ApplicationEntity application, ApplicationDetailsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    // The names set on this page and its children are the keys of the style rules that follow,
    // including those of the commission card, which sets no style of its own.
    setObjectName(QStringLiteral("applicationDetailsPage"));
    setStyleSheet(QStringLiteral("#applicationDetailsPage{background:white;}"
                                 "#applicationName{font-size:28px;font-weight:700;color:#222222;}"
                                 "#applicationsLine{background:#EEEEEE;}"
                                 "#sectionTitle{font-size:18px;font-weight:700;color:#222222;}"
                                 "#summaryCard,#dataCard,#commissionCard,#descriptionBox{border:1px solid #E0E0E0;border-radius:16px;}"
                                 "#summaryLabel,#dataLabel,#commissionNote{color:#6F6F6F;font-size:14px;}"
                                 "#summaryValue,#dataValue,#commissionValue{color:#222222;font-size:16px;font-weight:600;}"
                                 // The kit's body text, as the dialogs' descriptions have it.
                                 "#descriptionBox{color:#6F6F6F;font-size:16px;font-weight:400;padding:16px;}"
                                 "QPushButton#connectedShopsLink{border:none;color:#1F78FF;font-size:16px;}"
                                 "#contactPill{border:1px solid #E0E0E0;border-radius:18px;padding:6px 14px;}"
                                 "#contactPill QLabel{color:#222222;font-size:16px;}"));
    // Built from services_ and not from the parameter, which has been moved from by now. The
    // shortcuts and the subscription below need it to exist.
    bloc_ = new ApplicationDetailsBloc(std::move(application), services_.applications, services_.onboarding, services_.shops, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    auto* back = new CircularButton(AppIcons::arrowBack(), this);
    back->setObjectName(QStringLiteral("applicationBack"));
    back->setFixedSize(48, 48);
    connect(back, &CircularButton::clicked, this, [this] {
        if (services_.back) services_.back();
    });
    header->addWidget(back);
    name_ = textLabel(QString(), QStringLiteral("applicationName"), this);
    header->addWidget(name_, 1);
    edit_ = new ApplicationHeaderButton(tovix::tr(QStringLiteral("APPLICATIONS_EDIT")), kApplicationsAccent, Qt::white, this);
    edit_->setObjectName(QStringLiteral("applicationEdit"));
    delete_ = new ApplicationHeaderButton(tovix::tr(QStringLiteral("APPLICATIONS_DELETE")), QColor(0xF9, 0xF9, 0xF9), QColor(0xEB, 0x57, 0x57), this);
    delete_->setObjectName(QStringLiteral("applicationDelete"));
    install_ = new ApplicationHeaderButton(tovix::tr(QStringLiteral("APPLICATIONS_INSTALL")), kApplicationsAccent, Qt::white, this);
    install_->setObjectName(QStringLiteral("applicationInstall"));
    header->addWidget(edit_);
    header->addSpacing(16);
    header->addWidget(delete_);
    header->addWidget(install_);
    // Edit and install start the same setup request; render decides which of the two is visible.
    connect(edit_, &QAbstractButton::clicked, this, &ApplicationDetailsPage::requestOnboarding);
    connect(install_, &QAbstractButton::clicked, this, &ApplicationDetailsPage::requestOnboarding);
    connect(delete_, &QAbstractButton::clicked, this, &ApplicationDetailsPage::confirmDelete);
    column->addLayout(header);
    column->addWidget(line(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* row = new QHBoxLayout(content);
    row->setAlignment(Qt::AlignTop);
    // The summary card and the sections host are empty shells here. render fills them, and fills
    // them again whenever the application record changes.
    summary_ = new QFrame(content);
    summary_->setObjectName(QStringLiteral("summaryCard"));
    summary_->setFixedWidth(360);
    row->addWidget(summary_, 0, Qt::AlignTop);
    sectionsHost_ = new QWidget(content);
    sections_ = new QVBoxLayout(sectionsHost_);
    sections_->setAlignment(Qt::AlignTop);
    row->addWidget(sectionsHost_, 1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // Keys: Ctrl+E sets up (installs or edits), Ctrl+L lists the connected shops, Ctrl+D
    // deletes, Escape goes back. The card is opened from the list, whose row kept the focus: the
    // card takes it when it shows.
    const auto key = [this](QKeySequence sequence, auto fn) {
        auto* s = new QShortcut(sequence, this);
        // The shortcuts work while the focus is on this page or on one of its children. That is
        // why the page accepts focus and takes it when shown; otherwise they would be dead until
        // the first click.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, fn);
    };
    takeFocusWhenShown(this);
    key(QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
        // A shortcut works without its button, so it checks that one of the two is on offer. For
        // an application that cannot be set up here, both are hidden and the keys do nothing.
        if (edit_->isVisible() || install_->isVisible()) requestOnboarding();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        // The same condition under which the page offers setup changes: the payment service's
        // application, installed. The state is asked directly because there is no member for the
        // link.
        if (bloc_->state().application.isCompanyStatusActive && bloc_->state().application.id == kTovixPayApplicationId) requestConnectedShops();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
        if (delete_->isVisible()) confirmDelete();
    });
    key(QKeySequence(Qt::Key_Escape), [this] {
        if (services_.back) services_.back();
    });
    setFocusPolicy(Qt::StrongFocus);

    // react has to run before render. It compares the new state with shown_, which render
    // overwrites; in the other order no message or sheet request would look new.
    sub_ = bloc_->listen([this](const ApplicationDetailsState& s) {
        react(s);
        render(s);
    });
    render(bloc_->state());
}

void ApplicationDetailsPage::requestOnboarding() {
    // Checked before the request is sent, so a user without the right gets a message and no shops
    // are loaded.
    if (!mayChangeApplications(services_)) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("APPLICATIONS_NO_PERMISSION")), FlashBarType::error, 500);
        return;
    }
    const auto& running = bloc_->state().running;
    // The bloc turns these requests away too; stopping here avoids sending an event that would
    // have no effect.
    if (running.count(ApplicationDetailsAction::onboarding) || running.count(ApplicationDetailsAction::delete_)) return;
    bloc_->add(ApplicationDetailsOnboardingRequestedEvent{});
}

void ApplicationDetailsPage::requestConnectedShops() { bloc_->add(ApplicationDetailsConnectedShopsRequestedEvent{}); }

void ApplicationDetailsPage::confirmDelete() {
    if (!mayChangeApplications(services_)) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("APPLICATIONS_NO_PERMISSION")), FlashBarType::error, 500);
        return;
    }
    const auto& running = bloc_->state().running;
    // An open sheet or dialog blocks the question as well, so pressing Ctrl+D twice does not stack
    // two dialogs.
    if (running.count(ApplicationDetailsAction::onboarding) || running.count(ApplicationDetailsAction::delete_) || openSheet_) return;
    runDeleteDialog(bloc_->state().application.name.value_or(QString()));
}

// The name is taken by value, since the coroutine goes on after the caller has returned.
QCoro::Task<void> ApplicationDetailsPage::runDeleteDialog(QString name) {
    // The page can be destroyed while the dialog is open. The guarded pointer is tested after the
    // wait, before a member is touched.
    QPointer<ApplicationDetailsPage> self(this);
    auto* dialog = new ApplicationDeleteDialog(name);
    QObject::connect(dialog, &ApplicationDeleteDialog::answered, dialog, [dialog](bool yes) { closeModal(dialog, yes); });
    openSheet_ = dialog;
    auto asking = showDialogCustom<bool>(this, dialog);
    const std::optional<bool> confirmed = co_await std::move(asking);
    if (!self) co_return;
    openSheet_.clear();
    // Closing the dialog without an answer gives no value and counts as no; removal needs an
    // explicit yes.
    if (confirmed.value_or(false)) bloc_->add(ApplicationDetailsDeleteConfirmedEvent{});
}

// Handles the one-time parts of a state, the message and the sheet request, by comparing with the
// last state shown. A state that differs just in running passes through without a second flash
// bar.
void ApplicationDetailsPage::react(const ApplicationDetailsState& s) {
    const bool messageChanged = !shown_ || shown_->errorMessage != s.errorMessage;
    const bool sheetChanged = !shown_ || shown_->pendingSheet != s.pendingSheet;
    if (!messageChanged && !sheetChanged) return;
    if (messageChanged && s.errorMessage && !s.errorMessage->isEmpty()) AppFlashBar::show(this, *s.errorMessage, FlashBarType::error, 500);
    // A reset of pendingSheet is a change too, but it carries no sheet, so nothing opens.
    if (sheetChanged && s.pendingSheet) openSheet(*s.pendingSheet, s);
}

// Sends the reset first, so that a later request for the same sheet goes from none to set and is
// noticed again. The sheet works with the state passed in, whose shop lists were filled together
// with the request.
void ApplicationDetailsPage::openSheet(ApplicationDetailsSheet sheet, const ApplicationDetailsState& state) {
    // The request is taken up once.
    bloc_->add(ApplicationDetailsSheetDismissedEvent{});
    if (sheet == ApplicationDetailsSheet::connectedShops) {
        runConnectedShops(state);
    } else {
        runOnboarding(state);
    }
}

// Takes a copy of the state, because the listener's reference does not last through the wait. The
// sheet's result decides whether setup follows.
QCoro::Task<void> ApplicationDetailsPage::runConnectedShops(ApplicationDetailsState state) {
    QPointer<ApplicationDetailsPage> self(this);
    const QList<ConnectedShop> shops = resolveConnectedShops(state.configured, state.shops);
    // From the bottom edge, the window's width, as high as the window less 64.
    SheetOptions options;
    options.side = Side::bottom;
    // A window 900 high gives 836. One 300 high would give 236, so the lower bound of 320 applies.
    options.height = std::max(320, window()->height() - 64);
    options.radius = 24;
    auto showing = showModalSheet<bool>(
        this,
        [this, shops]() -> QWidget* {
            auto* content = new ConnectedShopsSheet(shops);
            // Both signals close the sheet and differ in the value: false ends here, true means
            // the user asked to configure.
            QObject::connect(content, &ConnectedShopsSheet::closeRequested, content, [content] { closeModal(content, false); });
            QObject::connect(content, &ConnectedShopsSheet::configureRequested, content, [content] { closeModal(content, true); });
            openSheet_ = content;
            QTableView* table = content->table();
            // Delayed until control is back in the event loop, as the sheet is still being built
            // here and is not on screen. The table is the timer's context, so the call is dropped
            // if the table is gone first.
            QTimer::singleShot(0, table, [table] { table->setFocus(); });
            return content;
        },
        options);
    const std::optional<bool> configure = co_await std::move(showing);
    if (!self) co_return;
    openSheet_.clear();
    // Setup opens after this sheet has closed and goes through requestOnboarding, so the
    // permission and running checks apply here too.
    if (configure.value_or(false)) requestOnboarding();
}

// Shows the setup sheet and, after it closes, has the application read again. The state is copied
// for the same reason as for the connected shops sheet.
QCoro::Task<void> ApplicationDetailsPage::runOnboarding(ApplicationDetailsState state) {
    QPointer<ApplicationDetailsPage> self(this);
    SheetOptions options;
    options.width = TovixPayOnboardingSheet::kWidth;
    auto showing = showModalSheet<bool>(
        this,
        [this, state] {
            auto* content = new TovixPayOnboardingSheet(state.application.id, state.shops, services_.onboarding, services_.applications);
            QObject::connect(content, &TovixPayOnboardingSheet::closeRequested, content, [content] { closeModal(content); });
            QObject::connect(content, &TovixPayOnboardingSheet::submittedSuccessfully, content, [content] {
                // The success view sits over the sheet; only its button closes both.
                auto* success = new TovixPayInstallSuccessView;
                success->setObjectName(QStringLiteral("tovixPayInstallSuccessSheet"));
                // The success view refers to the sheet under it by a guarded pointer, since the
                // sheet may be gone by the time the button is pressed.
                QPointer<TovixPayOnboardingSheet> sheet(content);
                QObject::connect(success, &TovixPayInstallSuccessView::closeRequested, success, [success, sheet] {
                    // The view on top closes first, then the sheet below it, with true as its
                    // result.
                    closeModal(success);
                    if (sheet) closeModal(sheet, true);
                });
                DialogOptions dialog;
                // A click beside the view must not close it, or the finished setup sheet would be
                // left open underneath.
                dialog.barrierDismissible = false;
                showDialogCustom<bool>(content, success, dialog);
            });
            openSheet_ = content;
            return content;
        },
        options);
    co_await std::move(showing);
    if (!self) co_return;
    openSheet_.clear();
    // Sent however the sheet was closed; its result is not looked at. The re-read shows whether
    // the application is installed now.
    bloc_->add(ApplicationDetailsRefreshedEvent{});
}

// Updates the page in two stages: the header on a change of application or running actions, the
// cards below just on a change of application.
void ApplicationDetailsPage::render(const ApplicationDetailsState& s) {
    const bool appChanged = !shown_ || shown_->application != s.application;
    const bool runningChanged = !shown_ || shown_->running != s.running;
    // Stored before the early return, so that react compares the next state with this one even
    // when nothing was redrawn.
    shown_ = s;
    if (!appChanged && !runningChanged) return;
    const ApplicationEntity& app = s.application;
    const bool tovixPay = app.id == kTovixPayApplicationId;
    const bool installed = app.isCompanyStatusActive;
    name_->setText(app.name.value_or(QString()));
    // For the payment service's application, installed shows edit and delete, and not installed
    // shows install. Another application shows none of the three.
    edit_->setVisible(tovixPay && installed);
    delete_->setVisible(tovixPay && installed);
    install_->setVisible(tovixPay && !installed);
    const bool onboarding = s.running.count(ApplicationDetailsAction::onboarding) > 0;
    const bool deleting = s.running.count(ApplicationDetailsAction::delete_) > 0;
    // The button of the running action spins while the other is made inert, in line with the
    // bloc's rule that setup and removal do not overlap.
    edit_->setLoading(onboarding);
    edit_->setInert(deleting);
    delete_->setLoading(deleting);
    delete_->setInert(onboarding);
    // Install has no inert state of its own; a tap on it during removal is turned away by
    // requestOnboarding.
    install_->setLoading(onboarding);
    // Without this stop every start and end of an action would rebuild the cards, and the
    // commission card would begin again from its defaults.
    if (!appChanged) return;

    // The summary card.
    delete summary_->layout();
    // Deleting a layout does not delete its widgets, so the old children are removed separately.
    // It is deferred so that a widget is not destroyed while one of its own signals may still be
    // running.
    for (auto* child : summary_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
    // A widget takes one layout at a time, so this works because the old one was deleted outright
    // and not deferred.
    auto* summary = new QVBoxLayout(summary_);
    summary->setContentsMargins(20, 20, 20, 20);
    auto* logo = new QLabel(summary_);
    logo->setPixmap(AppIcons::tovixLogo().pixmap());
    summary->addWidget(logo, 0, Qt::AlignHCenter);
    const QString empty = tovix::tr(QStringLiteral("APPLICATIONS_INFO_EMPTY_VALUE"));
    // Missing and empty text are treated alike. The name row goes without this fallback, and an
    // empty price reads as free.
    const auto orElse = [](const std::optional<QString>& v, const QString& fallback) { return v.value_or(QString()).isEmpty() ? fallback : *v; };
    const std::pair<const char*, QString> rows[] = {{"APPLICATIONS_INFO_NAME", app.name.value_or(QString())},
                                                    {"APPLICATIONS_INFO_DEVELOPER", orElse(app.createdBy, empty)},
                                                    {"APPLICATIONS_INFO_CATEGORY", orElse(app.category, empty)},
                                                    {"APPLICATIONS_INFO_PRICE", orElse(app.priceInfo, tovix::tr(QStringLiteral("APPLICATIONS_FREE")))}};
    for (const auto& [label, value] : rows) {
        summary->addWidget(line(summary_));
        auto* l = textLabel(tovix::tr(QString::fromLatin1(label)), QStringLiteral("summaryLabel"), summary_);
        l->setAlignment(Qt::AlignCenter);
        auto* v = textLabel(value, QStringLiteral("summaryValue"), summary_);
        v->setAlignment(Qt::AlignCenter);
        summary->addWidget(l);
        summary->addWidget(v);
    }

    // The sections.
    while (QLayoutItem* item = sections_->takeAt(0)) {
        // takeAt hands the item over to the caller, so it is deleted here. The closing stretch is
        // an item without a widget, hence the test.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    sectionTitles_.clear();
    contacts_.clear();
    // The old label is about to be deleted and an application that is not installed gets no new
    // one. Left set, the pointer would have installedAtText read a dead widget.
    installedAt_ = nullptr;
    const auto section = [this](const QString& titleKey, QWidget* body) {
        // The untranslated key is recorded, so sectionTitles does not depend on the language in
        // use.
        sectionTitles_ << titleKey;
        sections_->addWidget(textLabel(tovix::tr(titleKey), QStringLiteral("sectionTitle"), sectionsHost_));
        sections_->addWidget(body);
    };
    // The installation date and the link to the connected shops make sense just for an installed
    // application, so the whole section is left out otherwise.
    if (installed) {
        auto* card = new QFrame(sectionsHost_);
        card->setObjectName(QStringLiteral("dataCard"));
        auto* data = new QVBoxLayout(card);
        auto* first = new QHBoxLayout;
        first->addWidget(textLabel(tovix::tr(QStringLiteral("APPLICATIONS_INFO_INSTALLED_AT")), QStringLiteral("dataLabel"), card), 1);
        installedAt_ = textLabel(installedAtOf(app.appActivateDate), QStringLiteral("dataValue"), card);
        first->addWidget(installedAt_);
        data->addLayout(first);
        data->addWidget(line(card));
        auto* second = new QHBoxLayout;
        second->addWidget(textLabel(tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_CONNECTED_SHOPS")), QStringLiteral("dataLabel"), card), 1);
        auto* link = new QPushButton(tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_SHOW_LIST")) + QStringLiteral("  ›"), card);
        link->setObjectName(QStringLiteral("connectedShopsLink"));
        link->setCursor(Qt::PointingHandCursor);
        connect(link, &QPushButton::clicked, this, &ApplicationDetailsPage::requestConnectedShops);
        second->addWidget(link);
        data->addLayout(second);
        section(QStringLiteral("APPLICATIONS_DATA"), card);
    }
    // The short description stands in when the full one is missing or empty. With neither, the
    // section still appears, with an empty box.
    const QString description = app.fullDescription.value_or(QString()).isEmpty() ? app.shortDescription.value_or(QString()) : *app.fullDescription;
    auto* box = textLabel(description, QStringLiteral("descriptionBox"), sectionsHost_);
    section(QStringLiteral("APPLICATIONS_DESCRIPTION"), box);
    if (tovixPay) section(QStringLiteral("APPLICATIONS_TOVIX_PAY_COMMISSION"), new TovixPayCommissionCard(services_.config, sectionsHost_));
    if (hasContactInfo(app)) {
        auto* pills = new QWidget(sectionsHost_);
        auto* flow = new QHBoxLayout(pills);
        flow->setContentsMargins(0, 0, 0, 0);
        const auto pill = [this, pills, flow](const AppIcon& icon, const QString& text) {
            auto* p = new QFrame(pills);
            p->setObjectName(QStringLiteral("contactPill"));
            auto* r = new QHBoxLayout(p);
            auto* i = new QLabel(p);
            i->setPixmap(icon.pixmap());
            r->addWidget(i);
            auto* label = new QLabel(text, p);
            label->setObjectName(QStringLiteral("contactText"));
            r->addWidget(label);
            flow->addWidget(p);
            // The text is kept beside the widget in the order shown, phones first and then the
            // site, so contactTexts need not search the labels.
            contacts_ << text;
        };
        for (const auto& phone : app.phoneNumbers) pill(AppIcons::phone(), phone);
        if (!app.site.value_or(QString()).isEmpty()) pill(AppIcons::info(), *app.site);
        flow->addStretch();
        section(QStringLiteral("APPLICATIONS_CONTACTS"), pills);
    }
    // Takes up the spare height below the last section. The loop above removes it again on the
    // next rebuild, so stretches do not pile up.
    sections_->addStretch();
}

QStringList ApplicationDetailsPage::sectionTitles() const { return sectionTitles_; }
// Empty while the application is not installed, as there is no label then.
QString ApplicationDetailsPage::installedAtText() const { return installedAt_ ? installedAt_->text() : QString(); }
QStringList ApplicationDetailsPage::contactTexts() const { return contacts_; }

}  // namespace tovix::applications
