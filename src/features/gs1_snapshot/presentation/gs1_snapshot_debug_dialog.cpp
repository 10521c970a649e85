/*
 * Builds the dialog's widgets once and afterwards only refreshes them from the cubit's state.
 * Clicks on the three action buttons go to the cubit, whose state changes come back through one
 * listener into render(), which rewrites the texts, the loading marks and the failure message. The
 * folder label also serves as the store of the path for the copy and open buttons. The listener
 * must be cancelled before the dialog's parts go away, which the destructor takes care of.
 */
#include "features/gs1_snapshot/presentation/gs1_snapshot_debug_dialog.h"

#include "core/debugging/log.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/gs1_snapshot/presentation/gs1_snapshot_debug_lines.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace tovix::gs1 {

namespace {

QLabel* gs1SectionBody(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("gs1DebugLines"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    // Plain text keeps paths and error messages literal: a message with "<b>" in it shows those
    // characters instead of turning bold.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A card with a light background: its title and its lines.
QFrame* gs1Section(const QString& title, QLabel* body, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("gs1DebugSection"));
    // The selector with the object name limits the background and the rounded corners to the card;
    // a bare rule would reach the labels and buttons inside it too.
    card->setStyleSheet(QStringLiteral("#gs1DebugSection { background: #F5F7FA; border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    auto* heading = new QLabel(title, card);
    heading->setObjectName(QStringLiteral("gs1DebugSectionTitle"));
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    // The label is created under another parent, so it is moved into the card, which then owns it
    // and deletes it with itself.
    body->setParent(card);
    layout->addWidget(body);
    return card;
}

CustomButton* gs1Button(const QString& label, bool primary, QWidget* parent) {
    auto* button = primary ? new CustomButton(label, QColor(0x1F, 0x78, 0xFF), Qt::white, parent)
                           : new CustomButton(label, QColor(0xF5, 0xF5, 0xF5), QColor(0x22, 0x22, 0x22), parent);
    // The secondary button has a pale background, so its spinner takes the blue that fills the
    // primary button.
    if (!primary) button->setSpinnerColor(QColor(0x1F, 0x78, 0xFF));
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMinimumHeight(48);
    return button;
}

}  // namespace

// The cubit is a child of the dialog and is deleted with it. All labels and buttons must exist
// before the first render() at the end, since render() uses them without checking for null.
Gs1SnapshotDebugDialog::Gs1SnapshotDebugDialog(std::shared_ptr<Gs1SnapshotRepository> repository, QWidget* parent)
    : QFrame(parent), cubit_(new Gs1SnapshotDebugCubit(std::move(repository), this)) {
    setObjectName(QStringLiteral("gs1SnapshotDebugDialog"));
    setFixedWidth(560);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport and scrolls once it is taller than the area,
    // whose height stays between 600 and 680.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(600);  // the sections and the buttons without scrolling at the design size
    scroll->setMaximumHeight(680);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);

    auto* top = new QHBoxLayout();
    top->addStretch(1);
    auto* close = new CircularButton(AppIcons::close(), content);
    close->setObjectName(QStringLiteral("gs1DebugClose"));
    close->setFixedSize(40, 40);
    close->setPadding(10);
    connect(close, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    top->addWidget(close);
    column->addLayout(top);

    auto* title = new QLabel(QStringLiteral("Veviza database"), content);
    title->setObjectName(QStringLiteral("gs1DebugTitle"));
    title->setAlignment(Qt::AlignHCenter);
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    title->setFont(tf);
    column->addWidget(title);

    sections_ = new QWidget(content);
    auto* sectionColumn = new QVBoxLayout(sections_);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    sectionColumn->setSpacing(12);
    now_ = gs1SectionBody(sections_);
    installed_ = gs1SectionBody(sections_);
    checks_ = gs1SectionBody(sections_);
    folder_ = gs1SectionBody(sections_);
    sectionColumn->addWidget(gs1Section(QStringLiteral("Now"), now_, sections_));
    sectionColumn->addWidget(gs1Section(QStringLiteral("Installed"), installed_, sections_));
    sectionColumn->addWidget(gs1Section(QStringLiteral("Checks"), checks_, sections_));
    QFrame* folderCard = gs1Section(QStringLiteral("Folder"), folder_, sections_);
    auto* folderButtons = new QHBoxLayout();
    auto* open = gs1Button(QStringLiteral("Open the folder"), false, folderCard);
    auto* copy = gs1Button(QStringLiteral("Copy the path"), false, folderCard);
    folderButtons->addWidget(open);
    folderButtons->addWidget(copy);
    // The cast relies on gs1Section() giving every card a QVBoxLayout; another layout type there
    // would make this line invalid.
    static_cast<QVBoxLayout*>(folderCard->layout())->addLayout(folderButtons);
    connect(open, &QAbstractButton::clicked, this, [this] { openFolder(); });
    // Copies the label's text as it stands, and openFolder() reads the same label. A prefix or a
    // shortened path in folder_ would therefore break both buttons.
    connect(copy, &QAbstractButton::clicked, this, [this] { QApplication::clipboard()->setText(folder_->text()); });
    sectionColumn->addWidget(folderCard);
    column->addWidget(sections_);

    check_ = gs1Button(QStringLiteral("Check now"), true, content);
    shift_ = gs1Button(QStringLiteral("Shift the last check 4 days back"), false, content);
    delete_ = gs1Button(QStringLiteral("Delete the local base"), false, content);
    check_->setObjectName(QStringLiteral("gs1DebugCheck"));
    shift_->setObjectName(QStringLiteral("gs1DebugShift"));
    delete_->setObjectName(QStringLiteral("gs1DebugDelete"));
    column->addWidget(check_);
    column->addWidget(shift_);
    column->addWidget(delete_);
    // The returned task is dropped on purpose here and in the next two handlers: a QCoro task
    // starts at once and runs on without its handle. Exceptions from the repository do not get
    // lost, because runAction() catches them and turns them into a report and a failure key.
    connect(check_, &QAbstractButton::clicked, this, [this] { cubit_->checkNow(); });
    connect(shift_, &QAbstractButton::clicked, this, [this] { cubit_->shiftLastCheckBack(); });
    connect(delete_, &QAbstractButton::clicked, this, [this] { cubit_->deleteLocalBase(); });
    column->addStretch(1);

    scroll->setWidget(content);
    outer->addWidget(scroll);

    // Order matters: the listener comes first, then the current state is drawn, and watch() starts
    // last, so even a status delivered during watch() finds a listener and finished widgets.
    stateSubscription_ = cubit_->listen([this](const Gs1SnapshotDebugState& s) { render(s); });
    render(cubit_->state());
    cubit_->watch();
}

// The listener goes first, so nothing emitted while the cubit closes can call render() on a
// half-destroyed dialog. The cubit object itself is still there, because child objects are deleted
// later, in the QObject base destructor.
Gs1SnapshotDebugDialog::~Gs1SnapshotDebugDialog() {
    stateSubscription_.cancel();
    cubit_->close();
}

void Gs1SnapshotDebugDialog::render(const Gs1SnapshotDebugState& state) {
    // Before the first status there is nothing to describe, so the cards stay hidden while the
    // three action buttons below remain visible.
    sections_->setVisible(state.status.has_value());
    if (state.status) {
        now_->setText(describeGs1Phase(*state.status));
        installed_->setText(describeGs1Installed(state.status->state).join(QLatin1Char('\n')));
        checks_->setText(describeGs1Checks(state.status->state).join(QLatin1Char('\n')));
        folder_->setText(state.status->directoryPath);
    }
    // The loading marks follow the flags on every render, with or without a status, so an action
    // started before the first status shows its progress as well.
    check_->setLoading(state.isChecking);
    shift_->setLoading(state.isShifting);
    delete_->setLoading(state.isDeleting);
    // The cubit clears the key in its very next emission, so one failure brings up one bar and
    // later renders pass by here.
    if (!state.failureKey.isEmpty()) AppFlashBar::show(this, tovix::tr(state.failureKey), FlashBarType::error);
}

void Gs1SnapshotDebugDialog::openFolder() {
    const QString path = folder_->text();
    try {
        // openUrl() reports failure by returning false; throwing turns that into an exception, so
        // the handler below logs it the same way as anything thrown. fromLocalFile() makes a
        // proper file URL from the path, including paths with spaces.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) throw std::runtime_error("the system did not open the folder");
    } catch (...) {
        Log::w(QStringLiteral("gs1 snapshot: cannot open ") + path, LogError(std::current_exception()));
    }
}

QCoro::Task<void> showGs1SnapshotDebugDialog(QWidget* context, std::shared_ptr<Gs1SnapshotRepository> repository) {
    auto* dialog = new Gs1SnapshotDebugDialog(std::move(repository));
    // The dialog's bool result is not used: callers learn only that the dialog has finished.
    auto showing = showDialogCustom<bool>(context, dialog);
    co_await std::move(showing);
}

}  // namespace tovix::gs1
