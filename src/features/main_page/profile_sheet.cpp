/*
 * Builds the profile flow: the button, the sheet with shop change, log export and sign-out, the
 * confirmations, and the support menu. A sheet or dialog ends through closeModal, and the value
 * given there is the answer its opener awaits; closing without a value means no choice. The
 * profile sheet does not end the session itself, it only answers "logout" or "force logout".
 * Methods that wait for an answer are coroutines, and their widget may be destroyed meanwhile, so
 * they hold a QPointer and test it before touching members again. Long presses are measured
 * between the times of the input events.
 */
#include "features/main_page/profile_sheet.h"
#include "core/utils/functions/shop_clock.h"

#include "core/services/logging/network_log_sanitizer.h"
#include "features/shared/gcc_workarounds.h"

#include "core/debugging/presentation/diagnostic_export_dialog.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/main_page/main_bloc.h"

#include <QDate>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tovix::main_page {

namespace {

const QColor kRed{0xF0, 0x44, 0x38};
const QColor kLight{0xF5, 0xF5, 0xF5};

// Word wrap is on by default, so a caller that needs a single line has to switch it off, as the
// profile button does for the shop name.
QLabel* text(const QString& t, const char* name, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

// A header row: the kit's round close button after the title, or its back button before it.
enum class HeaderButton { close,
                          back };
// Both kinds of button close the modal without a value. The coroutine that opened it then gets an
// empty optional, which it treats as a cancelled choice.
QHBoxLayout* header(QWidget* owner, const QString& title, HeaderButton kind) {
    auto* row = new QHBoxLayout;
    const bool back = kind == HeaderButton::back;
    auto* close = new CircularButton(back ? AppIcons::arrowBack() : AppIcons::close(), owner);
    close->setObjectName(QStringLiteral("sheetClose"));
    QObject::connect(close, &QAbstractButton::clicked, owner, [owner] { closeModal(owner); });
    auto* label = text(title, "sheetTitle", owner);
    if (back) {
        row->addWidget(close);
        row->addWidget(label, 1);
    } else {
        row->addWidget(label, 1);
        row->addWidget(close);
    }
    return row;
}

// A missing or empty name gives an empty string, so initials can be joined without further tests:
// "anna" and no last name give "A".
QString firstLetter(const std::optional<QString>& s) {
    return s && !s->isEmpty() ? s->left(1).toUpper() : QString();
}

// The user's picture through the image cache, `side` square with rounded corners, covering its
// box; it stays hidden until it has loaded, leaving what lies under it (initials, an outline).
CustomCachedNetworkImage* userPicture(QWidget* under, const QString& url, int side, int radius) {
    auto* picture = new CustomCachedNetworkImage(url, side, side, 24, under);
    picture->setObjectName(QStringLiteral("userPicture"));
    picture->setRadius(radius);
    picture->setFit(Qt::KeepAspectRatioByExpanding);
    // The picture lies over the widget that handles the tap. Without this it could take the mouse
    // press itself.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setVisible(picture->phase() == CustomCachedNetworkImage::Phase::image);
    return picture;
}

}  // namespace

// --- profile button -------------------------------------------------------------------------

ProfileButton::ProfileButton(std::optional<QString> firstName, std::optional<QString> lastName, QString shopName, QString imageUrl,
                             bool expanded, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("profileButton"));
    setCursor(Qt::PointingHandCursor);
    initials_ = firstLetter(firstName) + firstLetter(lastName);
    // Unlike the avatar's initials, the letter after the first name keeps its case: "Anna" and
    // "smith" give the name "Anna s." and the initials "AS". Without a last name a blank stands in
    // its place.
    const QString lastInitial = lastName && !lastName->isEmpty() ? lastName->left(1) + QLatin1Char('.') : QStringLiteral(" ");
    name_ = firstName.value_or(QString()) + QLatin1Char(' ') + lastInitial;
    // The whole button shimmers while the user is not loaded.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(8, 4, 8, 4);
    // The initials on a blue circle until the picture shows, and for good when it cannot.
    auto* avatar = text(initials_, "profileAvatar", content);
    avatar->setFixedSize(32, 32);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("background:#4993DD;color:white;border-radius:16px;"));
    if (!imageUrl.isEmpty()) {
        auto* picture = userPicture(avatar, imageUrl, 32, 16);
        connect(picture, &CustomCachedNetworkImage::phaseChanged, this, [this, avatar, picture](CustomCachedNetworkImage::Phase phase) {
            // While loading, and after a failure, the initials and their circle stay. Once the
            // image is there both are cleared, so nothing shows through its transparent parts.
            if (phase != CustomCachedNetworkImage::Phase::image) return;
            avatar->setText(QString());
            avatar->setStyleSheet(QStringLiteral("background:transparent;"));
            picture->show();
            showsPicture_ = true;
        });
    }
    row->addWidget(avatar);
    if (expanded) {
        auto* column = new QVBoxLayout;
        column->addWidget(text(name_, "profileName", content));
        auto* shop = text(shopName, "profileShop", content);
        shop->setWordWrap(false);
        column->addWidget(shop);
        row->addLayout(column, 1);
    }
    // Only a user with neither name counts as not loaded; one name is enough to stop the shimmer.
    shimmer_ = new MakeShimmer(content, !firstName && !lastName, this);
    shimmer_->setObjectName(QStringLiteral("profileButtonShimmer"));
    outer->addWidget(shimmer_);
}

QString ProfileButton::initials() const {
    return initials_;
}

QString ProfileButton::nameText() const {
    return name_;
}

// Qt sends the release to the widget that took the press, even when the pointer has left it. The
// test of the position lets the user cancel a tap by moving away before letting go.
void ProfileButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

// --- action tile ----------------------------------------------------------------------------

ActionTile::ActionTile(const QString& label, QWidget* parent, const QString& iconFile) : QWidget(parent), iconFile_(iconFile) {
    setObjectName(QStringLiteral("actionTile"));
    // A subclass of QWidget does not paint a style sheet background by itself; this attribute
    // makes Qt draw it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#actionTile { background: #F5F5F5; border-radius: 16px; }"));
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab like the sheet's buttons.
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(5);
    // Without an icon file icon_ stays null, so code that uses it has to test it first.
    if (!iconFile_.isEmpty()) {
        icon_ = new QLabel(this);
        icon_->setObjectName(QStringLiteral("actionTileIcon"));
        icon_->setPixmap(AppIcon(iconFile_, 20, 20).pixmap());
        row->addWidget(icon_);
    }
    label_ = text(label, "actionTileLabel", this);
    row->addWidget(label_, 1);
    trailing_ = text(QStringLiteral("›"), "actionTileTrailing", this);
    row->addWidget(trailing_);
    spinner_ = new AppLoadingIndicator(16, QColor(0x1F, 0x78, 0xFF), this);
    spinner_->setObjectName(QStringLiteral("actionTileSpinner"));
    spinner_->hide();
    row->addWidget(spinner_);
    // The tile is one control: a tap on its icon or texts is the tile's. (The sheet makes the
    // texts of a modal selectable, and a selectable text keeps the tap for a selection.)
    for (QWidget* part : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(label_), static_cast<QWidget*>(trailing_), spinner_}) {
        // The icon is null for a tile made without an icon file.
        if (part) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// A busy tile swaps its arrow for the spinner, greys its icon and ignores taps by mouse and by
// key. The former label is not kept, so the caller passes the text to show both when it starts and
// when it ends the busy state.
void ActionTile::setBusy(bool busy, const QString& label) {
    busy_ = busy;
    label_->setText(label);
    trailing_->setVisible(!busy);
    spinner_->setVisible(busy);
    if (icon_) icon_->setPixmap(AppIcon(iconFile_, 20, 20, busy ? std::optional<QColor>(QColor(0x98, 0xA2, 0xB3)) : std::nullopt).pixmap());
}

QString ActionTile::label() const {
    return label_->text();
}

void ActionTile::mouseReleaseEvent(QMouseEvent* e) {
    if (!busy_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

void ActionTile::keyPressEvent(QKeyEvent* e) {
    // Enter on the number pad arrives with the keypad modifier, which is masked out here so that
    // it works like Return. Any other modifier, such as Ctrl, leaves the key to the base class.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Repeats of a held key are left out, so holding Enter gives one tap and not a series.
    if (plain && !e->isAutoRepeat() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        if (!busy_) Q_EMIT tapped();
        // The key is accepted even while the tile is busy. Otherwise it would travel on to the
        // parent widgets and could trigger something there.
        return e->accept();
    }
    QWidget::keyPressEvent(e);
}

// --- profile sheet --------------------------------------------------------------------------

ProfileSheet::ProfileSheet(MainBloc* bloc, Services services, QWidget* parent)
    : QWidget(parent), bloc_(bloc), services_(std::move(services)) {
    setObjectName(QStringLiteral("profileSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addLayout(header(this, tovix::tr(QStringLiteral("ACCOUNT")), HeaderButton::close));
    // The user is read once, when the sheet is built, and a null bloc gives an empty user. The
    // texts set below therefore show the state at opening time.
    const UserEntity user = bloc ? bloc->state().user : UserEntity{};
    QStringList parts;
    if (user.firstName) parts << *user.firstName;
    if (user.lastName) parts << *user.lastName;
    // The user block: the picture (its error outline when it cannot be loaded), the name and the
    // shop in grey.
    auto* userBlock = new QWidget;
    auto* userRow = new QHBoxLayout(userBlock);
    userRow->setContentsMargins(0, 0, 0, 0);
    userRow->setSpacing(12);
    auto* picture = new QLabel(userBlock);
    picture->setObjectName(QStringLiteral("profileSheetPicture"));
    picture->setFixedSize(48, 48);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("#profileSheetPicture { background: #F5F5F5; border-radius: 16px; }"));
    // Drawn on the label under the image, both when there is no address to load and when loading
    // fails.
    const auto outline = [picture] {
        picture->setPixmap(AppIcon(QStringLiteral("warning_circular.svg"), 24, 24, QColor(0x98, 0xA2, 0xB3)).pixmap());
    };
    const QString imageUrl = user.imageUrl.value_or(QString());
    if (imageUrl.isEmpty()) outline();
    else {
        auto* image = userPicture(picture, imageUrl, 48, 16);
        connect(image, &CustomCachedNetworkImage::phaseChanged, this, [this, image, outline](CustomCachedNetworkImage::Phase phase) {
            // Any phase other than loading is final for the display: the image is shown, or it is
            // hidden and the outline appears in its place.
            if (phase == CustomCachedNetworkImage::Phase::loading) return;
            showsPicture_ = phase == CustomCachedNetworkImage::Phase::image;
            image->setVisible(showsPicture_);
            if (!showsPicture_) outline();
        });
    }
    userRow->addWidget(picture);
    auto* userText = new QVBoxLayout;
    userText->setSpacing(2);
    // Only the names that exist are joined, so a user with just a last name gets no leading space.
    name_ = text(parts.join(QLatin1Char(' ')).trimmed(), "profileSheetName", userBlock);
    name_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    userText->addWidget(name_);
    auto* shop = text(user.shopName.value_or(QString()), "profileSheetShop", userBlock);
    shop->setStyleSheet(QStringLiteral("color: #667085;"));
    userText->addWidget(shop);
    userRow->addLayout(userText, 1);
    // The block shimmers while the user is not loaded.
    auto* userShimmer = new MakeShimmer(userBlock, imageUrl.isEmpty() && !user.firstName && !user.lastName, this);
    userShimmer->setObjectName(QStringLiteral("profileSheetUserShimmer"));
    column->addWidget(userShimmer);
    auto* logout = new CustomButton(tovix::tr(QStringLiteral("LOGOUT")), kLight, kRed, this);
    logout->setObjectName(QStringLiteral("profileLogout"));
    logout->setFixedHeight(48);
    logout_ = logout;
    column->addWidget(logout);
    column->addStretch(1);
    changeShop_ = new ActionTile(tovix::tr(QStringLiteral("CHANGE_SHOP")), this, QStringLiteral("shop.svg"));
    logs_ = new ActionTile(tovix::tr(QStringLiteral("DOWNLOAD_LOGS")), this, QStringLiteral("download.svg"));
    about_ = new ActionTile(tovix::tr(QStringLiteral("ABOUT_APP")), this, QStringLiteral("info.svg"));
    column->addWidget(changeShop_);
    column->addWidget(logs_);
    column->addWidget(about_);
    // The handlers below drop the tasks they start. A QCoro task begins at once and goes on after
    // its handle is gone, so confirmLogout, changeShop and downloadLogs can outlive both the click
    // and this sheet, and each guards itself with its own pointer.
    QPointer<ProfileSheet> self(this);
    connect(logout, &QAbstractButton::clicked, this, [self] {
        if (self) self->confirmLogout();
    });
    connect(changeShop_, &ActionTile::tapped, this, [self] {
        if (self) self->changeShop();
    });
    connect(logs_, &ActionTile::tapped, this, [self] {
        if (self) self->downloadLogs();
    });
    connect(about_, &ActionTile::tapped, this, [self] {
        if (!self) return;
        showDialogCustom<bool>(self, new AppInfoDialog(self->services_.appVersion));
    });
}

// Opens the confirmation over this sheet and translates its answer into the one this sheet gives:
// "yes" becomes "logout" and "force" becomes "force logout". Without an answer the profile sheet
// stays open.
QCoro::Task<void> ProfileSheet::confirmLogout() {
    QPointer<ProfileSheet> self(this);
    SheetOptions options;
    options.side = Side::left;
    options.width = 384;
    options.isFirstLayer = false;
    auto asking = showModalSheet<QString>(
        this, [] { return new LogoutConfirmSheet; }, options);
    const std::optional<QString> answer = co_await std::move(asking);
    // The sheet may have been destroyed during the wait, so the pointer is tested before it is
    // closed.
    if (!self || !answer) co_return;
    if (*answer == QLatin1String("yes")) closeModal(self, QStringLiteral("logout"));
    if (*answer == QLatin1String("force")) closeModal(self, QStringLiteral("force logout"));
}

// Lets the cashier pick a shop, asks again if open cheques would be lost, and only then adds the
// change to the bloc. Both the sheet and the bloc are tested after each wait, since either may be
// gone by then. The list and the current shop are those at the moment of the tap, even if the
// state changes while the choice is open.
QCoro::Task<void> ProfileSheet::changeShop() {
    QPointer<ProfileSheet> self(this);
    if (!bloc_) co_return;
    const UserEntity user = bloc_->state().user;
    QList<Option> options;
    for (const auto& shop : user.shops) options << Option{shop.id.value_or(QString()), shop.name.value_or(QString()), std::nullopt};
    const Option current{user.currentShopId.value_or(QString()), user.shopName.value_or(QString()), std::nullopt};
    SheetOptions sheet;
    sheet.side = Side::left;
    sheet.width = 384;
    sheet.isFirstLayer = false;
    auto choosing = showModalSheet<QString>(
        this, [options, current] { return new ChangeShopSheet(options, current); }, sheet);
    const std::optional<QString> key = co_await std::move(choosing);
    // Picking the shop that is already current ends here, with no event and with the profile sheet
    // still open.
    if (!self || !key || !self->bloc_ || *key == user.currentShopId.value_or(QString())) co_return;
    QString name;
    // The choice brings back only the key, so the name for the event is looked up in the same list
    // that was offered. If a key occurs twice, the later entry gives the name.
    for (const auto& o : options) {
        if (o.key == *key) name = o.name.value_or(QString());
    }
    // The change drops the quick sale's cheques, which live nowhere else: the cashier says first.
    const QStringList cheques = self->services_.chequesAShopChangeDrops ? self->services_.chequesAShopChangeDrops() : QStringList();
    // The cheques are asked for after the choice, so the warning names those open at that moment.
    // With none open, or with no callback set, the change goes ahead without a question.
    if (!cheques.isEmpty()) {
        auto* dialog = new CommonAlertDialog(
            QStringLiteral("warning_circular"), tovix::tr(QStringLiteral("CHANGE_SHOP_OPEN_CHEQUES_TITLE")),
            Translator::instance().tr(QStringLiteral("CHANGE_SHOP_OPEN_CHEQUES"), {}, {{QStringLiteral("cheques"), cheques.join(QStringLiteral(", "))}}),
            [](QDialog& d) { d.accept(); }, tovix::tr(QStringLiteral("CANCEL")), tovix::tr(QStringLiteral("CHANGE_SHOP")), self.data());
        dialog->setObjectName(QStringLiteral("changeShopDropsCheques"));
        auto waiting = showKitDialog(self.data(), dialog);
        const bool change = co_await std::move(waiting);
        // A refusal leaves everything as it was: no event has been sent yet and the profile sheet
        // remains open.
        if (!change || !self || !self->bloc_) co_return;
    }
    // The event is added while this sheet is still open, and closing comes last. The value
    // "changeShop" tells the opener why the sheet closed.
    self->bloc_->add(ChangeShopEvent{*key, name});
    closeModal(self, QStringLiteral("changeShop"));
}

namespace {

// An exception pointer does not reveal its type, so it is thrown again here and caught by type. An
// export error brings its own kind and reason; anything else falls through to the general text,
// with its message passed through the sanitizer. The pointer must not be null, which the caller
// tests.
QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DiagnosticExportFailedError& e) {
        return diagnosticExportFailureText(e.failure(), e.reason());
    } catch (...) {
    }
    return diagnosticExportFailureText(DiagnosticExportFailure::other, NetworkLogSanitizer::safeError(failure));
}

}  // namespace

// Asks for the sources, runs the export and reports the result in a flash bar. Nothing happens
// while a run is in progress or when no export is provided.
QCoro::Task<void> ProfileSheet::downloadLogs() {
    if (downloading_ || !services_.downloadLogs) co_return;
    QPointer<ProfileSheet> self(this);
    // A copy in the coroutine's own frame, so the callbacks remain valid through the waits even if
    // the sheet and its services are destroyed.
    const DiagnosticLogDownload download = services_.downloadLogs;
    // Running from the tap on, so a second tap opens no second choice; the tile says so only
    // once the choice is made and the download really starts.
    downloading_ = true;
    std::exception_ptr failure;
    std::optional<QString> saved;
    try {
        auto choosing = download.chooseSources(this);
        const std::optional<DiagnosticExportSources> sources = co_await std::move(choosing);
        if (!self) co_return;
        // A cancelled choice must release the flag, or the tile would ignore taps for as long as
        // the sheet lives. The tile itself is not busy yet, so its label needs no reset.
        if (!sources) {
            self->downloading_ = false;
            co_return;
        }
        self->logs_->setBusy(true, tovix::tr(QStringLiteral("DOWNLOADING")));
        auto running = download.exportLogs(*sources);
        saved = co_await std::move(running);
    } catch (...) {
        // Kept for later rather than reported here, so that success and failure both pass through
        // the same reset of the flag and the tile.
        failure = std::current_exception();
    }
    if (!self) co_return;
    self->downloading_ = false;
    self->logs_->setBusy(false, tovix::tr(QStringLiteral("DOWNLOAD_LOGS")));
    if (failure) {
        AppFlashBar::show(self, failureText(failure), FlashBarType::error, 560);
    } else {
        // The export can end without an error and without a saved value. That is shown as
        // information, not as a success.
        AppFlashBar::show(self, diagnosticExportSavedText(saved), saved ? FlashBarType::success : FlashBarType::info, 560);
    }
}

// --- change of shop -------------------------------------------------------------------------

ChangeShopSheet::ChangeShopSheet(QList<Option> shops, Option current, QWidget* parent) : QWidget(parent) {
    // Builds a tile for each shop, and a tap closes the sheet with that shop's key. The sheet
    // changes nothing itself; what follows is up to ProfileSheet::changeShop.
    setObjectName(QStringLiteral("changeShopSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addLayout(header(this, tovix::tr(QStringLiteral("CHANGE_SHOP")), HeaderButton::back));
    for (const auto& shop : shops) {
        // The current shop is highlighted but can still be tapped. It answers its own key, which
        // changeShop recognises as no change.
        const bool isCurrent = shop.key == current.key;
        auto* tile = new CustomButton(shop.name.value_or(QString()) + (isCurrent ? QStringLiteral("  ✓") : QString()),
                                      isCurrent ? AppIcons::kBrandBlue : kLight, isCurrent ? Qt::white : Qt::black, this);
        tile->setObjectName(QStringLiteral("shopTile"));
        // The key is also stored on the widget, because all tiles share one object name and tileOf
        // tells them apart by this property.
        tile->setProperty("shopKey", shop.key.value_or(QString()));
        tile->setProperty("current", isCurrent);
        tile->setFixedHeight(56);
        const QString key = shop.key.value_or(QString());
        QPointer<ChangeShopSheet> self(this);
        connect(tile, &QAbstractButton::clicked, this, [self, key] {
            if (self) closeModal(self, key);
        });
        column->addWidget(tile);
    }
    column->addStretch(1);
}

// Answers the first tile with this key, or null when no tile has it.
QWidget* ChangeShopSheet::tileOf(const QString& key) const {
    for (auto* w : findChildren<QWidget*>(QStringLiteral("shopTile"))) {
        if (w->property("shopKey").toString() == key) return w;
    }
    return nullptr;
}

// --- sign-out confirmations -----------------------------------------------------------------

LogoutConfirmSheet::LogoutConfirmSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("logoutConfirmSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addLayout(header(this, tovix::tr(QStringLiteral("LOGOUT")), HeaderButton::back));
    column->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::warningCircular().pixmap());
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* confirm = text(tovix::tr(QStringLiteral("LOGOUT_CONFIRM")), "logoutConfirmText", this);
    confirm->setAlignment(Qt::AlignCenter);
    column->addWidget(confirm);
    column->addStretch(1);
    auto* yes = new CustomButton(tovix::tr(QStringLiteral("LOGOUT_YES")), kLight, kRed, this);
    yes->setObjectName(QStringLiteral("logoutYes"));
    yes->setFixedHeight(48);
    // The clicked signal does not tell how long the button was held. The filter sees the press and
    // the release before the button does and measures the time between them.
    yes->installEventFilter(this);
    yes_ = yes;
    // Enter and Space on the ringed button; a click is judged by its length below.
    connect(yes, &QAbstractButton::clicked, this, [this] { closeModal(this, QStringLiteral("yes")); });
    column->addWidget(yes);
    auto* cancel = new CustomButton(tovix::tr(QStringLiteral("CANCEL")), kLight, Qt::black, this);
    cancel->setObjectName(QStringLiteral("logoutCancel"));
    cancel->setFixedHeight(48);
    cancel_ = cancel;
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    column->addWidget(cancel);
}

// Notes the time of the press and lets the button have it, then decides at the release. A press
// held for exactly kLongPressMs already answers "force"; a shorter one answers "yes". Returning
// true keeps the release from the button, which would otherwise emit clicked and close the modal a
// second time.
bool LogoutConfirmSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == yes_) {
        if (event->type() == QEvent::MouseButtonPress) {
            pressedAt_ = scanner::inputTime(*static_cast<QInputEvent*>(event));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const bool longPress = scanner::millisecondsBetween(pressedAt_, scanner::inputTime(*static_cast<QInputEvent*>(event))) >= kLongPressMs;
            closeModal(this, longPress ? QStringLiteral("force") : QStringLiteral("yes"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Warns about unsent work and about drafts that go with the sign-out, and answers "force_logout"
// while work is unsent or "logout" when none is left. The summary is copied from inputs_ because
// the parameter has been moved from by then. This needs inputs_ declared before summary_, as
// members are built in the order of declaration.
SyncRequiredDialog::SyncRequiredDialog(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)), summary_(inputs_.summary) {
    setObjectName(QStringLiteral("syncRequiredDialog"));
    setFixedWidth(608);
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::warningTriangular().pixmap());
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    title_ = text(QString(), "dialogTitle", this);
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    description_ = text(QString(), "dialogText", this);
    description_->setAlignment(Qt::AlignCenter);
    column->addWidget(description_);
    drafts_ = text(QString(), "signOutDrafts", this);
    drafts_->setAlignment(Qt::AlignCenter);
    column->addWidget(drafts_);
    receiptDrafts_ = text(QString(), "signOutReceiptDrafts", this);
    receiptDrafts_->setAlignment(Qt::AlignCenter);
    column->addWidget(receiptDrafts_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("signOutProgress"));
    progress_->setTextVisible(false);
    progress_->setFixedHeight(8);
    column->addWidget(progress_);
    progressText_ = text(QString(), "signOutProgressText", this);
    progressText_->setAlignment(Qt::AlignCenter);
    column->addWidget(progressText_);
    auto* wait = new CustomButton(tovix::tr(QStringLiteral("SIGN_OUT_WAIT")), kLight, Qt::black, this);
    wait->setObjectName(QStringLiteral("signOutWait"));
    wait->setFixedHeight(48);
    wait_ = wait;
    connect(wait, &QAbstractButton::clicked, this, [this] { startWaiting(); });
    column->addWidget(wait);
    auto* button = new CustomButton(tovix::tr(QStringLiteral("LOGOUT_ANYWAY")), kRed, Qt::white, this);
    button->setObjectName(QStringLiteral("logoutAnyway"));
    button->setFixedHeight(48);
    button_ = button;
    connect(button, &QAbstractButton::clicked, this, [this] {
        // Set before closing, so that a queue update arriving meanwhile is ignored by apply and
        // cannot close the modal again with a different answer.
        closing_ = true;
        closeModal(this, unsent() ? QStringLiteral("force_logout") : QStringLiteral("logout"));
    });
    column->addWidget(button);
    // The draft lists are filled in once, since only the summary is updated while the dialog is
    // open. The texts that depend on it are left to render.
    if (!inputs_.drafts.isEmpty()) {
        drafts_->setText(Translator::instance().tr(QStringLiteral("SIGN_OUT_DRAFTS"), {},
                                                   {{QStringLiteral("drafts"), inputs_.drafts.join(QStringLiteral(", "))}}));
    }
    drafts_->setVisible(!inputs_.drafts.isEmpty());
    if (!inputs_.receiptDrafts.isEmpty()) {
        receiptDrafts_->setText(Translator::instance().tr(QStringLiteral("SIGN_OUT_RECEIPT_DRAFTS"), {},
                                                          {{QStringLiteral("drafts"), inputs_.receiptDrafts.join(QStringLiteral(", "))}}));
    }
    receiptDrafts_->setVisible(!inputs_.receiptDrafts.isEmpty());
    render();
}

// Watching starts when the dialog is shown and not in the constructor, because an update may close
// the modal, which must exist by then. Show events can come more than once, and the test for an
// active subscription prevents a second one.
void SyncRequiredDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (watching_.isActive() || !inputs_.watch) return;
    QPointer<SyncRequiredDialog> self(this);
    watching_ = inputs_.watch([self](const OutboundExitSummary& summary) {
        if (self) self->apply(summary);
    });
}

void SyncRequiredDialog::apply(const OutboundExitSummary& summary) {
    // Once an answer has been given, later summaries must not change the texts or close the modal
    // again.
    if (closing_) return;
    summary_ = summary;
    // Work queued during the wait raises the total, and the total never falls here, so finished
    // items stay counted. With a total of 5, a summary of 8 items of which 1 has failed gives
    // max(5, 7) = 7.
    if (waiting_) total_ = std::max(total_, summary_.count - summary_.failedCount);
    // Everything went: a warning about drafts alone stays until the cashier answers it, unless
    // the cashier asked to wait for the sending, which answers it.
    if (!unsent() && (waiting_ || !draftsGo())) {
        closing_ = true;
        closeModal(this, QStringLiteral("logout"));
        return;
    }
    // Only work that waiting cannot send is left: the wait is over.
    if (waiting_ && sendable() <= 0 && !summary_.legacyUncounted) waiting_ = false;
    render();
}

// Starts the wait only if there is something that can be sent, and only once. The flag and the
// total are set before sendNow, so a summary that arrives during that call is already treated as
// part of the wait. Without a sendNow callback the dialog just follows the queue.
void SyncRequiredDialog::startWaiting() {
    if (waiting_ || sendable() <= 0) return;
    waiting_ = true;
    total_ = sendable();
    if (inputs_.sendNow) inputs_.sendNow();
    // The keys stay with the dialog: the wait button goes, and the next one must not take them
    // and sign out on a stray Enter.
    setFocus(Qt::OtherFocusReason);
    render();
}

// Sets the title, description, wait button and progress from the current summary and the waiting
// state. It can be called again after any change, as it keeps nothing of its own.
void SyncRequiredDialog::render() {
    const bool failed = summary_.hasFailedPermanently;
    if (unsent()) {
        title_->setText(tovix::tr(failed ? QStringLiteral("SYNC_ERRORS_TITLE") : QStringLiteral("SYNC_REQUIRED_TITLE")));
        // Uncounted work with a count of 0 is shown as "?", since a plain 0 would contradict the
        // warning. A known count is shown as it is, even when uncounted work exists beside it.
        const QString count = summary_.legacyUncounted && summary_.count == 0 ? QStringLiteral("?") : QString::number(summary_.count);
        description_->setText(Translator::instance().tr(failed ? QStringLiteral("SYNC_ERRORS_DESCRIPTION") : QStringLiteral("SYNC_REQUIRED_DESCRIPTION"),
                                                        {},
                                                        {{QStringLiteral("count"), count}, {QStringLiteral("failed"), QString::number(summary_.failedCount)}}));
    } else {
        // Nothing is unsent here, so the dialog is about drafts alone. When both kinds exist, the
        // title is the one for the sale drafts, and the receipt drafts appear in their own text.
        title_->setText(tovix::tr(inputs_.drafts.isEmpty() ? QStringLiteral("SIGN_OUT_RECEIPT_DRAFTS_TITLE") : QStringLiteral("SIGN_OUT_DRAFTS_TITLE")));
        description_->clear();
    }
    description_->setVisible(!description_->text().isEmpty());
    // Waiting is offered only while it can help: with nothing but failed work left, the button is
    // hidden and signing out anyway or closing remains.
    wait_->setVisible(unsent() && !waiting_ && sendable() > 0);
    progress_->setVisible(waiting_);
    progressText_->setVisible(waiting_);
    if (waiting_) {
        // What has been sent is the total less what can still be sent: a total of 7 with 3
        // remaining gives 4. The clamp keeps the value between 0 and the total.
        const int sent = std::clamp(total_ - sendable(), 0, total_);
        // A range of 0 to 0 would turn the bar into Qt's endless busy display, so its upper end is
        // at least 1.
        progress_->setRange(0, std::max(1, total_));
        progress_->setValue(sent);
        progressText_->setText(Translator::instance().tr(QStringLiteral("SIGN_OUT_WAIT_PROGRESS"), {},
                                                         {{QStringLiteral("sent"), QString::number(sent)}, {QStringLiteral("total"), QString::number(total_)}}));
    }
}

// The second question before a forced sign-out. Only the confirm button answers true; cancel and
// the header's close button give no value at all, so the opener has to test for true and not for
// false.
ForceLogoutConfirmDialog::ForceLogoutConfirmDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("forceLogoutDialog"));
    setFixedWidth(768);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->addLayout(header(this, QString(), HeaderButton::close));
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::warningTriangular().pixmap());
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(text(tovix::tr(QStringLiteral("FORCE_LOGOUT_TITLE")), "dialogTitle", this));
    column->addWidget(text(tovix::tr(QStringLiteral("FORCE_LOGOUT_DESCRIPTION")), "dialogText", this));
    auto* row = new QHBoxLayout;
    auto* cancel = new CustomButton(tovix::tr(QStringLiteral("CANCEL")), kLight, Qt::black, this);
    cancel->setObjectName(QStringLiteral("forceLogoutCancel"));
    cancel->setFixedHeight(48);
    auto* confirm = new CustomButton(tovix::tr(QStringLiteral("CONFIRM")), kRed, Qt::white, this);
    confirm->setObjectName(QStringLiteral("forceLogoutConfirm"));
    confirm->setFixedHeight(48);
    cancel_ = cancel;
    confirm_ = confirm;
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    connect(confirm, &QAbstractButton::clicked, this, [this] { closeModal(this, true); });
    row->addWidget(cancel);
    row->addWidget(confirm);
    column->addLayout(row);
}

AppInfoDialog::AppInfoDialog(const QString& version, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appInfoDialog"));
    setFixedWidth(608);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->addLayout(header(this, QString(), HeaderButton::close));
    auto* logo = new QLabel(this);
    logo->setPixmap(AppIcons::tovixLogoFull().pixmap());
    logo->setAlignment(Qt::AlignCenter);
    column->addWidget(logo);
    column->addWidget(text(QStringLiteral("TOVIX 2.0 Desktop App"), "dialogTitle", this));
    column->addWidget(
        text(Translator::instance().tr(QStringLiteral("MAIN_PAGE_APP_VERSION"), {}, {{QStringLiteral("version"), version}}), "appVersion", this));
    // The year is that of the shop clock's date when the dialog is built.
    column->addWidget(text(QStringLiteral("© %1 Tovix").arg(ShopClock::today().year()), "appMaker", this));
}

// Covers the window while a sign-out runs and names the current step. The text starts with a
// general message and changes with each translation key from the watcher; an empty key leaves the
// last step standing. Without a watcher the first message stays.
SigningOutPage::SigningOutPage(QWidget* parent, StepWatch watchStep) : QWidget(parent) {
    setObjectName(QStringLiteral("signingOutPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#signingOutPage { background: white; } #signingOutStep { color: #1B1F26; font-size: 16px; }"));
    auto* column = new QVBoxLayout(this);
    column->addStretch();
    // The application's spinning loader, as the dashboard shows while it loads.
    column->addWidget(new MainLoader(this), 0, Qt::AlignCenter);
    step_ = new QLabel(tovix::tr(QStringLiteral("SIGN_OUT_ENDING")), this);
    step_->setObjectName(QStringLiteral("signingOutStep"));
    step_->setAlignment(Qt::AlignCenter);
    step_->setWordWrap(true);
    column->addWidget(step_);
    column->addStretch();
    if (watchStep) {
        // The page is captured as a plain pointer, so this subscription must not outlive it; the
        // destructor cancels it.
        watching_ = watchStep([this](const QString& key) {
            if (!key.isEmpty()) step_->setText(tovix::tr(key));
        });
    }
}

// Runs before the child widgets are destroyed, so no step can arrive for a label that is already
// gone.
SigningOutPage::~SigningOutPage() { watching_.cancel(); }

QString SigningOutPage::stepText() const { return step_->text(); }

// --- support --------------------------------------------------------------------------------

SupportContactsDialog::SupportContactsDialog(const QString& phone, QWidget* parent) : QWidget(parent) {
    // Shows the support phone number exactly as it was passed in, as text only.
    setObjectName(QStringLiteral("supportContactsDialog"));
    setFixedWidth(768);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->addLayout(header(this, QString(), HeaderButton::close));
    column->addWidget(text(tovix::tr(QStringLiteral("MAIN_PAGE_SUPPORT_TITLE")), "dialogTitle", this));
    column->addWidget(text(tovix::tr(QStringLiteral("MAIN_PAGE_SUPPORT_DESCRIPTION")), "dialogText", this));
    column->addWidget(text(tovix::tr(QStringLiteral("TOVIX_PAY_SUPPORT_PHONE_LABEL")), "supportPhoneLabel", this));
    column->addWidget(text(phone, "supportPhone", this));
}

// In the collapsed menu only the icon is built and text_ stays null, so later changes of the text
// test it first.
SupportButton::SupportButton(bool expanded, Services services, QWidget* parent)
    : QWidget(parent), expanded_(expanded), services_(std::move(services)) {
    setObjectName(QStringLiteral("supportButton"));
    setCursor(Qt::PointingHandCursor);
    if (expanded_) setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::support().pixmap());
    row->addWidget(icon);
    if (expanded_) {
        text_ = text(tovix::tr(QStringLiteral("MAIN_PAGE_NEED_HELP")), "supportText", this);
        row->addWidget(text_, 1);
    }
    // The button filters its own events, which lets it see the press and the release before its
    // mouse handlers. Presses on the icon or the text arrive as well, because a plain label passes
    // them to its parent.
    installEventFilter(this);
}

// A short press opens the menu. A press of at least the sign-out sheet's long-press time copies
// the databases, but only in the expanded form; on the collapsed button it opens the menu too.
bool SupportButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            pressedAt_ = scanner::inputTime(*static_cast<QInputEvent*>(event));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const bool longPress = scanner::millisecondsBetween(pressedAt_, scanner::inputTime(*static_cast<QInputEvent*>(event))) >= LogoutConfirmSheet::kLongPressMs;
            if (longPress && expanded_) {
                copyDatabases();
            } else {
                openMenu();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Shows the menu and, while it is open, turns the button's text into a cancel label. The text is
// restored after the menu closes, whichever way that happens, provided the button still exists.
QCoro::Task<void> SupportButton::openMenu() {
    QPointer<SupportButton> self(this);
    menuOpen_ = true;
    if (text_) text_->setText(tovix::tr(QStringLiteral("PRINT_CANCEL")));
    auto* options = new QWidget;
    options->setObjectName(QStringLiteral("supportOptions"));
    auto* column = new QVBoxLayout(options);
    column->setSpacing(8);
    auto item = [options, column](const QString& label, const char* name) {
        auto* b = new CustomButton(label, kLight, Qt::black, options);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedHeight(56);
        column->addWidget(b);
        return b;
    };
    auto* contacts = item(tovix::tr(QStringLiteral("APPLICATIONS_CONTACTS")), "supportContacts");
    auto* telegram = item(QStringLiteral("Telegram"), "supportTelegram");
    auto* whatsapp = item(QStringLiteral("WhatsApp"), "supportWhatsApp");
    // The only item that closes the menu with a value. The two messenger items open their link and
    // leave the menu on screen.
    connect(contacts, &QAbstractButton::clicked, options, [options] { closeModal(options, true); });
    // The addresses are copied so that the click handlers do not reach into this button, which may
    // be destroyed while the menu is open.
    const QString telegramUrl = services_.telegramUrl;
    const QString whatsappUrl = services_.whatsappUrl;
    connect(telegram, &QAbstractButton::clicked, options, [telegramUrl] {
        if (!QDesktopServices::openUrl(QUrl(telegramUrl))) qDebug("support: the Telegram link could not be opened");
    });
    connect(whatsapp, &QAbstractButton::clicked, options, [whatsappUrl] { QDesktopServices::openUrl(QUrl(whatsappUrl)); });
    auto waiting = showDialogCustom<bool>(this, options);
    const std::optional<bool> chosen = co_await std::move(waiting);
    if (!self) co_return;
    self->menuOpen_ = false;
    if (self->text_) self->text_->setText(tovix::tr(QStringLiteral("MAIN_PAGE_NEED_HELP")));
    // An empty optional compared with true is false, so a menu closed without a choice opens
    // nothing. The contacts dialog appears only after the menu has closed.
    if (chosen == true) showDialogCustom<bool>(self, new SupportContactsDialog(self->services_.phone));
}

// Runs one copy at a time and does nothing when no copy function is provided. The button may
// vanish during the wait; the result is then dropped without a message.
QCoro::Task<void> SupportButton::copyDatabases() {
    if (copying_ || !services_.copyDatabases) co_return;
    QPointer<SupportButton> self(this);
    copying_ = true;
    std::pair<QString, bool> result;
    std::exception_ptr failure;
    try {
        auto copying = services_.copyDatabases();
        result = co_await std::move(copying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // The flag is released before the failure is thrown on, so a later long press can start a new
    // copy.
    self->copying_ = false;
    if (failure) std::rethrow_exception(failure);
    // The first part of the result is the message to show, and the second says whether the copy
    // succeeded and so picks the colour of the bar.
    AppFlashBar::show(self, result.first, result.second ? FlashBarType::success : FlashBarType::error);
}

}  // namespace tovix::main_page
