#pragma once

#include <stdexcept>

// The choice of what the diagnostic archive holds: one check box per source, all chosen when it
// opens; "download" stays disabled while none is chosen. Closing, cancelling or Escape gives no
// result.

#include "core/debugging/presentation/debug_dialog_frame.h"
#include "core/services/logging/diagnostic_export_source.h"

#include <QCoroTask>

#include <map>
#include <optional>

class QCheckBox;

namespace tovix {

class CustomButton;

class DiagnosticExportDialog : public DebugDialogFrame {
    Q_OBJECT
public:
    explicit DiagnosticExportDialog(QWidget* parent = nullptr);

    DiagnosticExportSources chosen() const { return chosen_; }
    QCheckBox* checkBox(DiagnosticExportSource source) const { return boxes_.at(source); }
    CustomButton* downloadButton() const { return download_; }
    CustomButton* cancelButton() const { return cancel_; }

private:
    void toggle(DiagnosticExportSource source, bool on);
    void submit();

    DiagnosticExportSources chosen_;
    std::map<DiagnosticExportSource, QCheckBox*> boxes_;
    CustomButton* download_ = nullptr;
    CustomButton* cancel_ = nullptr;
};

// The notice of a failed export: what to do when the cause is known, else "DIAGNOSTIC_EXPORT_FAILED"
// with the error's text as the details on the next line.
QString diagnosticExportFailureText(DiagnosticExportFailure failure, const QString& reason);

// The word an export that did not fail ends with: the archive's path, or that it was not saved
// because no place was chosen.
QString diagnosticExportSavedText(const std::optional<QString>& path);

// An export that ended in failure, as the profile sheet's action raises it.
class DiagnosticExportFailedError : public std::runtime_error {
public:
    DiagnosticExportFailedError(DiagnosticExportFailure failure, const QString& reason)
        : std::runtime_error(reason.toStdString()), failure_(failure), reason_(reason) {}
    DiagnosticExportFailure failure() const { return failure_; }
    const QString& reason() const { return reason_; }

private:
    DiagnosticExportFailure failure_;
    QString reason_;
};

// Shows the dialog over `context`; the chosen sources, or none when it was closed.
QCoro::Task<std::optional<DiagnosticExportSources>> showDiagnosticExportDialog(QWidget* context);

}  // namespace tovix
