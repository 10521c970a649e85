/*
 * Collects the scale's address, port and PIN and opens the upload dialog once the form bloc has
 * validated them. Edits and submits go to the bloc as events, and its states come back through
 * onFormState, which marks errors, fills in prefilled values and reacts to a validated host. The
 * dialog can outlive the sheet, because it asks the sheet to close when the upload first reports
 * progress. Callbacks and the coroutine waiting for the result therefore hold guarded pointers to
 * the sheet.
 */
#include "features/scales/presentation/widgets/scales_upload_sheet.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/page/full_height_scrollbar.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/scales/presentation/widgets/scales_connection_fields.h"
#include "features/scales/presentation/widgets/scales_upload_progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovix::scales {

ScalesUploadSheet::ScalesUploadSheet(ScalableProductsLoader loader, std::function<void()> uploaded,
                                     std::shared_ptr<ShtrihScalesRepository> repository, QWidget* parent)
    : QWidget(parent), loader_(std::move(loader)), uploaded_(std::move(uploaded)), repository_(std::move(repository)) {
    setObjectName(QStringLiteral("scalesUploadSheet"));
    // Uses the member, since the repository argument has already been moved from.
    bloc_ = new ScalesUploadFormBloc(repository_, this);

    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(24);
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    back_ = new CircularButton(AppIcons::arrowBack(), column);
    back_->setObjectName(QStringLiteral("scalesSheetBack"));
    connect(back_, &QAbstractButton::clicked, this, [this] { closeSheet(); });
    header->addWidget(back_);
    auto* title = new QLabel(tovix::tr(QStringLiteral("SCALES_SHEET_TITLE")), column);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setStyleSheet(QStringLiteral("font-size:24px;font-weight:700;color:#212121;"));
    header->addWidget(title, 1);
    v->addLayout(header);
    v->addWidget(new DottedLine(-1, column));

    auto* scroll = new QScrollArea(column);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The area's own bars are off because it is handed to FullHeightScrollbar below. Header and
    // start button sit outside the area, so they stay in view while the fields scroll.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* cv = new QVBoxLayout(content);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(24);
    fields_ = new ScalesConnectionFields(content);
    cv->addWidget(fields_);
    cv->addWidget(new ScalesInfoBlock(content));
    cv->addStretch();
    scroll->setWidget(content);
    v->addWidget(scroll, 1);

    start_ = new CustomButton(tovix::tr(QStringLiteral("SCALES_START_UPLOAD")), QColor(0x1F, 0x78, 0xFF), Qt::white, column);
    start_->setObjectName(QStringLiteral("scalesStartUpload"));
    start_->setFixedHeight(56);
    connect(start_, &QAbstractButton::clicked, this, [this] { submit(); });
    v->addWidget(start_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new FullHeightScrollbar(scroll, column, this));

    // The error marks belong to the bloc here: an edit is merely reported, and the marks change
    // when the next state arrives.
    connect(fields_->ip(), &ScalesIpField::octetEdited, this, [this](int i) { bloc_->add(ScalesUploadFormOctetEdited{i}); });
    connect(fields_->port(), &ScalesPortField::edited, this, [this] { bloc_->add(ScalesUploadFormPortEdited{}); });
    // Enter in the PIN (the last field) starts the upload, as the button does.
    connect(fields_->pin()->input(), &CustomTextField::submitted, this, [this] { submit(); });
    connect(fields_->port()->input(), &CustomTextField::submitted, this, [this] { fields_->pin()->input()->input()->setFocus(); });

    subscription_ = bloc_->listen([this](const ScalesUploadFormState& s) { onFormState(s); });
    // This first call records the current state in shown_ and returns before any message or
    // dialog, so later states have something to be compared with.
    onFormState(bloc_->state());
    bloc_->add(ScalesUploadFormStarted{});
    fields_->ip()->octet(0)->input()->setFocus();
}

ScalesUploadSheet::~ScalesUploadSheet() {
    subscription_.cancel();
    bloc_->close();
}

ScalesUploadProgressDialog* ScalesUploadSheet::dialog() const { return dialog_; }

// Compares each state with the one shown before, so that a state repeating old values does not
// trigger their effects again.
void ScalesUploadSheet::onFormState(const ScalesUploadFormState& state) {
    fields_->ip()->setErrors(state.octetErrors);
    fields_->port()->setError(state.portError);
    const std::optional<ScalesUploadFormState> previous = shown_;
    shown_ = state;
    const bool prefillChanged = !previous || previous->prefillHost != state.prefillHost || previous->prefillPort != state.prefillPort ||
                                previous->prefillPin != state.prefillPin;
    // Fills the fields only when a prefill value differs from the last state. Without this test,
    // every state sent after an edit would overwrite what the user typed. Missing or empty values
    // leave their field alone.
    if (prefillChanged) {
        if (state.prefillHost && !state.prefillHost->isEmpty()) fields_->ip()->fill(*state.prefillHost);
        if (state.prefillPort && !state.prefillPort->isEmpty()) fields_->port()->setText(*state.prefillPort);
        if (state.prefillPin && !state.prefillPin->value.isEmpty()) fields_->pin()->setText(state.prefillPin->value);
    }
    // A new errorTick lets the same message be shown again after another failed submit; comparing
    // the message text alone would hide the repeat.
    if (!previous || (previous->errorTick == state.errorTick && previous->validatedHost == state.validatedHost)) return;
    if (state.errorMessage) AppFlashBar::show(this, *state.errorMessage, FlashBarType::error);
    if (state.validatedHost && state.validatedPort) {
        // Copied first, because handling the event added next may replace the state this reference
        // points to.
        const QString host = *state.validatedHost, port = *state.validatedPort;
        bloc_->add(ScalesUploadFormValidationConsumed{});
        openUploadDialog(host, port);
    }
}

void ScalesUploadSheet::submit() {
    // The texts go out as typed; the answer comes back later as a state, with either error marks
    // or a validated host and port.
    bloc_->add(ScalesUploadFormSubmitted{fields_->ip()->texts(), fields_->port()->text(), PinText{fields_->pin()->text()}});
}

void ScalesUploadSheet::closeSheet() {
    // Reached from the back button, the dialog's callback and the dialog's result, so a route that
    // is missing or already closing is left alone.
    if (auto* route = ModalRoute::of(this); route && !route->isClosing()) route->close();
}

void ScalesUploadSheet::openUploadDialog(const QString& host, const QString& port) {
    ScalesUploadProgressDialog::Params params;
    params.host = host;
    params.port = port;
    params.pin = fields_->pin()->text().trimmed();
    params.loader = loader_;
    params.uploaded = uploaded_;
    params.repository = repository_;
    // The sheet may be gone when the dialog calls this, so the guarded pointer is tested first; a
    // captured this would dangle.
    params.closeSheet = [self = QPointer<ScalesUploadSheet>(this)] {
        if (self) self->closeSheet();
    };
    auto* dialog = new ScalesUploadProgressDialog(std::move(params));
    dialog_ = dialog;
    DialogOptions options;
    // A click beside the dialog must not end a running upload; the dialog closes through its own
    // actions.
    options.barrierDismissible = false;
    ModalRoute* route = openDialog(this, dialog, options);
    awaitDialog(QPointer<ScalesUploadSheet>(this), QPointer<ModalRoute>(route));
}

// Both pointers are taken by value, so they live in the coroutine's own frame while it waits;
// references to the caller's temporaries would be dead after the first suspension.
QCoro::Task<void> ScalesUploadSheet::awaitDialog(QPointer<ScalesUploadSheet> self, QPointer<ModalRoute> route) {
    auto waiting = routeResult(route);
    const QVariant value = co_await std::move(waiting);
    // A result that comes back after the sheet went is ignored.
    if (!self) co_return;
    const auto result = modalValue<ScalesUploadProgressDialogResult>(value);
    if (!result) co_return;
    // After success the sheet closes, a refused connection is reported to the form, and a cancel,
    // with both flags false, leaves the sheet as it is.
    if (result->closeSheet) {
        self->closeSheet();
    } else if (result->connectionFailed) {
        self->bloc_->add(ScalesUploadFormConnectionFailed{});
    }
}

void openScalesUploadSheet(QWidget* context, ScalableProductsLoader loader, std::function<void()> uploaded,
                           std::shared_ptr<ShtrihScalesRepository> repository) {
    SheetOptions options;
    options.width = ScalesUploadSheet::kWidth;
    openSheet(
        context, [loader, uploaded, repository]() -> QWidget* { return new ScalesUploadSheet(loader, uploaded, repository); }, options);
}

}  // namespace tovix::scales
