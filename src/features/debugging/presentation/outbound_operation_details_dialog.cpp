/*
 * Builds a window that shows one queued operation as titled sections of label and value rows, and
 * offers its text for the clipboard. The constructor takes over the item and turns its fields into
 * lists of details, which a shared helper lays out as one grid per section inside a scroll area.
 * Fields without a value are dropped there, so callers can pass optional data as it is. Reading
 * the rows back walks those same grids, whereas copying everything formats the stored item and
 * does not look at the widgets. A coroutine at the end opens the window and finishes when it has
 * closed.
 */
#include "features/debugging/presentation/outbound_operation_details_dialog.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"
#include "features/debugging/presentation/outbound_sync_labels.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix {

namespace {

// One candidate row. The sections fill it by position, so a new member belongs at the end, or the
// existing brace lists would change meaning.
struct DetailsField {
    // A translation key that also becomes the row's object name. Only the pointer is kept, so it
    // must outlive the section building; string literals do.
    const char* label;
    // Unset, empty and blank all mean that the row is left out.
    std::optional<QString> value;
    std::optional<QColor> color = std::nullopt;
    bool monospace = false;
    // Adds a button that copies this one value, as a third column.
    bool copy = false;
};

// A false flag still yields text, so its row is shown, unlike that of an unset value.
QString yesNo(bool v) { return tovix::tr(QString::fromLatin1(v ? "SYNC_QUEUE_DETAILS_YES" : "SYNC_QUEUE_DETAILS_NO")); }

// A section: its title, a thin line, then one row per field whose trimmed value is not empty.
void addDetailsSection(QVBoxLayout* column, const char* title, const QList<DetailsField>& fields, QWidget* extra = nullptr) {
    // Widgets are created without a parent here; adding them to the column, already installed on
    // its widget, gives them one.
    auto* heading = new QLabel(tovix::tr(QString::fromLatin1(title)));
    // The key serves as object name, so a heading can be found whatever the language.
    heading->setObjectName(QString::fromLatin1(title));
    heading->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700; color: #333333;"));
    column->addWidget(heading);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #EAEAEA;"));
    column->addWidget(line);
    // Stands between the line and the grid, outside the grid, so rows() does not report it.
    if (extra) column->addWidget(extra);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // Each section has its own grid; the same 180 pixels here and on the labels keep the value
    // columns aligned across sections.
    grid->setColumnMinimumWidth(0, 180);
    grid->setColumnStretch(1, 1);
    // Counts shown rows only, so skipped fields leave no gaps: values "A", unset and " B " give
    // row 0 with "A" and row 1 with "B".
    int row = 0;
    for (const DetailsField& f : fields) {
        if (!f.value) continue;
        const QString value = f.value->trimmed();
        if (value.isEmpty()) continue;
        auto* label = new QLabel(tovix::tr(QString::fromLatin1(f.label)));
        label->setObjectName(QString::fromLatin1(f.label));
        label->setFixedWidth(180);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: #71717A;"));
        auto* text = new QLabel(value);
        // The suffix tells the value from its label. Labels that repeat, as with several
        // dependencies, give repeated object names.
        text->setObjectName(QString::fromLatin1(f.label) + QStringLiteral("_value"));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setWordWrap(true);
        QString style;
        // The parts are joined, so a field may have a colour, the monospace font, both or neither;
        // with neither, the style sheet stays empty.
        if (f.color) style += QStringLiteral("color: %1;").arg(f.color->name());
        if (f.monospace) style += QStringLiteral("font-family: monospace;");
        text->setStyleSheet(style);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(text, row, 1);
        if (f.copy) {
            auto* copy = new QToolButton;
            copy->setIcon(AppIcons::copy().icon());
            copy->setAutoRaise(true);
            copy->setFocusPolicy(Qt::NoFocus);
            // The lambda holds its own copy of the trimmed value, as the field list is gone by the
            // time of a click. The button is the connection's context, so both end together.
            QObject::connect(copy, &QToolButton::clicked, copy, [value] { QApplication::clipboard()->setText(value); });
            grid->addWidget(copy, row, 2, Qt::AlignTop);
        }
        ++row;
    }
    // The grid had no parent widget until now; this call hands its labels and buttons to the
    // column's widget.
    column->addLayout(grid);
    column->addSpacing(12);
}

// Returns an optional to fit the value member, but it is always set: a count of 0 shows as "0" and
// keeps its row.
std::optional<QString> num(qint64 v) { return QString::number(v); }

}  // namespace

OutboundOperationDetailsDialog::OutboundOperationDetailsDialog(OutboundQueueItem item, QWidget* parent)
    : DebugDialogFrame(tovix::tr(QStringLiteral("SYNC_QUEUE_DETAILS_TITLE")), parent), item_(std::move(item)) {
    setObjectName(QStringLiteral("outboundOperationDetailsDialog"));
    setStyleSheet(QStringLiteral("#outboundOperationDetailsDialog { background: white; border-radius: 24px; }"));
    // Refers into the stored item, because the parameter has been moved from by now.
    const OutboundOperation& op = item_.operation;
    copyAll_ = new QToolButton(this);
    copyAll_->setObjectName(QStringLiteral("syncQueueDetailsCopy"));
    copyAll_->setIcon(AppIcons::copy(24).icon());
    copyAll_->setIconSize(QSize(24, 24));
    copyAll_->setToolTip(tovix::tr(QStringLiteral("SYNC_QUEUE_DETAILS_COPY")));
    copyAll_->setAutoRaise(true);
    copyAll_->setFixedSize(40, 40);
    copyAll_->setStyleSheet(QStringLiteral("font-size: 20px;"));
    addHeaderWidget(copyAll_);
    connect(copyAll_, &QToolButton::clicked, this, &OutboundOperationDetailsDialog::copyAll);

    auto* subtitle = new QLabel(outboundRowTitle(op.kind, item_.title), this);
    subtitle->setObjectName(QStringLiteral("syncQueueDetailsSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("color: #71717A; font-size: 12px;"));
    body()->addWidget(subtitle);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("syncQueueDetailsContent"));
    auto* column = new QVBoxLayout(content_);
    // The right margin keeps the values clear of the scroll bar.
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(6);

    addDetailsSection(column, "SYNC_QUEUE_DETAILS_SECTION_STATE",
                      {{"SYNC_QUEUE_DETAILS_STATUS", outboundStatusLabel(op.status)},
                       {"SYNC_QUEUE_DETAILS_KIND", outboundKindLabel(op.kind)},
                       {"SYNC_QUEUE_DETAILS_ATTEMPTS", num(op.attemptCount)},
                       {"SYNC_QUEUE_DETAILS_BACKOFF", num(op.backoffAttempt)},
                       {"SYNC_QUEUE_DETAILS_NEXT_ATTEMPT", outboundTimeText(op.nextAttemptAtUtc)},
                       {"SYNC_QUEUE_DETAILS_NEEDS_ATTENTION", yesNo(item_.needsAttention)},
                       {"SYNC_QUEUE_DETAILS_MAY_BE_HELD", yesNo(mayBeHeldByBackend(item_))},
                       {"SYNC_QUEUE_DETAILS_HAS_DEPENDENTS", yesNo(item_.hasDependents)},
                       {"SYNC_QUEUE_DETAILS_CANCELLABLE", yesNo(isCancellable(item_))}});
    // The whole section, heading included, is left out when none of the four is set.
    if (op.lastErrorCode || op.lastErrorMessage || op.lastFailureClass || op.lastErrorData) {
        addDetailsSection(column, "SYNC_QUEUE_DETAILS_SECTION_ERROR",
                          {{"SYNC_QUEUE_DETAILS_ERROR_CODE", op.lastErrorCode, kOutboundAlertColor},
                           {"SYNC_QUEUE_DETAILS_FAILURE_CLASS",
                            op.lastFailureClass ? std::optional<QString>(outboundFailureClassLabel(*op.lastFailureClass)) : std::nullopt},
                           {"SYNC_QUEUE_DETAILS_ERROR_MESSAGE",
                            op.lastErrorMessage ? std::optional<QString>(outboundErrorMessageText(*op.lastErrorMessage)) : std::nullopt,
                            kOutboundAlertColor},
                           {"SYNC_QUEUE_DETAILS_ERROR_DATA",
                            op.lastErrorData ? std::optional<QString>(outboundPrettyJson(*op.lastErrorData)) : std::nullopt, std::nullopt, true}});
    }
    // Block reasons come first, then the declared dependencies, one row each under a repeated
    // label.
    QList<DetailsField> dependencies;
    for (const auto& reason : item_.blockReasons) dependencies.append(DetailsField{"SYNC_QUEUE_DETAILS_BLOCKED_BY", outboundBlockText(reason), kOutboundAlertColor});
    for (const auto& d : op.dependencies) dependencies.append(DetailsField{"SYNC_QUEUE_DETAILS_DEPENDENCY", outboundDependencyLabel(d)});
    // Stays null when there is at least one row; otherwise this text stands under the heading in
    // place of the grid's rows.
    QLabel* none = nullptr;
    if (item_.blockReasons.isEmpty() && op.dependencies.isEmpty()) {
        none = new QLabel(tovix::tr(QStringLiteral("SYNC_QUEUE_DETAILS_NO_DEPENDENCIES")));
        none->setObjectName(QStringLiteral("SYNC_QUEUE_DETAILS_NO_DEPENDENCIES"));
        none->setStyleSheet(QStringLiteral("color: #71717A;"));
    }
    addDetailsSection(column, "SYNC_QUEUE_DETAILS_SECTION_DEPENDENCIES", dependencies, none);
    // Both ids that carry a copy button must spell out the colour and monospace defaults to reach
    // the last member.
    addDetailsSection(column, "SYNC_QUEUE_DETAILS_SECTION_IDENTITY",
                      {{"SYNC_QUEUE_DETAILS_OPERATION_ID", op.operationId, std::nullopt, false, true},
                       {"SYNC_QUEUE_DETAILS_ENTITY_ID", op.entityId, std::nullopt, false, true},
                       {"SYNC_QUEUE_DETAILS_DEDUPLICATION_KEY", op.deduplicationKey},
                       {"SYNC_QUEUE_DETAILS_HISTORY_ROOT", op.historyRootId},
                       {"SYNC_QUEUE_DETAILS_SEQUENCE", num(op.sequence)},
                       {"SYNC_QUEUE_DETAILS_SOURCE_REVISION", num(op.sourceRevision)},
                       {"SYNC_QUEUE_DETAILS_CORRELATION_ID", op.correlationId}});
    addDetailsSection(column, "SYNC_QUEUE_DETAILS_SECTION_TIMELINE",
                      {{"SYNC_QUEUE_DETAILS_CREATED", outboundTimeText(op.createdAtUtc)},
                       {"SYNC_QUEUE_DETAILS_UPDATED", outboundTimeText(op.updatedAtUtc)},
                       {"SYNC_QUEUE_DETAILS_COMPLETED", outboundTimeText(op.completedAtUtc)},
                       {"SYNC_QUEUE_DETAILS_ONLINE_FAILURE_SINCE", outboundTimeText(op.onlineFailureSinceUtc)}});
    addDetailsSection(column, "SYNC_QUEUE_DETAILS_SECTION_CONTEXT",
                      {{"SYNC_QUEUE_DETAILS_COMPANY_ID", op.companyId},
                       {"SYNC_QUEUE_DETAILS_SHOP_ID", op.shopId},
                       {"SYNC_QUEUE_DETAILS_USER_ID", op.userId},
                       {"SYNC_QUEUE_DETAILS_DEVICE_ID", op.deviceId},
                       {"SYNC_QUEUE_DETAILS_LEASE_OWNER", op.leaseOwner},
                       {"SYNC_QUEUE_DETAILS_LEASE_UNTIL", outboundTimeText(op.leaseUntilUtc)},
                       {"SYNC_QUEUE_DETAILS_SKIP_OFD", op.flags.skipOfd ? std::optional<QString>(yesNo(*op.flags.skipOfd)) : std::nullopt}});
    // Takes up spare height, so short content stays at the top instead of spreading out.
    column->addStretch();
    // The scroll area now owns the content, which rows() reads later through content_.
    scroll->setWidget(content_);
    scroll->setFixedWidth(580);
    scroll->setMinimumHeight(420);
    // The stretch gives spare height to the scroll area; the close button sits below it and does
    // not scroll away.
    body()->addWidget(scroll, 1);

    auto* close = new CustomButton(tovix::tr(QStringLiteral("SYNC_QUEUE_DETAILS_CLOSE")), QColor(0xF5, 0xF5, 0xF5), QColor(0x49, 0x93, 0xDD), this);
    close->setObjectName(QStringLiteral("syncQueueDetailsClose"));
    close->setMinimumHeight(44);
    body()->addWidget(close);
    connect(close, &QAbstractButton::clicked, this, &QDialog::accept);
    // Leaves plain Ctrl+C to the selectable value labels, which use it for the marked text.
    auto* copyKeys = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    connect(copyKeys, &QShortcut::activated, this, &OutboundOperationDetailsDialog::copyAll);
    // Return is the main key and Enter the one on the keypad; Qt treats them as two keys, so each
    // needs its shortcut.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* s = new QShortcut(QKeySequence(key), this);
        connect(s, &QShortcut::activated, this, &QDialog::accept);
    }
}

QStringList OutboundOperationDetailsDialog::rows() const {
    QStringList out;
    // Finds the section grids at any depth below the content, in the order they were added.
    for (auto* grid : content_->findChildren<QGridLayout*>()) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            // A cell may be empty, so the item is checked before its widget is asked for.
            auto* label = grid->itemAtPosition(r, 0) ? qobject_cast<QLabel*>(grid->itemAtPosition(r, 0)->widget()) : nullptr;
            auto* value = grid->itemAtPosition(r, 1) ? qobject_cast<QLabel*>(grid->itemAtPosition(r, 1)->widget()) : nullptr;
            // The part before the colon is the label's object name, that is the translation key,
            // while the value is the text on screen.
            if (label && value) out << label->objectName() + QStringLiteral(": ") + value->text();
        }
    }
    return out;
}

void OutboundOperationDetailsDialog::copyAll() {
    // Formats the whole item, so the result does not depend on which rows were shown.
    QApplication::clipboard()->setText(outboundPlainText(item_));
    // The clipboard is filled even when the window is hidden; just the notice needs it on screen.
    if (isVisible()) AppFlashBar::show(this, tovix::tr(QStringLiteral("SYNC_QUEUE_DETAILS_COPIED")), FlashBarType::success);
}

QCoro::Task<void> showOutboundOperationDetailsDialog(QWidget* context, OutboundQueueItem item) {
    // Without a context the task completes at once and no window is created.
    if (!context) co_return;
    auto showing = showDialogCustom<bool>(topLayerOver(context), new OutboundOperationDetailsDialog(std::move(item)));
    // Waits for the window to close and drops the bool result, so callers learn when it ended but
    // not how.
    co_await std::move(showing);
}

}  // namespace tovix
