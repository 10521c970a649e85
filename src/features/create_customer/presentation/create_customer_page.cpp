/*
 * Shows the registration form in a side sheet and gives its opener the customer that was stored.
 * Edits keep the page's copies of the gender and phone number current and clear the error marks;
 * submit checks the form and adds one create event to the bloc. The bloc's states come back
 * through render, which shows progress, reports a failure and leaves the form open, or closes the
 * sheet with the new customer. The birth date passes two checks: each part is held to its upper
 * limit while typed, and the whole date is tested on submit.
 */
#include "features/shared/gcc_workarounds.h"
#include "core/utils/functions/shop_clock.h"

#include "features/create_customer/presentation/create_customer_page.h"

#include "core/localization/translator.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/fields/name_length.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/phone/phone_field.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tovix::create_customer {

namespace {

// The shared object name is what the page's style sheet selects, so each label made here gets the
// same grey 14px text.
QLabel* registrationLabel(const QString& key, QWidget* parent) {
    auto* l = new QLabel(tovix::tr(key), parent);
    l->setObjectName(QStringLiteral("createCustomerLabel"));
    return l;
}

// The validator lets through digits only, and an empty field too. It does not limit the value:
// birthPartChanged does that after each edit. The input owns the validator, so both go together.
CustomTextField* birthPart(const QString& hintKey, int maxLength, const QString& name, QWidget* parent) {
    auto* f = new CustomTextField(parent);
    f->setObjectName(name);
    f->setHint(tovix::tr(hintKey));
    f->setMaxLength(maxLength);
    f->input()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f->input()));
    return f;
}

// A switch that starts with nothing chosen over `views` as they stand left to right; the kit lays
// its list out right to left, so the list is the reverse and the switch's index counts from the
// right. The first key or tap on it chooses the leftmost.
AppSwitch* unchosenSwitch(QList<QWidget*> views, const QString& name, QWidget* parent) {
    // For male, female the reversed list is female, male, so index 1 is male, the left cell. With
    // three views the leftmost has index 2, which is the size - 1 passed as the starting index
    // below.
    std::reverse(views.begin(), views.end());
    auto* s = new AppSwitch(views, int(views.size()) - 1, parent);
    s->setObjectName(name);
    s->setNoSelection(true);
    s->setFocusPolicy(Qt::StrongFocus);
    // Connected before the switch is returned, so this slot runs ahead of those the caller
    // connects to the same signal: the choice already shows when they run.
    QObject::connect(s, &AppSwitch::changed, s, [s](int index) {
        s->setNoSelection(false);
        s->setCurrentIndex(index);
    });
    return s;
}

QLabel* centred(const QString& text) {
    auto* l = new QLabel(text);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

// Has three outcomes: an empty text when any part is blank, which counts as no birth date; nullopt
// when the parts make no real date; otherwise the date with its zeros filled in. So 1990, 4, 7
// gives "1990-04-07", 1990, 4, 31 gives nullopt, and 1990, 4 with a blank day gives an empty text.
std::optional<QString> CreateCustomerPage::birthDateOf(const QString& year, const QString& month, const QString& day) {
    if (year.trimmed().isEmpty() || month.trimmed().isEmpty() || day.trimmed().isEmpty()) return QString();
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    // QDate takes 90 as the year 90, a valid one, so the length is checked as well: a year typed
    // with two digits is refused.
    if (!date.isValid() || year.trimmed().size() != 4) return std::nullopt;
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

CreateCustomerPage::CreateCustomerPage(std::shared_ptr<CreateCustomerRepository> repository, QString shopId, std::optional<QString> firstName,
                                       QString country, QWidget* parent)
    : QWidget(parent), bloc_(std::make_unique<CreateCustomerBloc>(std::move(repository))), shopId_(std::move(shopId)) {
    setObjectName(QStringLiteral("createCustomerPage"));
    setStyleSheet(QStringLiteral("#createCustomerTitle{font-size:24px;font-weight:700;}"
                                 "#createCustomerLabel{color:#6F6F6F;font-size:14px;}"
                                 "#createCustomerGender QLabel{font-size:16px;font-weight:600;color:#333333;}"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(24);

    auto* title = new QHBoxLayout;
    auto* back = new CircularButton(AppIcons::arrowBack(), this);
    back->setObjectName(QStringLiteral("createCustomerBack"));
    // Closes with no value, so the opener learns that nobody was registered here.
    connect(back, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    title->addWidget(back);
    auto* heading = new QLabel(tovix::tr(QStringLiteral("CREATE_CUSTOMER_TITLE")), this);
    heading->setObjectName(QStringLiteral("createCustomerTitle"));
    title->addWidget(heading, 1);
    add_ = new CustomButton(tovix::tr(QStringLiteral("CREATE_CUSTOMER_ADD")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    add_->setObjectName(QStringLiteral("createCustomerAdd"));
    add_->setFixedSize(196, 48);
    connect(add_, &CustomButton::clicked, this, &CreateCustomerPage::submit);
    title->addWidget(add_);
    v->addLayout(title);

    auto* names = new QHBoxLayout;
    names->setSpacing(16);
    firstName_ = new CustomTextField(this);
    firstName_->setTitle(tovix::tr(QStringLiteral("CREATE_CUSTOMER_FIRST_NAME")), true);
    firstName_->setHint(tovix::tr(QStringLiteral("CREATE_CUSTOMER_FIRST_NAME_HINT")));
    if (firstName) firstName_->input()->setText(*firstName);
    // The mark set by submit goes at the first edit and is not judged again until the next submit.
    connect(firstName_, &CustomTextField::changed, this, [this](const QString&) {
        firstNameError_ = false;
        firstName_->setHasError(false);
    });
    lastName_ = new CustomTextField(this);
    lastName_->setTitle(tovix::tr(QStringLiteral("CREATE_CUSTOMER_LAST_NAME")));
    lastName_->setHint(tovix::tr(QStringLiteral("CREATE_CUSTOMER_LAST_NAME_HINT")));
    middleName_ = new CustomTextField(this);
    middleName_->setTitle(tovix::tr(QStringLiteral("CREATE_CUSTOMER_MIDDLE_NAME")));
    middleName_->setHint(tovix::tr(QStringLiteral("CREATE_CUSTOMER_MIDDLE_NAME_HINT")));
    for (auto* f : {firstName_, lastName_, middleName_}) {
        f->setMaxLength(kNameMaxLength);
        names->addWidget(f, 1);
    }
    v->addLayout(names);

    auto* birthRow = new QHBoxLayout;
    birthRow->setSpacing(16);
    auto* birth = new QVBoxLayout;
    birth->addWidget(registrationLabel(QStringLiteral("CREATE_CUSTOMER_BIRTHDAY"), this));
    auto* parts = new QHBoxLayout;
    day_ = birthPart(QStringLiteral("CREATE_CUSTOMER_DAY_HINT"), 2, QStringLiteral("createCustomerDay"), this);
    month_ = birthPart(QStringLiteral("CREATE_CUSTOMER_MONTH_HINT"), 2, QStringLiteral("createCustomerMonth"), this);
    year_ = birthPart(QStringLiteral("CREATE_CUSTOMER_YEAR_HINT"), 4, QStringLiteral("createCustomerYear"), this);
    // textEdited comes from the user's edits only, not from setText, so the correction made in
    // birthPartChanged does not call it again.
    connect(day_->input(), &QLineEdit::textEdited, this, [this] { birthPartChanged(day_, 31); });
    connect(month_->input(), &QLineEdit::textEdited, this, [this] { birthPartChanged(month_, 12); });
    // The limit is asked for at each edit, so a form left open over New Year takes the new year as
    // its highest.
    connect(year_->input(), &QLineEdit::textEdited, this, [this] { birthPartChanged(year_, ShopClock::today().year()); });
    parts->addWidget(day_);
    parts->addWidget(month_);
    parts->addWidget(year_);
    birth->addLayout(parts);
    birthRow->addLayout(birth, 1);
    auto* genderBox = new QVBoxLayout;
    genderBox->addWidget(registrationLabel(QStringLiteral("CREATE_CUSTOMER_GENDER"), this));
    genderSwitch_ = unchosenSwitch({centred(tovix::tr(QStringLiteral("CREATE_CUSTOMER_GENDER_MALE"))),
                                    centred(tovix::tr(QStringLiteral("CREATE_CUSTOMER_GENDER_FEMALE")))},
                                   QStringLiteral("createCustomerGender"), this);
    // Index 1 is the left cell: male.
    connect(genderSwitch_, &AppSwitch::changed, this, [this](int index) { gender_ = index == 1 ? QStringLiteral("male") : QStringLiteral("female"); });
    genderBox->addWidget(genderSwitch_);
    birthRow->addLayout(genderBox, 1);
    v->addLayout(birthRow);

    auto* phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(16);
    auto* phoneBox = new QVBoxLayout;
    phoneBox->addWidget(registrationLabel(QStringLiteral("CREATE_CUSTOMER_PHONE"), this));
    phone_ = new CustomMultiPhoneField(country, this);
    // submit and render read phoneNumber_, not the field, so this slot is the link between what is
    // typed and what is stored.
    connect(phone_, &CustomMultiPhoneField::changed, this, [this](const QString& number) {
        phoneNumber_ = number;
        phoneError_ = false;
        phone_->setHasError(false);
    });
    phoneBox->addWidget(phone_);
    phoneRow->addLayout(phoneBox, 1);
    // The language only changes what the switch shows; it is kept nowhere.
    auto* languageBox = new QVBoxLayout;
    languageBox->addWidget(registrationLabel(QStringLiteral("CREATE_CUSTOMER_LANGUAGE"), this));
    QList<QWidget*> flags;
    for (const char* flag : {"ic_uz.svg", "ic_ru.svg", "ic_us.svg"}) {
        auto* l = new QLabel;
        l->setAlignment(Qt::AlignCenter);
        // Drawn at the page's device pixel ratio, so that the flags stay sharp on a scaled screen.
        l->setPixmap(AppIcon(QString::fromLatin1(flag), 28, 20).pixmap(QSizeF(28, 20), devicePixelRatioF()));
        flags.push_back(l);
    }
    languageSwitch_ = unchosenSwitch(flags, QStringLiteral("createCustomerLanguage"), this);
    languageBox->addWidget(languageSwitch_);
    phoneRow->addLayout(languageBox, 1);
    v->addLayout(phoneRow);
    v->addStretch(1);

    // Each pair begins with the widget that ended the one before, which makes a single chain from
    // the first name to the language. A new field needs both its neighbours' pairs changed, and
    // these calls must come after the widgets are made.
    setTabOrder(firstName_->input(), lastName_->input());
    setTabOrder(lastName_->input(), middleName_->input());
    setTabOrder(middleName_->input(), day_->input());
    setTabOrder(day_->input(), month_->input());
    setTabOrder(month_->input(), year_->input());
    setTabOrder(year_->input(), genderSwitch_);
    setTabOrder(genderSwitch_, phone_->input());
    setTabOrder(phone_->input(), languageSwitch_);
    firstName_->input()->setFocus();

    // Subscribed last, when the widgets that render uses exist.
    subscription_ = bloc_->listen([this](const CreateCustomerState& s) { render(s); });
}

// The subscription goes first, so that nothing the bloc does while closing can reach render on a
// page being destroyed.
CreateCustomerPage::~CreateCustomerPage() {
    subscription_ = {};
    if (bloc_) bloc_->close();
}

// Holds one part of the date to its highest value while it is typed: "45" as a day becomes "31",
// with a message naming the limit. An empty field is left alone, and so is 0, which birthDateOf
// refuses later because no date has a day or month 0.
void CreateCustomerPage::birthPartChanged(CustomTextField* field, int limit) {
    const QString text = field->input()->text().trimmed();
    if (!text.isEmpty() && text.toInt() > limit) {
        field->input()->setText(QString::number(limit));
        AppFlashBar::show(this, trArg(QStringLiteral("CREATE_CUSTOMER_NUMBER_TOO_LARGE"), QStringLiteral("max"), QString::number(limit)),
                          FlashBarType::error);
    }
}

void CreateCustomerPage::submit() {
    // Enter calls submit without going through the button, so the check for a registration under
    // way has to stand here.
    if (bloc_->state().createStatus == SubmissionStatus::inProgress) return;
    // Trimmed for the check alone: the name goes on as it was typed, spaces included.
    const QString first = firstName_->input()->text();
    if (first.trimmed().isEmpty() || phoneNumber_.trimmed().isEmpty()) {
        // Both fields are judged before returning, so a form lacking name and number shows both
        // marks at once.
        firstNameError_ = first.trimmed().isEmpty();
        phoneError_ = phoneNumber_.trimmed().isEmpty();
        firstName_->setHasError(firstNameError_);
        phone_->setHasError(phoneError_);
        return;
    }
    const auto birthDate = birthDateOf(year_->input()->text(), month_->input()->text(), day_->input()->text());
    // Tests only whether there is a value: an empty text passes and registers the customer without
    // a birth date.
    if (!birthDate) {
        // 31 April or 29 February of a common year would be stored as a date that never was.
        AppFlashBar::show(this, tovix::tr(QStringLiteral("CREATE_CUSTOMER_INVALID_BIRTHDAY")), FlashBarType::error);
        return;
    }
    bloc_->add(CreateEvent{first, lastName_->input()->text(), middleName_->input()->text(), *birthDate, gender_, phoneNumber_, shopId_});
}

void CreateCustomerPage::render(const CreateCustomerState& s) {
    add_->setLoading(s.createStatus == SubmissionStatus::inProgress);
    if (s.createStatus == SubmissionStatus::success) {
        // Put together from the form, not read back from the store. The id is the one the bloc
        // registered under, so the opener can refer to the stored customer at once; fields not set
        // here keep their defaults.
        CustomerEntity c;
        c.id = bloc_->customerId();
        c.firstName = firstName_->input()->text();
        c.lastName = lastName_->input()->text();
        c.balance = Number(0);
        c.phoneNumbers = QList<QString>{phoneNumber_};
        // Emitted before the sheet is closed, so directly connected receivers run while the page
        // is still open. The same customer then goes to whoever awaits open.
        Q_EMIT created(c);
        closeModal(this, QVariant::fromValue(c));
        return;
    }
    if (s.createStatus == SubmissionStatus::failure) {
        AppFlashBar::show(this, s.errorMessage.value_or(QString()), FlashBarType::error);
        // Puts the form back to initial for another try. The empty message matters too: the
        // progress state copies the message before it, and would otherwise carry the old error
        // along.
        bloc_->add(ChangeStatusEvent{SubmissionStatus::initial, QString()});
    }
}

// Receives the keys that the focused child leaves unhandled.
void CreateCustomerPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        closeModal(this);
        return;
    }
    // Enter in any of the form's fields registers, as the button does; Ctrl+Enter too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CreateCustomerPage::showEvent(QShowEvent* event) {
    // A widget can be shown more than once, so the flag keeps a later showing from pulling the
    // focus out of the field in use.
    QWidget::showEvent(event);
    // The form opens with the keys in its first field, once its sheet has taken the focus it
    // gives on opening: a cashier types the name straight away.
    if (focusedOnce_) return;
    focusedOnce_ = true;
    // A zero timer fires once control is back in the event loop, after the current opening steps.
    // The input is its context object, so if the form is gone by then the call is dropped.
    QTimer::singleShot(0, firstName_->input(), [field = firstName_->input()] { field->setFocus(Qt::OtherFocusReason); });
}

// Completes when the sheet closes: with the customer after a registration, or with nullopt when
// the form was left by its back button or Escape.
QCoro::Task<std::optional<CustomerEntity>> CreateCustomerPage::open(QWidget* context, std::shared_ptr<CreateCustomerRepository> repository,
                                                                    QString shopId, std::optional<QString> firstName, QString country) {
    SheetOptions o;
    o.side = Side::right;
    o.width = 768;
    // The sheet is as tall as the window it opens over; 768 stands in when there is no context to
    // ask.
    o.height = context && context->window() ? context->window()->height() : 768;
    o.radius = 0;
    // A tap beside the form would throw away what was typed: it closes by its back button or Escape.
    o.barrierDismissible = false;
    o.escapeDismissible = true;
    // The builder holds its own copies of the arguments, so it does not depend on this function's
    // variables when the sheet calls it.
    auto opening = showModalSheet<CustomerEntity>(
        context, [repository, shopId, firstName, country] { return new CreateCustomerPage(repository, shopId, firstName, country); }, o);
    co_return co_await std::move(opening);
}

}  // namespace tovix::create_customer
