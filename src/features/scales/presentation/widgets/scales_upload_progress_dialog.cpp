/*
 * Runs one upload to the scale in a modal widget and shows it as one of four stacked pages:
 * progress, lost connection, refused connection or success. Each bloc state enters onState, which
 * calls the caller's callbacks, and then render, which picks and fills the page. Actions go the
 * other way: retry adds a new start event to the same bloc, while finish closes the bloc and
 * returns a result to the opener. The start time and baseline count are set at a run's first
 * progress and cleared by retry, so every run is estimated on its own.
 */
#include "features/scales/presentation/widgets/scales_upload_progress_dialog.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/scales/presentation/widgets/scales_connection_fields.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovix::scales {

namespace {

const QColor kScalesAccent(0x1F, 0x78, 0xFF);
const QColor kScalesRed(0xEB, 0x57, 0x57);

// A filled circle with a white glyph: the progress arrow, the lost cross, the refused "!".
class ScalesRoundGlyph : public QWidget {
public:
    // The glyph is fixed at construction; paintEvent draws its strokes from coordinates that fit
    // the fixed 64 by 64 size, so a new size means new coordinates.
    enum class Glyph { arrowUp,
                       cross,
                       exclamation };
    ScalesRoundGlyph(Glyph glyph, QColor color, QWidget* parent = nullptr) : QWidget(parent), glyph_(glyph), color_(color) {
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // No pen for the disc, or an outline would be drawn around the fill; the white pen is set
        // afterwards for the strokes.
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(rect());
        QPen pen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The centre of the 64 pixel square, shared by the strokes that lie on the vertical axis.
        const double c = 32;
        switch (glyph_) {
        case Glyph::arrowUp:
            p.drawLine(QPointF(c, 46), QPointF(c, 18));
            p.drawPolyline(QPolygonF({QPointF(20, 30), QPointF(c, 18), QPointF(44, 30)}));
            break;
        case Glyph::cross:
            p.drawLine(QPointF(22, 22), QPointF(42, 42));
            p.drawLine(QPointF(42, 22), QPointF(22, 42));
            break;
        case Glyph::exclamation:
            p.drawLine(QPointF(c, 18), QPointF(c, 36));
            // The round cap turns this single point into a dot as wide as the 5 pixel pen.
            p.drawPoint(QPointF(c, 46));
            break;
        }
    }

private:
    Glyph glyph_;
    QColor color_;
};

// The object name decides the look: the dialog's style sheet selects by #scalesDialogTitle and
// #scalesDialogText, so several labels on different pages share one name on purpose. A name
// without a rule there leaves the label unstyled.
QLabel* scalesCentred(const QString& text, const char* objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

CustomButton* scalesPrimary(const QString& key, QWidget* parent) {
    auto* b = new CustomButton(tovix::tr(key), kScalesAccent, Qt::white, parent);
    b->setFixedHeight(56);
    return b;
}

CustomButton* scalesSecondary(const QString& key, QWidget* parent) {
    auto* b = new CustomButton(tovix::tr(key), QColor(0xF2, 0xF2, 0xF2), QColor(0x22, 0x22, 0x22), parent);
    b->setFixedHeight(56);
    return b;
}

// Translated text goes into rich-text labels, so it is escaped first; otherwise a "<" or "&" in a
// translation would be read as markup.
QString scalesHtml(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

double scalesUploadFraction(int uploaded, int total) {
    // Testing the total first avoids a division by zero, and the cast to double avoids integer
    // division, which would give 0 for 2 of 3. The clamp covers counts outside the range: 12 of 10
    // gives 1.0.
    const double f = total > 0 ? double(uploaded) / double(total) : 0.0;
    return std::clamp(f, 0.0, 1.0);
}

QString scalesUploadPercentText(int uploaded, int total) {
    // The cast cuts the fraction off instead of rounding, so 199 of 200 reads "99%" and "100%"
    // appears only once every row is written.
    return QString::number(qint64(scalesUploadFraction(uploaded, total) * 100)) + QLatin1Char('%');
}

// Extrapolates linearly from the rows written since the baseline. With 2500 ms elapsed, baseline
// 10, 30 uploaded and 100 in total, 20 rows took 125 ms each, the 70 left need 8750 ms, and
// rounding up gives 9 seconds.
std::optional<qint64> scalesRemainingSeconds(std::optional<qint64> elapsedMs, int baseline, int uploaded, int total) {
    // Requiring baseline < uploaded also keeps the divisor below positive; with uploaded at the
    // total there is nothing left to estimate.
    if (!elapsedMs || !(baseline < uploaded && uploaded < total)) return std::nullopt;
    if (*elapsedMs <= 0) return std::nullopt;
    const double seconds = std::ceil(double(*elapsedMs) / double(uploaded - baseline) * double(total - uploaded) / 1000.0);
    if (seconds <= 0) return std::nullopt;
    return qint64(seconds);
}

QString scalesUploadDetail(int uploaded, int total, std::optional<qint64> remainingSeconds) {
    QString text = Translator::instance().tr(QStringLiteral("SCALES_UPLOADED_COUNT"), {},
                                             {{QStringLiteral("uploaded"), QString::number(uploaded)}, {QStringLiteral("total"), QString::number(total)}});
    if (remainingSeconds) {
        text += QStringLiteral(" • ") +
                Translator::instance().tr(QStringLiteral("SCALES_REMAINING"), {}, {{QStringLiteral("seconds"), QString::number(*remainingSeconds)}});
    }
    return text;
}

// Splits the translation at the first NUL, the character setTotal passes in place of the number.
// "Sent ", NUL, " items" gives head "Sent " and tail " items"; without a NUL the whole text
// becomes the head and the tail stays empty.
ScalesCountLine scalesSuccessCountLine(const QString& translatedWithNul) {
    const QStringList pieces = translatedWithNul.split(QChar(u'\0'));
    ScalesCountLine line;
    line.head = pieces.value(0);
    // Later NULs are put back into the tail, so a translation that uses the placeholder twice
    // still gets just one highlighted number.
    if (pieces.size() >= 2) line.tail = pieces.mid(1).join(QChar(u'\0'));
    return line;
}

// Stacks icon, title, one rich-text paragraph and the actions. The view takes over the icon and
// the action widgets by reparenting them, so callers may create them without a parent and must not
// delete them separately.
ScalesUploadErrorView::ScalesUploadErrorView(QWidget* icon, const QString& title, const QList<ScalesErrorLine>& lines,
                                             const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    icon->setParent(this);
    v->addWidget(icon, 0, Qt::AlignHCenter);
    v->addWidget(scalesCentred(title, "scalesDialogTitle", this));
    QStringList parts;
    for (const auto& line : lines) {
        QString part = scalesHtml(line.text);
        // The accent is escaped on its own before it enters the span, so the colour markup is the
        // sole markup in the line. Lines are later joined by two breaks, an accent by one, which
        // keeps it visually with its hint.
        if (line.accent) part += QStringLiteral("<br><span style=\"color:#1F78FF\">%1</span>").arg(scalesHtml(*line.accent));
        parts << part;
    }
    paragraph_ = scalesCentred(QString(), "scalesDialogText", this);
    paragraph_->setTextFormat(Qt::RichText);
    paragraph_->setText(parts.join(QStringLiteral("<br><br>")));
    v->addWidget(paragraph_);
    for (QWidget* action : actions) {
        action->setParent(this);
        v->addWidget(action, 0, Qt::AlignHCenter);
    }
}

// The callback is copied into the click handler and is called without a check, so it must not be
// empty. The count line stays blank until setTotal is called.
ScalesUploadSuccessView::ScalesUploadSuccessView(std::function<void()> onContinue, QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::checkCircle(QColor(0x27, 0xAE, 0x60), 64).pixmap());
    v->addWidget(icon, 0, Qt::AlignHCenter);
    v->addWidget(scalesCentred(tovix::tr(QStringLiteral("SCALES_SUCCESS_TITLE")), "scalesDialogTitle", this));
    count_ = scalesCentred(QString(), "scalesDialogText", this);
    count_->setTextFormat(Qt::RichText);
    v->addWidget(count_);
    continue_ = scalesPrimary(QStringLiteral("SCALES_CONTINUE"), this);
    continue_->setObjectName(QStringLiteral("scalesContinue"));
    connect(continue_, &QAbstractButton::clicked, this, [onContinue] { onContinue(); });
    v->addWidget(continue_);
}

void ScalesUploadSuccessView::setTotal(int total) {
    // The number stands highlighted wherever the translation puts its placeholder.
    const ScalesCountLine line = scalesSuccessCountLine(
        Translator::instance().tr(QStringLiteral("SCALES_SUCCESS_COUNT"), {}, {{QStringLiteral("total"), QString(QChar(u'\0'))}}));
    // The three values go into a single arg call, which replaces all the markers in one pass. With
    // chained calls, a "%2" inside a translated head would itself be replaced.
    count_->setText(QStringLiteral("<span style=\"color:#757575\">%1</span><span style=\"color:#1F78FF\">%2</span><span style=\"color:#757575\">%3</span>")
                        .arg(scalesHtml(line.head), QString::number(total), scalesHtml(line.tail)));
}

// The argument is moved into params_, so the body must read params_ and never params. All four
// pages are built up front and live as long as the dialog; render merely switches between them,
// which keeps what the user typed on the lost page across retries.
ScalesUploadProgressDialog::ScalesUploadProgressDialog(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("scalesUploadProgressDialog"));
    setFixedWidth(kWidth);
    setStyleSheet(QStringLiteral("#scalesDialogTitle{font-size:24px;font-weight:700;color:#212121;}"
                                 "#scalesDialogText{font-size:16px;color:#757575;}"
                                 "QProgressBar{background:#EEEEEE;border:none;border-radius:6px;}"
                                 "QProgressBar::chunk{background:#1F78FF;border-radius:6px;}"));
    bloc_ = new ScalesUploadBloc(params_.loader, params_.repository, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(48, 48, 48, 48);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    // Progress.
    progressPage_ = new QWidget(stack_);
    {
        auto* v = new QVBoxLayout(progressPage_);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(16);
        v->addWidget(new ScalesRoundGlyph(ScalesRoundGlyph::Glyph::arrowUp, kScalesAccent, progressPage_), 0, Qt::AlignHCenter);
        v->addWidget(scalesCentred(tovix::tr(QStringLiteral("SCALES_UPLOADING_TITLE")), "scalesDialogTitle", progressPage_));
        v->addWidget(scalesCentred(tovix::tr(QStringLiteral("SCALES_UPLOADING_SUBTITLE")), "scalesDialogText", progressPage_));
        auto* row = new QHBoxLayout;
        bar_ = new QProgressBar(progressPage_);
        // A thousand steps let the bar move more finely than the whole percent beside it; render
        // scales the fraction to this range.
        bar_->setRange(0, 1000);
        bar_->setTextVisible(false);
        bar_->setFixedHeight(12);
        row->addWidget(bar_, 1);
        percent_ = new QLabel(progressPage_);
        percent_->setObjectName(QStringLiteral("scalesPercent"));
        // Reserves room for the text, so the bar does not change its width with each new digit as
        // long as the text fits.
        percent_->setMinimumWidth(48);
        percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(percent_);
        v->addLayout(row);
        detail_ = scalesCentred(QString(), "scalesDialogText", progressPage_);
        v->addWidget(detail_);
        cancel_ = scalesSecondary(QStringLiteral("SCALES_CANCEL_UPLOAD"), progressPage_);
        cancel_->setObjectName(QStringLiteral("scalesCancelUpload"));
        // An empty result has both flags false, which tells the opener that the user cancelled and
        // nothing needs doing.
        connect(cancel_, &QAbstractButton::clicked, this, [this] { finish({}); });
        v->addWidget(cancel_);
    }
    stack_->addWidget(progressPage_);

    // Lost connection: correct in place and try again.
    lostPage_ = new QWidget(stack_);
    {
        auto* v = new QVBoxLayout(lostPage_);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(16);
        v->addWidget(new ScalesRoundGlyph(ScalesRoundGlyph::Glyph::cross, kScalesRed, lostPage_), 0, Qt::AlignHCenter);
        v->addWidget(scalesCentred(tovix::tr(QStringLiteral("SCALES_ERROR_CONNECTION_LOST_TITLE")), "scalesDialogTitle", lostPage_));
        v->addWidget(scalesCentred(tovix::tr(QStringLiteral("SCALES_ERROR_CONNECTION_LOST_DESC")), "scalesDialogText", lostPage_));
        fields_ = new ScalesConnectionFields(lostPage_);
        // Starts from the values that were just tried, so the user corrects them instead of typing
        // everything again.
        fields_->ip()->fill(params_.host);
        fields_->port()->setText(params_.port);
        fields_->pin()->setText(params_.pin);
        connect(fields_->ip(), &ScalesIpField::octetEdited, this, [this](int i) {
            // Only a marked octet needs work. After a rejection that marks octet 1, editing octet
            // 2 returns here, while editing octet 1 clears its mark and leaves the other marks
            // standing.
            if (i < 0 || i >= 4 || !octetErrors_[i]) return;
            octetErrors_[i] = false;
            showErrors();
        });
        connect(fields_->port(), &ScalesPortField::edited, this, [this] {
            if (!portError_) return;
            portError_ = false;
            showErrors();
        });
        v->addWidget(fields_);
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        lostCancel_ = scalesSecondary(QStringLiteral("SCALES_CANCEL_UPLOAD"), lostPage_);
        lostCancel_->setObjectName(QStringLiteral("scalesLostCancel"));
        connect(lostCancel_, &QAbstractButton::clicked, this, [this] { finish({}); });
        row->addWidget(lostCancel_, 1);
        retry_ = scalesPrimary(QStringLiteral("SCALES_RETRY"), lostPage_);
        retry_->setObjectName(QStringLiteral("scalesRetry"));
        retry_->setFixedWidth(240);
        connect(retry_, &QAbstractButton::clicked, this, [this] { retry(); });
        row->addWidget(retry_);
        v->addLayout(row);
    }
    stack_->addWidget(lostPage_);

    // Refused: the scale never answered.
    gotIt_ = scalesSecondary(QStringLiteral("SCALES_GOT_IT"), nullptr);
    gotIt_->setObjectName(QStringLiteral("scalesGotIt"));
    gotIt_->setFixedWidth(240);
    // Sets connectionFailed, which the sheet passes on to its form; a plain cancel does not.
    connect(gotIt_, &QAbstractButton::clicked, this, [this] { finish({false, true}); });
    refusedPage_ = new ScalesUploadErrorView(
        new ScalesRoundGlyph(ScalesRoundGlyph::Glyph::exclamation, kScalesRed), tovix::tr(QStringLiteral("SCALES_ERROR_NOT_CONNECTED_TITLE")),
        {{tovix::tr(QStringLiteral("SCALES_ERROR_NOT_CONNECTED_DESC")), std::nullopt},
         {tovix::tr(QStringLiteral("SCALES_ERROR_NOT_CONNECTED_SCALE_HINT")), tovix::tr(QStringLiteral("SCALES_ERROR_NOT_CONNECTED_SCALE_PATH"))},
         {tovix::tr(QStringLiteral("SCALES_ERROR_NOT_CONNECTED_PC_HINT")), tovix::tr(QStringLiteral("SCALES_ERROR_NOT_CONNECTED_PC_PATH"))}},
        {gotIt_}, stack_);
    stack_->addWidget(refusedPage_);

    successPage_ = new ScalesUploadSuccessView([this] { finish({true, false}); }, stack_);
    stack_->addWidget(successPage_);

    // Keyboard: Escape cancels while cancelling is offered; Enter takes the page's main action.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works while the focus is on the dialog or on any widget inside it, including
    // the address fields.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (stack_->currentWidget() == progressPage_ || stack_->currentWidget() == lostPage_) finish({});
    });
    // Enter in the last fields of a lost connection retries, as the button does.
    for (CustomTextField* last : {fields_->ip()->octet(3), fields_->port()->input(), fields_->pin()->input()}) {
        connect(last, &CustomTextField::submitted, this, [this] {
            if (stack_->currentWidget() == lostPage_) retry();
        });
    }

    // The order matters: listen first, so no state of the run is missed, then draw the current
    // state, and only then add the start event.
    subscription_ = bloc_->listen([this](const ScalesUploadState& s) { onState(s); });
    render(bloc_->state());
    bloc_->add(ScalesUploadStartedEvent{params_.host, params_.port, PinText{params_.pin}});
}

ScalesUploadProgressDialog::~ScalesUploadProgressDialog() {
    // The listener captures this, so it is cancelled before the bloc is closed and the members go
    // away. After finish the bloc is closed here a second time.
    subscription_.cancel();
    bloc_->close();
}

// Microseconds from the caller's clock or from one static timer that starts at its first use and
// is shared by all dialogs. The absolute value means nothing; only differences between two
// readings are used.
qint64 ScalesUploadProgressDialog::nowUs() const {
    if (params_.nowUs) return params_.nowUs();
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1000;
}

// Handles what must happen besides drawing, then renders. The callbacks are optional and are
// tested before each call.
void ScalesUploadProgressDialog::onState(const ScalesUploadState& state) {
    if (const auto* p = std::get_if<ScalesUploadInProgress>(&state)) {
        // The first progress of a run fixes the start time and the rows already counted by then.
        // Those rows are left out of the rate, since the time they took was not measured.
        if (!startUs_) {
            startUs_ = nowUs();
            baseline_ = p->uploaded;
        }
        // The sheet is asked to close once in the dialog's life, at the first progress. Unlike the
        // start time, this flag is not reset by retry, so a second run does not ask again.
        if (!sheetClosed_) {
            sheetClosed_ = true;
            if (params_.closeSheet) params_.closeSheet();
        }
    } else if (std::holds_alternative<ScalesUploadSuccess>(state)) {
        if (params_.uploaded) params_.uploaded();
    } else if (const auto* e = std::get_if<ScalesUploadError>(&state); e && e->tableCleared) {
        // The scale holds part of its table now: the catalogue compares again and says so.
        if (params_.uploaded) params_.uploaded();
    }
    render(state);
}

// Any state other than success or error falls through to the progress page, with 0 of 0 when it
// carries no counts. Success and error return early, leaving the bar and its texts as they were.
void ScalesUploadProgressDialog::render(const ScalesUploadState& state) {
    int uploaded = 0, total = 0;
    if (const auto* p = std::get_if<ScalesUploadInProgress>(&state)) {
        uploaded = p->uploaded;
        total = p->total;
    }
    if (const auto* s = std::get_if<ScalesUploadSuccess>(&state)) {
        successPage_->setTotal(s->total);
        stack_->setCurrentWidget(successPage_);
        successPage_->continueButton()->setFocus();
        return;
    }
    if (const auto* e = std::get_if<ScalesUploadError>(&state)) {
        // Only a refused connection gets the page without fields; every other error type lands on
        // the lost page, where the input can be corrected and tried again.
        if (e->type == ScalesErrorType::connectionRefused) {
            stack_->setCurrentWidget(refusedPage_);
            gotIt_->setFocus();
        } else {
            stack_->setCurrentWidget(lostPage_);
            showErrors();
            // Focus moves to the page's main button, so the keyboard works at once and is not left
            // on a widget of the hidden page.
            retry_->setFocus();
        }
        return;
    }
    stack_->setCurrentWidget(progressPage_);
    // Rounded here but truncated in the text: 2 of 3 sets the bar to 667 of 1000 while the label
    // reads "66%".
    bar_->setValue(int(std::lround(scalesUploadFraction(uploaded, total) * 1000)));
    percent_->setText(scalesUploadPercentText(uploaded, total));
    std::optional<qint64> elapsedMs;
    // Stays empty before the first progress, and then no time left is shown.
    if (startUs_) elapsedMs = (nowUs() - *startUs_) / 1000;
    detail_->setText(scalesUploadDetail(uploaded, total, scalesRemainingSeconds(elapsedMs, baseline_, uploaded, total)));
}

void ScalesUploadProgressDialog::showErrors() {
    fields_->ip()->setErrors(octetErrors_);
    fields_->port()->setError(portError_);
}

// Checks the corrected address and port before anything is sent. A rejection marks the fields,
// shows its message and stays on the lost page; the PIN takes no part in this check.
void ScalesUploadProgressDialog::retry() {
    QList<QString> octets;
    for (const auto& o : fields_->ip()->texts()) octets << o.trimmed();
    const QString port = fields_->port()->text().trimmed();
    if (const auto rejected = checkScalesConnection(octets, port)) {
        octetErrors_ = rejected->octetErrors;
        portError_ = rejected->portError;
        showErrors();
        AppFlashBar::show(this, tovix::tr(rejected->messageKey), FlashBarType::error);
        return;
    }
    octetErrors_ = {false, false, false, false};
    portError_ = false;
    showErrors();
    // Clears the last run's timing before the new start event, so the next progress sets a fresh
    // baseline. Otherwise the time spent correcting the fields would count as upload time and
    // inflate the estimate.
    startUs_.reset();
    baseline_ = 0;
    bloc_->add(ScalesUploadStartedEvent{octets.join(QLatin1Char('.')), port, PinText{fields_->pin()->text().trimmed()}});
}

void ScalesUploadProgressDialog::keyPressEvent(QKeyEvent* event) {
    // Enter takes the page's one way on; inside a field the field decides.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Skipped while a line edit has the focus: an Enter that travels up from a field would
    // otherwise start a retry on top of what the field already did with it. The progress page has
    // no Enter action.
    if (enter && !qobject_cast<QLineEdit*>(focusWidget())) {
        if (stack_->currentWidget() == refusedPage_) {
            finish({false, true});
            return;
        }
        if (stack_->currentWidget() == successPage_) {
            finish({true, false});
            return;
        }
        if (stack_->currentWidget() == lostPage_) {
            retry();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// The single way out for buttons, Escape and Enter. The first call wins; later ones are ignored,
// so the signal is sent once and the modal is closed with one result.
void ScalesUploadProgressDialog::finish(ScalesUploadProgressDialogResult result) {
    if (finished_) return;
    finished_ = true;
    // Leaving abandons a running upload at its next step.
    bloc_->close();
    Q_EMIT finishing(result);
    // The result travels as a QVariant, and the sheet unpacks it as the same struct type, so both
    // sides must change together.
    closeModal(this, QVariant::fromValue(result));
}

}  // namespace tovix::scales
