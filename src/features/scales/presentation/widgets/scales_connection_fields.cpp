/*
 * Builds the address, port and PIN inputs, the block of tips with its drawn picture, and the
 * widget that lays the inputs out in one tab chain. The fields restrict typing to digits and show
 * error marks, but do not judge the values. The address field also moves the focus on after a
 * third digit, and its event filter shares advancedTo_ with that step. Typing is reported through
 * signals, while filling a field from code is not.
 */
#include "features/scales/presentation/widgets/scales_connection_fields.h"

#include "core/localization/translator.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tovix::scales {

namespace {

// The label with its question mark, whose tooltip explains the field.
QWidget* scalesFieldLabel(const QString& labelKey, const QString& tooltipKey, QWidget* parent) {
    // The row belongs to the given parent; the caller only has to place it in a layout.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto* label = new QLabel(tovix::tr(labelKey), row);
    label->setObjectName(QStringLiteral("scalesFieldLabel"));
    h->addWidget(label);
    auto* icon = new QLabel(row);
    icon->setPixmap(AppIcons::question(QColor(0x9E, 0x9E, 0x9E), 16).pixmap());
    h->addWidget(new CustomToolTip(icon, tovix::tr(tooltipKey), false, std::nullopt, row));
    // Takes up the spare width, so the question mark stays beside its label.
    h->addStretch();
    return row;
}

void scalesDigitsOnly(CustomTextField* field, int maxLength) {
    field->setMaxLength(maxLength);
    // The pattern starts at zero digits, so a field can be emptied again: a length of 3 gives
    // "[0-9]{0,3}". The validator guards typed and pasted text but not setText(), and the field
    // owns it.
    field->input()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxLength)), field));
    // Only asks an on-screen keyboard for digits; the validator is what enforces them.
    field->input()->setInputMethodHints(Qt::ImhDigitsOnly);
}

}  // namespace

ScalesIpField::ScalesIpField(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scalesIpField"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(scalesFieldLabel(QStringLiteral("SCALES_ADDRESS_LABEL"), QStringLiteral("SCALES_IP_TOOLTIP"), this));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (int i = 0; i < 4; ++i) {
        auto* octet = new CustomTextField(this);
        octet->setObjectName(QStringLiteral("scalesOctet%1").arg(i));
        octet->setHint(tovix::tr(QStringLiteral("SCALES_IP_OCTET_HINT")));
        scalesDigitsOnly(octet, 3);
        octet->input()->setAlignment(Qt::AlignCenter);
        row->addWidget(octet, 1);
        octets_ << octet;
    }
    // A second loop, because each octet refers to the one after it, which must already exist.
    for (int i = 0; i < 4; ++i) {
        CustomTextField* octet = octets_[i];
        if (i < 3) octet->setNextFocus(octets_[i + 1]->input());
        octet->input()->installEventFilter(this);
        // textEdited fires for user input only, so fill() neither reports an edit nor moves the
        // focus.
        connect(octet->input(), &QLineEdit::textEdited, this, [this, i](const QString& text) {
            Q_EMIT octetEdited(i);
            if (text.size() == 3 && i < 3) {
                // The tab reason makes the line edit select its contents, so the next digit
                // replaces an old value.
                octets_[i + 1]->input()->setFocus(Qt::TabFocusReason);
                // Typing 192 into the first part focuses the second and stores 1 here, which lets
                // the event filter swallow one Tab or dot there.
                advancedTo_ = i + 1;
            }
        });
    }
    v->addLayout(row);
}

// A third digit already moved on to the next part: the Tab or the dot a person types after it
// out of habit is that same move, not one more.
bool ScalesIpField::eventFilter(QObject* watched, QEvent* event) {
    // Holds the part entered by the automatic move while that move is still fresh; -1 means there
    // is none, and events then pass through untouched.
    const int index = advancedTo_;
    if (index < 0 || index >= octets_.size()) return QWidget::eventFilter(watched, event);
    QLineEdit* entered = octets_[index]->input();
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out, so a dot from the keypad counts too, while Ctrl or Shift
        // combinations do not.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // The part must still be empty: if it already holds a value, Tab or a dot is passed on as
        // usual.
        if (watched == entered && plain && entered->text().isEmpty() && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Period)) {
            advancedTo_ = -1;
            // Returning true keeps the key from the input, and the reset above makes a second Tab
            // work normally.
            return true;
        }
        // Any other key, such as the part's first digit, ends the grace period.
        if (watched == entered) advancedTo_ = -1;
    } else if (event->type() == QEvent::FocusOut && watched == entered) {
        // Leaving the part ends it as well, so a Tab pressed after coming back later is not lost.
        advancedTo_ = -1;
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the four parts in order, empty ones included, so positions match the error flags.
QList<QString> ScalesIpField::texts() const {
    QList<QString> out;
    for (auto* o : octets_) out << o->input()->text();
    return out;
}

void ScalesIpField::fill(const QString& dotted) {
    const QStringList parts = dotted.split(QLatin1Char('.'));
    // Parts beyond the fourth are ignored and missing ones leave their octets as they were:
    // "10.0.1" fills three and keeps the last.
    for (int i = 0; i < 4 && i < parts.size(); ++i) octets_[i]->input()->setText(parts[i]);
}

void ScalesIpField::setErrors(const QList<bool>& errors) {
    // A flag missing from the list counts as no error.
    for (int i = 0; i < 4; ++i) octets_[i]->setHasError(errors.value(i));
}

ScalesPortField::ScalesPortField(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(scalesFieldLabel(QStringLiteral("SCALES_PORT_LABEL"), QStringLiteral("SCALES_PORT_TOOLTIP"), this));
    input_ = new CustomTextField(this);
    input_->setObjectName(QStringLiteral("scalesPort"));
    input_->setHint(QStringLiteral("1111"));
    scalesDigitsOnly(input_, 4);
    // Only typing emits the signal; a value placed by setText() does not.
    connect(input_->input(), &QLineEdit::textEdited, this, [this] { Q_EMIT edited(); });
    v->addWidget(input_);
}

QString ScalesPortField::text() const { return input_->input()->text(); }
void ScalesPortField::setText(const QString& text) { input_->input()->setText(text); }
void ScalesPortField::setError(bool error) { input_->setHasError(error); }

// Nothing listens to typing here, since the form state has no PIN error to clear.
ScalesPinField::ScalesPinField(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(scalesFieldLabel(QStringLiteral("SCALES_PIN_LABEL"), QStringLiteral("SCALES_PIN_TOOLTIP"), this));
    input_ = new CustomTextField(this);
    input_->setObjectName(QStringLiteral("scalesPin"));
    input_->setObscureText(true);
    scalesDigitsOnly(input_, 4);
    v->addWidget(input_);
}

QString ScalesPinField::text() const { return input_->input()->text(); }
void ScalesPinField::setText(const QString& text) { input_->input()->setText(text); }

ScalesInfoBlock::ScalesInfoBlock(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("scalesInfoBlock"));
    setStyleSheet(QStringLiteral("#scalesInfoBlock{background:#F5F5F5;border-radius:16px;}"
                                 "#scalesTipTitle{font-weight:700;font-size:16px;color:#212121;}"
                                 "#scalesTipDesc{font-size:14px;color:#757575;}"));
    auto* v = new QVBoxLayout(this);
    // The picture keeps 208 free on the right.
    v->setContentsMargins(24, 24, 208, 24);
    v->setSpacing(6);
    // Translation keys in pairs, title then description; each pair becomes one tip.
    const char* tips[][2] = {{"SCALES_TIP_WHAT_TITLE", "SCALES_TIP_WHAT_DESC"}, {"SCALES_TIP_MODELS_TITLE", "SCALES_TIP_MODELS_DESC"}};
    for (const auto& tip : tips) {
        auto* title = new QLabel(tovix::tr(QString::fromLatin1(tip[0])), this);
        // Both tips share these object names, so the style sheet above covers each of them.
        title->setObjectName(QStringLiteral("scalesTipTitle"));
        title->setWordWrap(true);
        auto* desc = new QLabel(tovix::tr(QString::fromLatin1(tip[1])), this);
        desc->setObjectName(QStringLiteral("scalesTipDesc"));
        desc->setWordWrap(true);
        v->addWidget(title);
        v->addWidget(desc);
        v->addSpacing(12);
    }
    // Matches the room kept for the picture, so it fits even when the tips are short.
    setMinimumHeight(208);
}

void ScalesInfoBlock::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // The scale itself, drawn in the corner: a pan on a body with a display.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Anchored to the bottom right corner. At 600 by 208 the box spans 416 to 576 across and 40 to
    // 190 down, while the text ends at 392.
    const QRectF box(width() - 208 + 24, height() - 208 + 40, 160, 150);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD6, 0xE4, 0xFF));
    p.drawRoundedRect(QRectF(box.left(), box.top() + 50, box.width(), box.height() - 50), 18, 18);
    p.setBrush(QColor(0x1F, 0x78, 0xFF));
    p.drawRoundedRect(QRectF(box.left() + 20, box.top() + 70, 70, 30), 6, 6);
    p.setBrush(QColor(0xBD, 0xBD, 0xBD));
    p.drawRoundedRect(QRectF(box.left() + 10, box.top() + 20, box.width() - 20, 22), 10, 10);
    // The neck runs from 40 to 52 below the box top, overlapping the pan, which ends at 42, and
    // the body, which starts at 50, so no gap shows.
    p.drawRect(QRectF(box.center().x() - 6, box.top() + 40, 12, 12));
}

ScalesConnectionFields::ScalesConnectionFields(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(20);
    ip_ = new ScalesIpField(this);
    v->addWidget(ip_);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    port_ = new ScalesPortField(this);
    pin_ = new ScalesPinField(this);
    row->addWidget(port_, 1);
    row->addWidget(pin_, 1);
    v->addLayout(row);
    // Tab order is set on the inner line edits, which take the focus. The calls go in chain order:
    // last octet to port, then port to PIN.
    setTabOrder(ip_->octet(3)->input(), port_->input()->input());
    setTabOrder(port_->input()->input(), pin_->input()->input());
}

}  // namespace tovix::scales
