/*
 * Builds the company step and the password step of the sign-in and ties their widgets to a bloc
 * each. Input signals add events to the bloc, the bloc's listener calls render with the new state,
 * and render turns that state into error marks, a loading button or a flash message. A successful
 * company check ends in the openPassword callback, and a successful sign-in ends in the
 * beginSession coroutine. lastStatus_ lets each page react to a status once, when it changes.
 * Coroutines that may outlive their page hold it through a QPointer and test it after waiting.
 */
#include "features/auth/auth_pages.h"

#include "features/shared/gcc_workarounds.h"

#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/phone/phone_field.h"
#include "core/shared_ui/styles/app_icons.h"
#include "features/auth/auth_domain_bloc.h"
#include "features/auth/auth_password_bloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix {

namespace {

constexpr int kFieldWidth = 360;
const QColor kBlue{0x1F, 0x78, 0xFF};

// The white rounded card centred on the page, with the logo and the title on top.
QVBoxLayout* buildCard(QWidget* page) {
    page->setObjectName(QStringLiteral("signInPage"));
    // The stretches on both sides of the card have equal factors, in the row and in the outer
    // column, so the card stays centred at any window size.
    auto* outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("signInCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(16);
    auto* logo = new QLabel(card);
    logo->setObjectName(QStringLiteral("signInLogo"));
    logo->setPixmap(AppIcons::tovixLogoFull().pixmap());
    logo->setAlignment(Qt::AlignCenter);
    column->addWidget(logo);
    auto* title = new QLabel(tovix::tr(QStringLiteral("AUTH_LOGIN_TITLE")), card);
    title->setObjectName(QStringLiteral("signInTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    row->addWidget(card);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    // The caller gets the column still open and appends its own fields, which therefore land below
    // the logo and the title.
    return column;
}

// Swaps one known server text for its translation. The comparison is exact: with notFoundText
// "NOT_FOUND", the message "NOT_FOUND" becomes the translation of notFoundKey, while "Not found"
// or any other text comes back unchanged.
QString shownMessage(const QString& message, const QString& notFoundKey, const QString& notFoundText) {
    if (message == notFoundText) return tovix::tr(notFoundKey);
    return message;
}

}  // namespace

namespace auth {

AuthDomainPage::AuthDomainPage(std::shared_ptr<AuthDomainRepository> repository, std::shared_ptr<LocalStorage> storage,
                               OpenPassword openPassword, QWidget* parent)
    : QWidget(parent), storage_(storage), openPassword_(std::move(openPassword)) {
    // The storage pointer can be moved here only because the initialiser list has already copied
    // it into storage_, which submitAsync needs later.
    bloc_ = bloc::makeOwned<AuthDomainBloc>(std::move(repository), std::move(storage));
    auto* column = buildCard(this);

    auto* labelRow = new QHBoxLayout;
    auto* label = new QLabel(tovix::tr(QStringLiteral("AUTH_DOMAIN_LABEL")), this);
    labelRow->addWidget(label);
    auto* help = new QLabel(this);
    help->setObjectName(QStringLiteral("authDomainHelp"));
    help->setPixmap(AppIcon(QStringLiteral("question.svg"), 16, 16).pixmap());
    help->setToolTip(tovix::tr(QStringLiteral("AUTH_DOMAIN_TOOLTIP")));
    labelRow->addWidget(help);
    labelRow->addStretch(1);
    column->addLayout(labelRow);

    companyField_ = new CustomTextField(this);
    companyField_->setObjectName(QStringLiteral("authDomainField"));
    companyField_->setFixedWidth(kFieldWidth);
    companyField_->setHint(tovix::tr(QStringLiteral("AUTH_DOMAIN_HINT")));
    // The suffix is a label of its own beside the typed text, so submit reads the company entry
    // without it.
    auto* suffix = new QLabel(QStringLiteral(".tovix.uz"), companyField_);
    suffix->setObjectName(QStringLiteral("authDomainSuffix"));
    companyField_->setSuffixWidget(suffix);
    column->addWidget(companyField_);

    nextButton_ = new CustomButton(tovix::tr(QStringLiteral("AUTH_NEXT")), kBlue, Qt::white, this);
    nextButton_->setObjectName(QStringLiteral("authDomainNext"));
    nextButton_->setFixedSize(kFieldWidth, 56);
    nextButton_->setWaitText(tovix::tr(QStringLiteral("AUTH_WAIT_COMPANY")));
    column->addWidget(nextButton_);

    // An edit takes back the error mark that an empty submit has set.
    connect(companyField_, &CustomTextField::changed, this, [this](const QString&) { bloc_->add(SetError{false}); });
    connect(companyField_, &CustomTextField::submitted, this, [this](const QString&) { submit(); });
    connect(nextButton_, &QAbstractButton::clicked, this, [this] { submit(); });
    // The listener captures this, so the subscription must not outlive the page; the destructor
    // ends it explicitly.
    subscription_ = std::make_unique<Subscription>(bloc_->listen([this](const AuthDomainState& s) { render(s); }));
    // Brings the widgets in line with the bloc's starting state without waiting for a first
    // change.
    render(bloc_->state());
}

void AuthDomainPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After a sign-out the page opens in a window that is already active (and reparented into
    // it): the field must ask for the keys itself.
    companyField_->input()->setFocus();
}

// The subscription goes first, so closing the bloc cannot call render on a page that is being torn
// down. Both go here, while the child widgets still exist; the QWidget base deletes those only
// afterwards.
AuthDomainPage::~AuthDomainPage() {
    subscription_.reset();
    bloc_.reset();
}

void AuthDomainPage::submit() {
    // The field's submit signal reaches this method too, not just the button, so the running check
    // has to be tested here rather than left to the button.
    if (nextButton_->isLoading()) return;
    const QString text = companyField_->input()->text();
    if (text.isEmpty()) {
        // An empty entry goes no further than the bloc's error flag: nothing is stored and no
        // request is made.
        bloc_->add(SetError{true});
        return;
    }
    // The returned task is dropped on purpose of the call: a QCoro task starts at once and runs on
    // without its handle. The page may be deleted meanwhile, hence the QPointer instead of this.
    submitAsync(QPointer<AuthDomainPage>(this), text);
}

// Static, with both parameters by value, so the coroutine frame owns what it uses after a
// suspension and never touches a dead this.
QCoro::Task<void> AuthDomainPage::submitAsync(QPointer<AuthDomainPage> self, QString text) {
    const CompanyEntry entry = parseCompanyEntry(text);
    // Both calls must already use the new environment.
    auto storing = self->storage_->setServerType(entry.serverType);
    co_await std::move(storing);
    // The page may have been closed while the server type was being stored; from here on self is
    // used without a further test, as there is no other suspension.
    if (!self) co_return;
    // Kept before the events are added, because render hands this name to the password step on
    // success. The field may hold other text by then.
    self->checkedName_ = entry.companyName;
    self->bloc_->add(GetIpAddressInfo{entry.companyName});
    self->bloc_->add(CheckCompanyEvent{entry.companyName});
}

// Runs for every state the bloc emits. The error mark and the loading look are simply set again
// each time, while the reactions further down are tied to a change of status.
void AuthDomainPage::render(const AuthDomainState& state) {
    companyField_->setHasError(state.errorCompanyName);
    nextButton_->setLoading(state.checkCompanyStatus == SubmissionStatus::inProgress);
    const int status = int(state.checkCompanyStatus);
    // Without this return, a state that differs only in its error flag would open the password
    // step or show the flash message a second time.
    if (status == lastStatus_) return;
    lastStatus_ = status;
    if (state.checkCompanyStatus == SubmissionStatus::success) {
        // The checked name, without the environment prefix: "qa:acme" signs in to "acme".
        if (openPassword_) {
            openPassword_({{QStringLiteral("companyId"), state.companyId},
                           {QStringLiteral("companyName"), checkedName_},
                           {QStringLiteral("subdomen"), state.subdomen}});
        }
    } else if (state.checkCompanyStatus == SubmissionStatus::failure) {
        AppFlashBar::show(this, shownMessage(state.errorMessage, QStringLiteral("AUTH_COMPANY_NOT_FOUND"), QStringLiteral("NOT_FOUND")),
                          FlashBarType::error, 536);
        // Asks for the initial status again, so that a second failure in a row counts as a change
        // and is shown too.
        bloc_->add(ChangeStatus{SubmissionStatus::initial});
    }
}

}  // namespace auth

namespace auth_password {

AuthPasswordPage::AuthPasswordPage(Arguments arguments, Services services, QWidget* parent)
    : QWidget(parent), arguments_(std::move(arguments)), services_(std::move(services)) {
    bloc_ = bloc::makeOwned<AuthPasswordBloc>(services_.repository, services_.deviceGuid, services_.deviceName, services_.storage,
                                              services_.forgetStoredUser);
    auto* column = buildCard(this);

    column->addWidget(new QLabel(tovix::tr(QStringLiteral("AUTH_PASSWORD_PHONE_NUMBER")), this));
    // The phone field starts with the stored country, or with UZ when the services carry no
    // storage.
    phoneField_ = new CustomMultiPhoneField(services_.storage ? services_.storage->country() : QStringLiteral("UZ"), this);
    phoneField_->setObjectName(QStringLiteral("authPhoneField"));
    phoneField_->setFixedWidth(kFieldWidth);
    column->addWidget(phoneField_);

    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(new QLabel(tovix::tr(QStringLiteral("PASSWORD")), this));
    passwordRow->addStretch(1);
    auto* forgot = new QLabel(tovix::tr(QStringLiteral("AUTH_PASSWORD_FORGOT")), this);
    forgot->setObjectName(QStringLiteral("authLink"));
    passwordRow->addWidget(forgot);
    column->addLayout(passwordRow);

    passwordField_ = new CustomTextField(this);
    passwordField_->setObjectName(QStringLiteral("authPasswordField"));
    passwordField_->setFixedWidth(kFieldWidth);
    passwordField_->setHint(tovix::tr(QStringLiteral("AUTH_PASSWORD_HINT")));
    // The password starts hidden, which matches the unchecked eye button and the icon drawn for
    // false.
    passwordField_->setObscureText(true);
    auto* eye = new QToolButton(passwordField_);
    eye->setObjectName(QStringLiteral("authPasswordEye"));
    eye->setCheckable(true);
    // Drawn from an icon: the fonts of a till need not carry an eye glyph.
    const auto eyeIcon = [](bool visible) { return AppIcon(QStringLiteral("eye.svg"), 20, 20, visible ? kBlue : QColor(0x98, 0xA2, 0xB3)).icon(); };
    eye->setIcon(eyeIcon(false));
    eye->setIconSize(QSize(20, 20));
    eye->setAutoRaise(true);
    eye->setCursor(Qt::PointingHandCursor);
    eyeButton_ = eye;
    passwordField_->setSuffixWidget(eye);
    column->addWidget(passwordField_);
    // The page is not visible yet; Qt remembers the request and gives the field the focus once the
    // page is shown.
    phoneField_->input()->setFocus();

    signInButton_ = new CustomButton(tovix::tr(QStringLiteral("AUTH_PASSWORD_SIGN_IN")), kBlue, Qt::white, this);
    signInButton_->setObjectName(QStringLiteral("authSignIn"));
    signInButton_->setFixedSize(kFieldWidth, 56);
    signInButton_->setWaitText(tovix::tr(QStringLiteral("AUTH_WAIT_SIGN_IN")));
    column->addWidget(signInButton_);

    auto* noAccount = new QLabel(tovix::tr(QStringLiteral("AUTH_PASSWORD_NO_ACCOUNT")) + QLatin1Char(' ') +
                                     tovix::tr(QStringLiteral("AUTH_PASSWORD_CREATE_ACCOUNT")),
                                 this);
    noAccount->setAlignment(Qt::AlignCenter);
    column->addWidget(noAccount);

    // submit reads phone_, not the text of the field, so the number it sends is the one this
    // signal last delivered. Until the first signal phone_ is empty and counts as missing.
    connect(phoneField_, &CustomMultiPhoneField::changed, this, [this](const QString& number) { phone_ = number; });
    // Return in the phone field moves on to the password; only Return in the password field
    // submits.
    connect(phoneField_->input(), &QLineEdit::returnPressed, this, [this] { passwordField_->input()->setFocus(); });
    // errorAuth is one flag for both fields, so typing a password also clears the mark on the
    // phone field.
    connect(passwordField_, &CustomTextField::changed, this, [this](const QString&) { bloc_->add(SetError{false}); });
    connect(passwordField_, &CustomTextField::submitted, this, [this](const QString&) { submit(); });
    // Checked means visible: the icon and the obscuring change together, and setObscureText takes
    // the opposite of the button's state.
    connect(eye, &QToolButton::toggled, this, [this, eye, eyeIcon](bool visible) {
        eye->setIcon(eyeIcon(visible));
        passwordVisible_ = visible;
        passwordField_->setObscureText(!visible);
    });
    connect(signInButton_, &QAbstractButton::clicked, this, [this] { submit(); });
    subscription_ = std::make_unique<Subscription>(bloc_->listen([this](const AuthPasswordState& s) { render(s); }));
    render(bloc_->state());
}

// Same order as in the company step: the listener is cut off before the bloc it listens to goes,
// and both before the child widgets.
AuthPasswordPage::~AuthPasswordPage() {
    subscription_.reset();
    bloc_.reset();
}

// There is no test for a running sign-in here, because the bloc registers RequestSignInEvent as
// droppable: a second press during a running request is discarded there.
void AuthPasswordPage::submit() {
    const QString password = passwordField_->input()->text();
    // One missing value is enough to mark both fields, since the bloc keeps a single error flag
    // for them.
    if (phone_.isEmpty() || password.isEmpty()) {
        bloc_->add(SetError{true});
        return;
    }
    bloc_->add(RequestSignInEvent{arguments_.companyId, arguments_.companyName, phone_, password, arguments_.subdomen});
}

void AuthPasswordPage::render(const AuthPasswordState& state) {
    phoneField_->setHasError(state.errorAuth);
    passwordField_->setHasError(state.errorAuth);
    signInButton_->setLoading(state.signInStatus == SubmissionStatus::inProgress);
    const int status = int(state.signInStatus);
    // Only a change of status passes. A state that merely sets or clears errorAuth updates the
    // marks above and stops here.
    if (status == lastStatus_) return;
    lastStatus_ = status;
    if (state.signInStatus == SubmissionStatus::success) {
        if (services_.setAnalyticsProfile) services_.setAnalyticsProfile();
        if (services_.sendEvent) services_.sendEvent(QStringLiteral("auth_login"));
        // Returning to the initial status lets a later attempt from this page be noticed as a
        // change, for example after the session could not begin.
        bloc_->add(ChangeStatus{SubmissionStatus::initial});
        // beginSession is passed by value: the session start may remove this page together with
        // services_, and the running coroutine must keep its own copy.
        if (services_.beginSession) onSignedIn(QPointer<AuthPasswordPage>(this), services_.beginSession);
    } else if (state.signInStatus == SubmissionStatus::failure) {
        if (services_.sendEvent) services_.sendEvent(QStringLiteral("auth_wrong_credentials"));
        // The server's standard text for wrong credentials is translated; any other message is
        // shown as it came. The fields need not be marked with it, as the bloc leaves errorAuth
        // false when the server was out of reach.
        AppFlashBar::show(this,
                          shownMessage(state.errorMessage, QStringLiteral("AUTH_PASSWORD_INVALID_CREDENTIALS"),
                                       QStringLiteral("username or password is wrong")),
                          FlashBarType::error);
        bloc_->add(ChangeStatus{SubmissionStatus::initial});
    }
}

// begin lives in this coroutine's frame, so whatever the function object captured stays alive
// until the session start has finished. Failures end here, as the caller drops the task and could
// not catch them.
QCoro::Task<void> AuthPasswordPage::onSignedIn(QPointer<AuthPasswordPage> self, std::function<QCoro::Task<void>()> begin) {
    QString failure;
    try {
        auto beginning = begin();
        co_await std::move(beginning);
        // Success leaves nothing to do on the page; the code below the handlers is reached only
        // after a failure.
        co_return;
    } catch (const std::exception& e) {
        // The text is copied out because the exception object may be gone once the handler ends.
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // Logged even when the page has been closed; only the flash message needs a living page.
    Log::e(QStringLiteral("sign-in: the session could not begin"), failure);
    if (self) {
        AppFlashBar::show(self, tovix::tr(QStringLiteral("UNEXPECTED_ERROR_OCCURRED")) + QLatin1Char('\n') + failure, FlashBarType::error);
    }
}

}  // namespace auth_password

}  // namespace tovix
