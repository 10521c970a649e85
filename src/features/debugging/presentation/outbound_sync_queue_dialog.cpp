/*
 * Shows the outbound sync queue as a filterable list of cards and passes the user's actions on to
 * the bloc. Data runs in a loop: widgets and shortcuts add events to the bloc, the bloc publishes
 * a state, and render copies that state into the model, the summary and the filter controls. The
 * delegate draws each card by hand and works out the same geometry again to find which button a
 * click hit. Clicks, activation and shortcuts for a row all end in runRowAction, which checks
 * permission before acting. The dialog owns the bloc and closes it when destroyed.
 */
#include "features/debugging/presentation/outbound_sync_queue_dialog.h"

#include "core/localization/translator.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/debugging/presentation/outbound_operation_details_dialog.h"
#include "features/debugging/presentation/outbound_sync_labels.h"
#include "features/debugging/presentation/product_conflict_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace tovix {

namespace {

// Shared by the height calculation, the painting and the click test, so the three stay aligned
// when one of these values changes.
constexpr int kQueueRowGap = 8;
constexpr int kQueuePad = 12;
constexpr int kQueueTitleHeight = 26;
constexpr int kQueueLineHeight = 20;
constexpr int kQueueBottomHeight = 32;

// Has to count the same lines that paint draws: one for each block reason and one when an error
// message is present, even an empty one. A card with neither is 12 + 26 + 32 + 12 - 4 = 78 high,
// and 86 with the gap. Two reasons and an error add 60, which gives 146.
int queueRowHeight(const OutboundQueueItem& item) {
    int h = kQueuePad + kQueueTitleHeight + int(item.blockReasons.size()) * kQueueLineHeight + kQueueBottomHeight + kQueuePad - 4;
    if (item.operation.lastErrorMessage) h += kQueueLineHeight;
    return h + kQueueRowGap;
}

// The rectangle is in the same coordinates as the card passed to queueButtons, so it can be used
// directly both for drawing and for testing a mouse position.
struct QueueButton {
    OutboundSyncQueueDialog::RowAction action;
    QString label;
    QRect rect;
};

// The row's text buttons, right-aligned on its bottom line.
QList<QueueButton> queueButtons(const QRect& card, const OutboundRowActions& actions, const QFontMetrics& fm) {
    QList<QueueButton> out;
    // A button that is not allowed is left out altogether, so it takes no space and the remaining
    // ones close up. The rectangles stay empty until all labels are known.
    const auto add = [&](bool shown, OutboundSyncQueueDialog::RowAction action, const char* key) {
        if (shown) out.append({action, tovix::tr(QString::fromLatin1(key)), {}});
    };
    add(actions.resolveConflict, OutboundSyncQueueDialog::RowAction::resolveConflict, "SYNC_QUEUE_RESOLVE_CONFLICT");
    add(actions.retry, OutboundSyncQueueDialog::RowAction::retry, "SYNC_QUEUE_RETRY");
    add(actions.cancel, OutboundSyncQueueDialog::RowAction::cancel, "SYNC_QUEUE_CANCEL");
    int right = card.right() - kQueuePad;
    const int top = card.bottom() - kQueuePad - kQueueBottomHeight + 6;
    // Runs backwards so that the last button touches the right padding while the list keeps its
    // order from left to right. If a label is 60 wide, its button is 80 wide and the next one ends
    // 88 further left, which leaves a gap of 8.
    for (int i = int(out.size()) - 1; i >= 0; --i) {
        const int w = fm.horizontalAdvance(out[i].label) + 20;
        out[i].rect = QRect(right - w, top, w, kQueueBottomHeight - 4);
        right -= w + 8;
    }
    return out;
}

// Draws and hit-tests rows by reading full items from the dialog's model by row number, not
// through model roles. That works as long as the list shows this model directly; a sorting or
// filtering proxy in between would make the row numbers disagree.
class QueueRowDelegate : public QStyledItemDelegate {
public:
    QueueRowDelegate(OutboundSyncQueueDialog* dialog, bool mayChangeQueue)
        : QStyledItemDelegate(dialog), dialog_(dialog), mayChangeQueue_(mayChangeQueue) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width follows the rectangle offered by the view, while the height depends on the
        // item, so rows differ in height.
        return {option.rect.width(), queueRowHeight(dialog_->model()->item(index.row()))};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const OutboundQueueItem& item = dialog_->model()->item(index.row());
        const OutboundOperation& op = item.operation;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Leaves the gap below the card unpainted and keeps the border inside the row. editorEvent
        // repeats this adjustment, and the two must match or clicks would miss the drawn buttons.
        const QRect card = option.rect.adjusted(0, 0, -1, -kQueueRowGap - 1);
        const bool current = option.state.testFlag(QStyle::State_Selected);
        // The attention colour wins over the selection colour. A selected row that needs attention
        // is therefore still red, and the thicker border is what shows the selection.
        p->setPen(QPen(item.needsAttention ? kOutboundAlertColor : (current ? QColor(0x49, 0x93, 0xDD) : QColor(0xEA, 0xEA, 0xEA)),
                       current ? 2 : 1));
        p->setBrush(Qt::white);
        // The half-pixel inset centres a one-pixel pen on whole pixels, which keeps the
        // antialiased border from blurring over two.
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

        QFont base = option.font;
        base.setPixelSize(13);
        QFont bold = base;
        bold.setBold(true);
        bold.setPixelSize(14);
        QFont small = base;
        small.setPixelSize(11);

        // Status chip and information mark at the right of the title line.
        const QString status = outboundStatusLabel(op.status);
        const QFontMetrics smallMetrics(small);
        const int chipWidth = smallMetrics.horizontalAdvance(status) + 16;
        const int lineTop = card.top() + kQueuePad;
        // The title line is laid out from the right: first the mark, then the chip as wide as its
        // translated status, and last the title in whatever space is left.
        const QRect info(card.right() - kQueuePad - 16, lineTop + 3, 16, 16);
        const QRect chip(info.left() - 8 - chipWidth, lineTop + 2, chipWidth, 20);
        QColor tint = outboundStatusColor(op.status);
        QColor fill = tint;
        // The fill is a copy of the status colour at 12 percent opacity, so the text drawn in the
        // full colour stays readable on it.
        fill.setAlphaF(0.12);
        p->setPen(Qt::NoPen);
        p->setBrush(fill);
        p->drawRoundedRect(chip, 12, 12);
        p->setFont(small);
        p->setPen(tint);
        p->drawText(chip, Qt::AlignCenter, status);
        p->setPen(QPen(kOutboundMutedColor, 1.2));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(QRectF(info).adjusted(1, 1, -1, -1));
        p->drawText(info, Qt::AlignCenter, QStringLiteral("i"));

        p->setFont(bold);
        p->setPen(QColor(0x33, 0x33, 0x33));
        // Subtracting the padding twice covers the left margin and an equal space before the chip.
        // With the card at 0 and the chip at 800, the title runs from 12 to 788 and is elided
        // beyond that.
        const QRect titleRect(card.left() + kQueuePad, lineTop, chip.left() - card.left() - 2 * kQueuePad, kQueueTitleHeight - 2);
        p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(bold).elidedText(outboundRowTitle(op.kind, item.title), Qt::ElideRight, titleRect.width()));

        int y = lineTop + kQueueTitleHeight;
        p->setFont(base);
        const QFontMetrics baseMetrics(base);
        const int textWidth = card.width() - 2 * kQueuePad;
        p->setPen(QColor(0x55, 0x55, 0x55));
        for (const auto& reason : item.blockReasons) {
            p->drawText(QRect(card.left() + kQueuePad, y, textWidth, kQueueLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        baseMetrics.elidedText(outboundBlockText(reason), Qt::ElideRight, textWidth));
            y += kQueueLineHeight;
        }
        // The error is the last of the variable lines, so y is not advanced after it. The bottom
        // line is measured from the card's lower edge instead.
        if (op.lastErrorMessage) {
            p->setPen(kOutboundAlertColor);
            p->drawText(QRect(card.left() + kQueuePad, y, textWidth, kQueueLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        baseMetrics.elidedText(outboundErrorMessageText(*op.lastErrorMessage), Qt::ElideRight, textWidth));
        }

        // The same expression as in queueButtons, which puts the attempt count and the buttons on
        // one line. The count gets the left half of the width.
        const int bottomTop = card.bottom() - kQueuePad - kQueueBottomHeight + 6;
        p->setPen(kOutboundMutedColor);
        p->drawText(QRect(card.left() + kQueuePad, bottomTop, textWidth / 2, kQueueBottomHeight - 4), Qt::AlignLeft | Qt::AlignVCenter,
                    Translator::instance().tr(QStringLiteral("SYNC_QUEUE_ATTEMPTS"), {QString::number(op.attemptCount)}));
        p->setFont(bold);
        // The metrics must come from the 14-pixel bold font that also draws the labels, because
        // the button widths are derived from them.
        for (const auto& button : queueButtons(card, OutboundRowActions::of(item, mayChangeQueue_), QFontMetrics(bold))) {
            p->setPen(button.action == OutboundSyncQueueDialog::RowAction::cancel ? kOutboundAlertColor : QColor(0x1F, 0x78, 0xFF));
            p->drawText(button.rect, Qt::AlignCenter, button.label);
        }
        p->restore();
    }

    // Reacts to the release of the left button and returns false for other events and for clicks
    // in the gap between cards, which leaves them to the view. A click on a card outside its
    // buttons opens the details.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const OutboundQueueItem& item = dialog_->model()->item(index.row());
        const QRect card = option.rect.adjusted(0, 0, -1, -kQueueRowGap - 1);
        if (!card.contains(mouse->position().toPoint())) return false;
        // Rebuilds the font that paint uses for the buttons. A different size or weight here would
        // shift the clickable areas away from the visible labels.
        QFont bold = option.font;
        bold.setBold(true);
        bold.setPixelSize(14);
        const int row = index.row();
        for (const auto& button : queueButtons(card, OutboundRowActions::of(item, mayChangeQueue_), QFontMetrics(bold))) {
            if (button.rect.contains(mouse->position().toPoint())) {
                // The item is a reference into the model, and an action may lead to the list being
                // replaced, so the method returns at once and does not touch the item again.
                dialog_->runRowAction(row, button.action);
                return true;
            }
        }
        dialog_->runRowAction(row, OutboundSyncQueueDialog::RowAction::details);
        return true;
    }

private:
    OutboundSyncQueueDialog* dialog_;
    bool mayChangeQueue_;
};

}  // namespace

// The painting does not use these roles. The title serves accessibility tools and the view's own
// text handling, and the operation id gives code outside the delegate a stable way to identify a
// row.
QVariant OutboundQueueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items_.size()) return {};
    const OutboundQueueItem& item = items_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return outboundRowTitle(item.operation.kind, item.title);
    if (role == Qt::UserRole) return item.operation.operationId;
    return {};
}

void OutboundQueueModel::setItems(QList<OutboundQueueItem> items) {
    // A reset makes the view drop its current row and lay everything out again, so a state that
    // leaves the items unchanged is filtered out here.
    if (items == items_) return;
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

// Without the right to change the queue, the actions keep their default values. Otherwise retry is
// open to each status except succeeded and cancelled, and cancel needs retry as well. A pending
// order edit without dependents gets both, and the same edit once succeeded gets neither. The
// conflict action depends on the item alone, not on this status test.
OutboundRowActions OutboundRowActions::of(const OutboundQueueItem& item, bool mayChangeQueue) {
    OutboundRowActions a;
    if (!mayChangeQueue) return a;
    const auto status = item.operation.status;
    a.resolveConflict = isProductConflict(item);
    a.retry = status != OutboundOperationStatus::succeeded && status != OutboundOperationStatus::cancelled;
    a.cancel = a.retry && isCancellable(item);
    return a;
}

// Builds all widgets first and talks to the bloc last, because render touches the list, the
// summary and both filter controls and needs them to exist.
OutboundSyncQueueDialog::OutboundSyncQueueDialog(OutboundSyncBloc* bloc, bool mayChangeQueue, QWidget* parent)
    : DebugDialogFrame(tovix::tr(QStringLiteral("SYNC_QUEUE_TITLE")), parent), bloc_(bloc), mayChangeQueue_(mayChangeQueue) {
    setObjectName(QStringLiteral("outboundSyncQueueDialog"));
    setStyleSheet(QStringLiteral("#outboundSyncQueueDialog { background: white; border-radius: 24px; }"
                                 "#syncQueueBody { background: #F9F9F9; border-bottom-left-radius: 24px; border-bottom-right-radius: 24px; }"));
    // Hands ownership to the dialog through Qt's parent link. Children are deleted after the
    // destructor body has run, so the bloc is still alive when it is closed there.
    bloc_->setParent(this);
    // Keeps a margin of 48 in each direction and caps the size at 1000 by 700. An available area
    // of 1024 by 768 gives 976 by 700. Without a parent the primary screen is used.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QSize s = screen->availableSize();
        resize(std::min(s.width() - 48, 1000), std::min(s.height() - 48, 700));
    } else {
        resize(1000, 700);
    }

    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("syncQueueRefresh"));
    refresh_->setText(QStringLiteral("\u21BB"));
    refresh_->setToolTip(tovix::tr(QStringLiteral("SYNC_QUEUE_REFRESH")));
    refresh_->setAutoRaise(true);
    refresh_->setFixedSize(40, 40);
    refresh_->setStyleSheet(QStringLiteral("font-size: 20px;"));
    addHeaderWidget(refresh_);
    connect(refresh_, &QToolButton::clicked, this, [this] { bloc_->add(OutboundSyncRefreshRequested{}); });

    auto* bodyFrame = new QWidget(this);
    bodyFrame->setObjectName(QStringLiteral("syncQueueBody"));
    bodyFrame->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(bodyFrame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    summary_ = new QLabel(bodyFrame);
    summary_->setObjectName(QStringLiteral("syncQueueSummary"));
    // The summary is set as HTML in render, which is why the values are escaped there.
    summary_->setTextFormat(Qt::RichText);
    summary_->setStyleSheet(QStringLiteral("background: white; padding: 8px 12px; border-radius: 8px;"));
    column->addWidget(summary_);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(12);
    search_ = new QLineEdit(bodyFrame);
    search_->setObjectName(QStringLiteral("syncQueueSearch"));
    search_->setPlaceholderText(tovix::tr(QStringLiteral("SYNC_QUEUE_SEARCH_HINT")));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(36);
    filters->addWidget(search_, 1);
    kinds_ = new QComboBox(bodyFrame);
    kinds_->setObjectName(QStringLiteral("syncQueueKinds"));
    // The entry for all kinds carries -1, which no listed kind uses, and sits at index 0, where
    // render falls back to it.
    kinds_->addItem(tovix::tr(QStringLiteral("SYNC_QUEUE_ALL_KINDS")), -1);
    // Walks the integers between the two kinds, so it relies on the enum values being consecutive
    // and on these two being the first and the last. A kind added after productImportAccept would
    // not be offered until the bound is moved.
    for (int k = int(OutboundOperationKind::productCreate); k <= int(OutboundOperationKind::productImportAccept); ++k) {
        kinds_->addItem(outboundKindLabel(OutboundOperationKind(k)), k);
    }
    kinds_->setMinimumHeight(36);
    filters->addWidget(kinds_);
    showTerminal_ = new QCheckBox(tovix::tr(QStringLiteral("SYNC_QUEUE_SHOW_TERMINAL")), bodyFrame);
    showTerminal_->setObjectName(QStringLiteral("syncQueueShowTerminal"));
    filters->addWidget(showTerminal_);
    column->addLayout(filters);

    list_ = new QListView(bodyFrame);
    list_->setObjectName(QStringLiteral("syncQueueList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; } QListView::item { background: transparent; }"));
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    // The delegate fetches the model through the dialog on each call, so this member has to be set
    // before the list first asks for a row height.
    model_ = new OutboundQueueModel(this);
    list_->setModel(model_);
    list_->setItemDelegate(new QueueRowDelegate(this, mayChangeQueue_));
    column->addWidget(list_, 1);
    // Shares the list's place in the column. Both have the same stretch, and render shows one of
    // the two at a time.
    empty_ = new QLabel(tovix::tr(QStringLiteral("SYNC_QUEUE_EMPTY")), bodyFrame);
    empty_->setObjectName(QStringLiteral("syncQueueEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(QStringLiteral("color: #71717A; font-size: 15px;"));
    column->addWidget(empty_, 1);
    body()->addWidget(bodyFrame, 1);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { bloc_->add(OutboundSyncSearchChanged{text}); });
    // The activated signal comes from a user's choice and not from setCurrentIndex, so the update
    // in render does not send an event back. The part of the filter that was not touched is sent
    // as nullopt.
    connect(kinds_, &QComboBox::activated, this, [this](int index) {
        const int kind = kinds_->itemData(index).toInt();
        QSet<OutboundOperationKind> chosen;
        if (kind >= 0) chosen.insert(OutboundOperationKind(kind));
        bloc_->add(OutboundSyncFilterChanged{chosen, std::nullopt});
    });
    connect(showTerminal_, &QCheckBox::toggled, this, [this](bool on) {
        // Unlike the combo box signal, toggled also fires when render sets the check box. The flag
        // stops that from returning to the bloc as if the user had clicked.
        if (!rendering_) bloc_->add(OutboundSyncFilterChanged{std::nullopt, on});
    });

    const auto shortcut = [this](const QKeySequence& keys, std::function<void()> fn) {
        auto* s = new QShortcut(keys, this);
        // The keys work while the focus is on the dialog or on one of its children, so they also
        // act from the search field.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(fn));
    };
    // Gives -1 when no row is current, which runRowAction rejects, so the shortcuts need no check
    // of their own.
    const auto current = [this] { return list_->currentIndex().isValid() ? list_->currentIndex().row() : -1; };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { search_->setFocus(); search_->selectAll(); });
    shortcut(QKeySequence(Qt::Key_F5), [this] { bloc_->add(OutboundSyncRefreshRequested{}); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_R), [this, current] { runRowAction(current(), RowAction::retry); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_C), [this, current] { runRowAction(current(), RowAction::cancel); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_K), [this, current] { runRowAction(current(), RowAction::resolveConflict); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { runRowAction(index.row(), RowAction::details); });
    // Down from the search field goes to the rows.
    auto* toRows = new QShortcut(QKeySequence(Qt::Key_Down), search_);
    // Limited to the search field itself. In the list, the Down key must keep its normal meaning
    // of moving to the next row.
    toRows->setContext(Qt::WidgetShortcut);
    connect(toRows, &QShortcut::activated, this, [this] {
        if (model_->rowCount() == 0) return;
        list_->setFocus();
        // A row that is already current is kept, so going back and forth between search and list
        // does not lose the place.
        if (!list_->currentIndex().isValid()) list_->setCurrentIndex(model_->index(0));
    });

    // Listening starts before the started event is added, so no state that follows from it is
    // missed. The direct render in between fills the dialog from the state the bloc already holds.
    listening_ = bloc_->listen([this](const OutboundSyncState& state) { render(state); });
    render(bloc_->state());
    bloc_->add(OutboundSyncStarted{});
    search_->setFocus();
}

OutboundSyncQueueDialog::~OutboundSyncQueueDialog() {
    // The subscription goes first, so that a state published while the bloc closes cannot call
    // render on a dialog that is being destroyed.
    listening_.reset();
    bloc_->close();
}

void OutboundSyncQueueDialog::render(const OutboundSyncState& state) {
    // Stays set until all controls are updated, because the check box handler looks at it.
    rendering_ = true;
    // The selection is remembered by operation id, since a new state can move the operation to
    // another row and a model reset clears the current index. If the operation is no longer
    // visible, no row is selected on its behalf.
    const QString previous = list_->currentIndex().isValid() ? model_->item(list_->currentIndex().row()).operation.operationId : QString();
    model_->setItems(state.visibleItems());
    if (!previous.isEmpty()) {
        for (int r = 0; r < model_->rowCount(); ++r) {
            if (model_->item(r).operation.operationId == previous) {
                list_->setCurrentIndex(model_->index(r));
                break;
            }
        }
    }
    const bool empty = model_->rowCount() == 0;
    list_->setVisible(!empty);
    empty_->setVisible(empty);

    const auto metric = [](const char* key, const QString& value) {
        // Both values are passed in a single arg call, so a percent sequence inside the first is
        // not taken for a placeholder. Escaping keeps translated text from being read as markup.
        return QStringLiteral("<span style='color:#71717A;font-size:11px'>%1</span><br><span style='font-size:16px;font-weight:600'>%2</span>")
            .arg(tovix::tr(QString::fromLatin1(key)).toHtmlEscaped(), value.toHtmlEscaped());
    };
    QStringList cells{metric("SYNC_QUEUE_UNRESOLVED", QString::number(state.summary.unresolvedCount())),
                      metric("SYNC_QUEUE_NEEDS_ATTENTION", QString::number(state.summary.needsAttentionCount))};
    // The age cell is left out when the state has no oldest age, so the table has either two or
    // three cells.
    if (state.summary.oldestAgeSeconds) cells << metric("SYNC_QUEUE_OLDEST", outboundAgeText(*state.summary.oldestAgeSeconds));
    summary_->setText(QStringLiteral("<table cellspacing='0'><tr><td style='padding-right:32px'>") +
                      cells.join(QStringLiteral("</td><td style='padding-right:32px'>")) + QStringLiteral("</td></tr></table>"));

    int kindIndex = 0;
    // The combo box can show just one kind. An empty set or several kinds leave index 0, and a
    // kind missing from the list makes findData return -1, which max turns into 0.
    if (state.kinds.size() == 1) kindIndex = kinds_->findData(int(*state.kinds.constBegin()));
    kinds_->setCurrentIndex(std::max(0, kindIndex));
    showTerminal_->setChecked(state.showTerminal);
    rendering_ = false;
}

// Checks the row and the permissions again, because the shortcuts arrive here whether or not the
// matching button is drawn. Alt+C on a product creation, for example, ends without an event.
void OutboundSyncQueueDialog::runRowAction(int row, RowAction action) {
    if (row < 0 || row >= model_->rowCount()) return;
    // Copied on purpose of lifetime: the details and conflict dialogs stay open while new states
    // may replace the model's items.
    const OutboundQueueItem item = model_->item(row);
    const OutboundRowActions allowed = OutboundRowActions::of(item, mayChangeQueue_);
    switch (action) {
    case RowAction::details:
        // The returned task is not kept. A QCoro coroutine starts at once and continues after its
        // task object is gone.
        openDetails(QPointer<OutboundSyncQueueDialog>(this), item);
        return;
    case RowAction::resolveConflict:
        if (allowed.resolveConflict) openConflict(QPointer<OutboundSyncQueueDialog>(this), item);
        return;
    case RowAction::retry:
        if (allowed.retry) bloc_->add(OutboundSyncRetryRequested{item.operation.operationId});
        return;
    case RowAction::cancel:
        if (allowed.cancel) bloc_->add(OutboundSyncCancelRequested{item.operation.operationId});
        return;
    }
}

// Takes the guarded pointer and the item by value, so both live in the coroutine's own frame while
// it is suspended.
QCoro::Task<void> OutboundSyncQueueDialog::openDetails(QPointer<OutboundSyncQueueDialog> self, OutboundQueueItem item) {
    auto showing = showOutboundOperationDetailsDialog(self.data(), item);
    co_await std::move(showing);
    // The queue dialog may have been destroyed while the details were open. The pointer is then
    // null and the signal is skipped.
    if (self) Q_EMIT self->rowDialogFinished();
}

QCoro::Task<void> OutboundSyncQueueDialog::openConflict(QPointer<OutboundSyncQueueDialog> self, OutboundQueueItem item) {
    // Here self is dereferenced before the first suspension, so the caller must pass a live
    // dialog, as runRowAction does. The bloc is guarded separately because it is deleted together
    // with the queue dialog.
    auto showing = showProductConflictDialog(QPointer<OutboundSyncBloc>(self->bloc_), QPointer<QWidget>(self.data()), item);
    co_await std::move(showing);
    if (self) Q_EMIT self->rowDialogFinished();
}

// Takes over the bloc on both paths: it is deleted here when there is no context, and otherwise
// the dialog becomes its owner. The caller must not delete it.
QCoro::Task<void> showOutboundSyncQueueDialog(QWidget* context, OutboundSyncBloc* bloc, bool mayChangeQueue) {
    if (!context) {
        delete bloc;
        co_return;
    }
    auto* dialog = new OutboundSyncQueueDialog(bloc, mayChangeQueue);
    // The dialog is created without a parent, so its size comes from the primary screen. Making
    // that size the minimum keeps the layout from shrinking it.
    dialog->setMinimumSize(dialog->size());
    auto showing = showDialogCustom<bool>(topLayerOver(context), dialog);
    co_await std::move(showing);
}

}  // namespace tovix
