#include "core/debugging/presentation/diagnostic_export_dialog.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QShortcut>

namespace tovix {

DiagnosticExportDialog::DiagnosticExportDialog(QWidget* parent) : DebugDialogFrame(tovix::tr(QStringLiteral("DOWNLOAD_LOGS")), parent) {
    setObjectName(QStringLiteral("diagnosticExportDialog"));
    setStyleSheet(QStringLiteral("#diagnosticExportDialog { background: white; border-radius: 24px; }"));
    setMinimumWidth(460);
    auto* prompt = new QLabel(tovix::tr(QStringLiteral("DIAGNOSTIC_EXPORT_PROMPT")), this);
    prompt->setWordWrap(true);
    prompt->setStyleSheet(QStringLiteral("font-size: 14px; color: #6F6F6F;"));
    body()->addWidget(prompt);
    for (DiagnosticExportSource source : allDiagnosticExportSources()) {
        auto* box = new QCheckBox(tovix::tr(diagnosticExportSourceKey(source)), this);
        box->setObjectName(diagnosticExportSourceKey(source));
        box->setChecked(true);
        box->setStyleSheet(QStringLiteral("font-size: 15px; spacing: 10px;"));
        chosen_.insert(source);
        connect(box, &QCheckBox::toggled, this, [this, source](bool on) { toggle(source, on); });
        boxes_[source] = box;
        body()->addWidget(box);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    cancel_ = new CustomButton(tovix::tr(QStringLiteral("CANCEL")), QColor(0xF5, 0xF5, 0xF5), QColor(0x49, 0x93, 0xDD), this);
    cancel_->setObjectName(QStringLiteral("diagnosticExportCancel"));
    cancel_->setMinimumHeight(48);
    download_ = new CustomButton(tovix::tr(QStringLiteral("DIAGNOSTIC_EXPORT_DOWNLOAD")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    download_->setObjectName(QStringLiteral("export-selected"));
    download_->setMinimumHeight(48);
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(download_, 1);
    body()->addLayout(buttons);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(download_, &QAbstractButton::clicked, this, &DiagnosticExportDialog::submit);
    // Enter downloads from anywhere in the dialog (the check boxes take Space).
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, &DiagnosticExportDialog::submit);
    }
    boxes_.at(DiagnosticExportSource::tovixLogs)->setFocus();
}

void DiagnosticExportDialog::toggle(DiagnosticExportSource source, bool on) {
    if (on) {
        chosen_.insert(source);
    } else {
        chosen_.remove(source);
    }
    download_->setDisabledLook(chosen_.isEmpty());
}

void DiagnosticExportDialog::submit() {
    if (chosen_.isEmpty()) return;
    accept();
}

QCoro::Task<std::optional<DiagnosticExportSources>> showDiagnosticExportDialog(QWidget* context) {
    if (!context) co_return std::nullopt;
    auto* dialog = new DiagnosticExportDialog;
    auto chosen = std::make_shared<std::optional<DiagnosticExportSources>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, chosen] { *chosen = dialog->chosen(); });
    auto showing = showDialogCustom<bool>(topLayerOver(context), dialog);
    co_await std::move(showing);
    co_return *chosen;
}

QString diagnosticExportFailureText(DiagnosticExportFailure failure, const QString& reason) {
    switch (failure) {
    case DiagnosticExportFailure::passwordNotSet: return tr(QStringLiteral("DIAGNOSTIC_EXPORT_NO_PASSWORD"));
    case DiagnosticExportFailure::noApplicationLogs: return tr(QStringLiteral("DIAGNOSTIC_EXPORT_NO_LOG_FOLDER"));
    case DiagnosticExportFailure::other: break;
    }
    const QString text = tr(QStringLiteral("DIAGNOSTIC_EXPORT_FAILED"));
    if (reason.trimmed().isEmpty()) return text;
    return text + QLatin1Char('\n') + Translator::instance().tr(QStringLiteral("DIAGNOSTIC_EXPORT_DETAILS"), {}, {{QStringLiteral("error"), reason.trimmed()}});
}

QString diagnosticExportSavedText(const std::optional<QString>& path) {
    if (!path) return tr(QStringLiteral("DIAGNOSTIC_EXPORT_NOT_SAVED"));
    return Translator::instance().tr(QStringLiteral("DIAGNOSTIC_EXPORT_SAVED"), {}, {{QStringLiteral("path"), QDir::toNativeSeparators(*path)}});
}

}  // namespace tovix
